// One import per click: a second click on the DBF import page's "Принять"
// queued while an import runs (its progress steps let events through), or
// delivered just after it as the second click of a double click, starts
// nothing; and the import, the program's run while it lasts, is started
// once whatever the clerk does meanwhile. The XML form's "Импорт" is tested
// with the form.

#include "ProgramFixture.h"
#include "DbfSetSupport.h"

#include "accounts/gui/Tkdcountfrm.h"
#include "app/BatchRunActions.h"
#include "data/DM.h"
#include "data/Sql.h"
#include "platform/ProgramState.h"
#include "platform/ScriptedUserDialogs.h"
#include "platform/SettingsIni.h"
#include "support/TestDatabase.h"

#include <QAction>
#include <QButtonGroup>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <gtest/gtest.h>

using namespace taven;

namespace {

TEST(OneRunPerClick, ASecondClickOnAcceptDuringADbfImportStartsNothing)
{
    test::TempDatabase db;
    ASSERT_TRUE(db.isValid()) << db.error().toStdString();
    db.exec(QStringLiteral("insert into LPU_ALL (LPU, LPU_RANG, SHORTNAME) values ('001', 1, 'Больница')"));
    resetState();
    state().ProgramDir = db.folder() + QStringLiteral("/");
    state().DuplicateCheckMode = 1;
    ScriptedUserDialogs dialogs;
    TDM dm{db.connection(), dialogs};
    dm.sets.LPUWork.setParam(QStringLiteral("Lpu"), QStringLiteral("001"));
    dm.sets.LPUWork.open();
    SettingsFile settings(db.folder() + QStringLiteral("/kv.ini"));
    settings.write(kv::SiteRegionCode, QStringLiteral("63"));
    BatchActions actions;
    addBatchRunActions(actions, dm,
                       BatchRunSetup{[&settings]() -> SettingsFile& { return settings; }, state().ProgramDir,
                                     QStringLiteral("8.9.2022.0"), {}});

    const QString set = test::writeDbfSet(db.folder());

    // the error list goes to the working folder
    const QString working = QDir::currentPath();
    QDir::setCurrent(db.folder());
    const test::DoubleClickInterval interval(60000);  // however long the import takes
    Tkdcountfrm form(dm, dialogs, settings, 16, actions);
    form.show();
    const Tkdcountfrm::ImportControls& c = form.importControls();
    test::chooseDbfSet(form, set);
    bool delivered = false;
    test::queueClick(c.Recdatabtn, delivered);
    c.Recdatabtn->click();
    EXPECT_TRUE(delivered) << "the second click came while the first import ran";
    // the second click of a double click, delivered after the import ended
    test::deliverClick(c.Recdatabtn);
    QDir::setCurrent(working);

    EXPECT_EQ(sql::scalar(db.db(), QStringLiteral("select count(*) from PACIENT where LPU = '001'")).toInt(), 3);
    EXPECT_EQ(dialogs.texts().count(QStringLiteral("Перенос данных завершен ")), 1) << dialogs.texts().join(u'|').toStdString();
}

// "Отмена" during an import is not offered, and the dialog stays while its
// import lasts; "Прием внешних данных" from the menu meanwhile starts
// nothing and says what runs. The set is stored once.
class DbfImportCommand : public test::ProgramFixture {};

TEST_F(DbfImportCommand, CancelDuringTheImportAndTheMenuAgainStoreTheSetOnce)
{
    ASSERT_EQ(startProgram("[Site]\r\nRegionCode=63\r\n"), StartOutcome::Running)
        << program->connectionError().toStdString();
    const QString set = test::writeDbfSet(folder.path());
    const QSqlDatabase database = program->dm()->database();
    const auto cases = [&database] {
        return sql::scalar(database, QStringLiteral("select count(*) from PACIENT where NIB like '1000%'")).toInt();
    };
    ASSERT_EQ(cases(), 0);

    bool cancelOffered = true;
    bool dialogStayed = false;
    QTimer::singleShot(0, [&] {
        auto* form = qobject_cast<Tkdcountfrm*>(QApplication::activeModalWidget());
        ASSERT_NE(form, nullptr);
        test::chooseDbfSet(*form, set);
        const Tkdcountfrm::ImportControls& c = form->importControls();
        // the clerk's "Отмена" and the menu again, while the import lets events through
        QMetaObject::invokeMethod(
            form,
            [&, form] {
                cancelOffered = c.cancel->isEnabled();
                c.cancel->click();
                form->close();  // the window's own close
                dialogStayed = form->isVisible();
                test::importInNextBatchDialog(set, form);
                w->action(QStringLiteral("Recdata"))->trigger();
            },
            Qt::QueuedConnection);
        c.Recdatabtn->click();
        if (form->isVisible())
            form->reject();
    });
    w->action(QStringLiteral("Recdata"))->trigger();

    EXPECT_FALSE(cancelOffered);
    EXPECT_TRUE(dialogStayed);
    EXPECT_EQ(cases(), 3);
    EXPECT_EQ(dialogs.texts().count(QStringLiteral("Перенос данных завершен ")), 1) << dialogs.texts().join(u'|').toStdString();
    EXPECT_EQ(dialogs.texts().count(QStringLiteral("Идет выполнение команды «Прием данных». Дождитесь его окончания.")), 1)
        << dialogs.texts().join(u'|').toStdString();
}

} // namespace
