/*
 * Reads the grouping reference tables from the database and indexes them for lookup by code. Each
 * KsgReferenceCache accessor runs its query only on the first call, trims trailing spaces from
 * text columns, and keeps the built table until clear(). A missing connection or a failed read
 * throws KsgDataError. The set* methods put prepared rows in place of a read. ksgReferenceOf hands
 * out one shared cache per generation of the data module's reference data, and
 * readKsgReferenceAnew calls changed() before asking for it.
 */
#include "ksg/KsgReference.h"

#include "ksg/KsgClasses.h"
#include "data/DM.h"
#include "data/Sql.h"
#include "ksg/KsgError.h"
#include "ksg/KsgSqlHelpers.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSet>
#include <QVariant>

#include <algorithm>

namespace taven {

// Maps a field selector to its text member; the return after the switch is reached only for a
// value outside the listed fields, and it gives the KSG.
const QString& KsgGroupingRule::text(Field f) const
{
    switch (f) {
    case Ksg: return ksg;
    case Mkb: return mkb;
    case Mkb2: return mkb2;
    case Mkb3: return mkb3;
    case NomkId: return nomkId;
    case Sh: return sh;
    case Frakcii: return frakcii;
    }
    return ksg;
}

bool KsgGroupingRule::isIgnoringCase(Field f, const QString& value) const
{
    // A null field never matches, not even an empty value, because isNull is checked before the
    // case-insensitive compare.
    return !isNull(f) && text(f).compare(value, Qt::CaseInsensitive) == 0;
}

// Each index holds positions into m_rules in ascending order, so a lookup yields matching rules in
// table order. A rule enters an index only when its key columns are not null. The scheme indexes
// also need a diagnosis. The no-operation indexes take only rules whose operation field is blank.
// The upper-case twins key the scheme upper-cased, so a caller with an upper-cased scheme finds it
// whatever its stored case.
KsgGroupingTable::KsgGroupingTable(std::vector<KsgGroupingRule> rules) : m_rules(std::move(rules))
{
    for (int i = 0; i < static_cast<int>(m_rules.size()); ++i) {
        const KsgGroupingRule& r = m_rules[static_cast<size_t>(i)];
        if (!r.isNull(KsgGroupingRule::Mkb))
            m_byMkb[r.mkb].push_back(i);
        if (!r.isNull(KsgGroupingRule::NomkId))
            m_byNomk[r.nomkId].push_back(i);
        if (!r.isNull(KsgGroupingRule::Ksg))
            m_byKsg[r.ksg].push_back(i);
        if (!r.isNull(KsgGroupingRule::Sh) && !r.isNull(KsgGroupingRule::Mkb)) {
            m_byMkbSh[pair(r.mkb, r.sh)].push_back(i);
            m_byMkbShUpper[pair(r.mkb, r.sh.toUpper())].push_back(i);
            if (r.blank(KsgGroupingRule::NomkId)) {
                m_byMkbShNoOperation[pair(r.mkb, r.sh)].push_back(i);
                m_byMkbShUpperNoOperation[pair(r.mkb, r.sh.toUpper())].push_back(i);
            }
        }
    }
}

// The span points into the index's own vector, so it stays usable only while the table is neither
// changed nor destroyed; an unknown key gives an empty span.
std::span<const int> KsgGroupingTable::find(const Index& index, const QString& key)
{
    const auto it = index.constFind(key);
    if (it == index.constEnd())
        return {};
    return std::span<const int>(it->data(), it->size());
}

KsgCoefficientTable::KsgCoefficientTable(std::vector<KsgCoefficientRow> rows)
{
    for (KsgCoefficientRow& r : rows)
        m_byKsg[r.ksg].push_back(std::move(r));
}

namespace {
// date between begin and end, as SQL sees it: a null end or begin holds nothing.
bool validAt(const QDate& begin, const QDate& end, const QDate& date)
{
    // Both ends are inclusive: a row from 01.01 to 31.12 holds both of those days.
    return begin.isValid() && end.isValid() && date.isValid() && begin <= date && date <= end;
}
} // namespace

// Gives the kf of the first row of the code whose window holds the date; with overlapping windows
// the earlier stored row wins. An unknown code or no matching window gives nullopt.
std::optional<double> KsgCoefficientTable::kfAt(const QString& code, const QDate& date) const
{
    const auto it = m_byKsg.constFind(code);
    if (it == m_byKsg.constEnd())
        return std::nullopt;
    for (const KsgCoefficientRow& r : *it)
        if (validAt(r.dateBegin, r.dateEnd, date))
            return r.kf;
    return std::nullopt;
}

// Keeps the row that sorts first under before(). Without a date, every row of a code competes;
// with a date, only rows valid on it. Since before() is strict, a tie keeps the row met first.
// Example: st1 with kf 1.2 and group 5 against st2 with kf 1.2 and group 3: kf ties, so st2 wins
// by its lower group and "st2" is returned.
std::optional<QString> KsgCoefficientTable::best(const QStringList& codes, const std::optional<QDate>& date) const
{
    const KsgCoefficientRow* best = nullptr;
    // Higher kf first, then the lower group; a null sorts after every value.
    auto before = [](const KsgCoefficientRow& a, const KsgCoefficientRow& b) {
        if (a.kfNull != b.kfNull)
            return !a.kfNull;
        if (!a.kfNull && a.kf != b.kf)
            return a.kf > b.kf;
        if (a.ksgGroupNull != b.ksgGroupNull)
            return !a.ksgGroupNull;
        return !a.ksgGroupNull && a.ksgGroup < b.ksgGroup;
    };
    QSet<QString> seen;
    for (const QString& code : codes) {
        // A code listed twice is scanned once.
        if (seen.contains(code))
            continue;
        seen.insert(code);
        const auto it = m_byKsg.constFind(code);
        if (it == m_byKsg.constEnd())
            continue;
        for (const KsgCoefficientRow& r : *it)
            if ((!date || validAt(r.dateBegin, r.dateEnd, *date)) && (!best || before(r, *best)))
                best = &r;
    }
    if (!best)
        return std::nullopt;
    return best->ksg;
}

KsgExceptionTable::KsgExceptionTable(std::vector<KsgExceptionRow> rows)
{
    for (KsgExceptionRow& r : rows)
        m_byKsg[r.ksgMkb].push_back(std::move(r));
}

// The pointers refer into the table's storage. Rows come in stored order, which after a database
// read is the query's order by.
std::vector<const KsgExceptionRow*> KsgExceptionTable::rowsAt(const QString& ksg, const QDate& date) const
{
    std::vector<const KsgExceptionRow*> out;
    const auto it = m_byKsg.constFind(ksg);
    if (it != m_byKsg.constEnd())
        for (const KsgExceptionRow& r : *it)
            if (validAt(r.dateBegin, r.dateEnd, date))
                out.push_back(&r);
    return out;
}

KsgPolytraumaTable::KsgPolytraumaTable(std::vector<KsgPolytraumaRow> rows)
{
    // Each diagnosis keeps every region of its rows, duplicates included; regions() removes them.
    for (const KsgPolytraumaRow& r : rows)
        m_byMkb[r.mkb].push_back(r.obl);
}

// Gathers the regions of all diagnoses, then sorts and drops repeats. Diagnoses giving regions 3,
// 1 and 3 yield {1, 3}, so the size counts distinct regions.
std::vector<int> KsgPolytraumaTable::regions(const QStringList& diagnoses) const
{
    std::vector<int> out;
    for (const QString& mkb : diagnoses) {
        const auto it = m_byMkb.constFind(mkb);
        if (it != m_byMkb.constEnd())
            out.insert(out.end(), it->begin(), it->end());
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

bool KsgExclusionRanges::contains(const QString& mkb) const
{
    // With no ranges the answer is false; otherwise the answer is whether any range holds the code
    // as ksg::codeBetween judges it.
    return std::any_of(m_ranges.begin(), m_ranges.end(),
                       [&mkb](const auto& r) { return ksg::codeBetween(mkb, r.first, r.second); });
}

KsgDrugTable::KsgDrugTable(const std::vector<Row>& rows)
{
    for (const Row& r : rows)
        m_byDrug[QStringLiteral("%1/%2").arg(r.idLek).arg(r.count)] << r.ksg;
}

QStringList KsgDrugTable::ksgs(int idLek, int count) const
{
    // A drug and count with no rows gives an empty list.
    return m_byDrug.value(QStringLiteral("%1/%2").arg(idLek).arg(count));
}

namespace {

// The rows of a reference table; a failure is a KsgDataError.
QSqlQuery runQuery(const QSqlDatabase& db, const QString& text)
{
    // An invalid connection fails before any query is run.
    if (!db.isValid())
        throw KsgDataError(QStringLiteral("No database connection for the grouping reference tables"));
    return ksg::reading([&] { return sql::run(db, text); });
}

// Every row read, or the driver's failure.
void finished(const QSqlQuery& q)
{
    // A loop on next() also stops on a driver error, so without this check a failed read would
    // pass as a short table.
    if (q.lastError().isValid())
        throw KsgDataError(q.lastError().text());
}

QString textOf(const QVariant& v, unsigned field, unsigned& nulls)
{
    // A null sets the field's bit in nulls and gives empty text, so a null and an empty value stay
    // apart for isNull.
    if (v.isNull()) {
        nulls |= field;
        return {};
    }
    return ksg::rtrimmed(v.toString());
}

int intOf(const QVariant& v)
{
    // A null number becomes kNullCriterion rather than the 0 that toInt would give.
    return v.isNull() ? kNullCriterion : v.toInt();
}

} // namespace

const KsgGroupingTable& KsgReferenceCache::groupingTable(const char* table)
{
    // A table already read or set is returned without a query.
    const auto it = m_grouping.find(table);
    if (it != m_grouping.end())
        return it->second;
    // The table name goes into the query text as given.
    QSqlQuery q = runQuery(m_db, QStringLiteral("select ksg, mkb, mkb2, mkb3, nomk_id, sh, frakcii, age, sex, "
                                               "duration_of_treatment from %1")
                                    .arg(QLatin1String(table)));
    std::vector<KsgGroupingRule> rules;
    using F = KsgGroupingRule;
    while (q.next()) {
        KsgGroupingRule r;
        r.ksg = textOf(q.value(0), F::Ksg, r.nulls);
        r.mkb = textOf(q.value(1), F::Mkb, r.nulls);
        r.mkb2 = textOf(q.value(2), F::Mkb2, r.nulls);
        r.mkb3 = textOf(q.value(3), F::Mkb3, r.nulls);
        r.nomkId = textOf(q.value(4), F::NomkId, r.nulls);
        r.sh = textOf(q.value(5), F::Sh, r.nulls);
        r.frakcii = textOf(q.value(6), F::Frakcii, r.nulls);
        r.age = intOf(q.value(7));
        r.sex = intOf(q.value(8));
        r.duration = intOf(q.value(9));
        rules.push_back(std::move(r));
    }
    finished(q);
    // The reference stays in m_grouping until clear() or setGroupingTable replaces it.
    return m_grouping.emplace(table, KsgGroupingTable(std::move(rules))).first->second;
}

const KsgCoefficientTable& KsgReferenceCache::coefficients()
{
    if (!m_coefficients) {
        QSqlQuery q = runQuery(m_db, QStringLiteral("select ksg, kf, ksg_group, date_begin, date_end from spr_ksg"));
        std::vector<KsgCoefficientRow> rows;
        while (q.next())
            rows.push_back({ksg::rtrimmed(q.value(0).toString()), q.value(1).toDouble(), q.value(2).toInt(),
                            q.value(3).toDate(), q.value(4).toDate(), q.value(1).isNull(), q.value(2).isNull()});
        finished(q);
        m_coefficients.emplace(std::move(rows));
    }
    return *m_coefficients;
}

const KsgExceptionTable& KsgReferenceCache::exceptions()
{
    if (!m_exceptions) {
        // In a fixed order: the walk over a KSG's pairs stops at the first
        // partner found, so its outcome must not depend on how the rows lie.
        QSqlQuery q = runQuery(m_db, QStringLiteral("select ksg_mkb, ksg_nomk, date_begin, date_end from "
                                                   "spr_ksg_exception order by ksg_mkb, ksg_nomk, date_begin, "
                                                   "date_end"));
        std::vector<KsgExceptionRow> rows;
        while (q.next())
            rows.push_back({ksg::rtrimmed(q.value(0).toString()), ksg::rtrimmed(q.value(1).toString()),
                            q.value(2).toDate(), q.value(3).toDate()});
        finished(q);
        m_exceptions.emplace(std::move(rows));
    }
    return *m_exceptions;
}

const KsgPolytraumaTable& KsgReferenceCache::polytrauma()
{
    if (!m_polytrauma) {
        QSqlQuery q = runQuery(m_db, QStringLiteral("select mkb, obl from spr_ksg_politravma"));
        std::vector<KsgPolytraumaRow> rows;
        while (q.next())
            if (!q.value(0).isNull() && !q.value(1).isNull())
                rows.push_back({ksg::rtrimmed(q.value(0).toString()), q.value(1).toInt()});
        finished(q);
        m_polytrauma.emplace(std::move(rows));
    }
    return *m_polytrauma;
}

const KsgExclusionRanges& KsgReferenceCache::exclusionRanges()
{
    if (!m_exclusionRanges) {
        QSqlQuery q = runQuery(m_db, QStringLiteral("select mkb_ot, mkb_do from spr_mkb_iskl"));
        std::vector<std::pair<QString, QString>> ranges;
        while (q.next())
            if (!q.value(0).isNull() && !q.value(1).isNull())
                ranges.emplace_back(ksg::rtrimmed(q.value(0).toString()), ksg::rtrimmed(q.value(1).toString()));
        finished(q);
        m_exclusionRanges.emplace(std::move(ranges));
    }
    return *m_exclusionRanges;
}

const KsgDrugTable& KsgReferenceCache::drugs()
{
    if (!m_drugs) {
        QSqlQuery q = runQuery(m_db, QStringLiteral("select id_lek, kol_vo, ksg from spr_ksg_lek"));
        std::vector<KsgDrugTable::Row> rows;
        while (q.next())
            if (!q.value(0).isNull() && !q.value(1).isNull())
                rows.push_back({q.value(0).toInt(), q.value(1).toInt(), ksg::rtrimmed(q.value(2).toString())});
        finished(q);
        m_drugs.emplace(rows);
    }
    return *m_drugs;
}

void KsgReferenceCache::setGroupingTable(const char* table, std::vector<KsgGroupingRule> rules)
{
    // Replaces any table read or set earlier under that name.
    m_grouping.insert_or_assign(table, KsgGroupingTable(std::move(rules)));
}

void KsgReferenceCache::setCoefficients(std::vector<KsgCoefficientRow> rows)
{
    m_coefficients.emplace(std::move(rows));
}

void KsgReferenceCache::setExceptions(std::vector<KsgExceptionRow> rows)
{
    m_exceptions.emplace(std::move(rows));
}

void KsgReferenceCache::setExclusionRanges(std::vector<std::pair<QString, QString>> ranges)
{
    m_exclusionRanges = KsgExclusionRanges(std::move(ranges));
}

void KsgReferenceCache::setPolytrauma(std::vector<KsgPolytraumaRow> rows)
{
    m_polytrauma.emplace(std::move(rows));
}

void KsgReferenceCache::clear()
{
    // Each accessor reads its table again on the next call; references handed out earlier no
    // longer refer to live tables.
    m_grouping.clear();
    m_coefficients.reset();
    m_exceptions.reset();
    m_polytrauma.reset();
    m_exclusionRanges.reset();
    m_drugs.reset();
}

namespace {
// The data module's cache of the grouping reference tables.
struct KsgReferenceOfRun {
    // The reference data generation the cache was made for.
    quint64 generation = 0;
    std::shared_ptr<KsgReferenceCache> tables;
};
} // namespace

std::shared_ptr<KsgReferenceCache> ksgReferenceOf(TDM& dm)
{
    // The holder lives in the data module's reference data, one per module.
    KsgReferenceOfRun& run = dm.referenceData.cache<KsgReferenceOfRun>();
    // A new cache over the module's database is made when none exists or the generation has moved
    // on; holders of the old pointer keep the old tables alive.
    if (!run.tables || run.generation != dm.referenceData.generation()) {
        run.tables = std::make_shared<KsgReferenceCache>(dm.database());
        run.generation = dm.referenceData.generation();
    }
    return run.tables;
}

std::shared_ptr<KsgReferenceCache> readKsgReferenceAnew(TDM& dm)
{
    // changed() is called before the lookup, so if it advances the generation, ksgReferenceOf
    // builds a fresh cache that reads every table again.
    dm.referenceData.changed();
    return ksgReferenceOf(dm);
}

} // namespace taven
