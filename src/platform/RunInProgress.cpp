/*
 * Keeps the run mark as one function-local static: the run's name (empty when no run is held) and
 * a count of live RunYield objects.
 */
#include "platform/RunInProgress.h"

#include "platform/UserDialogs.h"

#include <stdexcept>

namespace taven {

namespace {

struct Mark {
    QString run;
    int yields = 0;
};

Mark& mark()
{
    static Mark m;
    return m;
}

} // namespace

QString runInProgress() { return mark().run; }

QString commandRunName(const QString& caption)
{
    return QStringLiteral("выполнение команды «%1»").arg(caption.trimmed());
}

QString runInProgressMessage(const QString& run)
{
    return QStringLiteral("Идет %1. Дождитесь его окончания.").arg(run);
}

bool refusedWhileRunning(UserDialogs& dialogs)
{
    const QString run = runInProgress();
    if (run.isEmpty())
        return false;
    // asked for from the run's event pass: a box that waited would stop the run
    dialogs.notice(runInProgressMessage(run), MessageKind::Warning);
    return true;
}

RunMark::RunMark(const QString& what)
{
    // Both checks come before the assignment, so a refused mark leaves the current run's name in
    // place.
    if (what.isEmpty())
        throw std::logic_error("a run without a name");
    if (!mark().run.isEmpty())
        throw std::logic_error("a run started while another one lasts");
    mark().run = what;
}

RunMark::~RunMark() { mark().run.clear(); }

RunYield::RunYield() { ++mark().yields; }

RunYield::~RunYield() { --mark().yields; }

// A yield counts only while a run is named. The counter nests, so inner yields keep it above zero
// until the outermost one ends.
bool runIsYielding() { return !mark().run.isEmpty() && mark().yields > 0; }

} // namespace taven
