// The registry workbook of an account printed from a small fixture account,
// read back through the workbook layer and checked cell by cell.

#include "accounts/AccountTypes.h"
#include "accounts/RefusalRegistryList.h"
#include "accounts/RegistryCaseRows.h"
#include "accounts/RegistryWorkbook.h"
#include "platform/IniFile.h"
#include "platform/ScriptedUserDialogs.h"
#include "platform/Utility.h"
#include "platform/workbook/ReportTemplates.h"
#include "platform/workbook/Workbook.h"
#include "support/TestDatabase.h"
#include "accounts/RegistryCellChecks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace taven;

namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

// Account 12 of 1 February 2024. kToday is the print date that ends each file name, as 05022024.
const AccountKey kAccount{12, QDate(2024, 2, 1)};
const QDate kToday(2024, 2, 5);

class RegistryWorkbookTest : public ::testing::Test {
protected:
    // Builds the fixture: insurer 1, and organisation 001 at level 2. Requisites of type 0 serve
    // the payee and type 1 the insurer. Account 12 is of type 5 and holds three cases. The
    // registry template is written from the built-in rcdata_1 resource into the reports folder.
    void SetUp() override
    {
        ASSERT_TRUE(db.isValid()) << db.error().toStdString();
        db.exec(u("insert into COMPANY (COMPANY_ID, COMPANY_NAME) values (1, 'СК Здоровье')"));
        db.exec(u("insert into LPU_ALL (LPU, LPU_RANG, SHORTNAME) values ('001', 2, 'Больница')"));
        db.exec(u("insert into RECVIZ (LPU, TIPE, NAME, INN, KPP, N_SCHET, BANK, BIK, N_KSCHET, GLAV_VRACH, GLAV_BUH,"
                  " ADDRESS, LICENSE, LICENSE_DATEBEGIN, LICENSE_DATEEND, N_L_SCHET, EKC) values ('001', 0,"
                  " 'ГБУЗ Больница', '0012345678', '001201001', '03224643000000001', 'Отделение Банка', '040000001',"
                  " '40102810000000000001', 'Петров П.П.', 'Сидорова С.С.', 'ул. Ленина, 1', 'ЛО-01-000123',"
                  " '2020-01-01', '2030-12-31', '0123', '0456')"));
        db.exec(u("insert into RECVIZ (LPU, TIPE, NAME, INN, KPP, ADDRESS) values ('001', 1, 'СК Здоровье',"
                  " '0098765432', '009801001', 'ул. Мира, 2')"));
        addAccount(kAccount, 5);
        // Listed in the order profile, discharge: case 3, case 1, case 2.
        addCase(1, "0012", "000123", "076", "00045", "Иванов", "001", "", "st12.001", QDate(2024, 1, 10), 1234.5);
        addMove(1, 1, "076", QDate(2024, 1, 5), 5, "");
        addMove(1, 2, "076", QDate(2024, 1, 3), 2, "6350000");
        addMove(1, 3, "076", QDate(2024, 1, 8), 3, "6350000");
        addCase(2, "", "770000000000001", "076", "00046", "Петрова", "002", "", "st12.002", QDate(2024, 1, 20),
                20000);
        addMove(2, 1, "076", QDate(2024, 1, 11), 9, "");
        addCase(3, "", "770000000000002", "003", "00047", "Сидоров", "", "8000001", "st1", QDate(2015, 12, 31),
                100.01);
        addMove(3, 1, "003", QDate(2015, 12, 25), 6, "");

        QDir(db.folder()).mkpath(u("reports"));
        templatePath = db.folder() + u("/reports/") + QString::fromLatin1(kRegistryTemplate);
        writeBuiltinTemplate(u("rcdata_1"), templatePath);
    }

    void addAccount(const AccountKey& a, int type)
    {
        db.exec(u("insert into ACCOUNT (ACCOUNT, AC_DATE, LPU, WORK_STATUS, PERIOD_BEG, PERIOD_END)"
                  " values (?, ?, '001', ?, ?, ?)"),
                {a.number, a.date, type, QDate(2024, 1, 1), QDate(2024, 1, 31)});
    }

    // Every case is stored for organisation 001, insurer 1 and effect 1, with the same first name
    // and patronymic. An empty home is stored as null, just as addMove stores an empty mesl.
    void addCase(int indef, const char* seria, const char* number, const char* prof, const char* nib,
                 const char* surname, const char* home, const char* mes, const char* ksg, QDate out, double sum,
                 const AccountKey& a = kAccount)
    {
        db.exec(u("insert into PACIENT (LPU, INDEF, SERIA, NUMBER, OUT_PROF, NIB, SUR_NAME, FIRST_NAME, LAST_NAME,"
                  " EFFECT, LPU_HOME, OUT_MES, KSG, OUT_DATE, SUMMA, COMPANY, ACCOUNT, AC_DATE)"
                  " values ('001', ?, ?, ?, ?, ?, ?, 'Иван', 'Иванович', 1, ?, ?, ?, ?, ?, 1, ?, ?)"),
                {indef, u(seria), u(number), u(prof), u(nib), u(surname), *home ? QVariant(u(home)) : QVariant(),
                 u(mes), u(ksg), out, sum, a.number, a.date});
    }

    void addMove(int indef, int pk, const char* prof, QDate in, int kd, const char* mesl)
    {
        db.exec(u("insert into PACMOV (LPU, INDEF, PK, PROF, DATE_IN, KDFACT, MESL) values ('001', ?, ?, ?, ?, ?, ?)"),
                {indef, pk, u(prof), in, kd, *mesl ? QVariant(u(mesl)) : QVariant()});
    }

