// Bed days of the movements of one case. Profiles 31, 110 and 111 are
// counted movement by movement; every other profile is summed and the sum
// written on the profile's latest movement; status 6 has a budget of three
// days for the whole case. Discharges up to 31.01.2005 count both the
// admission and the discharge day.

#include "card/CaseRoutines.h"

#include "data/Sql.h"
#include "data/DM.h"
#include "data/Dataset.h"
#include "platform/ProgramState.h"

#include <QMap>

#include <limits>
#include <optional>
#include <tuple>
#include <vector>

namespace taven {

namespace {

using sql::dateOf;
using sql::intOf;
using sql::textOf;

const QDate kOlderRegimeUntil(2005, 1, 31);
const QString kRefusalMes = QStringLiteral("6400001");
const QString kDefaultProfile = QStringLiteral("40");
const QString kProfile90 = QStringLiteral("90");
constexpr int kStatus6Budget = 3;

struct Row {
    QString prof;
    QString lpu;
    QDate in, out;
    QVariant mesl;
    QVariant indef;
    QVariant pk;
    QVariant kdfact, oper;          // as stored
    int position = 0;               // in the dataset
    std::optional<int> newKdfact;   // as counted
    std::optional<int> newOper;
};

qint64 dayKey(const QDate& d) { return d.isValid() ? d.toJulianDay() : std::numeric_limits<qint64>::min(); }

// Whole days from admission to discharge; a missing date cannot be counted.
int dayDifference(const Row& r)
{
    if (!r.in.isValid() || !r.out.isValid())
        throw DataError(QStringLiteral("Не заданы даты движения (профиль %1)").arg(r.prof));
    return int(r.in.daysTo(r.out));
}

bool hasCurrentRow(const Dataset& ds) { return ds.isActive() && (ds.isEditing() || !ds.isEmpty()); }

std::vector<Row> readRows(Dataset& ds)
{
    std::vector<Row> rows;
    const bool hasPk = ds.hasField(QStringLiteral("PK"));
    const bool hasOper = ds.hasField(QStringLiteral("OPER"));
    ds.first();
    while (!ds.eof()) {
        Row r;
        r.prof = textOf(ds.value(QStringLiteral("PROF"))).trimmed();
        r.lpu = textOf(ds.value(QStringLiteral("LPU"))).trimmed();
        r.in = dateOf(ds.value(QStringLiteral("DATE_IN")));
        r.out = dateOf(ds.value(QStringLiteral("DATE_OUT")));
        r.mesl = ds.value(QStringLiteral("MESL"));
        r.indef = ds.value(QStringLiteral("INDEF"));
        if (hasPk)
            r.pk = ds.value(QStringLiteral("PK"));
        r.kdfact = ds.value(QStringLiteral("KDFACT"));
        if (hasOper)
            r.oper = ds.value(QStringLiteral("OPER"));
        r.position = int(rows.size());
        rows.push_back(std::move(r));
        ds.next();
    }
    return rows;
}

// Finds a row again: an earlier post may have reread the dataset.
void locateRow(Dataset& ds, const Row& r)
{
    if (r.pk.isNull()) {
        ds.moveTo(r.position);
        return;
    }
    if (!ds.locate(QStringList{QStringLiteral("INDEF"), QStringLiteral("PK")}, QVariantList{r.indef, r.pk}))
        throw DataError(QStringLiteral("Движение пациента не найдено (профиль %1)").arg(r.prof));
}

bool differs(const QVariant& stored, int value) { return stored.isNull() || stored.toInt() != value; }

}  // namespace

bool isPerMovementProfile(const QString& prof)
{
    const QString p = prof.trimmed();
    return p == QLatin1String("31") || p == QLatin1String("110") || p == QLatin1String("111");
}

int perMovementCount(int dayDifference, bool olderRegime)
{
    if (olderRegime)
        return dayDifference + 1;
    return dayDifference == 0 ? 1 : dayDifference;
}

bool olderBedDayRegime(const QDate& outDate) { return !outDate.isValid() || outDate <= kOlderRegimeUntil; }

QList<int> perMovementDays(const QList<MovementDates>& movements, const QList<int>& counts)
{
    QList<int> days = counts;
    QDate lastIn, lastOut;
    for (int i = 0; i < movements.size(); ++i) {
        const QDate in = movements[i].in;
        const QDate out = movements[i].out;
        if (i == 0) {
            lastIn = in;
            lastOut = out;
        } else if (in == lastIn && out == lastOut) {
            // the same stay again: the later one counts
            days[i - 1] = 0;
        } else if (in == lastIn && in == lastOut) {
            // the previous was a same-day stay on this admission day
            days[i - 1] = 0;
            lastIn = in;
            lastOut = out;
        } else if (in == lastOut && out == lastOut) {
            // a same-day stay on the previous discharge day
            days[i] = 0;
        } else {
            lastIn = in;
            lastOut = out;
        }
    }
    return days;
}

void CaseRoutines::CalcBedDays(Dataset& pacient, Dataset& pacmov)
{
    const bool older = olderBedDayRegime(dateOf(pacient.value(QStringLiteral("OUT_DATE"))));
    const int insur = intOf(pacient.value(QStringLiteral("INSUR_C")));
    const QVariant indef = pacient.value(QStringLiteral("INDEF"));
    const QString lpu = textOf(pacient.value(QStringLiteral("LPU"))).trimmed();

    // From the card: a refusal movement typed without a profile is of profile 40.
    if (!older && !state().BatchRunning && hasCurrentRow(pacmov) &&
        textOf(pacmov.value(QStringLiteral("PROF"))).trimmed().isEmpty() &&
        textOf(pacmov.value(QStringLiteral("MESL"))).trimmed() == kRefusalMes) {
        pacmov.edit();
        pacmov.setValue(QStringLiteral("PROF"), kDefaultProfile);
        pacmov.post();
    }

    // The stored movements of the case. Every count is worked out before
    // anything is written, so a movement that cannot be counted leaves the
    // case as it was.
    pacmov.close();
    pacmov.open();
    std::vector<Row> rows = readRows(pacmov);

    int total = 0;
    bool perMovementFound = false;
    bool summedCounted = false;

    if (insur == 6) {
        int budget = kStatus6Budget;
        for (Row& r : rows) {
            const int d = dayDifference(r);
            if (isPerMovementProfile(r.prof)) {
                const int n = perMovementCount(d, older);
                perMovementFound = true;
                if (n <= budget) {
                    r.newKdfact = n;
                    budget -= n;
                    total += n;
                } else {
                    r.newKdfact = budget;
                    budget = 0;
                }
            } else {
                const int n = d;
                total += n;
                if (n <= budget) {
                    r.newKdfact = n;
                    budget -= n;
                    summedCounted = true;
                } else {
                    r.newKdfact = budget;
                    budget = 0;
                }
            }
        }
    } else {
        // Sums per summed profile over the case's own organisation.
        struct ProfileSum {
            int days = 0;
            QDate lastIn, lastOut;
            std::optional<int> maxOper;
        };
        QMap<QString, ProfileSum> sums;  // ordered by profile, as a grouping returns them
        for (const Row& r : rows) {
            if (r.lpu != lpu || isPerMovementProfile(r.prof))
                continue;
            ProfileSum& s = sums[r.prof];
            if (r.in.isValid() && r.out.isValid())
                s.days += int(r.in.daysTo(r.out));
            if (r.in.isValid() && (!s.lastIn.isValid() || r.in > s.lastIn))
                s.lastIn = r.in;
            if (r.out.isValid() && (!s.lastOut.isValid() || r.out > s.lastOut))
                s.lastOut = r.out;
            if (!r.oper.isNull() && (!s.maxOper || intOf(r.oper) > *s.maxOper))
                s.maxOper = intOf(r.oper);
        }

        // Per-movement profiles, in the dataset's order.
        QList<MovementDates> dates;
        QList<int> counts;
        std::vector<std::size_t> perIndex;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (!isPerMovementProfile(rows[i].prof))
                continue;
            counts << perMovementCount(dayDifference(rows[i]), older);
            dates << MovementDates{rows[i].in, rows[i].out};
            perIndex.push_back(i);
        }
        const QList<int> days = perMovementDays(dates, counts);
        for (std::size_t k = 0; k < perIndex.size(); ++k)
            rows[perIndex[k]].newKdfact = days[int(k)];
        perMovementFound = !perIndex.empty();

        // Summed profiles: 0 everywhere, then the sum on the profile's latest movement.
        for (Row& r : rows) {
            if (isPerMovementProfile(r.prof))
                continue;
            r.newKdfact = 0;
            if (older)
                r.newOper = 0;
        }
        for (auto it = sums.cbegin(); it != sums.cend(); ++it) {
            const ProfileSum& s = it.value();
            Row* target = nullptr;
            for (Row& r : rows)
                if (r.lpu == lpu && r.prof == it.key() && r.in == s.lastIn && r.out == s.lastOut) {
                    target = &r;
                    break;
                }
            if (!target) {
                // overlapping movements: the latest admission and discharge lie
                // on different rows; the latest discharge decides
                for (Row& r : rows)
                    if (r.lpu == lpu && r.prof == it.key() &&
                        (!target || std::make_pair(dayKey(r.out), dayKey(r.in)) >
                                        std::make_pair(dayKey(target->out), dayKey(target->in))))
                        target = &r;
            }
            if (target) {
                target->newKdfact = s.days;
                if (older)
                    target->newOper = s.maxOper.value_or(0);
            }
            total += s.days;
            summedCounted = true;
        }
    }

