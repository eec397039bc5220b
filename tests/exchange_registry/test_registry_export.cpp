// The account read into the registry record: the mapping of the case, its
// stays and their lists, and the cases that cannot be written.

#include "RegistryMemoryFixture.h"

#include "exchange/registry/RegistryValues.h"
#include "exchange/xml/XmlParser.h"

#include <gtest/gtest.h>

using namespace taven;
using namespace taven::regtest;

namespace {

// Pairs the built registry with every line the export logged, so a test can check both what went
// out and which cases were kept out, and why.
struct Built {
    Struct_XML registry;
    QStringList log;
};

// Runs one export of the given account for the fixture region and the single organisation kLpu,
// and collects each log line in the order the export emits it.
Built build(MemoryRegistryExportSource& source, const Struct_Account& account)
{
    Built b;
    RegistryExport exp(source, kRegion, [&b](const QString& line) { b.log << line; });
    b.registry = exp.Build(account, {kLpu});
    return b;
}

// Converts to UTF-8 std::string so that EXPECT_EQ compares against narrow literals, the Cyrillic
// ones included, and prints a readable value when a check fails.
std::string s(const QString& t)
{
    return t.toStdString();
}

} // namespace

TEST(RegistryExport, HeaderAccountAndCaseOfAPlainStay)
{
    MemoryRegistryExportSource src = sourceWithAccount();
    src.packageNumber = 56;
    RegCase c = plainCase(1);
    c.birthweight = QStringLiteral("0"); // the column's default: no weight
    src.caseRows.push_back(c);
    src.movementRows.push_back(plainMovement(1, 11, QDate(2024, 12, 2), QDate(2024, 12, 12)));
    // The package counter stands at 56 before the build, and the file names below end in 2412 (the
    // account's year and month) followed by 57, one past the counter.
    const Built b = build(src, accountOf(3, XmlFileTypeH));
    const Struct_XML& r = b.registry;

    // The persons file name differs from the data file name only in its leading letter, L instead
    // of H.
    EXPECT_EQ(s(r.Handle.FileName), "HM630123S63009_241257");
    EXPECT_EQ(s(r.Handle.PersonFileName), "LM630123S63009_241257");
    EXPECT_EQ(s(r.Handle.Data), "2025-01-15");
    EXPECT_EQ(s(r.Handle.VersionForData), "3.1");
    EXPECT_EQ(s(r.Handle.VersionForL), "3.2");
    EXPECT_EQ(s(r.SCHET.CODE), "55");
    EXPECT_EQ(s(r.SCHET.CODE_MO), "630123");
    EXPECT_EQ(s(r.SCHET.YEAR), "2024");
    EXPECT_EQ(s(r.SCHET.MONTH), "12");
    EXPECT_EQ(s(r.SCHET.NSCHET), "7");
    EXPECT_EQ(s(r.SCHET.DSCHET), "2025-01-15");
    EXPECT_EQ(s(r.SCHET.PLAT), "63009");
    // The header total is written without trailing zeros ("1234.1"), while the case's SUMV and the
    // stay's sums below keep two decimals ("1234.10").
    EXPECT_EQ(s(r.SCHET.SUMMAV), "1234.1");
    EXPECT_EQ(s(r.SCHET.COMMENTS), "январь");

    ASSERT_EQ(r.ZAPS.Count, 1);
    const Struct_XML_ZAP& zap = r.ZAPS.Items[0];
    EXPECT_EQ(zap.N_ZAP, 1);
    EXPECT_EQ(s(zap.PACIENT.VPOLIS), "1");
    EXPECT_EQ(s(zap.PACIENT.NPOLIS), "6350000000000001");
    EXPECT_EQ(s(zap.PACIENT.SMO), "63009");
    EXPECT_EQ(s(zap.PACIENT.SMO_NAM), "СК Здоровье");
    EXPECT_EQ(s(zap.PACIENT.NOVOR), "0");
    EXPECT_EQ(s(zap.PACIENT.VNOV_D), "");
    EXPECT_EQ(s(zap.PACIENT.FAM), "Иванов");
    EXPECT_EQ(s(zap.PACIENT.DR), "1960-05-04");
    EXPECT_EQ(s(zap.PACIENT.DOCTYPE), "1");
    const Struct_XML_Z_SL& z = zap.Z_SL;
    EXPECT_EQ(s(z.USL_OK), "1");
    EXPECT_EQ(s(z.VIDPOM), "31");
    EXPECT_EQ(s(z.IDSP), "33");
    EXPECT_EQ(s(z.CARETYPE), "1");
    EXPECT_EQ(s(z.LPU), "630123");
    EXPECT_EQ(s(z.DATE_Z_1), "2024-12-02");
    EXPECT_EQ(s(z.DATE_Z_2), "2024-12-12");
    // The stay runs from 2 to 12 December, which gives 10 days.
    EXPECT_EQ(s(z.KD_Z), "10");
    EXPECT_EQ(s(z.VB_P), "");
    EXPECT_EQ(s(z.SUMV), "1234.10");
    EXPECT_EQ(s(z.SUMP), "0.00");
    EXPECT_EQ(s(z.SOCIAL_C), "0");
    ASSERT_EQ(z.SL.Count, 1);
    const Struct_XML_SL& sl = z.SL.Items[0];
    EXPECT_EQ(sl.SL_ID, 11);
    // A single stay with no transfer code recoded gets P_PER "0".
    EXPECT_EQ(s(sl.P_PER), "0");
    EXPECT_EQ(s(sl.TARIF), "1234.10");
    EXPECT_EQ(s(sl.SUM_M), "1234.10");
    EXPECT_EQ(s(sl.ED_COL), "1.00");
    EXPECT_EQ(s(sl.VERS_SPEC), "v021");
    EXPECT_EQ(s(sl.DS_ONK), "0");
}