    // The scope holds the account, working organisation 001, the organisation list {001} and
    // insurer 1. The variant follows the kind unless a test changes it. Output goes to the
    // database folder's temp, and the date is fixed.
    RegistryPrint print(int kind, const AccountKey& a = kAccount)
    {
        RegistryPrint p;
        p.scope = RegistryScope{a, u("001"), {u("001")}, 1};
        p.kind = kind;
        p.variant = kind;
        p.templatePath = templatePath;
        p.folder = db.folder() + u("/temp");
        p.today = kToday;
        return p;
    }

    // Prints the workbook, fails the test with the dialog texts when no path comes back, and
    // reopens the saved file for reading.
    Workbook printed(const RegistryPrint& p, const RegistrySheetBuilders& builders = {})
    {
        const QString path = printRegistryWorkbook(db.db(), dialogs, p, builders);
        EXPECT_FALSE(path.isEmpty()) << dialogs.texts().join(u("|")).toStdString();
        return Workbook::open(path);
    }

    test::TempDatabase db;
    ScriptedUserDialogs dialogs;
    QString templatePath;
};


using test::expectMoney;
using test::expectNumber;
using test::expectText;

TEST_F(RegistryWorkbookTest, InsuredAccountPrintsListInvoiceAndKeepsTheCertificateSheet)
{
    const Workbook book = printed(print(1));
    EXPECT_EQ(dialogs.opened.size(), 1);
    // The name is built from the prefix, the account number, the account date and the print date:
    // rz_12_01022024_05022024. The printed file is opened once through the dialogs.
    EXPECT_EQ(QFileInfo(dialogs.opened.value(0)).fileName(), u("rz_12_01022024_05022024.xlsx"));
    EXPECT_EQ(book.sheetNames(), QStringList({u("Реестр"), u("Счет"), u("Справка к реестру")}));

    const Worksheet& list = book.sheet(1);
    expectText(list, "A1", u("Реестр счетов"));
    expectText(list, "A2", u("по лечению больных в учреждении: ГБУЗ Больница (код 001)"));
    expectText(list, "A3", u("застрахованных страховой компанией: СК Здоровье"));
    expectText(list, "A4", u("за период с 01.01.2024 по 31.01.2024"));
    expectText(list, "A5", u("по застрахованным"));
    expectText(list, "N6", u("Сумма к оплате"));
    expectText(list, "L7", u("выписки"));
    // case 3 first: discharged in 2015 under a MES-priced code
    expectNumber(list, "A8", 1);
    expectText(list, "C8", u("770000000000002"));
    expectText(list, "D8", u("003"));
    expectText(list, "E8", u("00047"));
    expectText(list, "F8", u("Сидоров Иван Иванович"));
    expectText(list, "H8", u(""));
    expectText(list, "I8", u("8000001"));
    expectText(list, "J8", u(""));
    // Case 3's admission comes from its only movement, 25 December 2015, and its discharge from
    // the case itself.
    EXPECT_EQ(list.value(u("K8")).date(), QDate(2015, 12, 25));
    EXPECT_EQ(list.value(u("L8")).date(), QDate(2015, 12, 31));
    expectNumber(list, "M8", 6);
    expectMoney(list, "N8", 100.01);
    // case 1: identifiers keep their leading zeros
    expectText(list, "B9", u("0012"));
    expectText(list, "C9", u("000123"));
    expectText(list, "D9", u("076"));
    expectText(list, "E9", u("00045"));
    expectNumber(list, "G9", 1);
    expectText(list, "H9", u("001"));
    expectText(list, "I9", u(""));
    expectText(list, "J9", u("st12.001"));
    // Case 1's admission is its earliest movement's date, 3 January from PK 2, not PK 1's 5
    // January. Its bed days are 5 + 2 + 3 = 10.
    EXPECT_EQ(list.value(u("K9")).date(), QDate(2024, 1, 3));
    expectNumber(list, "M9", 10);
    expectMoney(list, "N9", 1234.5);
    expectText(list, "E10", u("00046"));
    expectMoney(list, "N10", 20000);
    // footer: n = 3
    expectText(list, "A13", u("Итого по страховой компании:"));
    expectMoney(list, "N13", 21334.51);
    expectText(list, "A14", u("Руководитель"));
    expectText(list, "D14", u("Петров П.П."));
    expectText(list, "G15", u("М.П."));
    expectText(list, "A16", u("Главный бухгалтер"));
    expectText(list, "D16", u("Сидорова С.С."));
    expectText(list, "A17", u(""));
    EXPECT_EQ(list.mergeAt(13, 2), CellRange::of(13, 1, 13, 3));
    EXPECT_EQ(list.mergeAt(16, 5), CellRange::of(16, 4, 16, 6));
    EXPECT_EQ(list.border(8, 1, EdgeLeft), BorderLine::Thin);
    EXPECT_EQ(list.border(10, 14, EdgeBottom), BorderLine::Thin);
    // B9 has text format @, which keeps the leading zeros of 0012.
    EXPECT_EQ(list.numberFormat(9, 2), u("@"));

    // One organisation, account type 5: standard layout with rehabilitation.
    const Worksheet& inv = book.sheet(2);
    expectText(inv, "A1", u("Счет"));
    expectText(inv, "A3", u("застрахованных страховой компанией: СК Здоровье"));
    expectText(inv, "A5", u("№ 12  от 01.02.2024"));
    expectText(inv, "B7", u("ГБУЗ Больница (код 001)"));
    // E9 is made up from the licence dates in the payee's requisites.
    expectText(inv, "E9", u("с 01.01.2020 по 31.12.2030"));
    expectText(inv, "B10", u("0012345678"));
    expectText(inv, "F10", u("001201001"));
    // The personal account number is written with a leading space, and the code below it without
    // one.
    expectText(inv, "B15", u(" 0123"));
    expectText(inv, "B16", u("0456"));
    expectText(inv, "B17", u("СК Здоровье"));
    expectText(inv, "B19", u("0098765432"));
    expectText(inv, "A24", u(" Стационар (застрахованные за период с 01.01.2024 по 31.01.2024)"));
    expectText(inv, "A28", u("Больница (001  уровень 2)"));
    // The organisation row shows 3 cases, 6 + 10 + 9 = 25 bed days and 21334.51.
    expectNumber(inv, "B28", 3);
    expectNumber(inv, "C28", 25);
    expectMoney(inv, "D28", 21334.51);
    // case 1 once, though it has two rehabilitation movements
    expectText(inv, "A29", u(" в т.ч. медицинская реабилитация"));
    // The rehabilitation row takes the bed days of case 1's two MES movements, 2 + 3 = 5, and its
    // amount once.
    expectNumber(inv, "B29", 1);
    expectNumber(inv, "C29", 5);
    expectMoney(inv, "D29", 1234.5);
    expectText(inv, "A30", u("ВСЕГО в рамках базовой программы ОМС"));
    expectNumber(inv, "B30", 3);
    expectNumber(inv, "C30", 25);
    expectMoney(inv, "D30", 21334.51);
    // Row 31 carries the rehabilitation count and amount again, under the programme total.
    expectNumber(inv, "B31", 1);
    expectMoney(inv, "D31", 1234.5);
    expectText(inv, "A32", u(""));
    expectText(inv, "A33", u("ВСЕГО сумма к оплате (сумма прописью)"));
    // The total in words, merged over A34:E34.
    expectText(inv, "A34", u("Двадцать одна тысяча триста тридцать четыре рубля 51 копейка "));
    EXPECT_EQ(inv.mergeAt(34, 3), CellRange::of(34, 1, 34, 5));
    expectText(inv, "A37", u("Руководитель"));
    expectText(inv, "B37", u("Петров П.П."));
    expectText(inv, "D38", u("М.П."));
    expectText(inv, "A40", u("Главный бухгалтер"));
    expectText(inv, "B40", u("Сидорова С.С."));
    EXPECT_EQ(inv.border(31, 4, EdgeBottom), BorderLine::Thin);
    EXPECT_EQ(inv.border(32, 1, EdgeBottom), BorderLine::None);
}

