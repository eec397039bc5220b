// One import per click: a second click on the DBF import page's "Принять"
// queued while an import runs (its progress steps let events through)
// starts nothing. The XML form's "Импорт" is tested with the form.

#include "ProgramFixture.h"

#include "accounts/gui/Tkdcountfrm.h"
#include "app/BatchRunActions.h"
#include "data/DM.h"
#include "data/Sql.h"
#include "exchange/dbf/DbfExport.h"
#include "exchange_dbf/DbfSyntheticCases.h"
#include "platform/ProgramState.h"
#include "platform/ScriptedUserDialogs.h"
#include "platform/SettingsIni.h"
#include "support/TestDatabase.h"

#include <QButtonGroup>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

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

    // A set of three cases, as another installation's export writes it.
    exchange::DbfExportRequest out;
    out.caseIds = {1, 2, 3};
    out.folder = db.folder() + QStringLiteral("/set");
    out.settings = {QStringLiteral("001"), QStringLiteral("45"), {}};
    out.logPath = db.folder() + QStringLiteral("/kv.log");
    out.programVersion = QStringLiteral("8.9.2022.0");
    ASSERT_TRUE(exchange::exportDbfSet(*dbftest::syntheticCases(3), out, dialogs).ok()) << dialogs.lastText().toStdString();
    dialogs.clear();

    // the error list goes to the working folder
    const QString working = QDir::currentPath();
    QDir::setCurrent(db.folder());
    Tkdcountfrm form(dm, dialogs, settings, 16, actions);
    form.show();
    const Tkdcountfrm::ImportControls& c = form.importControls();
    c.RecdataFile->setText(out.folder);
    c.modes->button(2)->setChecked(true);  // "Добавить как новые"
    bool delivered = false;
    test::queueClick(c.Recdatabtn, delivered);
    c.Recdatabtn->click();
    QDir::setCurrent(working);

    EXPECT_TRUE(delivered) << "the second click came while the first import ran";
    EXPECT_EQ(sql::scalar(db.db(), QStringLiteral("select count(*) from PACIENT where LPU = '001'")).toInt(), 3);
    EXPECT_EQ(dialogs.texts().count(QStringLiteral("Перенос данных завершен ")), 1) << dialogs.texts().join(u'|').toStdString();
}

} // namespace
