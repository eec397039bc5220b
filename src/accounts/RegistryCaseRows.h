#pragma once
// Cases with their movements as the grouped registry lists print them (the
// high-tech list of an account, the list with the bed-day standard of a
// statistics selection), and the keys of a statistics selection.

#include "accounts/RegistryData.h"
#include "platform/CaseKey.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

#include <map>
#include <memory>
#include <vector>

namespace taven {

namespace sql {
class Statement;
}

struct RegistryMovement {
    QString profile;      // Prof
    QDate admission;      // date_in
    QDate discharge;      // date_out
    QString mkb;
    int bedDays = 0;      // kdfact
    QString vmpKind;      // VID_HMP
    QString vmpMethod;    // METOD_HMP
    double ukmp = 0;
    QString mes;          // mesl as stored
    Money sum;            // the movement's own SUMMA
    // The bed-day standard and amount of the movement's MES (list with the
    // bed-day standard only).
    int standard = 0;
    Money mesAmount;
};

struct GroupedCase {
    CaseKey key;
    QString profile;      // out_prof
    QString policySeries, policyNumber;
    QString contract;     // ndog
    QString historyNumber;
    QString surname, firstName, patronymic;
    int effect = 0;
    QString attachmentLpu;
    QDate discharge;      // out_date
    Money sum;            // SUMMA
    std::vector<RegistryMovement> movements; // by discharge, admission, MES descending
};

// The movements of one case by discharge, admission and MES descending.
class RegistryMovementReader {
public:
    explicit RegistryMovementReader(const QSqlDatabase& db);
    ~RegistryMovementReader();
    std::vector<RegistryMovement> movements(const CaseKey& key);
    // With `withStandards`, each movement's bed-day standard and MES amount.
    void read(GroupedCase& c, bool withStandards);

private:
    bool lookUp(RegistryMovement& m, const QString& mes, const QDate& on);
    std::unique_ptr<sql::Statement> m_moves;
    std::unique_ptr<sql::Statement> m_mes;
};

// A statistics selection: its statement with named parameters, as the
// browser built it from its own lists (values bound).
struct CaseSelection {
    QString sql;
    QList<QPair<QString, QVariant>> params;
};
// The selection's cases in its order; throws DataError.
std::vector<CaseKey> readSelection(const QSqlDatabase& db, const CaseSelection& selection);

// The account's cases ordered by organisation, discharge profile, then
// surname or case-history number; throws DataError.
std::vector<GroupedCase> readAccountGroupedCases(const RegistryReader& reader, bool byHistoryNumber);
// The cases named, in that order, with each movement's bed-day standard and
// MES amount: the MES valid on the case's discharge, else on the movement's.
std::vector<GroupedCase> readSelectionGroupedCases(const RegistryReader& reader, const std::vector<CaseKey>& refs);
// Short names of LPU_ALL for the organisations of the cases.
std::map<QString, QString> readShortNames(const RegistryReader& reader, const std::vector<GroupedCase>& cases);

} // namespace taven
