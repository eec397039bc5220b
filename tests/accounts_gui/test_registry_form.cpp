// The registry form offscreen: its pages by mode, the order page, the
// expression dialog's check, the certificate account list, the account
// registry run and the pension-age dialog.

#include "accounts/gui/Treestrfrm.h"
#include "data/DM.h"
#include "platform/IniFile.h"
#include "platform/ProgramState.h"
#include "platform/ScriptedUserDialogs.h"
#include "platform/workbook/ReportTemplates.h"
#include "platform/workbook/Workbook.h"
#include "support/TestDatabase.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QProgressBar>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace taven;

namespace {

// Converts a UTF-8 literal to QString, so the Cyrillic texts in SQL, captions and expected values
// compare correctly against Qt strings.
QString u(const char* s) { return QString::fromUtf8(s); }

// Each test gets a fresh temporary database, a scripted dialog stub that records shown messages
// and opened files, a data module bound to both, and an ini file inside the database folder. State
// in ProgramState is global, so tests that use it set ProgramDir themselves.
class RegistryFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An ASSERT in SetUp stops the test before any form is built on a database that failed to
        // open, with the database error as the message.
        ASSERT_TRUE(db.isValid()) << db.error().toStdString();
        // Organisation '001' of rank 1 becomes the working organisation once LPUWork is opened
        // with Lpu = '001'; the account list test depends on this filter to drop accounts of
        // '002'.
        db.exec(u("insert into LPU_ALL (LPU, LPU_RANG, SHORTNAME) values ('001', 1, 'Больница')"));
        dm.sets.LPUWork.setParam(QStringLiteral("Lpu"), u("001"));
        dm.sets.LPUWork.open();
    }

    // The type argument is stored in WORK_STATUS and the comment in COMM1; the values are bound in
    // the order of the five placeholders.
    void addAccount(int number, QDate date, int type, const char* comment, const char* lpu = "001")
    {
        db.exec(u("insert into ACCOUNT (ACCOUNT, AC_DATE, LPU, WORK_STATUS, COMM1) values (?, ?, ?, ?, ?)"),
                {number, date, u(lpu), type, u(comment)});
    }

    // Members are built in declaration order: dm needs db's connection and the dialogs stub, and
    // settings needs db's folder, so these four lines must keep this order.
    test::TempDatabase db;
    ScriptedUserDialogs dialogs;
    TDM dm{db.connection(), dialogs};
    IniFile settings{db.folder() + u("/kv.ini")};
};

TEST_F(RegistryFormTest, PageCaptionAndSizeByMode)
{
    // A width of 0 marks a mode whose form size is not checked.
    struct Case {
        RegistryFormMode mode;
        const char* page;
        const char* caption;
        int width, height;
    };
    // The order and structure pages expect an empty caption here; the structure caption only
    // appears after activate (see the structure test).
    const Case cases[] = {
        {RegistryFormMode::AccountRegistry, "reestr", "Формирование реестра", 337, 76},
        {RegistryFormMode::AccountCostRecalculation, "reestr", "Пересчет стоимости", 337, 68},
        {RegistryFormMode::Expression, "expressionpage", "Параметры", 402, 115},
        {RegistryFormMode::MesTariffs, "tarif", "Формирование справочника МЭС", 417, 385},
        {RegistryFormMode::AccountTreeOrder, "orderpage", "", 195, 146},
        {RegistryFormMode::CurationStructure, "structpage", "", 730, 259},
        {RegistryFormMode::ElderlyCount, "sprav1page", "", 0, 0},
    };
    for (const Case& c : cases) {
        Treestrfrm form(dm, dialogs, settings, c.mode);
        auto* pages = form.findChild<QStackedWidget*>();
        // Streaming int(c.mode) into the failure message tells which row of the table failed.
        EXPECT_EQ(pages->currentWidget()->objectName(), QString::fromLatin1(c.page)) << int(c.mode);
        EXPECT_EQ(form.windowTitle(), u(c.caption)) << int(c.mode);
        if (c.width > 0) {
            EXPECT_EQ(form.size(), QSize(c.width, c.height)) << int(c.mode);
        }
    }
    // The two certificate modes share the accounts page but show opposite buttons. isHidden is
    // used because these forms are never shown, so isVisible would be false for every widget.
    Treestrfrm children(dm, dialogs, settings, RegistryFormMode::ChildrenCertificate);
    EXPECT_FALSE(children.accounts.Okbtn1->isHidden());
    EXPECT_TRUE(children.accounts.kolvoprol->isHidden());
    Treestrfrm elderly(dm, dialogs, settings, RegistryFormMode::ElderlyCount);
    EXPECT_TRUE(elderly.accounts.Okbtn1->isHidden());
    EXPECT_FALSE(elderly.accounts.kolvoprol->isHidden());
    // A temporary form is enough: blockSize is read straight after construction in AccountRegistry
    // mode.
    EXPECT_EQ(Treestrfrm(dm, dialogs, settings, RegistryFormMode::AccountRegistry).blockSize(), 200);
}

