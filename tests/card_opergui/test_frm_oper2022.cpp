// The operation record editor offscreen: its boxes, date controls and child
// lists, the add dialogs writing through the editor's keys, the pickers
// (which leave a box alone when closed without a choice) and the save.

#include "OperFormFixture.h"

#include "card/gui/FrmOper2022.h"
#include "data/SpravModes.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

using namespace taven;
using namespace taven::test;
using operrecord::ChildList;

namespace {

// Cyrillic captions go through UTF-8, while codes and object names are plain ASCII and go through
// Latin-1.
QString u(const char* s) { return QString::fromUtf8(s); }
QString l(const char* s) { return QString::fromLatin1(s); }

// Each test gets a fresh editor on the fixture's one-movement card, with modal dialogs routed to
// `script`.
class OperEditorForm : public OperFormDb {
protected:
    // The editor on the movement, prepared by the list page for a new record
    // and shown.
    std::unique_ptr<TfrmOPER2022> openNew(Dataset& m)
    {
        // The editor shares the fixture's data module, the movement dataset and the scripted
        // message dialogs, so its messages land in `dialogs.shown`.
        auto f = std::make_unique<TfrmOPER2022>(*dm, m, dialogs);
        // Every dialog the editor would run modally, whether an add dialog or a picker, goes to
        // the fixture's runner and takes the next step of `script`.
        f->setModalRunner(runner());
        // The list page works out the start values of a new record. As the tests below show, these
        // are a mixed-case prompt, profile and specialty "0", and the movement's start date.
        // `prepare` copies them into the editor's controls.
        f->prepare(MovementListsPage(*dm, m, dialogs).prepareNewOperation());
        f->show();
        return f;
    }

    // Collects each horizontal header text of the grid's model in column order. The grid must
    // already have a model.
    static QStringList headers(QTableView* grid)
    {
        QStringList out;
        for (int i = 0; i < grid->model()->columnCount(); ++i)
            out << grid->model()->headerData(i, Qt::Horizontal).toString();
        return out;
    }

    // Runs a scalar query and reads the result as an int, so "select count(*)" checks compare
    // directly with numbers.
    int count(const char* sql, const QVariantList& values = {}) { return scalar(sql, values).toInt(); }
};

TEST_F(OperEditorForm, CaptionsAndTheStartOfANewRecord)
{
    Dataset& m = cardOn();
    // Built without `prepare`, the editor shows its constructor defaults: an upper-case prompt,
    // profile "0", and month and year taken from today's date.
    TfrmOPER2022 fresh(*dm, m, dialogs);
    EXPECT_EQ(fresh.windowTitle(), u("Информация об оказанной услуге"));
    EXPECT_EQ(fresh.nomenclatureBox()->text(), u("ВВЕДИТЕ НОМЕКЛАТУРУ"));
    EXPECT_EQ(fresh.profileBox()->text(), l("0"));
    // The month box holds January to December in order, so its index is month minus one.
    EXPECT_EQ(fresh.monthBox()->currentIndex(), QDate::currentDate().month() - 1);
    EXPECT_EQ(fresh.yearBox()->value(), QDate::currentDate().year());
    QStringList months;
    for (int i = 0; i < fresh.monthBox()->count(); ++i)
        months << fresh.monthBox()->itemText(i);
    EXPECT_EQ(months, (QStringList{u("Январь"), u("Февраль"), u("Март"), u("Апрель"), u("Май"), u("Июнь"), u("Июль"),
                                   u("Август"), u("Сентябрь"), u("Октябрь"), u("Ноябрь"), u("Декабрь")}));
    const struct {
        ChildList list;
        const char* title;
    } groups[] = {{ChildList::Devices, "Медицинские изделия, имплантируемые в организм человека"},
                  {ChildList::Workers, "Медицинские работники, выполнившие услугу"},
                  {ChildList::Services, "Номенклатуры для МЭСа"}};
    for (const auto& g : groups) {
        // Each child grid must sit directly in a group box whose title names the list. ASSERT
        // stops the test if the parent is anything else.
        auto* box = qobject_cast<QGroupBox*>(fresh.grid(g.list)->parentWidget());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->title(), u(g.title));
        EXPECT_EQ(fresh.addButton(g.list)->text(), u("Добавить"));
        EXPECT_EQ(fresh.deleteButton(g.list)->text(), u("Удалить"));
    }
    QStringList buttons;
    // Only buttons placed directly on the form are counted, which leaves out the add and delete
    // buttons inside the group boxes.
    for (QPushButton* b : fresh.findChildren<QPushButton*>(Qt::FindDirectChildrenOnly))
        buttons << b->text();
    EXPECT_TRUE(buttons.contains(u("Сохранить")) && buttons.contains(u("Отмена")));

