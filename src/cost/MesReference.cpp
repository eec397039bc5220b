/*
 * Answers the MES engines' reference lookups from tables held in memory. Each getter loads its
 * table through one select on first use, into its slot of MesReferenceTables, and then scans the
 * cached rows for the key and the date. The standards and paid-service tables are also grouped by
 * their trimmed text key, so a lookup scans only that key's rows; the other tables are scanned
 * whole. Keys are compared after trailing blanks are cut, and a NULL key or number, held as an
 * empty optional, equals no argument. Returned pointers point into the cached vectors, which are
 * never reloaded once filled.
 */
#include "cost/MesReference.h"

#include "cost/ReferenceRows.h"

#include <QHash>

namespace taven {

namespace {

using reference::amountOf;
using reference::decimalOf;
using reference::firstOf;
using reference::intKey;
using reference::lastOf;
using reference::loaded;
using reference::textKey;
using reference::validityOf;

// A converted row paired with the text key it is grouped by; the key stays outside the row, so
// grouped rows do not carry it.
template <typename Row>
struct Keyed {
    std::optional<QString> key;
    Row row;
};

// Rows grouped by their text key in the database's order; a NULL key is never found.
template <typename Row>
QHash<QString, std::vector<Row>> byKey(const std::vector<Keyed<Row>>& rows)
{
    QHash<QString, std::vector<Row>> out;
    for (const Keyed<Row>& r : rows)
        if (r.key)
            out[*r.key].push_back(r.row);
    return out;
}

// The rows of the key (compared without trailing blanks), the table read on first use.
template <typename Row>
const std::vector<Row>& keyed(std::optional<QHash<QString, std::vector<Row>>>& table, const QSqlDatabase& db,
                              const char* select, Keyed<Row> (*convert)(const QSqlQuery&), const QString& key)
{
    // The table is assigned only after loaded returns; if the read throws, the slot stays empty
    // and the next lookup reads it again.
    if (!table) {
        std::optional<std::vector<Keyed<Row>>> rows;
        table = byKey(loaded(rows, db, select, {}, convert));
    }
    // Static so that the returned reference outlives the call; every unknown key gets this same
    // empty vector.
    static const std::vector<Row> none;
    // The stored keys were trimmed by textKey, so the argument is trimmed the same way: "A1  "
    // finds the rows of "A1".
    const auto it = table->constFind(ksg::rtrimmed(key));
    return it == table->constEnd() ? none : *it;
}

// Columns: 0 the key, 1 and 2 the validity, 3 std, 4 to 13 the ten amounts.
Keyed<MesStandardRow> standardOf(const QSqlQuery& q)
{
    MesStandardRow r;
    r.valid = validityOf(q, 1);
    r.std = sql::intOf(q.value(3));
    // The pointers follow the select's column order from messt1 to messtf14; reordering either
    // side would put amounts into the wrong fields. A NULL amount becomes zero.
    Decimal* values[] = {&r.st1, &r.st2, &r.st9, &r.st10, &r.st14, &r.f1, &r.f2, &r.f9, &r.f10, &r.f14};
    for (int i = 0; i < 10; ++i)
        *values[i] = decimalOf(q.value(i + 4));
    return {textKey(q.value(0)), r};
}

struct CoefficientRow {
    std::optional<QString> lpu;
    std::optional<int> st;
    ValidityRange valid;
    Decimal koef;
};

// Column 3 is the end date, read by validityOf together with column 2, so koef is column 4.
CoefficientRow coefficientOf(const QSqlQuery& q)
{
    return {textKey(q.value(0)), intKey(q.value(1)), validityOf(q, 2), decimalOf(q.value(4))};
}

// The organisation and article are numbers here, so articleGroups compares them against the
// organisation code converted to int.
struct GroupRow {
    std::optional<int> mo, st;
    ValidityRange valid;
    int gr = 0;
};

GroupRow groupOf(const QSqlQuery& q)
{
    return {intKey(q.value(0)), intKey(q.value(1)), validityOf(q, 2), sql::intOf(q.value(4))};
}

// A NULL money stays empty rather than zero, so callers can tell a missing norm from a zero one.
ProfileNormRow profileNormOf(const QSqlQuery& q)
{
    return {intKey(q.value(0)), intKey(q.value(1)), intKey(q.value(2)), validityOf(q, 3), amountOf(q.value(5))};
}

// A refusal tariff of article 1 joined to an organisation by its level.
struct RefusalRow {
    std::optional<QString> mo;
    ValidityRange tariffValid, levelValid;
    Decimal tar;
};

// The tariff's validity is in columns 1 and 2 and the level's in columns 3 and 4; a lookup needs
// both to contain the date.
RefusalRow refusalOf(const QSqlQuery& q)
{
    return {textKey(q.value(0)), validityOf(q, 1), validityOf(q, 3), decimalOf(q.value(5))};
}

struct ServiceRow {
    ValidityRange valid;
    Decimal tarif1, tarif2;
};

Keyed<ServiceRow> serviceOf(const QSqlQuery& q)
{
    return {textKey(q.value(0)), {validityOf(q, 1), decimalOf(q.value(3)), decimalOf(q.value(4))}};
}

struct LevelRow {
    std::optional<QString> lpu;
    ValidityRange valid;
    int lvlApp = 0;
};

LevelRow levelOf(const QSqlQuery& q)
{
    return {textKey(q.value(0)), validityOf(q, 1), sql::intOf(q.value(3))};
}

MesSupplementRow supplementOf(const QSqlQuery& q)
{
    return {intKey(q.value(0)), validityOf(q, 1), decimalOf(q.value(3)), decimalOf(q.value(4)),
            decimalOf(q.value(5))};
}

struct Norm16Row {
    std::optional<int> gr;
    ValidityRange valid;
    std::optional<Decimal> norm;
};

// amountOf keeps a NULL norm as none, which norm16 passes on unchanged.
Norm16Row norm16Of(const QSqlQuery& q)
{
    return {intKey(q.value(0)), validityOf(q, 1), amountOf(q.value(3))};
}

struct ExceptionRow {
    std::optional<QString> mes;
    std::optional<int> type;
};

ExceptionRow exceptionOf(const QSqlQuery& q)
{
    return {textKey(q.value(0)), intKey(q.value(1))};
}

} // namespace

// One slot per table, each empty until its first lookup. groups is shared by articleGroups and
// group, which use the same statement, so whichever runs first fills it for both.
struct MesReferenceTables {
    std::optional<QHash<QString, std::vector<MesStandardRow>>> standards;
    std::optional<std::vector<CoefficientRow>> coefficients;
    std::optional<std::vector<GroupRow>> groups;
    std::optional<std::vector<ProfileNormRow>> profileNorms;
    std::optional<std::vector<RefusalRow>> refusals;
    std::optional<QHash<QString, std::vector<ServiceRow>>> services;
    std::optional<std::vector<LevelRow>> levels;
    std::optional<std::vector<MesSupplementRow>> supplements;
    std::optional<std::vector<Norm16Row>> norms16;
    std::optional<std::vector<ExceptionRow>> exceptions;
};

MesReference::MesReference(QSqlDatabase db) : m_db(std::move(db)), m_tables(std::make_unique<MesReferenceTables>()) {}

MesReference::~MesReference() = default;

const MesStandardRow* MesReference::standard(const QString& mes, const QDate& date)
{
    const auto& rows = keyed(m_tables->standards, m_db,
                             "select mes, date_begin, date_end, std, messt1, messt2, messt9, messt10, messt14, "
                             "messtf1, messtf2, messtf9, messtf10, messtf14 from mes_all_new",
                             standardOf, mes);
    // Only the code's rows are scanned; the first whose range contains the date wins.
    return firstOf(rows, [&](const MesStandardRow& r) { return r.valid.contains(date); });
}

std::optional<Decimal> MesReference::coefficient(const QString& lpu, int article, const QDate& date)
{
    const auto& rows = loaded(m_tables->coefficients, m_db,
                              "select lpu, st, date_bg, date_e, koef from spr_lpu_koef "
                              "where vid = 1 and st in (1, 9, 10, 16)",
                              {}, coefficientOf);
    const QString key = ksg::rtrimmed(lpu);
    // lastOf keeps the last matching row: with two overlapping rows for one organisation and
    // article, the later one in the statement's order decides.
    const CoefficientRow* r = lastOf(
        rows, [&](const CoefficientRow& k) { return k.lpu == key && k.st == article && k.valid.contains(date); });
    if (!r)
        return std::nullopt;
    return r->koef;
}

ArticleGroups MesReference::articleGroups(const QString& lpu, const QDate& date)
{
    const auto& rows = loaded(m_tables->groups, m_db, "select mo, st, date_b, date_e, gr from lpu_gr", {}, groupOf);
    ArticleGroups groups;
    // toInt gives 0 for a code that is not a number, which then matches only rows whose mo is 0.
    const int mo = lpu.toInt();
    for (const GroupRow& g : rows) {
        // An empty mo never equals the number, so rows with a NULL organisation are skipped.
        if (g.mo != mo || !g.valid.contains(date))
            continue;
        // Later valid rows overwrite earlier ones, so the last row of each article decides; rows
        // of other articles are ignored, and an article without a row keeps 5.
        if (g.st == 1)
            groups.g1 = g.gr;
        else if (g.st == 2)
            groups.g2 = g.gr;
    }
    return groups;
}

std::optional<int> MesReference::group(int mo, std::optional<int> article, const QDate& date)
{
    const auto& rows = loaded(m_tables->groups, m_db, "select mo, st, date_b, date_e, gr from lpu_gr", {}, groupOf);
    const GroupRow* r = firstOf(rows, [&](const GroupRow& g) {
        // Without an article, any row of the organisation serves; with one, a row whose st is NULL
        // never matches.
        return g.mo == mo && g.valid.contains(date) && (!article || g.st == article);
    });
    if (!r)
        return std::nullopt;
    return r->gr;
}

std::vector<const ProfileNormRow*> MesReference::profileNorms(int prof, const QDate& date)
{
    const auto& rows = loaded(m_tables->profileNorms, m_db, "select prof, gr, st, date_b, date_e, money from prof_gr",
                              {}, profileNormOf);
    // The pointers point into the cached table, so they stay usable after the call.
    std::vector<const ProfileNormRow*> out;
    for (const ProfileNormRow& r : rows)
        if (r.prof == prof && r.valid.contains(date))
            out.push_back(&r);
    return out;
}

std::optional<Decimal> MesReference::refusalTariff(const QString& lpu, const QDate& date)
{
    const auto& rows = loaded(m_tables->refusals, m_db,
                              "select mr.mo, os.date_begin, os.date_end, mr.date_begin, mr.date_end, os.tar "
                              "from spr_otkaz_st os, spr_mo_ur mr where mr.ur = os.ur and os.st = 1",
                              {}, refusalOf);
    const QString key = ksg::rtrimmed(lpu);
    // The last joined row that is valid on both ranges wins.
    const RefusalRow* r = lastOf(rows, [&](const RefusalRow& t) {
        return t.mo == key && t.tariffValid.contains(date) && t.levelValid.contains(date);
    });
    if (!r)
        return std::nullopt;
    return r->tar;
}

std::pair<Decimal, Decimal> MesReference::serviceTariffs(const QString& code, const QDate& date)
{
    const auto& rows = keyed(m_tables->services, m_db,
                             "select mes, date_input, date_close, tarif_1, tarif_2 from mes_dpl", serviceOf, code);
    // Starts at zero, so a code without rows, or without a valid row, gives two zeros. Example:
    // valid rows with tarif_1 of 100 and 50 give 150 as first.
    std::pair<Decimal, Decimal> sum;
    for (const ServiceRow& r : rows)
        if (r.valid.contains(date)) {
            sum.first = sum.first + r.tarif1;
            sum.second = sum.second + r.tarif2;
        }
    return sum;
}

std::optional<int> MesReference::serviceLevel(const QString& lpu, const QDate& date)
{
    const auto& rows = loaded(m_tables->levels, m_db,
                              "select lpu, date_begin, date_end, lvl_app from spr_ksg_lpu_levels", {}, levelOf);
    const QString key = ksg::rtrimmed(lpu);
    // The first valid row of the organisation decides.
    const LevelRow* r = firstOf(rows, [&](const LevelRow& l) { return l.lpu == key && l.valid.contains(date); });
    if (!r)
        return std::nullopt;
    return r->lvlApp;
}

const MesSupplementRow* MesReference::supplement(int code, const QDate& date)
{
    const auto& rows = loaded(m_tables->supplements, m_db,
                              "select cod, date_begin, date_end, st9, st10, st14 from dop_st", {}, supplementOf);
    // A NULL cod never equals the code.
    return firstOf(rows, [&](const MesSupplementRow& s) { return s.code == code && s.valid.contains(date); });
}

std::optional<Decimal> MesReference::norm16(int group, const QDate& date)
{
    const auto& rows = loaded(m_tables->norms16, m_db, "select gr, date_begin, date_end, norm from lpu_norm16_new",
                              {}, norm16Of);
    const Norm16Row* r = firstOf(rows, [&](const Norm16Row& n) { return n.gr == group && n.valid.contains(date); });
    if (!r)
        return std::nullopt;
    return r->norm;
}

bool MesReference::exception(const QString& mes, int type)
{
    const auto& rows =
        loaded(m_tables->exceptions, m_db, "select mes, except_type from mes_except", {}, exceptionOf);
    const QString key = ksg::rtrimmed(mes);
    // Both the code and the type must match; a NULL type in the table matches no argument.
    return firstOf(rows, [&](const ExceptionRow& e) { return e.mes == key && e.type == type; }) != nullptr;
}

} // namespace taven