TEST_F(RegistryFormTest, OrderPageWritesItsSettingOnlyWhenTheChoiceChanged)
{
    // A saved ordertree of 1 must preselect the radio button with id 1 when the tree order page
    // opens.
    settings.writeInt(u("constans"), u("ordertree"), 1);
    {
        // The form lives in its own block, so it is destroyed before the setting is read back
        // below.
        Treestrfrm form(dm, dialogs, settings, RegistryFormMode::AccountTreeOrder);
        EXPECT_EQ(form.order.RG2->checkedId(), 1);
        form.order.RG2->button(0)->setChecked(true);
        form.order.BitBtn7->click();
        EXPECT_EQ(form.result(), QDialog::Accepted);
    }
    // Choosing 0 and confirming overwrites the stored 1, which shows the choice is written on
    // accept.
    EXPECT_EQ(settings.readInt(u("constans"), u("ordertree"), -1), 0);
    {
        // With no orderpac key saved, the package order page starts at id 0.
        Treestrfrm form(dm, dialogs, settings, RegistryFormMode::PackageOrder);
        EXPECT_EQ(form.order.RG2->checkedId(), 0);
        form.order.BitBtn7->click();
    }
    // Confirming the unchanged choice must leave the key absent rather than writing 0.
    EXPECT_FALSE(settings.hasKey(u("constans"), u("orderpac")));
}

// A read-only settings file: each order code tells the failure with the
// file's name and keeps the form open with the choice made.
TEST_F(RegistryFormTest, AnOrderTheSettingsFileCannotKeepLeavesTheFormOpen)
{
    // Writing a key first makes sure the file exists on disk before its permissions are cut to
    // owner-read.
    settings.writeInt(u("constans"), u("maxsize"), 200);
    QFile::setPermissions(settings.path(), QFileDevice::ReadOwner);
    for (RegistryFormMode mode : {RegistryFormMode::PackageOrder, RegistryFormMode::AccountTreeOrder}) {
        // Clearing per mode makes the comparison below see only this mode's single message.
        dialogs.clear();
        Treestrfrm form(dm, dialogs, settings, mode);
        form.show();
        form.order.RG2->button(1)->setChecked(true);
        // The write failure must surface as a message through the dialogs stub, not as an
        // exception escaping the click.
        EXPECT_NO_THROW(form.order.BitBtn7->click());
        EXPECT_EQ(dialogs.texts(), QStringList{u("Не удается записать файл настроек ") + settings.path() +
                                               u(": файл только для чтения")});
        // The form was shown, so staying visible means the failed save did not close it.
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(form.order.RG2->checkedId(), 1);
    }
    // After both modes, neither order key reached the read-only file.
    EXPECT_FALSE(settings.hasKey(u("constans"), u("orderpac")));
    EXPECT_FALSE(settings.hasKey(u("constans"), u("ordertree")));
}

