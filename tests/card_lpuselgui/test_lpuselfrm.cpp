// The selection dialog offscreen: pages by mode, Return in the fields, the
// organisation page, the search page and the person pages on a case.

#include "card_lpusel/LpuSelFixture.h"

#include "card/gui/LpuSelFrm.h"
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

using namespace taven;
using namespace taven::test;

namespace {

void pressReturn(QWidget* w)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
}

void type(QLineEdit* e, const QString& text)
{
    e->setFocus();
    e->clear();
    e->insert(text);
    emit e->textEdited(e->text());
}

class SelectionDialog : public LpuSelDb {
protected:
    std::unique_ptr<Tselectlpufrm> open(int mode, OrganisationWindow* window = nullptr, SearchGrid* grid = nullptr)
    {
        ActionCodeScope keep(mode);
        auto dlg = std::make_unique<Tselectlpufrm>(*dm, dialogs, window, grid);
        dlg->show();
        QApplication::setActiveWindow(dlg.get());
        QApplication::processEvents();
        return dlg;
    }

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

struct ShownWindow : OrganisationWindow {
    bool shown = true;
    bool isShown() const override { return shown; }
};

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

TEST_F(SelectionDialog, OrganisationPageReturnConfirmsTheCode)
{
    ShownWindow window;
    auto dlg = open(19, &window);
    EXPECT_EQ(dlg->lpuedit()->text(), QStringLiteral("001"));
    EXPECT_FALSE(dlg->ShowCheckBox()->isChecked());
    EXPECT_EQ(dlg->lpuedit()->maxLength(), 6);

    dlg->lpuedit()->setText(QStringLiteral("999"));
    pressReturn(dlg->lpuedit());
    EXPECT_TRUE(dlg->isVisible()) << "a wrong code keeps the dialog open";
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("Неверный код ЛПУ"));
    EXPECT_EQ(workCode(), QStringLiteral("001"));

    dlg->lpuedit()->setText(QStringLiteral("111"));
    dlg->ShowCheckBox()->setChecked(true);
    pressReturn(dlg->lpuedit());
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    EXPECT_EQ(workCode(), QStringLiteral("111"));
    EXPECT_EQ(settingsIni().read(kv::StartLpu), QStringLiteral("111"));
    EXPECT_TRUE(settingsIni().read(kv::StartLpuSelect));
}

TEST_F(SelectionDialog, OrganisationPageCancelEndsTheProgramOnlyAtStart)
{
    for (const bool shown : {false, true}) {
        ShownWindow window;
        window.shown = shown;
        auto dlg = open(19, &window);
        dlg->lpuedit()->setText(QStringLiteral("002"));
        dlg->button(QStringLiteral("BitBtn1"))->click();
        EXPECT_TRUE(dlg->isVisible());
        dlg->button(QStringLiteral("BitBtn2"))->click();
        EXPECT_FALSE(dlg->isVisible());
        EXPECT_EQ(dlg->programEndRequested(), !shown);
        EXPECT_EQ(workCode(), QStringLiteral("001")) << "the current organisation stays";
    }
}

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

TEST_F(SelectionDialog, SearchPageReturnFindsAndTheButtonsFollow)
{
    ListGrid grid;
    auto dlg = open(2, nullptr, &grid);
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Поиск"));
    EXPECT_EQ(dlg->pos(), QPoint(239, 170));
    QPushButton* find = dlg->button(QStringLiteral("Button1"));
    QPushButton* next = dlg->button(QStringLiteral("Button2"));
    QPushButton* stop = dlg->button(QStringLiteral("Button3"));
    EXPECT_EQ(dlg->SearchBox()->currentText(), QStringLiteral("Фамилия"));
    EXPECT_FALSE(find->isEnabled()) << "no value yet";
    type(dlg->ValueEdit(), QStringLiteral("фед"));
    EXPECT_EQ(dlg->ValueEdit()->text(), QStringLiteral("ФЕД"));
    EXPECT_TRUE(find->isEnabled());
    pressReturn(dlg->ValueEdit());
    EXPECT_EQ(grid.current, 2) << "ФЕДОТОВ begins with ФЕД on the first try";
    EXPECT_FALSE(find->isEnabled());
    EXPECT_FALSE(dlg->ValueEdit()->isEnabled());
    EXPECT_TRUE(next->isEnabled());
    EXPECT_TRUE(stop->isEnabled());
    next->click();
    EXPECT_FALSE(next->isEnabled());
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("Больше не найдено: Фамилия = ФЕД"));
    stop->click();
    EXPECT_TRUE(find->isEnabled());
    EXPECT_TRUE(dlg->ValueEdit()->isEnabled());
    EXPECT_FALSE(stop->isEnabled());
    dlg->move(300, 200);
    dlg->button(QStringLiteral("Button4"))->click();
    EXPECT_EQ(settingsIni().read(kv::ConstansLeft), dlg->x());
}

