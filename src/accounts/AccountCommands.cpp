/*
 * Runs the main window's account commands. Each command asks its questions through UserDialogs and
 * returns Declined at the first No. Disband and delete then run their change inside one dm.work
 * unit through runUnit, which turns a std::runtime_error into the command's error message and the
 * Failed outcome. Recalculation and the registry workbook instead set the current account in the
 * program state and hand over to the registry form through the opener callback. The delete command
 * also sets the current account, before its unit runs.
 */
#include "accounts/AccountCommands.h"

#include "accounts/AccountRegistry.h"
#include "accounts/AccountRemoval.h"
#include "accounts/RegistryWorkbook.h"
#include "data/DM.h"
#include "data/DMStartup.h"
#include "platform/ProgramState.h"
#include "platform/UserDialogs.h"
#include "platform/Utility.h"

#include <stdexcept>

namespace taven {

namespace {

// Only a Yes result counts as agreement; No or any other result of the question reads as false.
bool askedYes(UserDialogs& dialogs, const QString& text, MessageKind kind, const QString& title = {})
{
    return dialogs.question(text, DialogButton::Yes | DialogButton::No, kind, title) == DialogButton::Yes;
}

// A question that names the account between its two texts.
bool askedAbout(UserDialogs& dialogs, const char* before, const AccountKey& account, const char* after,
                MessageKind kind = MessageKind::Warning, const QString& title = {})
{
    // The title is placed directly between the two texts, so each text carries its own spacing:
    // the disband question ends "…счет №", then the title such as "12 от …", then " ?".
    return askedYes(dialogs, QString::fromUtf8(before) + accountTitle(account) + QString::fromUtf8(after), kind,
                    title);
}

// One unit of work; a failure is rolled back by the unit and reported with
// the command's own message (a programming error goes on).
AccountCommandOutcome runUnit(TDM& dm, UserDialogs& dialogs, const char* failure, const std::function<void()>& unit)
{
    // Only std::runtime_error is caught; an exception of any other type leaves the command
    // unchanged and no message is shown.
    try {
        dm.work(unit);
    } catch (const std::runtime_error&) {
        dialogs.message(QString::fromUtf8(failure), MessageKind::Error);
        // The text of the caught exception is dropped; the user sees only the command's fixed
        // failure text.
        return AccountCommandOutcome::Failed;
    }
    return AccountCommandOutcome::Done;
}

// Writes the shared program state; the account stays current after the command returns, whatever
// its outcome.
void setCurrentAccount(const AccountKey& account) { state().CurrentAccount = account; }

} // namespace

QString accountTitle(const AccountKey& account)
{
    // The number is written without padding, then " от ", then the date as dd.MM.yyyy; an invalid
    // date gives an empty date part.
    return QString::number(account.number) + QStringLiteral(" от ") +
           account.date.toString(QStringLiteral("dd.MM.yyyy"));
}

AccountCommandOutcome disbandAccountCommand(TDM& dm, UserDialogs& dialogs, const QStringList& setCodes,
                                            const AccountKey& account)
{
    if (!askedAbout(dialogs, "Вы уверены ,что хотите расформировать счет №", account, " ?"))
        return AccountCommandOutcome::Declined;
    return runUnit(dm, dialogs, "Ошибка при расформировании счета!",
                   [&] { disbandAccount(dm, setCodes, account); });
}

AccountCommandOutcome deleteAccountCommand(TDM& dm, UserDialogs& dialogs, const QStringList& setCodes,
                                           const AccountKey& account)
{
    if (!askedAbout(dialogs, "Вы уверены ,что хотите удалить счет №", account, " ?"))
        return AccountCommandOutcome::Declined;
    // Asked only after a Yes to the first question; No to either returns before the current
    // account or any data changes.
    if (!askedAbout(dialogs, "ВНИМАНИЕ ВСЕ ДАННЫЕ ПО СЧЕТУ №", account,
                    " БУДУТ УДАЛЕНЫ БЕЗ ВОЗМОЖНОСТИ ВОССТАНОВЛЕНИЯ"))
        return AccountCommandOutcome::Declined;
    // Set before the unit runs, so the account stays current even when the unit fails and rolls
    // back.
    setCurrentAccount(account);
    const AccountCommandOutcome outcome = runUnit(dm, dialogs, "Ошибка при удалении счета!", [&] {
        deleteAccountWithCases(dm, setCodes, account, &dialogs);
    });
    // The success message follows only a completed unit; on Failed, runUnit has already shown the
    // error.
    if (outcome == AccountCommandOutcome::Done)
        dialogs.message(QStringLiteral("Счет удален!"));
    return outcome;
}

AccountCommandOutcome recalculateAccountCommand(TDM& dm, UserDialogs& dialogs, const AccountKey& account,
                                                const RegistryFormOpener& registryForm)
{
    if (!askedYes(dialogs, QStringLiteral("Вы уверены что хотите пересчитать стоимость по сформироанному счету ?"),
                  MessageKind::Confirmation))
        return AccountCommandOutcome::Declined;
    setCurrentAccount(account);
    // The pricing runs in the form opened here; the command does not learn how it ended and
    // returns Done whenever the user said Yes.
    registryForm(AccountRegistryMode::CostRecalculation);
    // Runs only after the form call has returned.
    CheckVersionTable(dm);
    dialogs.message(QStringLiteral("Пересчет стоимости счета закончен"));
    return AccountCommandOutcome::Done;
}

AccountCommandOutcome registryWorkbookCommand(TDM& dm, UserDialogs& dialogs, const IniFile& settings,
                                              const RegistryWorkbookRequest& request,
                                              const RegistryFormOpener& registryForm)
{
    if (!askedAbout(dialogs, "Сформировать реестр по счету №", request.account, " ?", MessageKind::Confirmation,
                    QStringLiteral("Вывод реестра в Excel")))
        return AccountCommandOutcome::Declined;
    ProgramState& st = state();
    // Order 2 sorts by the case-history number field; every other value, 1 included, sorts by
    // surname.
    st.RegistrySortField = request.order == 2 ? QStringLiteral("p.nib") : QStringLiteral("p.sur_name");
    setCurrentAccount(request.account);
    // Other accounts' workbooks in temp stay; only this account's earlier one goes.
    removeEarlierRegistryFiles(st.ProgramDir + QStringLiteral("temp"), request.account);
    const QString file =
        registryTemplateFile(request.registryKind,
                             readRegistryAccount(dm.database(), request.workingLpu, request.account),
                             IsExtendedRegistryLpu(request.workingLpu, settings));
    // An empty file name leaves RegistryTemplatePath as it was, so the form then sees the path of
    // an earlier run. registryTemplateFile returns an empty name for a registry kind it does not
    // handle.
    if (!file.isEmpty())
        st.RegistryTemplatePath = st.ProgramDir + QStringLiteral("reports/") + file;
    registryForm(AccountRegistryMode::Registry);
    return AccountCommandOutcome::Done;
}

} // namespace taven
