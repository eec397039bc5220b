// The whole program in a real window with Qt's own dialogs: a backup or a
// restore that fails leaves the window where the clerk was, on an open
// connection, and says why in the clerk's words.

#include "app/AppFixture.h"
#include "app/gui/CaseListModel.h"
#include "app/gui/DataGrid.h"
#include "app/gui/ProgramStart.h"
#include "app/gui/Tmainfrm.h"
#include "data/Connection.h"
#include "data/DatabaseBackup.h"
#include "data/DM.h"
#include "data/Sql.h"
#include "platform/ProgramState.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace taven;
using namespace taven::test;

namespace {

// Answers Qt's dialogs as they show: Yes to a question, OK to a message, the
// given file in a file dialog; records the text of every box.
class DialogAnswerer : public QObject {
public:
    DialogAnswerer()
    {
        connect(&m_timer, &QTimer::timeout, this, [this] { answer(); });
        m_timer.start(30);
    }
    QString file;
    QStringList boxes;

private:
    void answer()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal->property("answered").toBool())
            return;
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            // as the clerk does: once it is on the screen, long enough to be read
            if (!box->isVisible() || !box->isActiveWindow())
                return;
            box->setProperty("answered", true);
            boxes << box->text();
            QAbstractButton* button = box->button(QMessageBox::Yes);
            if (!button)
                button = box->button(QMessageBox::Ok);
            QTimer::singleShot(300, button, &QAbstractButton::click);
        } else if (auto* chooser = qobject_cast<QFileDialog*>(modal)) {
            chooser->setProperty("answered", true);
            chooser->selectFile(file);
            QTimer::singleShot(0, chooser, &QDialog::accept);
        }
    }
    QTimer m_timer;
};

// A gbak that backs up onto a full disk: the real tool, its copy written
// through a link to /dev/full (a link, since the tool removes the file of a
// failed copy).
QString gbakOntoAFullDisk(const QString& folder)
{
    const QString path = folder + QStringLiteral("/gbak");
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(QByteArray("#!/bin/sh\nln -sf /dev/full \"") + folder.toUtf8() + "/full.gbk\"\nexec " +
            QStandardPaths::findExecutable(QStringLiteral("gbak")).toUtf8() + " \"$1\" \"$2\" \"" + folder.toUtf8() +
            "/full.gbk\"\n");
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

class BackupInWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = appProgramFolder(folder.path(), {}, 30);
        ASSERT_TRUE(db->isValid()) << db->error().toStdString();
        program = std::make_unique<Program>();
        StartOptions options;
        options.programDir = folder.path();
        options.splash = false;
        ASSERT_EQ(program->start(options), StartOutcome::Running);
        w = program->window();
        w->activateWindow();  // a loaded machine may be slow to give it the keyboard
        ASSERT_TRUE(QTest::qWaitForWindowActive(w, 30000));
    }
    void TearDown() override
    {
        program.reset();
        db.reset();
        qputenv("PATH", path);
    }

    QString programDir() const { return folder.path() + QLatin1Char('/'); }
    int caseUnderTheCursor() const
    {
        const QModelIndex current = w->caseGrid()->currentIndex();
        return current.isValid() ? w->caseList()->value(current.row(), QStringLiteral("INDEF")).toInt() : -1;
    }
    // The clerk on an account's list of two cases or more, on its last case;
    // the account's node, or none.
    QTreeWidgetItem* onAnAccountsLastCase()
    {
        QTreeWidget* tree = w->accountTree();
        QTreeWidgetItem* account = nullptr;
        for (int i = 0; i < tree->topLevelItemCount() && !account; ++i)
            for (int k = 0; k < tree->topLevelItem(i)->childCount() && !account; ++k) {
                tree->setCurrentItem(tree->topLevelItem(i)->child(k));
                QTest::qWait(20);
                if (w->currentAccount() && w->caseList()->rowCount() >= 2)
                    account = tree->currentItem();
            }
        if (account) {
            w->caseGrid()->setCurrentIndex(w->caseList()->index(w->caseList()->rowCount() - 1, 1));
            QTest::qWait(50);
        }
        return account;
    }
    // The window as the clerk left it, on an open connection.
    void expectTheWindowAsItWas(QTreeWidgetItem* account, int rows, int onCase)
    {
        EXPECT_TRUE(program->window()->dm().database().isOpen());
        EXPECT_EQ(w->accountTree()->currentItem(), account);
        EXPECT_TRUE(w->caseList()->isOpen());
        EXPECT_EQ(w->caseList()->rowCount(), rows);
        EXPECT_EQ(caseUnderTheCursor(), onCase);
        EXPECT_EQ(sql::scalar(w->dm().database(), QStringLiteral("select count(*) from PACIENT where INDEF = ?"), {onCase})
                      .toInt(),
                  1);
    }

    const QByteArray path = qgetenv("PATH");
    QTemporaryDir folder;
    std::unique_ptr<TempDatabase> db;
    std::unique_ptr<Program> program;
    Tmainfrm* w = nullptr;
};