// The settings mark 001 as extended and as the attachment split organisation, and give its name
// for the list's attachment lines. readExtendedRegistryRules reads them back for 001.
TEST_F(RegistryWorkbookTest, ExtendedOrganisationSplitsTheInsuredAccountByAttachment)
{
    IniFile settings(db.folder() + u("/kv.ini"));
    settings.writeText(u("SiteRules"), u("ExtendedRegistryLpus"), u("001"));
    settings.writeText(u("SiteRules"), u("AttachmentSplitLpu"), u("001"));
    settings.writeText(u("SiteRules"), u("ExtendedRegistryNames"), u("001=Больница №1"));
    RegistryPrint p = print(1);
    p.rules = readExtendedRegistryRules(settings, u("001"));
    ASSERT_TRUE(p.rules.extended);
    const Workbook book = printed(p);

    const Worksheet& list = book.sheet(1);
    expectMoney(list, "N13", 21334.51);
    // Below the signatures the list splits the total by attachment. Case 1, attached to 001, gives
    // 1234.5, and case 2, attached elsewhere, gives 20000. Case 3 has no attachment and is in
    // neither line.
    expectText(list, "A17", u("в том числе мед. помощь, оказанная пациентам прикрепленным к ГБУЗ ЮТГ \"Больница №1\""));
    expectMoney(list, "N17", 1234.5);
    expectText(list, "A18", u("в том числе мед. помощь, оказанная пациентам прикрепленным к прочим МО"));
    expectMoney(list, "N18", 20000);

    const Worksheet& inv = book.sheet(2);
    // The organisation and programme rows keep 3 cases but bill 20000. Rows 32 and 33 split by
    // attachment: case 1 with 10 bed days and 0 under the capitation line, and case 2 with 9 days
    // and 20000 under the line for other organisations. This moves the words and signatures two
    // rows down.
    expectMoney(inv, "D28", 20000);  // only the patients attached elsewhere are billed
    expectNumber(inv, "B30", 3);
    expectMoney(inv, "D30", 20000);
    expectText(inv, "A32", u("в т.ч. по подушевому нормативу финансирования с включением оплаты всех видов мед."));
    expectNumber(inv, "B32", 1);
    expectNumber(inv, "C32", 10);
    expectMoney(inv, "D32", 0);
    expectText(inv, "A33", u("в т. ч. мед. помощь, оказанная пациентам прикрепленным к прочим МО"));
    expectNumber(inv, "B33", 1);
    expectNumber(inv, "C33", 9);
    expectMoney(inv, "D33", 20000);
    expectText(inv, "A36", u("Двадцать тысяч рублей 0 копеек "));
    expectText(inv, "A39", u("Руководитель"));
    expectText(inv, "D40", u("М.П."));
    expectText(inv, "A42", u("Главный бухгалтер"));
}

