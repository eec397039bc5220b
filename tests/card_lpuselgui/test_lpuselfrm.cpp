// The selection dialog offscreen: pages by mode, Return in the fields, the
// organisation page, the search page and the person pages on a case.

#include "card_lpusel/LpuSelFixture.h"

#include "card/gui/LpuSelFrm.h"
#include "card/gui/OperListPage.h"
#include "data/Dataset.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTableView>
#include <QTest>

using namespace taven;
using namespace taven::test;

namespace {

// The key press is sent straight to the widget, whatever holds the focus. sendEvent is
// synchronous, so the widget's handler has run before this returns. No key release is sent.
void pressReturn(QWidget* w)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
}

// Clearing and inserting set the text. textEdited is then emitted with the result, so handlers
// tied to user edits run (upper-casing, writing to the dataset, switching the policy kind).
void type(QLineEdit* e, const QString& text)
{
    e->setFocus();
    e->clear();
    e->insert(text);
    emit e->textEdited(e->text());
}

class SelectionDialog : public LpuSelDb {
protected:
    // The dialog is built on the shared data module and dialog recorder in the given mode, with an
    // optional organisation window and search grid. Showing it, making it active and processing
    // events lets it set its page and initial focus before the test acts.
    std::unique_ptr<Tselectlpufrm> open(int mode, OrganisationWindow* window = nullptr, SearchGrid* grid = nullptr)
    {
        auto dlg = std::make_unique<Tselectlpufrm>(*dm, dialogs, SelectionMode(mode), window, grid);
        dlg->show();
        QApplication::setActiveWindow(dlg.get());
        QApplication::processEvents();
        return dlg;
    }

    // The case has policy "ХХ-СМ" of type 6 with status 2, passport "IV-ЖЮ" of type 1, and OS_SL
    // '31'. Two DOCTYPEFED names fill the passport-type lists. qPacient is left in edit, and
    // qpacino and qpacmov are opened, because the person pages read and write these datasets.
    void openCase()
    {
        exec("insert into PACIENT (LPU, INDEF, SUR_NAME, INSUR_C, COMPANY, DOCTYPE, SERIA, NUMBER, PSERIA, PNUMBER,"
             " PASPORTTYPE, POST_IDX, STREET) values ('001', 901, 'ИВАНОВ', 2, 7, 6, 'ХХ-СМ', '123', 'IV-ЖЮ', '55',"
             " 1, '450000', 'ЛЕНИНА')");
        exec("insert into PACINO (LPU, INDEF, TERR, OS_SL) values ('001', 901, 45, '31')");
        exec("insert into DOCTYPEFED (DOCTYPE_ID, DOCTYPE_NAME) values (1, 'Паспорт СССР')");
        exec("insert into DOCTYPEFED (DOCTYPE_ID, DOCTYPE_NAME) values (14, 'Паспорт РФ')");
        Dataset& p = dm->sets.qPacient;
        p.open();
        ASSERT_TRUE(p.locate(QStringLiteral("INDEF"), 901));
        p.edit();
        dm->sets.qpacino.open();
        dm->sets.qpacmov.open();
    }
    QString pacient(const char* f) { return dm->sets.qPacient.value(QString::fromLatin1(f)).toString(); }
};

// isShown reports the flag a test sets. The organisation tests use it to tell the dialog whether
// the main window is already up.
struct ShownWindow : OrganisationWindow {
    bool shown = true;
    bool isShown() const override { return shown; }
};

// Each mode maps to a page name and caption. Mode 1112 has an empty caption, and the name pages
// take their caption from the mode (1005 Имя, 1006 Отчество). No mode shows a message on opening.
TEST_F(SelectionDialog, PagesAndCaptionsByMode)
{
    openCase();
    struct Row {
        int mode;
        const char* page;
        const char* caption;
    };
    const Row rows[] = {{19, "lpuselect", "Выбор ЛПУ"},        {1000, "addrekviz", "Выбор"},
                        {1005, "addname", "Имя"},              {1006, "addname", "Отчество"},
                        {1100, "addresspage", "Адрес"},        {1110, "addresspage2", "Адрес"},
                        {1101, "docpage", "Данные документов"}, {1111, "docpage2", "Данные документов"},
                        {1112, "ospage", ""},                  {2100, "operlist", "Список кодов операций"},
                        {2101, "operlist", "Список МКБ"}};
    for (const Row& r : rows) {
        auto dlg = open(r.mode);
        EXPECT_EQ(dlg->currentPageName(), QString::fromLatin1(r.page)) << r.mode;
        EXPECT_EQ(dlg->windowTitle(), QString::fromUtf8(r.caption)) << r.mode;
        dlg->close();
    }
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.lastText().toStdString();
}

