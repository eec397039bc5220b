#pragma once
// The one way business routines reach the user. The GUI implements it with
// Qt dialogs; tests use ScriptedUserDialogs; batch runs may log instead.

#include <QString>
#include <QStringList>

namespace taven {

enum class MessageKind { Information, Warning, Error, Confirmation };

// Buttons a question offers; the answer is one of them.
enum class DialogButton : unsigned {
    None = 0,
    Ok = 1u << 0,
    Cancel = 1u << 1,
    Yes = 1u << 2,
    No = 1u << 3,
    Abort = 1u << 4,
    Retry = 1u << 5,
    Ignore = 1u << 6,
};
using DialogButtons = unsigned;
inline constexpr DialogButtons operator|(DialogButton a, DialogButton b)
{
    return static_cast<unsigned>(a) | static_cast<unsigned>(b);
}
inline constexpr DialogButtons operator|(DialogButtons a, DialogButton b)
{
    return a | static_cast<unsigned>(b);
}

class UserDialogs {
public:
    virtual ~UserDialogs() = default;

    // The title is the box's caption ("Удаление", "Предупреждение"); empty:
    // the usual caption of the kind.
    virtual void message(const QString& text, MessageKind kind = MessageKind::Information,
                         const QString& title = {}) = 0;
    // A message that does not wait for the user: the caller goes on while it
    // shows (a run that lets events through must not stand still on a box
    // opened from its event pass). Without a way to show it so: message().
    virtual void notice(const QString& text, MessageKind kind = MessageKind::Warning, const QString& title = {})
    {
        message(text, kind, title);
    }
    // defaultButton: the one of the buttons that Enter presses; None: the
    // box's own choice.
    virtual DialogButton question(const QString& text, DialogButtons buttons,
                                  MessageKind kind = MessageKind::Confirmation, const QString& title = {},
                                  DialogButton defaultButton = DialogButton::None) = 0;

    // Progress of a long run: start with a maximum, step, finish.
    virtual void progressStart(int maximum, const QString& caption = {}) = 0;
    virtual void progressStep(int by = 1) = 0;
    virtual void progressFinish() = 0;

    // Empty result when the user cancels.
    virtual QString chooseFile(const QString& caption, const QString& folder, const QString& filter,
                               bool forSaving = false) = 0;
    virtual QString chooseFolder(const QString& caption, const QString& folder) = 0;
    // One or more files to open; empty when the user cancels. Without a
    // dialog of its own: the one file of chooseFile.
    virtual QStringList chooseFiles(const QString& caption, const QString& folder, const QString& filter)
    {
        const QString file = chooseFile(caption, folder, filter);
        return file.isEmpty() ? QStringList() : QStringList{file};
    }

    // Opens a saved document (workbook, log, help) with the desktop's viewer;
    // false when it could not be opened.
    virtual bool openDocument(const QString& path) = 0;
};

// The user's dialogs of another, with the progress shown elsewhere: a run's
// own bar overrides the three progress calls and passes the rest on.
class ProgressElsewhereDialogs : public UserDialogs {
public:
    explicit ProgressElsewhereDialogs(UserDialogs& inner) : m_inner(inner) {}
    void message(const QString& text, MessageKind kind, const QString& title) override
    {
        m_inner.message(text, kind, title);
    }
    void notice(const QString& text, MessageKind kind, const QString& title) override
    {
        m_inner.notice(text, kind, title);
    }
    DialogButton question(const QString& text, DialogButtons buttons, MessageKind kind, const QString& title,
                          DialogButton defaultButton) override
    {
        return m_inner.question(text, buttons, kind, title, defaultButton);
    }
    QString chooseFile(const QString& caption, const QString& folder, const QString& filter, bool forSaving) override
    {
        return m_inner.chooseFile(caption, folder, filter, forSaving);
    }
    QString chooseFolder(const QString& caption, const QString& folder) override
    {
        return m_inner.chooseFolder(caption, folder);
    }
    QStringList chooseFiles(const QString& caption, const QString& folder, const QString& filter) override
    {
        return m_inner.chooseFiles(caption, folder, filter);
    }
    bool openDocument(const QString& path) override { return m_inner.openDocument(path); }

private:
    UserDialogs& m_inner;
};

} // namespace taven
