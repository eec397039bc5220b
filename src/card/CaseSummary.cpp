// Columns of the case row derived from its stored movements: the discharge
// movement's date, profile, MES and diagnosis, the bed days, the admission
// date, and the high-tech and malignancy flags.

#include "card/CaseRoutines.h"

#include <algorithm>
#include <limits>
#include <tuple>

namespace taven {

namespace {

const QDate kFrom2020(2020, 1, 1);
const QDate kFrom2021(2021, 1, 1);

bool inRange(const QString& mkb, const char* low, const char* high)
{
    return mkb >= QLatin1String(low) && mkb <= QLatin1String(high);
}

// By discharge, then admission, then key; a missing date first.
std::vector<const CaseMovement*> byDischarge(const std::vector<CaseMovement>& movements)
{
    std::vector<const CaseMovement*> out;
    for (const CaseMovement& m : movements)
        out.push_back(&m);
    auto day = [](const QDate& d) { return d.isValid() ? d.toJulianDay() : std::numeric_limits<qint64>::min(); };
    std::stable_sort(out.begin(), out.end(), [&](const CaseMovement* a, const CaseMovement* b) {
        return std::make_tuple(day(a->dateOut), day(a->dateIn), a->pk) <
               std::make_tuple(day(b->dateOut), day(b->dateIn), b->pk);
    });
    return out;
}

}  // namespace

std::optional<CaseSummaryColumns> caseSummary(const std::vector<CaseMovement>& movements, const QString& lpu)
{
    QDate firstIn, lastOut;
    std::optional<int> kdfactSum;
    for (const CaseMovement& m : movements) {
        if (m.dateIn.isValid() && (!firstIn.isValid() || m.dateIn < firstIn))
            firstIn = m.dateIn;
        if (m.dateOut.isValid() && (!lastOut.isValid() || m.dateOut > lastOut))
            lastOut = m.dateOut;
        if (m.kdfact)
            kdfactSum = kdfactSum.value_or(0) + *m.kdfact;
    }

    const CaseMovement* discharge = nullptr;
    if (firstIn != lastOut) {
        // the latest movement of the case's own organisation
        for (const CaseMovement* m : byDischarge(movements))
            if (m->lpu.trimmed() == lpu.trimmed())
                discharge = m;
    } else {
        // a stay of one day: a per-movement profile marks the discharge
        const CaseMovement* perMovement = nullptr;
        for (const CaseMovement* m : byDischarge(movements)) {
            discharge = m;
            if (isPerMovementProfile(m->prof))
                perMovement = m;
        }
        if (perMovement)
            discharge = perMovement;
    }
    if (!discharge)
        return std::nullopt;
    return CaseSummaryColumns{discharge->dateOut, discharge->prof, discharge->mesl, discharge->mkb, kdfactSum, firstIn};
}

bool highTechCase(const std::vector<CaseMovement>& movements)
{
    // Any high-tech movement makes the case a high-tech one, two as well.
    return std::any_of(movements.begin(), movements.end(), [](const CaseMovement& m) {
        return !m.vidHmp.trimmed().isEmpty() && m.metodHmp && *m.metodHmp != 0;
    });
}

bool malignancyCase(const QDate& storedOutDate, const std::vector<CaseMovement>& movements,
                    const std::function<bool()>& suspicionReferral)
{
    if (storedOutDate.isValid() && storedOutDate >= kFrom2020) {
        const bool from2021 = storedOutDate >= kFrom2021;
        for (const CaseMovement& m : movements) {
            const QString mkb = m.mkb.trimmed();
            if (mkb.startsWith(QLatin1Char('C')) || inRange(mkb, "D00", "D09.99") ||
                (from2021 && inRange(mkb, "D45", "D47.99")))
                return true;
        }
    }
    // a referral on suspicion of a malignancy
    return suspicionReferral();
}

}  // namespace taven