// The page opens with the current code 001, an unticked start box and a six-character limit.
// Return with the unknown code 999 shows "Неверный код ЛПУ" and keeps 001. Return with 111 and the
// box ticked accepts, switches the work code and writes both start settings.
TEST_F(SelectionDialog, OrganisationPageReturnConfirmsTheCode)
{
    ShownWindow window;
    auto dlg = open(19, &window);
    EXPECT_EQ(dlg->organisationPage().code->text(), QStringLiteral("001"));
    EXPECT_FALSE(dlg->organisationPage().showAtStart->isChecked());
    EXPECT_EQ(dlg->organisationPage().code->maxLength(), 6);

    dlg->organisationPage().code->setText(QStringLiteral("999"));
    pressReturn(dlg->organisationPage().code);
    EXPECT_TRUE(dlg->isVisible()) << "a wrong code keeps the dialog open";
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("Неверный код ЛПУ"));
    EXPECT_EQ(workCode(), QStringLiteral("001"));

    dlg->organisationPage().code->setText(QStringLiteral("111"));
    dlg->organisationPage().showAtStart->setChecked(true);
    pressReturn(dlg->organisationPage().code);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    EXPECT_EQ(workCode(), QStringLiteral("111"));
    EXPECT_EQ(settingsIni().read(kv::StartLpu), QStringLiteral("111"));
    EXPECT_TRUE(settingsIni().read(kv::StartLpuSelect));
}

// Clicking OK on 002 leaves the dialog open. Cancel then closes it and requests the program's end
// only when the window reports it is not shown. In both passes the work code stays 001.
TEST_F(SelectionDialog, OrganisationPageCancelEndsTheProgramOnlyAtStart)
{
    for (const bool shown : {false, true}) {
        ShownWindow window;
        window.shown = shown;
        auto dlg = open(19, &window);
        dlg->organisationPage().code->setText(QStringLiteral("002"));
        dlg->organisationPage().ok->click();
        EXPECT_TRUE(dlg->isVisible());
        dlg->organisationPage().cancel->click();
        EXPECT_FALSE(dlg->isVisible());
        EXPECT_EQ(dlg->programEndRequested(), !shown);
        EXPECT_EQ(workCode(), QStringLiteral("001")) << "the current organisation stays";
    }
}

// One searchable column of three surnames. setCurrentRow records where the search lands, so the
// test can read the found row from current.
struct ListGrid : SearchGrid {
    QStringList names{QStringLiteral("АНДРЕЕВ"), QStringLiteral("ФЁДОРОВ"), QStringLiteral("ФЕДОТОВ")};
    int current = 0;
    QList<Column> columns() const override { return {{QStringLiteral("Фамилия"), QStringLiteral("SUR_NAME")}}; }
    int currentColumn() const override { return 0; }
    int rowCount() const override { return int(names.size()); }
    QVariant value(int row, const QString&) const override { return names[row]; }
    int currentRow() const override { return current; }
    void setCurrentRow(int row) override { current = row; }
};

// Typed "фед" shows as "ФЕД". Return lands on row 2, because "ФЁДОРОВ" is spelled with Ё and does
// not begin with "ФЕД". While a search is open, find and the value box are disabled and next and
// stop are enabled. A failed next disables itself and shows a message. Stop restores the initial
// state. Cancel writes the dialog's x position to ConstansLeft.
TEST_F(SelectionDialog, SearchPageReturnFindsAndTheButtonsFollow)
{
    ListGrid grid;
    auto dlg = open(2, nullptr, &grid);
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Поиск"));
    EXPECT_EQ(dlg->pos(), QPoint(239, 170));
    QPushButton* find = dlg->searchPage().find;
    QPushButton* next = dlg->searchPage().findNext;
    QPushButton* stop = dlg->searchPage().stop;
    EXPECT_EQ(dlg->searchPage().column->currentText(), QStringLiteral("Фамилия"));
    EXPECT_FALSE(find->isEnabled()) << "no value yet";
    type(dlg->searchPage().value, QStringLiteral("фед"));
    EXPECT_EQ(dlg->searchPage().value->text(), QStringLiteral("ФЕД"));
    EXPECT_TRUE(find->isEnabled());
    pressReturn(dlg->searchPage().value);
    EXPECT_EQ(grid.current, 2) << "ФЕДОТОВ begins with ФЕД on the first try";
    EXPECT_FALSE(find->isEnabled());
    EXPECT_FALSE(dlg->searchPage().value->isEnabled());
    EXPECT_TRUE(next->isEnabled());
    EXPECT_TRUE(stop->isEnabled());
    next->click();
    EXPECT_FALSE(next->isEnabled());
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("Больше не найдено: Фамилия = ФЕД"));
    stop->click();
    EXPECT_TRUE(find->isEnabled());
    EXPECT_TRUE(dlg->searchPage().value->isEnabled());
    EXPECT_FALSE(stop->isEnabled());
    dlg->move(300, 200);
    dlg->searchPage().cancel->click();
    EXPECT_EQ(settingsIni().read(kv::ConstansLeft), dlg->x());
}

