// One stay of an imported record written with its lists: the movement, the
// further diagnoses, the services, the oncology rows and the referrals.

#include "support/TestDatabase.h"

#include "data/DM.h"
#include "exchange/registry/RegistryDataModule.h"
#include "exchange/registry/RegistryStayWriter.h"
#include "exchange/registry/RegistryValues.h"
#include "exchange/xml/XmlRecord.h"
#include "platform/ScriptedUserDialogs.h"

#include <gtest/gtest.h>

using namespace taven;

namespace {

// Sizes the list to the number of items, then copies them in order into Items from index 0.
// Writing by index assumes SetSize has made every slot up to that count addressable.
template <typename T>
void fill(XmlList<T>& list, std::initializer_list<T> items)
{
    list.SetSize(qint32(items.size()));
    qsizetype i = 0;
    for (const T& item : items)
        list.Items[i++] = item;
}

// Builds the baseline stay that each test starts from and then changes. Marking ONK_SL and CONS as
// Absent means this stay has no oncology block and no council. Its PROFIL_K of 29 is the value
// that SetUp's recode row maps.
Struct_XML_SL plainStay()
{
    Struct_XML_SL s;
    s.PROFIL_K = QStringLiteral("29");
    s.DATE_1 = QStringLiteral("2024-12-02");
    s.DATE_2 = QStringLiteral("2024-12-12");
    s.DS1 = QStringLiteral("C34.1");
    s.KD = QStringLiteral("10");
    s.ONK_SL.Absent = true;
    s.CONS.Absent = true;
    return s;
}

// Each test gets its own temporary database. Members are built in declaration order, so db must
// come first: dm and lookups are opened on its connection, and writer is built from dm and
// lookups.
class StayImport : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(db.isValid()) << db.error().toStdString();
        // Maps V020 code 29 to profile '5'. bedProfile is expected to return this as the two-digit
        // "05".
        db.exec(QStringLiteral("insert into V020_RECODE (PROF_ID, ID_V020) values ('5', 29)"));
    }
    QList<QVariantList> rows(const char* sql) { return db.rows(QString::fromUtf8(sql)); }
    // gen_id(name, 0) reads a generator's current value without moving it. Tests read generators
    // before and after a write to count how many keys the write took.
    qint64 generator(const char* name)
    {
        return db.scalar(QStringLiteral("select gen_id(%1, 0) from RDB$DATABASE").arg(QLatin1String(name))).toLongLong();
    }

    test::TempDatabase db;
    ScriptedUserDialogs dialogs;
    TDM dm{db.connection(), dialogs};
    TxmlDM lookups{db.db()};
    RegistryStayWriter writer{dm, lookups};
};

} // namespace

// The recoded "29" gives "05". An empty code and "31", which has no recode row, both give "00".
// The non-numeric "2x" throws instead of falling back to "00".
TEST_F(StayImport, BedProfileHasTwoDigits)
{
    const struct {
        const char* v020;
        const char* prof;
    } cases[] = {{"29", "05"}, {"", "00"}, {"31", "00"}};
    for (const auto& c : cases)
        EXPECT_EQ(writer.bedProfile(QString::fromUtf8(c.v020)).toStdString(), c.prof) << c.v020;
    EXPECT_THROW(writer.bedProfile(QStringLiteral("2x")), RegistryValueError);
}

