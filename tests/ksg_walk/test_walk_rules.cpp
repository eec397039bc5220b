// The movement walk's own rules with scripted groupers: the walk order, the
// leading movement and the exclusion flag, the split into the two lists by
// period and caller, the final choices, the promotion, the COVID-19
// sub-codes and the drug-scheme rule of 2020.

#include "WalkFixture.h"

#include <gtest/gtest.h>

using namespace taven;
using namespace taven::test;

namespace {

// These reference dates are handed to the walk. The 2019 date is also moved back one year for the
// periods of 2018.
const QDate kRef2019(2019, 6, 30);
const QDate kRef2024(2024, 6, 30);

} // namespace

// Six movements are created, but E00.1 (profile 90) and F00.1 (organisation 002) never appear in
// the visited list. B00.1, C00.1 and D00.1 all end on March 20. C00.1 and D00.1 were both admitted
// on March 10, later than B00.1 on March 5. Before July 2021, profile 42 beats 43, so D00.1 comes
// first. From July 2021, mesl 1 beats 3, so C00.1 comes first.
TEST_F(WalkDb, WalkOrderOfThePeriodAndTheReferenceDate)
{
    const int indef = newCase();
    movement(indef, "40", QDate(2024, 3, 1), QDate(2024, 3, 10), "A00.1", More().mesl("2"));
    movement(indef, "12", QDate(2024, 3, 5), QDate(2024, 3, 20), "B00.1", More().mesl("1"));
    movement(indef, "43", QDate(2024, 3, 10), QDate(2024, 3, 20), "C00.1", More().mesl("1"));
    movement(indef, "42", QDate(2024, 3, 10), QDate(2024, 3, 20), "D00.1", More().mesl("3"));
    movement(indef, "90", QDate(2024, 3, 1), QDate(2024, 3, 30), "E00.1", More().mesl("1"));
    movement(indef, "40", QDate(2024, 3, 1), QDate(2024, 3, 30), "F00.1", More().mesl("1").lpu("002"));

    struct Case {
        KsgPeriod period;
        QStringList order;
    } cases[] = {
        // latest discharge first, then the later admission, then the lower profile
        {KsgPeriod::P012019, {"D00.1", "C00.1", "B00.1", "A00.1"}},
        {KsgPeriod::P012021, {"D00.1", "C00.1", "B00.1", "A00.1"}},
        // from July 2021: latest discharge, later admission, lower mesl
        {KsgPeriod::P072021, {"C00.1", "D00.1", "B00.1", "A00.1"}},
        {KsgPeriod::P202401, {"C00.1", "D00.1", "B00.1", "A00.1"}},
    };
    for (const Case& c : cases) {
        GrouperScript script;
        regroupScripted(script, indef, kRef2024, c.period);
        EXPECT_EQ(script.visited, c.order) << grouperClassName(c.period);
        // Every grouper call receives the reference date 2024-06-30, not its movement's discharge
        // date.
        for (const QDate& d : script.dates)
            EXPECT_EQ(d, kRef2024);
    }
}