    // After the list page prepares the record, the prompt changes case and the date takes the
    // movement's start. The month index 2 is therefore March.
    auto f = openNew(m);
    EXPECT_EQ(f->nomenclatureBox()->text(), u("Введите номеклатуру"));
    EXPECT_EQ(f->profileBox()->text(), l("0"));
    EXPECT_EQ(f->specialtyBox()->text(), l("0"));
    EXPECT_TRUE(f->profileNameLabel()->text().isEmpty() && f->specialtyNameLabel()->text().isEmpty());
    EXPECT_EQ(f->operationDate(), d(10, 3, 2024));
    EXPECT_EQ(f->monthBox()->currentIndex(), 2);
    EXPECT_EQ(f->yearBox()->value(), 2024);
}

TEST_F(OperEditorForm, MonthAndYearMoveTheCalendarDay)
{
    Dataset& m = cardOn();
    auto f = openNew(m);
    // Each case starts from a date, changes either the month (month non-zero) or the year, and
    // expects the day clamped to the target month's length.
    const struct {
        QDate from;
        int month;  // 0: the year changes instead
        int year;
        QDate to;
    } cases[] = {{d(31, 1, 2024), 10, 0, d(31, 10, 2024)}, {d(31, 10, 2024), 11, 0, d(30, 11, 2024)},
                 {d(30, 1, 2000), 2, 0, d(29, 2, 2000)},   {d(30, 1, 1900), 2, 0, d(28, 2, 1900)},
                 {d(29, 2, 2000), 0, 2001, d(28, 2, 2001)}, {d(15, 6, 2024), 0, 2023, d(15, 6, 2023)}};
    for (const auto& c : cases) {
        // Each case is reset to its own start date first, so the cases do not build on one
        // another. The code, profile and specialty values play no part here.
        f->prepare({l("A"), l("5"), l("76"), c.from});
        // Worked cases: 31 Oct moved to month 11 clamps to 30 Nov. 30 Jan 2000 moved to Feb gives
        // 29, since 2000 is a leap year. 1900 gives 28, since 1900 is not a leap year. 29 Feb 2000
        // moved to 2001 gives 28.
        if (c.month)
            f->monthBox()->setCurrentIndex(c.month - 1);
        else
            f->yearBox()->setValue(c.year);
        // The start date is streamed into the message so a failing case can be told apart.
        EXPECT_EQ(f->operationDate(), c.to) << c.from.toString().toStdString();
        EXPECT_EQ(f->calendar()->selectedDate(), c.to);
        EXPECT_EQ(f->monthBox()->currentIndex(), c.to.month() - 1);
        EXPECT_EQ(f->yearBox()->value(), c.to.year());
    }
    // a day picked on the calendar moves the list and the box with it
    f->calendar()->setSelectedDate(d(3, 1, 2025));
    // 3 Jan 2025 sets the month box to index 0 and the year box to 2025.
    EXPECT_EQ(f->monthBox()->currentIndex(), 0);
    EXPECT_EQ(f->yearBox()->value(), 2025);
}

