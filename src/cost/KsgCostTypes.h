#pragma once
// What a KSG cost pipeline hands back: the three money parts of the case, the
// trail of coefficients that produced each, the movement-to-KSG links and
// the coefficient records; or, for a case it cannot price, the reason.
// Nothing here touches the database: the writers (KsgCostWriter.h) store a
// priced case, the engine (KsgCostEngine.h) decides when.

#include "platform/Decimal.h"
#include "platform/Money.h"

#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <utility>
#include <vector>

namespace taven {

// The money parts of a KSG case: part 1 the cost of KSG 1 (KSG_MONEY ST 41),
// part 2 the cost of KSG 2 (ST 42, 0 without one), part 3 the supplement
// priced outside the KSGs (ST 43).
struct MoneyParts {
    Money ksg1;
    Money ksg2;
    Money supplement;

    Money total() const { return ksg1 + ksg2 + supplement; }
    // ClearMoneyParts: all three to 0.
    void clear() { *this = MoneyParts(); }
    bool operator==(const MoneyParts&) const = default;
};

// The money articles of KSG_MONEY, in the order they are written.
inline constexpr int StKsg1 = 41;
inline constexpr int StKsg2 = 42;
inline constexpr int StSupplement = 43;

// The named factors behind one money part, in the order they were applied:
// "kf 1.5", "level 1.2", "rate 31955.85", "tariff 57520.53".
class CostTrail {
public:
    void add(const QString& name, const Decimal& value) { m_steps.emplace_back(name, value); }
    // The last value recorded under the name.
    std::optional<Decimal> find(const QString& name) const;
    bool isEmpty() const { return m_steps.empty(); }
    const std::vector<std::pair<QString, Decimal>>& steps() const { return m_steps; }
    // "kf=1.5; level=1.2; rate=31955.85" for logs and tests.
    QString toText() const;

private:
    std::vector<std::pair<QString, Decimal>> m_steps;
};

// One PACMOV_KSG row: the movement (PACMOV.PK) belongs to KSG 1 or KSG 2 of
// its case. The row's KSG text is the case's KSG of that number.
struct MovementLink {
    qint64 movementKey = 0;
    int nKsg = 1;
    bool operator==(const MovementLink&) const = default;
};

// One KOEF_KSG row: the coefficients used for one KSG of the case. Texts go
// to the table with "," turned into "." and blanks around removed; numbers in
// their shortest decimal form ("0.8", "1"). A column without a value stays
// NULL.
struct KoefKsgRecord {
    int nKsg = 1;
    QString ksg;
    QString levelKoef;                   // K_F_103, the level coefficient's text
    QString kf;                          // VES_KSG_104, the KSG coefficient's text
    std::optional<Decimal> specific;     // KOEF_KSGLPULEVEL_109
    std::optional<Decimal> age;          // KOEF_AGE_110
    std::optional<Decimal> reanimation;  // KOEF_REANIMAT_111
    std::optional<Decimal> shortStay;    // KOEF_NUMBEROFKD_113114
    std::optional<Decimal> interrupted;  // K_3D_115116
    std::optional<Decimal> kskp;         // KSKP_117
    std::optional<Decimal> repeated;     // K_ODNOTIP_118
    std::optional<Decimal> comorbidity;  // KOEF_SOP_15_119
    std::optional<Decimal> surgery;      // KOEF_HIR_16_120
    std::optional<Decimal> geriatric;    // KOEF_KSLP_GERIA_121
    std::optional<Decimal> combination;  // KOEF_28_122
    std::optional<Decimal> prm;          // K_PR_M_123
};

// A priced case: the parts, what produced them, and the rows that go with them.
struct KsgCostPricing {
    MoneyParts parts;
    std::array<CostTrail, 3> trails;        // one per part
    std::vector<MovementLink> links;        // PACMOV_KSG, rebuilt at every pricing
    std::vector<KoefKsgRecord> koef;        // KOEF_KSG, one record per KSG number priced
    QStringList log;                        // lines for the run's log: what was priced without data it lacked
    QStringList candidates;                 // every KSG the groupers found for the case, in the order found
    bool writesKoef = true;                 // false: the stored KOEF_KSG rows stay
};

// The answer of a pipeline and of the engine: priced, or not priced with the
// reason (a line of the errmoney list, the text of a message). A case that is
// not priced keeps the money it had.
class KsgCostOutcome {
public:
    static KsgCostOutcome priced(KsgCostPricing pricing);
    static KsgCostOutcome notPriced(QString reason);

    bool isPriced() const { return m_pricing.has_value(); }
    // Only when priced.
    const KsgCostPricing& pricing() const { return *m_pricing; }
    KsgCostPricing& pricing() { return *m_pricing; }
    // Empty when priced.
    const QString& reason() const { return m_reason; }

private:
    std::optional<KsgCostPricing> m_pricing;
    QString m_reason;
};

// What the engine's callers show for a case that was not priced, followed by
// the reason.
inline constexpr const char* KsgCostErrorMessage = "Ошибка расчёта КСГ";

} // namespace taven
