/*
 * Computes a KSG calculator's age and intensive-care coefficients. A table of dated rule rows says
 * what each age group gets: 1.0, the age table's value, the value it already had, or a value set
 * by the profile of the last movement. ageRulesAt picks the row in force on the reference date,
 * and ageKoef applies it to the case's age in full years. The reanimation coefficient is the
 * reference row for the intensive-care bed days summed over the case's own movements. A DataError
 * from the reference gives the neutral value.
 */
#include "cost/KSGCostClass.h"
#include "data/DataError.h"
#include "ksg/KsgClasses.h"

#include <span>

namespace taven {

namespace {

// What the age rules of a period do with one age group.
enum class AgeRule {
    One,        // 1.0
    Table,      // the table value; 1.0 for the KSGs of the group's exemption list
    Unchanged,  // the coefficient keeps the value it had
    Elderly,    // by the profile of the last movement (profile 116: none)
};

struct AgeRules {
    int year, month, day;  // the first reference date of the rules; 0 for the first
    AgeRule children;      // 0 to 4 full years
    const KsgCodeList* childrenExempt;
    AgeRule elderly;       // 75 full years and above
    const KsgCodeList* elderlyExempt;
    AgeRule others;
    bool share;            // the coefficient is the age share of the KSLP: table value - 1, none is 0