TEST_F(SelectionDialog, NamePageReturnMovesToTheSexList)
{
    auto dlg = open(1005);
    EXPECT_EQ(dlg->ComboBox2()->currentText(), QStringLiteral("М"));
    dlg->Edit1()->setFocus();
    pressReturn(dlg->Edit1());
    EXPECT_TRUE(dlg->ComboBox2()->hasFocus());
    type(dlg->Edit1(), QStringLiteral("иван"));
    dlg->button(QStringLiteral("BitBtn9"))->click();
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("Такое имя уже существует"));
    dlg->button(QStringLiteral("BitBtn10"))->click();
    EXPECT_FALSE(dm->sets.firstn.isEditing());
}

TEST_F(SelectionDialog, AddressPageReturnOrderAndCancel)
{
    openCase();
    auto dlg = open(1100);
    const char* order[] = {"POST_IDX", "RAION", "PLACE", "STREET", "HOME", "ROOM"};
    for (int i = 0; i + 1 < 6; ++i) {
        QLineEdit* from = dlg->edit(QString::fromLatin1(order[i]));
        from->setFocus();
        pressReturn(from);
        EXPECT_TRUE(dlg->edit(QString::fromLatin1(order[i + 1]))->hasFocus()) << order[i];
    }
    pressReturn(dlg->edit(QStringLiteral("ROOM")));
    EXPECT_TRUE(dlg->button(QStringLiteral("BitBtn11"))->hasFocus());
    QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    QApplication::sendEvent(dlg->edit(QStringLiteral("RAION")), &up);
    EXPECT_TRUE(dlg->edit(QStringLiteral("POST_IDX"))->hasFocus());

    type(dlg->edit(QStringLiteral("STREET")), QStringLiteral("новая"));
    EXPECT_EQ(pacient("STREET"), QStringLiteral("НОВАЯ"));
    dlg->button(QStringLiteral("BitBtn12"))->click();
    EXPECT_EQ(pacient("STREET"), QStringLiteral("ЛЕНИНА"));
}

TEST_F(SelectionDialog, DocumentsPageLoadsTypesAndStoresThePolicy)
{
    openCase();
    auto dlg = open(1101);
    EXPECT_TRUE(dlg->radio(1)->isChecked());
    EXPECT_EQ(dlg->edit(QStringLiteral("Edit8"))->text(), QStringLiteral("ХХ"));
    EXPECT_EQ(dlg->edit(QStringLiteral("Edit9"))->text(), QStringLiteral("СМ"));
    EXPECT_EQ(dlg->edit(QStringLiteral("Edit10"))->text(), QStringLiteral("123"));
    EXPECT_TRUE(dlg->edit(QStringLiteral("Edit8"))->hasFocus());
    auto panels = dlg->StatusBar2()->findChildren<QLabel*>();
    ASSERT_GE(panels.size(), 2);
    EXPECT_EQ(panels[0]->text(), QStringLiteral("Паспорт"));
    EXPECT_EQ(panels[1]->text(), QStringLiteral("IV-ЖЮ  55"));

    pressReturn(dlg->edit(QStringLiteral("Edit8")));
    EXPECT_TRUE(dlg->edit(QStringLiteral("Edit9"))->hasFocus());

    // typing an ЕНП clears the old policy
    type(dlg->edit(QStringLiteral("Edit12")), QStringLiteral("123456789012345"));
    EXPECT_TRUE(dlg->radio(2)->isChecked());
    EXPECT_TRUE(dlg->edit(QStringLiteral("Edit8"))->text().isEmpty());
    EXPECT_TRUE(dlg->edit(QStringLiteral("Edit10"))->text().isEmpty());
    dlg->button(QStringLiteral("BitBtn13"))->click();
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(pacient("NUMBER"), QStringLiteral("123456789012345"));
    EXPECT_EQ(pacient("DOCTYPE"), QStringLiteral("7"));
    EXPECT_TRUE(pacient("SERIA").isEmpty());
    EXPECT_EQ(pacient("PASPORTTYPE"), QStringLiteral("1"));
}