// Return in the name box moves the focus to the sex list, which defaults to "М". "иван" already
// exists, so OK shows a message and keeps the dialog open. Cancel leaves firstn out of edit and
// hands back no name. In mode 1006 the new name is upper-cased, stored in LASTN and returned
// through pickedName.
TEST_F(SelectionDialog, NamePageReturnMovesToTheSexList)
{
    auto dlg = open(1005);
    EXPECT_EQ(dlg->namePage().sex->currentText(), QStringLiteral("М"));
    dlg->namePage().name->setFocus();
    pressReturn(dlg->namePage().name);
    EXPECT_TRUE(dlg->namePage().sex->hasFocus());
    type(dlg->namePage().name, QStringLiteral("иван"));
    dlg->namePage().ok->click();
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("Такое имя уже существует"));
    dlg->namePage().cancel->click();
    EXPECT_FALSE(dm->sets.firstn.isEditing());
    EXPECT_TRUE(dlg->pickedName().isEmpty());

    // a new name is stored and handed back to the caller
    auto added = open(1006);
    type(added->namePage().name, QStringLiteral("ильич"));
    added->namePage().ok->click();
    EXPECT_EQ(added->result(), QDialog::Accepted);
    EXPECT_EQ(added->pickedName(), QStringLiteral("ИЛЬИЧ"));
    EXPECT_EQ(scalar("select count(*) from LASTN where LASTNAME = 'ИЛЬИЧ'").toInt(), 1);
    exec("delete from LASTN where LASTNAME = 'ИЛЬИЧ'");  // committed: cleaned for the other tests
    m_db->connection().commitRestart();
}

// Return walks the six boxes in page order, Return on the flat box focuses OK, and Up on the
// region box goes back to the postal index. Typing a street writes it upper-cased into the case at
// once, and cancel writes back the street the row had when the page opened.
TEST_F(SelectionDialog, AddressPageReturnOrderAndCancel)
{
    openCase();
    auto dlg = open(1100);
    const selection::AddressPage& a = dlg->addressPage();
    QLineEdit* const order[] = {a.postIndex, a.region, a.place, a.street, a.house, a.flat};
    // The loop stops before the last box, because flat's own Return goes to the OK button, not to
    // another line edit.
    for (int i = 0; i + 1 < 6; ++i) {
        QLineEdit* from = order[i];
        from->setFocus();
        pressReturn(from);
        EXPECT_TRUE(order[i + 1]->hasFocus()) << from->objectName().toStdString();
    }
    pressReturn(a.flat);
    EXPECT_TRUE(dlg->addressPage().ok->hasFocus());
    QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    QApplication::sendEvent(a.region, &up);
    EXPECT_TRUE(a.postIndex->hasFocus());

    type(a.street, QStringLiteral("новая"));
    EXPECT_EQ(pacient("STREET"), QStringLiteral("НОВАЯ"));
    dlg->addressPage().cancel->click();
    EXPECT_EQ(pacient("STREET"), QStringLiteral("ЛЕНИНА"));
}

