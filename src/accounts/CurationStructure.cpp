/*
 * Sums the movement figures of an organisation for each curation group, 1 to 5, and formats one
 * list row from them. readCurationStructure runs one prepared statement five times. It links each
 * movement to the MES row whose validity period covers the discharge date. operator+= lets the
 * caller add the five groups into the total row.
 */
#include "accounts/CurationStructure.h"

#include "accounts/RegistryData.h"
#include "data/Sql.h"

#include <QSqlQuery>

namespace taven {

namespace {

// Rounds half to even at two places, so 12.345 becomes "12.34" and 12.355 becomes "12.36".
QString money(Money m) { return m.roundedHalfToEven(2).toText(2); }

} // namespace

CurationGroupFigures& CurationGroupFigures::operator+=(const CurationGroupFigures& o)
{
    patients += o.patients;
    movements += o.movements;
    bedDays += o.bedDays;
    sum += o.sum;
    st1 += o.st1;
    st2 += o.st2;
    st9 += o.st9;
    st10 += o.st10;
    st14 += o.st14;
    return *this;
}

std::array<CurationGroupFigures, 5> readCurationStructure(const QSqlDatabase& db, const QString& lpu,
                                                          const QDate& from, const QDate& to)
{
    // count(distinct INDEF) counts cases and count(INDEF) counts movements, so one case with three
    // movements in the group gives 1 and 3.
    sql::Statement group(db, QStringLiteral("select count(distinct pm.INDEF), count(pm.INDEF), sum(pm.KDFACT),"
                                            " sum(pm.SUMMA), sum(pm.ST1), sum(pm.ST2), sum(pm.ST9), sum(pm.ST10),"
                                            " sum(pm.ST14) from PACMOV pm join MES_ALL_NEW m on m.MES = pm.MESL"
                                            " where pm.LPU = ? and m.KUR = ? and pm.DATE_OUT between ? and ?"
                                            " and pm.DATE_OUT between m.DATE_BEGIN and m.DATE_END"));
    std::array<CurationGroupFigures, 5> out;
    // Only KUR values 1 to 5 are queried; movements in any other group are not counted.
    for (int k = 1; k <= 5; ++k) {
        QSqlQuery& q = group.run({sql::text(lpu), k, from, to});
        // If a group returns no row, its figures keep their zero defaults.
        if (!q.next())
            continue;
        CurationGroupFigures& f = out[k - 1];
        f.patients = sql::intOf(q.value(0));
        f.movements = sql::intOf(q.value(1));
        f.bedDays = sql::intOf(q.value(2));
        f.sum = sql::moneyOf(q.value(3));
        f.st1 = sql::moneyOf(q.value(4));
        f.st2 = sql::moneyOf(q.value(5));
        f.st9 = sql::moneyOf(q.value(6));
        f.st10 = sql::moneyOf(q.value(7));
        f.st14 = sql::moneyOf(q.value(8));
    }
    return out;
}

QStringList curationStructureRow(const QString& group, const CurationGroupFigures& f)
{
    return {group,
            QString::number(f.patients) + QStringLiteral(" / ") + QString::number(f.movements),
            QString::number(f.bedDays),
            money(f.sum),
            money(f.st1),
            money(f.st2),
            money(f.st9),
            money(f.st10),
            money(f.st14)};
}

} // namespace taven
