#pragma once
// What the groupers of 2019 to 2021 share over the grouping kernel: the
// switches common to those years and, for 2019 and 2020, the older shapes of
// the scheme look-up, of the further-diagnosis steps and of the age-ordered
// operation look-up.

#include "ksg/KsgGroupingKernel.h"

namespace taven {

// The kernel's rules as the groupers of 2019 to 2021 have them in common:
// age groups 1 to 6 without the young-adult service rule, no test of mkb3,
// every operation looked up whatever the organisation, "supt" schemes tried,
// polytrauma first, the therapeutic KSG merged without exceptions, the
// twenty rehabilitation KSGs first, no st36 overrides. The table, the dates
// and the scheme override list are the period's own.
KsgKernelRules ksgRulesOf2019To2021();

// The groupers of 2019 and 2020 over the kernel.
class KsgGrouper2019_2020 : public KsgGroupingKernel {
protected:
    struct Shape {
        bool schemeInDiagnosisSecondary = true; // GroupByDiagnosisSecondary wants sh = Sh
        bool schemeIgnoringCase = false;        // later steps of GroupByScheme compare sh ignoring case
    };

    KsgGrouper2019_2020(const KsgEnvironment& env, KsgKernelRules rules, Shape shape, const QString& lpu,
                        int indef, const QDate& date, int sex);

    // The common switches of 2019 and 2020 on top of ksgRulesOf2019To2021:
    // two duration classes, no scheme cascade, no walk over the operations
    // for congenital heart defects.
    static KsgKernelRules rulesOf2019To2020();

    QString GroupByScheme() override;
    QString GroupByDiagnosisSecondary() override;
    QString GroupBySecondaryOperation(int ageGroup) override;
    QString GroupByOperation(const QString& operation, int ageGroup, int durationClass) override;

private:
    Shape shape_;
};

} // namespace taven