// Mode 1100 opens on the postal index and mode 1110 on the region box. Return on a focused button
// presses that button: OK accepts, and Cancel on the special-case page rejects.
TEST_F(SelectionDialog, AddressPagesOpenOnTheirFirstBoxAndReturnOnAFocusedButtonPressesIt)
{
    openCase();
    for (const int mode : {1100, 1110}) {
        SCOPED_TRACE(mode);
        auto dlg = open(mode);
        const selection::AddressPage& a = dlg->addressPage();
        EXPECT_TRUE((mode == 1100 ? a.postIndex : a.region)->hasFocus());
        a.ok->setFocus();
        pressReturn(a.ok);
        EXPECT_FALSE(dlg->isVisible());
        EXPECT_EQ(dlg->result(), QDialog::Accepted);
    }
    auto dlg = open(1112);
    dlg->specialCasePage().cancel->setFocus();
    pressReturn(dlg->specialCasePage().cancel);
    EXPECT_EQ(dlg->result(), QDialog::Rejected);
    EXPECT_FALSE(dlg->isVisible());
}

// ACCOUNT holds 17 or null. Without an account every OK is visible and enabled. In an account, the
// address pages hide their OK, the out-of-region and special-case pages disable theirs, and the
// documents page keeps its OK usable. Example: mode 1111 in an account has available=false and
// hiddenInAccount=false, so OK is visible but disabled.
TEST_F(SelectionDialog, ACaseInAnAccountKeepsItsPagesFromConfirming)
{
    openCase();
    struct Row {
        int mode;
        QPushButton* (*ok)(const Tselectlpufrm&);
        bool hiddenInAccount;   // else disabled
        bool alwaysAvailable;
    };
    const Row rows[] = {
        {1100, [](const Tselectlpufrm& d) { return d.addressPage().ok; }, true, false},
        {1110, [](const Tselectlpufrm& d) { return d.addressPage().ok; }, true, false},
        {1101, [](const Tselectlpufrm& d) { return d.documentsPage().ok; }, false, true},
        {1111, [](const Tselectlpufrm& d) { return d.outOfRegionPage().ok; }, false, false},
        {1112, [](const Tselectlpufrm& d) { return d.specialCasePage().ok; }, false, false},
    };
    for (const bool inAccount : {false, true}) {
        dm->sets.qPacient.setValue(QStringLiteral("ACCOUNT"), inAccount ? QVariant(17) : QVariant());
        for (const Row& r : rows) {
            SCOPED_TRACE(testing::Message() << r.mode << (inAccount ? " in an account" : " free"));
            auto dlg = open(r.mode);
            QPushButton* ok = r.ok(*dlg);
            const bool available = !inAccount || r.alwaysAvailable;
            EXPECT_EQ(ok->isVisible(), available || !r.hiddenInAccount);
            EXPECT_EQ(ok->isEnabled(), available || r.hiddenInAccount);
            dlg->reject();
        }
    }
}

// The stored policy opens split into series "ХХ" and suffix "СМ", with the focus on the series.
// The panels show the passport kind text and the series and number joined by two spaces. Typing an
// ENP switches the kind and clears the policy edits. OK then stores DOCTYPE 7 with an empty SERIA
// and keeps passport type 1.
TEST_F(SelectionDialog, DocumentsPageLoadsTypesAndStoresThePolicy)
{
    openCase();
    auto dlg = open(1101);
    EXPECT_TRUE(dlg->documentsPage().policy->isChecked());
    EXPECT_EQ(dlg->documentsPage().policySeries->text(), QStringLiteral("ХХ"));
    EXPECT_EQ(dlg->documentsPage().policySuffix->text(), QStringLiteral("СМ"));
    EXPECT_EQ(dlg->documentsPage().policyNumber->text(), QStringLiteral("123"));
    EXPECT_TRUE(dlg->documentsPage().policySeries->hasFocus());
    const auto& panels = dlg->documentsPage().passportPanels;
    EXPECT_EQ(panels[0]->text(), QStringLiteral("Паспорт"));
    EXPECT_EQ(panels[1]->text(), QStringLiteral("IV-ЖЮ  55"));

    pressReturn(dlg->documentsPage().policySeries);
    EXPECT_TRUE(dlg->documentsPage().policySuffix->hasFocus());

    // typing an ЕНП clears the old policy
    type(dlg->documentsPage().enpNumber, QStringLiteral("123456789012345"));
    EXPECT_TRUE(dlg->documentsPage().enp->isChecked());
    EXPECT_TRUE(dlg->documentsPage().policySeries->text().isEmpty());
    EXPECT_TRUE(dlg->documentsPage().policyNumber->text().isEmpty());
    dlg->documentsPage().ok->click();
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(pacient("NUMBER"), QStringLiteral("123456789012345"));
    EXPECT_EQ(pacient("DOCTYPE"), QStringLiteral("7"));
    EXPECT_TRUE(pacient("SERIA").isEmpty());
    EXPECT_EQ(pacient("PASPORTTYPE"), QStringLiteral("1"));
}

