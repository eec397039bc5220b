#include "ksg/KsgReference.h"

#include "ksg/KsgClasses.h"
#include "ksg/KsgError.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>

namespace taven {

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
    return !isNull(f) && text(f).compare(value, Qt::CaseInsensitive) == 0;
}

KsgGroupingTable::KsgGroupingTable(std::vector<KsgGroupingRule> rules) : rules_(std::move(rules))
{
    for (int i = 0; i < static_cast<int>(rules_.size()); ++i) {
        const KsgGroupingRule& r = rules_[static_cast<size_t>(i)];
        if (!r.isNull(KsgGroupingRule::Mkb))
            byMkb_[r.mkb].push_back(i);
        if (!r.isNull(KsgGroupingRule::NomkId))
            byNomk_[r.nomkId].push_back(i);
        if (!r.isNull(KsgGroupingRule::Ksg))
            byKsg_[r.ksg].push_back(i);
        if (!r.isNull(KsgGroupingRule::Sh))
            byShUpper_[r.sh.toUpper()].push_back(i);
    }
}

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
        byKsg_[r.ksg].push_back(std::move(r));
}

namespace {
// date between begin and end, as SQL sees it: a null end or begin holds nothing.
bool validAt(const QDate& begin, const QDate& end, const QDate& date)
{
    return begin.isValid() && end.isValid() && date.isValid() && begin <= date && date <= end;
}
} // namespace

std::optional<double> KsgCoefficientTable::kfAt(const QString& code, const QDate& date) const
{
    const auto it = byKsg_.constFind(code);
    if (it == byKsg_.constEnd())
        return std::nullopt;
    for (const KsgCoefficientRow& r : *it)
        if (validAt(r.dateBegin, r.dateEnd, date))
            return r.kf;
    return std::nullopt;
}

KsgExceptionTable::KsgExceptionTable(std::vector<KsgExceptionRow> rows)
{
    for (KsgExceptionRow& r : rows)
        byKsg_[r.ksgMkb].push_back(std::move(r));
}

std::vector<const KsgExceptionRow*> KsgExceptionTable::rowsAt(const QString& ksg, const QDate& date) const
{
    std::vector<const KsgExceptionRow*> out;
    const auto it = byKsg_.constFind(ksg);
    if (it != byKsg_.constEnd())
        for (const KsgExceptionRow& r : *it)
            if (validAt(r.dateBegin, r.dateEnd, date))
                out.push_back(&r);
    return out;
}

KsgPolytraumaTable::KsgPolytraumaTable(std::vector<KsgPolytraumaRow> rows)
{
    for (const KsgPolytraumaRow& r : rows)
        byMkb_[r.mkb].push_back(r.obl);
}

std::vector<int> KsgPolytraumaTable::regions(const QStringList& diagnoses) const
{
    std::vector<int> out;
    for (const QString& mkb : diagnoses) {
        const auto it = byMkb_.constFind(mkb);
        if (it != byMkb_.constEnd())
            out.insert(out.end(), it->begin(), it->end());
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

namespace {

QSqlQuery runQuery(const QSqlDatabase& db, const QString& sql)
{
    if (!db.isValid())
        throw KsgDataError(QStringLiteral("No database connection for the grouping reference tables"));
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(sql))
        throw KsgDataError(q.lastError().text());
    return q;
}

QString textOf(const QVariant& v, unsigned field, unsigned& nulls)
{
    if (v.isNull()) {
        nulls |= field;
        return {};
    }
    return ksg::rtrimmed(v.toString());
}

int intOf(const QVariant& v)
{
    return v.isNull() ? kNullCriterion : v.toInt();
}

} // namespace

const KsgGroupingTable& KsgReferenceCache::groupingTable(const char* table)
{
    const auto it = grouping_.find(table);
    if (it != grouping_.end())
        return it->second;
    QSqlQuery q = runQuery(db_, QStringLiteral("select ksg, mkb, mkb2, mkb3, nomk_id, sh, frakcii, age, sex, "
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
    if (q.lastError().isValid())
        throw KsgDataError(q.lastError().text());
    return grouping_.emplace(table, KsgGroupingTable(std::move(rules))).first->second;
}

const KsgCoefficientTable& KsgReferenceCache::coefficients()
{
    if (!coefficients_) {
        QSqlQuery q = runQuery(db_, QStringLiteral("select ksg, kf, ksg_group, date_begin, date_end from spr_ksg"));
        std::vector<KsgCoefficientRow> rows;
        while (q.next())
            rows.push_back({ksg::rtrimmed(q.value(0).toString()), q.value(1).toDouble(), q.value(2).toInt(),
                            q.value(3).toDate(), q.value(4).toDate()});
        if (q.lastError().isValid())
            throw KsgDataError(q.lastError().text());
        coefficients_.emplace(std::move(rows));
    }
    return *coefficients_;
}

const KsgExceptionTable& KsgReferenceCache::exceptions()
{
    if (!exceptions_) {
        // In a fixed order: the walk over a KSG's pairs stops at the first
        // partner found, so its outcome must not depend on how the rows lie.
        QSqlQuery q = runQuery(db_, QStringLiteral("select ksg_mkb, ksg_nomk, date_begin, date_end from "
                                                   "spr_ksg_exception order by ksg_mkb, ksg_nomk, date_begin, "
                                                   "date_end"));
        std::vector<KsgExceptionRow> rows;
        while (q.next())
            rows.push_back({ksg::rtrimmed(q.value(0).toString()), ksg::rtrimmed(q.value(1).toString()),
                            q.value(2).toDate(), q.value(3).toDate()});
        if (q.lastError().isValid())
            throw KsgDataError(q.lastError().text());
        exceptions_.emplace(std::move(rows));
    }
    return *exceptions_;
}

const KsgPolytraumaTable& KsgReferenceCache::polytrauma()
{
    if (!polytrauma_) {
        QSqlQuery q = runQuery(db_, QStringLiteral("select mkb, obl from spr_ksg_politravma"));
        std::vector<KsgPolytraumaRow> rows;
        while (q.next())
            if (!q.value(0).isNull() && !q.value(1).isNull())
                rows.push_back({ksg::rtrimmed(q.value(0).toString()), q.value(1).toInt()});
        if (q.lastError().isValid())
            throw KsgDataError(q.lastError().text());
        polytrauma_.emplace(std::move(rows));
    }
    return *polytrauma_;
}

void KsgReferenceCache::setGroupingTable(const char* table, std::vector<KsgGroupingRule> rules)
{
    grouping_.insert_or_assign(table, KsgGroupingTable(std::move(rules)));
}

void KsgReferenceCache::setCoefficients(std::vector<KsgCoefficientRow> rows)
{
    coefficients_.emplace(std::move(rows));
}

void KsgReferenceCache::setExceptions(std::vector<KsgExceptionRow> rows)
{
    exceptions_.emplace(std::move(rows));
}

void KsgReferenceCache::setPolytrauma(std::vector<KsgPolytraumaRow> rows)
{
    polytrauma_.emplace(std::move(rows));
}

void KsgReferenceCache::clear()
{
    grouping_.clear();
    coefficients_.reset();
    exceptions_.reset();
    polytrauma_.reset();
}

} // namespace taven