TEST_F(RegistryFormTest, ExpressionDialogWantsAValueUnlessIsNull)
{
    Treestrfrm form(dm, dialogs, settings, RegistryFormMode::Expression);
    // With a value list the choice comes from cbValues, and Edit2 stays hidden.
    form.setHasValueList(true);
    form.show();
    form.activate();
    EXPECT_FALSE(form.expression.cbValues->isHidden());
    EXPECT_TRUE(form.expression.Edit2->isHidden());
    form.expression.cbValues->addItems({u("1"), u("2")});
    // Index -1 leaves the combo with no value selected, which is the case the first click must
    // refuse.
    form.expression.cbValues->setCurrentIndex(-1);

    form.expression.Button1->click();
    // The refusal keeps the dialog open and shows exactly one message.
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(dialogs.texts(), QStringList({u("Выберите значение поля!")}));

    // Condition index 6 disables both value inputs, and the next click then accepts without any
    // value.
    form.expression.ComboBox1->setCurrentIndex(6);
    EXPECT_FALSE(form.expression.cbValues->isEnabled());
    EXPECT_FALSE(form.expression.Edit2->isEnabled());
    form.expression.Button1->click();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), QDialog::Accepted);
}

TEST_F(RegistryFormTest, CertificateAccountListOfTheWorkingOrganisation)
{
    // Four accounts, one belonging to '002'. Only the three of the working organisation are
    // listed, and the expected order is newest date first (9, 8, 7).
    addAccount(7, QDate(2024, 1, 31), 5, "январь");
    addAccount(9, QDate(2024, 3, 31), 999, "");
    addAccount(8, QDate(2024, 2, 29), 66, "февраль");
    addAccount(3, QDate(2024, 4, 30), 5, "чужой", "002");
    // orderpac is set to 1 before the form reads its settings on construction.
    settings.writeInt(u("constans"), u("orderpac"), 1);
    Treestrfrm form(dm, dialogs, settings, RegistryFormMode::ChildrenCertificate);
    form.activate();
    QTreeWidget* list = form.accounts.ListView;
    ASSERT_EQ(list->topLevelItemCount(), 3);
    // WORK_STATUS 999 and an empty comment give empty type and comment cells. Status 5 gives the
    // text in last, and 66 the text checked on row 1.
    const QStringList first{u("9"), u("31.03.2024"), u(""), u("")};
    const QStringList last{u("7"), u("31.01.2024"), u("Застрахованные(осн.)"), u("январь")};
    // Columns 0 to 3 are number, date as dd.MM.yyyy, type text and comment.
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(list->topLevelItem(0)->text(c), first[c]) << c;
        EXPECT_EQ(list->topLevelItem(2)->text(c), last[c]) << c;
    }
    EXPECT_EQ(list->topLevelItem(1)->text(2), u("Иногородние(Фед.)"));
    // Okbtn1 is enabled when the list has rows and disabled on an empty list, as the second form
    // shows.
    EXPECT_TRUE(form.accounts.Okbtn1->isEnabled());

    db.exec(u("delete from ACCOUNT"));
    Treestrfrm empty(dm, dialogs, settings, RegistryFormMode::ChildrenCertificate);
    empty.activate();
    EXPECT_FALSE(empty.accounts.Okbtn1->isEnabled());
}

