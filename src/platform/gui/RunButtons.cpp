#include "platform/gui/RunButtons.h"

#include "platform/RunInProgress.h"

#include <QApplication>
#include <QEvent>
#include <QStyleHints>

namespace taven {

void RunButtons::add(std::initializer_list<QWidget*> buttons)
{
    for (QWidget* b : buttons) {
        m_buttons.emplace_back(b);
        b->installEventFilter(this);
    }
}

bool RunButtons::run(const QString& what, UserDialogs& dialogs, const std::function<void()>& work)
{
    if (m_running || refusedWhileRunning(dialogs))
        return false;
    RunMark mark(what);
    m_started.start();
    // Only the buttons enabled now are given back: one the form keeps
    // disabled (a list with nothing to run) stays so.
    std::vector<QPointer<QWidget>> disabled;
    for (const QPointer<QWidget>& b : m_buttons)
        if (b && !b->testAttribute(Qt::WA_ForceDisabled)) {
            b->setEnabled(false);
            disabled.push_back(b);
        }
    struct Restore {
        std::vector<QPointer<QWidget>>& buttons;
        bool& running;
        ~Restore()
        {
            for (const QPointer<QWidget>& b : buttons)
                if (b)
                    b->setEnabled(true);
            running = false;
        }
    } restore{disabled, m_running};
    m_running = true;
    work();
    // A click that came while the run lasted waits in the queue still when
    // the run let nothing through: it finds the buttons disabled.
    letEventsThrough();
    return true;
}

bool RunButtons::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if ((type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) && m_started.isValid() &&
        m_started.elapsed() < QGuiApplication::styleHints()->mouseDoubleClickInterval())
        return true;  // the second click of the one that started the run
    return QObject::eventFilter(watched, event);
}

void letEventsThrough()
{
    RunYield yield;
    QApplication::processEvents();
}

} // namespace taven
