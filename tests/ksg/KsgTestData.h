/*
 * Gives the grouper tests a rule builder, an in-memory case source, a kernel subclass with its
 * protected steps made public, and a fixture that joins them into one environment. A test fills
 * the fixture's vectors and movement, then calls group() for a full 2024 run or open() for an
 * OpenGrouper. The vectors reach the shared reference cache only when environment() runs inside
 * those two calls, so they must be filled first. The case object is held by shared pointer, so
 * edits to `stay` after open() are seen through the same object by the grouper.
 */
#pragma once
// In-memory case data and reference tables for grouper tests, and a grouper
// over the kernel whose steps the tests may call one by one.

#include "ksg/KSGClass202401.h"
#include "ksg/KsgError.h"
#include "ksg/KsgGroupingKernel.h"
#include "ksg/KsgTables.h"
#include "platform/ScriptedUserDialogs.h"

#include <QHash>

#include <memory>
#include <ostream>

// Readable texts in test failures.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace taven {
// Placed in namespace taven so lookup finds it for TKsg; a failure prints, for example, (st04.011,
// 1.4).
inline void PrintTo(const TKsg& ksg, std::ostream* os)
{
    *os << "(" << ksg.Code.toStdString() << ", " << ksg.Kf << ")";
}
} // namespace taven

namespace taven::test {

// One grouping rule, written field by field.
struct RuleOf {
    // The rule being built; every setter returns *this so calls chain, as in
    // RuleOf("a").mkb("K80.1").nomk("A1").
    KsgGroupingRule r;
    // Only the KSG code is given here; every other field keeps the default of KsgGroupingRule.
    explicit RuleOf(const char* ksg) { r.ksg = QString::fromLatin1(ksg); }
    RuleOf& mkb(const char* v) { r.mkb = QString::fromLatin1(v); return *this; }
    RuleOf& mkb2(const char* v) { r.mkb2 = QString::fromLatin1(v); return *this; }
    RuleOf& mkb3(const char* v) { r.mkb3 = QString::fromLatin1(v); return *this; }
    RuleOf& nomk(const char* v) { r.nomkId = QString::fromLatin1(v); return *this; }
    // Sets the NomkId bit in `nulls` besides clearing the text, so the rule counts as null rather
    // than empty, a difference the table checks with isNull() and blank().
    RuleOf& nullNomk() { r.nomkId.clear(); r.nulls |= KsgGroupingRule::NomkId; return *this; }
    RuleOf& sh(const char* v) { r.sh = QString::fromLatin1(v); return *this; }
    RuleOf& frakcii(const char* v) { r.frakcii = QString::fromLatin1(v); return *this; }
    RuleOf& age(int v) { r.age = v; return *this; }
    RuleOf& sex(int v) { r.sex = v; return *this; }
    RuleOf& duration(int v) { r.duration = v; return *this; }
    // The implicit conversion lets RuleOf values stand directly in braced lists of
    // KsgGroupingRule.
    operator KsgGroupingRule() const { return r; }
};

// The case tables of one case in memory.
class MemoryCase : public KsgCaseSource {
public:
    QDate birth;
    std::vector<KsgCaseMovement> movementRows;
    // Lists keyed by list id; the fixture uses key 1 for operations and 2 for further diagnoses.
    QHash<int, QStringList> operationLists;
    QHash<int, QStringList> diagnosisLists;
    // Fraction sums keyed by list id; an id missing here makes fractions() answer no value.
    QHash<int, int> fractionSums;
    QHash<int, QStringList> schemeLists;
    // When set, movements() throws KsgDataError so tests can check that a read failure reaches the
    // caller.
    bool failMovements = false;
    // The default -1 matches none of the list ids the fixture uses, so no read fails unless a test
    // sets it.
    int failOperationsOfList = -1; // reading this operation list fails

