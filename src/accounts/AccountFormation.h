#pragma once
// Forming an account from the batch dialog's formation page: the input
// checks, the cases the account type admits (its conditions are one row of
// a table), pricing and binding each case through the case cost dispatcher,
// and one ACCOUNT row per organisation of the working organisation's set,
// all in one unit of work: committed when it completes, rolled back with
// the failing case named when it does not.

#include "cost/CaseCostRecords.h"
#include "accounts/AccountTypes.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <optional>
#include <span>
#include <vector>

namespace taven {

class CaseCostEngines;
class SettingsFile;
class TDM;
class UserDialogs;

// What the formation page holds when "Ок" is pressed.
struct AccountFormInput {
    QDate periodBegin, periodEnd;
    std::optional<int> insurerId;  // COMPANY_ID of the insurer combo; none chosen
    QString insurerName;           // as the combo shows it
    int typeEntry = 0;             // entry of the type list
    QString number;                // as typed (at most 5 characters)
    QDate accountDate;
    QString comment;
};

// The run's surroundings.
struct AccountFormationContext {
    QString workingLpu;
    QStringList setCodes;      // the working organisation's set (working one included)
    QString version;           // the program's version text; its first eight characters are stored
    QString errorListFolder;   // of the cost error list; empty: the working folder
};

// The case conditions of one account type.
struct AccountTypeConditions {
    enum class Refusal { No, Yes, Any };
    enum class Vmp { Empty, V99, V99OrMes8000001, EmptyOrMes6400001 };
    enum class Ksg { Any, Set, SetOrMes6400001 };
    enum class Zno { Any, Not, Only };
    int code;
    PayerGroup group;
    Refusal refusal;
    bool mesFed;       // MES_FED 0 or null
    Vmp vmp;
    Ksg ksg;
    bool not8000001;   // out_mes other than "8000001"
    Zno zno;
    bool outProfNot99;
    bool insurer;      // company equals the chosen insurer
};
std::span<const AccountTypeConditions> accountTypeConditions();
const AccountTypeConditions* accountTypeConditions(int typeCode);

// The cases of a type's period: compulsory insurance, the set's
// organisations, discharged in [from, to] and the type's conditions. The
// insurer is bound when the type asks for it.
struct FormationCaseQuery {
    QString where;  // over PACIENT p
    QVariantList values;
};
FormationCaseQuery periodCaseQuery(const AccountTypeConditions& type, const QStringList& setCodes, const QDate& from,
                                   const QDate& to, std::optional<int> insurerId);
// The candidates among them: in no account and valid.
FormationCaseQuery formationCaseQuery(const AccountTypeConditions& type, const QStringList& setCodes,
                                      const QDate& from, const QDate& to, std::optional<int> insurerId);

// Cases of the period that an account did not take, and why.
struct LeftOutCases {
    int unpriced = 0;   // the cost could not be priced
    int held = 0;       // another user's run holds them or took them
    int invalid = 0;    // failed validation (direct other than 0)
    int inAccount = 0;  // already in an account
    QString errorList;  // the cost error list, when there is one
};
// Counts the invalid cases and those already in an account. Throws DataError.
LeftOutCases leftOutCases(const QSqlDatabase& db, const FormationCaseQuery& period);
// A line per reason with its count; empty when nothing was left out.
QString leftOutText(const LeftOutCases& left);
// Their keys, ordered by organisation and key. Throws DataError.
std::vector<CaseKey> formationCases(const QSqlDatabase& db, const FormationCaseQuery& query);

// The messages of the run.
inline constexpr const char* NoAccountNumberMessage = "Не выбран № счета";
inline constexpr const char* AccountNumberDigitsMessage = "Номер счета должен состоять из цифр";
inline constexpr const char* NoInsurerMessage = "Не выбрана страховая компания";
inline constexpr const char* NoCasesForAccountMessage = "Не найдены записи для формирования счета";
inline constexpr const char* AccountExistsMessage = "Такой счет существует";
inline constexpr const char* AccountFormationFailedMessage = "Ошибка формирования счета";
// "%1" the number, "%2" the account date.
inline constexpr const char* AccountNumberBusyMessage =
    "Счет №%1 от %2 сейчас формирует другой пользователь. Повторите формирование позже";
inline constexpr const char* NoCaseTakenMessage = "Счет №%1 от %2 не сформирован: ни одна запись не включена в счет";

enum class FormationOutcome {
    Stopped,  // an input check, the candidate count, a number taken by another
              // user or a run that took no case stopped it; nothing kept
    Failed,   // rolled back
    Formed,
};

struct AccountFormationResult {
    FormationOutcome outcome = FormationOutcome::Stopped;
    std::optional<int> typeCode;  // the chosen type's work_status, once read
    int boundCases = 0;
    QStringList failedNibs;       // cases left outside: not priced
    QStringList heldNibs;         // of these, the cases another user's run holds
};

// The run of "Ок" on the formation page. `actionCode` is the code the
// dialog runs in: every code but 3 stores the insurer's name as the
// insurer of the next formation. The cases are priced by `engines`.
AccountFormationResult CreateAccount(TDM& dm, UserDialogs& dialogs, CaseCostEngines& engines, SettingsFile& settings,
                                     int actionCode,
                                     const AccountFormInput& input, const AccountFormationContext& context);

} // namespace taven
