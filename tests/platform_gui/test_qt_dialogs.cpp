/*
 * Drives QtUserDialogs against real Qt widgets. A zero-delay single-shot timer queued before a
 * modal call runs inside that call's event loop, finds the active QMessageBox and reads or answers
 * it. Tests cover the buttons offered and returned, Russian captions and titles, the progress
 * dialog, and opening documents through a DocumentOpener whose exit status, or still running after
 * its settle time, decides success; scriptedOpener puts a shell script in its place. The last test
 * checks that loadQtRussian installs Qt's Russian translations.
 */
#include "platform/gui/QtUserDialogs.h"
#include "platform/workbook/ReportWorkbook.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QMessageBox>
#include <QProgressDialog>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace taven;

namespace {

// Answers the next modal message box with `answer` and records its buttons.
void answerNextBox(QMessageBox::StandardButton answer, QMessageBox::StandardButtons* offered, QString* text,
                   QStringList* captions = nullptr)
{
    // Must be queued before the modal call: a zero-delay timer fires once that call's event loop
    // runs, when the box is the active modal widget; if none is, nothing is recorded.
    QTimer::singleShot(0, [=] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        *offered = box->standardButtons();
        *text = box->text();
        if (captions)
            for (QAbstractButton* b : box->buttons())
                captions->append(b->text());
        // answer must be one of the offered buttons, or button returns null.
        box->button(answer)->click();
    });
}

QProgressDialog* progressDialog()
{
    // Only a visible dialog counts, so one hidden after progressFinish gives null.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* p = qobject_cast<QProgressDialog*>(w); p && p->isVisible())
            return p;
    return nullptr;
}

} // namespace

TEST(QtUserDialogs, QuestionOffersTheRequestedButtonsAndReturnsTheAnswer)
{
    QtUserDialogs dialogs;
    QMessageBox::StandardButtons offered;
    QString text;
    answerNextBox(QMessageBox::No, &offered, &text);
    EXPECT_EQ(dialogs.question(QStringLiteral("Подтвердите команду удаления записи"),
                               DialogButton::Yes | DialogButton::No),
              DialogButton::No);
    EXPECT_EQ(offered, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(text, QStringLiteral("Подтвердите команду удаления записи"));

    answerNextBox(QMessageBox::Retry, &offered, &text);
    EXPECT_EQ(dialogs.question(QStringLiteral("?"), DialogButton::Abort | DialogButton::Retry | DialogButton::Ignore),
              DialogButton::Retry);
    EXPECT_EQ(offered, QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore);
}

// Enter in a question presses the default button the caller named, whichever
// of the two it is.
TEST(QtUserDialogs, EnterPressesTheDefaultButtonOfAQuestion)
{
    QtUserDialogs dialogs;
    for (const DialogButton preferred : {DialogButton::Yes, DialogButton::No}) {
        QTimer::singleShot(0, [] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            // With nothing focused the key goes to the box itself, which still passes Return to
            // its default button.
            QWidget* focused = box->focusWidget() ? box->focusWidget() : box;
            QTest::keyClick(focused, Qt::Key_Return);
        });
        EXPECT_EQ(dialogs.question(QStringLiteral("Изменения в карте не сохранены. Закрыть карту без сохранения?"),
                                   DialogButton::Yes | DialogButton::No, MessageKind::Confirmation, {}, preferred),
                  preferred);
    }
}

TEST(QtUserDialogs, ButtonsSpeakRussian)
{
    QtUserDialogs dialogs;
    QMessageBox::StandardButtons offered;
    QString text;
    QStringList captions;
    answerNextBox(QMessageBox::Yes, &offered, &text, &captions);
    dialogs.question(QStringLiteral("?"), DialogButton::Yes | DialogButton::No | DialogButton::Cancel);
    // Sorted because the order of buttons in a box depends on the platform's style.
    captions.sort();
    EXPECT_EQ(captions, (QStringList{QStringLiteral("Да"), QStringLiteral("Нет"), QStringLiteral("Отмена")}));

    captions.clear();
    answerNextBox(QMessageBox::Ok, &offered, &text, &captions);
    dialogs.message(QStringLiteral("Неверный код ЛПУ"), MessageKind::Error);
    EXPECT_EQ(captions, QStringList{QStringLiteral("ОК")});
}

