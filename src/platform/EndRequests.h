#pragma once
// A request from outside to end the program (SIGTERM from a logout or a
// shutdown, SIGINT from a terminal) becomes a call on the Qt event loop: the
// signal handler only writes the signal's number into a pipe, and a socket
// notifier reads it there. Nothing else runs inside the handler.
//
// The embedded database engine installs handlers of its own for these
// signals when the first connection is made, and then goes on running with
// its connections cut; install the watch after the database is opened, so
// that it replaces them and the program can end in order. The handlers that
// were there before come back when the watch goes.

#include <QSocketNotifier>

#include <csignal>
#include <functional>
#include <memory>

namespace taven {

class EndRequestWatch {
public:
    using Handler = std::function<void(int signal)>;

    // One watch at a time (a second is a logic_error).
    explicit EndRequestWatch(Handler handler);
    ~EndRequestWatch();
    EndRequestWatch(const EndRequestWatch&) = delete;
    EndRequestWatch& operator=(const EndRequestWatch&) = delete;

private:
    void readRequests();

    Handler m_handler;
    std::unique_ptr<QSocketNotifier> m_notifier;
    struct sigaction m_previousTerm {};
    struct sigaction m_previousInt {};
};

} // namespace taven
