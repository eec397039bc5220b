// A command refused while a run lasts, in a real window with a window
// manager: the notice that says so does not hold the run, which goes on to
// its end while the notice is open, and the run's end message comes once.

#include "platform/RunInProgress.h"
#include "platform/gui/QtUserDialogs.h"
#include "platform/gui/RunButtons.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QProgressBar>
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
    // The import's form with its own bar, and the main window where the
    // clerk clicks another form's run meanwhile.
    QWidget importForm, mainWindow;
    auto* importLayout = new QVBoxLayout(&importForm);
    auto* import = new QPushButton(QStringLiteral("Импорт"), &importForm);
    auto* bar = new QProgressBar(&importForm);
    importLayout->addWidget(import);
    importLayout->addWidget(bar);
    auto* mainLayout = new QVBoxLayout(&mainWindow);
    auto* accept = new QPushButton(QStringLiteral("Принять"), &mainWindow);
    mainLayout->addWidget(accept);
    QtUserDialogs importDialogs(&importForm), mainDialogs(&mainWindow);
    RunButtons xmlForm, batchDialog;
    xmlForm.add({import});
    batchDialog.add({accept});
    int batchRuns = 0;
    QObject::connect(accept, &QPushButton::clicked, [&] {
        batchDialog.run(QStringLiteral("прием данных"), mainDialogs, [&] { ++batchRuns; });
    });
    mainWindow.setGeometry(50, 50, 300, 120);
    importForm.setGeometry(450, 50, 300, 120);
    mainWindow.show();
    importForm.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&mainWindow, 30000));
    ASSERT_TRUE(QTest::qWaitForWindowActive(&importForm, 30000));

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
    const bool ran = xmlForm.run(QStringLiteral("импорт XML"), importDialogs, [&] {
        bar->setRange(0, steps);
        for (int i = 0; i < steps; ++i) {
            if (i == 5)  // the click comes through the window system, as the clerk's does
                QTimer::singleShot(0, [&] {
                    QTest::mouseClick(mainWindow.windowHandle(), Qt::LeftButton, {},
                                      accept->mapTo(&mainWindow, accept->rect().center()));
                });
            QTest::qSleep(10);
            bar->setValue(i + 1);
            letEventsThrough();
            stepsWithTheNoticeOpen += visibleBoxes().contains(notice);
        }
        boxesAtTheEnd = visibleBoxes();
    });
    ASSERT_TRUE(ran);
    importDialogs.message(endMessage);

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
