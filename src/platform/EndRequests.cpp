/*
 * Turns SIGTERM and SIGINT into calls on the Qt event loop through a socket pair kept in a
 * file-scope array. The handler writes the signal number into one end, and a QSocketNotifier on
 * the other end drains it and calls the stored handler. The constructor sets up the pair and the
 * notifier before it installs the handlers. The destructor puts the previous handlers back before
 * it closes the pair.
 */
#include "platform/EndRequests.h"

#include <cerrno>
#include <fcntl.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace taven {

namespace {

int g_pipe[2] = {-1, -1};  // [0] read by the notifier, [1] written by the handler

void onSignal(int signal)
{
    // errno is saved and restored, so the code the signal interrupted sees its own value.
    const int saved = errno;
    const char byte = char(signal);
    // a full pipe already holds a request: nothing is lost
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}

void install(int signal, struct sigaction& previous)
{
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(signal, &action, &previous);
}

} // namespace

EndRequestWatch::EndRequestWatch(Handler handler) : m_handler(std::move(handler))
{
    if (g_pipe[0] >= 0)
        throw std::logic_error("one end-request watch at a time");
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_pipe) != 0)
        throw std::runtime_error("socketpair failed");
    // Non-blocking ends keep a full buffer from stalling the handler and let the read loop stop
    // once the socket is drained.
    for (int fd : g_pipe) {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    m_notifier = std::make_unique<QSocketNotifier>(qintptr(g_pipe[0]), QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(), [this] { readRequests(); });
    install(SIGTERM, m_previousTerm);
    install(SIGINT, m_previousInt);
}

EndRequestWatch::~EndRequestWatch()
{
    ::sigaction(SIGTERM, &m_previousTerm, nullptr);
    ::sigaction(SIGINT, &m_previousInt, nullptr);
    m_notifier.reset();
    for (int& fd : g_pipe) {
        ::close(fd);
        fd = -1;
    }
}

void EndRequestWatch::readRequests()
{
    char bytes[16];
    int last = 0;
    ssize_t n = 0;
    // Several queued requests collapse into one call that carries the most recent signal number.
    while ((n = ::read(g_pipe[0], bytes, sizeof bytes)) > 0)
        last = bytes[n - 1];
    if (last && m_handler)
        m_handler(last);
}

} // namespace taven