TEST_F(RegistryFormTest, AccountRegistryModeBuildsTheSelectedAccountsWorkbookAndAPackageRequestItsOwn)
{
    addAccount(12, QDate(2024, 2, 1), 5, "");
    // The patient is tied to account 12 by ACCOUNT and AC_DATE, so it is the one row that appears
    // in the registry. Its NIB and SUMMA are what checkBook expects.
    db.exec(u("insert into PACIENT (LPU, INDEF, NIB, SUR_NAME, OUT_PROF, OUT_DATE, SUMMA, COMPANY, ACCOUNT, AC_DATE)"
              " values ('001', 1, '0001', 'Иванов', '076', '2024-01-20', 150.25, 1, 12, '2024-02-01')"));
    db.exec(u("insert into PACMOV (LPU, INDEF, PK, PROF, DATE_IN, KDFACT) values ('001', 1, 1, '076', '2024-01-15', 5)"));
    QDir(db.folder()).mkpath(u("reports"));
    // state() returns the program-wide ProgramState. ProgramDir ends with a slash because the
    // paths below are built by plain concatenation.
    ProgramState& st = state();
    st.ProgramDir = db.folder() + u("/");
    const QString templatePath = st.ProgramDir + u("reports/") + QString::fromLatin1(kRegistryTemplate);
    // The built-in template rcdata_1 is written to the reports folder so the registry has a
    // template file to fill.
    writeBuiltinTemplate(u("rcdata_1"), templatePath);
    // Expected cells: NIB at E8, the sum 150.25 at N11, and on sheet 2 at A34 the same sum in
    // words, with a trailing space.
    const auto checkBook = [](const QString& path) {
        const Workbook book = Workbook::open(path);
        EXPECT_EQ(book.sheet(1).value(u("E8")).text(), u("0001"));
        EXPECT_DOUBLE_EQ(book.sheet(1).value(u("N11")).number(), 150.25);
        EXPECT_EQ(book.sheet(2).value(u("A34")).text(), u("Сто пятьдесят рублей 25 копеек "));
    };

    // The registry command's selection: saved under temp and shown.
    st.RegistryTemplatePath = templatePath;
    // In form mode the account, kind and variant come from the global selection set here.
    st.CurrentAccount.number = 12;
    st.CurrentAccount.date = QDate(2024, 2, 1);
    st.RegistryKind = 1;
    st.RegistryVariant = 1;
    Treestrfrm form(dm, dialogs, settings, RegistryFormMode::AccountRegistry);
    form.activate();
    EXPECT_EQ(form.registry.work->text(), u("Формирование реестра по счету №12 от 01.02.2024"));
    // The form saves into ProgramDir + "temp". On failure the recorded dialog texts are joined
    // into the message to show why.
    ASSERT_EQ(QFileInfo(form.savedWorkbook()).path(), st.ProgramDir + u("temp"))
        << dialogs.texts().join(u("|")).toStdString();
    // In form mode the saved workbook is also opened, exactly once.
    EXPECT_EQ(dialogs.opened, QStringList{form.savedWorkbook()});
    checkBook(form.savedWorkbook());

    // A package's request: the selection plays no part, the workbook is only saved.
    dialogs.opened.clear();
    // The global selection is changed to unrelated values and the template path cleared, so a
    // correct result can only come from the request itself.
    st.CurrentAccount.number = 7;
    st.RegistryKind = 0;
    st.RegistryTemplatePath.clear();
    AccountRegistryRequest request;
    request.account = AccountKey{12, QDate(2024, 2, 1)};
    request.kind = 1;
    request.variant = 1;
    request.templatePath = templatePath;
    // forPackage makes the run save into request.folder and open nothing, as the checks below
    // confirm.
    request.forPackage = true;
    request.folder = db.folder() + u("/package");
    const QString saved = runAccountRegistry(dm, dialogs, settings, request);
    ASSERT_EQ(QFileInfo(saved).path(), request.folder) << dialogs.texts().join(u("|")).toStdString();
    EXPECT_TRUE(dialogs.opened.isEmpty());
    checkBook(saved);
    // The package run must not write its account back into the global selection.
    EXPECT_EQ(st.CurrentAccount.number, 7);
}

TEST(PensionAgeDialog, DefaultsAndCaption)
{
    // The pension-age dialog starts at 61 and 56 with a lower bound of 0. Button1 closes it.
    TForm7 dialog;
    EXPECT_EQ(dialog.windowTitle(), u("возраст"));
    EXPECT_EQ(dialog.Edit1->text(), u("61"));
    EXPECT_EQ(dialog.Edit2->text(), u("56"));
    EXPECT_EQ(dialog.Edit1->minimum(), 0);
    dialog.show();
    dialog.Button1->click();
    EXPECT_FALSE(dialog.isVisible());
}

} // namespace

