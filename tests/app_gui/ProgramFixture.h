#pragma once
// The whole program started offscreen on the main window's fixture database,
// from a program folder of its own: the base of the window's tests.

#include "app/AppFixture.h"
#include "app/gui/ProgramStart.h"
#include "app/gui/Tmainfrm.h"
#include "platform/ScriptedUserDialogs.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QStyleHints>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace taven::test {

// A click on the button waiting in the event queue, then a mark that it
// was delivered: both reach the button at the first moment a running
// handler lets events through.
inline void queueClick(QWidget* button, bool& delivered)
{
    const QPointF at = QRectF(button->rect()).center();
    const QPointF global = button->mapToGlobal(at);
    QCoreApplication::postEvent(button, new QMouseEvent(QEvent::MouseButtonPress, at, global, Qt::LeftButton,
                                                         Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(button, new QMouseEvent(QEvent::MouseButtonRelease, at, global, Qt::LeftButton,
                                                         Qt::NoButton, Qt::NoModifier));
    QMetaObject::invokeMethod(button, [&delivered] { delivered = true; }, Qt::QueuedConnection);
}

// Posts a click on the button and lets it through now, as the window
// system delivers a click that comes after a run.
inline void deliverClick(QWidget* button)
{
    bool delivered = false;
    queueClick(button, delivered);
    QCoreApplication::processEvents();
    EXPECT_TRUE(delivered);
}

// The platform's double-click interval for a test's length.
class DoubleClickInterval {
public:
    explicit DoubleClickInterval(int ms) : m_before(QGuiApplication::styleHints()->mouseDoubleClickInterval())
    {
        set(ms);
    }
    ~DoubleClickInterval() { set(m_before); }
    DoubleClickInterval(const DoubleClickInterval&) = delete;
    DoubleClickInterval& operator=(const DoubleClickInterval&) = delete;
    static void set(int ms) { QGuiApplication::styleHints()->setMouseDoubleClickInterval(ms); }

private:
    int m_before;
};

class ProgramFixture : public ::testing::Test {
protected:
    // kv: lines of kv.ini after "[Start]" and "Lpu=001"; moreCases: cases
    // added to 001 without an account.
    StartOutcome startProgram(const QByteArray& kv = {}, int moreCases = 0)
    {
        db = appProgramFolder(folder.path(), kv, moreCases);
        EXPECT_TRUE(db->isValid()) << db->error().toStdString();
        EXPECT_TRUE(QFile::exists(folder.filePath(QStringLiteral("kv.ini"))));
        if (beforeStart)
            beforeStart();
        program = std::make_unique<Program>();
        StartOptions options;
        options.programDir = folder.path();
        options.dialogs = &dialogs;
        options.splash = false;
        options.showWindow = false;
        const StartOutcome outcome = program->start(options);
        w = program->window();
        QCoreApplication::processEvents();  // the case under the cursor follows the grid
        return outcome;
    }
    void TearDown() override
    {
        program.reset();
        db.reset();
    }

    QTemporaryDir folder;
    // Run on the folder and its database just before the program starts.
    std::function<void()> beforeStart;
    ScriptedUserDialogs dialogs;
    std::unique_ptr<TempDatabase> db;
    std::unique_ptr<Program> program;
    Tmainfrm* w = nullptr;
};

} // namespace taven::test
