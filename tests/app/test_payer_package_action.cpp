// "Ок" of the package page over a fixture account: the archive read back
// with libzip holds exactly the files the export left in the export folder,
// at its root, each byte for byte.

#include "app/BatchRunActions.h"
#include "app/PayerPackageAction.h"
#include "exchange/package/PackageRun.h"
#include "data/DM.h"
#include "platform/ProgramState.h"
#include "platform/ScriptedUserDialogs.h"
#include "platform/SettingsIni.h"
#include "platform/workbook/ReportTemplates.h"
#include "exchange_registry/RegistryFixtureScript.h"
#include "support/TestDatabase.h"
#include "support/UnkeptFolders.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <zip.h>

#include <map>

using namespace taven;

namespace {

std::map<QString, QByteArray> archiveEntries(const QString& path)
{
    std::map<QString, QByteArray> entries;
    int err = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &err);
    if (!z)
        return entries;
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(z, zip_uint64_t(i), 0, &st);
        QByteArray bytes(qsizetype(st.size), '\0');
        zip_file_t* f = zip_fopen_index(z, zip_uint64_t(i), 0);
        if (f) {
            zip_fread(f, bytes.data(), st.size);
            zip_fclose(f);
        }
        entries[QString::fromUtf8(st.name)] = bytes;
    }
    zip_discard(z);
    return entries;
}

std::map<QString, QByteArray> folderFiles(const QString& folder)
{
    std::map<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly))
            files[it.fileName()] = f.readAll();
    }
    return files;
}

class PayerPackageAction : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(db.isValid()) << db.error().toStdString();
        regtest::loadFixture(db);
        db.exec(QStringLiteral("insert into LPU_ALL (LPU, LPU_RANG, SHORTNAME) values ('123', 1, 'Больница')"));
        dm.sets.LPUWork.setParam(QStringLiteral("Lpu"), QStringLiteral("123"));
        dm.sets.LPUWork.open();
        ASSERT_TRUE(QDir().mkpath(program));
        prepareReportFolders(program);
        // The site's registry template of an insured account: a registry workbook.
        writeBuiltinTemplate(QStringLiteral("rcdata_1"), program + QStringLiteral("reports/report_sod.xlsx"));
        state().ProgramDir = program;
        settings.write(kv::SiteRegionCode, QStringLiteral("63"));
        settings.write(kv::StartLpu, QStringLiteral("123"));
    }
    // "Ок" of the package page over the fixture account into the folder.
    BatchRunInput run(const QString& folder)
    {
        BatchRunInput in;
        in.actionCode = 18;
        in.packageAccounts = packageAccountList(db.db(), QStringLiteral("123"), 0);
        EXPECT_EQ(in.packageAccounts.size(), 1u);
        in.packageFolder = folder;
        const BatchRunSetup setup{[this]() -> SettingsFile& { return settings; }, program,
                                  QStringLiteral("8.9.2022.0"), {}};
        const BatchRunEnd end = runPayerPackageAction(dm, in, dialogs, {}, setup);
        EXPECT_FALSE(end.closeDialog);
        return in;
    }
    test::TempDatabase db;
    ScriptedUserDialogs dialogs;
    TDM dm{db.connection(), dialogs};
    const QString program = db.folder() + QStringLiteral("/prog/");
    SettingsFile settings{program + QStringLiteral("kv.ini")};
};

