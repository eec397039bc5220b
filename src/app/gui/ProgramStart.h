#pragma once
// The program's run: the splash, the settings, the one connection and its
// transaction, the data module and its start, the main window, the message
// loop, and the order in which it all goes away.

#include <QString>

#include <memory>

namespace taven {

class Connection;
class EndRequestWatch;
class Tmainfrm;
class TLoadForm;
class TDM;
class UserDialogs;

struct StartOptions {
    QString programDir;              // empty: the folder of the program file
    UserDialogs* dialogs = nullptr;  // null: Qt's dialogs
    bool splash = true;
    bool showWindow = true;
    bool endOnSignals = true;  // SIGTERM and SIGINT end the run in order
};

enum class StartOutcome {
    Running,           // the main window is up
    ConnectionFailed,  // "Не удается установить соединение с базой " was shown, with the cause
    EndedByUser,       // the configuration question answered Yes, or the organisation choice cancelled
};

class Program {
public:
    Program();
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    StartOutcome start(const StartOptions& options = {});
    // The message loop; returns when the main window has closed.
    int exec();

    Tmainfrm* window() const { return m_window.get(); }
    TDM* dm() const { return m_dm.get(); }
    Connection* connection() const { return m_connection.get(); }
    // Why the connection failed: the cause the connection message showed.
    const QString& connectionError() const { return m_connectionError; }

private:
    std::unique_ptr<UserDialogs> m_ownDialogs;
    UserDialogs* m_dialogs = nullptr;
    // What the data module and the window are given: m_dialogs, with the
    // splash closed before each dialog.
    std::unique_ptr<UserDialogs> m_splashClosing;
    std::unique_ptr<Connection> m_connection;
    std::unique_ptr<TDM> m_dm;
    std::unique_ptr<Tmainfrm> m_window;
    std::unique_ptr<TLoadForm> m_splash;
    std::unique_ptr<EndRequestWatch> m_endRequests;
    QString m_connectionError;
};

} // namespace taven