// A stay with every list: the lists first, then the movement pointing to them.
TEST_F(StayImport, OncologyStayWithItsLists)
{
    // The stay carries two further diagnoses, one service, one KSG, one referral, three diagnostic
    // rows, one protocol, and two oncology services: drug therapy first, then surgery.
    Struct_XML_SL s = plainStay();
    fill(s.DS2, {QStringLiteral("I10"), QStringLiteral("E11.9")});
    Struct_XML_USL usl;
    usl.VID_VME = QStringLiteral("A16.12.004");
    usl.DATE_IN = QStringLiteral("2024-12-05");
    usl.PRVS = QStringLiteral("76");
    fill(s.USL, {usl});
    Struct_XML_KSG_KPG ksg;
    ksg.N_KSG = QStringLiteral("st19.038");
    ksg.CRIT = QStringLiteral("it1");
    fill(s.KSG_KPG, {ksg});
    fill(s.NAPR, {Struct_XML_NAPR{QStringLiteral("2024-12-01"), QStringLiteral("630456"), QStringLiteral("3"),
                                  QStringLiteral("1"), QStringLiteral("A06.09.007")}});
    s.ONK_SL.Absent = false;
    s.ONK_SL.DS1_T = QStringLiteral("1");
    s.ONK_SL.STAD = QStringLiteral("17");
    s.ONK_SL.K_FR = QStringLiteral("5");
    s.ONK_SL.WEI = QStringLiteral("70.50");
    s.ONK_SL.HEI = QStringLiteral("176");
    // Of these three entries, only the first shows up in DIAG_CODE_MOV and only the second in
    // DIAG_RSLT_MOV. The third entry appears in neither expected table.
    fill(s.ONK_SL.B_DIAG, {Struct_XML_B_DIAG{QStringLiteral("2024-12-03"), QStringLiteral("2"), QStringLiteral("4"),
                                             QStringLiteral("12"), QStringLiteral("1")},
                           Struct_XML_B_DIAG{QStringLiteral("2024-12-04"), QStringLiteral("1"), QStringLiteral("3"),
                                             QStringLiteral("7"), QStringLiteral("1")},
                           Struct_XML_B_DIAG{QStringLiteral("2024-12-04"), QStringLiteral("9"), QStringLiteral("8"),
                                             QStringLiteral("8"), QStringLiteral("1")}});
    fill(s.ONK_SL.B_PROT, {Struct_XML_B_PROT{QStringLiteral("1"), QStringLiteral("2024-12-01")}});
    Struct_XML_ONK_USL drugs;
    drugs.USL_TIP = QStringLiteral("2");
    Struct_XML_LEK_PR lek;
    lek.REGNUM = QStringLiteral("001234");
    lek.CODE_SH = QStringLiteral("sh0019");
    fill(lek.DATE_INJ, {QStringLiteral("2024-12-04"), QStringLiteral("2024-12-06"), QStringLiteral("2024-12-08")});
    fill(drugs.LEK_PR, {lek});
    Struct_XML_ONK_USL surgery;
    surgery.USL_TIP = QStringLiteral("1");
    surgery.HIR_TIP = QStringLiteral("1");
    fill(s.ONK_SL.ONK_USL, {drugs, surgery});

    // The pair gives LPU '123' and INDEF 77, which is how the query below finds the movement.
    writer.write({QStringLiteral("123"), 77}, s);

    const QList<QVariantList> mov = rows("select PROF, ONK_SL_LIST, OPER_LIST_ID, MKB_LIST_ID, SH, DATE_IN, KDFACT, "
                                         "SUMMA from PACMOV where INDEF = 77 and LPU = '123'");
    ASSERT_EQ(mov.size(), 1);
    EXPECT_EQ(mov[0][0].toString(), QStringLiteral("05"));
    // ONK_SL_LIST is the oncology key. The oncology tables below point back to it through ID_POLY.
    const qint64 key = mov[0][1].toLongLong();
    EXPECT_GT(key, 0);
    EXPECT_EQ(mov[0][4].toString(), QStringLiteral("it1"));
    EXPECT_EQ(mov[0][5].toDate(), QDate(2024, 12, 2));
    EXPECT_EQ(mov[0][6].toInt(), 10);
    // The stay gives no sum, so SUMMA is written as zero rather than left null.
    EXPECT_EQ(mov[0][7].toDouble(), 0.0);
    // The two DS2 codes give two MKB_LIST rows under the movement's MKB_LIST_ID.
    EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from MKB_LIST where ID = ?"), {mov[0][3]}).toInt(), 2);
    EXPECT_EQ(db.rows(QStringLiteral("select NOMK_ID, DATA_OPER, PRVS from OPERLIST where ID = ?"), {mov[0][2]}),
              (QList<QVariantList>{{QStringLiteral("A16.12.004"), QDate(2024, 12, 5), 76}}));

    // These tables hold ID_POLY as text, so the expected values compare the key as a string. Their
    // dates are compared as text in day.month.year form.
    const QString poly = QString::number(key);
    // The marker's code is the marker, its result the result.
    EXPECT_EQ(rows("select ID_IGH, STATUS, ID_POLY, DIAG_DATE from DIAG_CODE_MOV"),
              (QList<QVariantList>{{QStringLiteral("4"), QStringLiteral("12"), poly, QStringLiteral("03.12.2024")}}));
    EXPECT_EQ(rows("select ID_R_M, STATUS, ID_POLY from DIAG_RSLT_MOV"),
              (QList<QVariantList>{{QStringLiteral("7"), QStringLiteral("3"), poly}}));
    EXPECT_EQ(rows("select ID_PROT, DATA, ID_POLY from PROT_MOV"),
              (QList<QVariantList>{{QStringLiteral("1"), QStringLiteral("01.12.2024"), poly}}));
    // A council row also without CONS.
    const QList<QVariantList> council = rows("select ID_CONS, DATA_CONS, ID_POLY from CONS_MOV");
    ASSERT_EQ(council.size(), 1);
    EXPECT_EQ(council[0][0].toString(), QString());
    EXPECT_TRUE(council[0][1].isNull());
    // The fractions on the first service, weight and height on each.
    EXPECT_EQ(rows("select ID, TIP_USL, HIR_TIP, K_FR, WEI, HEI from ZNO_LECHENIE order by ID"),
              (QList<QVariantList>{{1, 2, QVariant(), 5, QStringLiteral("70.50"), 176},
                                   {2, 1, 1, 0, QStringLiteral("70.50"), 176}}));
    // Three dates of one drug give three injections. ID runs 1 to 3, NPP stays 1 for the single
    // drug, and NPPD numbers the dates 1 to 3.
    EXPECT_EQ(rows("select ID_ONK_USL, ID, NPP, NPPD, DATE_INJ, REGNUM from ZNO_LEK_PR order by ID"),
              (QList<QVariantList>{{1, 1, 1, 1, QDate(2024, 12, 4), QStringLiteral("001234")},
                                   {1, 2, 1, 2, QDate(2024, 12, 6), QStringLiteral("001234")},
                                   {1, 3, 1, 3, QDate(2024, 12, 8), QStringLiteral("001234")}}));
    // Referrals are numbered from 0 in ID. NAPR_V, NAPR_MO and POD_ZNO come through as numbers.
    EXPECT_EQ(rows("select ID_POLY, ID, NAPR_V, NAPR_MO, POD_ZNO from ZNO_PODOZRENIE"),
              (QList<QVariantList>{{key, 0, 3, 630456, 1}}));
}