    // The key is ignored: every case key gets the same birth date.
    QDate birthDate(const CaseKey&) override { return birth; }
    std::vector<KsgCaseMovement> movements(const CaseKey&) override
    {
        if (failMovements)
            throw KsgDataError(QStringLiteral("movements unreadable"));
        return movementRows;
    }
    QStringList operations(int id) override
    {
        if (id == failOperationsOfList)
            throw KsgDataError(QStringLiteral("operation list unreadable"));
        // A missing id gives an empty list, not an error.
        return operationLists.value(id);
    }
    QStringList extraDiagnoses(int id) override { return diagnosisLists.value(id); }
    std::optional<int> fractions(int id) override
    {
        // Tells a list with no stored sum apart from one whose stored sum is 0.
        return fractionSums.contains(id) ? std::optional<int>(fractionSums.value(id)) : std::nullopt;
    }
    QStringList drugSchemes(int id) override { return schemeLists.value(id); }
    // No drug injections for any list.
    std::vector<std::pair<QString, int>> drugInjections(int) override { return {}; }
    std::shared_ptr<KsgCaseData> readCase(const CaseKey& key) override
    {
        // The case data keeps a reference to this source, and each stored entry pairs the case's
        // lpu with one movement row and a default KsgMovement.
        auto data = std::make_shared<KsgCaseData>(key, *this);
        data->birth = birth;
        for (const KsgCaseMovement& m : movementRows)
            data->stored.push_back({key.lpu, QString(), true, m, KsgMovement()});
        return data;
    }
};

// A grouper over the kernel with given rules, its steps open to the tests.
class OpenGrouper : public KsgGroupingKernel {
public:
    // Uses the case key {"001", 7}, the same key group() passes to the 2024 grouper.
    OpenGrouper(const KsgEnvironment& env, KsgKernelRules rules, const QDate& date, int sex)
        : KsgGroupingKernel(env, std::move(rules), {QStringLiteral("001"), 7}, date, sex)
    {
    }
    using KsgGroupingKernel::AddCandidate;
    using KsgGroupingKernel::ChooseCandidate;
    using KsgGroupingKernel::GetDurationGroup;
    using KsgGroupingKernel::GetKf;
    using KsgGroupingKernel::GroupByDiagnosis;
    using KsgGroupingKernel::GroupByFractions;
    using KsgGroupingKernel::GroupByOperation;
    using KsgGroupingKernel::GroupByOperationDiagnosis;
    using KsgGroupingKernel::GroupByPolytrauma;
    using KsgGroupingKernel::GroupByScheme;
    using KsgGroupingKernel::KeepBetterKsg;
    using KsgGroupingKernel::prepareRun;
};

// A movement with its lists under the keys 1 (operations), 2 (further
// diagnoses) and 3 (oncology), discharged in 2024, and the tables of 2024.
struct GroupingFixture {
    std::shared_ptr<KsgReferenceCache> reference = std::make_shared<KsgReferenceCache>();
    std::shared_ptr<MemoryCase> stay = std::make_shared<MemoryCase>();
    ScriptedUserDialogs dialogs;
    QStringList onkoOperLpu;

    std::vector<KsgGroupingRule> rules;
    std::vector<KsgCoefficientRow> coefficients;
    std::vector<KsgExceptionRow> exceptions;
    std::vector<KsgPolytraumaRow> polytrauma;
    KsgMovement movement;
    // Both the grouping date and the discharge day of the fixture's one movement row.
    QDate date{2024, 6, 20};
    int sex = 1;

    GroupingFixture()
    {
        // Born 1970, so on admission in June 2024 the patient is 54 and in adult age group 6.
        stay->birth = QDate(1970, 3, 1);
        movement.mkb = QString();
        movement.prof = QStringLiteral("40");
        movement.sh = QString();
        movement.operListId = 1;
        movement.mkbListId = 2;
        // Typed as int but built without a value, unlike an invalid QVariant.
        movement.onkSlList = QVariant(QMetaType::fromType<int>());
        // Profile 40, no diagnosis yet, admitted 10 June and discharged on `date`, 10 days in all.
        stay->movementRows.push_back({QStringLiteral("40"), QString(), QDate(2024, 6, 10), date, 10, 1});
    }

    void setDiagnosis(const char* mkb)
    {
        movement.mkb = QString::fromLatin1(mkb);
        // Writes the diagnosis to both the movement and the first case row so the kernel and the
        // case source agree; needs at least one row in movementRows.
        stay->movementRows[0].mkb = movement.mkb.toString();
    }
    // Key 1 matches movement.operListId.
    void setOperations(const QStringList& codes) { stay->operationLists[1] = codes; }
    // Key 2 matches movement.mkbListId.
    void setExtraDiagnoses(const QStringList& codes) { stay->diagnosisLists[2] = codes; }
    void setScheme(const char* sh) { movement.sh = QString::fromLatin1(sh); }
    // A KSG valid the whole of 2023 and 2024.
    void kf(const char* ksg, double value, int group = 1)
    {
        // Group defaults to 1; the row is valid from 01.01.2023 through 31.12.2024.
        coefficients.push_back({QString::fromLatin1(ksg), value, group, QDate(2023, 1, 1), QDate(2024, 12, 31)});
    }

    KsgEnvironment environment()
    {
        // Rebuilt on each call from the fixture's vectors, so changes made between two calls show
        // up on the next.
        reference->setGroupingTable(ksg_tables::Grouping202401, rules);
        reference->setCoefficients(coefficients);
        reference->setExceptions(exceptions);
        reference->setPolytrauma(polytrauma);
        KsgEnvironment env;
        env.reference = reference;
        env.cases = stay;
        // Points at the fixture's own member, so the environment must not outlive the fixture.
        env.dialogs = &dialogs;
        env.onkoOperLpu = onkoOperLpu;
        return env;
    }

    // The 2024 grouper run on the movement; what it found stays in `found`.
    QStringList found;
    TKsg group()
    {
        // Same case key, date and sex as the open grouper; the list of found codes is kept because
        // Result() gives only the chosen KSG.
        KSGClass202401 grouper(environment(), {QStringLiteral("001"), 7}, date, sex);
        grouper.setMovement(movement);
        grouper.Execute();
        found = grouper.FoundCodes();
        return grouper.Result();
    }

    std::unique_ptr<OpenGrouper> open(KsgKernelRules rules = KsgKernelRules::of2024())
    {
        // setMovement is done here but prepareRun is not; tests that read age or duration groups
        // call it themselves.
        auto g = std::make_unique<OpenGrouper>(environment(), std::move(rules), date, sex);
        g->setMovement(movement);
        return g;
    }
};

} // namespace taven::test
