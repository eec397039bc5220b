#pragma once
// Work started by a click, a key or another signal of a form. An exception
// that leaves a Qt slot or event handler ends the program and loses what
// the user typed, so such work runs here: a SilentAbort stops it quietly
// (its rule has spoken already), a DataError shows its text and any other
// standard error its message; the form and its pending edits stay as they
// are.

#include "data/DataError.h"
#include "platform/UserDialogs.h"

#include <exception>
#include <utility>

namespace taven {

// True when the work ran to its end.
template <class Work>
bool reportFailures(UserDialogs& dialogs, Work&& work)
{
    try {
        std::forward<Work>(work)();
        return true;
    } catch (const SilentAbort&) {
    } catch (const DataError& e) {
        dialogs.message(e.text(), MessageKind::Error);
    } catch (const std::exception& e) {
        dialogs.message(QString::fromUtf8(e.what()), MessageKind::Error);
    }
    return false;
}

}  // namespace taven