TEST_F(WalkDb, LeadingMovementAndSplitByPeriodAndCaller)
{
    // Movements in walk order (latest discharge first): diagnosis, profile,
    // the KSG their grouper gives.
    struct Mov {
        const char* mkb;
        const char* prof;
        const char* ksg;
    };
    struct Case {
        const char* name;
        KsgPeriod period;
        std::vector<Mov> movements;
        // The T81 range is inserted only for the cases that set this flag, and it is deleted again
        // after the case.
        bool excludeT81 = false; // spr_mkb_iskl holds T81 to T81.99
        KsgPair batch, card;
    } cases[] = {
        {"other profile and class: second list", KsgPeriod::P202401,
         {{"K80.1", "40", "st04.001"}, {"J18.9", "12", "st12.001"}}, false,
         pairOf("st04.001", "st12.001"), pairOf("st04.001", "st12.001")},
        {"same profile: first list, the better KSG", KsgPeriod::P202401,
         {{"K80.1", "40", "st04.001"}, {"J18.9", "40", "st12.001"}}, false,
         pairOf("st12.001", "0"), pairOf("st12.001", "0")},
        {"excluded diagnosis walked first does not lead", KsgPeriod::P202401,
         {{"T81.4", "60", "st29.001"}, {"K80.1", "40", "st04.001"}}, true,
         pairOf("st29.001", "0"), pairOf("st29.001", "0")},
        {"without the range it leads", KsgPeriod::P202401,
         {{"T81.4", "60", "st29.001"}, {"K80.1", "40", "st04.001"}}, false,
         pairOf("st29.001", "st04.001"), pairOf("st29.001", "st04.001")},
        {"2018: same profile under a rehabilitation lead", KsgPeriod::P032018,
         {{"I63.0", "30", "330"}, {"I21.0", "30", "100"}, {"I10", "20", "101"}}, false,
         pairOf("330", "101"), pairOf("330", "101")},
        {"2019: rehabilitation lead sends all to the second list", KsgPeriod::P012019,
         {{"I63.0", "30", "st37.001"}, {"I21.0", "30", "st25.001"}}, false,
         pairOf("st37.001", "0"), pairOf("0", "st37.001")},
        // The batch keeps a paired therapy lead out of the first list; the card
        // keeps the leading movement's own KSG in it.
        {"paired therapy codes of one profile", KsgPeriod::P202401,
         {{"C50.1", "60", "st36.011"}, {"C50.9", "60", "st36.010"}}, false,
         pairOf("st36.011", "0"), pairOf("st36.011", "st36.010")},
        {"paired therapy after an excluded movement", KsgPeriod::P202401,
         {{"T81.4", "60", "st36.010"}, {"C50.1", "60", "st36.011"}}, true,
         pairOf("st36.010", "st36.011"), pairOf("st36.011", "st36.010")},
        {"January 2022: a scheme lead", KsgPeriod::P202201,
         {{"C50.1", "60", "st36.013"}, {"C50.9", "60", "st04.001"}}, false,
         pairOf("st36.013", "0"), pairOf("st36.013", "st04.001")},
    };
    kf("st04.001", 1.0);
    kf("st12.001", 1.5);
    kf("st29.001", 2.0);
    kf("330", 3.0);
    kf("100", 1.0);
    kf("101", 0.5);
    kf("st37.001", 2.0);
    kf("st25.001", 1.0);
    kf("st36.011", 2.0);
    kf("st36.010", 1.0);
    kf("st36.013", 3.0);

    for (const Case& c : cases) {
        if (c.excludeT81)
            excludedRange("T81", "T81.99");
        const int indef = newCase();
        GrouperScript script;
        // Later movements first: each earlier one discharged a day before.
        QDate out(2024, 6, 20);
        // Cases before 2022 are moved into 2018 or 2019, with the reference date moved the same
        // way. A P032018 case discharges on 2018-06-20 with reference 2018-06-30.
        if (c.period < KsgPeriod::P202201)
            out = c.period < KsgPeriod::P012019 ? QDate(2018, 6, 20) : QDate(2019, 6, 20);
        for (const Mov& m : c.movements) {
            // Each movement lasts three days, and the next one is discharged four days earlier
            // (2024-06-20, then 06-16). The walk order therefore follows the vector order.
            movement(indef, m.prof, out.addDays(-3), out, m.mkb);
            // The script maps each diagnosis to its KSG, so the scripted grouper returns that code
            // for any movement with that diagnosis.
            script.ksgByMkb[QString::fromLatin1(m.mkb)] = QString::fromLatin1(m.ksg);
            out = out.addDays(-4);
        }
        const QDate ref = c.period < KsgPeriod::P202201 ? kRef2019.addYears(c.period < KsgPeriod::P012019 ? -1 : 0)
                                                        : kRef2024;
        EXPECT_EQ(regroupScripted(script, indef, ref, c.period), c.batch) << c.name << " / batch";
        EXPECT_EQ(regroupScripted(script, indef, ref, c.period, "0", "0", KsgWalkCaller::Card), c.card)
            << c.name << " / card";
        // The range is cleared so that later cases in this loop do not see it.
        if (c.excludeT81)
            exec("delete from spr_mkb_iskl");
    }
}

