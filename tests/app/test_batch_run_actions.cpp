// The batch dialog's runs above the accounts layer as the dialog calls them:
// what the register of deceased leaves of the dialog, and the DBF import's
// folder setting when the settings file cannot take it.

#include "app/BatchRunActions.h"
#include "data/DM.h"
#include "data/DataError.h"
#include "exchange/dbf/DbfExport.h"
#include "platform/ProgramState.h"
#include "platform/ScriptedUserDialogs.h"
#include "platform/SettingsIni.h"
#include "support/TestDatabase.h"
#include "support/UnkeptFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace taven;

namespace {

class BatchRunActionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(db.isValid()) << db.error().toStdString();
        resetState();
        db.exec(QStringLiteral("insert into LPU_ALL (LPU, LPU_RANG, SHORTNAME) values ('001', 1, 'Больница')"));
        dm.sets.LPUWork.setParam(QStringLiteral("Lpu"), QStringLiteral("001"));
        dm.sets.LPUWork.open();
        state().ProgramDir = db.folder() + QStringLiteral("/");
        addBatchRunActions(actions, dm,
                           BatchRunSetup{[this]() -> SettingsFile& { return settings; }, state().ProgramDir,
                                         QStringLiteral("8.9.2022.0"), {}});
    }

    test::TempDatabase db;
    ScriptedUserDialogs dialogs;
    TDM dm{db.connection(), dialogs};
    SettingsFile settings{db.folder() + QStringLiteral("/kv.ini")};
    BatchActions actions;
};

// The register of deceased closes the dialog unless the setting that keeps
// it open after a formation is on; without an insurer it always stays.
TEST_F(BatchRunActionsTest, TheRegisterOfDeceasedKeepsTheDialogOpenAsFormationDoes)
{
    const struct {
        bool keepOpen;
        std::optional<int> insurer;
        bool closes;
    } table[] = {{false, 7, true}, {true, 7, false}, {false, std::nullopt, false}};
    for (const auto& row : table) {
        settings.write(kv::CardAccountClose, row.keepOpen);
        BatchRunInput in;
        in.actionCode = 50;
        in.dialogs = &dialogs;
        in.formation.periodBegin = QDate(2024, 2, 1);
        in.formation.periodEnd = QDate(2024, 2, 29);
        in.formation.insurerId = row.insurer;
        dialogs.clear();
        EXPECT_EQ(actions.at(50)(in).closeDialog, row.closes) << row.keepOpen;
        ASSERT_EQ(dialogs.texts().size(), 1);
        if (row.insurer) {
            EXPECT_EQ(dialogs.texts()[0], QStringLiteral("Нет данных")) << row.keepOpen;
        }
    }
}

// "Принять" keeps its folder in the settings first; a folder whose name the
// settings file cannot hold, or a file marked read-only, is told with the
// box's or the file's name, and the import goes on to the folder.
TEST_F(BatchRunActionsTest, TheImportGoesOnWhenItsFolderCannotBeKept)
{
    settings.write(kv::SiteRegionCode, QStringLiteral("63"));
    settings.write(kv::InputPathForDbfPath, QStringLiteral("/data/in"));
    const QByteArray before = test::fileBytes(settings.path());
    const auto rows = test::unkeptFolders(db.folder(), QStringLiteral("empty"),
                                          QStringLiteral("Папка с данными для приема"), settings.path());
    for (const test::UnkeptFolder& row : rows) {
        if (row.markReadOnly) {
            ASSERT_TRUE(QFile::setPermissions(settings.path(), QFileDevice::ReadOwner));
        }
        dialogs.clear();
        BatchRunInput in;
        in.actionCode = 16;
        in.dialogs = &dialogs;
        in.importFolder = row.folder;
        ASSERT_TRUE(QDir().mkpath(in.importFolder));
        EXPECT_NO_THROW(actions.at(16)(in));
        ASSERT_GE(dialogs.texts().size(), 2);
        EXPECT_EQ(dialogs.texts()[0], row.told);
        // the import looked at the folder: it finds no exchange set there
        EXPECT_EQ(dialogs.shown[1].kind, MessageKind::Error);
        EXPECT_TRUE(dialogs.texts()[1].startsWith(QStringLiteral("Не найден один из необходимых файлов")))
            << dialogs.texts()[1].toStdString();
        EXPECT_EQ(settings.read(kv::InputPathForDbfPath), QStringLiteral("/data/in"));
        EXPECT_EQ(test::fileBytes(settings.path()), before);
    }
}

// The DBF set, the DBF import and the payer package build their codes from
// the region: while [Site] RegionCode is empty (as a new program folder
// leaves it) each refuses, naming the setting, before it writes anything.
TEST_F(BatchRunActionsTest, ExchangeRunsRefuseWithoutTheRegionCode)
{
    settings.write(kv::InputPathForDbfPath, QStringLiteral("/data/in"));
    for (const QString& region : {QString(), QStringLiteral("  ")}) {
        settings.write(kv::SiteRegionCode, region);
        for (const int code : {16, 17, 18}) {
            SCOPED_TRACE(code);
            dialogs.clear();
            BatchRunInput in;
            in.actionCode = code;
            in.dialogs = &dialogs;
            in.importFolder = db.folder() + QStringLiteral("/in");
            in.packageFolder = db.folder() + QStringLiteral("/package");
            try {
                actions.at(code)(in);
                ADD_FAILURE() << "ran without a region code";
            } catch (const DataError& e) {
                EXPECT_TRUE(e.text().startsWith(
                    QStringLiteral("Не задан код региона (ключ RegionCode раздела [Site] файла kv.ini)")))
                    << e.text().toStdString();
                EXPECT_TRUE(e.text().contains(QStringLiteral("«Параметры»")));
            }
            EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.lastText().toStdString();
        }
    }
    EXPECT_EQ(settings.read(kv::InputPathForDbfPath), QStringLiteral("/data/in"));
    for (const bool package : {false, true})
        EXPECT_FALSE(QFileInfo::exists(exchange::dbfExportFolder(state().ProgramDir, QStringLiteral("001"), package)))
            << package;
}

// File names are built from the region code: one that a hand-edited kv.ini
// holds and that is not two digits is refused by name, as the settings
// dialog refuses it, before anything is written.
TEST_F(BatchRunActionsTest, ExchangeRunsRefuseARegionCodeThatIsNotTwoDigits)
{
    for (const QString& region : {QStringLiteral("6/"), QStringLiteral("../63"), QStringLiteral("633"),
                                  QStringLiteral("б3")}) {
        settings.write(kv::SiteRegionCode, region);
        for (const int code : {16, 17, 18}) {
            SCOPED_TRACE(region.toStdString() + " " + std::to_string(code));
            BatchRunInput in;
            in.actionCode = code;
            in.dialogs = &dialogs;
            in.importFolder = db.folder() + QStringLiteral("/in");
            in.packageFolder = db.folder() + QStringLiteral("/package");
            try {
                actions.at(code)(in);
                ADD_FAILURE() << "ran with a malformed region code";
            } catch (const DataError& e) {
                EXPECT_EQ(e.text().left(e.text().indexOf(QStringLiteral(" не принят"))),
                          QStringLiteral("Код региона «%1» (ключ RegionCode раздела [Site] файла kv.ini)").arg(region));
                EXPECT_TRUE(e.text().contains(QStringLiteral("он состоит из двух цифр")));
            }
        }
    }
    for (const bool package : {false, true})
        EXPECT_FALSE(QFileInfo::exists(exchange::dbfExportFolder(state().ProgramDir, QStringLiteral("001"), package)))
            << package;
}

} // namespace
