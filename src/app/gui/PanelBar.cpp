/*
 * Builds a row of sunken, mouse-selectable labels, one per entry in widths, and lets callers set
 * or read each panel's text by its index.
 */
#include "app/gui/PanelBar.h"

#include <QHBoxLayout>
#include <QLabel>

namespace taven {

PanelBar::PanelBar(const QList<int>& widths, QWidget* parent) : QFrame(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 1, 0, 1);
    layout->setSpacing(2);
    for (const int w : widths) {
        auto* label = new QLabel(this);
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        label->setContentsMargins(3, 0, 3, 0);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // A positive width fixes the panel's size; zero or a negative width makes it stretch over
        // the free space, never narrower than 40 pixels.
        if (w > 0) {
            label->setFixedWidth(w);
            layout->addWidget(label);
        } else {
            label->setMinimumWidth(40);
            layout->addWidget(label, 1);
        }
        m_panels << label;
    }
    // The bar is one text line high plus 8 pixels for the frames and margins.
    setFixedHeight(fontMetrics().height() + 8);
}

void PanelBar::setText(int panel, const QString& text)
{
    // An index out of range is ignored; the tooltip repeats the text, so text cut off by a narrow
    // panel can still be read.
    if (panel >= 0 && panel < m_panels.size()) {
        m_panels[panel]->setText(text);
        m_panels[panel]->setToolTip(text);
    }
}

QString PanelBar::text(int panel) const
{
    return panel >= 0 && panel < m_panels.size() ? m_panels[panel]->text() : QString();
}

} // namespace taven