TEST_F(OperEditorForm, NewRecordWithADeviceAndAWorkerSaved)
{
    // With MESL 1200001 the device and worker lists are open and the MES service list is closed.
    // The next test shows the reverse for 6400001.
    Dataset& m = cardOn({{l("MESL"), l("1200001")}});
    auto f = openNew(m);
    EXPECT_TRUE(f->addButton(ChildList::Devices)->isEnabled());
    EXPECT_TRUE(f->addButton(ChildList::Workers)->isEnabled());
    EXPECT_FALSE(f->addButton(ChildList::Services)->isEnabled());
    // The operation date 12.03 lies inside the movement, so the later save is accepted.
    f->prepare({l("A16.20.001"), l("5"), l("76"), d(12, 3, 2024)});

    // The device dialog takes its install date from the editor's operation date. The step fills
    // the code and serial number and presses add, and the dialog's result is handed back to the
    // editor through the runner.
    script.push_back([](QDialog& dialog) {
        auto& dev = dynamic_cast<TfrmMED_DEV&>(dialog);
        EXPECT_EQ(dev.windowTitle(), u("Добавить изделие"));
        EXPECT_EQ(dev.installDateBox()->date(), d(12, 3, 2024));
        EXPECT_TRUE(dev.deviceCodeBox()->text().isEmpty() && dev.serialNumberBox()->text().isEmpty());
        dev.deviceCodeBox()->setText(l("12"));
        dev.serialNumberBox()->setText(l("SN-1"));
        dev.addButton()->click();
        return dev.result();
    });
    // The first add gives the movement's OPER_LIST_ID and the context's OperNpp non-zero, distinct
    // values. The child row is written under these keys.
    f->addButton(ChildList::Devices)->click();
    // These keys are read after the first add because that add is what fills them.
    const qint64 id = m.value(l("OPER_LIST_ID")).toLongLong();
    const qint64 npp = operContext().OperNpp.toLongLong();
    ASSERT_NE(id, 0);
    ASSERT_NE(npp, 0);
    EXPECT_NE(npp, id);
    ASSERT_EQ(f->rows(ChildList::Devices).recordCount(), 1);
    EXPECT_EQ(headers(f->grid(ChildList::Devices)), (QStringList{u("Дата"), u("Код изделия"), u("Серийный номер")}));

    // The worker dialog starts at worker number 1 and copies specialty 76 from the editor.
    script.push_back([](QDialog& dialog) {
        auto& w = dynamic_cast<TfrmMR_USL_N&>(dialog);
        EXPECT_EQ(w.windowTitle(), u("Сведения о медицинских работниках, выполнивших услугу"));
        EXPECT_EQ(w.workerNumberBox()->text(), l("1"));
        EXPECT_EQ(w.specialtyBox()->text(), l("76"));
        EXPECT_TRUE(w.workerCodeBox()->text().isEmpty());
        w.workerCodeBox()->setText(l("D-7"));
        w.addButton()->click();
        return w.result();
    });
    f->addButton(ChildList::Workers)->click();
    // The second add reuses the operation number drawn by the first, so both child rows share one
    // NPP_OPER.
    EXPECT_EQ(operContext().OperNpp.toLongLong(), npp);  // the number drawn once
    ASSERT_EQ(f->rows(ChildList::Workers).recordCount(), 1);
    EXPECT_EQ(headers(f->grid(ChildList::Workers)),
              (QStringList{u("НПП"), u("Специальность"), u("Код медицинского работника")}));

    // The save button is found by its object name. An accepted save must show no message. If one
    // is shown, its text is printed.
    f->findChild<QPushButton*>(l("bSave"))->click();
    EXPECT_EQ(f->result(), QDialog::Accepted);
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.lastText().toStdString();
    // The saved operation row and both child rows must carry the same ID and NPP_OPER pair.
    EXPECT_EQ(count("select count(*) from OPERLIST where ID = ? and NPP_OPER = ? and NOMK_ID = 'A16.20.001'"
                    " and DATA_OPER = ? and PROFIL = 5 and PRVS = 76",
                    {id, npp, d(12, 3, 2024)}),
              1);
    EXPECT_EQ(count("select count(*) from MED_DEV where ID = ? and NPP_OPER = ? and CODE_MEDDEV = 12"
                    " and NUMBER_SER = 'SN-1' and DATE_MED = ?",
                    {id, npp, d(12, 3, 2024)}),
              1);
    EXPECT_EQ(count("select count(*) from MR_USL_N where ID = ? and NPP_OPER = ? and MR_N = 1 and PRVS = 76"
                    " and CODE_MD = 'D-7'",
                    {id, npp}),
              1);
}

