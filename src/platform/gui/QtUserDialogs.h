#pragma once
// UserDialogs on Qt's standard dialogs: message boxes, a progress dialog,
// file dialogs and the desktop's default application for documents.

#include "platform/UserDialogs.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <utility>

class QCoreApplication;
class QProgressDialog;

namespace taven {

// The desktop's opener of documents, run with the document's path as its
// last argument. Its exit status tells whether an application took the
// document (xdg-open: 0 yes, 3 no application for its type, 4 no such
// file). Without a desktop environment xdg-open runs the application in
// the foreground: one still running after settleMs has handed the document
// over and is left running. Finding no application takes xdg-open a few
// seconds (it tries a list of browsers first), hence the generous wait.
struct DocumentOpener {
    QString program = QStringLiteral("xdg-open");
    QStringList arguments;  // before the path
    int settleMs = 10000;
};

class QtUserDialogs : public UserDialogs {
public:
    // parent: the window the dialogs belong to; null: the active window.
    explicit QtUserDialogs(QWidget* parent = nullptr);
    ~QtUserDialogs() override;

    void message(const QString& text, MessageKind kind = MessageKind::Information,
                 const QString& title = {}) override;
    // A box of its own, not modal; a second notice while one shows replaces
    // its text instead of piling boxes up.
    void notice(const QString& text, MessageKind kind = MessageKind::Warning, const QString& title = {}) override;
    DialogButton question(const QString& text, DialogButtons buttons, MessageKind kind = MessageKind::Confirmation,
                          const QString& title = {}, DialogButton defaultButton = DialogButton::None) override;
    void progressStart(int maximum, const QString& caption = {}) override;
    void progressStep(int by = 1) override;
    void progressFinish() override;
    QString chooseFile(const QString& caption, const QString& folder, const QString& filter,
                       bool forSaving = false) override;
    QString chooseFolder(const QString& caption, const QString& folder) override;
    QStringList chooseFiles(const QString& caption, const QString& folder, const QString& filter) override;
    bool openDocument(const QString& path) override;

    void setDocumentOpener(DocumentOpener opener) { m_opener = std::move(opener); }

private:
    QWidget* parentWidget() const;

    QPointer<QWidget> m_parent;
    DocumentOpener m_opener;
    QPointer<QProgressDialog> m_progress;
};

// Qt's own texts of its standard dialogs and buttons in Russian ("Открыть",
// "Отмена"), from the translations installed with Qt; false when they are
// not there, and the standard dialogs then speak English.
bool loadQtRussian(QCoreApplication& app);

} // namespace taven