TEST_F(WalkDb, FinalChoicesOfTheOlderPeriods)
{
    // "5" and "200" are valid only in 2017 and 2018. "999" has no coefficient row at all, which is
    // why it yields "0".
    kf("5", 1.0, 1, QDate(2017, 1, 1), QDate(2018, 12, 31));
    kf("200", 2.0, 1, QDate(2017, 1, 1), QDate(2018, 12, 31));
    kf("st02.003", 1.0);
    kf("st12.001", 1.0);
    kf("st04.001", 2.0);

    struct Mov {
        const char* mkb;
        const char* prof;
        const char* ksg;
    };
    struct Case {
        const char* name;
        KsgPeriod period;
        QDate ref;
        std::vector<Mov> movements;
        // obstetric is what the scripted grouper gives as the second KSG of a delivery; "0" means
        // none.
        const char* obstetric;
        KsgPair batch, card;
    } cases[] = {
        {"2017: no movement gives no KSG", KsgPeriod::P072017, QDate(2017, 9, 1), {}, "0",
         pairOf("0", "0"), pairOf("0", "0")},
        {"2017: a code without a valid row gives no KSG", KsgPeriod::P072017, QDate(2017, 9, 1),
         {{"K80.1", "40", "999"}}, "0", pairOf("0", "0"), pairOf("0", "0")},
        {"2017: delivery", KsgPeriod::P072017, QDate(2017, 9, 1), {{"O80.0", "102", "5"}}, "2",
         pairOf("5", "2"), pairOf("5", "2")},
        {"January 2018: second KSG equal to the KSG", KsgPeriod::P012018, QDate(2018, 2, 1),
         {{"K80.1", "40", "200"}, {"J18.9", "12", "200"}}, "0", pairOf("200", "200"), pairOf("200", "200")},
        {"April 2018: equal second KSG", KsgPeriod::P032018, QDate(2018, 6, 1),
         {{"K80.1", "40", "200"}, {"J18.9", "12", "200"}}, "0", pairOf("200", "0"), pairOf("200", "200")},
        {"January 2018: delivery without a second", KsgPeriod::P012018, QDate(2018, 2, 1),
         {{"O80.0", "102", "5"}, {"J18.9", "12", "200"}}, "0", pairOf("5", "0"), pairOf("5", "200")},
        {"2019: delivery without a second", KsgPeriod::P012019, QDate(2019, 6, 1),
         {{"O80.0", "102", "st02.003"}, {"J18.9", "12", "st12.001"}}, "0",
         pairOf("st02.003", "0"), pairOf("st02.003", "0")},
        {"2024: delivery without a second", KsgPeriod::P202401, QDate(2024, 6, 1),
         {{"O80.0", "102", "st02.003"}, {"J18.9", "12", "st12.001"}}, "0",
         pairOf("st02.003", "0"), pairOf("st02.003", "st12.001")},
        {"2024: delivery with a second", KsgPeriod::P202401, QDate(2024, 6, 1),
         {{"O80.0", "102", "st02.003"}, {"J18.9", "12", "st12.001"}}, "st02.001",
         pairOf("st02.003", "st02.001"), pairOf("st02.003", "st02.001")},
    };
    for (const Case& c : cases) {
        const int indef = newCase();
        GrouperScript script;
        script.obstetric = QString::fromLatin1(c.obstetric);
        // The latest movement is discharged the day before the reference date, and earlier
        // movements each end four days before the next.
        QDate out = c.ref.addDays(-1);
        for (const Mov& m : c.movements) {
            movement(indef, m.prof, out.addDays(-3), out, m.mkb);
            script.ksgByMkb[QString::fromLatin1(m.mkb)] = QString::fromLatin1(m.ksg);
            out = out.addDays(-4);
        }
        EXPECT_EQ(regroupScripted(script, indef, c.ref, c.period), c.batch) << c.name << " / batch";
        EXPECT_EQ(regroupScripted(script, indef, c.ref, c.period, "0", "0", KsgWalkCaller::Card), c.card)
            << c.name << " / card";
    }
}