// The case's directId "1" is looked up under key (1, "1") in the recodes. The 2 stored there
// becomes the first stay's P_PER, and the later stay gets 4.
TEST(RegistryExport, TwoMovementsOrderedWithLaterTransferCode)
{
    MemoryRegistryExportSource src = sourceWithAccount();
    RegCase c = plainCase(2);
    c.directId = QStringLiteral("1");
    src.caseRows.push_back(c);
    src.movementRows.push_back(plainMovement(2, 21, QDate(2024, 12, 1), QDate(2024, 12, 5)));
    src.movementRows.push_back(plainMovement(2, 22, QDate(2024, 12, 5), QDate(2024, 12, 9)));
    src.recodes[qMakePair(1, QStringLiteral("1"))] = 2;
    const Struct_XML_Z_SL z = build(src, accountOf(3, XmlFileTypeH)).registry.ZAPS.Items[0].Z_SL;
    ASSERT_EQ(z.SL.Count, 2);
    EXPECT_EQ(s(z.SL.Items[0].P_PER), "2");
    EXPECT_EQ(s(z.SL.Items[1].P_PER), "4");
    EXPECT_EQ(s(z.VB_P), "1");
    // 8 is the number of days from 1 to 9 December, which here equals the 4 + 4 days of the two
    // stays.
    EXPECT_EQ(s(z.KD_Z), "8");
    EXPECT_EQ(s(z.DATE_Z_1), "2024-12-01");
    EXPECT_EQ(s(z.DATE_Z_2), "2024-12-09");
}

TEST(RegistryExport, RefusalAccountCodes)
{
    MemoryRegistryExportSource src = sourceWithAccount();
    src.caseRows.push_back(plainCase(3));
    RegMovement m = plainMovement(3, 31, QDate(2024, 12, 1), QDate(2024, 12, 1));
    // A bed profile is given so that the empty PROFIL_K below shows that the account type, and not
    // a missing value, leaves it out.
    m.idV020 = QStringLiteral("30");
    src.movementRows.push_back(m);
    // Account type 1003 changes the care codes of the same plain case and empties its day counts
    // and bed fields.
    const Struct_XML_Z_SL z = build(src, accountOf(1003, XmlFileTypeH)).registry.ZAPS.Items[0].Z_SL;
    EXPECT_EQ(s(z.USL_OK), "3");
    EXPECT_EQ(s(z.KD_Z), "");
    EXPECT_EQ(s(z.IDSP), "29");
    EXPECT_EQ(s(z.VIDPOM), "13");
    EXPECT_EQ(s(z.CARETYPE), "10");
    const Struct_XML_SL& sl = z.SL.Items[0];
    EXPECT_EQ(s(sl.P_CEL), "1.1");
    EXPECT_EQ(s(sl.P_PER), "");
    EXPECT_EQ(s(sl.KD), "");
    EXPECT_EQ(s(sl.PROFIL_K), "");
}

// SUMMAV once summed two insurers' amounts as binary floating point and
// only one organisation's and insurer's cases: now it is the exact sum of
// the SUMV the file holds.
TEST(RegistryExport, SummavIsTheExactSumOfTheFilesSumv)
{
    MemoryRegistryExportSource src = sourceWithAccount();
    RegCase a = plainCase(1);
    a.summa = QStringLiteral("1234.1");
    RegCase b = plainCase(2);
    b.summa = QStringLiteral("2345.2");
    b.company = QStringLiteral("1");
    // Case b has company "1" where case a keeps the fixture's insurer, so the two cases belong to
    // different insurers in one file.
    src.caseRows = {a, b};
    src.movementRows.push_back(plainMovement(1, 11, QDate(2024, 12, 1), QDate(2024, 12, 5)));
    src.movementRows.push_back(plainMovement(2, 21, QDate(2024, 12, 1), QDate(2024, 12, 5)));
    const Struct_XML r = build(src, accountOf(3, XmlFileTypeH)).registry;
    EXPECT_EQ(r.ZAPS.Count, 2);
    // The exact decimal sum of the two SUMV values: 1234.1 + 2345.2 = 3579.3.
    EXPECT_EQ(s(r.SCHET.SUMMAV), "3579.3");
    // The first insurer by code names the file and the payer.
    EXPECT_EQ(s(r.SCHET.PLAT), "63001");
    // Only the prefix is checked, because the package number at the end of the name is not fixed
    // by this test.
    EXPECT_TRUE(r.Handle.FileName.startsWith(QStringLiteral("HM630123S63001_2412")));
}

