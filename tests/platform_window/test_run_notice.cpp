// A command refused while a run lasts, in a real window with a window
// manager: the notice that says so does not hold the run, which goes on to
// its end while the notice is open, and the run's end message comes once.

#include "platform/RunInProgress.h"
#include "platform/gui/QtUserDialogs.h"
#include "platform/gui/RunButtons.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace taven;

namespace {

// The boxes that show, modal or not, by their text.
QStringList visibleBoxes()
{
    QStringList texts;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
            texts << box->text();
    return texts;
}

TEST(RunNotice, ARunDuringWhichACommandIsRefusedReachesItsEndWhileTheNoticeIsOpen)
{
    const QString notice = QStringLiteral("Идет импорт XML. Дождитесь его окончания.");
    const QString endMessage = QStringLiteral("Загружено случаев: 60");
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* import = new QPushButton(QStringLiteral("Импорт"), &window);
    auto* accept = new QPushButton(QStringLiteral("Принять"), &window);
    layout->addWidget(import);
    layout->addWidget(accept);
    QtUserDialogs dialogs(&window);
    RunButtons xmlForm, batchDialog;
    xmlForm.add({import});
    batchDialog.add({accept});
    int batchRuns = 0;
    QObject::connect(accept, &QPushButton::clicked, [&] {
        batchDialog.run(QStringLiteral("прием данных"), dialogs, [&] { ++batchRuns; });
    });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, 30000));

    // A box that stops the run is closed after a while, so that the test ends.
    QStringList modalBoxes;
    bool runHeld = false;
    QTimer watch;
    QElapsedTimer modalSince;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            modalSince.invalidate();
            return;
        }
        if (!modalSince.isValid())
            modalSince.start();
        if (box->text() == endMessage) {
            if (box->isActiveWindow()) {
                modalBoxes << box->text();
                QTest::keyClick(box->windowHandle(), Qt::Key_Return);
            }
        } else if (modalSince.elapsed() > 5000) {
            runHeld = true;
            modalBoxes << box->text();
            box->done(QMessageBox::Ok);
        }
    });
    watch.start(20);

    const int steps = 60;
    int stepsWithTheNoticeOpen = 0;
    QStringList boxesAtTheEnd;
    const bool ran = xmlForm.run(QStringLiteral("импорт XML"), dialogs, [&] {
        dialogs.progressStart(steps, QStringLiteral("Импорт"));
        for (int i = 0; i < steps; ++i) {
            if (i == 5)  // the clerk clicks the other form's run meanwhile
                QTimer::singleShot(0, [&] { QTest::mouseClick(accept, Qt::LeftButton); });
            QTest::qSleep(10);
            dialogs.progressStep();
            stepsWithTheNoticeOpen += visibleBoxes().contains(notice);
        }
        dialogs.progressFinish();
        boxesAtTheEnd = visibleBoxes();
    });
    ASSERT_TRUE(ran);
    dialogs.message(endMessage);

    EXPECT_FALSE(runHeld) << "the notice held the run";
    EXPECT_EQ(batchRuns, 0);
    EXPECT_GE(stepsWithTheNoticeOpen, steps - 10);
    EXPECT_TRUE(boxesAtTheEnd.contains(notice)) << "the notice is still open when the run ends";
    EXPECT_EQ(modalBoxes.join(u'|').toStdString(), endMessage.toStdString()) << "the end message, once";
    EXPECT_TRUE(runInProgress().isEmpty());
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w))
            box->close();
}

} // namespace