TEST_F(WalkDb, WholeStayNoGrouperAndPromotion)
{
    kf("st04.001", 1.0);
    struct Case {
        const char* name;
        KsgPeriod period;
        const char* wholeStay; // KSG of the whole-stay grouper
        const char* obstetric;
        KsgPair stored, batch, card;
    } cases[] = {
        {"2017 delivery", KsgPeriod::P012017, "5", "2", pairOf("7", "9"), pairOf("5", "9"), pairOf("5", "2")},
        {"2017 other KSG", KsgPeriod::P032017, "17", "2", pairOf("7", "9"), pairOf("17", "9"), pairOf("17", "0")},
        {"2015 no KSG: promoted by the batch", KsgPeriod::P2015, "0", "0", pairOf("7", "9"), pairOf("9", "0"),
         pairOf("0", "9")},
        {"before 2015: no promotion", KsgPeriod::Legacy, "0", "0", pairOf("7", "9"), pairOf("0", "9"),
         pairOf("0", "9")},
        {"no grouper: promotion only", KsgPeriod::None, "0", "0", pairOf("0", "st04.001"),
         pairOf("st04.001", "0"), pairOf("0", "st04.001")},
        {"an empty second KSG is not promoted", KsgPeriod::None, "0", "0", pairOf("0", ""), pairOf("0", ""),
         pairOf("0", "")},
        {"2024 promotes before the walk", KsgPeriod::P202401, "0", "0", pairOf("0", "st04.001"),
         pairOf("st04.001", "0"), pairOf("0", "0")},
    };
    for (const Case& c : cases) {
        const int indef = newCase();
        GrouperScript script;
        // wholeStayKsg and obstetric are the codes the scripted groupers give for the whole stay
        // and for the delivery's second KSG.
        script.wholeStayKsg = QString::fromLatin1(c.wholeStay);
        script.obstetric = QString::fromLatin1(c.obstetric);
        const QDate ref(2024, 6, 1);
        for (const KsgWalkCaller caller : {KsgWalkCaller::Batch, KsgWalkCaller::Card}) {
            // The stored pair is copied for each caller, because RegroupCaseKsg writes its result
            // back into p.first and p.second. No movements exist for these cases.
            KsgPair p = c.stored;
            KsgCaseWalk(environment(), caller, scriptedFactory(script))
                .RegroupCaseKsg({{QStringLiteral("001"), indef}, 1}, ref, c.period, p.first, p.second);
            EXPECT_EQ(p, caller == KsgWalkCaller::Batch ? c.batch : c.card) << c.name << " / " << callerName(caller);
        }
    }
}

// The base code st12.013 has coefficient 9.0, the highest, yet it is never chosen. Among its
// sub-codes, st12.013.3 (3.0) beats st12.013.2 (2.0).
TEST_F(WalkDb, CovidSubCodesOf2020)
{
    kf("st04.001", 5.0, 1, QDate(2020, 3, 1), QDate(2020, 12, 31));
    kf("st12.013.3", 3.0, 1, QDate(2020, 3, 1), QDate(2020, 12, 31));
    kf("st12.013.2", 2.0, 1, QDate(2020, 3, 1), QDate(2020, 12, 31));
    kf("st12.013", 9.0, 1, QDate(2020, 3, 1), QDate(2020, 12, 31));
    kf("st12.009.3", 2.0, 1, QDate(2020, 3, 1), QDate(2020, 12, 31));
    kf("st12.009.1", 1.0, 1, QDate(2020, 3, 1), QDate(2020, 12, 31));
    kf("st12.009.0", 9.0, 1, QDate(2020, 3, 1), QDate(2020, 12, 31));
    const QDate ref(2020, 10, 30);

    // Base code on the first list: its sub-codes compete, never the base code.
    {
        const int indef = newCase();
        movement(indef, "12", QDate(2020, 10, 10), QDate(2020, 10, 20), "J12.8", More().mkbList(501));
        extraDiagnosis(501, "U07.1");
        GrouperScript script;
        script.ksgByMkb["J12.8"] = "st12.013";
        // The first list holds only J12.8. The result is the best sub-code st12.013.3, not the
        // base code with its 9.0.
        EXPECT_EQ(regroupScripted(script, indef, ref, KsgPeriod::P042020), pairOf("st12.013.3", "0"));
        EXPECT_EQ(regroupScripted(script, indef, ref, KsgPeriod::P042020, "0", "0", KsgWalkCaller::Card),
                  pairOf("st12.013.3", "0"));
    }
    // Base code on the second list: the batch adds both sub-codes, the card
    // the one of U07.
    {
        const int indef = newCase();
        movement(indef, "40", QDate(2020, 10, 21), QDate(2020, 10, 25), "K80.1");
        movement(indef, "12", QDate(2020, 10, 10), QDate(2020, 10, 20), "J12.8", More().mkbList(502));
        extraDiagnosis(502, "U07.1");
        GrouperScript script;
        script.ksgByMkb = {{"K80.1", "st04.001"}, {"J12.8", "st12.013"}};
        // J12.8 ends before K80.1 and has a different profile, so it goes to the second list.
        // There the batch and the card pick different sub-codes.
        EXPECT_EQ(regroupScripted(script, indef, ref, KsgPeriod::P042020), pairOf("st04.001", "st12.013.3"));
        EXPECT_EQ(regroupScripted(script, indef, ref, KsgPeriod::P042020, "0", "0", KsgWalkCaller::Card),
                  pairOf("st04.001", "st12.013.2"));
    }
    // The test scheme "PCR+Prpn" counts for the card only.
    {
        const int indef = newCase();
        // The scheme is the only difference from the first block. It does not change the batch's
        // choice of st12.009.3, but it moves the card to st12.009.1. st12.009.0 is never chosen
        // despite its 9.0.
        movement(indef, "12", QDate(2020, 10, 10), QDate(2020, 10, 20), "J12.8", More().sh("PCR+Prpn"));
        GrouperScript script;
        script.ksgByMkb["J12.8"] = "st12.009.0";
        EXPECT_EQ(regroupScripted(script, indef, ref, KsgPeriod::P042020), pairOf("st12.009.3", "0"));
        EXPECT_EQ(regroupScripted(script, indef, ref, KsgPeriod::P042020, "0", "0", KsgWalkCaller::Card),
                  pairOf("st12.009.1", "0"));
    }
}