TEST(RegistryExport, NewbornCarriesSexCodeAndRepresentative)
{
    MemoryRegistryExportSource src = sourceWithAccount();
    RegCase c = plainCase(4);
    c.sex = QStringLiteral("2");
    c.bdate = QDate(2024, 3, 5);
    c.novor = QStringLiteral("1");
    c.birthweight = QStringLiteral("2400");
    RegOutOfRegion rep;
    rep.fio = QStringLiteral("Петрова Анна");
    rep.wP = QStringLiteral("2");
    rep.statusP = QStringLiteral("1");
    c.pacino = rep;
    src.caseRows.push_back(c);
    src.movementRows.push_back(plainMovement(4, 41, QDate(2024, 12, 1), QDate(2024, 12, 5)));
    const Struct_XML_ZAP zap = build(src, accountOf(3, XmlFileTypeH)).registry.ZAPS.Items[0];
    const Struct_XML_PACIENT& p = zap.PACIENT;
    // The literal is split so that its parts read clearly. The first part is sex "2", then 050324
    // for 5 March 2024 as day, month and two-digit year. The last part is the "1" given as novor.
    EXPECT_EQ(s(p.NOVOR), "2050324" "1");
    EXPECT_EQ(s(p.VNOV_D), "2400");
    EXPECT_EQ(s(zap.Z_SL.VNOV_M), "2400");
    // The newborn's own surname is not sent; the representative's name goes out instead.
    EXPECT_EQ(s(p.FAM), "");
    EXPECT_EQ(s(p.DR), "2024-03-05");
    // rep.fio "Петрова Анна" is split at the space into FAM_P and IM_P. There is no third word, so
    // OT_P stays empty.
    EXPECT_EQ(s(p.FAM_P), "Петрова");
    EXPECT_EQ(s(p.IM_P), "Анна");
    EXPECT_EQ(s(p.OT_P), "");
    EXPECT_EQ(s(p.W_P), "2");
    // DOST and DOST_P are compared whole, so any extra or missing code in either list fails the
    // check.
    const Struct_XML_DOST dost{"", "1", "2", "3", "", "", "", "", "", ""};
    const Struct_XML_DOST dostP{"", "1", "", "", "4", "", "", "", "", ""};
    EXPECT_EQ(p.DOST, dost);
    EXPECT_EQ(p.DOST_P, dostP);
}

// A case that cannot be written is kept out with a line naming it; the
// other cases of the account still leave.
TEST(RegistryExport, CasesThatCannotBeWrittenAreKeptOutAndNamed)
{
    // Each row gives a label for failure output, a captureless lambda (hence a plain function
    // pointer) that spoils case 1, and a fragment of the Russian reason the log line must contain.
    struct Row {
        const char* what;
        void (*spoil)(RegCase&);
        const char* reason;
    };
    const Row rows[] = {
        {"no birth date", [](RegCase& c) { c.bdate = QDate(); }, "не указана дата рождения"},
        {"out of region without PACINO", [](RegCase& c) { c.insurC = QStringLiteral("3"); },
         "нет данных иногороднего"},
        {"out of region policy kind not a number",
         [](RegCase& c) {
             // Policy kind "4" with an empty out-of-region record gives no number to read as the
             // policy kind.
             c.insurC = QStringLiteral("4");
             c.pacino = RegOutOfRegion{};
         },
         "вид полиса иногороднего"},
    };
    // Each row starts from a fresh source, so a spoiled case never carries over into the next row.
    for (const Row& row : rows) {
        MemoryRegistryExportSource src = sourceWithAccount();
        RegCase bad = plainCase(1);
        row.spoil(bad);
        // Case 1 is spoiled and case 2 is whole. Case 3 gets no movements below, so every row
        // expects exactly two cases kept out.
        src.caseRows = {bad, plainCase(2), plainCase(3)};
        src.movementRows.push_back(plainMovement(1, 11, QDate(2024, 12, 1), QDate(2024, 12, 5)));
        src.movementRows.push_back(plainMovement(2, 21, QDate(2024, 12, 1), QDate(2024, 12, 5)));
        const Built b = build(src, accountOf(3, XmlFileTypeH));
        // Case 3 has no movements: kept out too.
        ASSERT_EQ(b.registry.ZAPS.Count, 1) << row.what;
        // The remaining record keeps N_ZAP 2, so the records are not renumbered to close the gap
        // left by case 1.
        EXPECT_EQ(b.registry.ZAPS.Items[0].N_ZAP, 2) << row.what;
        // One line per excluded case, in case order: case 1's reason first, then case 3's missing
        // movements.
        ASSERT_EQ(b.log.size(), 2) << row.what;
        EXPECT_TRUE(b.log[0].startsWith(QStringLiteral("ИБ 1/25 (случай 1, ЛПУ 123) не выгружен: ")))
            << s(b.log[0]);
        EXPECT_TRUE(b.log[0].contains(QString::fromUtf8(row.reason))) << s(b.log[0]);
        EXPECT_TRUE(b.log[1].contains(QStringLiteral("нет движений"))) << s(b.log[1]);
        // Only case 2's sum counts; the cases kept out add nothing to SUMMAV.
        EXPECT_EQ(s(b.registry.SCHET.SUMMAV), "1234.1") << row.what;
    }
}

