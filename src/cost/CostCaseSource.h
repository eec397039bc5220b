#pragma once
// What pricing reads about one case beyond its PACIENT row (which the
// caller read): its movements and their lists, as typed records. The database implementation prepares each statement once
// per run and reads the rows of the cases a run is about to price by set
// (readAhead); the in-memory one serves tests.

#include "data/KeySlices.h"

#include <QDate>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace taven {

// The PACIENT columns pricing reads. Flags read as integers, a NULL as 0.
struct CostCaseRow {
    QString ksg;    // KSG, "0" or empty: none
    QString ksg2;   // KSG2, "0" or empty: none
    int sex = 0;
    QDate birthDate;  // invalid when NULL
    QDate outDate;    // invalid when NULL
    int prM = 0, immuno = 0, post = 0, amicrob = 0, konsGer = 0, reab = 0, critSop = 0, geria = 0;

    // KSG2 is a KSG of its own: neither empty nor "0".
    bool hasKsg2() const;
};

// The PACIENT columns of CostCaseRow, in the order costCaseRowOf reads them.
inline constexpr const char* CostCaseRowColumns =
    "ksg, ksg2, sex, bdate, out_date, pr_m, immuno, post, amicrob, kons_ger, reab, crit_sop, geria";
// The row of a query whose columns from `first` on are CostCaseRowColumns.
CostCaseRow costCaseRowOf(const QSqlQuery& q, int first);

// A PACMOV row of the case.
struct CostMovement {
    qint64 key = 0;  // PK
    QString lpu;
    QString prof;
    int profil = 0;
    QString mkb;
    QDate dateIn, dateOut;  // invalid when NULL
    std::optional<int> kdfact;
    QString sh;
    QString mesl;
    int operListId = 0, mkbListId = 0, onkSlList = 0;  // NULL reads as 0

    // date_out - date_in in days; none when a date is missing.
    std::optional<qint64> days() const;
    // Profile 90 is left out of pricing.
    bool priced() const { return prof != QLatin1String("90"); }
};

// The movements' days and latest discharge, profile 90 left out: the total
// of date_out - date_in and the greatest date_out (none without a dated
// movement).
struct CaseDischarge {
    std::optional<QDate> latest;
    qint64 totalDays = 0;
};
CaseDischarge caseDischarge(const std::vector<CostMovement>& movements);

// One row of a movement's list: MKB_LIST (an accompanying diagnosis) or
// OPERLIST (a service code), with the list key PACMOV holds.
struct CaseListRow {
    int listId = 0;
    QString code;  // without trailing blanks
    bool operator==(const CaseListRow&) const = default;
};

class CostCaseSource {
public:
    virtual ~CostCaseSource() = default;

    // The cases about to be read (case keys): a source may read their rows
    // by set now and serve them from memory, instead of what it read ahead
    // before. A failed read throws DataError; the cases are then read one by
    // one.
    virtual void readAhead(std::span<const qint64> keys) { (void)keys; }

    // Every movement with the case key, of any organisation and profile,
    // ordered by date_out, date_in, then mesl descending. Failures throw
    // DataError with the database's text.
    virtual std::vector<CostMovement> movements(int indef) = 0;
    // The MKB_LIST rows of the lists that the case key's movements refer to
    // (mkb_list_id), of any organisation and profile.
    virtual std::vector<CaseListRow> diagnosisLists(int indef) = 0;
    // The OPERLIST rows of the lists that the case key's movements refer to
    // (oper_list_id), of any organisation and profile.
    virtual std::vector<CaseListRow> serviceLists(int indef) = 0;
};

class SqlCostCaseSource : public CostCaseSource {
public:
    explicit SqlCostCaseSource(QSqlDatabase db);
    ~SqlCostCaseSource() override;

    void readAhead(std::span<const qint64> keys) override;
    std::vector<CostMovement> movements(int indef) override;
    std::vector<CaseListRow> diagnosisLists(int indef) override;
    std::vector<CaseListRow> serviceLists(int indef) override;

private:
    sql::RowsAhead<CostMovement> m_movements;
    sql::RowsAhead<CaseListRow> m_diagnosisLists, m_serviceLists;
};

class MemoryCostCaseSource : public CostCaseSource {
public:
    // Kept in the order of the database statement.
    void addMovement(int indef, CostMovement movement);
    // List rows of the case key, as the database statements return them.
    void addDiagnosis(int indef, int listId, const QString& mkb);
    void addService(int indef, int listId, const QString& code);

    std::vector<CostMovement> movements(int indef) override;
    std::vector<CaseListRow> diagnosisLists(int indef) override;
    std::vector<CaseListRow> serviceLists(int indef) override;

private:
    QHash<int, std::vector<CostMovement>> m_movements;
    QHash<int, std::vector<CaseListRow>> m_diagnoses, m_services;
};

} // namespace taven