// With the passport series and number emptied, cancel still resets PASPORTTYPE to 0, and the
// issuing office typed before cancelling is kept in the row.
TEST_F(SelectionDialog, DocumentsPageClosingWithoutPassportClearsItsType)
{
    openCase();
    auto dlg = open(1101);
    type(dlg->documentsPage().passportSeries, QString());
    type(dlg->documentsPage().passportNumber, QString());
    type(dlg->documentsPage().issuedBy, QStringLiteral("ОВД"));
    dlg->documentsPage().cancel->click();
    EXPECT_EQ(pacient("PASPORTTYPE"), QStringLiteral("0"));
    EXPECT_EQ(pacient("DOCORG"), QStringLiteral("ОВД")) << "cancel keeps what was typed";
}

// For passport type 1 the out-of-region page shows the two series halves and hides the single
// edit. Changing the first half gives "XI-ЖЮ" and DOCTYPE 8. On the special-case page, OS_SL '31'
// ticks boxes 0 and 2. Unticking 0 and ticking 3 leaves boxes 2 and 3, stored as "34".
TEST_F(SelectionDialog, OutOfRegionPageSplitsTheSeriesAndSpecialCaseTicksItsBoxes)
{
    openCase();
    {
        auto dlg = open(1111);
        const selection::OutOfRegionPage& o = dlg->outOfRegionPage();
        EXPECT_TRUE(o.passportSeries->isHidden());
        EXPECT_FALSE(o.seriesFirst->isHidden());
        EXPECT_EQ(o.seriesFirst->text(), QStringLiteral("IV"));
        EXPECT_EQ(o.seriesSecond->text(), QStringLiteral("ЖЮ"));
        o.seriesFirst->setText(QStringLiteral("XI"));
        dlg->outOfRegionPage().ok->click();
        EXPECT_EQ(pacient("PSERIA"), QStringLiteral("XI-ЖЮ"));
        EXPECT_EQ(pacient("DOCTYPE"), QStringLiteral("8"));
    }
    auto os = open(1112);
    EXPECT_TRUE(os->specialCasePage().marks[0]->isChecked());
    EXPECT_FALSE(os->specialCasePage().marks[1]->isChecked());
    EXPECT_TRUE(os->specialCasePage().marks[2]->isChecked());
    EXPECT_FALSE(os->specialCasePage().marks[3]->isChecked());
    os->specialCasePage().marks[0]->setChecked(false);
    os->specialCasePage().marks[3]->setChecked(true);
    os->specialCasePage().ok->click();
    EXPECT_EQ(dm->sets.qpacino.value(QStringLiteral("OS_SL")).toString(), QStringLiteral("34"));
}