TEST_F(WalkDb, DrugSchemeRuleOf2020And2021)
{
    kf("st36.003", 1.0);
    kf("st36.003.018", 1.0);
    kf("st36.005", 1.0);
    // Drug 1001 given 2 times maps to st36.005.
    exec("insert into spr_ksg_lek (id_lek, kol_vo, ksg) values (1001, 2, 'st36.005')");
    struct Case {
        KsgPeriod period;
        QDate ref;
        // One zno_lek_pr row is inserted for each injection, all under the case's own onk number
        // (from 701 on).
        int injections; // of drug 1001
        const char* batch;
        const char* card;
    } cases[] = {
        {KsgPeriod::P012020, QDate(2020, 2, 1), 1, "st36.003", "st36.003"},
        {KsgPeriod::P042020, QDate(2020, 6, 1), 1, "st36.003", "st36.003.018"},
        {KsgPeriod::P012021, QDate(2021, 3, 1), 1, "st36.003.018", "st36.003.018"},
        {KsgPeriod::P072021, QDate(2021, 9, 1), 2, "st36.005", "st36.005"},
        {KsgPeriod::P202201, QDate(2022, 2, 1), 2, "st36.003", "st36.003"},
    };
    int onk = 700;
    for (const Case& c : cases) {
        const int indef = newCase();
        ++onk;
        movement(indef, "60", c.ref.addDays(-10), c.ref.addDays(-1), "C50.1", More().onk(onk));
        for (int i = 0; i < c.injections; ++i)
            exec("insert into zno_lek_pr (id_poly, regnum) values (?, '1001')", {onk});
        GrouperScript script;
        script.ksgByMkb["C50.1"] = "st36.003";
        EXPECT_EQ(regroupScripted(script, indef, c.ref, c.period).first, QString::fromLatin1(c.batch))
            << grouperClassName(c.period) << " / batch";
        EXPECT_EQ(regroupScripted(script, indef, c.ref, c.period, "0", "0", KsgWalkCaller::Card).first,
                  QString::fromLatin1(c.card))
            << grouperClassName(c.period) << " / card";
    }
}

TEST_F(WalkDb, ChooseBestKsgByCoefficientGroupAndValidity)
{
    // The validity dates meet at 2024-06-30: A ends the day before, B ends that day, and C starts
    // that day. B (1.5, group 3) and C (1.5, group 2) tie on coefficient.
    kf("A", 2.0, 1, QDate(2024, 1, 1), QDate(2024, 6, 29));
    kf("B", 1.5, 3, QDate(2024, 1, 1), QDate(2024, 6, 30));
    kf("C", 1.5, 2, QDate(2024, 6, 30), QDate(2024, 12, 31));
    kf("st12.013", 9.0, 1, QDate(2020, 1, 1), QDate(2020, 2, 1));
    kf("st04.001", 1.0, 1, QDate(2020, 1, 1), QDate(2020, 12, 31));
    struct Case {
        QStringList codes;
        std::optional<QDate> date;
        KsgBaseCodes filter;
        const char* expected;
    } cases[] = {
        {{"A", "B"}, QDate(2024, 6, 29), KsgBaseCodes::Any, "A"},
        {{"A", "B"}, QDate(2024, 6, 30), KsgBaseCodes::Any, "B"},   // last day of B, day after A
        {{"B", "C", "B"}, QDate(2024, 6, 30), KsgBaseCodes::Any, "C"}, // equal kf: lower group
        {{"A"}, QDate(2024, 7, 1), KsgBaseCodes::Any, "0"},           // none valid: "0", not ""
        {{}, QDate(2024, 7, 1), KsgBaseCodes::Any, "0"},
        {{"st12.013", "st04.001"}, std::nullopt, KsgBaseCodes::Only, "st12.013"},
        {{"st12.013", "st04.001"}, QDate(2020, 6, 1), KsgBaseCodes::Without, "st04.001"},
        {{"st12.013", "st04.001"}, QDate(2020, 1, 15), KsgBaseCodes::Any, "st12.013"},
    };
    KsgReferenceCache reference(m_db->db());
    for (const Case& c : cases)
        EXPECT_EQ(ChooseBestKsg(reference, c.codes, c.date, c.filter), QString::fromLatin1(c.expected))
            << c.codes.join(',').toStdString();
}

