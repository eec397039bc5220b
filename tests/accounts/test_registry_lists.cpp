// The grouped registry lists, the certificates and the out-of-region annexes
// laid out from small typed inputs and read back cell by cell.

#include "accounts/OutOfRegionAnnex.h"
#include "accounts/RegistryCertificates.h"
#include "accounts/RegistryGroupedList.h"
#include "accounts/RefusalRegistryList.h"
#include "platform/workbook/Workbook.h"
#include "accounts/RegistryCellChecks.h"

#include <gtest/gtest.h>

using namespace taven;
using test::expectMoney;
using test::expectNumber;
using test::expectText;

namespace {

// Turns a UTF-8 literal into a QString, so that the Cyrillic texts compare exactly as written.
QString u(const char* s) { return QString::fromUtf8(s); }

Money rub(double v) { return Money::fromDouble(v); }

// Every movement gets the same VMP kind and method codes, which appear in columns N and O of the
// high-tech list. Only the profile, dates, bed days and diagnosis vary.
RegistryMovement move(const char* prof, QDate in, QDate out, int days, const char* mkb = "I20.0")
{
    RegistryMovement m;
    m.profile = u(prof);
    m.admission = in;
    m.discharge = out;
    m.bedDays = days;
    m.mkb = u(mkb);
    m.vmpKind = u("14.00.001");
    m.vmpMethod = u("125");
    return m;
}

// Fixes the patient's identity, effect 1 and attachment 007 for every case, so the tests vary only
// the organisation, profile, history number, amount and movements.
GroupedCase groupedCase(const char* lpu, const char* prof, const char* nib, double sum,
                        std::vector<RegistryMovement> moves)
{
    GroupedCase c;
    c.key.lpu = u(lpu);
    c.profile = u(prof);
    c.policySeries = u("0012");
    c.policyNumber = u("000123");
    c.contract = u("д-1");
    c.historyNumber = u(nib);
    c.surname = u("Иванов");
    c.firstName = u("Иван");
    c.patronymic = u("Иванович");
    c.effect = 1;
    c.attachmentLpu = u("007");
    c.sum = rub(sum);
    c.movements = std::move(moves);
    return c;
}

// The account row's type picks the heading lines. shortNames maps an organisation code to the name
// printed when that organisation's section starts, such as 002 to the branch's name. The payee's
// director and chief accountant fill the signature rows.
GroupedListInput highTechInput(int accountType, std::vector<GroupedCase> cases)
{
    GroupedListInput in;
    in.workingLpu = u("001");
    in.insurerName = u("СК Здоровье");
    in.accountRow = RegistryAccountRow{accountType, QDate(2024, 1, 1), QDate(2024, 1, 31)};
    Requisites payee;
    payee.name = u("ГБУЗ Больница");
    payee.director = u("Петров П.П.");
    payee.chiefAccountant = u("Сидорова С.С.");
    in.payee = payee;
    in.cases = std::move(cases);
    in.shortNames = {{u("001"), u("Больница")}, {u("002"), u("Филиал")}};
    return in;
}

const QDate d1(2024, 1, 3), d2(2024, 1, 9), d3(2024, 1, 15);

// A case of three movements lists each on its own row with the case's
// amount beside it, but the totals take that amount once.
TEST(HighTechRegistryList, CaseAmountCountsOncePerCaseInEveryTotal)
{
    Workbook book = Workbook::createNew(1);
    Worksheet& s = book.sheet(1);
    // The last argument is the block size the cases are laid out in; 200 is more than there are
    // cases. Account type 99 heads the list as out of region.
    const RegistryHeading h = fillHighTechRegistryList(
        s,
        highTechInput(99, {groupedCase("001", "076", "00045", 1000.5,
                                       {move("076", d1, d2, 6), move("003", d2, d3, 4), move("076", d3, d3, 0)}),
                           groupedCase("001", "081", "00046", 200, {move("081", d1, d2, 6)})}),
        200);
    EXPECT_EQ(h.kind, 99);
    // The first case's 1000.5 is counted once, not once per movement: 1000.5 + 200 = 1200.5. Bed
    // days, on the other hand, add up over every movement: 6 + 4 + 0 + 6 = 16.
    EXPECT_EQ(h.sumTotal, rub(1200.5));
    EXPECT_EQ(h.bedDaysTotal, 16);
    expectText(s, "A1", u("Реестр счетов"));
    expectText(s, "A2", u("по лечению больных в учреждении: ГБУЗ Больница (код 001)"));
    expectText(s, "A3", u("застрахованных страховой компанией: за пределами ЮТГ "));
    expectText(s, "A4", u("за период с 01.01.2024 по 31.01.2024"));
    expectText(s, "A5", u("по иногородним"));
    expectText(s, "N6", u("Код вида ВМП"));
    expectText(s, "O7", u("Код"));
    // the case's first row, then its further movements without the patient
    expectNumber(s, "A8", 1);
    expectText(s, "B8", u("0012"));
    expectText(s, "D8", u("д-1"));
    expectText(s, "F8", u("Иванов Иван Иванович"));
    expectText(s, "I8", u("076"));
    EXPECT_EQ(s.value(u("J8")).date(), d1);
    expectText(s, "L8", u("I20.0"));
    expectNumber(s, "M8", 6);
    expectText(s, "N8", u("14.00.001"));
    expectText(s, "O8", u("125"));
    expectMoney(s, "P8", 1000.5);
    expectText(s, "A9", u(""));
    expectText(s, "F9", u(""));
    expectText(s, "I9", u("003"));
    expectMoney(s, "P9", 1000.5);
    expectMoney(s, "P10", 1000.5);
    // the next profile after a profile total that carries its label only
    expectText(s, "A11", u("Итого по профилю"));
    expectText(s, "M11", u(""));
    // mergeAt returns the merged range that holds the given cell. The label spans columns A to D.
    EXPECT_EQ(s.mergeAt(11, 2), CellRange::of(11, 1, 11, 4));
    expectNumber(s, "A12", 2);
    // closing block
    expectText(s, "A13", u("Итого по профилю"));
    expectText(s, "A14", u("Итого по ЛПУ"));
    expectNumber(s, "M14", 16);
    expectMoney(s, "P14", 1200.5);
    expectText(s, "A15", u("Итого по страховой компании"));
    expectNumber(s, "M15", 16);
    expectMoney(s, "P15", 1200.5);
    EXPECT_EQ(s.mergeAt(15, 3), CellRange::of(15, 1, 15, 4));
    expectText(s, "A16", u(""));
    expectText(s, "A17", u("Руководитель"));
    expectText(s, "D17", u("Петров П.П."));
    expectText(s, "G18", u("М.П."));
    expectText(s, "A19", u("Главный бухгалтер"));
    expectText(s, "D19", u("Сидорова С.С."));
    // The chief accountant's name is merged over D19:F19, and the stamp mark sits in G18.
    EXPECT_EQ(s.mergeAt(19, 5), CellRange::of(19, 4, 19, 6));
}

TEST(HighTechRegistryList, HeadingByAccountType)
{
    // Types 9 and 999 head the list as the region's insured and 9999 as out of region, while type
    // 1 writes neither line. In every case the returned kind echoes the type.
    struct Row {
        int type;
        const char* insurer;
        const char* kindText;
    } rows[] = {{9, "застрахованных страховой компанией: СК Здоровье", "по застрахованным"},
                {999, "застрахованных страховой компанией: СК Здоровье", "по застрахованным"},
                {9999, "застрахованных страховой компанией: за пределами ЮТГ ", "по иногородним"},
                {1, "", ""}};
    for (const Row& r : rows) {
        Workbook book = Workbook::createNew(1);
        // An empty case list still writes the heading, so the heading lines can be checked on
        // their own.
        const RegistryHeading h = fillHighTechRegistryList(book.sheet(1), highTechInput(r.type, {}), 200);
        EXPECT_EQ(h.insurerLine, u(r.insurer)) << r.type;
        expectText(book.sheet(1), "A5", u(r.kindText));
        EXPECT_EQ(h.kind, r.type);
    }
}

// A case of an included organisation opens a section of its own: the
// working organisation's empty totals, then the heading again naming it.
TEST(HighTechRegistryList, IncludedOrganisationOpensASectionWithTheHeadingAgain)
{
    Workbook book = Workbook::createNew(1);
    Worksheet& s = book.sheet(1);
    // Here a case of organisation 002 is listed while 001 is the working organisation. 001 closes
    // with a profile total on row 8 and an organisation total of 0 on row 9. Rows 10 to 16 repeat
    // the heading for 002, the case takes row 17, and rows 19 and 20 hold the organisation and
    // insurer totals of 50.
    fillHighTechRegistryList(s, highTechInput(9, {groupedCase("002", "076", "1", 50, {move("076", d1, d2, 6)})}), 200);
    expectText(s, "A8", u("Итого по профилю"));
    expectText(s, "A9", u("Итого по ЛПУ"));
    expectNumber(s, "M9", 0);
    expectMoney(s, "P9", 0);
    expectText(s, "A10", u("Реестр счетов"));
    expectText(s, "A11", u("по лечению больных в учреждении: Филиал (код 002)"));
    expectText(s, "A12", u("застрахованных страховой компанией: СК Здоровье"));
    expectText(s, "F15", u("Ф.И.О."));
    expectText(s, "C16", u("Номер"));
    expectNumber(s, "A17", 1);
    expectText(s, "A19", u("Итого по ЛПУ"));
    expectMoney(s, "P19", 50);
    expectMoney(s, "P20", 50);
}

// The sheet does not depend on the block size, however small (a size below
// ten once made the list loop for ever).
TEST(HighTechRegistryList, AnyBlockSizeGivesTheSameSheet)
{
    // Twelve cases: indexes 0 to 6 belong to organisation 001 and 7 to 11 to 002. Indexes 0, 3, 6
    // and 9 have profile 081 and the rest 076. Each case has three movements, so the sheet has
    // organisation sections, profile breaks and continuation rows.
    std::vector<GroupedCase> cases;
    for (int i = 0; i < 12; ++i)
        cases.push_back(groupedCase(i < 7 ? "001" : "002", i % 3 ? "076" : "081", "n", 10 + i,
                                    {move("076", d1, d2, 1), move("003", d2, d3, 2), move("076", d3, d3, 3)}));
    Workbook reference = Workbook::createNew(1);
    // The reference is laid out with a block size of 200, which is above the 12 cases.
    fillHighTechRegistryList(reference.sheet(1), highTechInput(9, cases), 200);
    const int rows = reference.sheet(1).lastUsedRow();
    for (int size : {1, 3, 9, 10, 11, 100}) {
        Workbook book = Workbook::createNew(1);
        int calls = 0;
        // The progress callback gets (done, total) once per case: done runs from 1 to 12 and total
        // stays 12, whatever the block size.
        fillHighTechRegistryList(book.sheet(1), highTechInput(9, cases), size, [&](int done, int total) {
            EXPECT_EQ(total, 12);
            EXPECT_EQ(done, ++calls);
        });
        EXPECT_EQ(calls, 12);
        ASSERT_EQ(book.sheet(1).lastUsedRow(), rows) << size;
        // Every cell of columns A to P, up to the last used row, must match the reference as text,
        // and so must the number of merges.
        for (int r = 1; r <= rows; ++r)
            for (int c = 1; c <= 16; ++c)
                ASSERT_EQ(book.sheet(1).value(r, c).toString(), reference.sheet(1).value(r, c).toString())
                    << size << " " << r << ":" << c;
        EXPECT_EQ(book.sheet(1).merges().size(), reference.sheet(1).merges().size()) << size;
    }
}

// The list with the bed-day standard: the first row of a case carries its
// amount under K, the further rows the MES amount there and the case's in L;
// the totals take each case's amount once.
TEST(BedDayTariffRegistry, RowsAndTotals)
{
    RegistryMovement first = move("076", d1, d2, 6);
    // The first movement has a UKMP of 1.1, shown with format 0.000 in G8, a standard of 8 and a
    // MES amount of 300. Its own sum is emptied, and K8 shows the case amount.
    first.ukmp = 1.1;
    first.mes = u("7600001");
    first.standard = 8;
    first.mesAmount = rub(300);
    first.sum = Money();
    RegistryMovement second = move("003", d2, d3, 0);
    second.mes = u("0300002");
    second.standard = 0; // no bed days: no standard
    second.mesAmount = rub(120.25);
    // Account type 0 with kind 7: the kind chooses the heading text, and the returned kind, 0,
    // tests false.
    GroupedListInput in = highTechInput(0, {groupedCase("001", "076", "00045", 4321.5, {first, second})});
    in.kind = 7;
    Workbook book = Workbook::createNew(1);
    Worksheet& s = book.sheet(1);
    const RegistryHeading h = fillBedDayTariffRegistry(s, in, 200);
    EXPECT_FALSE(h.kind);
    EXPECT_EQ(h.sumTotal, rub(4321.5));
    expectText(s, "A5", u("по застрахованным (дополнительный)"));
    expectText(s, "I6", u("К/д тариф"));
    expectText(s, "L6", u("Сумма к оплате"));
    expectText(s, "B8", u("00045"));
    expectText(s, "C8", u("Иванов Иван Иванович"));
    expectNumber(s, "G8", 1.1);
    EXPECT_EQ(s.numberFormat(8, 7), u("0.000"));
    expectNumber(s, "H8", 6);
    expectNumber(s, "I8", 8);
    expectText(s, "J8", u("7600001"));
    // Row 8 puts the case amount under K and leaves L blank. Row 9, the second movement, shows its
    // MES amount 120.25 under K and the case's 4321.5 under L, and its date in E9 is formatted
    // dd.mm.yy.
    expectMoney(s, "K8", 4321.5);
    expectText(s, "L8", u(""));
    expectText(s, "B9", u(""));
    expectNumber(s, "I9", 0);
    expectMoney(s, "K9", 120.25);
    expectMoney(s, "L9", 4321.5);
    EXPECT_EQ(s.numberFormat(9, 5), u("dd.mm.yy"));
    expectText(s, "A10", u("Итого по профилю"));
    expectText(s, "A11", u("Итого по ЛПУ"));
    // The totals add the bed days, 6 + 0, and the standards, 8 + 0, but take the case amount
    // 4321.5 only once. The MES amounts 300 and 120.25 are not added into K.
    expectNumber(s, "H11", 6);
    expectNumber(s, "I11", 8);
    expectMoney(s, "K11", 4321.5);
    expectText(s, "A12", u("Итого по страховой компании"));
    expectMoney(s, "K12", 4321.5);
    expectText(s, "A13", u(""));
    EXPECT_EQ(s.mergeAt(12, 4), CellRange::of(12, 1, 12, 4));
}

TEST(BedDayTariffRegistry, EmptySelectionGivesHeadingAndZeroTotals)
{
    // Kind 2 with no cases gives the out-of-region heading lines, then a profile total on row 8
    // and an insurer total on row 10, both carrying zeros.
    GroupedListInput in = highTechInput(0, {});
    in.kind = 2;
    Workbook book = Workbook::createNew(1);
    Worksheet& s = book.sheet(1);
    fillBedDayTariffRegistry(s, in, 200);
    expectText(s, "A3", u("застрахованных страховой компанией: за пределами ЮТГ "));
    expectText(s, "A5", u("по иногородним"));
    expectText(s, "A8", u("Итого по профилю"));
    expectText(s, "A10", u("Итого по страховой компании"));
    expectNumber(s, "H10", 0);
    expectMoney(s, "K10", 0);
}

// A heading whose insurer line the certificate copies to A3.
RegistryHeading certificateHeading()
{
    RegistryHeading h;
    h.lpuLine = u("по лечению больных в учреждении: ГБУЗ Больница (код 001)");
    h.insurerLine = u("застрахованных страховой компанией: СК Здоровье");
    h.periodLine = u("за период с 01.01.2024 по 31.01.2024");
    return h;
}

TEST(RegistryCertificate, GroupRowsTotalAndFederalColumns)
{
    // Each group holds an attachment code (empty for none), cases, bed days, amount and federal
    // amount. Totals: cases 1 + 2 + 3 = 6, bed days 3 + 10 + 0 = 13, amounts 10 + 200.5 + 0.25 =
    // 210.75.
    const std::vector<CertificateGroup> groups{{u(""), 1, 3, rub(10), rub(1)},
                                               {u("002"), 2, 10, rub(200.5), rub(0)},
                                               {u("007"), 3, 0, rub(0.25), rub(5.5)}};
    for (bool federal : {false, true}) {
        Workbook book = Workbook::createNew(1);
        Worksheet& s = book.sheet(1);
        fillRegistryCertificate(s, groups, certificateHeading(), CertificateKind::BedDays, federal);
        expectText(s, "A1", u("Справка к реестру медицинских услуг"));
        expectText(s, "A3", u("застрахованных страховой компанией: СК Здоровье"));
        expectText(s, "B6", u("Код поликлиники по месту прикрепления"));
        expectText(s, "D6", u("Число к/дней"));
        expectNumber(s, "A8", 1);
        expectText(s, "B8", u(""));
        expectText(s, "B9", u("002"));
        expectNumber(s, "C9", 2);
        expectNumber(s, "D9", 10);
        expectMoney(s, "E9", 200.5);
        expectNumber(s, "A10", 3);
        expectText(s, "A11", u("ИТОГО"));
        expectNumber(s, "C11", 6);
        expectNumber(s, "D11", 13);
        expectMoney(s, "E11", 210.75);
        // The total row is bordered below, and the row after it is not.
        EXPECT_EQ(s.border(11, 5, EdgeBottom), BorderLine::Thin);
        EXPECT_EQ(s.border(12, 1, EdgeBottom), BorderLine::None);
        // With federal columns, F holds the federal amount and G the sum of both. Row 10 gives
        // 0.25 + 5.5 = 5.75, and the totals are 1 + 0 + 5.5 = 6.5 and 210.75 + 6.5 = 217.25.
        // Without federal columns, F and G stay empty and unbordered.
        if (federal) {
            expectText(s, "G6", u("Общая сумма"));
            expectMoney(s, "F10", 5.5);
            expectMoney(s, "G10", 5.75);
            expectMoney(s, "F11", 6.5);
            expectMoney(s, "G11", 217.25);
            EXPECT_EQ(s.border(11, 7, EdgeRight), BorderLine::Thin);
        } else {
            expectText(s, "F6", u(""));
            expectText(s, "G11", u(""));
            EXPECT_EQ(s.border(11, 6, EdgeRight), BorderLine::None);
        }
    }
}

// The last polyclinic's row stays when its visits are 0, and the total is
// the sum of the rows written.
TEST(RegistryCertificate, VisitsKeepEveryGroupAndTotalTheirRows)
{
    // Visits use column D for the count, here 0 in both groups. No federal columns appear even
    // with federal set to true, as the empty F6 shows. Totals: cases 2 + 1 = 3, amounts 40 + 15.5
    // = 55.5.
    const std::vector<CertificateGroup> groups{{u("002"), 2, 0, rub(40), {}}, {u("007"), 1, 0, rub(15.5), {}}};
    Workbook book = Workbook::createNew(1);
    Worksheet& s = book.sheet(1);
    fillRegistryCertificate(s, groups, certificateHeading(), CertificateKind::Visits, true);
    expectText(s, "D6", u("Число посещений"));
    expectText(s, "F6", u(""));
    expectText(s, "B9", u("007"));
    expectNumber(s, "D9", 0);
    expectText(s, "A10", u("ИТОГО"));
    expectNumber(s, "C10", 3);
    expectMoney(s, "E10", 55.5);
}

// The baseline annex case has passport type 14, sex 2 (printed as Ж) and three diagnoses, the
// middle one empty.
AnnexCase annexCase()
{
    AnnexCase c;
    c.passportSeries = u("0401");
    c.passportNumber = u("012345");
    c.surname = u("Петрова");
    c.firstName = u("Анна");
    c.patronymic = u("Сергеевна");
    c.company = u("СК Восток");
    c.companyPlace = u("г. Энск");
    c.territory = u("04");
    c.postIndex = u("660000");
    c.place = u("Энск");
    c.street = u("Мира");
    c.home = u("5");
    c.birthDate = QDate(1980, 3, 2);
    c.sex = 2;
    c.policySeries = u("АБ");
    c.policyNumber = u("123");
    c.passportType = 14;
    c.treatmentBegin = QDate(2024, 1, 3);
    c.treatmentEnd = QDate(2024, 1, 9);
    c.diagnoses = QStringList{u("I20.0"), u(""), u("E11.9")};
    return c;
}

TEST(OutOfRegionAnnex, SpecialCaseFlagsOfTheOlderLayout)
{
    struct Row {
        const char* what;
        QDate born, discharged;
        int passportType;
        bool policy;
        int contingent;
        const char* patronymic;
        const char* flags;
    } rows[] = {
        {"fourteen on the day of discharge", QDate(2010, 5, 10), QDate(2024, 5, 10), 1, false, 0, "И.", "4"},
        {"fourteen the day before", QDate(2010, 5, 10), QDate(2024, 5, 11), 5, false, 0, "И.", "1"},
        {"with a policy", QDate(2010, 5, 10), QDate(2024, 5, 11), 1, true, 0, "И.", ""},
        {"other document without a policy", QDate(1990, 1, 1), QDate(2024, 5, 11), 9, false, 0, "И.", "2"},
        {"contingent and no patronymic", QDate(1990, 1, 1), QDate(2024, 5, 11), 14, true, 10, " ", "3,5"},
    };
    // Each row sets the birth date, discharge, passport type, policy, contingent and patronymic.
    // The flags come back as digits joined by commas, as 3,5 in the last row, and the row with a
    // policy and passport type 1 gets none.
    for (const Row& r : rows) {
        AnnexCase c = annexCase();
        c.birthDate = r.born;
        c.treatmentEnd = r.discharged;
        c.passportType = r.passportType;
        if (!r.policy)
            c.policySeries = c.policyNumber = u(" ");
        c.contingent = r.contingent;
        c.patronymic = u(r.patronymic);
        EXPECT_EQ(annexSpecialCaseFlags(c), u(r.flags)) << r.what;
    }
}

TEST(OutOfRegionAnnex, AddressOfEachLayout)
{
    AnnexCase c = annexCase();
    // The older layout starts with the postal index, puts a district after the place and leaves
    // out the building. The 2009 layout drops the index, puts the district first, joins the parts
    // with commas and adds the building after корп.
    EXPECT_EQ(annexAddress(c, AnnexLayout::Before2009), u("660000 Энск, ул. Мира 5"));
    EXPECT_EQ(annexAddress(c, AnnexLayout::From2009), u("Энск,ул. Мира 5"));
    c.district = u("Энский р-н");
    c.building = u("2");
    c.room = u("14");
    EXPECT_EQ(annexAddress(c, AnnexLayout::Before2009), u("660000 Энск, Энский р-н ул. Мира 5 кв. 14"));
    EXPECT_EQ(annexAddress(c, AnnexLayout::From2009), u("Энский р-н,Энск,ул. Мира 5 корп. 2 кв. 14"));
}

// Builds an input of the given number of identical baseline cases on account 12 of 1 February
// 2024.
AnnexInput annexInput(int cases)
{
    AnnexInput in;
    in.account = AccountKey{12, QDate(2024, 2, 1)};
    in.lpuLine = u("по лечению больных в учреждении: ГБУЗ Больница (код 001)");
    in.periodLine = u("за период с 01.01.2024 по 31.01.2024");
    Requisites payee;
    payee.director = u("Петров П.П.");
    payee.chiefAccountant = u("Сидорова С.С.");
    in.payee = payee;
    for (int i = 0; i < cases; ++i)
        in.cases.push_back(annexCase());
    return in;
}

TEST(OutOfRegionAnnex, OlderLayoutMovesDownForTheConfidentialityMark)
{
    Workbook book = Workbook::createNew(1);
    Worksheet& s = book.sheet(1);
    AnnexInput in = annexInput(3);
    in.cases[1].representative = u("Петров П.");
    in.cases[1].delivery = 2;
    in.cases[1].sex = 7;
    in.cases[2].specialCase = u("12");
    // In the older layout the confidentiality mark is merged over M1:N1 and the copy number is in
    // M2. The title is on row 3, the heading lines on 5 and 6 and the column captions on row 9.
    // Cases start at row 11, one per row, and are bordered from A11 to N13.
    fillOutOfRegionAnnex(s, in, AnnexLayout::Before2009);
    expectText(s, "M1", u("Конфиденциально"));
    EXPECT_EQ(s.mergeAt(1, 14), CellRange::of(1, 13, 1, 14));
    expectText(s, "M2", u("Экз. №"));
    expectText(s, "A3", u("Приложение к реестру медицинских услуг (счет № 12 от 01.02.2024)"));
    expectText(s, "A5", u("по лечению больных в учреждении: ГБУЗ Больница (код 001)"));
    expectText(s, "A6", u("за период с 01.01.2024 по 31.01.2024"));
    expectText(s, "B9", u("серия"));
    expectNumber(s, "A11", 1);
    expectText(s, "B11", u("0401"));
    expectText(s, "C11", u("012345"));
    expectText(s, "D11", u("Петрова Анна Сергеевна"));
    // The older layout joins the company and its place with a comma.
    expectText(s, "E11", u("СК Восток, г. Энск"));
    expectText(s, "F11", u("04"));
    EXPECT_EQ(s.value(u("H11")).date(), QDate(1980, 3, 2));
    expectText(s, "I11", u("Ж"));
    expectNumber(s, "J11", 1);
    EXPECT_EQ(s.value(u("K11")).date(), QDate(2024, 1, 3));
    EXPECT_EQ(s.value(u("L11")).date(), QDate(2024, 1, 9));
    // Diagnoses are joined with a comma and a space, and the empty middle one is kept.
    expectText(s, "M11", u("I20.0, , E11.9"));
    expectText(s, "N11", u(""));
    // Case 2's representative is appended after a slash. Its sex 7 prints empty, and its delivery
    // 2 prints as 4 in column J, where case 1 shows 1.
    expectText(s, "D12", u("Петрова Анна Сергеевна / Петров П."));
    expectText(s, "I12", u(""));
    expectNumber(s, "J12", 4);
    expectText(s, "N13", u("")); // the stored flags are the newer layout's
    EXPECT_EQ(s.border(11, 1, EdgeTop), BorderLine::Thin);
    EXPECT_EQ(s.border(13, 14, EdgeBottom), BorderLine::Thin);
    // The signatures follow two rows after the last case: director on row 16, stamp mark on row 17
    // and chief accountant on row 19, merged over D19:F19.
    expectText(s, "A16", u("Руководитель"));
    expectText(s, "D16", u("Петров П.П."));
    expectText(s, "E17", u("М.П."));
    expectText(s, "A19", u("Главный бухгалтер"));
    EXPECT_EQ(s.mergeAt(19, 5), CellRange::of(19, 4, 19, 6));
}

TEST(OutOfRegionAnnex, LayoutFrom2009StartsOnTheThirdRow)
{
    Workbook book = Workbook::createNew(1);
    Worksheet& s = book.sheet(1);
    AnnexInput in = annexInput(3);
    in.cases[0].delivery = 2;
    in.cases[2].specialCase = u("124");
    fillOutOfRegionAnnex(s, in, AnnexLayout::From2009);
    // The 2009 layout has no confidentiality mark. Its title starts on row 3, with the account
    // number written right after №.
    expectText(s, "A3", u("Дополнительная информация к реестру счета №12 от 01.02.2024"));
    expectText(s, "A4", u("на оплату медицинской помощи, оказанной гражданам, застрахованным за пределами ЮТГ"));
    expectText(s, "A5", u("за период с 01.01.2024 по 31.01.2024"));
    expectText(s, "A6", u("по лечению больных в учреждении: ГБУЗ Больница (код 001)"));
    expectText(s, "A8", u("№ п/п"));
    expectText(s, "C9", u("номер"));
    expectNumber(s, "A11", 1);
    // Here the company stands alone, without its place, and J11 is 1 even though case 1 has
    // delivery 2.
    expectText(s, "E11", u("СК Восток"));
    expectNumber(s, "J11", 1);
    // The empty diagnosis is dropped, and case 3's stored special case 124 prints as 1,2,4.
    expectText(s, "M11", u("I20.0, E11.9"));
    expectText(s, "N13", u("1,2,4"));
    expectText(s, "A16", u("Руководитель"));
    expectText(s, "F17", u("М.П."));
    expectText(s, "A19", u("Главный бухгалтер"));
    // The stamp mark is in F17, and row 17 merges D17:E17.
    EXPECT_EQ(s.mergeAt(17, 5), CellRange::of(17, 4, 17, 5));
}

// Each refusal case's amount is 10.25 times its index plus one, giving 10.25, 20.5 and so on. All
// cases belong to organisation 002 and share the same contract and UKMP.
RefusalListInput refusalInput(int kind, int cases)
{
    RefusalListInput in;
    in.kind = kind;
    in.account = AccountKey{12, QDate(2024, 2, 1)};
    in.workingLpu = u("001");
    in.insurerName = u("СК Здоровье");
    in.accountRow = RegistryAccountRow{1003, QDate(2024, 1, 1), QDate(2024, 1, 31)};
    for (int i = 0; i < cases; ++i) {
        RefusalCase r;
        r.base.lpu = u("002");
        r.base.policyNumber = u("000123");
        r.base.historyNumber = u("0045");
        r.base.surname = u("Иванов");
        r.base.attachmentLpu = u("007");
        r.base.admission = QDate(2024, 1, 3);
        r.base.discharge = QDate(2024, 1, 4);
        r.base.ksg = u("st1");
        r.base.sum = rub(10.25 * (i + 1));
        r.contract = u("д-5");
        r.ukmp = 0.85;
        in.cases.push_back(r);
    }
    return in;
}

TEST(RefusalRegistryList, RowsTotalAndUkmpToTwoDecimals)
{
    Workbook book = Workbook::createNew(1);
    Worksheet& s = book.sheet(1);
    RegistryHeading h;
    // Kind 2 with two cases: the title names the account and rows 8 and 9 hold the cases. The
    // insurer total on row 12 is 10.25 + 20.5 = 30.75, and the same sum is returned in the
    // heading.
    fillRefusalRegistryList(s, refusalInput(2, 2), h);
    expectText(s, "A1", u("Реестр счетов (счет № 12 от 01.02.2024)"));
    expectText(s, "A3", u("застрахованных страховой компанией: за пределами ЮТГ "));
    expectText(s, "A5", u("по иногородним"));
    expectText(s, "I6", u("ЛПУ леч."));
    expectText(s, "M7", u("КСГ"));
    expectText(s, "D8", u("д-5"));
    expectText(s, "I8", u("002"));
    EXPECT_EQ(s.value(u("J8")).date(), QDate(2024, 1, 3));
    // The UKMP of 0.85 is written with format 0.00 in column L.
    expectNumber(s, "L8", 0.85);
    EXPECT_EQ(s.numberFormat(8, 12), u("0.00"));
    expectText(s, "M8", u("st1"));
    expectMoney(s, "N9", 20.5);
    expectText(s, "A12", u("Итого по страховой компании"));
    expectMoney(s, "N12", 30.75);
    EXPECT_EQ(h.sumTotal, rub(30.75));
    // The total label merges A12:C12, and the last case row is bordered below.
    EXPECT_EQ(s.mergeAt(12, 2), CellRange::of(12, 1, 12, 3));
    EXPECT_EQ(s.border(9, 14, EdgeBottom), BorderLine::Thin);
}

// Kinds the list has no text for keep the insurer line of the list before.
TEST(RefusalRegistryList, HeadingByKind)
{
    struct Row {
        int kind;
        const char* insurer;
        const char* kindText;
    } rows[] = {{1, "застрахованных страховой компанией: СК Здоровье", "по застрахованным"},
                {7, "застрахованных страховой компанией: СК Здоровье", "по застрахованным (дополнительный)"},
                {1103, "прежняя строка", ""}};
    // Kinds 1 and 7 rewrite the insurer line. Kind 1103 has no text of its own, so it keeps the
    // heading's earlier line and leaves A5 empty. For all three kinds the title carries no account
    // number, unlike kind 2.
    for (const Row& r : rows) {
        Workbook book = Workbook::createNew(1);
        RegistryHeading h;
        h.insurerLine = u("прежняя строка");
        fillRefusalRegistryList(book.sheet(1), refusalInput(r.kind, 1), h);
        expectText(book.sheet(1), "A1", u("Реестр счетов"));
        expectText(book.sheet(1), "A3", u(r.insurer));
        expectText(book.sheet(1), "A5", u(r.kindText));
    }
    Workbook empty = Workbook::createNew(1);
    RegistryHeading h;
    // With no cases nothing is written to the sheet, yet the heading's insurer line is still set
    // for kind 1.
    fillRefusalRegistryList(empty.sheet(1), refusalInput(1, 0), h);
    EXPECT_EQ(empty.sheet(1).lastUsedRow(), 0);
    EXPECT_EQ(h.insurerLine, u("застрахованных страховой компанией: СК Здоровье"));
}

} // namespace
