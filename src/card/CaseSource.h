#pragma once
// What the case routines (validation, bed days, summary columns) read about a
// stored case: its PACIENT row, its PACMOV rows, its PACINO row, the dates of
// its operations, and the reference lists the checks look codes up in.
//
// SqlCaseSource reads the database with statements prepared once and reads
// each reference list once, on first use, for its whole life: a batch run
// keeps one source for all its cases. MemoryCaseSource holds the same rows
// for tests.
//
//   SqlCaseSource source(dm.database());
//   const std::optional<CaseRecord> c = source.caseRecord(key);
//   for (const CaseMovement& m : source.movements(indef)) ...

#include "data/Sql.h"
#include "platform/CaseKey.h"

#include <QDate>
#include <QHash>
#include <QSet>
#include <QSqlDatabase>
#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace taven {

// The PACIENT columns the case routines read. A nullable integer column is
// nothing when null; a text column reads null as empty unless its null has a
// meaning of its own.
struct CaseRecord {
    QString lpu;
    int indef = 0;
    QString nib;                      // as stored, not trimmed
    QString surName, firstName, lastName;
    QDate bdate;                      // invalid when null
    std::optional<int> sex, insurC, socium, company, doctype, delivery, hospit, directId, konting, paytypeId,
        anonymId, pasporttype, kodPlace, kodStreet, effect, otkaz, prM, formPom;
    QString seria, number, pseria, pnumber, lpuHome, lpuDirect, place, street, outMes, talNum;
    std::optional<QString> ksg;       // null: no KSG at all
    QDate outDate, nprDate;           // invalid when null
};

// A PACMOV row of the case. The text columns keep the stored text (MKB is
// stored trimmed); a null text reads as a null QString.
struct CaseMovement {
    QString lpu;
    int indef = 0;
    qint64 pk = 0;
    QString prof;
    QDate dateIn, dateOut;            // invalid when null
    QString mesl, mkb, vidHmp;
    std::optional<int> oper, kdfact, prvs, metodHmp, cZab;
    int operListId = 0;               // null reads as 0
    int onkSlList = 0;                // null reads as 0
};

// The PACINO row of the case.
struct CaseOutOfRegion {
    QString lpu;
    int indef = 0;
    QString osSl, company, fio;
    std::optional<QString> mr;        // null: no birth place
    QDate pBegin, drP;                // invalid when null
    std::optional<int> vpolis, vidpom, statusP, terr, wP, prvs;
};

// Reference lists a check looks a code up in.
enum class CodeList {
    PaymentKind,           // PAY_TYPE.PAYTYPE_ID
    Anonymity,             // ANONYM.ANONYM_ID
    Sex,                   // SEX.SEX_ID
    InsuranceStatus,       // INSUR_C.INSURID
    SocialStatus,          // SOCIUM.SOCIUM_ID
    Insurer,               // COMPANY.COMPANY_ID
    Delivery,              // DELIVERY.DELIVERY_ID
    Hospitalisation,       // HOSPIT.HOSPIT_ID
    ReferralKind,          // DIRECT.DIRECT_ID
    Profile,               // PROF_ALL.PROF
    Diagnosis,             // SUBITEMSMKB.MKB, trimmed
    Specialty,             // V021_SPEC.COD_SPEC
    ReferringOrganisation, // LPU_ALL.LPU of TYPE1 1 or 2
};

// Which year another case with the same case-history number is counted in.
enum class DuplicateBasis { FirstAdmission, Discharge };

class CaseSource {
public:
    virtual ~CaseSource() = default;

