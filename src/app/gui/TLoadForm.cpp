/*
 * Builds and shows the frameless, always-on-top splash window: a large bold navy product name, the
 * text from splashVersionText() and a loading line, centred on the primary screen. showNow() shows
 * and paints it at once and sets the wait cursor only on its first call. The destructor restores
 * that cursor only when showNow() set it, so the application's override-cursor stack stays
 * balanced however often showNow() ran.
 */
#include "app/gui/TLoadForm.h"

#include "app/MainWindowRules.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

namespace taven {

TLoadForm::TLoadForm(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("LoadForm"));
    setFixedSize(289, 157);
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    auto* name = new QLabel(QStringLiteral("ТАВЕН"), this);
    QFont f = name->font();
    f.setPointSize(28);
    f.setBold(true);
    f.setItalic(true);
    f.setUnderline(true);
    name->setFont(f);
    name->setStyleSheet(QStringLiteral("color: navy;"));
    name->setAlignment(Qt::AlignCenter);
    m_version = new QLabel(splashVersionText(), this);
    m_version->setAlignment(Qt::AlignCenter);
    auto* loading = new QLabel(QStringLiteral("Загрузка..."), this);
    loading->setAlignment(Qt::AlignCenter);
    layout->addWidget(name, 1);
    layout->addWidget(m_version);
    layout->addWidget(loading);
    setStyleSheet(QStringLiteral("QWidget#LoadForm { border: 1px solid gray; }"));
    // Centred by moving the window's own centre onto the centre of the screen's available area;
    // with no primary screen it stays where Qt placed it.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

TLoadForm::~TLoadForm()
{
    if (m_cursor)
        QApplication::restoreOverrideCursor();
}

QString TLoadForm::versionText() const { return m_version->text(); }

void TLoadForm::showNow()
{
    show();
    repaint();
    // m_cursor keeps a second call from pushing a second wait cursor that the destructor would
    // never pop.
    if (!m_cursor) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_cursor = true;
    }
    // Runs pending events other than user input, so the window is drawn while the caller keeps the
    // thread busy and no click reaches the rest of the program.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace taven
