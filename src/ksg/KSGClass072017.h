#pragma once
// Groupers of 2017 and 2018, with numeric KSG codes ("5", "130", "233").
// KSGClass072017 groups one movement; the 2018 classes add the scheme
// criterion and list their operations' KSGs as found; the whole-stay classes
// of early 2017 (KSGClass012017.h) read the whole stay. What the members
// differ in are their kernel rules (ksg/KsgPeriods.cpp).
// They stand on the grouping kernel but keep their own order of steps: the
// scheme decides alone, then polytrauma, further diagnoses, the diagnosis
// cascade and the "C." class, then the surgical candidate, and a surgical
// KSG "5" always wins.

#include "ksg/KsgGroupingKernel.h"

namespace taven {

class KSGClass072017 : public KsgGroupingKernel {
public:
    KSGClass072017(const KsgEnvironment& env, const CaseKey& key, const QDate& date, int sex);

    void Execute() override;

protected:
    // A member of the family with its rules (its row of the period table).
    KSGClass072017(const KsgEnvironment& env, KsgKernelRules rules, const CaseKey& key, const QDate& date, int sex);

    // Inputs: the movement on which the caller stands, or the whole stay.
    void prepareRun() override;
    virtual void loadInputs();
    int GetDurationGroup() override;

    void therapeuticStep() override;

    QString GroupByDiagnosis(int ageGroup, int durationClass) override;
    QString GroupByOperationDiagnosis(const QString& operation, const QString& diagnosis, int ageGroup,
                                      int durationClass) override;
};

} // namespace taven
