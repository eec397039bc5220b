#pragma once
// The run in progress. The program has one connection and one transaction,
// and a run that lasts lets pending events through (its progress repaints
// the windows), so anything started meanwhile would work in the run's
// transaction: its commit would keep half a run, its rollback would take
// back what the run had stored. The run is therefore known to the whole
// program, not only to its form: whoever starts one holds the mark for the
// run's whole length, and a command that would write, commit or roll back
// asks first and starts nothing while a run lasts. Commands that only read
// stay free. Only the UI thread touches the mark.

#include <QString>

namespace taven {

class UserDialogs;

// What runs now, named as the user's message names it ("импорт XML"); empty
// when nothing runs.
QString runInProgress();

// A command's run by its caption: "выполнение команды «Удаление данных»".
QString commandRunName(const QString& caption);

// "Идет импорт XML. Дождитесь его окончания."
QString runInProgressMessage(const QString& run);

// While a run lasts: tells the user and returns true (the command starts
// nothing). Otherwise false, and nothing said. The notice does not wait for
// the user: the run goes on while it shows.
bool refusedWhileRunning(UserDialogs& dialogs);

// The mark of one run, held for the run's length. There is one run at a
// time: taking the mark while another run holds it is a programming error
// (logic_error); starters ask refusedWhileRunning() first.
class RunMark {
public:
    // what: a noun phrase in the nominative, masculine or neuter, as the
    // message puts it after "Идет".
    explicit RunMark(const QString& what);
    ~RunMark();
    RunMark(const RunMark&) = delete;
    RunMark& operator=(const RunMark&) = delete;
};

// Held while a run lets pending events through: whatever those events start
// is not the run's own work, so a commit or rollback then would end another's
// transaction (the data module refuses it).
class RunYield {
public:
    RunYield();
    ~RunYield();
    RunYield(const RunYield&) = delete;
    RunYield& operator=(const RunYield&) = delete;
};

// True while a run lets events through.
bool runIsYielding();

} // namespace taven