TEST(QtUserDialogs, BoxesCarryTheGivenTitleElseTheKindsNeverTheProgramsName)
{
    QtUserDialogs dialogs;
    const struct {
        MessageKind kind;
        QString given;
        QString expected;
        bool question;
    } cases[] = {
        {MessageKind::Information, QStringLiteral("Удаление"), QStringLiteral("Удаление"), true},
        {MessageKind::Error, QStringLiteral("Удаление"), QStringLiteral("Удаление"), false},
        {MessageKind::Confirmation, {}, QStringLiteral("Подтверждение"), true},
        {MessageKind::Warning, {}, QStringLiteral("Предупреждение"), false},
        {MessageKind::Error, {}, QStringLiteral("Ошибка"), false},
        {MessageKind::Information, {}, QStringLiteral("Информация"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        QString title;
        QTimer::singleShot(0, [&title] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            title = box->windowTitle();
            // The first button closes any kind of box, question or message.
            box->buttons().first()->click();
        });
        if (c.question)
            dialogs.question(QStringLiteral("?"), DialogButton::Yes | DialogButton::No, c.kind, c.given);
        else
            dialogs.message(QStringLiteral("!"), c.kind, c.given);
        EXPECT_EQ(title, c.expected);
    }
}

TEST(QtUserDialogs, ProgressShowsStepsAndCloses)
{
    QtUserDialogs dialogs;
    dialogs.progressStart(10, QStringLiteral("Формирование счета"));
    QProgressDialog* p = progressDialog();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->maximum(), 10);
    EXPECT_EQ(p->labelText(), QStringLiteral("Формирование счета"));
    dialogs.progressStep();
    dialogs.progressStep(3);
    // One step plus three gives 4.
    EXPECT_EQ(p->value(), 4);
    dialogs.progressStep(100);
    // A step past the maximum stops at 10.
    EXPECT_EQ(p->value(), 10);
    dialogs.progressFinish();
    EXPECT_EQ(progressDialog(), nullptr);
}

TEST(QtUserDialogs, MissingDocumentIsNotOpened)
{
    QtUserDialogs dialogs;
    EXPECT_FALSE(dialogs.openDocument(QStringLiteral("/nonexistent/Taven.hlp")));
}

namespace {

// An opener standing in for xdg-open: a shell given the script, then the
// document's path as its $1.
DocumentOpener scriptedOpener(const QString& script, int settleMs = 30000)
{
    // The trailing "opener" becomes $0 for sh -c, so the document path appended after it lands in
    // $1.
    return DocumentOpener{QStringLiteral("sh"), {QStringLiteral("-c"), script, QStringLiteral("opener")}, settleMs};
}

// Messages of the real dialogs, recorded instead of shown.
class RecordingQtDialogs : public QtUserDialogs {
public:
    QStringList messages;
    // Records the text instead of showing a modal box that no timer would answer.
    void message(const QString& text, MessageKind, const QString&) override { messages << text; }
};

} // namespace

