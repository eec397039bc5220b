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
    KSGClass(const KsgEnvironment& env, int indef, const QString& lpu, int sex, const QDate& date);

    // Groups the stay; a failure ends the run with the result reached so far.
    void Execute();
    // The result code; still "0", it becomes "201.1" for a C diagnosis, else "199".
    QString GetKSG();

    double Kf() const { return resultKf_; }
    // Why the run ended before its last step, empty when it did not.
    const QString& Failure() const { return failure_; }
    const QString& Mkb() const { return mkb_; }
    int AgeGroup() const { return ageGroup_; }         // 1 adult, 2 child
    int NewbornClass() const { return newbornClass_; } // 2 up to 28 days of life, else 1
    const QStringList& Operations() const { return operations_; }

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

    KsgEnvironment env_;
    QString resultCode_ = QStringLiteral("0");
    double resultKf_ = 0.0;
    int ageGroup_ = 1;
    QString mkb_;
    QStringList operations_;
    int newbornClass_ = 1;
    QDate caseDate_;
    int sex_ = 0;
    int indef_ = 0;
    QString lpu_;
    QString failure_;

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
    KsgLegacyGrouper(const KsgEnvironment& env, const QString& lpu, int indef, const QDate& date, int sex);

    void Execute() override;

private:
    KSGClass legacy_;
};

} // namespace taven
