/*
 * Removes the 1000 offset from PRVS codes in two passes. The first selects the distinct cases with
 * offset codes in pacmov and updates them all inside one dm.work, each case in its own dm.part.
 * The second selects cases with offset codes in pacino and gives each case its own dm.work. Both
 * passes add their row counts to the RecodeResult and report them through the dialogs.
 */
#include "app/PrvsRecode.h"

#include "data/DM.h"
#include "data/DataError.h"
#include "data/Sql.h"
#include "platform/UserDialogs.h"

#include <utility>
#include <vector>

namespace taven {

namespace {

QString l(const char* s) { return QString::fromUtf8(s); }

// The conditions on the case row p shared by both selections.
QString caseConditions(const RecodeChoice& choice)
{
    // With Faulty and inAccountsToo false this gives " and p.direct > 0 and p.account is null";
    // None and All add no direct condition.
    QString out;
    switch (choice.validity) {
    case RecodeChoice::Validity::Correct: out += l(" and p.direct = 0"); break;
    case RecodeChoice::Validity::Faulty: out += l(" and p.direct > 0"); break;
    case RecodeChoice::Validity::None:
    case RecodeChoice::Validity::All: break;
    }
    if (!choice.inAccountsToo)
        out += l(" and p.account is null");
    return out;
}

using Keys = std::vector<std::pair<QString, QVariant>>;

Keys selectKeys(TDM& dm, const QString& sqlText, const RecodeChoice& choice)
{
    Keys keys;
    // first binds to date_in >= ? and last to date_out <= ?, so a case qualifies when one of its
    // movements lies inside the range. Each key is the lpu as text and the indef as it is stored.
    QSqlQuery q = sql::run(dm.database(), sqlText, {choice.first, choice.last});
    while (q.next())
        keys.emplace_back(q.value(0).toString(), q.value(1));
    return keys;
}

} // namespace

RecodeResult recodePrvs(TDM& dm, UserDialogs& dialogs, const RecodeChoice& choice)
{
    RecodeResult out;
    const QString conditions = caseConditions(choice);
    const Keys movementCases = selectKeys(
        dm,
        l("select distinct m.lpu, m.indef from pacmov m join pacient p on p.lpu = m.lpu and p.indef = m.indef"
          " where m.prvs between 1000 and 1999 and m.date_in >= ? and m.date_out <= ?")
            + conditions,
        choice);
    out.movementCases = int(movementCases.size());
    dm.work([&] {
        // The statement is prepared once and reused for every case. It touches only codes still
        // between 1000 and 1999, so a second run subtracts nothing again: 1045 becomes 45, and 45
        // is then left alone.
        sql::Statement update(dm.database(), l("update pacmov set prvs = prvs - 1000"
                                               " where lpu = ? and indef = ? and prvs between 1000 and 1999"));
        for (const auto& key : movementCases) {
            try {
                // A DataError from one case is caught here, inside the outer work, so the loop
                // goes on with the next key.
                dm.part([&] { out.movementRows += update.exec({key.first, key.second}); });
            } catch (const DataError&) {
                // the case stays as it was; the others go on
            }
        }
    });
    // This message appears even when no row changed.
    dialogs.message(l("Выполнено в движении  ") + QString::number(out.movementRows) + l("   Записей"));

    // A pacino row counts only when the case also has a pacmov row in the date range, since the
    // dates are checked on the movements.
    const Keys outOfRegionCases = selectKeys(
        dm,
        l("select distinct p.lpu, p.indef from pacient p join pacino i on i.lpu = p.lpu and i.indef = p.indef"
          " join pacmov m on m.lpu = p.lpu and m.indef = p.indef"
          " where i.prvs between 1000 and 1999 and m.date_in >= ? and m.date_out <= ?")
            + conditions,
        choice);
    out.outOfRegionCases = int(outOfRegionCases.size());
    sql::Statement update(dm.database(), l("update pacino set prvs = prvs - 1000"
                                           " where lpu = ? and indef = ? and prvs between 1000 and 1999"));
    for (const auto& key : outOfRegionCases) {
        try {
            dm.work([&] { out.outOfRegionRows += update.exec({key.first, key.second}); });
        } catch (const DataError&) {
        }
    }
    // Unlike the movement message, this one appears only when at least one out-of-region case was
    // selected.
    if (out.outOfRegionCases > 0)
        dialogs.message(l("Выполнено в Карточке  ") + QString::number(out.outOfRegionRows) + l("   Записей"));
    return out;
}

} // namespace taven
