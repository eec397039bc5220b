/*
 * Records each message and question in shown and answers from queues a test fills. Questions take
 * their replies from answers, falling back to defaultAnswer. File and folder choices both draw
 * from the one files queue and get an empty string once it runs out.
 */
#include "platform/ScriptedUserDialogs.h"

namespace taven {

void ScriptedUserDialogs::message(const QString& text, MessageKind kind, const QString& title)
{
    shown.append({text, kind, false, title});
}

DialogButton ScriptedUserDialogs::question(const QString& text, DialogButtons, MessageKind kind, const QString& title,
                                           DialogButton defaultButton)
{
    shown.append({text, kind, true, title, defaultButton});
    return answers.isEmpty() ? defaultAnswer : answers.dequeue();
}

void ScriptedUserDialogs::progressStart(int maximum, const QString&)
{
    // Each start resets the position and counts one more run, so a test can tell how many progress
    // runs took place.
    progressMaximum = maximum;
    progressPosition = 0;
    progressActive = true;
    ++progressRuns;
}

void ScriptedUserDialogs::progressStep(int by) { progressPosition += by; }

void ScriptedUserDialogs::progressFinish() { progressActive = false; }

QString ScriptedUserDialogs::chooseFile(const QString&, const QString&, const QString&, bool)
{
    return files.isEmpty() ? QString() : files.dequeue();
}

QString ScriptedUserDialogs::chooseFolder(const QString&, const QString&)
{
    return files.isEmpty() ? QString() : files.dequeue();
}

bool ScriptedUserDialogs::openDocument(const QString& path)
{
    opened.append(path);
    return documentsOpen;
}

QStringList ScriptedUserDialogs::texts() const
{
    QStringList out;
    for (const auto& s : shown)
        out.append(s.text);
    return out;
}

QString ScriptedUserDialogs::lastText() const { return shown.isEmpty() ? QString() : shown.last().text; }

void ScriptedUserDialogs::clear()
{
    // Only the recordings and queues are emptied; defaultAnswer, documentsOpen and the progress
    // fields keep their values.
    shown.clear();
    answers.clear();
    files.clear();
    opened.clear();
}

} // namespace taven
