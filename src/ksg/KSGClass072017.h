#pragma once
// Groupers of 2017 and 2018, with numeric KSG codes ("5", "130", "233").
// KSGClass072017 groups one movement; the 2018 classes add the scheme
// criterion and write their operations' KSGs into KsgCandidateList; the
// whole-stay classes of early 2017 (KSGClass012017.h) read the whole stay.
// They stand on the grouping kernel but keep their own order of steps: the
// scheme decides alone, then polytrauma, further diagnoses, the diagnosis
// cascade and the "C." class, then the surgical candidate, and a surgical
// KSG "5" always wins.

#include "ksg/KsgGroupingKernel.h"

namespace taven {

// What the members of the family differ in.
struct KsgNumericRules {
    bool scheme = false;              // the sh criterion and GroupByScheme (2018)
    bool operationsToCandidateList = false; // GroupByOperations appends every operation's KSG
    bool surgicalOnlyWithoutScheme = false; // the surgical step only when the scheme found nothing
    bool loadsProfile = false;        // MkbClass, MovProf and Sh are filled
    bool wholeStay = false;           // one instance groups the whole stay
    bool cancerFallback = false;      // "130" when a C diagnosis found nothing
    bool durationUpperCase = true;    // cascade step of the duration class: diagnosis in capitals
    bool singleAnyClassRule = false;  // cascade: the one rule without class conditions wins beside operation rules
};

class KSGClass072017 : public KsgGroupingKernel {
public:
    KSGClass072017(const KsgEnvironment& env, const QString& lpu, int indef, const QDate& date, int sex);

    void Execute() override;

protected:
    // The kernel's rules of a member: its table, fixed date, polytrauma code
    // and surgical-first list.
    static KsgKernelRules kernelRules(const char* table, const QDate& fixedDate, const QString& polytraumaCode,
                                      const QStringList& surgicalFirst, bool obstetricProfiles);
    static QStringList surgicalFirst2017();
    static QStringList surgicalFirst2018();

    KSGClass072017(const KsgEnvironment& env, KsgKernelRules rules, KsgNumericRules numeric, const QString& lpu,
                   int indef, const QDate& date, int sex);

    const KsgNumericRules& numeric() const { return numeric_; }

    // Inputs: the movement on which the caller stands, or the whole stay.
    void prepareRun() override;
    virtual void loadInputs();
    int GetDurationGroup() override;
    // The further diagnoses that the look-ups read.
    virtual const QStringList& secondaryDiagnoses();

    void therapeuticStep() override;

    QString GroupByScheme() override;
    QString GroupByPolytrauma() override;
    QString GroupByDiagnosisSecondary() override;
    QString GroupBySecondaryOperation(int ageGroup) override;
    QString GroupByDiagnosis(int ageGroup, int durationClass) override;
    QString GroupByOperationDiagnosis(const QString& operation, const QString& diagnosis, int ageGroup,
                                      int durationClass) override;
    QString GroupByOperation(const QString& operation, int ageGroup, int durationClass) override;
    QString GroupByOperations(int ageGroup, int durationClass) override;

private:
    KsgNumericRules numeric_;
    std::optional<QStringList> staySecondary_;
};

} // namespace taven