// A stored text that is no date once ended the whole export.
TEST(RegistryExport, UnreadableDateKeepsOnlyItsCaseOut)
{
    MemoryRegistryExportSource src = sourceWithAccount();
    src.caseRows = {plainCase(1), plainCase(2)};
    RegMovement m = plainMovement(1, 11, QDate(2024, 12, 1), QDate(2024, 12, 5));
    // Links the stay to list 70, whose diagnostic entry carries the impossible date 31 February.
    m.onkSlList = 70;
    src.movementRows = {m, plainMovement(2, 21, QDate(2024, 12, 1), QDate(2024, 12, 5))};
    src.diagnosticLists[70] = {{true, QStringLiteral("4"), QStringLiteral("12"), QStringLiteral("31.02.2024")}};
    // File type C makes the export read the oncology lists and hit the bad date. Type H leaves
    // ONK_SL out, as ListsFollowTheFileType shows.
    const Built b = build(src, accountOf(105, XmlFileTypeC));
    ASSERT_EQ(b.registry.ZAPS.Count, 1);
    EXPECT_EQ(b.registry.ZAPS.Items[0].N_ZAP, 2);
    ASSERT_EQ(b.log.size(), 1);
    // The message quotes the stored text as it stands, and case 2 is still exported.
    EXPECT_EQ(s(b.log[0]), "ИБ 1/25 (случай 1, ЛПУ 123) не выгружен: «31.02.2024» не является датой");
}

TEST(RegistryExport, OrganisationCodesTakeTheSixCharacterRule)
{
    // Starts from an empty source and adds its own account, so the organisation code is the full
    // six-character "630456" instead of the fixture's.
    MemoryRegistryExportSource src;
    const QString six = QStringLiteral("630456");
    src.accounts.push_back({QStringLiteral("9"), six, QStringLiteral("7"), QString(), QDate(2025, 1, 15)});
    RegCase c = plainCase(1);
    c.lpu = six;
    c.formPom = QStringLiteral("3");
    c.nprDate = QDate(2024, 11, 30);
    // The copy is taken before lpuDirect is set, so the second case has a referral date but no
    // referring organisation.
    RegCase noReferrer = c;
    noReferrer.indef = 2;
    c.lpuDirect = QStringLiteral("630789");
    src.caseRows = {c, noReferrer};
    for (int indef : {1, 2}) {
        RegMovement m = plainMovement(indef, indef * 10, QDate(2024, 12, 1), QDate(2024, 12, 5));
        m.lpu = six;
        // Both stays point at service list 5, so that a service's LPU can be checked as well.
        m.operListId = 5;
        src.movementRows.push_back(m);
    }
    src.serviceLists[5] = {{QStringLiteral("A16.12.004"), QStringLiteral("76"), QString(), QDate(2024, 12, 2)}};
    // An empty callback: this test does not look at the log.
    RegistryExport exp(src, kRegion, {});
    const Struct_XML r = exp.Build(accountOf(3, XmlFileTypeH), {six});
    ASSERT_EQ(r.ZAPS.Count, 2);
    // Each six-character code (account, case, service and referrer) is written unchanged.
    EXPECT_EQ(s(r.SCHET.CODE_MO), "630456");
    EXPECT_EQ(s(r.ZAPS.Items[0].Z_SL.LPU), "630456");
    EXPECT_EQ(s(r.ZAPS.Items[0].Z_SL.SL.Items[0].USL.Items[0].LPU), "630456");
    EXPECT_EQ(s(r.ZAPS.Items[0].Z_SL.NPR_MO), "630789");
    EXPECT_EQ(s(r.ZAPS.Items[0].Z_SL.NPR_DATE), "2024-11-30");
    // No referring organisation: no NPR_MO, rather than a failed number.
    EXPECT_EQ(s(r.ZAPS.Items[1].Z_SL.NPR_MO), "");
}

