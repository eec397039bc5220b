#pragma once
// Grouper of the whole stay of cases discharged from January to April 2015:
// every rule of SPR_KSG_GROUPING that fits the diagnosis, the operations,
// sex, age class and length of stay is a candidate, the highest coefficient
// first, and the exception pairs choose among them. The stay is read by the
// case key; the caller's movement is not looked at.

#include "ksg/KsgGrouper.h"

#include <QList>
#include <QSqlQuery>

#include <vector>

namespace taven {

class KSGClass2015 : public KsgGrouper {
public:
    KSGClass2015(const KsgEnvironment& env, const CaseKey& key, const QDate& date, int sex);

    void Execute() override;

    const QStringList& Operations() const { return m_operations; }

protected:
    // Age class at the first admission: 0 adult (from the 18th birthday on),
    // 1 under 28 days of life, 2 under 90 days, 3 older child.
    int GetAgeGroup();
    // Days from the first admission to the last discharge: 2 under 3 days,
    // else 1.
    int GetDurationGroup();
    // The duration classes a stay matches: 2 under 3 days, 1 from 4 days,
    // both for exactly 3.
    QList<int> durationClasses();
    void LoadMainDiagnosis();
    void LoadOperations();

    enum class DiagnosisTest { OwnOrAny, Own };
    enum class OperationTest { OwnOrNone, Own };
    // The fitting rules with the coefficient of their KSG, highest first.
    QSqlQuery ruleQuery(DiagnosisTest diagnosis, OperationTest operation, int ageGroup,
                        const QList<int>& durations, bool withoutDeliveryOperations);
    // Adds each KSG of the rows not yet a candidate; returns the number of rows.
    int AddCandidates(QSqlQuery& rows, bool clearWhenFound);
    int IndexOfCandidate(const QString& code) const;
    TKsg ChooseCandidate();

    const std::vector<KsgCaseMovement>& stay();

    QStringList m_operations; // OperCodes without the quotes
    std::vector<TKsg> m_candidates;

private:
    std::optional<std::vector<KsgCaseMovement>> m_stay;
};

} // namespace taven