TEST(RegistryInvoiceLayout, SplitOnlyForTheRegionsInsuredOfAnExtendedOrganisation)
{
    struct Case {
        int kind, type;
        bool extended, split;
    };
    // Only kinds 1 and 7 on an insured type (5 or 105) of an extended organisation split. The
    // out-of-region and refusal rows here do not, and neither does a non-extended organisation.
    const Case cases[] = {
        {1, 5, true, true},   {7, 105, true, true},     {1, 5, false, false},
        {2, 3, true, false},  {2, 103, true, false},    {1002, 1003, true, false},
        {1005, 1005, true, false}, {1105, 1105, true, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(invoiceSplitsByAttachment(c.kind, c.type, c.extended), c.split) << c.kind << " " << c.type;
}

// Two organisations in the split layout: the attachment rows follow the
// organisation rows instead of overwriting them; an organisation of no known
// level keeps its row, so the rows add up to the total.
TEST(RegistryInvoiceLayout, AttachmentRowsFollowEveryOrganisationRow)
{
    InvoiceInput in;
    in.kind = 1;
    in.accountType = 5;
    in.account = kAccount;
    in.workingLpu = u("001");
    in.split = true;
    // Going by the expectations, each organisation holds its code, short name, level, cases, bed
    // days, two amounts, and then its rehabilitation cases, bed days and amount. Level 0 prints
    // the code without a level. Column D shows the second amount, 100 and 80.
    in.organisations = {
        {u("001"), u("Больница"), 2, 2, 10, Money::whole(300), Money::whole(100), 1, 4, Money::whole(50)},
        {u("005"), u("Филиал"), 0, 1, 7, Money::whole(80), Money::whole(80), 0, 0, Money()},
    };
    in.attachment = {1, 3, 2, 14};
    Workbook book = Workbook::createNew(1);
    RegistryHeading heading;
    fillInvoice(book.sheet(1), in, heading);
    const Worksheet& s = book.sheet(1);
    expectText(s, "A28", u("Больница (001  уровень 2)"));
    expectMoney(s, "D28", 100);
    expectText(s, "A29", u(" в т.ч. медицинская реабилитация"));
    expectText(s, "A30", u("Филиал (005)"));
    expectMoney(s, "D30", 80);
    expectText(s, "A31", u(" в т.ч. медицинская реабилитация"));
    // The programme total has cases 2 + 1 = 3, bed days 10 + 7 = 17 and amounts 100 + 80 = 180.
    // The rehabilitation row below it has 1 case and 50.
    expectText(s, "A32", u("ВСЕГО в рамках базовой программы ОМС"));
    expectNumber(s, "B32", 3);
    expectNumber(s, "C32", 17);
    expectMoney(s, "D32", 180);
    expectNumber(s, "B33", 1);
    expectMoney(s, "D33", 50);
    expectText(s, "A34", u("в т.ч. по подушевому нормативу финансирования с включением оплаты всех видов мед."));
    // The line for other organisations shows 2 cases, taken from the attachment figures, and the
    // billed 180. The words follow on rows 37 and 38.
    expectText(s, "A35", u("в т. ч. мед. помощь, оказанная пациентам прикрепленным к прочим МО"));
    expectNumber(s, "B35", 2);
    expectMoney(s, "D35", 180);
    expectText(s, "A37", u("ВСЕГО сумма к оплате (сумма прописью)"));
    expectText(s, "A38", u("Сто восемьдесят рублей 0 копеек "));
    EXPECT_EQ(heading.bedDaysTotal, 17);
}

TEST(RegistryInvoiceLayout, TitleByKind)
{
    struct Case {
        int kind;
        const char* row3;
        const char* title;
    };
    // Kind 2 replaces row 3 with its own out-of-region text. Kinds 3 and 103 leave row 3 empty and
    // the title as just the closing bracket. Kinds 1105 and 999 keep the given insurer line and
    // have titles of their own.
    const Case cases[] = {
        {2, "застрахованным за пределами ЮТГ", " Стационар (иногородние за период)"},
        {3, "", ")"},
        {103, "", ")"},
        {1105, "линия", " Приемное отделение стационара (застрахованные  ЗНОза период)"},
        {999, "линия", " Стационар ВМП (застрахованные за период)"},
    };
    for (const Case& c : cases) {
        InvoiceInput in;
        in.kind = c.kind;
        in.account = kAccount;
        Workbook book = Workbook::createNew(1);
        RegistryHeading heading;
        heading.insurerLine = u("линия");
        heading.periodLine = u("за период");
        fillInvoice(book.sheet(1), in, heading);
        expectText(book.sheet(1), "A3", u(c.row3));
        expectText(book.sheet(1), "A24", u(c.title));
    }
}

TEST_F(RegistryWorkbookTest, EachWorkbookStartsWithItsOwnHeading)
{
    // A4 is blank and the invoice title has nothing after the kind. Printing account 12 first
    // checks that the second book does not take over its heading.
    const AccountKey other{13, QDate(2024, 3, 1)};  // no ACCOUNT row: no period
    addCase(4, "", "1", "076", "1", "Кузнецов", "001", "", "st1", QDate(2024, 2, 20), 10, other);
    addMove(4, 1, "076", QDate(2024, 2, 18), 2, "");
    printed(print(1));
    const Workbook second = printed(print(1, other));
    expectText(second.sheet(1), "A4", u(""));
    expectText(second.sheet(2), "A24", u(" Стационар (застрахованные )"));
    expectText(second.sheet(2), "A5", u("№ 13  от 01.03.2024"));
    // Files of different accounts both remain in temp.
    EXPECT_EQ(QDir(db.folder() + u("/temp")).entryList(QDir::Files),
              QStringList({u("rz_12_01022024_05022024.xlsx"), u("rz_13_01032024_05022024.xlsx")}));
}

TEST_F(RegistryWorkbookTest, UnknownKindIsReportedAndSavesNothing)
{
    // Kind 5 has no workbook description. The result is an empty path and one message naming the
    // kind, and not even the temp folder is created.
    EXPECT_TRUE(printRegistryWorkbook(db.db(), dialogs, print(5)).isEmpty());
    EXPECT_EQ(dialogs.texts(), QStringList({u("Реестр не сформирован: для вида реестра 5 нет описания книги.")}));
    EXPECT_FALSE(QDir(db.folder() + u("/temp")).exists());
}

TEST_F(RegistryWorkbookTest, PackageWorkbookIsSavedOnlyAndTemplateWithoutTheSheetsIsReported)
{
    // A package print of kind 3 saves to the given folder with the rf prefix and opens nothing.
    RegistryPrint p = print(3);
    p.forPackage = true;
    p.folder = db.folder() + u("/package");
    const QString path = printRegistryWorkbook(db.db(), dialogs, p);
    EXPECT_EQ(path, db.folder() + u("/package/rf_12_01022024_05022024.xlsx"));
    EXPECT_TRUE(dialogs.opened.isEmpty());

    // A template of two sheets is refused for kind 1, which needs at least three.
    Workbook two = Workbook::createNew(2);
    two.save(templatePath);
    EXPECT_TRUE(printRegistryWorkbook(db.db(), dialogs, print(1)).isEmpty());
    EXPECT_EQ(dialogs.lastText(),
              u("Ошибка при формировании реестра: В шаблоне реестра reportsi.xlsx листов 2, нужно не меньше 3"));
}

// A failure in the 2009 out-of-region layout is reported and the older
// layout is built from the untouched template, not from the trimmed book.
TEST_F(RegistryWorkbookTest, OutOfRegionFallbackStartsAgainFromTheTemplate)
{
    // Account type 3 is used with a seven-sheet template that has a mark in T1 of sheet 1, and a
    // 2009 annex builder that throws on sheet 3. The error is shown, and the older builder then
    // runs on sheet 4 with the period already read. The saved book, with sheets 1, 2 and 4, still
    // carries the mark.
    db.exec(u("update ACCOUNT set WORK_STATUS = 3"));
    Workbook seven = Workbook::createNew(7);
    seven.sheet(1).setValue(1, 20, CellValue(u("метка")));
    seven.save(templatePath);
    QStringList calls;
    RegistrySheetBuilders builders;
    builders.outOfRegionAnnex2009 = [&](Worksheet& s, const RegistryReader&, RegistryHeading&) {
        calls << u("2009 ") + s.name();
        throw WorkbookError(u("лист приложения"));
    };
    builders.outOfRegionAnnex = [&](Worksheet& s, const RegistryReader&, RegistryHeading& h) {
        calls << u("older ") + s.name() + u(" ") + h.periodLine;
    };
    const Workbook book = printed(print(2), builders);
    EXPECT_EQ(calls, QStringList({u("2009 Лист3"), u("older Лист4 за период с 01.01.2024 по 31.01.2024")}));
    EXPECT_EQ(dialogs.shown.value(0).text, u("Ошибка при формировании реестра: лист приложения"));
    EXPECT_EQ(book.sheetNames(), QStringList({u("Лист1"), u("Лист2"), u("Лист4")}));
    expectText(book.sheet(1), "T1", u("метка"));
    // Sheet 1 is still the out-of-region list of kind 2, and the file takes the ri prefix.
    expectText(book.sheet(1), "A1", u("Реестр счетов (счет № 12 от 01.02.2024)"));
    expectText(book.sheet(1), "A5", u("по иногородним"));
    EXPECT_EQ(QFileInfo(dialogs.opened.value(0)).fileName(), u("ri_12_01022024_05022024.xlsx"));
}

// The standard builders of a high-tech account: its list on sheet 1, the
// invoice under the account's type, the certificate by attachment.
TEST_F(RegistryWorkbookTest, HighTechAccountPrintsListInvoiceAndCertificate)
{
    db.exec(u("update ACCOUNT set WORK_STATUS = 9"));
    RegistryPrint p = print(9);
    p.variant = 0;
    // Variant 0 with the standard builders. The list goes by profile: case 3 on row 8 with its
    // profile total on row 9, case 1's three movements on rows 10 to 12 and case 2 on row 13. The
    // totals then run down to the insurer total on row 16, with 25 bed days.
    const Workbook book = printed(p, standardRegistrySheetBuilders({}));
    const Worksheet& list = book.sheet(1);
    expectText(list, "A5", u("по застрахованным"));
    // by profile, then surname: case 3 (003), then cases 1 and 2 (076)
    expectText(list, "E8", u("00047"));
    expectText(list, "A9", u("Итого по профилю"));
    expectText(list, "E10", u("00045"));
    expectText(list, "I11", u("076"));
    expectMoney(list, "P12", 1234.5);
    expectText(list, "E13", u("00046"));
    expectText(list, "A16", u("Итого по страховой компании"));
    expectNumber(list, "M16", 25);
    expectMoney(list, "P16", 21334.51);
    expectText(book.sheet(2), "A24", u(" Стационар ВМП (застрахованные за период с 01.01.2024 по 31.01.2024)"));
    // The certificate groups by attachment: none (case 3, 6 bed days), 001 (case 1, 10 days,
    // 1234.5) and 002 (case 2). The total is 3 cases, 25 days and 21334.51.
    const Worksheet& cert = book.sheet(3);
    expectText(cert, "A3", u("застрахованных страховой компанией: СК Здоровье"));
    expectText(cert, "B8", u(""));
    expectNumber(cert, "D8", 6);
    expectText(cert, "B9", u("001"));
    expectNumber(cert, "D9", 10);
    expectMoney(cert, "E9", 1234.5);
    expectText(cert, "B10", u("002"));
    expectText(cert, "A11", u("ИТОГО"));
    expectNumber(cert, "C11", 3);
    expectNumber(cert, "D11", 25);
    expectMoney(cert, "E11", 21334.51);
}

// Refusals: visits and the movements' amounts by attachment.
TEST_F(RegistryWorkbookTest, RefusalAccountCertificateCountsVisits)
{
    // Each of case 1's three movements gets SUMMA 10, so attachment 001 shows 3 × 10 = 30. Row 10
    // shows 0, and the total is 30.
    db.exec(u("update PACMOV set SUMMA = 10 where INDEF = 1"));
    const Workbook book = printed(print(1005), standardRegistrySheetBuilders({}));
    const Worksheet& cert = book.sheet(3);
    expectText(cert, "D6", u("Число посещений"));
    expectText(cert, "B9", u("001"));
    expectNumber(cert, "D9", 10);
    expectMoney(cert, "E9", 30);
    expectMoney(cert, "E10", 0);
    expectText(cert, "A11", u("ИТОГО"));
    expectMoney(cert, "E11", 30);
}

// Kinds 1002 and 1103 list the cases of an account of type 3 or 5 with the
// contract and the treating organisation; those of another type with the
// profile and the MES.
TEST_F(RegistryWorkbookTest, RefusalKindsListAnAccountOfType3Or5WithItsContracts)
{
    const AccountKey other{13, QDate(2024, 2, 1)};
    // Account 13 is of type 1003 and has a case of its own. Case 1 gets contract 07.
    addAccount(other, 1003);
    addCase(4, "", "770000000000004", "076", "00048", "Орлов", "001", "", "st12.001", QDate(2024, 1, 12), 50, other);
    addMove(4, 1, "076", QDate(2024, 1, 9), 3, "");
    db.exec(u("update PACIENT set NDOG = '07' where INDEF = 1"));
    struct Row {
        int kind;
        AccountKey account;
        const char* d6;
        const char* i6;
        const char* d9;  // the contract of case 1, the second by discharge
    };
    // On account 12, of type 5, kinds 1002 and 1103 show the contract and treating organisation,
    // with case 1's contract on row 9. On account 13, of type 1003, kind 1002 shows the profile
    // and the MES.
    for (const Row& r : {Row{1002, kAccount, "№ договора", "ЛПУ леч.", "07"},
                         Row{1103, kAccount, "№ договора", "ЛПУ леч.", "07"},
                         Row{1002, other, "Профиль", "МЭС", nullptr}}) {
        SCOPED_TRACE(r.kind);
        const Workbook book = printed(print(r.kind, r.account));
        const Worksheet& list = book.sheet(1);
        expectText(list, "D6", u(r.d6));
        expectText(list, "I6", u(r.i6));
        if (r.d9) {
            expectText(list, "D9", u(r.d9));
            expectText(list, "I9", u("001"));
        }
    }
}

TEST_F(RegistryWorkbookTest, OutOfRegionAccountGetsTheAnnexOfItsPeriod)
{
    // Type 3 makes account 12 out of region. Case 1 gets a passport, a diagnosis on its first
    // movement, and a PACINO row with insurer, territory 4 and special case 12, which prints as
    // 1,2.
    db.exec(u("update ACCOUNT set WORK_STATUS = 3"));
    db.exec(u("update PACIENT set PSERIA = '0401', PNUMBER = '012345' where INDEF = 1"));
    db.exec(u("update PACMOV set MKB = 'I20.0' where INDEF = 1 and PK = 1"));
    db.exec(u("insert into PACINO (LPU, INDEF, COMPANY, TERR, OS_SL) values ('001', 1, 'СК Восток', 4, '12')"));
    const Workbook book = printed(print(2), standardRegistrySheetBuilders({}));
    const Worksheet& annex = book.sheet(3);
    expectText(annex, "A3", u("Дополнительная информация к реестру счета №12 от 01.02.2024"));
    expectText(annex, "A5", u("за период с 01.01.2024 по 31.01.2024"));
    // by profile then surname: Сидоров (003), Иванов, Петрова (076)
    expectText(annex, "D11", u("Сидоров Иван Иванович"));
    expectText(annex, "B12", u("0401"));
    expectText(annex, "C12", u("012345"));
    expectText(annex, "E12", u("СК Восток"));
    expectText(annex, "F12", u("4"));
    expectText(annex, "M12", u("I20.0"));
    expectText(annex, "N12", u("1,2"));
    // The admission is again case 1's earliest movement, 3 January.
    EXPECT_EQ(annex.value(u("K12")).date(), QDate(2024, 1, 3));
    expectText(annex, "A16", u("Руководитель"));
    expectText(annex, "D16", u("Петров П.П."));
}

// The statistics browser's registry lists its selection, whatever the
// current account, under the insurer it names.
TEST_F(RegistryWorkbookTest, SelectionRegistryListsTheSelectionNotTheAccount)
{
    // Insurer 10 names the list. Case 4 belongs to account 13 and case 2 to account 12, yet both
    // are listed. readSelection returns the keys in the query's order, INDEF descending, and the
    // file name carries only the print date.
    db.exec(u("insert into COMPANY (COMPANY_ID, COMPANY_NAME) values (10, 'ТФОМС')"));
    addCase(4, "", "7700", "076", "00099", "Петрова", "", "", "st2", QDate(2024, 3, 2), 77.7, {13, QDate(2024, 4, 1)});
    addMove(4, 1, "076", QDate(2024, 3, 1), 1, "");
    const std::vector<CaseKey> refs = readSelection(
        db.db(), {u("select * from PACIENT where SUR_NAME = :name order by INDEF desc"), {{u("name"), u("Петрова")}}});
    ASSERT_EQ(refs, (std::vector<CaseKey>{{u("001"), 4}, {u("001"), 2}}));
    RegistryPrint p = print(1);
    p.scope.company = 10;
    const QString path = printSelectionRegistry(db.db(), dialogs, p, refs, SelectionRegistry::List, 200);
    ASSERT_FALSE(path.isEmpty()) << dialogs.texts().join(u("|")).toStdString();
    EXPECT_EQ(QFileInfo(path).fileName(), u("rz_05022024.xlsx"));
    const Workbook book = Workbook::open(path);
    EXPECT_EQ(book.sheetCount(), 3);
    const Worksheet& list = book.sheet(1);
    expectText(list, "A3", u("застрахованных страховой компанией: ТФОМС"));
    expectText(list, "E8", u("00099"));
    expectText(list, "E9", u("00046"));
    expectText(list, "E10", u(""));
    // The two selected cases are on rows 8 and 9 and row 10 is empty. The total on row 12 is 77.7
    // + 20000 = 20077.7.
    expectMoney(list, "N12", 20077.7);
}

TEST_F(RegistryWorkbookTest, SelectionRegistryWithBedDayStandardLooksTheMesUp)
{
    // The bed-day template is written from rcdata_3. MES 6350000 of profile 076 at level 2 holds
    // through 2024, so case 1's two movements with it take standard 12 and price 900. MES 0300001
    // ends on 28 December 2015: case 3's discharge on the 31st falls after it, but its movement's
    // end on the 27th does not.
    writeBuiltinTemplate(u("rcdata_3"), templatePath);
    // valid on the case's discharge for case 1, on the movement's only for case 3
    db.exec(u("insert into MES_ALL_NEW (PROF, LPU_RANG, MES, STD, SUMMA, DATE_BEGIN, DATE_END)"
              " values ('076', 2, '6350000', 12, 900, '2024-01-01', '2024-12-31')"));
    db.exec(u("insert into MES_ALL_NEW (PROF, LPU_RANG, MES, STD, SUMMA, DATE_BEGIN, DATE_END)"
              " values ('003', 2, '0300001', 7, 500, '2015-01-01', '2015-12-28')"));
    db.exec(u("update PACMOV set MESL = '0300001', DATE_OUT = '2015-12-27' where INDEF = 3"));
    RegistryPrint p = print(1);
    const QString path = printSelectionRegistry(db.db(), dialogs, p, {{u("001"), 1}, {u("001"), 3}},
                                                SelectionRegistry::BedDayTariff, 200);
    ASSERT_FALSE(path.isEmpty()) << dialogs.texts().join(u("|")).toStdString();
    const Workbook book = Workbook::open(path);
    const Worksheet& list = book.sheet(1);
    // case 1: the MES of its movements valid on its discharge; one without
    expectNumber(list, "I8", 12);
    expectMoney(list, "K8", 1234.5);
    expectText(list, "L8", u(""));
    expectNumber(list, "I9", 0);
    expectMoney(list, "K9", 0);
    expectMoney(list, "L9", 1234.5);
    expectMoney(list, "K10", 900);
    expectText(list, "A11", u("Итого по профилю"));
    expectNumber(list, "I12", 7);
    expectText(list, "B12", u("00047"));
    expectText(list, "A14", u("Итого по ЛПУ"));
    // The bed-day standards add up to 12 + 0 + 12 + 7 = 31, and the insurer total is 1234.5 +
    // 100.01 = 1334.51.
    expectNumber(list, "I14", 31);
    expectMoney(list, "K15", 1334.51);
}

// One UKMP group of a case gives its UKMP and admission; cases by
// organisation and discharge.
TEST_F(RegistryWorkbookTest, RefusalListReadsTheFirstUkmpGroup)
{
    // Among case 1's movements, PK 2 has UKMP 1.1 and PK 1 and PK 3 have 0.85. The case reads 0.85
    // with PK 1's admission, 5 January, not the earliest, 3 January.
    db.exec(u("update PACMOV set UKMP = 1.1 where INDEF = 1 and PK = 2"));
    db.exec(u("update PACMOV set UKMP = 0.85 where INDEF = 1 and PK <> 2"));
    db.exec(u("update PACIENT set NDOG = '07' where INDEF = 1"));
    const RefusalListInput in = readRefusalListInput(RegistryReader(db.db(), print(1).scope), 1);
    // Ordered by organisation and discharge, case 3 of 2015 comes first, then case 1.
    ASSERT_EQ(in.cases.size(), 3u);
    EXPECT_EQ(in.cases[0].base.historyNumber, u("00047"));
    EXPECT_EQ(in.cases[1].base.historyNumber, u("00045"));
    EXPECT_EQ(in.cases[1].contract, u("07"));
    EXPECT_DOUBLE_EQ(in.cases[1].ukmp, 0.85);
    EXPECT_EQ(in.cases[1].base.admission, QDate(2024, 1, 5));
    EXPECT_EQ(in.insurerName, u("СК Здоровье"));
}

TEST_F(RegistryWorkbookTest, EarlierFilesOfTheSameAccountOnlyAreRemoved)
{
    const QString temp = db.folder() + u("/temp");
    QDir().mkpath(temp);
    // Removed: files of account 12 dated 1 February 2024, whatever their prefix or print date.
    // Kept: account 12 with another date, account 120, account 13 and an unrelated name.
    const QStringList names{u("rz_12_01022024_01022024.xlsx"), u("ri_12_01022024_03022024.xlsx"),
                            u("rz_12_01022023_01022024.xlsx"), u("rz_120_01022024_01022024.xlsx"),
                            u("rz_13_01022024_01022024.xlsx"), u("result.xlsx")};
    for (const QString& n : names) {
        QFile f(temp + u("/") + n);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    removeEarlierRegistryFiles(temp, kAccount);
    EXPECT_EQ(QDir(temp).entryList(QDir::Files, QDir::Name),
              QStringList({u("result.xlsx"), u("rz_120_01022024_01022024.xlsx"), u("rz_12_01022023_01022024.xlsx"),
                           u("rz_13_01022024_01022024.xlsx")}));
}

TEST(AccountTypes, KindsOfThePackageCaptionsAndGroups)
{
    // Package captions map to registry kinds and package codes, and an unknown caption gives null.
    // Type 105 counts as insured; 1003 and 4 do not.
    const RegistryKindRow* refusal = registryKindOfCaption(u("Иногородние(отказ)"));
    ASSERT_NE(refusal, nullptr);
    EXPECT_EQ(refusal->kind, 1002);
    const RegistryKindRow* onco = registryKindOfCaption(u("Застрахованные(ЗНО.)"));
    ASSERT_NE(onco, nullptr);
    EXPECT_EQ(onco->kind, 1);
    EXPECT_EQ(onco->packageCode, 105);
    EXPECT_EQ(registryKindOfCaption(u("Работающие")), nullptr);
    EXPECT_TRUE(isInsuredAccountType(105));
    EXPECT_FALSE(isInsuredAccountType(1003));
    EXPECT_FALSE(isInsuredAccountType(4));
    EXPECT_EQ(QString::fromUtf8(accountType(1004)->caption), u("Экстренная помощь(отказ)"));
}

} // namespace

// The starters of the registries a site used to supply: each prints the
// registry of its kind with the sheets the kind keeps.
TEST_F(RegistryWorkbookTest, StarterTemplatesPrintTheRegistryOfTheirKind)
{
    // Puts the starter templates into the reports folder. Each row names a starter file, the kind
    // and variant, the account type set beforehand, the sheets expected and one cell of the list
    // that shows the kind's layout.
    prepareReportFolders(db.folder());
    const struct {
        const char* file;
        int kind;
        int variant;
        int accountType;
        QStringList sheets;
        const char* cell;  // on the list
        const char* text;
    } rows[] = {
        {"report_sod.xlsx", 1, 1, 5, {u("Реестр"), u("Счет"), u("Справка к реестру")}, "N6", "Сумма к оплате"},
        {"report_sod_631.xlsx", 7, 7, 5, {u("Реестр"), u("Счет"), u("Справка к реестру")}, "A5",
         "по застрахованным (дополнительный)"},
        {"report_hmp.xlsx", 9, 0, 9, {u("Реестр"), u("Счет"), u("Справка к реестру")}, "P6", "Сумма к оплате"},
        {"report_ino_sod.xlsx", 2, 2, 3, {u("Реестр"), u("Счет"), u("Приложение")}, "A5", "по иногородним"},
        {"report_ino_sod.xlsx", 103, 2, 99, {u("Реестр"), u("Счет"), u("Приложение")}, "N6", "Код вида ВМП"},
    };
    for (const auto& r : rows) {
        // Kind 103 with variant 2 on type 99 uses the same starter as kind 2 but lays out the
        // high-tech columns, as N6 shows.
        db.exec(u("update ACCOUNT set WORK_STATUS = ?"), {r.accountType});
        RegistryPrint p = print(r.kind);
        p.variant = r.variant;
        p.templatePath = db.folder() + u("/reports/") + QString::fromLatin1(r.file);
        const Workbook book = printed(p, standardRegistrySheetBuilders({}));
        EXPECT_EQ(book.sheetNames(), r.sheets) << r.file;
        expectText(book.sheet(1), r.cell, u(r.text));
        // The invoice sheet of every starter has the organisation caption in A7.
        EXPECT_EQ(book.sheet(2).value(u("A7")), CellValue(u("Наименование ЛПУ"))) << r.file;
    }
}

TEST_F(RegistryWorkbookTest, MissingTemplateSaysWhereToPlaceIt)
{
    RegistryPrint p = print(1);
    p.templatePath = db.folder() + u("/reports/report_sod.xlsx");
    // A missing template gives an empty path and a message naming the file and the native path of
    // the reports folder it belongs in.
    EXPECT_TRUE(printRegistryWorkbook(db.db(), dialogs, p).isEmpty());
    EXPECT_EQ(dialogs.lastText(), u("Ошибка при формировании реестра: Не найден шаблон report_sod.xlsx. Поместите файл "
                                    "report_sod.xlsx в папку reports программы: ") +
                                      QDir::toNativeSeparators(db.folder() + u("/reports")));
}