TEST(RegistryExport, ServicesOfAStayAreNumberedUniquely)
{
    MemoryRegistryExportSource src = sourceWithAccount();
    src.caseRows.push_back(plainCase(1));
    RegMovement m = plainMovement(1, 11, QDate(2024, 12, 1), QDate(2024, 12, 5));
    m.operListId = 900;
    src.movementRows.push_back(m);
    // Two services share a code and a third has no tariff. They are numbered 1, 2, 3 regardless.
    src.serviceLists[900] = {
        {QStringLiteral("A18.05.002"), QStringLiteral("76"), QStringLiteral("5123.456"), QDate(2024, 12, 2)},
        {QStringLiteral("A18.05.002"), QStringLiteral("76"), QStringLiteral("-1"), QDate(2024, 12, 3)},
        {QStringLiteral("A16.12.004"), QStringLiteral("77"), QString(), QDate(2024, 12, 4)},
    };
    const Struct_XML_SL sl = build(src, accountOf(3, XmlFileTypeH)).registry.ZAPS.Items[0].Z_SL.SL.Items[0];
    ASSERT_EQ(sl.USL.Count, 3);
    const char* ids[] = {"1", "2", "3"};
    // "5123.456" is rounded to two places, "-1" is written as "-1.00", and an empty tariff stays
    // empty.
    const char* tariffs[] = {"5123.46", "-1.00", ""};
    // A negative or empty tariff gives a service sum of 0.00, not the tariff itself.
    const char* sums[] = {"5123.46", "0.00", "0.00"};
    for (int i = 0; i < 3; ++i) {
        const Struct_XML_USL& u = sl.USL.Items[i];
        EXPECT_EQ(s(u.IDSERV), ids[i]);
        EXPECT_EQ(s(u.TARIF), tariffs[i]);
        EXPECT_EQ(s(u.SUMV_USL), sums[i]);
        EXPECT_EQ(s(u.CODE_MD), "101");
        EXPECT_EQ(s(u.KOL_USL), "1.00");
        // Each service is one day: it starts and ends on its own date.
        EXPECT_EQ(u.DATE_IN, u.DATE_OUT);
    }
}

TEST(RegistryExport, ListsFollowTheFileType)
{
    MemoryRegistryExportSource src = sourceWithAccount();
    src.caseRows.push_back(plainCase(1));
    RegMovement m = plainMovement(1, 11, QDate(2024, 12, 1), QDate(2024, 12, 5));
    m.onkSlList = 70;
    m.mkbListId = 80;
    m.sh = QStringLiteral("RB3");
    src.movementRows.push_back(m);
    // Of the two diagnoses in the list, only E11.9 comes out as DS2, whatever the file type.
    src.diagnosisLists[80] = {QStringLiteral("I20.0"), QStringLiteral("E11.9")};
    src.oncologyRows[70] = {QStringLiteral("1"), QStringLiteral("2"), {}, {}, {}, {}, {}};
    src.referralLists[70] = {{QDate(2024, 12, 2), QStringLiteral("0"), QStringLiteral("3"), {}, {}}};
    // The KSG list is keyed by case 1 and movement 11. Its third field "1,1" is written with a
    // decimal comma and comes out as KOEF_U 1.10000.
    src.ksgLists[qMakePair(1, 11)] = {{QStringLiteral("st13.005"), QStringLiteral("1.42"), QStringLiteral("1,1"),
                                       QStringLiteral("1"), true}};
    // The base rate becomes BZTSZ with two decimals: 25986.70.
    src.rate = QStringLiteral("25986.7");
    struct Row {
        quint8 type;
        int ksg;
        int napr;
        bool onk;
    };
    // H carries the KSG but neither referrals nor oncology. T carries referrals and oncology but
    // no KSG. C carries all three.
    for (const Row& row : {Row{XmlFileTypeH, 1, 0, false}, Row{XmlFileTypeT, 0, 1, true},
                           Row{XmlFileTypeC, 1, 1, true}}) {
        const Struct_XML_SL sl = build(src, accountOf(3, row.type)).registry.ZAPS.Items[0].Z_SL.SL.Items[0];
        EXPECT_EQ(sl.KSG_KPG.Count, row.ksg) << int(row.type);
        EXPECT_EQ(sl.NAPR.Count, row.napr) << int(row.type);
        EXPECT_EQ(s(sl.ONK_SL.DS1_T), row.onk ? "1" : "") << int(row.type);
        ASSERT_EQ(sl.DS2.Count, 1);
        EXPECT_EQ(s(sl.DS2.Items[0]), "E11.9");
    }
    const Struct_XML_SL sl = build(src, accountOf(3, XmlFileTypeC)).registry.ZAPS.Items[0].Z_SL.SL.Items[0];
    EXPECT_EQ(s(sl.NAPR.Items[0].NAPR_MO), "630000");
    const Struct_XML_KSG_KPG& k = sl.KSG_KPG.Items[0];
    EXPECT_EQ(s(k.N_KSG), "st13.005");
    EXPECT_EQ(s(k.VER_KSG), "2024");
    EXPECT_EQ(s(k.KSG_PG), "0");
    // The coefficients are written with five decimals, so "1.42" becomes "1.42000".
    EXPECT_EQ(s(k.KOEF_Z), "1.42000");
    EXPECT_EQ(s(k.KOEF_UP), "1.00000");
    EXPECT_EQ(s(k.KOEF_D), "1.00000");
    EXPECT_EQ(s(k.BZTSZ), "25986.70");
    EXPECT_EQ(s(k.KOEF_U), "1.10000");
    // The scheme is written in lower case: "RB3" gives "rb3".
    EXPECT_EQ(s(k.CRIT), "rb3");
    EXPECT_EQ(s(k.SL_K), "0");
    EXPECT_EQ(s(k.NPN), "11_1");
    // The scheme counts in any case, for REAB as for CRIT.
    EXPECT_EQ(s(sl.REAB), "1");
    const struct {
        const char* sh;
        const char* reab;
    } schemes[] = {{"rbs", "1"}, {"Rb5", "1"}, {"RBS", "1"}, {"rb1", ""}, {"rb", ""}};
    for (const auto& row : schemes) {
        m.sh = QString::fromLatin1(row.sh);
        // Only the scheme changes. The KSG list stays under key (1, 11), so every pass builds the
        // same stay.
        src.movementRows = {m};
        const Struct_XML_SL again = build(src, accountOf(3, XmlFileTypeH)).registry.ZAPS.Items[0].Z_SL.SL.Items[0];
        EXPECT_EQ(s(again.REAB), row.reab) << row.sh;
    }
}

