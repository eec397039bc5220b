#pragma once
// The runs of the batch dialog over the cases its page selects: validity
// check, bed-day recount, cost recalculation and deletion. Each is headless:
// it takes the selected case keys (INDEF, in the dialog's order), the
// working folder of its error list, the user's dialogs and the dialog's
// progress bar, and says what it did.
//
// Every run works case by case in key order (organisation, then number: the
// order of every run that writes cases), each case in a savepoint of its own
// inside one unit of work: a case that fails leaves no trace and is listed, the
// others are committed together at the end. A run that stops (killed, or an
// error list that cannot be written) commits nothing.

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace taven::exchange {
struct DbfImportedCase;
class DbfImportPassLog;
}

namespace taven {

class TDM;
class UserDialogs;

// The dialog's progress bar: a position out of a maximum.
using BatchProgress = std::function<void(int position, int maximum)>;

struct CaseRunInput {
    std::vector<qint64> cases;     // INDEF of the selected cases
    QString folder;                // of the error lists; empty: the working folder
    BatchProgress progress;        // may be empty
    QDate today = QDate::currentDate();
    int serviceCommand = 0;        // the batch dialog's mode, for the engines that read it
};

struct BatchRunResult {
    int selected = 0;              // cases found of those given
    int done = 0;                  // cases checked, recounted, priced or deleted
    QStringList failedNibs;        // in run order, as in the error list
    QString errorList;             // its path while it is kept (something failed)
    bool committed = false;        // the run's changes are permanent
    bool declined = false;         // the user said No (deletion)
    QString failure;               // why a run that committed nothing stopped
};

inline constexpr const char* NoCasesMessage = "Данные по выбранным критериям отсутствуют";
inline constexpr const char* ValidityDoneMessage = "Проверка правильности  успешно завершена";
inline constexpr const char* BedDaysDoneMessage = "Пересчет койко-дней успешно завершен";
// Followed by ddmmyy; the first letter of "Cписок" is a Latin C, as users know it.
inline constexpr const char* BedDaysFailedMessage =
    "Пересчет койко-дней завершен. Cписок непересчитанных историй болезней в файле errkd";
inline constexpr const char* ValidityFailedMessage =
    "Проверка правильности завершена. Список непроверенных историй болезней в файле errval";
inline constexpr const char* DeletionQuestion1 = "Вы действительно хотите удалить данные о пациентах?";
inline constexpr const char* DeletionQuestion2 =
    "ВНИМАНИЕ! Данные о пролеченных пациентах будут удалены.Если вы просто хотите расхормировать счет, "
    "выберите соответствующий пункт меню в разделе \"Расчеты\".Продолжить? ";
inline constexpr const char* DeletionTitle = "Предупреждение";
inline constexpr const char* DeletionDoneMessage = "Данные удалены";
// Told after it, before the case numbers of the cases left.
inline constexpr const char* DeletionLeftInAccountText = "Не удалены записи, включенные в счет после отбора: ";

// Mode 2, "Проверка правильности": writes each case's validation code into
// DIRECT; a case that cannot be validated or stored keeps its old code and
// goes into "errval" + ddmmyy.
BatchRunResult checkValidity(TDM& dm, UserDialogs& dialogs, const CaseRunInput& input);

// Mode 1, "Пересчет койко-дней": the summary columns and the malignancy flag
// from the movements as stored, then the movements' bed days. A case whose
// count fails is listed in "errkd" + ddmmyy with its message shown, and
// marked 501 unless it is an imported case not yet validated (500).
BatchRunResult recountBedDays(TDM& dm, UserDialogs& dialogs, const CaseRunInput& input);

// After a DBF import, over the cases of that run only, each in a savepoint:
// a case still marked imported (500) gets its validation code; a case marked
// for a failed bed-day count (501) is recounted and validated again, or
// marked 502. Failures go to the import's log.
void checkImportedCases(TDM& dm, UserDialogs& dialogs, const std::vector<exchange::DbfImportedCase>& cases,
                        exchange::DbfImportPassLog& log);

// Mode 7, "Расчет стоимости за период": prices every case without touching
// its account; failures go into "errmoney" + ddmmyy.
BatchRunResult recalcCostForPeriod(TDM& dm, UserDialogs& dialogs, const CaseRunInput& input);

// The accounts the deletion dissolves first ("Удалять данные счетов").
struct AccountDissolution {
    QStringList organisations;     // the page's organisation part
    std::optional<QDate> from, to; // "Отбор по дате": period_beg >= from, period_end <= to
};

// Mode 6, "Удаление данных": asks twice, dissolves the accounts when asked
// to, then deletes the given cases that are in no account (so with the
// dissolution, pass the cases of the condition without its account part)
// with every row that hangs on them. A case taken into an account after the
// selection was read is left and named (failedNibs). All or nothing: a
// failure rolls the whole deletion back without a message (the result says
// why).
BatchRunResult deleteCases(TDM& dm, UserDialogs& dialogs, const CaseRunInput& input,
                           const std::optional<AccountDissolution>& dissolve = std::nullopt);

} // namespace taven