// The opener's exit status decides: 0 opened; 3 (no application for the
// type), 4 (no file) or any other failure, and an opener that is not there,
// did not.
TEST(QtUserDialogs, TheOpenersExitStatusDecidesWhetherTheDocumentOpened)
{
    QTemporaryDir dir;
    const QString book = dir.filePath(QStringLiteral("registry.xlsx"));
    QFile(book).open(QIODevice::WriteOnly);
    const QString seen = dir.filePath(QStringLiteral("seen"));
    const struct {
        DocumentOpener opener;
        bool opened;
    } cases[] = {
        {scriptedOpener(QStringLiteral("printf '%s' \"$1\" > '%1'").arg(seen)), true},
        {scriptedOpener(QStringLiteral("exit 3")), false},
        {scriptedOpener(QStringLiteral("exit 4")), false},
        {scriptedOpener(QStringLiteral("exit 1")), false},
        {scriptedOpener(QStringLiteral("kill -9 $$")), false},
        {DocumentOpener{dir.filePath(QStringLiteral("no-such-opener")), {}, 30000}, false},
    };
    for (const auto& c : cases) {
        // Argument 1 is the script; for the missing program the trace falls back to its path.
        SCOPED_TRACE(c.opener.arguments.value(1, c.opener.program).toStdString());
        QtUserDialogs dialogs;
        dialogs.setDocumentOpener(c.opener);
        EXPECT_EQ(dialogs.openDocument(book), c.opened);
    }
    // the document's full path is the opener's last argument
    QFile f(seen);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Only the first case writes this file, with the path it received as $1.
    EXPECT_EQ(QString::fromUtf8(f.readAll()), QFileInfo(book).absoluteFilePath());
}

// An opener that runs its application in the foreground has handed the
// document over: it is left running, not ended, and the document counts as
// opened.
TEST(QtUserDialogs, AnOpenerStillRunningHasOpenedTheDocumentAndRunsOn)
{
    QTemporaryDir dir;
    const QString book = dir.filePath(QStringLiteral("registry.xlsx"));
    QFile(book).open(QIODevice::WriteOnly);
    const QString mark = dir.filePath(QStringLiteral("ended"));
    QtUserDialogs dialogs;
    // waits for its mark file, then leaves one of its own
    dialogs.setDocumentOpener(scriptedOpener(
        QStringLiteral("while [ ! -e '%1.go' ]; do sleep 0.05; done; touch '%1'").arg(mark), 100));
    EXPECT_TRUE(dialogs.openDocument(book));
    // Released only after openDocument has returned; the mark appears only if the process was left
    // running.
    QFile(mark + QStringLiteral(".go")).open(QIODevice::WriteOnly);
    QDeadlineTimer deadline(30000);
    while (!QFileInfo::exists(mark) && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_TRUE(QFileInfo::exists(mark)) << "the opener was ended instead of left running";
}

// Where no application takes workbooks, the workbook handed to the user is
// named with its file.
TEST(QtUserDialogs, AWorkbookNoApplicationOpensIsNamedByItsFile)
{
    QTemporaryDir dir;
    RecordingQtDialogs dialogs;
    dialogs.setDocumentOpener(scriptedOpener(QStringLiteral("exit 3")));
    ReportWorkbook book(dir.path() + QLatin1Char('/'), dialogs);
    book.openNew();
    book.putCell(1, 1, QStringLiteral("Итого"));
    // The message must show this saved path in native separators.
    const QString saved = book.saveToTemp(QStringLiteral("sprav_cost_"), QDate(2024, 5, 6));
    // The opener exits 3, so show fails and the recorded message reports where the book was saved.
    EXPECT_FALSE(book.show());
    EXPECT_EQ(dialogs.messages, QStringList{QStringLiteral("Книгу не удалось открыть. Она сохранена в файле ")
                                            + QDir::toNativeSeparators(saved)});
}

// The file and folder choosers and the standard buttons read in Russian.
TEST(QtRussian, StandardDialogsSpeakRussian)
{
    ASSERT_TRUE(loadQtRussian(*qApp)) << "Qt's translations (qtbase_ru.qm) are not installed";
    // A second call must also succeed.
    EXPECT_TRUE(loadQtRussian(*qApp));  // once is enough
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "&Open"), QStringLiteral("&Открыть"));
    QDialogButtonBox box(QDialogButtonBox::Cancel);
    EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Отмена"));
}