// A KSG without a valid reference row once vanished without a word.
TEST(RegistryExport, KsgWithoutReferenceRowIsLeftOutAndLogged)
{
    MemoryRegistryExportSource src = sourceWithAccount();
    src.caseRows.push_back(plainCase(1));
    src.movementRows.push_back(plainMovement(1, 11, QDate(2024, 12, 1), QDate(2024, 12, 5)));
    // st99.999 has no reference row. st13.005 has one but leaves its later fields empty.
    src.ksgLists[qMakePair(1, 11)] = {{QStringLiteral("st99.999"), QString(), QString(), QString(), false},
                                      {QStringLiteral("st13.005"), QStringLiteral("1.42"), QString(), QString(), false}};
    const Built b = build(src, accountOf(3, XmlFileTypeH));
    const Struct_XML_SL& sl = b.registry.ZAPS.Items[0].Z_SL.SL.Items[0];
    ASSERT_EQ(sl.KSG_KPG.Count, 1);
    EXPECT_EQ(s(sl.KSG_KPG.Items[0].N_KSG), "st13.005");
    // With its own fields empty, the kept KSG writes an empty NPN and a zero KOEF_U.
    EXPECT_EQ(s(sl.KSG_KPG.Items[0].NPN), "");
    EXPECT_EQ(s(sl.KSG_KPG.Items[0].KOEF_U), "0.00000");
    ASSERT_EQ(b.log.size(), 1);
    // The date in the message, 05.12.2024, is the stay's end date: a reference row must be in
    // force on that day.
    EXPECT_EQ(s(b.log[0]),
              "ИБ 1/25 (случай 1, ЛПУ 123): КСГ st99.999 не выгружена: нет действующей на 05.12.2024 записи "
              "справочника КСГ");
}

