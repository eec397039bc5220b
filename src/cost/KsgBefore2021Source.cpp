/*
 * Reads the pre-2021 reference tables: ksg_iskl exemptions, spr_ksg_tar tariff rows and three
 * service-code tables, from the database or from memory. KsgBefore2021Lookups loads each table
 * from its source on the first query, keeps it for its own lifetime and filters the rows by KSG
 * code, level and date. The row pointers it returns point into that cache.
 */
#include "cost/KsgBefore2021Source.h"
#include "cost/ReferenceRows.h"

#include "data/Sql.h"
#include "ksg/KsgClasses.h"

#include <stdexcept>

namespace taven {

namespace {

using reference::decimalOf;

const char* serviceCodeSql(ServiceCodeTable table)
{
    // Each enumerator has its statement; the throw is reached only by a value outside the
    // enumeration.
    switch (table) {
    case ServiceCodeTable::RepeatedService: return "select id from ksg_odnotip";
    case ServiceCodeTable::RepeatedService2017: return "select id from ksg_odnotip2017";
    case ServiceCodeTable::Rehabilitation: return "select cod from spr_oper_reab";
    }
    throw std::logic_error("service-code table without a statement");
}

} // namespace

std::vector<KsgExemptRow> SqlKsgBefore2021Source::exemptRows()
{
    QSqlQuery q = sql::run(m_db, QStringLiteral("select ksg, summa, date_begin, date_end from ksg_iskl"));
    std::vector<KsgExemptRow> rows;
    // Rows without a KSG are skipped; the other columns are converted as they stand, nulls
    // included.
    while (q.next())
        if (!q.value(0).isNull())
            rows.push_back({ksg::codeOf(q.value(0)), decimalOf(q.value(1)),
                            {sql::dateOf(q.value(2)), sql::dateOf(q.value(3))}});
    return rows;
}

std::vector<KsgTariffTableRow> SqlKsgBefore2021Source::tariffTableRows()
{
    QSqlQuery q =
        sql::run(m_db, QStringLiteral("select ksg, lpulevel, date_begin, date_end, st, summa from spr_ksg_tar"));
    std::vector<KsgTariffTableRow> rows;
    while (q.next())
        if (!q.value(0).isNull() && !q.value(1).isNull())
            rows.push_back({ksg::codeOf(q.value(0)), ksg::codeOf(q.value(1)),
                            {sql::dateOf(q.value(2)), sql::dateOf(q.value(3))}, sql::intOf(q.value(4)),
                            decimalOf(q.value(5))});
    return rows;
}

QStringList SqlKsgBefore2021Source::serviceCodes(ServiceCodeTable table)
{
    QSqlQuery q = sql::run(m_db, QString::fromLatin1(serviceCodeSql(table)));
    QStringList out;
    while (q.next())
        if (!q.value(0).isNull())
            out << ksg::codeOf(q.value(0));
    return out;
}

QStringList MemoryKsgBefore2021Source::serviceCodes(ServiceCodeTable table)
{
    const auto it = codes.find(table);
    // A table with no codes given gives an empty list, so listed answers false for it.
    return it == codes.end() ? QStringList() : it->second;
}

KsgBefore2021Lookups::KsgBefore2021Lookups(std::shared_ptr<KsgBefore2021Source> source) : m_source(std::move(source))
{
    // A null source is refused here, so the lookups can use m_source without further checks.
    if (!m_source)
        throw std::logic_error("KsgBefore2021Lookups needs a source");
}

std::vector<const KsgExemptRow*> KsgBefore2021Lookups::exempt(const QString& ksg, const QDate& date)
{
    // Loaded once; an empty table, once loaded, is not read again.
    if (!m_exempt)
        m_exempt = m_source->exemptRows();
    // Only trailing blanks are dropped from the asked code; every row valid at the date is
    // returned, so several exemptions can match.
    const QString code = ksg::rtrimmed(ksg);
    std::vector<const KsgExemptRow*> out;
    for (const KsgExemptRow& r : *m_exempt)
        if (r.ksg == code && r.valid.contains(date))
            out.push_back(&r);
    return out;
}

std::vector<const KsgTariffTableRow*> KsgBefore2021Lookups::tariffTable(const QString& ksg, const QString& level,
                                                                        const QDate& date)
{
    if (!m_tariffTable)
        m_tariffTable = m_source->tariffTableRows();
    const QString code = ksg::rtrimmed(ksg);
    std::vector<const KsgTariffTableRow*> out;
    for (const KsgTariffTableRow& r : *m_tariffTable)
        if (r.ksg == code && r.level == level && r.valid.contains(date))
            out.push_back(&r);
    return out;
}

bool KsgBefore2021Lookups::listed(ServiceCodeTable table, const QString& code)
{
    auto it = m_codes.find(table);
    if (it == m_codes.end())
        it = m_codes.emplace(table, ksg::setOf(m_source->serviceCodes(table))).first;
    return it->second.contains(ksg::rtrimmed(code));
}

} // namespace taven
