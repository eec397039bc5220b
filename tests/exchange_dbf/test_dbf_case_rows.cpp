// Rules of the case rows and of a movement's oncology rows, one case at a
// time from rows held in memory.

#include "DbfTestSupport.h"

#include "exchange/dbf/DbfSetWriter.h"

#include <QTemporaryDir>

#include <functional>

using namespace taven;
using namespace taven::exchange;

namespace {

// A case of organisation "001" with number 501 that writes without any log line, as the rows below
// that expect an empty log show. Each row of the table test changes one field of it.
DbfCase baseCase()
{
    DbfCase c;
    c.indef = 1;
    c.lpu = QStringLiteral("001");
    c.nib = QStringLiteral("501");
    c.out_prof = QStringLiteral("029");
    c.out_mes = QStringLiteral("1234567");
    c.effect = 2;
    c.ksg = QStringLiteral("st29.001");
    c.ksg2 = QStringLiteral("st29.002");
    c.geria = 1;
    c.insur_c = 1;
    c.konting = 1;
    // The home organisation is set empty explicitly rather than left at its default.
    c.lpu_home = QString();
    return c;
}

// The rows of the single written case, read back from its tables, and the lines the writer logged
// for it.
struct Written {
    QVariantMap card, person;
    std::vector<QVariantMap> deps, diag, cons;
    QStringList log;
};

// Writes the one case as sequence number 1 into a temporary folder and reads the rows back. The
// folder is removed when the function returns, so every row is copied into the result first.
Written write(MemoryDbfExportSource& source, const DbfCase& c)
{
    QTemporaryDir dir;
    Written w;
    {
        // The writer's settings carry organisation "001" and region "45". The 45 appears as area_c
        // in the patinfo expectations.
        DbfSetWriter writer(dir.path(), source, {QStringLiteral("001"), QStringLiteral("45"), {}});
        writer.writeCase(c, 1);
        // The case log is taken before close. The inner braces destroy the writer before any table
        // is opened for reading.
        w.log = writer.caseLog();
        writer.close();
    }
    // at(0) throws if the card or person table is empty, so a case that wrote no row fails the
    // test instead of reading past the end.
    w.card = dbftest::records(dir.path(), DbfTable::Hospcard).at(0);
    w.person = dbftest::records(dir.path(), DbfTable::Patinfo).at(0);
    w.deps = dbftest::records(dir.path(), DbfTable::Hospdep);
    w.diag = dbftest::records(dir.path(), DbfTable::BDiag);
    w.cons = dbftest::records(dir.path(), DbfTable::Cons);
    return w;
}

// One rule of the table test: a change to the base case, the fields expected in one table, and the
// exact lines the log must hold.
struct RowCase {
    const char* what;
    std::function<void(DbfCase&)> change;
    const char* table; // "hospcard" or "patinfo"
    QVariantMap expected;
    QStringList log;
};

TEST(DbfCaseRows, FieldRulesOfTheCaseRows)
{
    // The header line the writer logs before a case's field errors; it names the case by its
    // number, 501.
    const QString caseLine = QStringLiteral("Ошибка в случае - 501");
    const RowCase cases[] = {
        {"MES without KSG", [](DbfCase& c) { c.out_mes = QStringLiteral("6400001"); }, "hospcard",
         {{"effect", 6}, {"ksg", QStringLiteral("0")}}, {}},
        {"referral from the region itself", [](DbfCase& c) { c.lpu_direct = QStringLiteral("450000"); }, "hospcard",
         {{"lpu_send", QVariant()}}, {}},
        {"blank referral", [](DbfCase& c) { c.lpu_direct = QStringLiteral("   "); }, "hospcard",
         {{"lpu_send", QVariant()}}, {}},
        {"referral", [](DbfCase& c) { c.lpu_direct = QStringLiteral("450012"); }, "hospcard",
         {{"lpu_send", 450012}}, {}},
        {"profile that is no number", [](DbfCase& c) { c.out_prof = QStringLiteral("x9"); }, "hospcard",
         {{"base_prof", QVariant()}, {"bed_prof", QVariant()}, {"ksg2", QString()}, {"geria", QVariant()},
          {"doc_med", QStringLiteral("501")}},
         {QStringLiteral("Ошибка в коде профиле или КСГ")}},
        {"organisation code that is no number", [](DbfCase& c) { c.lpu = QStringLiteral("0A1"); }, "hospcard",
         {{"lpu", QVariant()}}, {QStringLiteral("Ошибка в коде МО")}},
        {"newborn code of three characters", [](DbfCase& c) { c.novor = 213; }, "hospcard", {{"novor", 2}},
         {caseLine, QStringLiteral("NOVOR - 213")}},
        {"special case too wide", [](DbfCase& c) { c.os_sluch = 100; }, "hospcard", {{"os_sluch", 0}},
         {caseLine, QStringLiteral("OS_SLUCH - 100")}},
        {"negative special case", [](DbfCase& c) { c.os_sluch = -3; }, "hospcard", {{"os_sluch", 0}}, {}},
        {"zero dates", [](DbfCase& c) { c.date_tr = c.npr_date = c.tal_d = QDate(1899, 12, 30); }, "hospcard",
         {{"date_tr", QVariant()}, {"npr_date", QVariant()}, {"tal_d", QVariant()}}, {}},
        {"empty coupon mask", [](DbfCase& c) { c.tal_num = QStringLiteral("  .    .     ."); }, "hospcard",
         {{"tal_num", QString()}}, {}},
        {"representative without out-of-region row", [](DbfCase& c) { c.konting = 10; }, "patinfo",
         {{"s_opec", 0}, {"fam_p", QString()}, {"fio", QString()}, {"area_c", 45}, {"area_r", QVariant()}}, {}},
        {"out-of-region status without its row", [](DbfCase& c) { c.insur_c = 4; }, "patinfo",
         {{"insur_c", 4}, {"smo_name", QString()}, {"area_c", 45}},
         {caseLine, QStringLiteral("Нет данных иногороднего (PACINO)")}},
        {"sixteen-character policy without out-of-region row",
         [](DbfCase& c) {
             // The expected policy_s, " AB", keeps the leading space of this series but not the
             // trailing one.
             c.seria = QStringLiteral(" AB ");
             c.number = QStringLiteral("12345678901234");
         },
         "patinfo", {{"vpolis", QVariant()}, {"policy_s", QStringLiteral(" AB")}}, {}},
        {"policy number wider than its field", [](DbfCase& c) { c.number = QStringLiteral("1234567890123456"); },
         "patinfo", {{"policy_n", QStringLiteral("123456789012345")}},
         {caseLine, QStringLiteral("policy_n - 1234567890123456")}},
        {"zero document date", [](DbfCase& c) { c.docdate = QDate(1899, 12, 30); }, "patinfo",
         {{"docdate", QVariant()}}, {}},
        {"sex and document type as digits", [](DbfCase& c) { c.sex = 2; c.doctype = 14; }, "patinfo",
         {{"sex", QStringLiteral("2")}, {"doc_type", QStringLiteral("14")}}, {}},
    };
    // Every row starts from a fresh source and a fresh base case, so one row's change never
    // carries into the next.
    for (const RowCase& k : cases) {
        SCOPED_TRACE(k.what);
        MemoryDbfExportSource source;
        DbfCase c = baseCase();
        k.change(c);
        const Written w = write(source, c);
        // The comparison is on the bytes of the table name, and any name other than "hospcard"
        // selects the person row.
        const QVariantMap& row = QByteArray(k.table) == "hospcard" ? w.card : w.person;
        // Only the listed fields are checked. Fields a row does not name may take any value.
        for (auto it = k.expected.cbegin(); it != k.expected.cend(); ++it)
            EXPECT_EQ(row.value(it.key()), it.value()) << it.key().toStdString();
        // The log is compared whole, so an empty expected list means the change must log nothing
        // at all.
        EXPECT_EQ(w.log, k.log);
    }
}

// The representative's out-of-region row is found by the key "001/1", which is the base case's lpu
// and the number 1 it is written under. Insurer code 4 makes the writer use that row.
TEST(DbfCaseRows, RepresentativeNamesComeFromTheFullNameWhenTheirOwnAreEmpty)
{
    MemoryDbfExportSource source;
    DbfPacino p;
    p.fio = QStringLiteral("сидорова анна  ивановна");
    p.fam_p = QStringLiteral("С");
    p.status_p = 2;
    source.pacinoRows.insert(QStringLiteral("001/1"), p);
    DbfCase c = baseCase();
    c.insur_c = 4;
    const Written w = write(source, c);
    // The family name and first name come out as the first two words of the full name, in upper
    // case.
    EXPECT_EQ(w.person["fam_p"], QStringLiteral("СИДОРОВА"));
    EXPECT_EQ(w.person["im_p"], QStringLiteral("АННА"));
    // The patronymic is the rest after the second word, kept as it is. The double space in the
    // full name leaves it with a leading space and in lower case.
    EXPECT_EQ(w.person["ot_p"], QStringLiteral(" ивановна"));
    EXPECT_EQ(w.person["s_opec"], 2);
    EXPECT_EQ(w.person["area_r"], 45);
    // With the out-of-region row, region 45 moves to area_r and area_c becomes 0. A case without
    // that row keeps 45 in area_c.
    EXPECT_EQ(w.person["area_c"], 0);
}

TEST(DbfCaseRows, OncologyRowsOfAMovement)
{
    MemoryDbfExportSource source;
    DbfMovement m;
    m.lpu = QStringLiteral("001");
    m.prof = QStringLiteral("029");
    m.date_in = QDate(2026, 3, 1);
    m.date_out = QDate(2026, 3, 9);
    // List 9 is the key of the oncology, histology, marker and consilium rows below.
    m.onk_sl_list = 9;
    source.movementRows.insert(1, {m});
    DbfOnkSl onk;
    // 44.5 comes out as 44.0 here, while 45.5 in the export run comes out as 46.0, so a half goes
    // to the even whole number.
    onk.sod = 44.5;
    onk.stad = 1000; // wider than N 3
    source.onkSlRows.insert(9, onk);
    const QString dated = QStringLiteral("02.03.2026");
    // Each histology row is a result, a status and a date.
    source.histologyRows.insert(9, {
        {QString(), QStringLiteral("1"), QString()},        // no result, no date: left out
        {QString(), QStringLiteral("1"), dated},            // no result, dated: empty code
        {QStringLiteral("3"), QStringLiteral("0"), dated},  // status 0: left out
        {QStringLiteral("30"), QStringLiteral("1"), dated}, // a result outside the table
        {QStringLiteral("13"), QStringLiteral("1"), QString()},
    });
    // Each marker row is a marker code, a result and a date. A row with both code and result is
    // kept even without a date.
    source.markerRows.insert(9, {
        {QStringLiteral("0"), QStringLiteral("1"), dated},   // no marker: left out
        {QStringLiteral("4"), QString(), QString()},         // no status, no date: left out
        {QStringLiteral("4"), QStringLiteral("2"), QString()},
    });
    // Each consilium row is a purpose and a date. The blank date mask becomes an empty date, and
    // the empty purpose becomes an empty value.
    source.consiliumRows.insert(9, {{QStringLiteral("1"), QStringLiteral("  .  .    ")},
                                    {QString(), QStringLiteral("05.03.2026")}});
    const Written w = write(source, baseCase());

    ASSERT_EQ(w.deps.size(), 1u);
    EXPECT_EQ(w.deps[0]["sod"], 44.0);
    // The stage of 1000 does not fit its field, so it is written empty and logged under the case
    // line.
    EXPECT_EQ(w.deps[0]["stad"], QVariant());
    EXPECT_EQ(w.log, (QStringList{QStringLiteral("Ошибка в случае - 501"), QStringLiteral("STAD - 1000")}));

    struct Diag {
        QVariant tip, code, result, date, rec;
    };
    // Histology rows come first, in their input order, then markers. A result the writer's table
    // knows gets a code (13 gives 6), one outside it (30) gets none. rec_rslt is 0 only where no
    // result is given.
    const Diag expected[] = {
        {1, QVariant(), QVariant(), QDate(2026, 3, 2), 0},
        {1, QVariant(), 30, QDate(2026, 3, 2), 1},
        {1, 6, 13, QVariant(), 1},
        {2, 4, 2, QVariant(), 1},
    };
    // The count is checked before the loop, so the loop never indexes past the expected rows.
    ASSERT_EQ(w.diag.size(), std::size(expected));
    for (std::size_t i = 0; i < w.diag.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(w.diag[i]["diag_tip"], expected[i].tip);
        EXPECT_EQ(w.diag[i]["diag_code"], expected[i].code);
        EXPECT_EQ(w.diag[i]["diag_rslt"], expected[i].result);
        EXPECT_EQ(w.diag[i]["diag_date"], expected[i].date);
        EXPECT_EQ(w.diag[i]["rec_rslt"], expected[i].rec);
    }
    // Both consilium rows are kept, each with only the part that was filled in.
    ASSERT_EQ(w.cons.size(), 2u);
    EXPECT_EQ(w.cons[0]["dt_cons"], QVariant());
    EXPECT_EQ(w.cons[0]["pr_cons"], 1);
    EXPECT_EQ(w.cons[1]["dt_cons"], QDate(2026, 3, 5));
    EXPECT_EQ(w.cons[1]["pr_cons"], QVariant());
}

} // namespace