TEST(RegistryExport, OncologyOfAStay)
{
    MemoryRegistryExportSource src = sourceWithAccount();
    src.caseRows.push_back(plainCase(1));
    // Three stays of one case: one with a stage only, one with treatments, and one with no
    // oncology key at all.
    RegMovement withStageOnly = plainMovement(1, 11, QDate(2024, 12, 1), QDate(2024, 12, 5));
    withStageOnly.onkSlList = 70;
    RegMovement treated = plainMovement(1, 12, QDate(2024, 12, 5), QDate(2024, 12, 9));
    treated.onkSlList = 71;
    RegMovement none = plainMovement(1, 13, QDate(2024, 12, 9), QDate(2024, 12, 10));
    src.movementRows = {withStageOnly, treated, none};
    // A stay with its stage and no treatment (diagnostics only) keeps its stage.
    src.oncologyRows[70] = {QStringLiteral("5"), QStringLiteral("17"), QStringLiteral("182"), {}, {}, {}, {}};
    // A flagged entry with a date, and an unflagged one with no date.
    src.diagnosticLists[70] = {{true, QStringLiteral("4"), QStringLiteral("12"), QStringLiteral("03.12.2024")},
                               {false, QStringLiteral("7"), QStringLiteral("3"), QString()}};
    src.oncologyRows[71] = {QStringLiteral("1"), {}, {}, {}, {}, {}, QStringLiteral("60")};
    src.treatmentLists[71] = {{501, QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("1"),
                               QStringLiteral("2"), QStringLiteral("0"), QStringLiteral("10"), QStringLiteral("70.5"),
                               QStringLiteral("176"), QStringLiteral("1.86")},
                              {502, QStringLiteral("3"), {}, {}, {}, QStringLiteral("2"), QStringLiteral("1"),
                               QStringLiteral("5"), QStringLiteral("71,25"), QStringLiteral("170"), {}}};
    src.drugLists[qMakePair(71, 501)] = {{QStringLiteral("1234"), QStringLiteral("sh0019"),
                                          {QDate(2024, 12, 6), QDate(2024, 12, 7), QDate(2024, 12, 8)}},
                                         {QStringLiteral("1234567"), QStringLiteral("sh0020"), {}}};
    src.councils[71] = {QStringLiteral("1"), QStringLiteral("04.12.2024")};
    src.protocolLists[71] = {{QStringLiteral("0"), QStringLiteral("04.12.2024")}};
    const Struct_XML_SL_LIST sls = build(src, accountOf(105, XmlFileTypeC)).registry.ZAPS.Items[0].Z_SL.SL;
    ASSERT_EQ(sls.Count, 3);

    const Struct_XML_ONK_SL& stage = sls.Items[0].ONK_SL;
    EXPECT_FALSE(stage.Absent);
    EXPECT_EQ(s(stage.DS1_T), "5");
    EXPECT_EQ(s(stage.STAD), "17");
    EXPECT_EQ(s(stage.K_FR), "");
    EXPECT_EQ(stage.ONK_USL.Count, 0);
    ASSERT_EQ(stage.B_DIAG.Count, 2);
    // A marker's code is the marker, its result the status.
    EXPECT_EQ(s(stage.B_DIAG.Items[0].DIAG_TIP), "2");
    EXPECT_EQ(s(stage.B_DIAG.Items[0].DIAG_CODE), "4");
    EXPECT_EQ(s(stage.B_DIAG.Items[0].DIAG_RSLT), "12");
    EXPECT_EQ(s(stage.B_DIAG.Items[0].DIAG_DATE), "2024-12-03");
    EXPECT_EQ(s(stage.B_DIAG.Items[0].REC_RSLT), "1");
    // For the unflagged entry the two texts land the other way round: "7", "3" become code 3 and
    // result 7.
    EXPECT_EQ(s(stage.B_DIAG.Items[1].DIAG_TIP), "1");
    EXPECT_EQ(s(stage.B_DIAG.Items[1].DIAG_CODE), "3");
    EXPECT_EQ(s(stage.B_DIAG.Items[1].DIAG_RSLT), "7");
    EXPECT_EQ(s(stage.B_DIAG.Items[1].REC_RSLT), "0");
    EXPECT_EQ(s(sls.Items[0].CONS.PR_CONS), "");

    const Struct_XML_SL& t = sls.Items[1];
    EXPECT_EQ(s(t.CONS.PR_CONS), "1");
    EXPECT_EQ(s(t.CONS.DT_CONS), "2024-12-04");
    EXPECT_EQ(s(t.ONK_SL.SOD), "60.00");
    // 15 is the sum of the 10 and the 5 given in the same place of the two treatment rows.
    EXPECT_EQ(s(t.ONK_SL.K_FR), "15");
    // "71,25", written with a decimal comma, comes out as 71.25.
    EXPECT_EQ(s(t.ONK_SL.WEI), "71.25");
    EXPECT_EQ(s(t.ONK_SL.HEI), "176");
    EXPECT_EQ(s(t.ONK_SL.BSA), "1.86");
    EXPECT_EQ(s(t.ONK_SL.B_PROT.Items[0].D_PROT), "2024-12-04");
    ASSERT_EQ(t.ONK_SL.ONK_USL.Count, 2);
    const Struct_XML_ONK_USL& drug = t.ONK_SL.ONK_USL.Items[0];
    EXPECT_EQ(s(drug.HIR_TIP), "");
    EXPECT_EQ(s(drug.LEK_TIP_L), "3");
    EXPECT_EQ(s(drug.LUCH_TIP), "");
    EXPECT_EQ(s(drug.PPTR), "");
    ASSERT_EQ(drug.LEK_PR.Count, 2);
    // The first drug keeps its three injection dates, and the last one written is 8 December.
    EXPECT_EQ(drug.LEK_PR.Items[0].DATE_INJ.Count, 3);
    EXPECT_EQ(s(drug.LEK_PR.Items[0].DATE_INJ.Items[2]), "2024-12-08");
    // A drug with no injection dates still gets one DATE_INJ, left empty.
    ASSERT_EQ(drug.LEK_PR.Items[1].DATE_INJ.Count, 1);
    EXPECT_EQ(s(drug.LEK_PR.Items[1].DATE_INJ.Items[0]), "");
    const Struct_XML_ONK_USL& ray = t.ONK_SL.ONK_USL.Items[1];
    EXPECT_EQ(s(ray.LUCH_TIP), "2");
    EXPECT_EQ(s(ray.LEK_TIP_L), "");
    EXPECT_EQ(s(ray.PPTR), "1");

    // The third stay has no oncology key, so its block is absent.
    EXPECT_TRUE(sls.Items[2].ONK_SL.Absent);
}