TEST_F(PayerPackageAction, TheArchiveHoldsExactlyTheExportedFilesAtItsRoot)
{
    const BatchRunInput in = run(db.folder() + QStringLiteral("/packages/"));

    ASSERT_FALSE(dialogs.shown.isEmpty());
    const QString report = dialogs.shown.last().text;
    ASSERT_TRUE(report.startsWith(QStringLiteral("Пакет по счету №7 от 15.01.2025 сохранен в ")))
        << dialogs.texts().join(u'\n').toStdString();
    const QStringList archives = QDir(in.packageFolder).entryList(QDir::Files);
    ASSERT_EQ(archives.size(), 1);
    // "Застрахованные(ЗНО.)" of organisation 123 and insurer 2, packed today.
    EXPECT_TRUE(archives.first().startsWith(QStringLiteral("101235" "2C."))) << archives.first().toStdString();

    const std::map<QString, QByteArray> exported = folderFiles(program + QStringLiteral("123pac"));
    const std::map<QString, QByteArray> packed = archiveEntries(QDir(in.packageFolder).filePath(archives.first()));
    EXPECT_EQ(packed, exported);
    for (const auto& [name, bytes] : packed)
        EXPECT_FALSE(name.contains(u'/')) << name.toStdString();
    // The set, the workbook, the pair and its log.
    auto has = [&](const QString& suffix) {
        for (const auto& [name, bytes] : packed)
            if (name.endsWith(suffix, Qt::CaseInsensitive))
                return true;
        return false;
    };
    EXPECT_TRUE(has(QStringLiteral(".dbf")));
    EXPECT_TRUE(has(QStringLiteral(".xlsx")));
    EXPECT_TRUE(packed.contains(QStringLiteral("xml.log")));
    int pair = 0;
    for (const auto& [name, bytes] : packed)
        pair += name.endsWith(QStringLiteral(".xml"), Qt::CaseInsensitive) ? 1 : 0;
    EXPECT_EQ(pair, 2);
    EXPECT_EQ(settings.read(kv::PathAccPath), QDir::toNativeSeparators(db.folder() + QStringLiteral("/packages")));
}

// Whether a package carries the XML pair goes by the working organisation,
// also where [Start] Lpu of kv.ini still names another one (a choice at
// start that a read-only kv.ini could not keep).
TEST_F(PayerPackageAction, TheXmlPairGoesByTheWorkingOrganisationNotBySettings)
{
    settings.write(kv::StartLpu, QStringLiteral("001"));
    settings.write(exchange::SiteRulesNoXmlPackageLpus, QStringLiteral("5,123"));
    run(db.folder() + QStringLiteral("/packages/"));
    ASSERT_FALSE(dialogs.shown.isEmpty());
    EXPECT_TRUE(dialogs.shown.last().text.startsWith(QStringLiteral("Пакет по счету №7 от 15.01.2025 сохранен в ")))
        << dialogs.texts().join(u'|').toStdString();
    const QStringList exported = QDir(program + QStringLiteral("123pac")).entryList(QDir::Files);
    EXPECT_FALSE(exported.isEmpty());
    EXPECT_TRUE(exported.filter(QRegularExpression(QStringLiteral("\\.xml$"), QRegularExpression::CaseInsensitiveOption))
                    .isEmpty())
        << exported.join(u' ').toStdString();
    EXPECT_FALSE(exported.contains(QStringLiteral("xml.log")));
}

// A package folder whose name kv.ini cannot hold, and a settings file marked
// read-only: said once, and the package is made all the same; the settings
// file stays byte for byte.
TEST_F(PayerPackageAction, AFolderTheSettingsFileCannotKeepIsToldAndThePackageIsMade)
{
    const auto rows =
        test::unkeptFolders(db.folder(), QStringLiteral("packages"), QStringLiteral("Папка для пакетов"), settings.path());
    for (const test::UnkeptFolder& row : rows) {
        if (row.markReadOnly) {
            ASSERT_TRUE(QFile::setPermissions(settings.path(), QFileDevice::ReadOwner));
        }
        const QByteArray before = test::fileBytes(settings.path());
        dialogs.clear();
        run(row.folder);
        EXPECT_EQ(dialogs.texts().count(row.told), 1) << dialogs.texts().join(u'|').toStdString();
        ASSERT_FALSE(dialogs.shown.isEmpty());
        EXPECT_TRUE(dialogs.shown.last().text.startsWith(QStringLiteral("Пакет по счету №7 от 15.01.2025 сохранен в ")))
            << dialogs.texts().join(u'|').toStdString();
        EXPECT_EQ(QDir(row.folder).entryList(QDir::Files).size(), 1) << row.folder.toStdString();
        EXPECT_EQ(test::fileBytes(settings.path()), before);
    }
}

} // namespace