TEST_F(WalkDb, DatePartOfReferenceValues)
{
    // Only the date part is kept, whether the value is a date-time, a date or a "dd.MM.yyyy
    // HH:mm:ss" string. A null QDate variant gives an invalid date.
    EXPECT_EQ(ksgDateOf(QDateTime(QDate(2019, 12, 31), QTime(15, 30))), QDate(2019, 12, 31));
    EXPECT_EQ(ksgDateOf(QDate(2019, 12, 31)), QDate(2019, 12, 31));
    EXPECT_EQ(ksgDateOf(QStringLiteral("31.12.2019 15:30:00")), QDate(2019, 12, 31));
    EXPECT_FALSE(ksgDateOf(QVariant(QMetaType::fromType<QDate>())).isValid());
}

// A failing obstetric grouper makes RegroupCaseKsg throw KsgDataError. For both callers the pair
// must still hold the stored st01.001/st02.002.
TEST_F(WalkDb, FailureOfTheSecondKsgEndsTheCallWithTheCaseValues)
{
    const int indef = newCase();
    movement(indef, "102", QDate(2024, 6, 1), QDate(2024, 6, 10), "O80.0");
    GrouperScript script;
    script.ksgByMkb["O80.0"] = "st02.003";
    script.obstetricFails = true;
    for (const KsgWalkCaller caller : {KsgWalkCaller::Batch, KsgWalkCaller::Card}) {
        KsgPair p = pairOf("st01.001", "st02.002");
        KsgCaseWalk walk(environment(), caller, scriptedFactory(script));
        EXPECT_THROW(walk.RegroupCaseKsg({{"001", indef}, 1}, kRef2024, KsgPeriod::P202401, p.first, p.second),
                     KsgDataError);
        EXPECT_EQ(p, pairOf("st01.001", "st02.002")) << callerName(caller);
    }
}

TEST_F(WalkDb, AMovementThatCannotBeGroupedGivesZeroAndTheCallerItsReason)
{
    // A diagnosis whose second character is no digit ends its grouper's run.
    const int indef = newCase("st04.001", "0");
    movement(indef, "60", QDate(2024, 6, 1), QDate(2024, 6, 10), "CX1");
    movement(indef, "60", QDate(2024, 5, 1), QDate(2024, 5, 10), "K80.1");
    KsgCaseWalk walk(environment(), KsgWalkCaller::Batch);
    KsgPair p = pairOf("st04.001", "0");
    walk.RegroupCaseKsg({{QStringLiteral("001"), indef}, 1}, kRef2024, KsgPeriod::P202401, p.first, p.second);
    // The failing CX1 movement gives "0", and the stored st04.001 is replaced although a groupable
    // K80.1 movement follows.
    EXPECT_EQ(p, pairOf("0", "0"));
    ASSERT_EQ(walk.failures().size(), 1);
    // The failure text starts with the diagnosis and ": ", so the caller can tell which movement
    // failed.
    EXPECT_TRUE(walk.failures()[0].startsWith(QStringLiteral("CX1: "))) << walk.failures()[0].toStdString();

    // A second call on the same walk, with no grouper, leaves failures empty, so the list holds
    // only the last call's failures.
    walk.RegroupCaseKsg({{QStringLiteral("001"), indef}, 1}, QDate(2016, 6, 1), KsgPeriod::None, p.first, p.second);
    EXPECT_TRUE(walk.failures().isEmpty()) << "each call tells its own";
}
