/*
 * Works out the planned bed days and planned article costs of each bed profile of an organisation.
 * It writes them back to PROFILES and sums them into the organisation's SVOD row. calcPlanFinance
 * does all database work inside dm.work and reports the outcome to the user through dialogs.
 */
#include "accounts/PlanFinance.h"

#include "accounts/RegistryData.h"
#include "data/DM.h"
#include "data/Sql.h"
#include "platform/UserDialogs.h"

#include <QSqlQuery>

namespace taven {

// Example: 10 beds with function 300 give 3000 planned bed days. A group with share 25 then
// contributes 750 days times each of its three bed-day costs.
void planProfile(PlanProfile& p)
{
    p.plannedBedDays = p.beds * p.bedFunction;
    // The plans are reset first, so calling this twice on one profile does not double them.
    p.plan9 = p.plan10 = p.plan14 = Money();
    for (const PlanCurationGroup& g : p.groups) {
        // The days can be fractional, such as a share of 12.5 of 3000 giving 375.
        const long double days = static_cast<long double>(p.plannedBedDays) * g.share / 100;
        p.plan9 += g.st9.times(days);
        p.plan10 += g.st10.times(days);
        p.plan14 += g.st14.times(days);
    }
    p.sum = p.plan9 + p.plan10 + p.plan14;
}

bool calcPlanFinance(TDM& dm, UserDialogs& dialogs, const QString& lpu)
{
    try {
        dm.work([&] {
            const QSqlDatabase db = dm.database();
            std::vector<PlanProfile> profiles;
            // All profiles are read before the group statement runs. Each profile then reuses the
            // one prepared statement for its groups.
            QSqlQuery q = sql::run(db, QStringLiteral("select PROF, KK, FK from PROFILES where LPU = ? order by PROF"),
                                   {sql::text(lpu)});
            while (q.next()) {
                PlanProfile p;
                p.prof = sql::textOf(q.value(0));
                p.beds = sql::intOf(q.value(1));
                p.bedFunction = sql::intOf(q.value(2));
                profiles.push_back(p);
            }
            sql::Statement groups(db, QStringLiteral("select STKD, KDST9, KDST10, KDST14 from KUR"
                                                     " where LPU = ? and PROF = ? order by KUR"));
            sql::Statement write(db, QStringLiteral("update PROFILES set PLKD = ?, PLANST9 = ?, PLANST10 = ?,"
                                                    " PLANST14 = ?, SUMMA = ? where LPU = ? and PROF = ?"));
            // These are the organisation's totals, summed over every profile, and they go into
            // SVOD.
            int beds = 0, bedDays = 0;
            Money st9, st10, st14;
            dialogs.progressStart(static_cast<int>(profiles.size()));
            for (PlanProfile& p : profiles) {
                QSqlQuery& g = groups.run({sql::text(lpu), sql::text(p.prof)});
                while (g.next())
                    p.groups.push_back({g.value(0).toDouble(), sql::moneyOf(g.value(1)), sql::moneyOf(g.value(2)),
                                        sql::moneyOf(g.value(3))});
                planProfile(p);
                write.exec({p.plannedBedDays, p.plan9.toDouble(), p.plan10.toDouble(), p.plan14.toDouble(),
                            p.sum.toDouble(), sql::text(lpu), sql::text(p.prof)});
                beds += p.beds;
                bedDays += p.plannedBedDays;
                st9 += p.plan9;
                st10 += p.plan10;
                st14 += p.plan14;
                dialogs.progressStep();
            }
            dialogs.progressFinish();
            // Articles 1, 2 and 3 are not planned here.
            sql::exec(db,
                      QStringLiteral("update or insert into SVOD (LPU, SUM_KK, SUM_PLANKD, ST1, ST2, ST9, ST10, ST14,"
                                     " ST3_1, ST3_2, SUMMA) values (?, ?, ?, 0, 0, ?, ?, ?, 0, 0, ?) matching (LPU)"),
                      {sql::text(lpu), beds, bedDays, st9.toDouble(), st10.toDouble(), st14.toDouble(),
                       (st9 + st10 + st14).toDouble()});
        });
    } catch (const std::runtime_error&) {
        dialogs.message(QString::fromUtf8(PlanFinanceFailedText), MessageKind::Information);
        return false;
    }
    dialogs.message(QString::fromUtf8(PlanFinanceDoneText), MessageKind::Information);
    return true;
}

} // namespace taven