// The date boxes of the documents pages take a date as the card's birth
// date does: typed digit by digit under the ДД.ММ.ГГГГ mask, no word while
// typing, written when whole; a date that is not one is refused, named as the
// page captions its box, and the page stays open.
TEST_F(SelectionDialog, DatesAreTypedKeyByKeyAndWrittenWhenWhole)
{
    openCase();
    // The expected refusal quotes the box's text as displayed, mask underscores included, and the
    // caption the page gives that box.
    const auto refusal = [](const char* shown, const char* caption) {
        return QStringLiteral("'%1' не является допустимым значением поля «%2»: введите дату в виде ДД.ММ.ГГГГ")
            .arg(QString::fromUtf8(shown), QString::fromUtf8(caption));
    };
    // The box is cleared and the cursor moved home, so the keys fill the mask from the first
    // position, as a user typing a new date would.
    const auto typeInto = [](QLineEdit* box, const char* keys) {
        box->setFocus();
        box->clear();
        box->home(false);
        QTest::keyClicks(box, QString::fromLatin1(keys));
    };
    {
        auto dlg = open(1101);
        QLineEdit* issued = dlg->documentsPage().issueDate;
        // Seven digits leave the last year position as "_". No message appears while typing; the
        // refusal comes at OK, and the focus returns to the box.
        typeInto(issued, "1203196");
        EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.lastText().toStdString();
        EXPECT_EQ(issued->displayText(), QStringLiteral("12.03.196_"));
        dlg->documentsPage().ok->click();
        EXPECT_TRUE(dlg->isVisible());
        EXPECT_EQ(dialogs.texts(), QStringList{refusal("12.03.196_", "Дата выдачи")});
        EXPECT_TRUE(issued->hasFocus());
        dialogs.clear();

        // Eight digits and Return write 12 March 1960 to DOCDATE and move on to the issuing
        // office, so OK then closes without a message.
        typeInto(issued, "12031960");
        QTest::keyClick(issued, Qt::Key_Return);
        EXPECT_TRUE(dlg->documentsPage().issuedBy->hasFocus());
        EXPECT_EQ(dm->sets.qPacient.value(QStringLiteral("DOCDATE")).toDate(), QDate(1960, 3, 12));
        dlg->documentsPage().ok->click();
        EXPECT_FALSE(dlg->isVisible());
        EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.lastText().toStdString();
    }
    auto dlg = open(1111);
    const selection::OutOfRegionPage& o = dlg->outOfRegionPage();
    const struct {
        QLineEdit* box;
        const char* caption;
        Dataset* ds;
        const char* field;
    } boxes[] = {{o.policyBegin, "Начало", &dm->sets.qpacino, "P_BEGIN"},
                 {o.policyEnd, "Окончание", &dm->sets.qpacino, "P_END"},
                 {o.issueDate, "Дата выдачи", &dm->sets.qPacient, "DOCDATE"}};
    // Each date box on the out-of-region page writes to its own dataset. "31022024" is a complete
    // mask but not a real date, so Return is refused; "01022024" is written as 1 February 2024.
    for (const auto& b : boxes) {
        SCOPED_TRACE(b.field);
        dialogs.clear();
        typeInto(b.box, "31022024");
        EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.lastText().toStdString();
        QTest::keyClick(b.box, Qt::Key_Return);
        EXPECT_EQ(dialogs.texts(), QStringList{refusal("31.02.2024", b.caption)});
        EXPECT_TRUE(b.box->hasFocus());
        dialogs.clear();
        typeInto(b.box, "01022024");
        QTest::keyClick(b.box, Qt::Key_Return);
        EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.lastText().toStdString();
        EXPECT_EQ(b.ds->value(QString::fromLatin1(b.field)).toDate(), QDate(2024, 2, 1));
    }
    // an emptied box clears its date at OK
    o.policyEnd->setFocus();
    // Selecting all and pressing Backspace leaves only the empty mask, which OK stores as a null
    // P_END.
    o.policyEnd->selectAll();
    QTest::keyClick(o.policyEnd, Qt::Key_Backspace);
    EXPECT_EQ(o.policyEnd->displayText(), QStringLiteral("__.__.____"));
    o.ok->click();
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_TRUE(dm->sets.qpacino.value(QStringLiteral("P_END")).isNull());
}