namespace {

TEST_F(RegistryFormTest, StructurePageListsTheFiveGroupsAndTheirTotal)
{
    // The standard is valid over a wide date range, so it applies to today's cases.
    db.exec(u("insert into MES_ALL_NEW (PROF, LPU_RANG, MES, KUR, DATE_BEGIN, DATE_END) values"
              " ('076', 1, '0760001', 4, '2000-01-01', '2100-12-31')"));
    // The movement is dated 5 to 2 days before today, which falls inside the default period of one
    // month up to today checked below.
    db.exec(u("insert into PACMOV (LPU, INDEF, PK, PROF, DATE_IN, DATE_OUT, MESL, KDFACT, SUMMA) values"
              " ('001', 1, 1, '076', ?, ?, '0760001', 3, 12.5)"),
            {QDate::currentDate().addDays(-5), QDate::currentDate().addDays(-2)});
    Treestrfrm form(dm, dialogs, settings, RegistryFormMode::CurationStructure);
    form.activate();
    EXPECT_EQ(form.windowTitle(), u("Структура пролеченных пациентов"));
    EXPECT_EQ(form.structure.deEnd->date(), QDate::currentDate());
    EXPECT_EQ(form.structure.deBegin->date(), QDate::currentDate().addMonths(-1));
    ASSERT_TRUE(form.structure.BitBtn1->isEnabled());
    form.structure.BitBtn1->click();
    QTreeWidget* list = form.structure.lvKur;
    // Six rows are expected: five groups and a closing total row.
    ASSERT_EQ(list->topLevelItemCount(), 6);
    EXPECT_EQ(list->topLevelItem(0)->text(1), u("0 / 0"));
    // Row 3 holds the single case as "1 / 1", with its SUMMA shown to two decimals.
    EXPECT_EQ(list->topLevelItem(3)->text(1), u("1 / 1"));
    EXPECT_EQ(list->topLevelItem(3)->text(3), u("12.50"));
    EXPECT_EQ(list->topLevelItem(5)->text(0), u("Всего"));
    // The total row shows 3 in column 2, the same as the single movement's KDFACT.
    EXPECT_EQ(list->topLevelItem(5)->text(2), u("3"));
}

// The statistics browser leaves its selection in the batch case query; the
// registry with the bed-day standard prints those cases.
TEST_F(RegistryFormTest, BedDayTariffRegistryPrintsTheSelection)
{
    db.exec(u("insert into PACIENT (LPU, INDEF, NIB, SUR_NAME, OUT_PROF, OUT_DATE, SUMMA) values"
              " ('001', 7, '00077', 'Орлов', '076', '2024-01-10', 500)"));
    db.exec(u("insert into PACMOV (LPU, INDEF, PK, PROF, DATE_IN, DATE_OUT, KDFACT) values"
              " ('001', 7, 1, '076', '2024-01-05', '2024-01-10', 5)"));
    ProgramState& st = state();
    st.ProgramDir = db.folder() + u("/");
    st.RegistryTemplatePath = st.ProgramDir + u("reports/") + QString::fromLatin1(kRegistry2Template);
    QDir().mkpath(st.ProgramDir + u("reports"));
    writeBuiltinTemplate(u("rcdata_3"), st.RegistryTemplatePath);
    // The query is closed before its SQL and parameter are replaced. The form reads its cases from
    // this query, here just patient 00077.
    dm.sets.tmpqpacient.close();
    dm.sets.tmpqpacient.setSql(u("select * from PACIENT where NIB = :nib"));
    dm.sets.tmpqpacient.setParam(u("nib"), u("00077"));
    Treestrfrm form(dm, dialogs, settings, RegistryFormMode::BedDayTariffRegistry);
    form.activate();
    // The saved workbook path must be non-empty. The dialog texts explain a failure.
    ASSERT_FALSE(form.savedWorkbook().isEmpty()) << dialogs.texts().join(u("|")).toStdString();
    EXPECT_TRUE(QFileInfo(form.savedWorkbook()).fileName().startsWith(u("rz_")));
    // The progress bar ends at 1 after the one selected case.
    EXPECT_EQ(form.registry.reestrbar->value(), 1);
    const Workbook book = Workbook::open(form.savedWorkbook());
    // Row 8 column 2 holds the NIB, row 10 the total label, and row 11 column 11 the patient's
    // SUMMA of 500.
    EXPECT_EQ(book.sheet(1).value(8, 2).text(), u("00077"));
    EXPECT_EQ(book.sheet(1).value(10, 1).text(), u("Итого по ЛПУ"));
    EXPECT_DOUBLE_EQ(book.sheet(1).value(11, 11).number(), 500);
}

} // namespace

