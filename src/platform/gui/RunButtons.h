#pragma once
// One run per click. A run that lets pending events through (its progress
// steps repaint the window) would start a second run inside the first when
// a click on a button that starts runs waits meanwhile. While a run lasts,
// the buttons it holds are disabled, and it is the program's run in
// progress (platform/RunInProgress.h): a start asked for anyway, here or on
// any form or menu, starts nothing. When it ends, the clicks that came
// meanwhile are let through while the buttons are still disabled, and a
// click on them within the double-click interval of the run's start (the
// second click of a double click) is dropped; every other control stays free.
//
//   m_runs.add({importButton, exportButton});
//   connect(importButton, &QPushButton::clicked, this,
//           [this] { m_runs.run(QStringLiteral("импорт XML"), m_dialogs, [this] { runImport(); }); });

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <initializer_list>
#include <vector>

namespace taven {

class UserDialogs;

class RunButtons : public QObject {
public:
    void add(std::initializer_list<QWidget*> buttons);
    bool running() const { return m_running; }
    // Runs the work, named what (see RunMark), with the buttons disabled
    // and enables again those it disabled, also when the work throws; false,
    // and nothing run, while a run lasts (told through dialogs).
    bool run(const QString& what, UserDialogs& dialogs, const std::function<void()>& work);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::vector<QPointer<QWidget>> m_buttons;
    bool m_running = false;
    QElapsedTimer m_started;  // of the last run
};

// A run's progress step: lets pending events through, which repaints the
// windows; whatever they start is not the run's own (see RunYield).
void letEventsThrough();

} // namespace taven