    // A stay counted as no day at all is one day, on the last summed movement.
    if (total == 0 && summedCounted && !perMovementFound) {
        Row* last = nullptr;
        for (Row& r : rows)
            if (r.lpu == lpu && !isPerMovementProfile(r.prof) &&
                (!last || std::make_tuple(dayKey(r.out), dayKey(r.in), r.pk.toLongLong()) >=
                              std::make_tuple(dayKey(last->out), dayKey(last->in), last->pk.toLongLong())))
                last = &r;
        if (last)
            last->newKdfact = 1;
    }

    // Profile 90 carries no bed days.
    for (Row& r : rows)
        if (r.lpu == lpu && r.prof == kProfile90)
            r.newKdfact = 0;

    for (const Row& r : rows) {
        const bool kd = r.newKdfact && differs(r.kdfact, *r.newKdfact);
        const bool op = r.newOper && differs(r.oper, *r.newOper);
        if (!kd && !op)
            continue;
        locateRow(pacmov, r);
        pacmov.edit();
        if (kd)
            pacmov.setValue(QStringLiteral("KDFACT"), *r.newKdfact);
        if (op)
            pacmov.setValue(QStringLiteral("OPER"), *r.newOper);
        pacmov.post();
    }

    // Rows of the case the dataset does not hold.
    sql::run(m_dm.database(),
                 QStringLiteral("update PACMOV set KDFACT = 0 where INDEF = ? and LPU = ? and PROF = ?"
                                " and (KDFACT is null or KDFACT <> 0)"),
                 {indef, lpu, kProfile90});
}

}  // namespace taven