namespace {

// The statistics browser's grid goes to a workbook whole: titles of every
// column, hidden ones too, then the rows.
TEST_F(RegistryFormTest, GridCopyWritesTheTargetGrid)
{
    ProgramState& st = state();
    st.ProgramDir = db.folder() + u("/");
    QDir().mkpath(st.ProgramDir + u("reports"));
    // The registry template file is put in place before the grid copy runs.
    writeBuiltinTemplate(u("rcdata_1"), st.ProgramDir + u("reports/") + QString::fromLatin1(kRegistryTemplate));
    QStandardItemModel model(2, 2);
    model.setHorizontalHeaderLabels({u("Фамилия"), u("ЛПУ")});
    model.setItem(0, 0, new QStandardItem(u("Орлов")));
    model.setItem(0, 1, new QStandardItem(u("001")));
    model.setItem(1, 0, new QStandardItem(u("Лисин")));
    model.setItem(1, 1, new QStandardItem(u("002")));
    QTableView grid;
    grid.setModel(&model);
    // Column 1 is hidden in the view yet must still reach the workbook.
    grid.setColumnHidden(1, true);
    Treestrfrm form(dm, dialogs, settings, RegistryFormMode::GridCopy);
    form.setCopiedGrid(&grid);
    form.activate();
    ASSERT_EQ(QFileInfo(form.savedWorkbook()).fileName(), u("result.xlsx"));
    Workbook book = Workbook::open(form.savedWorkbook());
    const Worksheet& data = book.sheet(u("Данные"));
    // Titles fill sheet row 1, so model row 1 ("Лисин") lands on sheet row 3, and the hidden
    // column appears as sheet column 2.
    EXPECT_EQ(data.value(1, 2).text(), u("ЛПУ"));
    EXPECT_EQ(data.value(3, 1).text(), u("Лисин"));
    EXPECT_EQ(data.value(3, 2).text(), u("002"));
}

} // namespace

namespace {

TEST_F(RegistryFormTest, TariffPageListsTheProfilesAndBuildsTheTickedOnes)
{
    // Two profiles exist, but a standard exists only for '003'. This lets the built workbook show
    // whether only ticked profiles were used.
    db.exec(u("insert into PROF_ALL (PROF, PROFNAME) values ('076', 'Терапия')"));
    db.exec(u("insert into PROF_ALL (PROF, PROFNAME) values ('003', 'Хирургия')"));
    db.exec(u("insert into MES_ALL_NEW (PROF, LPU_RANG, MES, STD, KUR, MESST1, DATE_BEGIN, DATE_END) values"
              " ('003', 1, '0030001', 5, 2, 500, '2000-01-01', '2100-12-31')"));
    ProgramState& st = state();
    st.ProgramDir = db.folder() + u("/");
    st.RegistryTemplatePath = st.ProgramDir + u("reports/") + QString::fromLatin1(kTariffTemplate);
    QDir().mkpath(st.ProgramDir + u("reports"));
    writeBuiltinTemplate(u("rcdata_2"), st.RegistryTemplatePath);

    Treestrfrm cost(dm, dialogs, settings, RegistryFormMode::ProfileBedDayCost);
    cost.activate();
    // In cost mode the date label ends with a trailing space.
    EXPECT_EQ(cost.tariff.atDate->text(), u("Стоимость, действующая на дату "));

    Treestrfrm form(dm, dialogs, settings, RegistryFormMode::MesTariffs);
    form.activate();
    EXPECT_EQ(form.tariff.DEMEs->date(), QDate::currentDate());
    ASSERT_EQ(form.tariff.clbtar->count(), 2);
    EXPECT_EQ(form.tariff.clbtar->item(0)->text(), u("Хирургия"));
    // Profiles start unticked.
    EXPECT_EQ(form.tariff.clbtar->item(1)->checkState(), Qt::Unchecked);
    form.tariff.selectAll->click();
    // Select all, then untick item 1, leaving only the first profile for the build.
    form.tariff.clbtar->item(1)->setCheckState(Qt::Unchecked);
    ASSERT_TRUE(form.tariff.build->isEnabled());
    form.tariff.build->click();
    ASSERT_TRUE(QFileInfo(form.savedWorkbook()).fileName().startsWith(u("t_")))
        << dialogs.texts().join(u("|")).toStdString();
    // Progress ends at 1 for the one ticked profile.
    EXPECT_EQ(form.tariff.progress->value(), 1);
    Workbook book = Workbook::open(form.savedWorkbook());
    EXPECT_EQ(book.sheetNames(), QStringList({u("Тарифы")}));
    EXPECT_EQ(book.sheet(1).value(4, 1).text(), u("профиль койки : Хирургия"));
    // Row 7 holds the single standard's code, and row 8 stays empty because no second standard
    // exists.
    EXPECT_EQ(book.sheet(1).value(7, 1).text(), u("0030001"));
    EXPECT_TRUE(book.sheet(1).value(8, 1).isEmpty());
}

} // namespace

