#include "platform/gui/RunButtons.h"

namespace taven {

void RunButtons::add(std::initializer_list<QWidget*> buttons)
{
    for (QWidget* b : buttons)
        m_buttons.emplace_back(b);
}

bool RunButtons::run(const std::function<void()>& work)
{
    if (m_running)
        return false;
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
    return true;
}

} // namespace taven