TEST_F(OperEditorForm, MesServicesAddedInUpperCaseAndDeleted)
{
    Dataset& m = cardOn({{l("MESL"), l("6400001")}});
    auto f = openNew(m);
    EXPECT_TRUE(f->addButton(ChildList::Services)->isEnabled());
    EXPECT_FALSE(f->addButton(ChildList::Devices)->isEnabled());
    EXPECT_FALSE(f->addButton(ChildList::Workers)->isEnabled());

    // Two codes are typed in lower case. Each one runs its own dialog through a separate script
    // step.
    for (const char* typed : {"b01.001", "a02.3"}) {
        script.push_back([typed](QDialog& dialog) {
            auto& s = dynamic_cast<TfrmOPER_USL&>(dialog);
            EXPECT_EQ(s.windowTitle(), u("Добавление услуги для МЭСа"));
            // The service date defaults to the movement's start, because the editor keeps the date
            // `openNew` prepared.
            EXPECT_EQ(s.serviceDateBox()->date(), d(10, 3, 2024));
            s.serviceCodeBox()->setText(l(typed));
            // In Qt, `setText` does not emit `textEdited`, so it is emitted here by hand to run
            // the dialog's upper-casing handler.
            emit s.serviceCodeBox()->textEdited(s.serviceCodeBox()->text());
            EXPECT_EQ(s.serviceCodeBox()->text(), l(typed).toUpper());
            s.addButton()->click();
            return s.result();
        });
        f->addButton(ChildList::Services)->click();
    }
    ASSERT_EQ(f->rows(ChildList::Services).recordCount(), 2);
    EXPECT_EQ(headers(f->grid(ChildList::Services)), (QStringList{u("Дата"), u("Услуга")}));

    // the row the grid stands on goes
    QTableView* grid = f->grid(ChildList::Services);
    // The current index is put on row 0. Delete must remove exactly that row, so the row left
    // behind holds a different code.
    grid->setCurrentIndex(grid->model()->index(0, 1));
    const QString first = grid->model()->index(0, 1).data().toString();
    f->deleteButton(ChildList::Services)->click();
    ASSERT_EQ(f->rows(ChildList::Services).recordCount(), 1);
    EXPECT_NE(grid->model()->index(0, 1).data().toString(), first);
    // One stored service row remains for the record's keys, so the delete also reached the table.
    EXPECT_EQ(count("select count(*) from OPER_USL where ID = ? and NPP_OPER = ?",
                    {m.value(l("OPER_LIST_ID")), operContext().OperNpp.toLongLong()}),
              1);
    // an empty list: delete does nothing
    f->deleteButton(ChildList::Devices)->click();
    // Delete on an empty device list shows no message.
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(OperEditorForm, AddDialogTellsARefusedValueAndStaysOpen)
{
    Dataset& m = cardOn();
    auto f = openNew(m);
    // "12a" does not convert to an integer. The add click shows a message, and the dialog stays
    // open with a non-accepted result until cancel closes it.
    script.push_back([](QDialog& dialog) {
        auto& dev = dynamic_cast<TfrmMED_DEV&>(dialog);
        dev.deviceCodeBox()->setText(l("12a"));
        dev.addButton()->click();
        EXPECT_NE(dev.result(), QDialog::Accepted);
        dev.cancelButton()->click();
        return dev.result();
    });
    f->addButton(ChildList::Devices)->click();
    // The refused value produces exactly one message with the conversion error. Nothing is stored
    // or listed.
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.lastText(), l("'12a' is not a valid integer value"));
    EXPECT_EQ(count("select count(*) from MED_DEV"), 0);
    EXPECT_EQ(f->rows(ChildList::Devices).recordCount(), 0);
}

TEST_F(OperEditorForm, NomenclaturePickerOfTheOperationCodesKeepsTheBoxWhenClosedWithoutAChoice)
{
    Dataset& m = cardOn();
    // The row is put into the operation-code table of the period that holds 20.03.2024, the
    // movement's end. That is the table the picker is expected to show.
    const char* table = sprav::operPeriods()[size_t(sprav::operPeriodOn(d(20, 3, 2024)))].table;
    exec(QStringLiteral("insert into %1 (ID, NAME) values ('A16.12.008', 'Операция')").arg(l(table)));
    auto f = openNew(m);
    // A typed value that must survive a picker closed without a choice.
    f->nomenclatureBox()->setText(l("A11.1"));
    script.push_back([](QDialog& dialog) {
        // On this movement, which has no MESL, the nomenclature button opens the book in
        // operation-code mode.
        EXPECT_EQ(dynamic_cast<Tspravfrm&>(dialog).book().mode(), SpravMode::OperationCodes);
        EXPECT_EQ(dialog.windowTitle(), u("Справочник кодов операций"));
        return closeWithoutChoice(dialog);
    });
    f->findChild<QPushButton*>(l("bOPER"))->click();
    EXPECT_EQ(f->nomenclatureBox()->text(), l("A11.1"));

    // `chooseRow` picks the row whose first column, trimmed, equals the code, and accepts it by
    // double click.
    script.push_back([](QDialog& dialog) { return chooseRow(dialog, l("A16.12.008")); });
    f->findChild<QPushButton*>(l("bOPER"))->click();
    EXPECT_EQ(f->nomenclatureBox()->text(), l("A16.12.008"));
}

