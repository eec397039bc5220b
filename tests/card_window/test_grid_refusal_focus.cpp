// The card's movement grid in a real window with a window manager: a refused
// entry answered in the real message box leaves the keyboard in the refused
// cell, so the digits typed next land there and F8 is the grid's.

#include "../card_gui/CardFixture.h"

#include "card/gui/MovementGrid.h"
#include "platform/gui/QtUserDialogs.h"

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

using namespace taven;
using namespace taven::test;

namespace {

QString l(const char* s) { return QString::fromLatin1(s); }
QString u(const char* s) { return QString::fromUtf8(s); }

// Keys as the window system gives them: to the window, which hands them to
// whatever has the keyboard.
void typeIntoWindow(QWidget* window, const QString& text)
{
    for (const QChar c : text)
        QTest::keyClick(window->windowHandle(), c.toLatin1());
}

// Answers every message box that shows, once it has the keyboard, by Enter
// on the box as a clerk would, and records its text.
class BoxAnswerer : public QObject {
public:
    BoxAnswerer()
    {
        m_timer.setInterval(20);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || box->property("answered").toBool() || !box->isActiveWindow())
                return;
            box->setProperty("answered", true);
            texts << box->text();
            QTest::keyClick(box->windowHandle(), Qt::Key_Return);
        });
        m_timer.start();
    }
    QStringList texts;

private:
    QTimer m_timer;
};

class GridInWindow : public CardOnCaseDb {
protected:
    void SetUp() override
    {
        CardOnCaseDb::SetUp();
        // the data module's refusals are real boxes too
        routines.reset();
        sets.reset();
        dm = std::make_unique<TDM>(m_db->connection(), boxes);
    }

    QtUserDialogs boxes;
};

TEST_F(GridInWindow, ARefusedDateKeepsTheKeyboardInItsCell)
{
    const QString refused = u("Неверная дата: 31.02.2024");
    for (const Qt::Key leaveBy : {Qt::Key_Return, Qt::Key_Tab}) {
        SCOPED_TRACE(leaveBy == Qt::Key_Return ? "Enter" : "Tab");
        const int indef = insertCase({{l("NIB"), l("77")}, {l("INSUR_C"), 1}, {l("COMPANY"), 1}});
        insertMovement(indef, movement("12", d(1, 1, 2024), d(5, 1, 2024), {{l("MKB"), l("K80.1")}}));
        auto card = cardOn(indef, boxes);
        MovementGrid* grid = card->movementGrid();
        Dataset& m = dm->sets.qpacmov;
        // the grid's F8 finishes the cell first; the card's own would save without it
        QList<QVariant> savedWith;
        grid->setSaveHandler([&] { savedWith << m.value(l("DATE_OUT")); });
        card->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(card.get(), 30000));
        grid->setFocus();
        ASSERT_TRUE(grid->setCurrentField(l("DATE_OUT")));
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == grid; }, 20000));

        BoxAnswerer answerer;
        typeIntoWindow(card.get(), l("31022024"));
        QTest::keyClick(card->windowHandle(), leaveBy);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !answerer.texts.isEmpty(); }, 20000));
        EXPECT_EQ(answerer.texts.join(u'|').toStdString(), refused.toStdString());
        // the box gone, the card has the keyboard again: in the refused cell
        ASSERT_TRUE(QTest::qWaitForWindowActive(card.get(), 30000));
        const auto inTheGrid = [grid] {
            QWidget* f = QApplication::focusWidget();
            return f && (f == grid || grid->isAncestorOf(f));
        };
        (void)QTest::qWaitFor(inTheGrid, 2000);
        QTest::qWait(100);  // and it stays there
        QWidget* focus = QApplication::focusWidget();
        EXPECT_TRUE(focus == grid || (focus && grid->isAncestorOf(focus)))
            << "the keyboard went to " << (focus ? focus->objectName().toStdString() : "nothing");
        EXPECT_EQ(grid->currentField(), l("DATE_OUT"));

        typeIntoWindow(card.get(), l("10012024"));
        QTest::keyClick(card->windowHandle(), Qt::Key_F8);
        QTest::qWait(50);
        EXPECT_EQ(answerer.texts.join(u'|').toStdString(), refused.toStdString()) << "no box after the date typed again";
        EXPECT_EQ(savedWith, QList<QVariant>{QVariant(d(10, 1, 2024))});
        EXPECT_EQ(m.value(l("DATE_OUT")).toDate(), d(10, 1, 2024));
        EXPECT_EQ(m.value(l("MKB")).toString(), l("K80.1"));
        card->cancel();
    }
}

} // namespace
