// Bed days of the movements of one case. Profiles 31, 110 and 111 are
// counted movement by movement; every other profile is summed and the sum
// written on the profile's latest movement; status 6 has a budget of three
// days for the whole case. Discharges up to 31.01.2005 count both the
// admission and the discharge day.

#include "card/CaseRoutines.h"

#include <QMap>

#include <algorithm>
#include <limits>
#include <tuple>

namespace taven {

namespace {

const QDate kOlderRegimeUntil(2005, 1, 31);
const QString kProfile90 = QStringLiteral("90");
constexpr int kStatus6Budget = 3;

qint64 dayKey(const QDate& d) { return d.isValid() ? d.toJulianDay() : std::numeric_limits<qint64>::min(); }

QString movementText(const CaseMovement& m)
{
    return QStringLiteral("профиль %1, %2 - %3")
        .arg(m.prof.trimmed(), m.dateIn.toString(QStringLiteral("dd.MM.yyyy")),
             m.dateOut.toString(QStringLiteral("dd.MM.yyyy")));
}

// Whole days from admission to discharge; a missing date cannot be counted,
// and neither can a discharge before the admission.
int dayDifference(const CaseMovement& m)
{
    if (!m.dateIn.isValid() || !m.dateOut.isValid())
        throw DataError(QStringLiteral("Не заданы даты движения (профиль %1)").arg(m.prof.trimmed()));
    if (m.dateOut < m.dateIn)
        throw DataError(QString::fromUtf8(kDischargeBeforeAdmission) + QStringLiteral(" (") + movementText(m) +
                        QStringLiteral(")"));
    return int(m.dateIn.daysTo(m.dateOut));
}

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

void orderForBedDays(std::vector<CaseMovement>& movements)
{
    // MES descending puts a null MES last
    auto key = [](const CaseMovement& m) { return std::make_tuple(dayKey(m.dateIn), dayKey(m.dateOut)); };
    std::stable_sort(movements.begin(), movements.end(), [&](const CaseMovement& a, const CaseMovement& b) {
        if (key(a) != key(b))
            return key(a) < key(b);
        if (a.mesl.isNull() != b.mesl.isNull())
            return b.mesl.isNull();
        if (a.mesl != b.mesl)
            return a.mesl > b.mesl;
        return a.pk < b.pk;
    });
}

BedDayCount countBedDays(const std::vector<CaseMovement>& rows, const QString& caseLpu, int insurC,
                         const QDate& caseOutDate)
{
    const bool older = olderBedDayRegime(caseOutDate);
    const QString lpu = caseLpu.trimmed();
    const std::size_t n = rows.size();
    BedDayCount result{std::vector<std::optional<int>>(n), std::vector<std::optional<int>>(n)};
    auto ownLpu = [&](const CaseMovement& m) { return m.lpu.trimmed() == lpu; };
    auto prof = [](const CaseMovement& m) { return m.prof.trimmed(); };

    int total = 0;
    bool perMovementFound = false;
    bool summedCounted = false;

    if (insurC == 6) {
        int budget = kStatus6Budget;
        for (std::size_t i = 0; i < n; ++i) {
            const int d = dayDifference(rows[i]);
            if (isPerMovementProfile(rows[i].prof)) {
                const int count = perMovementCount(d, older);
                perMovementFound = true;
                if (count <= budget) {
                    result.kdfact[i] = count;
                    budget -= count;
                    total += count;
                } else {
                    result.kdfact[i] = budget;
                    budget = 0;
                }
            } else {
                total += d;
                if (d <= budget) {
                    result.kdfact[i] = d;
                    budget -= d;
                    summedCounted = true;
                } else {
                    result.kdfact[i] = budget;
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
        for (const CaseMovement& r : rows) {
            if (!ownLpu(r) || isPerMovementProfile(r.prof))
                continue;
            ProfileSum& s = sums[prof(r)];
            if (r.dateIn.isValid() && r.dateOut.isValid())
                s.days += dayDifference(r);
            if (r.dateIn.isValid() && (!s.lastIn.isValid() || r.dateIn > s.lastIn))
                s.lastIn = r.dateIn;
            if (r.dateOut.isValid() && (!s.lastOut.isValid() || r.dateOut > s.lastOut))
                s.lastOut = r.dateOut;
            if (r.oper && (!s.maxOper || *r.oper > *s.maxOper))
                s.maxOper = *r.oper;
        }

        // Per-movement profiles, in walk order.
        QList<MovementDates> dates;
        QList<int> counts;
        std::vector<std::size_t> perIndex;
        for (std::size_t i = 0; i < n; ++i) {
            if (!isPerMovementProfile(rows[i].prof))
                continue;
            counts << perMovementCount(dayDifference(rows[i]), older);
            dates << MovementDates{rows[i].dateIn, rows[i].dateOut};
            perIndex.push_back(i);
        }
        const QList<int> days = perMovementDays(dates, counts);
        for (std::size_t k = 0; k < perIndex.size(); ++k)
            result.kdfact[perIndex[k]] = days[int(k)];
        perMovementFound = !perIndex.empty();

        // Summed profiles: 0 everywhere, then the sum on the profile's latest movement.
        for (std::size_t i = 0; i < n; ++i) {
            if (isPerMovementProfile(rows[i].prof))
                continue;
            result.kdfact[i] = 0;
            if (older)
                result.oper[i] = 0;
        }
        for (auto it = sums.cbegin(); it != sums.cend(); ++it) {
            const ProfileSum& s = it.value();
            std::optional<std::size_t> target;
            for (std::size_t i = 0; i < n && !target; ++i)
                if (ownLpu(rows[i]) && prof(rows[i]) == it.key() && rows[i].dateIn == s.lastIn &&
                    rows[i].dateOut == s.lastOut)
                    target = i;
            if (!target) {
                // overlapping movements: the latest admission and discharge lie
                // on different rows; the latest discharge decides
                for (std::size_t i = 0; i < n; ++i)
                    if (ownLpu(rows[i]) && prof(rows[i]) == it.key() &&
                        (!target || std::make_pair(dayKey(rows[i].dateOut), dayKey(rows[i].dateIn)) >
                                        std::make_pair(dayKey(rows[*target].dateOut), dayKey(rows[*target].dateIn))))
                        target = i;
            }
            if (target) {
                result.kdfact[*target] = s.days;
                if (older)
                    result.oper[*target] = s.maxOper.value_or(0);
            }
            total += s.days;
            summedCounted = true;
        }
    }

    // A stay counted as no day at all is one day, on the last summed movement.
    if (total == 0 && summedCounted && !perMovementFound) {
        std::optional<std::size_t> last;
        for (std::size_t i = 0; i < n; ++i) {
            const CaseMovement& r = rows[i];
            if (ownLpu(r) && !isPerMovementProfile(r.prof) &&
                (!last || std::make_tuple(dayKey(r.dateOut), dayKey(r.dateIn), r.pk) >=
                              std::make_tuple(dayKey(rows[*last].dateOut), dayKey(rows[*last].dateIn), rows[*last].pk)))
                last = i;
        }
        if (last)
            result.kdfact[*last] = 1;
    }

    // Profile 90 carries no bed days.
    for (std::size_t i = 0; i < n; ++i)
        if (ownLpu(rows[i]) && prof(rows[i]) == kProfile90)
            result.kdfact[i] = 0;

    return result;
}

}  // namespace taven
