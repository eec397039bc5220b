/*
 * Reads the pricing reference tables and answers lookups on them by date. SqlCostReferenceSource
 * runs one select per table and turns each column into the fields of a row struct;
 * MemoryCostReferenceSource hands back rows that a test has filled in. CostReference keeps the
 * loaded tables in Tables and asks the source for a table only on the first lookup that needs it.
 * Keyed tables are grouped by code into hashes, code lists become sets, and the count tables stay
 * as vectors. Every lookup returns the first row, in source order, that is valid at the date.
 */
#include "cost/CostReference.h"
#include "cost/ReferenceRows.h"

#include "data/Sql.h"
#include "ksg/KsgClasses.h"

#include <QSet>

namespace taven {

namespace {

using reference::decimalOf;

// Ties each code list to the table and column that codes() selects from.
struct CodeTableName {
    CostCodeTable table;
    const char* name;
    const char* column;
};
constexpr CodeTableName codeTables[] = {
    {CostCodeTable::KsgIskl2022, "ksg_ISKL2022", "ksg"},
    {CostCodeTable::KsgIskl2023, "ksg_ISKL2023", "ksg"},
    {CostCodeTable::KsgShort2022, "ksg_short2022", "ksg"},
    {CostCodeTable::KsgShort2023, "ksg_short2023", "ksg"},
    {CostCodeTable::KsgShort2024, "ksg_short2024", "ksg"},
};

struct PairTableName {
    SurgeryPairTable table;
    const char* name;
    // False for tables without a state column. Their query selects a literal 0 instead, so every
    // pair gets state 0.
    bool hasState;
};
constexpr PairTableName pairTables[] = {
    {SurgeryPairTable::OperHir, "oper_hir", false},
    {SurgeryPairTable::OperHir2020, "oper_hir2020", false},
    {SurgeryPairTable::OperHir2021, "oper_hir2021", false},
    {SurgeryPairTable::OperHir2022, "oper_hir2022", true},
};

// Linear search over pairTables. An enum value with no entry throws logic_error.
const PairTableName& pairTable(SurgeryPairTable table)
{
    for (const PairTableName& t : pairTables)
        if (t.table == table)
            return t;
    throw std::logic_error("combined-operation table without a name");
}

// Same for codeTables. costCodeTableName and codes() both fail this way for a table without an
// entry.
const CodeTableName& codeTable(CostCodeTable table)
{
    for (const CodeTableName& t : codeTables)
        if (t.table == table)
            return t;
    throw std::logic_error("cost code table without a name");
}

// ValidityRange::contains needs both ends valid, so a row whose range does not convert to two
// valid dates never matches any date.
ValidityRange range(const QVariant& begin, const QVariant& end)
{
    return {sql::dateOf(begin), sql::dateOf(end)};
}

QString levelText(const QVariant& v)
{
    return sql::textOf(v);  // as stored: the level rules normalise it
}

// A NULL end becomes nullopt, and CountKoefRow::covers then rejects every count for that row.
std::optional<int> countOf(const QVariant& v)
{
    if (v.isNull())
        return std::nullopt;
    return sql::intOf(v);
}

// Shared by the age and intensive-care tables; the query must return from, to, koef, begin and
// end, in that column order.
std::vector<CountKoefRow> countKoefRows(const QSqlDatabase& db, const char* text)
{
    QSqlQuery q = sql::run(db, QString::fromLatin1(text));
    std::vector<CountKoefRow> rows;
    while (q.next())
        rows.push_back({countOf(q.value(0)), countOf(q.value(1)), decimalOf(q.value(2)),
                        range(q.value(3), q.value(4))});
    return rows;
}

} // namespace

const char* costCodeTableName(CostCodeTable table)
{
    return codeTable(table).name;
}

SqlCostReferenceSource::SqlCostReferenceSource(QSqlDatabase db) : m_db(std::move(db)) {}

std::vector<KsgKfRow> SqlCostReferenceSource::ksgRows()
{
    QSqlQuery q = sql::run(m_db, QStringLiteral("select ksg, kf, date_begin, date_end from spr_ksg"));
    std::vector<KsgKfRow> rows;
    while (q.next()) {
        KsgKfRow r;
        r.ksg = ksg::codeOf(q.value(0));
        r.kf = decimalOf(q.value(1));
        // Empty when the stored coefficient is NULL; otherwise the text of the parsed value.
        r.kfText = q.value(1).isNull() ? QString() : r.kf.toText();
        r.valid = range(q.value(2), q.value(3));
        rows.push_back(std::move(r));
    }
    return rows;
}

std::vector<KsgShareRow> SqlCostReferenceSource::shareRows()
{
    QSqlQuery q = sql::run(m_db, QStringLiteral("select ksg, doly, date_begin, date_end from spr_ksg_doly"));
    std::vector<KsgShareRow> rows;
    while (q.next())
        rows.push_back({ksg::codeOf(q.value(0)), decimalOf(q.value(1)), range(q.value(2), q.value(3))});
    return rows;
}

std::vector<LpuLevelRow> SqlCostReferenceSource::levelRows()
{
    QSqlQuery q = sql::run(m_db, QStringLiteral("select lpu, date_begin, date_end, lvl, lvl_akush, lvl_covid, "
                                               "lvl_zno, lvl_app from spr_ksg_lpu_levels"));
    std::vector<LpuLevelRow> rows;
    while (q.next()) {
        LpuLevelRow r;
        r.lpu = ksg::codeOf(q.value(0));
        r.valid = range(q.value(1), q.value(2));
        r.lvl = levelText(q.value(3));
        r.lvlAkush = levelText(q.value(4));
        r.lvlCovid = levelText(q.value(5));
        r.lvlZno = levelText(q.value(6));
        // A NULL lvl_app leaves lvlApp empty rather than 0.
        if (!q.value(7).isNull())
            r.lvlApp = sql::intOf(q.value(7));
        rows.push_back(std::move(r));
    }
    return rows;
}

std::vector<LpuProfileLevelRow> SqlCostReferenceSource::profileLevelRows()
{
    QSqlQuery q = sql::run(m_db, QStringLiteral("select lpu, prof, date_begin, date_end, lvl "
                                               "from spr_ksg_lpu_levels_prof"));
    std::vector<LpuProfileLevelRow> rows;
    while (q.next())
        rows.push_back({ksg::codeOf(q.value(0)), ksg::codeOf(q.value(1)), range(q.value(2), q.value(3)),
                        levelText(q.value(4))});
    return rows;
}

QStringList SqlCostReferenceSource::codes(CostCodeTable table)
{
    const CodeTableName& t = codeTable(table);
    // The table and column names come from the codeTables constants, never from a caller's text.
    QSqlQuery q = sql::run(m_db, QStringLiteral("select %1 from %2")
                                    .arg(QLatin1String(t.column), QLatin1String(t.name)));
    QStringList out;
    while (q.next())
        if (!q.value(0).isNull())
            out << ksg::codeOf(q.value(0));
    return out;
}

std::vector<CountKoefRow> SqlCostReferenceSource::ageRows()
{
    return countKoefRows(m_db, "select age_begin, age_end, koef, date_begin, date_end from spr_ksg_koef_age");
}

std::vector<CountKoefRow> SqlCostReferenceSource::reanimationRows()
{
    return countKoefRows(m_db, "select kd_begin, kd_end, koef, date_begin, date_end from spr_ksg_koef_reanimat");
}

std::vector<SurgeryPairRow> SqlCostReferenceSource::surgeryPairs(SurgeryPairTable table)
{
    const PairTableName& t = pairTable(table);
    // Column 2 is always present: it is either the real state column or the constant 0.
    QSqlQuery q = sql::run(m_db, QStringLiteral("select oper1, oper2, %1 from %2")
                                    .arg(QLatin1String(t.hasState ? "state" : "0"), QLatin1String(t.name)));
    std::vector<SurgeryPairRow> rows;
    while (q.next())
        rows.push_back({ksg::codeOf(q.value(0)), ksg::codeOf(q.value(1)), sql::intOf(q.value(2))});
    return rows;
}

// kfText is rebuilt from the parsed value, so a test row carries the same text form as a non-NULL
// database row.
void MemoryCostReferenceSource::addKf(const QString& code, const char* kf, const QDate& begin, const QDate& end)
{
    const Decimal value = Decimal::parse(kf);
    ksg.push_back({code, value, value.toText(), {begin, end}});
}

void MemoryCostReferenceSource::addLevel(const QString& lpu, const QDate& begin, const QDate& end, const QString& lvl,
                                         const QString& akush, const QString& covid, const QString& zno)
{
    LpuLevelRow r;
    r.lpu = lpu;
    r.valid = {begin, end};
    r.lvl = lvl;
    r.lvlAkush = akush;
    r.lvlCovid = covid;
    r.lvlZno = zno;
    levels.push_back(std::move(r));
}

void MemoryCostReferenceSource::addAge(int from, int to, const char* koef, const QDate& begin, const QDate& end)
{
    ages.push_back({from, to, Decimal::parse(koef), {begin, end}});
}

void MemoryCostReferenceSource::addReanimation(int from, int to, const char* koef, const QDate& begin,
                                               const QDate& end)
{
    reanimation.push_back({from, to, Decimal::parse(koef), {begin, end}});
}

// A table the test never filled reads as an empty list, not as an error.
QStringList MemoryCostReferenceSource::codes(CostCodeTable table)
{
    const auto it = lists.find(table);
    return it == lists.end() ? QStringList() : it->second;
}

std::vector<SurgeryPairRow> MemoryCostReferenceSource::surgeryPairs(SurgeryPairTable table)
{
    const auto it = pairs.find(table);
    return it == pairs.end() ? std::vector<SurgeryPairRow>() : it->second;
}

// An empty optional means the table is not loaded yet, which keeps it distinct from a table that
// was loaded and holds no rows. The maps gain one entry per table on its first use.
struct CostReference::Tables {
    std::optional<QHash<QString, std::vector<KsgKfRow>>> kf;
    std::optional<QHash<QString, std::vector<KsgShareRow>>> shares;
    std::optional<QHash<QString, std::vector<LpuLevelRow>>> levels;
    std::optional<QHash<QString, std::vector<LpuProfileLevelRow>>> profileLevels;
    std::map<CostCodeTable, QSet<QString>> lists;
    std::optional<std::vector<CountKoefRow>> ages, reanimation;
    std::map<SurgeryPairTable, std::vector<SurgeryPairRow>> pairs;
};

namespace {

// Rows grouped by their key, in source order within a key.
template <typename Row, typename Key>
QHash<QString, std::vector<Row>> byKey(std::vector<Row> rows, Key key)
{
    QHash<QString, std::vector<Row>> out;
    // Rows are moved into their bucket in source order, so firstValid picks the earliest source
    // row when several rows of one key overlap.
    for (Row& r : rows)
        out[key(r)].push_back(std::move(r));
    return out;
}

template <typename Row>
const Row* firstValid(const QHash<QString, std::vector<Row>>& rows, const QString& key, const QDate& date)
{
    // An unknown key gives null, and so does a key with no row valid at the date.
    const auto it = rows.constFind(key);
    if (it == rows.constEnd())
        return nullptr;
    for (const Row& r : *it)
        if (r.valid.contains(date))
            return &r;
    return nullptr;
}

// A row must cover both the date and the count. Example: with rows (0 to 17) and (18 to NULL), an
// age of 20 matches neither and gives null.
const CountKoefRow* firstCovering(const std::vector<CountKoefRow>& rows, int count, const QDate& date)
{
    for (const CountKoefRow& r : rows)
        if (r.valid.contains(date) && r.covers(count))
            return &r;
    return nullptr;
}

} // namespace

// Tables is allocated empty here; nothing is read from the source until the first lookup.
CostReference::CostReference(std::shared_ptr<CostReferenceSource> source)
    : m_source(std::move(source)), m_tables(std::make_unique<Tables>())
{
    if (!m_source)
        throw std::logic_error("CostReference needs a source");
}

// Defined here, where Tables is a complete type, because unique_ptr needs the complete type to
// delete it.
CostReference::~CostReference() = default;

const KsgKfRow* CostReference::kf(const QString& ksg, const QDate& date)
{
    if (!m_tables->kf)
        m_tables->kf = byKey(m_source->ksgRows(), [](const KsgKfRow& r) { return r.ksg; });
    // Only the asked key is right-trimmed here; the row keys are whatever ksg::codeOf gave at load
    // time.
    return firstValid(*m_tables->kf, ksg::rtrimmed(ksg), date);
}

const KsgShareRow* CostReference::share(const QString& ksg, const QDate& date)
{
    if (!m_tables->shares)
        m_tables->shares = byKey(m_source->shareRows(), [](const KsgShareRow& r) { return r.ksg; });
    return firstValid(*m_tables->shares, ksg::rtrimmed(ksg), date);
}

const LpuLevelRow* CostReference::level(const QString& lpu, const QDate& date)
{
    if (!m_tables->levels)
        m_tables->levels = byKey(m_source->levelRows(), [](const LpuLevelRow& r) { return r.lpu; });
    return firstValid(*m_tables->levels, ksg::rtrimmed(lpu), date);
}

namespace {

template <typename Row>
bool anyValid(const QHash<QString, std::vector<Row>>& rows, const QDate& date)
{
    for (const std::vector<Row>& key : rows)
        for (const Row& r : key)
            if (r.valid.contains(date))
                return true;
    return false;
}

} // namespace

bool CostReference::anyKf(const QDate& date)
{
    // The empty key is only a way to make kf() load the table; its result is ignored. anyValid
    // then scans every row of every key.
    kf(QString(), date);  // loads the table
    return anyValid(*m_tables->kf, date);
}

bool CostReference::anyLevel(const QDate& date)
{
    // Loads spr_ksg_lpu_levels in the same way before scanning it.
    level(QString(), date);
    return anyValid(*m_tables->levels, date);
}

const LpuProfileLevelRow* CostReference::profileLevel(const QString& lpu, const QString& prof, const QDate& date)
{
    if (!m_tables->profileLevels)
        m_tables->profileLevels = byKey(m_source->profileLevelRows(), [](const LpuProfileLevelRow& r) {
            // The key joins organisation and profile with a slash, and the lookup below builds the
            // same key from the trimmed parts.
            return r.lpu + QLatin1Char('/') + r.prof;
        });
    return firstValid(*m_tables->profileLevels, ksg::rtrimmed(lpu) + QLatin1Char('/') + ksg::rtrimmed(prof), date);
}

bool CostReference::listed(CostCodeTable table, const QString& code)
{
    auto it = m_tables->lists.find(table);
    if (it == m_tables->lists.end())
        it = m_tables->lists.emplace(table, ksg::setOf(m_source->codes(table))).first;
    return it->second.contains(ksg::rtrimmed(code));
}

const CountKoefRow* CostReference::ageRow(int age, const QDate& date)
{
    // Kept as a plain vector and scanned in order on every call.
    if (!m_tables->ages)
        m_tables->ages = m_source->ageRows();
    return firstCovering(*m_tables->ages, age, date);
}

const CountKoefRow* CostReference::reanimationRow(int days, const QDate& date)
{
    if (!m_tables->reanimation)
        m_tables->reanimation = m_source->reanimationRows();
    return firstCovering(*m_tables->reanimation, days, date);
}

// The reference stays usable across later calls, because std::map nodes do not move when other
// tables are inserted and no entry is ever removed.
const std::vector<SurgeryPairRow>& CostReference::surgeryPairs(SurgeryPairTable table)
{
    auto it = m_tables->pairs.find(table);
    if (it == m_tables->pairs.end())
        it = m_tables->pairs.emplace(table, m_source->surgeryPairs(table)).first;
    return it->second;
}

} // namespace taven