// Return, Down and Up on the coded address, documents and out-of-region pages
TEST_F(SelectionDialog, FocusOrderOfThePersonPages)
{
    // Each row gives a mode, the object name of the box, the key, and the object name expected to
    // take the focus. Return and Down usually agree, while Up on RAION goes back to the page's
    // last box, ROOM.
    openCase();
    struct Row {
        int mode;
        const char* from;
        Qt::Key key;
        const char* to;
    };
    const Qt::Key R = Qt::Key_Return, D = Qt::Key_Down, U = Qt::Key_Up;
    const Row rows[] = {
        {1110, "RAION", R, "KOD_PLACE"},   {1110, "RAION", D, "KOD_PLACE"},  {1110, "RAION", U, "ROOM"},
        {1110, "KOD_PLACE", R, "PLACE"},   {1110, "PLACE", U, "KOD_PLACE"},  {1110, "KOD_STREET", R, "STREET"},
        {1110, "HOME", R, "KORP"},         {1110, "KORP", D, "ROOM"},        {1110, "ROOM", R, "BitBtn11"},
        {1101, "Edit8", R, "Edit9"},       {1101, "Edit9", R, "Edit10"},     {1101, "Edit10", R, "DOCDATE"},
        {1101, "Edit11", R, "Edit12"},     {1101, "Edit12", R, "DOCDATE"},   {1101, "Edit13", R, "Edit14"},
        {1101, "Edit14", R, "DOCDATE"},    {1101, "Edit43", R, "Edit40"},    {1101, "DOCDATE", R, "DOCORG"},
        {1101, "DOCORG", R, "BitBtn13"},   {1101, "PASPORTTYPE", R, "PSERIA"}, {1101, "PSERIA", D, "PNUMBER"},
        {1101, "PSERIA", U, "PASPORTTYPE"}, {1101, "PNUMBER", R, "DOCDATE"}, {1101, "PNUMBER", U, "PSERIA"},
        {1111, "TERR", R, "COMPANY"},      {1111, "COMPANY", U, "TERR"},     {1111, "OGRN_SMO", R, "SERIA"},
        {1111, "SERIA", D, "NUMBER"},      {1111, "NUMBER", R, "VPOLIS"},    {1111, "NUMBER", D, "P_BEGIN"},
        {1111, "VPOLIS", R, "P_BEGIN"},    {1111, "P_BEGIN", U, "NUMBER"},   {1111, "P_END", R, "GRAJD"},
        {1111, "GRAJD", R, "PASPORTTYPE"},
        // passport type 1: the series in two edits
        {1111, "PASPORTTYPE", R, "Edit41"}, {1111, "Edit41", R, "Edit42"},   {1111, "Edit42", U, "Edit41"},
        {1111, "Edit42", R, "PNUMBER"},    {1111, "PNUMBER", U, "Edit42"},   {1111, "PNUMBER", R, "DOCDATE"},
        {1111, "PNUMBER", D, "BitBtn16"},  {1111, "DOCDATE", R, "DOCORG"},   {1111, "DOCORG", R, "BitBtn16"},
    };
    std::unique_ptr<Tselectlpufrm> dlg;
    // the boxes by their object names, as a user finds them by their place on the page
    auto widget = [&](const char* name) { return dlg->findChild<QWidget*>(QString::fromLatin1(name)); };
    for (const Row& r : rows) {
        // The dialog is reopened only when the mode changes, so rows of one mode share a dialog
        // and must stay grouped by mode. After the loop, dlg is the 1111 dialog.
        if (!dlg || int(dlg->mode()) != r.mode)
            dlg = open(r.mode);
        QWidget* from = widget(r.from);
        QWidget* to = widget(r.to);
        // ASSERT stops the test at the first missing name, since a null widget would be
        // dereferenced by setFocus.
        ASSERT_NE(from, nullptr) << r.from;
        ASSERT_NE(to, nullptr) << r.to;
        from->setFocus();
        QKeyEvent key(QEvent::KeyPress, r.key, Qt::NoModifier);
        QApplication::sendEvent(from, &key);
        EXPECT_TRUE(to->hasFocus()) << r.mode << " " << r.from << " -> " << r.to;
    }

    // another document type: the single series edit takes the focus
    const selection::OutOfRegionPage& o = dlg->outOfRegionPage();
    QComboBox* type = o.passportType;
    // The type is found by item data 14, not by its position, so the order of the DOCTYPEFED rows
    // does not matter.
    const int fourteen = type->findData(14);
    ASSERT_GE(fourteen, 0);
    type->setCurrentIndex(fourteen);
    // setCurrentIndex does not emit activated, so the signal is emitted here as a user's pick
    // would emit it. The page then moves the focus to the single series edit used by type 14.
    emit type->activated(fourteen);
    EXPECT_TRUE(o.passportSeries->hasFocus());
    o.passportNumber->setFocus();
    QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    QApplication::sendEvent(o.passportNumber, &up);
    EXPECT_TRUE(o.passportSeries->hasFocus());
    // With type 14 chosen, both Up from the number and Return on the type combo lead to the single
    // series edit instead of the two halves.
    type->setFocus();
    pressReturn(type);
    EXPECT_TRUE(o.passportSeries->hasFocus());
}

// The operations list shows its edit button, tags its add button 1 and heads its grid "Операция".
// The diagnosis list hides the edit button and tags its delete button 2.
TEST_F(SelectionDialog, ListPagesHideTheEditButtonForDiagnoses)
{
    openCase();
    auto ops = open(2100);
    EXPECT_FALSE(ops->listPage()->editButton()->isHidden());
    EXPECT_EQ(ops->listPage()->addButton()->property("Tag").toInt(), 1);
    ASSERT_NE(ops->listPage()->grid()->model(), nullptr);
    EXPECT_EQ(ops->listPage()->grid()->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Операция"));
    auto mkb = open(2101);
    EXPECT_TRUE(mkb->listPage()->editButton()->isHidden());
    EXPECT_EQ(mkb->listPage()->deleteButton()->property("Tag").toInt(), 2);
}

}  // namespace