TEST_F(BackupInWindow, AFailureLeavesTheWindowWhereItWasAndSaysWhyInTheClerksWords)
{
    // a good backup of the day to damage
    {
        DialogAnswerer answerer;
        w->action(QStringLiteral("N9"))->trigger();
        ASSERT_EQ(answerer.boxes.size(), 2) << answerer.boxes.join(u'|').toStdString();
        ASSERT_TRUE(answerer.boxes[1].startsWith(QStringLiteral("Резервная копия создана успешно.")))
            << answerer.boxes[1].toStdString();
    }
    const QString good = backupFile(programDir(), QDate::currentDate());
    QFile goodFile(good);
    ASSERT_TRUE(goodFile.open(QIODevice::ReadOnly));
    const QByteArray archive = goodFile.readAll();
    ASSERT_GT(archive.size(), 4096);
    const QString cut = programDir() + QStringLiteral("Backup/kv cut.gbk");
    const QString text = programDir() + QStringLiteral("Backup/kv notes.gbk");
    for (const auto& [file, bytes] : {std::pair{cut, archive.left(archive.size() / 2)},
                                      std::pair{text, QByteArray("Резервная копия за март\r\n")}}) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    const QString tools = folder.path() + QStringLiteral("/tools");
    QDir().mkpath(tools);
    gbakOntoAFullDisk(tools);

    struct Case {
        const char* name;
        const char* command;  // N9 backup, N10 restore
        QString file;         // the backup chosen for a restore
        bool fullDisk;
        QString first;        // the failure's heading
        QString cause;
    };
    const QString tomorrow = backupFolder(programDir(), QDate::currentDate().addDays(1));
    const Case cases[] = {
        {"restore from a cut archive", "N10", cut, false, QStringLiteral("Ошибка при восстановлении данных из архива."),
         QStringLiteral("Архив %1 повреждён или записан не полностью.").arg(QDir::toNativeSeparators(cut))},
        {"restore from a file that is no archive", "N10", text, false,
         QStringLiteral("Ошибка при восстановлении данных из архива."),
         QStringLiteral("Файл %1 не является архивом базы данных.").arg(QDir::toNativeSeparators(text))},
        {"backup onto a full disk", "N9", QString(), true, QStringLiteral("Ошибка при создании резервной копии!"),
         QStringLiteral("Для копии нет места: диск с папкой %1 заполнен.")
             .arg(QDir::toNativeSeparators(backupFolder(programDir(), QDate::currentDate())))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTreeWidgetItem* account = onAnAccountsLastCase();
        ASSERT_NE(account, nullptr) << "the fixture has an account of two cases";
        const int onCase = caseUnderTheCursor();
        ASSERT_GT(onCase, 0);
        const int rows = w->caseList()->rowCount();
        // a failed backup of a day without one must not leave its folder
        const QString dayFolder = backupFolder(programDir(), QDate::currentDate());
        if (c.fullDisk) {
            QFile::remove(good);
            QDir().rmdir(dayFolder);
            qputenv("PATH", tools.toUtf8() + ':' + path);
        }

        DialogAnswerer answerer;
        answerer.file = c.file;
        w->action(QString::fromLatin1(c.command))->trigger();
        QTest::qWait(100);
        qputenv("PATH", path);

        EXPECT_FALSE(answerer.boxes.join(u'|').contains(QStringLiteral("Нет соединения")))
            << answerer.boxes.join(QStringLiteral(" | ")).toStdString();
        ASSERT_EQ(answerer.boxes.size(), 2) << answerer.boxes.join(QStringLiteral(" | ")).toStdString();
        const QString said = answerer.boxes[1];
        const QStringList lines = said.split(u'\n');
        EXPECT_EQ(lines.value(0), c.first) << said.toStdString();
        EXPECT_EQ(lines.value(1), c.cause) << said.toStdString();
        EXPECT_EQ(lines.value(2), QStringLiteral("База данных не изменена.")) << said.toStdString();
        EXPECT_FALSE(said.contains(QLatin1String("Press return")) || said.contains(QLatin1String("Name:")))
            << "the tool's prompt: " << said.toStdString();
        expectTheWindowAsItWas(account, rows, onCase);
        if (c.fullDisk) {
            EXPECT_FALSE(QFileInfo::exists(dayFolder)) << "the folder made for the copy holds nothing";
        }
        EXPECT_FALSE(QFileInfo::exists(tomorrow));
    }
}

// A gfix whose shutdown takes the database down and then answers with a
// failure, as when another program attaches while it waits; the rest is the
// real tool's.
QString gfixWhoseShutdownFails(const QString& folder)
{
    const QByteArray gfix = QStandardPaths::findExecutable(QStringLiteral("gfix")).toUtf8();
    const QString path = folder + QStringLiteral("/gfix");
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write("#!/bin/sh\nif [ \"$1\" = -shut ]; then\n  " + gfix + " \"$@\" || exit 2\n"
            "  echo 'database shutdown unsuccessful' >&2\n  exit 1\nfi\nexec " + gfix + " \"$@\"\n");
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// A restore whose shutdown fails after taking the database down: the
// database is online again and the window where the clerk was before the
// message shows, which names the cause; no box says the connection is gone.
TEST_F(BackupInWindow, ARestoreWhoseShutdownFailsLeavesTheDatabaseOnlineAndTheWindowWhereItWas)
{
    {
        DialogAnswerer answerer;
        w->action(QStringLiteral("N9"))->trigger();
        ASSERT_EQ(answerer.boxes.size(), 2) << answerer.boxes.join(u'|').toStdString();
    }
    const QString good = backupFile(programDir(), QDate::currentDate());
    ASSERT_TRUE(QFileInfo(good).isFile());
    QTreeWidgetItem* account = onAnAccountsLastCase();
    ASSERT_NE(account, nullptr) << "the fixture has an account of two cases";
    const int onCase = caseUnderTheCursor();
    ASSERT_GT(onCase, 0);
    const int rows = w->caseList()->rowCount();
    const QString tools = folder.path() + QStringLiteral("/tools");
    QDir().mkpath(tools);
    gfixWhoseShutdownFails(tools);

    DialogAnswerer answerer;
    answerer.file = good;
    qputenv("PATH", tools.toUtf8() + ':' + path);
    w->action(QStringLiteral("N10"))->trigger();
    QTest::qWait(100);
    qputenv("PATH", path);

    const QString all = answerer.boxes.join(QStringLiteral(" | "));
    EXPECT_FALSE(all.contains(QStringLiteral("Нет соединения")) || all.contains(QStringLiteral("Не удается установить")))
        << all.toStdString();
    ASSERT_EQ(answerer.boxes.size(), 2) << all.toStdString();
    EXPECT_TRUE(answerer.boxes[1].startsWith(QStringLiteral("Невозможно выполнить восстановление из архива.\n")))
        << answerer.boxes[1].toStdString();
    EXPECT_TRUE(answerer.boxes[1].contains(QStringLiteral("к ней подключился другой пользователь")))
        << answerer.boxes[1].toStdString();
    expectTheWindowAsItWas(account, rows, onCase);
    // open to every other user as well
    Connection other;
    QString error;
    EXPECT_TRUE(other.open(db->login(), &error)) << error.toStdString();
    EXPECT_FALSE(refusedAsShutDown(db->login()));
}

} // namespace
