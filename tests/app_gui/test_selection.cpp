// The selection dialog as the main window opens it, offscreen and modal: the
// organisation choice at start and from the menu, the search over the
// focused grid, and the doctor and bank-details pages of Add.

#include "ProgramFixture.h"
#include "accounts/CaseRemovalList.h"
#include "app/gui/CaseListModel.h"
#include "app/gui/CaseRemovalPage.h"
#include "app/gui/DataGrid.h"
#include "app/gui/PanelBar.h"
#include "app/gui/ProgramStart.h"
#include "app/gui/ServiceDialog.h"
#include "app/gui/Tmainfrm.h"
#include "card/gui/LpuSelFrm.h"
#include "data/Connection.h"
#include "data/gui/SpravRekvizPage.h"
#include "data/gui/Spravfrm.h"
#include "data/DM.h"
#include "data/Dataset.h"
#include "platform/ProgramState.h"
#include "platform/ScriptedUserDialogs.h"
#include "platform/SettingsIni.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>

namespace taven {
namespace {

// Sends one key press straight to the widget and returns after it is handled, with no release and
// no text, so only handlers that read the key code react; the tests use it for Return and Escape.
void press(QWidget* w, int key)
{
    QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// Fills a field as a clerk would. `setText` alone never emits `textEdited`, so the signal is
// emitted by hand and handlers that listen only for edits still run.
void type(QLineEdit* e, const QString& text)
{
    e->setFocus();
    e->setText(text);
    emit e->textEdited(text);
}

// Helpers for driving modal dialogs opened by the started program. `dialogsSeen` and `booksSeen`
// count how many selection dialogs and reference books have been caught since they were last
// reset.
class SelectionSide : public test::ProgramFixture {
protected:
    // Forwards to the fixture's start. The search test passes 300 for `moreCases` and then expects
    // the case list to reach past 300 rows.
    StartOutcome start(const QByteArray& kv = {}, int moreCases = 0) { return startProgram(kv, moreCases); }

    // Runs `act` on the selection dialog once it is up modally; a dialog
    // that `act` leaves open is cancelled so that no test hangs.
    void onDialog(std::function<void(Tselectlpufrm&)> act) { onModal(std::move(act), dialogsSeen); }
    // The same for the reference book.
    void onBook(std::function<void(Tspravfrm&)> act) { onModal(std::move(act), booksSeen); }

    // Polls every 5 ms for a modal of type `Form`. The code that opens the form blocks in its own
    // event loop until the form closes, so the timer is armed beforehand and fires inside that
    // loop. `act` is then run on the form the clerk would see.
    template <class Form>
    void onModal(std::function<void(Form&)> act, int& seen)
    {
        // Has no parent and is freed by `deleteLater` once a form is caught, so each call to
        // `onModal` catches exactly one form.
        auto* timer = new QTimer;
        timer->setInterval(5);
        QObject::connect(timer, &QTimer::timeout, [timer, act, &seen] {
            // `qobject_cast` gives null for a modal of any other type, such as a book while a
            // dialog is awaited, so polling goes on until the right one shows.
            auto* form = qobject_cast<Form*>(QApplication::activeModalWidget());
            if (!form)
                return;
            // Stops the timer before `act` runs, because `act` may open nested event loops and a
            // tick there would catch the same form a second time.
            timer->stop();
            timer->deleteLater();
            // Counted before `act`, so the count holds even when an `ASSERT` inside `act` returns
            // early.
            ++seen;
            act(*form);
            // A form that `act` left open, by design or through a failed assertion, is rejected so
            // its event loop returns and the test can go on.
            if (form->isVisible())
                form->reject();
        });
        timer->start();
    }

    // Reads `kv.ini` as written on disk. A file that cannot be opened gives an empty string, so
    // later `contains` checks fail instead of throwing.
    QString kvText() const
    {
        QFile f(folder.filePath(QStringLiteral("kv.ini")));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    // Gives the trimmed `LPU` of the working organisation's set, or an empty string when the set
    // is closed or has no row.
    QString workCode() const
    {
        Dataset& work = program->dm()->sets.LPUWork;
        return work.isActive() && !work.isEmpty() ? work.value(QStringLiteral("LPU")).toString().trimmed() : QString();
    }
    QAction* act(const char* item) const { return w->action(QString::fromLatin1(item)); }
    // Gives the first column of the first row. A failed query or an empty result gives -1, which a
    // real count of 0 cannot be confused with.
    int count(const QString& sql)
    {
        QSqlQuery q(program->dm()->database());
        return q.exec(sql) && q.next() ? q.value(0).toInt() : -1;
    }

    int dialogsSeen = 0;
    int booksSeen = 0;
};

// ---- the organisation choice ------------------------------------------------------------------

TEST_F(SelectionSide, AtStartTheChoiceOpensTheChosenOrganisationAndCancelEndsTheProgram)
{
    // Three ways to leave the choice at start; `SCOPED_TRACE` shows them as 0, 1 and 2.
    enum class Close { Ok, CancelButton, Escape };
    for (const Close how : {Close::Ok, Close::CancelButton, Close::Escape}) {
        SCOPED_TRACE(int(how));
        // One fixture serves all three passes, so the recorded texts and the counter are cleared
        // each time.
        dialogs.clear();
        dialogsSeen = 0;
        // Armed before `start`, because the start itself blocks in the modal choice.
        onDialog([&](Tselectlpufrm& dlg) {
            EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Выбор ЛПУ"));
            EXPECT_EQ(dlg.organisationPage().code->text(), QStringLiteral("001"));
            EXPECT_TRUE(dlg.organisationPage().showAtStart->isChecked());
            // A code that does not exist is refused with a message and the dialog stays open,
            // whichever way it is then closed.
            dlg.organisationPage().code->setText(QStringLiteral("999"));
            press(dlg.organisationPage().code, Qt::Key_Return);
            EXPECT_TRUE(dlg.isVisible());
            EXPECT_EQ(dialogs.lastText(), QStringLiteral("Неверный код ЛПУ"));
            if (how == Close::Ok) {
                dlg.organisationPage().code->setText(QStringLiteral("002"));
                dlg.organisationPage().ok->click();
            } else if (how == Close::CancelButton) {
                dlg.organisationPage().cancel->click();
            } else {
                press(&dlg, Qt::Key_Escape);
            }
        });
        // With `Lpu_select=1` in the settings the choice shows during the start.
        const StartOutcome outcome = start("Lpu_select=1\r\n");
        EXPECT_EQ(dialogsSeen, 1);
        if (how == Close::Ok) {
            ASSERT_EQ(outcome, StartOutcome::Running);
            EXPECT_EQ(workCode(), QStringLiteral("002"));
            EXPECT_TRUE(kvText().contains(QStringLiteral("Lpu=002"))) << kvText().toStdString();
            EXPECT_EQ(w->lpuStatusBar()->text(0), QStringLiteral("Код 002"));
            EXPECT_EQ(w->lpuStatusBar()->text(1), QStringLiteral("Городская больница № 2"));
            EXPECT_EQ(w->caseList()->list().totalCount(), 2);
        } else {
            // Leaving the choice at start without OK ends the program before any window or data
            // module exists. `kv.ini` keeps 001.
            EXPECT_EQ(outcome, StartOutcome::EndedByUser);
            EXPECT_EQ(program->window(), nullptr);
            EXPECT_EQ(program->dm(), nullptr);
            EXPECT_TRUE(kvText().contains(QStringLiteral("Lpu=001")));
        }
        // Tears the program down so the next pass starts a fresh one.
        TearDown();
    }
}

TEST_F(SelectionSide, FromTheMenuTheChoiceReopensTheOrganisationAndARefusedCodeKeepsIt)
{
    // Reports and the duplicate check are set for 002. The two commands checked next stay hidden
    // while 001 is open and show once 002 is chosen.
    ASSERT_EQ(start("[Site]\r\nReportLpu=002\r\nDupCheckLpu=002\r\n"), StartOutcome::Running);
    ASSERT_TRUE(act("SelectLPU")->isEnabled());
    EXPECT_FALSE(act("Rep110")->isVisible());
    EXPECT_FALSE(act("N54")->isVisible());
    // Set to a custom order so the reset to `" "` after the change can be seen.
    w->OrderByText = QStringLiteral(" order by SUR_NAME");
    // Page 1 with the tree's fourth item lists the open organisation's doctors: 2 for 001 and none
    // for 002.
    w->pageControl()->setCurrentIndex(1);
    w->lpuTree()->setCurrentItem(w->lpuTree()->topLevelItem(3));
    EXPECT_EQ(w->rekvizGrid()->model()->rowCount(), 2) << "the doctors of 001";

    onDialog([&](Tselectlpufrm& dlg) {
        EXPECT_EQ(dlg.mode(), SelectionMode::Organisation);
        EXPECT_TRUE(dlg.organisationPage().showAtStart->isChecked()) << "ticked while the key is missing";
        dlg.organisationPage().code->setText(QStringLiteral("002"));
        press(dlg.organisationPage().code, Qt::Key_Return);
    });
    act("SelectLPU")->trigger();
    EXPECT_EQ(dialogsSeen, 1);
    EXPECT_EQ(workCode(), QStringLiteral("002"));
    const QString kv = kvText();
    EXPECT_TRUE(kv.contains(QStringLiteral("Lpu=002"))) << kv.toStdString();
    // Accepts any of the three spellings of a true flag.
    EXPECT_TRUE(kv.contains(QRegularExpression(QStringLiteral("Lpu_select=(1|True|true)")))) << kv.toStdString();
    EXPECT_EQ(w->lpuStatusBar()->text(0), QStringLiteral("Код 002"));
    EXPECT_EQ(w->OrderByText, QStringLiteral(" "));
    EXPECT_EQ(w->accountTree()->currentItem(), w->accountTree()->topLevelItem(0));
    EXPECT_EQ(w->peopleStatusBar()->text(0), QStringLiteral("Кол-во записей 2"));
    EXPECT_TRUE(act("Rep110")->isVisible());
    EXPECT_TRUE(act("N54")->isVisible());
    EXPECT_EQ(w->rekvizGrid()->model()->rowCount(), 0) << "002 has no doctors";

    // a wrong code, then Cancel: the organisation just chosen stays open
    onDialog([&](Tselectlpufrm& dlg) {
        EXPECT_EQ(dlg.organisationPage().code->text(), QStringLiteral("002"));
        dlg.organisationPage().code->setText(QStringLiteral("999"));
        dlg.organisationPage().ok->click();
        EXPECT_TRUE(dlg.isVisible());
        dlg.organisationPage().cancel->click();
        EXPECT_FALSE(dlg.programEndRequested());
    });
    act("SelectLPU")->trigger();
    EXPECT_EQ(dialogsSeen, 2);
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("Неверный код ЛПУ"));
    EXPECT_EQ(workCode(), QStringLiteral("002"));
    EXPECT_TRUE(kvText().contains(QStringLiteral("Lpu=002")));
    EXPECT_NE(program->window(), nullptr);
    EXPECT_EQ(w->peopleStatusBar()->text(0), QStringLiteral("Кол-во записей 2"));
}

// A settings file the clerk may not write, and the choice at start: the
// clerk picks 002, is told that kv.ini cannot keep it, and the whole run
// works on 002 (kv.ini still says 001): the window, the database reopened
// after a backup, the list of cases taken out of their accounts, and the
// choice opened again from the menu, which starts from 002.
TEST_F(SelectionSide, AChoiceAReadOnlySettingsFileCannotKeepHoldsForTheWholeRun)
{
    const QString kvPath = folder.filePath(QStringLiteral("kv.ini"));
    QString nib;  // a case of 002 in account 77
    // Runs before the program starts. It moves one case of 002 into account 77, adds a line for
    // that case to the removal list section of `kv.ini`, and only then makes the file read-only,
    // since the append would fail afterwards.
    beforeStart = [&] {
        Connection c;
        ASSERT_TRUE(c.open(db->login()));
        QSqlQuery q(c.database());
        ASSERT_TRUE(q.exec(QStringLiteral("select min(NIB) from PACIENT where LPU = '002'")) && q.next());
        nib = q.value(0).toString();
        ASSERT_FALSE(nib.isEmpty());
        ASSERT_TRUE(q.exec(QStringLiteral("update PACIENT set ACCOUNT = 77, AC_DATE = '2024-02-01' "
                                          "where LPU = '002' and NIB = '%1'").arg(nib)));
        c.close(true);
        QFile kv(kvPath);
        ASSERT_TRUE(kv.open(QIODevice::Append));
        kv.write(QStringLiteral("[%1]\r\n1=2;%2;77;01.02.2024\r\n")
                     .arg(QString::fromLatin1(CaseRemovalListSection), nib)
                     .toUtf8());
        kv.close();
        ASSERT_TRUE(QFile::setPermissions(kvPath, QFileDevice::ReadOwner));
    };
    onDialog([&](Tselectlpufrm& dlg) {
        EXPECT_EQ(dlg.organisationPage().code->text(), QStringLiteral("001"));
        dlg.organisationPage().code->setText(QStringLiteral("002"));
        dlg.organisationPage().ok->click();
    });
    ASSERT_EQ(start("Lpu_select=1\r\n"), StartOutcome::Running) << program->connectionError().toStdString();
    EXPECT_EQ(dialogsSeen, 1);
    // At least one such message; the test does not require exactly one.
    EXPECT_TRUE(dialogs.texts().filter(QStringLiteral("Не удается записать файл настроек ") + kvPath).size() >= 1)
        << dialogs.texts().join(u'|').toStdString();
    EXPECT_TRUE(kvText().contains(QStringLiteral("Lpu=001")));
    EXPECT_EQ(workCode(), QStringLiteral("002"));
    EXPECT_EQ(w->lpuStatusBar()->text(0), QStringLiteral("Код 002"));
    // 002 has two cases and one of them is now in account 77, so the list without an account shows
    // 1.
    EXPECT_EQ(w->caseList()->list().totalCount(), 1) << "the case in account 77 is not among those without one";

    // a backup closes the database and opens it again
    dialogs.clear();
    // Answers Yes to the question the backup asks.
    dialogs.answers.enqueue(DialogButton::Yes);
    act("N9")->trigger();
    EXPECT_TRUE(dialogs.lastText().startsWith(QStringLiteral("Резервная копия создана успешно.")))
        << dialogs.texts().join(u'|').toStdString();
    EXPECT_EQ(workCode(), QStringLiteral("002"));
    EXPECT_EQ(w->caseList()->list().totalCount(), 1);

    // the list of kv.ini names the case of 002
    onModal<Tservicefrm>(
        [&](Tservicefrm& d) {
            CaseRemovalPage* page = d.caseRemovalPage();
            ASSERT_NE(page, nullptr);
            page->Button1->click();
            EXPECT_EQ(page->Memo1->toPlainText(), QStringLiteral("Обновлено записей: 1"));
        },
        dialogsSeen);
    act("Parambtn")->trigger();
    // The removal list's button frees the case from account 77, so both cases of 002 are again
    // without an account.
    EXPECT_EQ(count(QStringLiteral("select count(*) from PACIENT where LPU = '002' and ACCOUNT is null")), 2);

    // opened from the menu the choice starts from 002, so 001 is a change
    onDialog([&](Tselectlpufrm& dlg) {
        EXPECT_EQ(dlg.organisationPage().code->text(), QStringLiteral("002"));
        dlg.organisationPage().code->setText(QStringLiteral("001"));
        dlg.organisationPage().ok->click();
    });
    act("SelectLPU")->trigger();
    EXPECT_EQ(workCode(), QStringLiteral("001"));
    EXPECT_EQ(w->lpuStatusBar()->text(0), QStringLiteral("Код 001"));
}

// ---- search -------------------------------------------------------------------------------------

TEST_F(SelectionSide, SearchWalksTheFocusedGridAndReadsTheCaseListAsFarAsItGoes)
{
    // 300 extra cases make the list long enough that the second search has to read rows past those
    // already loaded.
    ASSERT_EQ(start({}, 300), StartOutcome::Running);
    w->show();
    // Makes the window active so the focus set on its grids takes effect.
    QApplication::setActiveWindow(w);

    // The account tree is not a grid that search can use, so the command only shows a message and
    // opens no dialog.
    w->accountTree()->setFocus();
    QCoreApplication::processEvents();
    act("searchbtn")->trigger();
    EXPECT_EQ(dialogsSeen, 0);
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("Не выбрана таблица для поиска"));

    struct Row {
        const char* typed;
        const char* found;  // surname of the row the grid stands on
    };
    const Row rows[] = {
        {"ФЕДОР", "Фёдоров"},     // found with "Ё" on the second try
        {"ТЕСТОВ299", "Тестов299"},  // past the rows read so far
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.typed);
        w->caseGrid()->setFocus();
        QCoreApplication::processEvents();
        onDialog([&](Tselectlpufrm& dlg) {
            EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Поиск"));
            const int column = dlg.searchPage().column->findText(QStringLiteral("Фамилия"));
            ASSERT_GE(column, 0);
            dlg.searchPage().column->setCurrentIndex(column);
            // Fills the field through `textEdited`, then Return runs the search. An enabled "next"
            // button is taken as a found row.
            type(dlg.searchPage().value, QString::fromUtf8(r.typed));
            press(dlg.searchPage().value, Qt::Key_Return);
            EXPECT_TRUE(dlg.searchPage().findNext->isEnabled()) << dialogs.lastText().toStdString();
            dlg.searchPage().cancel->click();
        });
        act("searchbtn")->trigger();
        const int row = w->caseGrid()->currentIndex().row();
        ASSERT_GE(row, 0);
        EXPECT_EQ(w->caseList()->value(row, QStringLiteral("SUR_NAME")).toString(), QString::fromUtf8(r.found));
    }
    // The search for the last test case made the list read more rows than the 300 extra cases.
    EXPECT_GT(w->caseList()->rowCount(), 300);