    // The case row; nothing when there is none.
    virtual std::optional<CaseRecord> caseRecord(const CaseKey& key) = 0;
    // Every PACMOV row of the case, of every organisation, in no set order.
    virtual std::vector<CaseMovement> movements(int indef) = 0;
    // The PACINO row of the case; nothing when it has none.
    virtual std::optional<CaseOutOfRegion> outOfRegion(int indef) = 0;
    // DATA_OPER of every OPERLIST row (ID 1 or more) on a list of one of the
    // case's movements; invalid when empty.
    virtual std::vector<QDate> operationDates(int indef) = 0;
    // A movement of the case refers to a ZNO_PODOZRENIE row with POD_ZNO 1.
    virtual bool suspicionReferral(int indef) = 0;
    // Another case (another INDEF) of the case's organisation with the
    // case-history number counts in the year: by its OUT_DATE or its first
    // admission.
    virtual bool numberUsedInYear(const QString& nib, const CaseKey& key, DuplicateBasis basis, int year) = 0;

    // Reference look-ups. A code is compared without trailing blanks (a
    // diagnosis trimmed); a list that cannot be read holds nothing.
    virtual bool hasCode(CodeList list, const QString& code) = 0;
    bool hasCode(CodeList list, int code) { return hasCode(list, QString::number(code)); }
    // SPR_KSG has the KSG with the date between DATE_BEGIN and DATE_END.
    virtual bool ksgValidOn(const QString& ksg, const QDate& date) = 0;
};

// A code as the look-ups compare it.
QString referenceCode(CodeList list, const QString& code);

// The case tables and reference lists of the database. Statements are
// prepared on first use and kept; reference lists are read once. Every
// failure of a case read throws DataError.
class SqlCaseSource : public CaseSource {
public:
    explicit SqlCaseSource(QSqlDatabase db);
    ~SqlCaseSource() override;

    std::optional<CaseRecord> caseRecord(const CaseKey& key) override;
    std::vector<CaseMovement> movements(int indef) override;
    std::optional<CaseOutOfRegion> outOfRegion(int indef) override;
    std::vector<QDate> operationDates(int indef) override;
    bool suspicionReferral(int indef) override;
    bool numberUsedInYear(const QString& nib, const CaseKey& key, DuplicateBasis basis, int year) override;
    bool hasCode(CodeList list, const QString& code) override;
    using CaseSource::hasCode;
    bool ksgValidOn(const QString& ksg, const QDate& date) override;

private:
    enum Statement {
        CaseRow, Movements, OutOfRegion, OperationDates, Suspicion, NumberByDischarge, NumberByAdmission,
        StatementCount
    };
    sql::Statement& statement(Statement s);

    struct KsgPeriod {
        QDate begin, end;
    };

    QSqlDatabase m_db;
    std::unique_ptr<sql::Statement> m_statements[StatementCount];
    QHash<int, QSet<QString>> m_codes;                    // by CodeList, once read
    std::optional<std::multimap<QString, KsgPeriod>> m_ksg;
};

// The same rows in memory, for tests: fill the members.
class MemoryCaseSource : public CaseSource {
public:
    struct OperationRow {
        int listId = 0;
        QDate date;
    };

    std::vector<CaseRecord> cases;
    std::vector<CaseMovement> movementRows;
    std::vector<CaseOutOfRegion> outOfRegionRows;
    std::vector<OperationRow> operations;
    QSet<int> suspicionLists;                 // ONK_SL_LIST keys with POD_ZNO 1
    QHash<int, QSet<QString>> codes;          // by CodeList, as stored
    struct KsgRow {
        QString ksg;
        QDate begin, end;
    };
    std::vector<KsgRow> ksgRows;

    void addCode(CodeList list, const QString& code) { codes[int(list)].insert(code); }
    void addCode(CodeList list, int code) { addCode(list, QString::number(code)); }

    std::optional<CaseRecord> caseRecord(const CaseKey& key) override;
    std::vector<CaseMovement> movements(int indef) override;
    std::optional<CaseOutOfRegion> outOfRegion(int indef) override;
    std::vector<QDate> operationDates(int indef) override;
    bool suspicionReferral(int indef) override;
    bool numberUsedInYear(const QString& nib, const CaseKey& key, DuplicateBasis basis, int year) override;
    bool hasCode(CodeList list, const QString& code) override;
    using CaseSource::hasCode;
    bool ksgValidOn(const QString& ksg, const QDate& date) override;
};

}  // namespace taven