TEST_F(SelectionDialog, DocumentsPageClosingWithoutPassportClearsItsType)
{
    openCase();
    auto dlg = open(1101);
    type(dlg->edit(QStringLiteral("PSERIA")), QString());
    type(dlg->edit(QStringLiteral("PNUMBER")), QString());
    type(dlg->edit(QStringLiteral("DOCORG")), QStringLiteral("ОВД"));
    dlg->button(QStringLiteral("BitBtn14"))->click();
    EXPECT_EQ(pacient("PASPORTTYPE"), QStringLiteral("0"));
    EXPECT_EQ(pacient("DOCORG"), QStringLiteral("ОВД")) << "cancel keeps what was typed";
}

TEST_F(SelectionDialog, OutOfRegionPageSplitsTheSeriesAndSpecialCaseTicksItsBoxes)
{
    openCase();
    {
        auto dlg = open(1111);
        EXPECT_TRUE(dlg->edit(QStringLiteral("PSERIA"))->isHidden());
        EXPECT_FALSE(dlg->edit(QStringLiteral("Edit41"))->isHidden());
        EXPECT_EQ(dlg->edit(QStringLiteral("Edit41"))->text(), QStringLiteral("IV"));
        EXPECT_EQ(dlg->edit(QStringLiteral("Edit42"))->text(), QStringLiteral("ЖЮ"));
        dlg->edit(QStringLiteral("Edit41"))->setText(QStringLiteral("XI"));
        dlg->button(QStringLiteral("BitBtn16"))->click();
        EXPECT_EQ(pacient("PSERIA"), QStringLiteral("XI-ЖЮ"));
        EXPECT_EQ(pacient("DOCTYPE"), QStringLiteral("8"));
    }
    auto os = open(1112);
    EXPECT_TRUE(os->osBox(1)->isChecked());
    EXPECT_FALSE(os->osBox(2)->isChecked());
    EXPECT_TRUE(os->osBox(3)->isChecked());
    EXPECT_FALSE(os->osBox(4)->isChecked());
    os->osBox(1)->setChecked(false);
    os->osBox(4)->setChecked(true);
    os->button(QStringLiteral("BitBtn18"))->click();
    EXPECT_EQ(dm->sets.qpacino.value(QStringLiteral("OS_SL")).toString(), QStringLiteral("34"));
}

// Return, Down and Up on the coded address, documents and out-of-region pages
TEST_F(SelectionDialog, FocusOrderOfThePersonPages)
{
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
    auto widget = [&](const char* name) -> QWidget* {
        const QString n = QString::fromLatin1(name);
        if (QWidget* w = dlg->edit(n))
            return w;
        if (QWidget* w = dlg->lookup(n))
            return w;
        return dlg->button(n);
    };
    for (const Row& r : rows) {
        if (!dlg || dlg->mode() != r.mode)
            dlg = open(r.mode);
        QWidget* from = widget(r.from);
        QWidget* to = widget(r.to);
        ASSERT_NE(from, nullptr) << r.from;
        ASSERT_NE(to, nullptr) << r.to;
        from->setFocus();
        QKeyEvent key(QEvent::KeyPress, r.key, Qt::NoModifier);
        QApplication::sendEvent(from, &key);
        EXPECT_TRUE(to->hasFocus()) << r.mode << " " << r.from << " -> " << r.to;
    }

    // another document type: the single series edit takes the focus
    QComboBox* type = dlg->lookup(QStringLiteral("PASPORTTYPE"));
    const int fourteen = type->findData(14);
    ASSERT_GE(fourteen, 0);
    type->setCurrentIndex(fourteen);
    emit type->activated(fourteen);
    EXPECT_TRUE(dlg->edit(QStringLiteral("PSERIA"))->hasFocus());
    dlg->edit(QStringLiteral("PNUMBER"))->setFocus();
    QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    QApplication::sendEvent(dlg->edit(QStringLiteral("PNUMBER")), &up);
    EXPECT_TRUE(dlg->edit(QStringLiteral("PSERIA"))->hasFocus());
    type->setFocus();
    pressReturn(type);
    EXPECT_TRUE(dlg->edit(QStringLiteral("PSERIA"))->hasFocus());
}

TEST_F(SelectionDialog, ListPagesHideTheEditButtonForDiagnoses)
{
    openCase();
    auto ops = open(2100);
    EXPECT_FALSE(ops->button(QStringLiteral("ToolButton1"))->isHidden());
    EXPECT_EQ(ops->button(QStringLiteral("addoper"))->property("Tag").toInt(), 1);
    ASSERT_NE(ops->listGrid()->model(), nullptr);
    EXPECT_EQ(ops->listGrid()->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Операция"));
    auto mkb = open(2101);
    EXPECT_TRUE(mkb->button(QStringLiteral("ToolButton1"))->isHidden());
    EXPECT_EQ(mkb->button(QStringLiteral("deloper"))->property("Tag").toInt(), 2);
}

}  // namespace
