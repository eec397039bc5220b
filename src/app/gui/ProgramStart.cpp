#include "app/gui/ProgramStart.h"

#include "app/MainWindowRules.h"
#include "app/gui/FormOpeners.h"
#include "app/gui/SelectionDialogSide.h"
#include "app/gui/Tmainfrm.h"
#include "app/gui/TLoadForm.h"
#include "batch/StatisticianSettings.h"
#include "card/CaseRoutines.h"
#include "data/Connection.h"
#include "data/DatabaseBackup.h"
#include "data/DM.h"
#include "data/Startup.h"
#include "platform/DatabaseLogin.h"
#include "platform/EndRequests.h"
#include "platform/ProgramState.h"
#include "platform/SettingsIni.h"
#include "platform/gui/QtUserDialogs.h"

#include <QApplication>
#include <QDir>

#include <functional>

namespace taven {

namespace {

// The user's dialogs of the run. The splash stays on top of every window, so
// it goes before the first dialog opens: nothing the start asks or says is
// hidden under it.
class SplashClosingDialogs : public UserDialogs {
public:
    SplashClosingDialogs(UserDialogs& inner, std::function<void()> closeSplash)
        : m_inner(inner), m_closeSplash(std::move(closeSplash))
    {
    }
    void message(const QString& text, MessageKind kind, const QString& title) override
    {
        m_closeSplash();
        m_inner.message(text, kind, title);
    }
    void notice(const QString& text, MessageKind kind, const QString& title) override
    {
        m_closeSplash();
        m_inner.notice(text, kind, title);
    }
    DialogButton question(const QString& text, DialogButtons buttons, MessageKind kind, const QString& title,
                          DialogButton defaultButton) override
    {
        m_closeSplash();
        return m_inner.question(text, buttons, kind, title, defaultButton);
    }
    void progressStart(int maximum, const QString& caption) override
    {
        m_closeSplash();
        m_inner.progressStart(maximum, caption);
    }
    void progressStep(int by) override { m_inner.progressStep(by); }
    void progressFinish() override { m_inner.progressFinish(); }
    QString chooseFile(const QString& caption, const QString& folder, const QString& filter, bool forSaving) override
    {
        m_closeSplash();
        return m_inner.chooseFile(caption, folder, filter, forSaving);
    }
    QString chooseFolder(const QString& caption, const QString& folder) override
    {
        m_closeSplash();
        return m_inner.chooseFolder(caption, folder);
    }
    QStringList chooseFiles(const QString& caption, const QString& folder, const QString& filter) override
    {
        m_closeSplash();
        return m_inner.chooseFiles(caption, folder, filter);
    }
    bool openDocument(const QString& path) override { return m_inner.openDocument(path); }

private:
    UserDialogs& m_inner;
    std::function<void()> m_closeSplash;
};

} // namespace

Program::Program() = default;

Program::~Program()
{
    m_endRequests.reset();
    m_splash.reset();
    m_window.reset();
    m_dm.reset();
    if (m_connection)
        m_connection->close(true);
    m_connection.reset();
}

StartOutcome Program::start(const StartOptions& options)
{
    if (options.dialogs) {
        m_dialogs = options.dialogs;
    } else {
        m_ownDialogs = std::make_unique<QtUserDialogs>();
        m_dialogs = m_ownDialogs.get();
    }
    m_splashClosing = std::make_unique<SplashClosingDialogs>(*m_dialogs, [this] { m_splash.reset(); });
    UserDialogs& dialogs = *m_splashClosing;

    // The application's title is what the task bar shows while the program
    // starts; Qt's application name stays as it is, since temporary folders
    // are named after it.
    if (options.splash) {
        m_splash = std::make_unique<TLoadForm>();
        m_splash->setWindowTitle(QString::fromUtf8(ApplicationTitle));
        m_splash->showNow();
    }

    // ---- the main window's own start
    ProgramState& st = state();
    st.BatchRunning = false;
    // Dates and numbers are formatted with "." explicitly wherever they are
    // written or read, so the locale of the process stays as it is.

    const bool systemChanged = CheckBdeSystemLangDriver(QStringLiteral("db866ru0"));
    const bool dbaseChanged = CheckBdeDbaseDriver(QStringLiteral("DBASE"), QStringLiteral("db866ru0"));
    if (systemChanged || dbaseChanged) {
        if (dialogs.question(bdeChangedQuestion(), DialogButton::Yes | DialogButton::No, MessageKind::Information)
            == DialogButton::Yes) {
            m_splash.reset();
            return StartOutcome::EndedByUser;
        }
    }

    QString programDir = options.programDir.isEmpty() ? programFolderOfExecutable() : options.programDir;
    if (!programDir.endsWith(QLatin1Char('/')))
        programDir += QLatin1Char('/');
    SettingsFile& ini = openSettingsIni(programDir);
    st.DefaultUkmp = ini.read(kv::CardUkmp);
    st.DefaultUkmpOn = ini.read(kv::CardUkmpOn);

    m_connection = std::make_unique<Connection>();
    bool connected = false;
    QString database;
    try {
        const DatabaseLogin login = readDatabaseLogin(ini);
        if (!login.warning.isEmpty())
            dialogs.message(login.warning, MessageKind::Warning);
        database = login.serverName.trimmed();
        // without a database name there is nothing to connect to
        if (!database.isEmpty()) {
            const StartConnection opened = openAtStart(*m_connection, login, programDir);
            connected = opened.open;
            m_connectionError = opened.failure;
            if (!opened.note.isEmpty())
                dialogs.message(opened.note, MessageKind::Warning);
        }
        if (connected) {
            st.ProgramDir = programDir;
            connected = QDir().mkpath(programDir + QStringLiteral("temp"));
            if (!connected)
                m_connectionError = QStringLiteral("не создана папка temp");
        }
    } catch (const std::exception& e) {
        m_connectionError = QString::fromUtf8(e.what());
        connected = false;
    }
    if (!connected) {
        m_splash.reset();
        dialogs.message(connectionFailedText(database, m_connectionError), MessageKind::Error);
        m_connection.reset();
        return StartOutcome::ConnectionFailed;
    }

    // ---- the data module, the window and the data module's start
    m_dm = std::make_unique<TDM>(*m_connection, dialogs);
    m_window = std::make_unique<Tmainfrm>(*m_dm, dialogs);
    // SIGTERM and SIGINT end the run as closing the window does, without
    // questions; installed after the connection, so that the engine's own
    // handlers (which cut the connection and go on) are replaced.
    if (options.endOnSignals)
        m_endRequests = std::make_unique<EndRequestWatch>([this](int) {
            if (m_window)
                m_window->endWithoutQuestions();
        });
    m_window->setWindowTitle(mainWindowCaption());
    wireForms(*m_window, *m_dm, dialogs);
    m_window->refreshCommandStates();

    bool endRequested = false;
    StartupResult started;
    {
        DataModuleStartup startup(*m_dm, ini, st.ProgramDir);
        // The services of the layers above the data module: the organisation
        // choice of the window and the program's case validation for the
        // one-time revalidation steps.
        startup.hooks.chooseOrganisation = [this] {
            m_splash.reset();  // the choice is a window of its own, not one of the dialogs
            m_window->chooseOrganisation();
        };
        startup.hooks.openWindowDatasets = [this] { m_window->openDatasets(); };
        CaseRoutines routines(*m_dm, dialogs);
        startup.hooks.validateBatchCase = [this, &routines] {
            return routines.ValidateCase(batchCaseDatasets(m_dm->sets));
        };
        try {
            started = startup.run();  // a failing step has shown its error; the start goes on
        } catch (const ProgramEndRequest&) {
            endRequested = true;
        }
    }
    if (endRequested) {
        // the organisation choice cancelled: no further step, no window
        m_splash.reset();
        m_window.reset();
        m_dm.reset();
        m_connection->close(true);
        m_connection.reset();
        return StartOutcome::EndedByUser;
    }

    m_window->afterDataModuleStart(started);
    // the statistician query form, never shown, reads its own settings file
    StatisticianFormState statistician;
    readStatisticianSettings(st.ProgramDir, statistician, dialogs);
    m_window->RefreshPage();
    m_splash.reset();

    if (options.showWindow)
        m_window->show();
    return StartOutcome::Running;
}

int Program::exec()
{
    if (!m_window)
        return 1;
    QApplication::setQuitOnLastWindowClosed(true);
    return QApplication::exec();
}

} // namespace taven