    QDate start() const { return year == 0 ? QDate() : QDate(year, month, day); }
};

const KsgCodeList ChildExempt2017{"ChildExempt2017", {"105", "106", "107", "108", "109", "110", "111"}};
const KsgCodeList ChildExempt2018{"ChildExempt2018", {"107", "108", "109", "110", "111", "112", "113"}};
const KsgCodeList ElderExempt2018{"ElderExempt2018", {"343"}};
const KsgCodeList ChildExempt2019{"ChildExempt2019", ksg::codeRun(QStringLiteral("st17."), 1, 7)};
const KsgCodeList ElderExempt2019{"ElderExempt2019", {"st38.001"}};

constexpr int ChildMaxAge = 4;
constexpr int ElderMinAge = 75;
const QString GeriatricProfile = QStringLiteral("116");

std::span<const AgeRules> ageRules()
{
    using R = AgeRule;
    // Rows must stay in ascending start order, because ageRulesAt keeps the last row that starts
    // on or before the date. From 2022 the coefficient is a KSLP share, so its neutral value is 0,
    // not 1.
    static const AgeRules rows[] = {
        {0, 0, 0, R::One, nullptr, R::One, nullptr, R::One, false},
        {2017, 1, 1, R::Table, &ChildExempt2017, R::Table, nullptr, R::One, false},
        {2018, 1, 1, R::Table, &ChildExempt2018, R::Table, &ElderExempt2018, R::Unchanged, false},
        {2019, 1, 1, R::Table, &ChildExempt2019, R::Table, &ElderExempt2019, R::Unchanged, false},
        {2021, 1, 1, R::Table, &ChildExempt2019, R::Elderly, nullptr, R::Unchanged, false},
        {2021, 4, 1, R::Unchanged, nullptr, R::Elderly, nullptr, R::Unchanged, false},
        {2022, 1, 1, R::Unchanged, nullptr, R::Elderly, nullptr, R::Unchanged, true},
    };
    return rows;
}

const AgeRules& ageRulesAt(const QDate& date)
{
    const std::span<const AgeRules> rows = ageRules();
    // An invalid date keeps the first row, which gives 1.0 to every group.
    const AgeRules* found = &rows.front();
    // Example: 15.05.2021 passes the rows of 01.01.2021 and 01.04.2021 and stops short of 2022, so
    // the April 2021 rules apply.
    if (date.isValid())
        for (const AgeRules& r : rows)
            if (r.year == 0 || r.start() <= date)
                found = &r;
    return *found;
}

// The case's own movement discharged last (none without one).
const CostMovement* lastMovement(const KsgCostCase& c)
{
    // A movement replaces the current pick when that pick has no discharge date, or when its own
    // date is valid and not earlier. Among equal dates, the later movement in the list wins.
    const CostMovement* last = nullptr;
    for (const CostMovement& m : c.movements)
        if (m.lpu == c.key.lpu
            && (!last || !last->dateOut.isValid() || (m.dateOut.isValid() && m.dateOut >= last->dateOut)))
            last = &m;
    return last;
}

// The age coefficient of one KSG by the rules of the date.
void ageKoef(Decimal& koef, CostReference& reference, const KsgCostCase& c, const QString& ksg, const QDate& date)
{
    const AgeRules& rules = ageRulesAt(date);
    const Decimal none = rules.share ? Decimal() : Decimal(1);
    // A share starts at none: "unchanged" must never leave the 1.0 of a
    // fresh calculator standing as a KSLP share.
    if (rules.share)
        koef = none;
    const std::optional<int> age = KSGCostClass::GetAgeYears(c);
    if (!age) {
        koef = none;
        return;
    }
    try {
        const CountKoefRow* row = reference.ageRow(*age, date);
        // When the table has no row for this age on this date, the coefficient gets the neutral
        // value, not the old one.
        if (!row) {
            koef = none;
            return;
        }
        // Example: age 4 is a child and age 75 is elderly. Ages 5 to 74 fall to the `others` rule,
        // which has no exemption list.
        const bool child = *age <= ChildMaxAge;
        const bool elderly = *age >= ElderMinAge;
        const AgeRule rule = child ? rules.children : elderly ? rules.elderly : rules.others;
        const KsgCodeList* exempt = child ? rules.childrenExempt : elderly ? rules.elderlyExempt : nullptr;
        switch (rule) {
        case AgeRule::One:
            koef = Decimal(1);
            break;
        case AgeRule::Table:
            koef = exempt && exempt->contains(ksg) ? Decimal(1) : row->koef;
            break;
        case AgeRule::Unchanged:
            // Keeps what the calculator already held; under share rules, that is the neutral 0 set
            // above.
            break;
        case AgeRule::Elderly: {
            const CostMovement* last = lastMovement(c);
            // Geriatric profile 116 on the last movement gives the neutral value. Otherwise the
            // table value applies, less 1 under share rules, so a table 1.1 becomes 0.1.
            if (last && last->prof == GeriatricProfile)
                koef = none;
            else
                koef = rules.share ? row->koef - Decimal(1) : row->koef;
            break;
        }
        }
    } catch (const DataError&) {
        // A failed reference read gives the neutral value instead of passing the error on.
        koef = none;
    }
}

// The coefficient row of a count of intensive-care days; 1.0 without one.
Decimal reanimationKoef(CostReference& reference, int days, const QDate& date)
{
    // A DataError from the reference is swallowed, so a failed read also yields 1.0.
    try {
        if (const CountKoefRow* row = reference.reanimationRow(days, date))
            return row->koef;
    } catch (const DataError&) {
    }
    return Decimal(1);
}

bool intensiveCareProfile(const QString& prof)
{
    bool ok = false;
    const int p = prof.trimmed().toInt(&ok);
    // Blanks are trimmed, and text that is not a number never matches.
    return ok && (p == 31 || p == 110 || p == 111);
}

} // namespace

std::optional<int> KSGCostClass::GetAgeYears(const KsgCostCase& c)
{
    const QDate& born = c.row.birthDate;
    const QDate& out = c.row.outDate;
    if (!born.isValid() || !out.isValid())
        return std::nullopt;
    // Full years: one less when the birthday is still ahead in the discharge year. Example: born
    // 20.06.1950, discharged 10.06.2025, gives 75 - 1 = 74.
    int years = out.year() - born.year();
    const int months = out.month() - born.month();
    if (months < 0 || (months == 0 && out.day() < born.day()))
        --years;
    return years;
}

void KSGCostClass::GetAgeKoef(CostReference& reference, const KsgCostCase& c, const QString& ksg, const QDate& date)
{
    ageKoef(AgeKoef, reference, c, ksg, date);
    // Only the first KSG logs the missing date; GetAgeKoefKsg2 falls back without a log line.
    if (!GetAgeYears(c))
        LogLines << QStringLiteral("Случай %1 (ЛПУ %2): нет даты рождения или даты выписки пациента, "
                                   "коэффициент возраста не применён")
                        .arg(c.key.indef)
                        .arg(c.key.lpu);
}

void KSGCostClass::GetAgeKoefKsg2(CostReference& reference, const KsgCostCase& c, const QString& ksg,
                                  const QDate& date)
{
    ageKoef(AgeKoefKsg2, reference, c, ksg, date);
}

int KSGCostClass::GetReanimationDays(const KsgCostCase& c)
{
    int days = 0;
    for (const CostMovement& m : c.movements)
        if (m.lpu == c.key.lpu && m.kdfact && intensiveCareProfile(m.prof))
            days += *m.kdfact;
    // Negative kdfact values can make the sum negative, so it is clamped to 0.
    return days < 0 ? 0 : days;
}

void KSGCostClass::GetReanimationKoef(CostReference& reference, const KsgCostCase& c, const QDate& date)
{
    ReanimationKoef = reanimationKoef(reference, GetReanimationDays(c), date);
}

void KSGCostClass::GetReanimationKoefKsg1(CostReference& reference, int days, const QDate& date)
{
    ReanimationKoefKsg1 = reanimationKoef(reference, days, date);
}

void KSGCostClass::GetReanimationKoefKsg2(CostReference& reference, int days, const QDate& date)
{
    ReanimationKoefKsg2 = reanimationKoef(reference, days, date);
}

} // namespace taven