namespace {

// The counting "Ок" of the certificates page: the pension-age dialog's ages
// reach the elderly certificate, nothing ticked keeps the form open, and the
// breakdowns leave it open for another choice.
TEST_F(RegistryFormTest, CountingOkBuildsTheCertificateOfItsMode)
{
    addAccount(12, QDate(2024, 2, 1), 5, "");
    // Born 1960-03-10 and discharged 2024-01-20, the patient is 63 at discharge, which drives the
    // expected counts in the ages table.
    db.exec(u("insert into PACIENT (LPU, INDEF, NIB, SUR_NAME, FIRST_NAME, LAST_NAME, SEX, BDATE, OUT_DATE, SUMMA,"
              " ACCOUNT, AC_DATE, OUT_OTDEL, OUT_PROF) values ('001', 1, '1', 'Иванов', 'Иван', 'Иванович', 1,"
              " '1960-03-10', '2024-01-20', 150, 12, '2024-02-01', '01', '17')"));
    db.exec(u("insert into PACMOV (LPU, INDEF, PK, PROF, DATE_IN, KDFACT, SH) values"
              " ('001', 1, 1, '17', '2024-01-15', 5, 'sh001')"));
    // Report folders are prepared and ProgramDir set, so certificates have where to write.
    prepareReportFolders(db.folder());
    state().ProgramDir = db.folder() + u("/");
    auto tickFirst = [](Treestrfrm& form) {
        form.activate();
        form.accounts.ListView->topLevelItem(0)->setCheckState(0, Qt::Checked);
    };

    // With nothing ticked, the counting click shows a message, rejects the form and opens no
    // workbook.
    Treestrfrm none(dm, dialogs, settings, RegistryFormMode::TreatedCount);
    none.activate();
    none.accounts.kolvoprol->click();
    EXPECT_EQ(dialogs.lastText(), u("Не выбран ни один счет"));
    EXPECT_EQ(none.result(), int(QDialog::Rejected));
    EXPECT_TRUE(dialogs.opened.isEmpty());

    // men from 64: the man of 63 no longer counts
    struct Ages {
        int men;
        double cases;
    } ages[] = {{61, 1}, {64, 0}};
    for (const Ages& a : ages) {
        SCOPED_TRACE(a.men);
        dialogs.clear();
        dialogs.opened.clear();
        Treestrfrm elderly(dm, dialogs, settings, RegistryFormMode::ElderlyCount);
        tickFirst(elderly);
        // The click below blocks inside the modal dialog's event loop. This zero-delay timer runs
        // inside that loop, finds the pension-age dialog as the active modal widget, sets the
        // men's age and closes it.
        QTimer::singleShot(0, [men = a.men] {
            auto* d = qobject_cast<TForm7*>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            d->Edit1->setValue(men);
            d->reject();  // closed any way, its ages are taken
        });
        elderly.accounts.kolvoprol->click();
        EXPECT_EQ(elderly.result(), int(QDialog::Accepted));
        ASSERT_EQ(dialogs.opened.size(), 1) << dialogs.texts().join(u("|")).toStdString();
        const Workbook book = Workbook::open(dialogs.opened[0]);
        // Row 2 holds the account number in column 1 and the counted cases in column 3.
        EXPECT_EQ(book.sheet(1).value(2, 1).toString(), u("12"));
        EXPECT_DOUBLE_EQ(book.sheet(1).value(2, 3).number(), a.cases);
    }

    // the scheme listing: nothing ticked builds nothing, one account one workbook
    dialogs.opened.clear();
    Treestrfrm schemes(dm, dialogs, settings, RegistryFormMode::SchemesCertificate);
    schemes.activate();
    // With nothing ticked the scheme listing opens nothing. After ticking one account it builds
    // one workbook but the form stays rejected, open for another choice.
    schemes.accounts.kolvoprol->click();
    EXPECT_TRUE(dialogs.opened.isEmpty());
    schemes.accounts.ListView->topLevelItem(0)->setCheckState(0, Qt::Checked);
    schemes.accounts.kolvoprol->click();
    EXPECT_EQ(schemes.result(), int(QDialog::Rejected));
    ASSERT_EQ(dialogs.opened.size(), 1);
    // The file name starts with the account number and its date as ddMMyyyy.
    EXPECT_TRUE(QFileInfo(dialogs.opened[0]).fileName().startsWith(u("sh_12_01022024_")));
    EXPECT_EQ(Workbook::open(dialogs.opened[0]).sheet(1).value(2, 6).toString(), u("sh001"));

    // the department listing with nothing ticked: its header row alone
    dialogs.opened.clear();
    Treestrfrm departments(dm, dialogs, settings, RegistryFormMode::ProfileAnalysis);
    departments.activate();
    // The department listing with nothing ticked still opens one workbook, with a single sheet
    // named "0" holding only its header row.
    departments.accounts.kolvoprol->click();
    ASSERT_EQ(dialogs.opened.size(), 1);
    const Workbook header = Workbook::open(dialogs.opened[0]);
    EXPECT_EQ(header.sheetNames(), QStringList{u("0")});
    EXPECT_EQ(header.sheet(1).value(1, 2).toString(), u("отделение"));
    EXPECT_TRUE(header.sheet(1).value(2, 2).isEmpty());
}

// A ticked row stands for the account it was read from, whatever its texts
// show: a certificate never reads the number or the date back from them.
TEST_F(RegistryFormTest, TickedRowsGiveTheAccountTheyWereFilledFrom)
{
    addAccount(12, QDate(2024, 2, 1), 5, "");
    db.exec(u("insert into PACIENT (LPU, INDEF, NIB, SUR_NAME, OUT_DATE, ACCOUNT, AC_DATE) values"
              " ('001', 1, '1', 'Иванов', '2024-01-20', 12, '2024-02-01')"));
    db.exec(u("insert into PACMOV (LPU, INDEF, PK, PROF, DATE_IN, KDFACT, SH) values"
              " ('001', 1, 1, '17', '2024-01-15', 5, 'sh001')"));
    prepareReportFolders(db.folder());
    state().ProgramDir = db.folder() + u("/");
    const struct {
        const char* number;
        const char* date;
    } shown[] = {
        {"12", "01.02.2024"},      // as filled
        {"№ 12", "2024-02-01"},    // neither parses
        {"12", "02.01.2024"},      // parses, to another day
        {"12", "1 февраля 2024"},  // does not parse
        {"0012", "01.02.24"},
    };
    // Each case rewrites the row's number and date texts before ticking. The file name and cells
    // must still show account 12 of 01.02.2024, proving the account comes from the row's stored
    // key.
    for (const auto& s : shown) {
        SCOPED_TRACE(s.date);
        dialogs.opened.clear();
        Treestrfrm form(dm, dialogs, settings, RegistryFormMode::SchemesCertificate);
        form.activate();
        QTreeWidgetItem* row = form.accounts.ListView->topLevelItem(0);
        row->setText(0, u(s.number));
        row->setText(1, u(s.date));
        row->setCheckState(0, Qt::Checked);
        form.accounts.kolvoprol->click();
        ASSERT_EQ(dialogs.opened.size(), 1) << dialogs.texts().join(u("|")).toStdString();
        EXPECT_TRUE(QFileInfo(dialogs.opened[0]).fileName().startsWith(u("sh_12_01022024_")))
            << dialogs.opened[0].toStdString();
        const Workbook book = Workbook::open(dialogs.opened[0]);
        // Column 3 holds the number as a numeric value, column 4 the date as dd.MM.yyyy.
        EXPECT_DOUBLE_EQ(book.sheet(1).value(2, 3).number(), 12);
        EXPECT_EQ(book.sheet(1).value(2, 4).toString(), u("01.02.2024"));
        EXPECT_EQ(book.sheet(1).value(2, 6).toString(), u("sh001"));  // the case of that account
    }
}

} // namespace
