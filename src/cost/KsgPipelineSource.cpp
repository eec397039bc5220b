/*
 * Reads what the KSG pipelines need from the database and keeps the reference tables once read.
 * SqlKsgPipelineSource fills two key-sliced readers, for the cases' services and drug schemes,
 * through readAhead, and serves each case from them. It runs held, per-case queries for
 * chemotherapy counts and drug days, and reads whole reference tables on every call.
 * KsgPipelineLookups wraps any source and builds each set or map on first use, keeping it for its
 * own lifetime.
 */
#include "cost/KsgPipelineSource.h"

#include "data/KeySlices.h"
#include "ksg/KsgClasses.h"

namespace taven {

namespace {

// Each list once, found through the case's movements (an "in" subquery
// would scan every service of the database). Both read a range of case keys,
// the key first.
const char* const ServicesSql =
    "select l.indef, o.id, o.nomk_id, o.data_oper from (select distinct pc.indef, pc.oper_list_id from pacmov pc "
    "where %1) l join operlist o on o.id = l.oper_list_id";
const char* const SchemesSql =
    "select distinct pv.indef, z.code_sh from zno_lek_pr z, pacmov pv where %1 and z.id_poly = pv.onk_sl_list";

// Column 0 is the case key, so the service's id, nomenclature code and date sit in columns 1 to 3.
CaseService serviceOf(const QSqlQuery& q)
{
    return {sql::intOf(q.value(1)), ksg::codeOf(q.value(2)), sql::dateOf(q.value(3))};
}

// A scheme code; null for none.
QVariant schemeOf(const QSqlQuery& q)
{
    return q.value(1);
}

// The drugs the scheme lists, given on the case's movements of that scheme.
const char* const ChemoCountSql =
    "select count(distinct z.date_inj), max(s.kol_vo_dn) from pacient pa "
    "join pacmov p on p.indef = pa.indef "
    "join zno_lek_pr z on z.id_poly = p.onk_sl_list "
    "join spr_sh_012021 s on s.cod = p.sh "
    "join spr_n021 n on n.code_sh = p.sh and '0' || n.id_lekp = '0' || z.regnum "
    "where pa.indef = ? and pa.lpu = ? and p.sh = ?";
// One row per drug registration number with its distinct injection dates; rows with a null number
// are dropped when read.
const char* const DrugDaysSql =
    "select z.regnum, count(distinct z.date_inj) from pacient pa "
    "join pacmov p on p.indef = pa.indef "
    "join zno_lek_pr z on z.id_poly = p.onk_sl_list "
    "where pa.indef = ? and pa.lpu = ? group by z.regnum";

} // namespace

// Each reader is given the case-key column under its own query's alias, pc.indef or pv.indef.
SqlKsgPipelineSource::SqlKsgPipelineSource(QSqlDatabase db)
    : m_db(db), m_services(db, QString::fromLatin1(ServicesSql), QStringLiteral("pc.indef"), serviceOf),
      m_schemes(db, QString::fromLatin1(SchemesSql), QStringLiteral("pv.indef"), schemeOf)
{
}

SqlKsgPipelineSource::~SqlKsgPipelineSource() = default;

void SqlKsgPipelineSource::readAhead(std::span<const qint64> keys)
{
    // The keys are sorted once, and both readers get the same sorted list.
    const std::vector<qint64> sorted = sql::sortedKeys(keys);
    m_services.readAhead(sorted);
    m_schemes.readAhead(sorted);
}

std::vector<CaseService> SqlKsgPipelineSource::services(int indef)
{
    return m_services.rows(indef);
}

QStringList SqlKsgPipelineSource::drugSchemes(int indef)
{
    QStringList out;
    // A null scheme, a case movement with none, adds nothing, so a case without schemes gives an
    // empty list.
    for (const QVariant& scheme : m_schemes.rows(indef))
        if (!scheme.isNull())
            out << ksg::codeOf(scheme);
    return out;
}

ChemoCount SqlKsgPipelineSource::chemoCount(const CaseKey& key, const QString& scheme)
{
    // The prepared statement is held in m_chemoCount across calls; with no result row the default
    // ChemoCount is returned.
    QSqlQuery& q = sql::prepareOnce(m_chemoCount, m_db, ChemoCountSql).run({key.indef, key.lpu, scheme});
    ChemoCount c;
    if (q.next())
        c = {sql::intOf(q.value(0)), sql::intOf(q.value(1))};
    // The held query is finished so that its result set is released before the next case runs it.
    q.finish();
    return c;
}

std::vector<std::pair<QString, int>> SqlKsgPipelineSource::drugDays(const CaseKey& key)
{
    QSqlQuery& q = sql::prepareOnce(m_drugDays, m_db, DrugDaysSql).run({key.indef, key.lpu});
    std::vector<std::pair<QString, int>> rows;
    while (q.next())
        if (!q.value(0).isNull())
            rows.emplace_back(ksg::codeOf(q.value(0)), sql::intOf(q.value(1)));
    q.finish();
    return rows;
}

QStringList SqlKsgPipelineSource::sameTypeServices()
{
    // Each call queries again; KsgPipelineLookups reads it once.
    QSqlQuery q = sql::run(m_db, QStringLiteral("select id from ksg_odnotip"));
    QStringList out;
    while (q.next())
        if (!q.value(0).isNull())
            out << ksg::codeOf(q.value(0));
    return out;
}

std::vector<std::pair<QString, int>> SqlKsgPipelineSource::repeatKinds()
{
    QSqlQuery q = sql::run(m_db, QStringLiteral("select id, state from ksg_odnotip2022"));
    std::vector<std::pair<QString, int>> rows;
    while (q.next())
        if (!q.value(0).isNull() && !q.value(1).isNull())
            rows.emplace_back(ksg::codeOf(q.value(0)), sql::intOf(q.value(1)));
    return rows;
}

QStringList SqlKsgPipelineSource::surgicalKsgs(SurgicalTable table)
{
    QSqlQuery q = sql::run(m_db, QStringLiteral("select ksg from %1").arg(QLatin1String(surgicalTableName(table))));
    QStringList out;
    while (q.next())
        if (!q.value(0).isNull())
            out << ksg::codeOf(q.value(0));
    return out;
}

std::vector<DialysisPrice> SqlKsgPipelineSource::dialysisPrices()
{
    QSqlQuery q = sql::run(m_db, QStringLiteral("select cod, summa, date_begin, date_end from spr_oper_dializ"));
    std::vector<DialysisPrice> rows;
    while (q.next())
        if (!q.value(0).isNull() && !q.value(1).isNull())
            rows.push_back({ksg::codeOf(q.value(0)), Decimal::fromDouble(q.value(1).toDouble()),
                            {sql::dateOf(q.value(2)), sql::dateOf(q.value(3))}});
    return rows;
}

QStringList MemoryKsgPipelineSource::surgicalKsgs(SurgicalTable table)
{
    const auto it = surgical.find(table);
    // A table with no entry gives an empty list, so every surgical test against it is false.
    return it == surgical.end() ? QStringList() : it->second;
}

KsgPipelineLookups::KsgPipelineLookups(std::shared_ptr<KsgPipelineSource> source) : m_source(std::move(source))
{
    // Every lookup calls the source, so a null one is refused here rather than on first use.
    if (!m_source)
        throw std::logic_error("KsgPipelineLookups needs a source");
}

QSet<int> KsgPipelineLookups::repeatKinds(const QString& code)
{
    if (!m_repeat) {
        QHash<QString, QSet<int>> kinds;
        // Codes with several states keep them all; duplicate rows collapse in the set.
        for (const auto& [id, state] : m_source->repeatKinds())
            kinds[id].insert(state);
        m_repeat = std::move(kinds);
    }
    // A code absent from the table gives an empty set.
    return m_repeat->value(code);
}

bool KsgPipelineLookups::sameType(const QString& code)
{
    if (!m_sameType)
        m_sameType = ksg::setOf(m_source->sameTypeServices());
    return m_sameType->contains(code);
}

bool KsgPipelineLookups::surgical(SurgicalTable table, const QString& ksg)
{
    auto it = m_surgical.find(table);
    if (it == m_surgical.end())
        it = m_surgical.emplace(table, ksg::setOf(m_source->surgicalKsgs(table))).first;
    // The KSG is right-trimmed before the test, so trailing spaces in the argument do not change
    // the answer.
    return it->second.contains(ksg::rtrimmed(ksg));
}

std::vector<Decimal> KsgPipelineLookups::dialysisPrices(const QString& code, const QDate& date)
{
    if (!m_dialysis) {
        QHash<QString, std::vector<DialysisPrice>> byCode;
        for (DialysisPrice& p : m_source->dialysisPrices())
            byCode[p.code].push_back(std::move(p));
        m_dialysis = std::move(byCode);
    }
    std::vector<Decimal> out;
    const auto it = m_dialysis->constFind(code);
    if (it != m_dialysis->constEnd())
        for (const DialysisPrice& p : *it)
            if (p.valid.contains(date))
                out.push_back(p.summa);
    return out;
}

} // namespace taven
