// Columns of the case row derived from its stored movements: the discharge
// movement's date, profile, MES and diagnosis, the bed days, the admission
// date, and the high-tech and malignancy flags.

#include "card/CaseRoutines.h"

#include "data/Sql.h"
#include "data/DM.h"
#include "data/Dataset.h"

namespace taven {

namespace {

using sql::dateOf;
using sql::textOf;

const QDate kFrom2020(2020, 1, 1);
const QDate kFrom2021(2021, 1, 1);

struct DischargeMovement {
    QVariant out, prof, mes, mkb;
};

DischargeMovement fromQuery(const QSqlQuery& q)
{
    return {q.value(0), q.value(1), q.value(2), q.value(3)};
}

bool inRange(const QString& mkb, const char* low, const char* high)
{
    return mkb >= QLatin1String(low) && mkb <= QLatin1String(high);
}

}  // namespace

void CaseRoutines::FillCaseSummary(Dataset& pacient)
{
    const QSqlDatabase db = m_dm.database();
    const QVariant indef = pacient.value(QStringLiteral("INDEF"));
    const QVariant lpu = pacient.value(QStringLiteral("LPU"));

    QSqlQuery totals = sql::run(
        db, QStringLiteral("select min(DATE_IN), max(DATE_OUT), sum(KDFACT) from PACMOV where INDEF = ?"), {indef});
    totals.next();
    const QDate firstIn = dateOf(totals.value(0));
    const QDate lastOut = dateOf(totals.value(1));
    const QVariant kdfactSum = totals.value(2);

    std::optional<DischargeMovement> discharge;
    if (firstIn != lastOut) {
        // the latest movement of the case's own organisation
        QSqlQuery q = sql::run(db,
                                   QStringLiteral("select DATE_OUT, PROF, MESL, MKB from PACMOV"
                                                  " where INDEF = ? and LPU = ? order by DATE_OUT, DATE_IN, PK"),
                                   {indef, lpu});
        while (q.next())
            discharge = fromQuery(q);
    } else {
        // a stay of one day: a per-movement profile marks the discharge
        QSqlQuery q = sql::run(db,
                                   QStringLiteral("select DATE_OUT, PROF, MESL, MKB from PACMOV"
                                                  " where INDEF = ? order by DATE_OUT, DATE_IN, PK"),
                                   {indef});
        std::optional<DischargeMovement> perMovement;
        while (q.next()) {
            discharge = fromQuery(q);
            if (isPerMovementProfile(textOf(q.value(1))))
                perMovement = discharge;
        }
        if (perMovement)
            discharge = perMovement;
    }
    if (!discharge)
        return;

    pacient.setValue(QStringLiteral("OUT_DATE"), discharge->out);
    pacient.setValue(QStringLiteral("OUT_PROF"), discharge->prof);
    pacient.setValue(QStringLiteral("OUT_MES"), discharge->mes);
    pacient.setValue(QStringLiteral("OUT_MKB"), discharge->mkb);
    pacient.setValue(QStringLiteral("OUT_KDFACT"), kdfactSum);
    pacient.setValue(QStringLiteral("IN_DATE"), firstIn.isValid() ? QVariant(firstIn) : QVariant());
}

void CaseRoutines::CalcVmpFlag(Dataset& pacient)
{
    const QVariant indef = pacient.value(QStringLiteral("INDEF"));
    // Any high-tech movement makes the case a high-tech one, two as well.
    const int highTech = sql::scalar(m_dm.database(),
                                         QStringLiteral("select count(*) from PACMOV where INDEF = ?"
                                                        " and VID_HMP is not null and trim(VID_HMP) <> ''"
                                                        " and METOD_HMP is not null and METOD_HMP <> 0"),
                                         {indef})
                             .toInt();
    pacient.setValue(QStringLiteral("VMP"), highTech >= 1 ? QStringLiteral("99") : QString());
}

void CaseRoutines::CalcPrizZno(Dataset& pacient)
{
    const QSqlDatabase db = m_dm.database();
    const QVariant indef = pacient.value(QStringLiteral("INDEF"));
    const QVariant lpu = pacient.value(QStringLiteral("LPU"));

    // the period goes by the stored discharge date, not an unposted one
    const QDate out = dateOf(
        sql::scalar(db, QStringLiteral("select OUT_DATE from PACIENT where INDEF = ? and LPU = ?"), {indef, lpu}));

    bool malignant = false;
    if (out.isValid() && out >= kFrom2020) {
        const bool from2021 = out >= kFrom2021;
        QSqlQuery q = sql::run(db, QStringLiteral("select MKB from PACMOV where INDEF = ?"), {indef});
        while (q.next() && !malignant) {
            const QString mkb = textOf(q.value(0)).trimmed();
            malignant = mkb.startsWith(QLatin1Char('C')) || inRange(mkb, "D00", "D09.99") ||
                        (from2021 && inRange(mkb, "D45", "D47.99"));
        }
    }
    if (!malignant) {
        // a referral on suspicion of a malignancy
        malignant = sql::run(db,
                                 QStringLiteral("select first 1 1 from PACMOV m join ZNO_PODOZRENIE z"
                                                " on z.ID_POLY = m.ONK_SL_LIST where m.INDEF = ? and z.POD_ZNO = 1"),
                                 {indef})
                        .next();
    }

    if (!pacient.isEditing())
        pacient.edit();
    pacient.setValue(QStringLiteral("PRIZ_ZNO"), malignant ? 1 : 0);
    pacient.post();
}

}  // namespace taven
