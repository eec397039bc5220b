#pragma once
// What a grouper reads about the case: the movement to group (the current
// row of the caller's movement query) and, through KsgCaseSource, the
// patient's birth date, the case's movements and the lists of a movement.

#include <QDate>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>
#include <vector>

namespace taven {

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

// A list key of a movement: a null or empty key counts as 0.
int ksgListKey(const QVariant& key);

// a before b in stored order, where a missing date comes first.
bool ksgDateBefore(const QDate& a, const QDate& b);

// Whether m takes the main diagnosis over from last: the latest discharge,
// then the latest admission, then the greatest code (ties go to m); a missing
// date comes first.
bool ksgMainDiagnosisFrom(const KsgCaseMovement& last, const KsgCaseMovement& m);

class KsgCaseSource {
public:
    virtual ~KsgCaseSource() = default;

    // Every failure throws KsgDataError with the database's text.
    virtual QDate birthDate(const QString& lpu, int indef) = 0; // PACIENT.bdate, invalid when null or no row
    virtual std::vector<KsgCaseMovement> movements(const QString& lpu, int indef) = 0; // every profile
    virtual QStringList operations(int operListId) = 0;           // OPERLIST.NOMK_ID of the list
    virtual QStringList extraDiagnoses(int mkbListId) = 0;        // MKB_LIST.MKB of the list
    virtual std::optional<int> fractions(int onkSlList) = 0;      // sum of ZNO_LECHENIE.K_FR above 0
    virtual QStringList drugSchemes(int onkSlList) = 0;           // distinct ZNO_LEK_PR.CODE_SH
};

// The case tables of the database, with each statement prepared once.
class SqlKsgCaseSource : public KsgCaseSource {
public:
    explicit SqlKsgCaseSource(QSqlDatabase db);
    ~SqlKsgCaseSource() override;

    QDate birthDate(const QString& lpu, int indef) override;
    std::vector<KsgCaseMovement> movements(const QString& lpu, int indef) override;
    QStringList operations(int operListId) override;
    QStringList extraDiagnoses(int mkbListId) override;
    std::optional<int> fractions(int onkSlList) override;
    QStringList drugSchemes(int onkSlList) override;

private:
    enum Statement { BirthDate, Movements, Operations, ExtraDiagnoses, Fractions, DrugSchemes, StatementCount };
    QSqlQuery& run(Statement s, const QVariantList& values);

    QSqlDatabase db_;
    std::unique_ptr<QSqlQuery> queries_[StatementCount];
};

} // namespace taven
