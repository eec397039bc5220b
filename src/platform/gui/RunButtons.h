#pragma once
// One run per click. A run that lets pending events through (its progress
// steps repaint the window) would start a second run inside the first when
// a click on a button that starts runs waits meanwhile. While a run lasts,
// the buttons of its form that start runs are disabled, and a start asked
// for anyway is refused; every other control stays free.
//
//   m_runs.add({importButton, exportButton});
//   connect(importButton, &QPushButton::clicked, this, [this] { m_runs.run([this] { runImport(); }); });

#include <QPointer>
#include <QWidget>

#include <functional>
#include <initializer_list>
#include <vector>

namespace taven {

class RunButtons {
public:
    void add(std::initializer_list<QWidget*> buttons);
    bool running() const { return m_running; }
    // Runs the work with the buttons disabled and enables again those it
    // disabled, also when the work throws; false, and nothing run, while
    // another run of the form lasts.
    bool run(const std::function<void()>& work);

private:
    std::vector<QPointer<QWidget>> m_buttons;
    bool m_running = false;
};

} // namespace taven
