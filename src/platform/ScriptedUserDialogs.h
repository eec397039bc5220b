#pragma once
// UserDialogs for tests and headless runs: records every message and answers
// questions and file choices from queues (default answer when a queue is empty).

#include "platform/UserDialogs.h"

#include <QList>
#include <QQueue>

namespace taven {

class ScriptedUserDialogs : public UserDialogs {
public:
    struct Shown {
        QString text;
        MessageKind kind;
        bool isQuestion;
        QString title;  // empty: none given
        DialogButton defaultButton = DialogButton::None;  // of a question
    };

    QList<Shown> shown;            // messages and questions in order
    QQueue<DialogButton> answers;  // answers to questions
    DialogButton defaultAnswer = DialogButton::Ok;
    QQueue<QString> files;         // answers to chooseFile/chooseFolder
    QStringList opened;            // documents asked to be opened
    bool documentsOpen = true;     // false: no application opens them
    int progressMaximum = 0;
    int progressPosition = 0;
    int progressRuns = 0;
    bool progressActive = false;

    void message(const QString& text, MessageKind kind = MessageKind::Information,
                 const QString& title = {}) override;
    DialogButton question(const QString& text, DialogButtons buttons, MessageKind kind = MessageKind::Confirmation,
                          const QString& title = {}, DialogButton defaultButton = DialogButton::None) override;
    void progressStart(int maximum, const QString& caption = {}) override;
    void progressStep(int by = 1) override;
    void progressFinish() override;
    QString chooseFile(const QString& caption, const QString& folder, const QString& filter,
                       bool forSaving = false) override;
    QString chooseFolder(const QString& caption, const QString& folder) override;
    bool openDocument(const QString& path) override;

    QStringList texts() const;     // texts of everything shown
    QString lastText() const;
    void clear();
};

} // namespace taven
