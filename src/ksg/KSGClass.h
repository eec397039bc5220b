#pragma once
// Grouper of the whole stay of cases discharged before 2015, on the rule
// tables of those years: a KSG by operation (SPR_KSG_HIR), then a KSG by
// diagnosis (SPR_KSG_MKB) that replaces it only with a higher coefficient,
// each under the conditions and exception kinds of SPR_KSG_ADD_CONDITIONS.
// A case for which no rule gives a KSG gets "201.1" for a C diagnosis and
// "199" otherwise. Its methods are plain: KsgLegacyGrouper puts it behind
// the grouper protocol.

#include "ksg/KsgGrouper.h"

#include <QSqlDatabase>

namespace taven {

class KSGClass {
public:
    KSGClass(const KsgEnvironment& env, const CaseKey& key, const QDate& date, int sex);

    // Groups the stay; a failure ends the run with the result reached so far.
    void Execute();
    // The result code; still "0", it becomes "201.1" for a C diagnosis, else "199".
    QString GetKSG();

    double Kf() const { return m_resultKf; }
    // Why the run ended before its last step, empty when it did not.
    const QString& Failure() const { return m_failure; }
    const QString& Mkb() const { return m_mkb; }
    int AgeGroup() const { return m_ageGroup; }         // 1 adult, 2 child
    int NewbornClass() const { return m_newbornClass; } // 2 up to 28 days of life, else 1
    const QStringList& Operations() const { return m_operations; }

protected:
    void LoadOperations();
    void GetAgeGroup();
    void LoadMainDiagnosis();
    void GroupByOperations();
    void GroupByDiagnosis();

    // Adopts the KSG when its coefficient at the case date is higher than the
    // result's; gives the KSG when adopted, else "0".
    QString KeepBetterKsg(const QString& ksg);
    QString CheckExtraMkb(const QString& operation, const QString& ksg, bool strict);
    QString CheckExtraMkbAll(const QString& ksg);
    QString CheckExtraOper(const QString& ksg);
    QString CheckExclusOther(const QString& operation, const QString& ksg);
    bool SexOperOk(const QString& ksg, int sex, const QString& operation);
    bool SexMkbOk(const QString& ksg, int sex);
    bool AgeMkbOk(const QString& ksg, int age);

    KsgEnvironment m_env;
    QString m_resultCode = QStringLiteral("0");
    double m_resultKf = 0.0;
    int m_ageGroup = 1;
    QString m_mkb;
    QStringList m_operations;
    int m_newbornClass = 1;
    QDate m_caseDate;
    int m_sex = 0;
    CaseKey m_key;
    QString m_failure;

private:
    struct RuleRow {
        QString operation; // empty for a diagnosis rule
        QString ksg;
        int ksgGroup = 0;
        int sex = 0;
        int age = 0;
        int fieldException = 0;
    };
    std::vector<RuleRow> ruleRows(bool byOperation);
    int count(const QString& sql, const QVariantList& values);
};

// The legacy grouper behind the grouper protocol, for the callers that make
// every period's grouper alike.
class KsgLegacyGrouper : public KsgGrouper {
public:
    KsgLegacyGrouper(const KsgEnvironment& env, const CaseKey& key, const QDate& date, int sex);

    void Execute() override;

private:
    KSGClass m_legacy;
};

} // namespace taven