TEST_F(OperEditorForm, PlainListPickersFillTheBoxAndNameOrLeaveThem)
{
    // One row for each of the three lists, so each picker has something to choose. Specialty 77 is
    // added beside the seeded 76.
    exec("insert into V002_PROFMP (ID_PROFMP, PROFMP_NAME) values (5, 'Хирургия')");
    exec("insert into V021_SPEC (COD_SPEC, SPEC_NAME) values (77, 'Хирург')");
    exec("insert into MES_DPL (MES) values ('B01.047.001')");
    Dataset& m = cardOn({{l("MESL"), l("6400001")}});
    auto f = openNew(m);

    // no profile yet: the specialty list is refused
    f->findChild<QPushButton*>(l("bPRVS"))->click();
    // The specialty button is refused by a message before any picker opens, so the runner is never
    // reached and no step is queued.
    EXPECT_EQ(dialogs.lastText(), u("не выбран профиль"));
    EXPECT_EQ(shownDialogs, 0);

    // Builds a checker for the caller-list layout the three pickers share: width 680, a "№" column
    // 50 wide, and, when present, a name column 200 wide.
    const auto plainList = [](const char* caption) {
        return [caption](QDialog& dialog) {
            auto& form = dynamic_cast<Tspravfrm&>(dialog);
            EXPECT_EQ(form.windowTitle(), u(caption));
            EXPECT_EQ(form.width(), 680);
            EXPECT_EQ(form.grid()->model()->headerData(0, Qt::Horizontal).toString(), u("№"));
            EXPECT_EQ(form.grid()->columnWidth(0), 50);
            if (form.grid()->model()->columnCount() > 1) {
                EXPECT_EQ(form.grid()->model()->headerData(1, Qt::Horizontal).toString(), u("Наименование"));
                EXPECT_EQ(form.grid()->columnWidth(1), 200);
            }
            EXPECT_EQ(form.book().mode(), SpravMode::CallerList);
        };
    };
    // Each case gives the button's object name, the picker caption, the row to choose, and the box
    // and label that should receive the code and the name. MES has no name label.
    const struct {
        const char* button;
        const char* caption;
        const char* row;
        QLineEdit* box;
        QLabel* name;
        const char* code;
        const char* nameText;
    } cases[] = {
        {"bPROFIL", "Профили МП", "5", f->profileBox(), f->profileNameLabel(), "5", "Хирургия"},
        {"bPRVS", "Специальность", "77", f->specialtyBox(), f->specialtyNameLabel(), "77", "Хирург"},
        {"bOPER", "МЭС", "B01.047.001", f->nomenclatureBox(), nullptr, "B01.047.001", nullptr},
    };
    // The profile case comes first. Its choice supplies the profile that the specialty button
    // otherwise refuses to work without.
    for (const auto& c : cases) {
        const QString before = c.box->text();
        // The checker is moved into the step, so the step owns it after `plainList`'s temporary is
        // gone.
        script.push_back([check = plainList(c.caption)](QDialog& dialog) {
            check(dialog);
            return closeWithoutChoice(dialog);
        });
        f->findChild<QPushButton*>(l(c.button))->click();
        EXPECT_EQ(c.box->text(), before) << c.button;

        script.push_back([row = c.row](QDialog& dialog) { return chooseRow(dialog, l(row)); });
        f->findChild<QPushButton*>(l(c.button))->click();
        EXPECT_EQ(c.box->text(), u(c.code)) << c.button;
        // Only profile and specialty fill a name label next to the box.
        if (c.name) {
            EXPECT_EQ(c.name->text(), u(c.nameText)) << c.button;
        }
    }
}

TEST_F(OperEditorForm, SaveThatIsRefusedKeepsTheFormOpen)
{
    Dataset& m = cardOn();
    const struct {
        const char* profile;
        QDate date;
        const char* message;
    } cases[] = {{"", d(12, 3, 2024), "Не заполнен профиль МП"},
                 {"5", d(21, 3, 2024), "Дата операции не может быть вне диапазона периода лечения !"}};
    for (const auto& c : cases) {
        // A new editor for each case, so a refused save from the first case cannot affect the
        // second.
        auto f = openNew(m);
        f->prepare({l("A16.1"), l(c.profile), l("76"), c.date});
        // Messages are cleared so `lastText` can only come from this save.
        dialogs.shown.clear();
        f->findChild<QPushButton*>(l("bSave"))->click();
        // A refused save leaves the editor visible and not accepted, with the refusal shown as a
        // message.
        EXPECT_TRUE(f->isVisible()) << c.message;
        EXPECT_NE(f->result(), QDialog::Accepted);
        EXPECT_EQ(dialogs.lastText(), u(c.message));
    }
    // No refused save wrote an operation row.
    EXPECT_EQ(count("select count(*) from OPERLIST"), 0);
}

}  // namespace
