/*
 * The row rules of the walks of 2019 to 2021, as free functions over one database connection.
 * goesToFirstList sorts a movement's KSG into a list from the leading movement alone.
 * applyDrugSchemeRule rewrites an "st36.003" grouper result from the drug injections of a list
 * key. chooseBestKsg picks the best SPR_KSG row of a code list, and appendCovidSubCodes uses it
 * with the base-code filter to find the base code that covidSubCodes expands from the case's
 * movements. The only state the functions share is the two static code sets.
 */
#include "ksg/Walk2019_2021.h"

#include "ksg/KsgClasses.h"
#include "ksg/KsgError.h"
#include "ksg/KsgSqlHelpers.h"

#include <QSqlQuery>

namespace taven::walk2019_2021 {

namespace {

// The grouper result that starts the drug-scheme rule; the 2021 fallback compares against it again
// after the schemes are applied.
const QString kDrugKsg = QStringLiteral("st36.003");

// A list key as a bound value: a key that could not be read is a null.
QVariant keyValue(const QVariant& key)
{
    // An unread or null key is bound as a typed null int. In SQL "id_poly = null" is never true,
    // so the drug query then yields no rows.
    if (!key.isValid() || key.isNull())
        return QVariant(QMetaType::fromType<int>());
    return key;
}

} // namespace

const QSet<QString>& rehabilitationKsgs2019()
{
    // Built once, on the first call, as a function-local static.
    static const QSet<QString> codes = ksg::setOf(ksg::codeRun(QStringLiteral("st37."), 1, 7) +
                                             ksg::codeRun(QStringLiteral("st37."), 11, 23) +
                                             QStringList{QStringLiteral("st36.016")});
    return codes;
}

bool goesToFirstList(const QString& movProf, const QString& mkbClass, const QString& leadingProfile,
                     const QString& leadingClass, const QString& leadingKsg, bool exclusionFlag)
{
    // Example: the movement shares the leading profile, but the leading KSG is in the
    // rehabilitation set. The first clause then fails, and only the exclusion flag can still send
    // the KSG to the first list.
    if ((movProf == leadingProfile || mkbClass == leadingClass) && !rehabilitationKsgs2019().contains(leadingKsg))
        return true;
    return exclusionFlag;
}

void applyDrugSchemeRule(KsgGrouper& grouper, KsgPeriod period, const QSqlDatabase& db, const QVariant& onkSlList)
{
    const bool of2020 = period == KsgPeriod::P012020 || period == KsgPeriod::P042020;
    const bool of2021 = period == KsgPeriod::P012021 || period == KsgPeriod::P072021;
    // Example: P042020 with the grouper at "st36.003" goes on. P012019, or any other result,
    // returns with the grouper untouched.
    if ((!of2020 && !of2021) || grouper.GetKSG() != kDrugKsg)
        return;

    QSqlQuery drugs(db);
    // Rows are grouped by regnum, so each distinct drug comes once with its number of injections.
    ksg::runSql(drugs, QStringLiteral("select regnum, count(*) from zno_lek_pr where id_poly = ? group by regnum"),
                {keyValue(onkSlList)});
    QSqlQuery schemes(db);
    while (drugs.next()) {
        if (drugs.value(0).isNull())
            continue;
        // spr_ksg_lek numbers the drugs as whole numbers; any other text
        // names none of them.
        bool ok = false;
        // Example: " 12 " trims to 12. "12a" fails the conversion and is skipped, as a null regnum
        // is above.
        const int regnum = drugs.value(0).toString().trimmed().toInt(&ok);
        if (!ok)
            continue;
        // One query object is re-run for each drug. Every matching row calls SetKSG, so the last
        // row read over all drugs wins; the query has no order by.
        ksg::runSql(schemes, QStringLiteral("select ksg from spr_ksg_lek where id_lek = ? and kol_vo = ?"),
                    {regnum, drugs.value(1).toInt()});
        while (schemes.next())
            grouper.SetKSG(ksg::rtrimmed(schemes.value(0).toString()));
    }
    // In 2020 an unmatched "st36.003" stays as it is; only 2021 falls back.
    if (of2021 && grouper.GetKSG() == kDrugKsg)
        grouper.SetKSG(QStringLiteral("st36.003.018"));
}

const QSet<QString>& covidBaseCodes()
{
    static const QSet<QString> codes = {
        QStringLiteral("st23.004"),   QStringLiteral("st12.013"),   QStringLiteral("st12.013.0"),
        QStringLiteral("st12.008"),   QStringLiteral("st12.009"),   QStringLiteral("st12.008.0"),
        QStringLiteral("st12.009.0"), QStringLiteral("st36.004"),
    };
    return codes;
}

QString chooseBestKsg(const QSqlDatabase& db, const QStringList& codes, const std::optional<QDate>& date,
                      BaseCodes base)
{
    QStringList listed = codes;
    // "0" always joins the list (duplicates removed), so its SPR_KSG row competes with the codes
    // unless the filter drops it. "0" is no base code, so Only drops it.
    listed << QStringLiteral("0");
    listed.removeDuplicates();
    QVariantList values;
    for (const QString& code : listed) {
        const bool isBase = covidBaseCodes().contains(code);
        if ((base == BaseCodes::Only && !isBase) || (base == BaseCodes::Without && isBase))
            continue;
        values << code;
    }
    // Example: Only on a list with no base code leaves nothing to bind. The function returns ""
    // without querying.
    if (values.isEmpty())
        return {};
    // The placeholders count only the codes. The date is appended after them, so the binding order
    // matches the SQL.
    QString sql =
        QStringLiteral("select first 1 ksg from spr_ksg where ksg in (%1)").arg(ksg::placeholders(values.size()));
    if (date) {
        sql += QStringLiteral(" and ? between date_begin and date_end");
        values << *date;
    }
    // Highest kf first, a null kf last; equal kf falls to the lower ksg_group.
    sql += QStringLiteral(" order by kf desc nulls last, ksg_group nulls last");
    QSqlQuery q(db);
    ksg::runSql(q, sql, values);
    // Trailing spaces of the stored code are cut; no row gives "".
    return q.next() ? ksg::rtrimmed(q.value(0).toString()) : QString();
}

QStringList covidSubCodes(const QSqlDatabase& db, int indef, const QString& b)
{
    // An empty or non-base code returns no sub-codes and runs no query.
    if (!covidBaseCodes().contains(b))
        return {};
    const QString notBeds = QStringLiteral("90");
    // True when the query yields at least one row.
    auto exists = [&](const QString& sql, const QVariantList& values) {
        QSqlQuery q(db);
        ksg::runSql(q, sql, values);
        return q.next();
    };
    auto u07 = [&] {
        return exists(QStringLiteral("select first 1 1 from pacmov p join mkb_list l on l.id = p.mkb_list_id "
                                     "where p.indef = ? and p.prof <> ? and l.mkb in (?, ?)"),
                      {indef, notBeds, QStringLiteral("U07.1"), QStringLiteral("U07.2")});
    };
    auto shPresent = [&](const QStringList& schemes) {
        QVariantList values{indef, notBeds};
        for (const QString& s : schemes)
            values << s;
        return exists(QStringLiteral("select first 1 1 from pacmov where indef = ? and prof <> ? and sh in (%1)")
                          .arg(ksg::placeholders(schemes.size())),
                      values);
    };
    // st12.008 and st12.009 by the tests the movements had.
    auto byTests = [&](const QString& code) {
        // The groups are tried in order. A case with both a "PCR3" and a "PCR1KT/R" movement gets
        // ".1".
        if (shPresent({QStringLiteral("PCR3"), QStringLiteral("Prpn"), QStringLiteral("PCR1+Prpn"),
                       QStringLiteral("PCR2+Prpn")}))
            return code + QStringLiteral(".1");
        if (shPresent({QStringLiteral("PCR1KT/R")}))
            return code + QStringLiteral(".2");
        return code + QStringLiteral(".3");
    };

    if (b == QLatin1String("st12.013"))
        return u07() ? QStringList{QStringLiteral("st12.013.3"), QStringLiteral("st12.013.2")}
                     : QStringList{QStringLiteral("st12.013.3")};
    if (b == QLatin1String("st12.013.0"))
        return u07() ? QStringList{QStringLiteral("st12.013.3"), QStringLiteral("st12.013.1")}
                     : QStringList{QStringLiteral("st12.013.3")};
    if (b == QLatin1String("st23.004"))
        return {u07() ? QStringLiteral("st23.004.1") : QStringLiteral("st23.004.2")};
    if (b == QLatin1String("st36.004"))
        return {shPresent({QStringLiteral("PCR")}) ? QStringLiteral("st36.004.1") : QStringLiteral("st36.004.2")};
    // Example: "st12.009.0" gives "st12.009". A ".0" base goes straight to the tests. Plain
    // "st12.009" without U07 gives "st12.009.4".
    const QString code = b.left(8); // st12.008 or st12.009
    if (b.endsWith(QLatin1String(".0")))
        return {byTests(code)};
    return {u07() ? byTests(code) : code + QStringLiteral(".4")};
}

void appendCovidSubCodes(const QSqlDatabase& db, int indef, QStringList& list)
{
    // With no date the best base code is chosen regardless of validity. When the list holds none,
    // "" yields no sub-codes and the list is unchanged.
    list += covidSubCodes(db, indef, chooseBestKsg(db, list, std::nullopt, BaseCodes::Only));
}

} // namespace taven::walk2019_2021