    // a grid over a dataset: the doctors; the dataset follows the grid
    w->pageControl()->setCurrentIndex(1);
    w->lpuTree()->setCurrentItem(w->lpuTree()->topLevelItem(3));
    w->rekvizGrid()->setFocus();
    QCoreApplication::processEvents();
    // On the doctors' grid the search moves the `doctor` dataset too; this is the third dialog of
    // the test.
    onDialog([&](Tselectlpufrm& dlg) {
        dlg.searchPage().column->setCurrentIndex(dlg.searchPage().column->findText(QStringLiteral("Фамилия")));
        type(dlg.searchPage().value, QStringLiteral("ИЛЬ"));
        dlg.searchPage().find->click();
        dlg.searchPage().cancel->click();
    });
    act("searchbtn")->trigger();
    EXPECT_EQ(dialogsSeen, 3);
    EXPECT_EQ(program->dm()->sets.doctor.value(QStringLiteral("SNAME")).toString(), QStringLiteral("Ильин"));
}

// ---- Add on the organisation pages ------------------------------------------------------------

TEST_F(SelectionSide, DoctorAddStoresTheRowAndBankDetailsAddHandsOnThePickedName)
{
    ASSERT_EQ(start(), StartOutcome::Running);
    w->pageControl()->setCurrentIndex(1);
    w->lpuTree()->setCurrentItem(w->lpuTree()->topLevelItem(3));
    ASSERT_TRUE(act("Addbtn")->isEnabled());

    // With page 1 on an organisation, Add opens the selection dialog on its doctor page, and OK
    // stores the row.
    onDialog([&](Tselectlpufrm& dlg) {
        EXPECT_EQ(dlg.currentPageName(), QStringLiteral("adddoctor"));
        type(dlg.doctorPage().code, QStringLiteral("103"));
        type(dlg.doctorPage().surname, QStringLiteral("Орлов"));
        dlg.doctorPage().ok->click();
    });
    act("Addbtn")->trigger();
    EXPECT_EQ(count(QStringLiteral("select count(*) from DOCTORS where LPU = '001' and CODE = '103' and SNAME = 'Орлов'")), 1);

    // Escape leaves no row behind
    onDialog([&](Tselectlpufrm& dlg) {
        type(dlg.doctorPage().code, QStringLiteral("104"));
        press(&dlg, Qt::Key_Escape);
    });
    act("Addbtn")->trigger();
    EXPECT_FALSE(program->dm()->sets.doctor.isEditing());
    EXPECT_EQ(count(QStringLiteral("select count(*) from DOCTORS where LPU = '001'")), 3);
    EXPECT_EQ(w->rekvizGrid()->model()->rowCount(), 3);

    // bank details: the insurer not yet among the payers, then the book in 1001
    w->lpuTree()->setCurrentItem(w->lpuTree()->topLevelItem(0));
    QString bookName;
    int bookMode = 0;
    // Replaces the book opener with a stub that records the mode and the name of the row being
    // added, then cancels that row so nothing is stored.
    w->openers().referenceBook = [&](SpravMode mode) {
        bookMode = int(mode);
        bookName = program->dm()->sets.rekviz.value(QStringLiteral("NAME")).toString();
        program->dm()->sets.rekviz.cancel();
    };
    // The payer list leaves out insurers that are already payers and the organisation's own
    // details, which already exist.
    onDialog([&](Tselectlpufrm& dlg) {
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Выбор"));
        EXPECT_EQ(dlg.payerPage().organisations->currentIndex(), 0);
        EXPECT_EQ(dlg.payerPage().organisations->findText(QStringLiteral("АО СМК Медстрах")), -1) << "a payer already";
        EXPECT_EQ(dlg.payerPage().organisations->findText(QStringLiteral("Областная больница")), -1) << "own details exist";
        const int other = dlg.payerPage().organisations->findText(QStringLiteral("ООО Капитал МС"));
        ASSERT_GE(other, 0);
        dlg.payerPage().organisations->setCurrentIndex(other);
        dlg.payerPage().next->click();
    });
    act("Addbtn")->trigger();
    EXPECT_EQ(bookMode, 1001);
    EXPECT_EQ(bookName, QStringLiteral("ООО Капитал МС"));

    // cancelled: nothing picked, the book is not opened
    bookMode = 0;
    // Cancel on the payer page opens no book. This is the fourth selection dialog of the test.
    onDialog([&](Tselectlpufrm& dlg) { dlg.payerPage().cancel->click(); });
    act("Addbtn")->trigger();
    EXPECT_EQ(dialogsSeen, 4);
    EXPECT_EQ(bookMode, 0);
    EXPECT_FALSE(program->dm()->sets.rekviz.isEditing());
}

// ---- the reference book's buttons ------------------------------------------------------------

TEST_F(SelectionSide, TheReferenceBooksDoctorListAddsADoctorOnTheSelectionDialogsPage)
{
    ASSERT_EQ(start(), StartOutcome::Running);
    // Both pollers are armed at once. The book is caught first; its Add opens the selection dialog
    // inside the book's loop, where the other poller catches it.
    onDialog([&](Tselectlpufrm& dlg) {
        EXPECT_EQ(dlg.mode(), SelectionMode::Doctor);
        type(dlg.doctorPage().code, QStringLiteral("105"));
        type(dlg.doctorPage().surname, QStringLiteral("Зуев"));
        dlg.doctorPage().ok->click();
    });
    onBook([](Tspravfrm& book) {
        EXPECT_EQ(book.book().mode(), SpravMode::Doctors);
        book.addButton()->click();
    });
    act("spr45")->trigger();
    EXPECT_EQ(booksSeen, 1);
    EXPECT_EQ(dialogsSeen, 1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from DOCTORS where LPU = '001' and CODE = '105' and SNAME = 'Зуев'")),
              1);
}

TEST_F(SelectionSide, SavingTheOwnBankDetailsRewritesTheOrganisationStatusBar)
{
    ASSERT_EQ(start(), StartOutcome::Running);
    w->pageControl()->setCurrentIndex(1);
    w->lpuTree()->setCurrentItem(w->lpuTree()->topLevelItem(0));
    // Moves the details set to the row whose `TIPE` is 0, so Edit opens the book on that row.
    ASSERT_TRUE(program->dm()->sets.rekviz.locate(QStringLiteral("TIPE"), 0));
    onBook([](Tspravfrm& book) {
        ASSERT_NE(book.rekvizPage(), nullptr);
        book.rekvizPage()->shortNameBox()->setText(QStringLiteral("ОКБ"));
        book.rekvizPage()->okButton()->click();
    });
    act("Editbtn")->trigger();
    EXPECT_EQ(booksSeen, 1);
    // The code stays as it was, and the second panel shows the short name just saved.
    EXPECT_EQ(w->lpuStatusBar()->text(0), QStringLiteral("Код 001"));
    EXPECT_EQ(w->lpuStatusBar()->text(1), QStringLiteral("ОКБ"));
}

} // namespace
} // namespace taven
