#pragma once
// What a grouper reads about the case: the movement to group (the current
// row of the caller's movement query) and, through KsgCaseSource, the
// patient's birth date, the case's movements and the lists of a movement.
// A walk over the movements of a case reads the whole case at once
// (readCase) and hands its groupers the case in memory.

#include "platform/CaseKey.h"

#include <QDate>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace taven {

namespace sql {
class Statement;
}

// The PACMOV columns a grouper reads from the movement it groups. A value
// that is not valid (QVariant()) could not be read: the caller's row lacked
// the column.
struct KsgMovement {
    QVariant mkb, prof, sh, operListId, mkbListId, onkSlList;

    // The columns mkb, prof, sh, oper_list_id, mkb_list_id and onk_sl_list of
    // the current row (names in any case); a missing one stays invalid.
    static KsgMovement fromRecord(const QSqlRecord& record);
};

// A PACMOV row of the case, as the age, duration and second-KSG rules see it.
struct KsgCaseMovement {
    QString prof;
    QString mkb;
    QDate dateIn, dateOut;  // invalid when null
    std::optional<int> kdfact;
    int operListId = 0;     // null reads as 0
    int mkbListId = 0;      // null reads as 0
};

// A PACMOV row as the movement walk reads it: where it belongs, how the
// walk orders it, and the columns its grouper reads.
struct KsgStoredMovement {
    QString lpu;
    QString mesl;           // null reads as empty; see meslNull
    bool meslNull = true;
    KsgCaseMovement row;
    KsgMovement columns;
};

// A list key of a movement: a null or empty key counts as 0.
int ksgListKey(const QVariant& key);

// a before b in stored order, where a missing date comes first.
bool ksgDateBefore(const QDate& a, const QDate& b);

// Whether m takes the main diagnosis over from last: the latest discharge,
// then the latest admission, then the greatest code (ties go to m); a missing
// date comes first.
bool ksgMainDiagnosisFrom(const KsgCaseMovement& last, const KsgCaseMovement& m);

class KsgCaseData;

// Every failure of a read throws KsgDataError with the database's text. An
// oncology key of 0 (null) names no oncology rows: a movement without one
// has no fractions, drug schemes or drug injections.
class KsgCaseSource {
public:
    virtual ~KsgCaseSource() = default;

    virtual QDate birthDate(const CaseKey& key) = 0; // PACIENT.bdate, invalid when null or no row
    virtual std::vector<KsgCaseMovement> movements(const CaseKey& key) = 0; // every profile
    virtual QStringList operations(int operListId) = 0;           // OPERLIST.NOMK_ID of the list
    virtual QStringList extraDiagnoses(int mkbListId) = 0;        // MKB_LIST.MKB of the list
    virtual std::optional<int> fractions(int onkSlList) = 0;      // sum of ZNO_LECHENIE.K_FR above 0
    virtual QStringList drugSchemes(int onkSlList) = 0;           // distinct ZNO_LEK_PR.CODE_SH
    // ZNO_LEK_PR.REGNUM of the movement's drug injections with the number of
    // injections of each (a null number left out).
    virtual std::vector<std::pair<QString, int>> drugInjections(int onkSlList) = 0;

    // The case as a whole, for a walk over its movements: its birth date and
    // every PACMOV row of the key, in any organisation and profile, with the
    // operation and further-diagnosis lists they name. The source given
    // serves the reads above for that case from memory (anything else
    // through this source).
    virtual std::shared_ptr<KsgCaseData> readCase(const CaseKey& key) = 0;
};

// One case in memory, as readCase gives it.
class KsgCaseData : public KsgCaseSource {
public:
    // rest: the source that read the case; it outlives this one.
    // key: its organisation code without trailing blanks.
    KsgCaseData(CaseKey key, KsgCaseSource& rest) : m_key(std::move(key)), m_rest(rest) {}

    const CaseKey& key() const { return m_key; }
    QDate birth;
    std::vector<KsgStoredMovement> stored; // every PACMOV row of the key, in stored order
    QHash<int, QStringList> operationLists;
    QHash<int, QStringList> diagnosisLists;

    QDate birthDate(const CaseKey& key) override;
    std::vector<KsgCaseMovement> movements(const CaseKey& key) override;
    QStringList operations(int operListId) override;
    QStringList extraDiagnoses(int mkbListId) override;
    std::optional<int> fractions(int onkSlList) override;
    QStringList drugSchemes(int onkSlList) override;
    std::vector<std::pair<QString, int>> drugInjections(int onkSlList) override;
    std::shared_ptr<KsgCaseData> readCase(const CaseKey& key) override;

private:
    bool isThisCase(const CaseKey& key) const;

    CaseKey m_key;
    KsgCaseSource& m_rest;
    QHash<int, std::optional<int>> m_fractions;
    QHash<int, QStringList> m_schemes;
};

// The case tables of the database, with each statement prepared once (on
// first use). Prepared statements belong to the transaction they were
// prepared in: a source serves one run (a batch, a save) and is not kept
// over a commit.
class SqlKsgCaseSource : public KsgCaseSource {
public:
    explicit SqlKsgCaseSource(QSqlDatabase db);
    ~SqlKsgCaseSource() override;

    QDate birthDate(const CaseKey& key) override;
    std::vector<KsgCaseMovement> movements(const CaseKey& key) override;
    QStringList operations(int operListId) override;
    QStringList extraDiagnoses(int mkbListId) override;
    std::optional<int> fractions(int onkSlList) override;
    QStringList drugSchemes(int onkSlList) override;
    std::vector<std::pair<QString, int>> drugInjections(int onkSlList) override;
    std::shared_ptr<KsgCaseData> readCase(const CaseKey& key) override;

private:
    enum Statement {
        BirthDate,
        Movements,
        Operations,
        ExtraDiagnoses,
        Fractions,
        DrugSchemes,
        DrugInjections,
        WholeCase,
        StatementCount
    };
    sql::Statement& statement(Statement s);

    QSqlDatabase m_db;
    std::unique_ptr<sql::Statement> m_statements[StatementCount];
};

} // namespace taven