// A stay's oncology block goes out only where it carries something. A key
// with no row, an empty header row or a dose of 0 leave it out; any one value
// or list entry keeps it as it is, an empty DS1_T beside a stage included.
// The referrals go out either way.
TEST(RegistryExport, AnOncologyBlockOnlyWhereItCarriesSomething)
{
    using Give = std::function<void(MemoryRegistryExportSource&)>;
    // Builds a step that sets a single field of oncology row 70 through a pointer to member,
    // creating the row when the key has none yet.
    const auto header = [](QString RegOncology::*field, const char* value) -> Give {
        return [=](MemoryRegistryExportSource& src) { src.oncologyRows[70].*field = QString::fromLatin1(value); };
    };
    struct Row {
        const char* what;
        Give give;
        bool written;
    };
    const Row rows[] = {
        {"a key alone", [](MemoryRegistryExportSource&) {}, false},
        {"an empty header row", [](MemoryRegistryExportSource& src) { src.oncologyRows[70] = {}; }, false},
        {"a dose of 0", header(&RegOncology::sod, "0"), false},
        {"the reason", header(&RegOncology::ds1T, "1"), true},
        {"a stage without the reason", header(&RegOncology::stad, "17"), true},
        {"a tumour", header(&RegOncology::onkT, "182"), true},
        {"nodes", header(&RegOncology::onkN, "99"), true},
        {"metastases", header(&RegOncology::onkM, "51"), true},
        {"distant metastases", header(&RegOncology::mtstz, "1"), true},
        {"a dose", header(&RegOncology::sod, "2.5"), true},
        {"a marker",
         [](MemoryRegistryExportSource& src) {
             src.diagnosticLists[70] = {{true, QStringLiteral("4"), QStringLiteral("12"), QStringLiteral("03.12.2024")}};
         },
         true},
        {"a contraindication",
         [](MemoryRegistryExportSource& src) {
             src.protocolLists[70] = {{QStringLiteral("1"), QStringLiteral("04.12.2024")}};
         },
         true},
        {"a treatment",
         [](MemoryRegistryExportSource& src) {
             // A treatment row with only two of its fields filled is enough to keep the block.
             src.treatmentLists[70] = {{501, QStringLiteral("3"), {}, {}, {}, QStringLiteral("2"), {}, {}, {}, {}, {}}};
         },
         true},
    };
    for (const Row& row : rows) {
        MemoryRegistryExportSource src = sourceWithAccount();
        src.caseRows.push_back(plainCase(1));
        RegMovement m = plainMovement(1, 11, QDate(2024, 12, 1), QDate(2024, 12, 5));
        m.onkSlList = 70;
        m.dsOnk = QStringLiteral("1");
        src.movementRows.push_back(m);
        // Every row gets the same single referral, so NAPR must be written whether or not the
        // block is.
        src.referralLists[70] = {{QDate(2024, 12, 2), QStringLiteral("0"), QStringLiteral("3"), {}, {}}};
        row.give(src);
        const Struct_XML_SL sl = build(src, accountOf(105, XmlFileTypeC)).registry.ZAPS.Items[0].Z_SL.SL.Items[0];
        EXPECT_EQ(sl.ONK_SL.Absent, !row.written) << row.what;
        EXPECT_EQ(sl.NAPR.Count, 1) << row.what;
        // DS1_T must match whatever row 70 holds, which is empty when the row has no reason or no
        // row exists.
        EXPECT_EQ(sl.ONK_SL.DS1_T, src.oncologyRows.value(70).ds1T) << row.what;
    }
}

TEST(RegistryExport, AccountWithoutCases)
{
    MemoryRegistryExportSource src = sourceWithAccount();
    src.packageNumber = 3;
    const Struct_XML r = build(src, accountOf(3, XmlFileTypeH)).registry;
    EXPECT_EQ(r.ZAPS.Count, 0);
    // With no case, the whole account header is left at its default values.
    EXPECT_EQ(r.SCHET, Struct_XML_SCHET{});
    // The name lacks the insurer part that a case would supply, and it has no year, month or
    // package number.
    EXPECT_EQ(s(r.Handle.FileName), "HM630123S6300_");
    EXPECT_EQ(src.packageNumber, 3); // no number drawn
}
