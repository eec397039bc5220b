#pragma once
// A row of sunken text panels, the status bars of the main window's pages.

#include <QFrame>
#include <QList>

class QLabel;

namespace taven {

class PanelBar : public QFrame {
    Q_OBJECT
public:
    // widths: one per panel; 0 lets the panel take the free space.
    PanelBar(const QList<int>& widths, QWidget* parent = nullptr);

    int panelCount() const { return int(m_panels.size()); }
    void setText(int panel, const QString& text);
    QString text(int panel) const;

private:
    QList<QLabel*> m_panels;
};

} // namespace taven