// A stay without lists takes two keys. The referrals of a stay on
// suspicion, which comes without an oncology block, take the movement's own
// oncology key, one per stay: the card and the export reach them by it.
TEST_F(StayImport, PlainStayTakesTwoKeysAndItsReferralsAnOncologyKey)
{
    // All cases share one database. Only PACMOV is cleared each time, so ZNO_PODOZRENIE keeps the
    // rows of earlier cases. The third case therefore counts against rows that are already there.
    const struct {
        const char* name;
        int referrals;
    } cases[] = {{"no referral", 0}, {"two referrals", 2}, {"another stay's referral", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        db.exec(QStringLiteral("delete from PACMOV"));
        Struct_XML_SL s = plainStay();
        // With no bed profile, PROF is expected to be written as "00".
        s.PROFIL_K.clear();
        s.NAPR.SetSize(c.referrals);
        for (int n = 0; n < c.referrals; ++n)
            s.NAPR.Items[n] = Struct_XML_NAPR{QStringLiteral("2024-12-0%1").arg(n + 1), {}, QStringLiteral("1"), {}, {}};
        const qint64 onk = generator("GEN_ONK"), oper = generator("GEN_OPER_LIST"), mkb = generator("GEN_MKB_LIST");
        const qint64 pk = generator("GEN_PACMOV_PK");
        const QList<QVariantList> before = rows("select ID_POLY, ID from ZNO_PODOZRENIE order by ID_POLY, ID");
        writer.write({QStringLiteral("123"), 78}, s);
        // One movement key is taken. The operation and diagnosis list generators stay where they
        // were, because the stay has no services and no DS2.
        EXPECT_EQ(generator("GEN_PACMOV_PK"), pk + 1);
        EXPECT_EQ(generator("GEN_OPER_LIST"), oper);
        EXPECT_EQ(generator("GEN_MKB_LIST"), mkb);
        // A stay with referrals takes exactly one oncology key, onk+1, however many referrals it
        // has. Without referrals no key is taken and ONK_SL_LIST stays null.
        const QVariant key = c.referrals == 0 ? QVariant() : QVariant(onk + 1);
        EXPECT_EQ(generator("GEN_ONK"), c.referrals == 0 ? onk : onk + 1);
        EXPECT_EQ(rows("select PROF, ONK_SL_LIST, OPER_LIST_ID, MKB_LIST_ID, SH from PACMOV"),
                  (QList<QVariantList>{{QStringLiteral("00"), key, QVariant(), QVariant(), QVariant()}}));
        QList<QVariantList> referrals;
        for (int n = 0; n < c.referrals; ++n)
            referrals << QVariantList{key, n, QDate(2024, 12, n + 1)};
        // When there is no key, the query uses -1 so that no row matches and the expected list is
        // empty.
        EXPECT_EQ(db.rows(QStringLiteral("select ID_POLY, ID, NAPR_DATE from ZNO_PODOZRENIE where ID_POLY = ? order by ID"),
                          {key.isNull() ? QVariant(-1) : key}),
                  referrals);
        // The table grows by this stay's referrals only, so no earlier case's rows are removed or
        // duplicated.
        EXPECT_EQ(rows("select count(*) from ZNO_PODOZRENIE").value(0).value(0).toInt(), before.size() + c.referrals);
        // no oncology block is made up for them
        EXPECT_EQ(rows("select count(*) from ONK_SL"), (QList<QVariantList>{{0}}));
        EXPECT_EQ(rows("select count(*) from CONS_MOV"), (QList<QVariantList>{{0}}));
    }
}

// The injections of one service are one list, whatever the drug: two drugs
// given on one day are two injections, each with its own number, and the
// file's drug and date numbers stay as the file gives them.
TEST_F(StayImport, TwoDrugsOfOneServiceOnOneDayAreTwoInjections)
{
    // The two drugs share one service. ID runs 1 to 3 across both drugs, NPP numbers the drug (1,
    // then 2), and NPPD restarts at 1 for each drug's dates. This is why the second drug's
    // 2024-12-04 is row 3, not a clash with row 1.
    Struct_XML_SL s = plainStay();
    s.ONK_SL.Absent = false;
    s.ONK_SL.DS1_T = QStringLiteral("2");
    Struct_XML_ONK_USL therapy;
    therapy.USL_TIP = QStringLiteral("2");
    Struct_XML_LEK_PR first, second;
    first.REGNUM = QStringLiteral("001234");
    first.CODE_SH = QStringLiteral("sh0019");
    fill(first.DATE_INJ, {QStringLiteral("2024-12-04"), QStringLiteral("2024-12-06")});
    second.REGNUM = QStringLiteral("005678");
    second.CODE_SH = QStringLiteral("sh0019");
    fill(second.DATE_INJ, {QStringLiteral("2024-12-04")});
    fill(therapy.LEK_PR, {first, second});
    fill(s.ONK_SL.ONK_USL, {therapy});

    writer.write({QStringLiteral("123"), 80}, s);

    EXPECT_EQ(rows("select ID_ONK_USL, ID, NPP, NPPD, DATE_INJ, REGNUM from ZNO_LEK_PR order by ID"),
              (QList<QVariantList>{{1, 1, 1, 1, QDate(2024, 12, 4), QStringLiteral("001234")},
                                   {1, 2, 1, 2, QDate(2024, 12, 6), QStringLiteral("001234")},
                                   {1, 3, 2, 1, QDate(2024, 12, 4), QStringLiteral("005678")}}));
    // No two injection rows share the same stay, service and ID.
    EXPECT_TRUE(rows("select ID_POLY, ID_ONK_USL, ID from ZNO_LEK_PR group by ID_POLY, ID_ONK_USL, ID "
                     "having count(*) > 1")
                    .isEmpty());
}

// A value in no form its column takes fails the stay.
TEST_F(StayImport, ValuesInNoFormFail)
{
    // Each case spoils one field of a valid stay: a non-numeric profile, a day-first date, and bed
    // days in words. Each must throw RegistryValueError.
    const struct {
        const char* what;
        void (*spoil)(Struct_XML_SL&);
    } cases[] = {
        {"profile", [](Struct_XML_SL& s) { s.PROFIL_K = QStringLiteral("x"); }},
        {"admission", [](Struct_XML_SL& s) { s.DATE_1 = QStringLiteral("02.12.2024"); }},
        {"bed days", [](Struct_XML_SL& s) { s.KD = QStringLiteral("ten"); }},
    };
    for (const auto& c : cases) {
        Struct_XML_SL s = plainStay();
        c.spoil(s);
        EXPECT_THROW(writer.write({QStringLiteral("123"), 79}, s), RegistryValueError) << c.what;
    }
}
