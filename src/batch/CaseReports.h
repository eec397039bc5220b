#pragma once
// The case reports of the batch dialog: they look at stored cases and change
// none. The register of deceased and the duplicate stays go into workbooks
// handed to the user; the cases outside accounts go to the statistics
// browser as its case statement.

#include "batch/BatchRuns.h"
#include "platform/Money.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

namespace taven {

struct BoundSql;
class UserDialogs;

inline constexpr const char* NoDataMessage = "Нет данных";
inline constexpr const char* DuplicatesTemplate = "rez1.xlsx";

struct CaseReportResult {
    int rows = 0;       // cases written
    QString path;       // the saved workbook; empty when none was made
};

// ---- mode 50, "Формирование списка умерших" ------------------------------------------

struct DeathRegisterRequest {
    QDate begin, end;           // the formation page's period, both days included
    QVariant insurer;           // COMPANY_ID chosen in the insurer box; null: none
    QString lpu;                // the working organisation's code ...
    QString shortName;          // ... and short name (LPUWork)
    QStringList organisations;  // its set; the cases' organisation is one of them
    QString programDir;         // of "reports" and "temp"
    BatchProgress progress;     // may be empty
};

// "us" + organisation + insurer key + last digit of the period end's year +
// its month as one character (1..9, A, B, C) + ".xlsx".
QString deathRegisterFileName(const QString& lpu, const QVariant& insurer, const QDate& periodEnd);

// Deceased (result 5, 10 or 11) discharged in the period, of the insurer, by
// name, into the register's template; saved under `temp` and shown. "Нет
// данных" when none qualifies.
CaseReportResult deathRegister(const QSqlDatabase& db, UserDialogs& dialogs, const DeathRegisterRequest& request);

// ---- mode 20, "Записи не попадающие в счет" ------------------------------------------

// The statement of the browser's case query: whole PACIENT rows of the given
// cases (those of the page's condition with the date window moved back by
// [constans] monthp months, and with no discharge date) that no basic
// account type takes: not (out-of-region, emergency or insured, valid and
// paid by the fund).
BoundSql casesOutsideAccountsSql(const std::vector<qint64>& cases);

// ---- mode 22, "Проверка на дубли (по срокам лечения)" -------------------------------

struct DuplicateStay {
    qint64 indef = 0;
    QString nib, surName, firstName, lastName;
    QDate bdate, firstAdmission, lastDischarge;
    Money summa;
};

// The given cases in no account (the page's condition with the widened date
// window) whose stay overlaps the stay of another case of the same person
// (surname, first name, patronymic, birth date) in no account, of any
// organisation and discharge date; ends count as days of the stay, so stays
// that touch overlap. In the order of names.
std::vector<DuplicateStay> findDuplicateStays(const QSqlDatabase& db, const std::vector<qint64>& cases,
                                              const BatchProgress& progress = {});

// The duplicates into "reports/rez1.xlsx" from row 2 (a plain sheet with its
// header row when the site has no such template), shown, not kept apart.
CaseReportResult duplicatesToWorkbook(const QSqlDatabase& db, UserDialogs& dialogs, const std::vector<qint64>& cases,
                                      const QString& programDir, const BatchProgress& progress = {});

} // namespace taven
