// The package archive: its name for every account caption the package list
// shows and for the codes of no caption, the day stepped back while a name
// is taken, and the archive read back with libzip.

#include "accounts/AccountTypes.h"
#include "exchange/package/PackageArchive.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <zip.h>

#include <map>

using namespace taven;
using namespace taven::exchange;

namespace {

// 05.12.2026 packs as "6C5".
const QDate kDay(2026, 12, 5);
const QString kLpu = QStringLiteral("001");
const qint64 kInsurer = 45;

// Builds name parts from a registry row, with the lpu and insurer fixed for every test.
PackageNameParts partsOf(const RegistryKindRow& row)
{
    return {kLpu, row.packageCode, row.variant, row.kind, kInsurer};
}

struct CaptionCase {
    const char* caption;
    const char* name;
};

TEST(PackageArchiveName, EveryPackageCaptionGetsTheFundsName)
{
    const CaptionCase cases[] = {
        {"Застрахованные(осн.)", "10001545M.6C5"},
        {"Застрахованные(фед. осн.)", "10001D45M.6C5"},
        {"Застрахованные(сверхбазовые.)", "I0001545M.6C5"},
        {"Застрахованные(ВМП)", "K0001545M.6C5"},
        {"Застрахованные(сверхб. прогр ОМС)", "L0001545.6C5"},
        {"Застрахованные(ЗНО.)", "10001545C.6C5"},
        {"Застрахованные(доп.)", "10001745.6C5"},
        {"Застрахованные(отказ)", "10001A45M.6C5"},
        {"Застрахованные(отказ ЗНО)", "10001A45C.6C5"},
        {"Иногородние(осн.)", "10001345M.6C5"},
        {"Иногородние(фед.)", "10001F45.6C5"},
        {"Иногородние(ВМП)", "K0001345M.6C5"},
        {"Иногородние(сверхб. прогр ОМС)", "L0001345.6C5"},
        {"Иногородние(ЗНО.)", "10001345C.6C5"},
        {"Иногородние(отказ)", "10001B45M.6C5"},
        {"Иногородние(отказ ЗНО)", "10001B45C.6C5"},
        {"Экстренная помощь(осн.)", "10001445.6C5"},
        {"Экстренная помощь(отказ)", "10001C45.6C5"},
    };
    for (const CaptionCase& c : cases) {
        const RegistryKindRow* row = registryKindOfCaption(QString::fromUtf8(c.caption));
        // An ASSERT, because an unknown caption would give a null row that the next line
        // dereferences.
        ASSERT_NE(row, nullptr) << c.caption;
        EXPECT_EQ(packageArchiveName(partsOf(*row), kDay), QString::fromLatin1(c.name)) << c.caption;
    }
}

TEST(PackageArchiveName, CodesWithoutACaptionFollowTheirRule)
{
    struct Case {
        PackageNameParts parts;
        const char* name;
    };
    const Case cases[] = {
        {{kLpu, 7, 0, 0, kInsurer}, "10001745.6C5"},        // any code below 1005
        {{kLpu, 3, 1, 2, kInsurer}, "10001345.6C5"},        // 3 marked only for variant and kind 2
        {{kLpu, 5, 2, 1, kInsurer}, "10001545.6C5"},        // 5 of an unmarked variant
        {{kLpu, 1005, 1, 1, kInsurer}, "10001A45.6C5"},     // 1005 of another variant
        {{kLpu, 1002, 0, 0, 7}, "10001B7M.6C5"},
        {{kLpu, 1003, 0, 0, 7}, "10001C7.6C5"},
        {{QStringLiteral("12"), 105, 0, 0, 0}, "101250C.6C5"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(packageArchiveName(c.parts, kDay), QString::fromLatin1(c.name)) << c.name;

    // No rule holds: no name rather than a made-up one.
    EXPECT_TRUE(packageArchiveName({kLpu, 2000, 0, 0, kInsurer}, kDay).isEmpty());
}

// The older package form names by the same scheme with three differences;
// the rows where the two schemes part show both names.
TEST(PackageArchiveName, TheOlderFormsSchemeDiffersInThreeRules)
{
    struct Case {
        PackageNameParts parts;
        const char* payer;
        const char* older;
    };
    // Each row gives the name under the default naming first, then under XmlTestPackage.
    const Case cases[] = {
        {{kLpu, 3, 99, 99, kInsurer}, "10001345.6C5", "10001345M.6C5"},     // a rule of its own
        {{kLpu, 1103, 0, 0, kInsurer}, "10001B45C.6C5", "10001C45C.6C5"},   // "C" after the organisation
        {{kLpu, 5, 9, 1, kInsurer}, "K0001545M.6C5", "10001545.6C5"},       // high-tech asks for kind 9
        {{kLpu, 5, 9, 9, kInsurer}, "10001545.6C5", "K0001545M.6C5"},
        {{kLpu, 3, 99, 2, kInsurer}, "K0001345M.6C5", "K0001345M.6C5"},     // the same in both
        {{kLpu, 5, 1, 1, kInsurer}, "10001545M.6C5", "10001545M.6C5"},
        {{kLpu, 3, 6, 2, kInsurer}, "10001F45.6C5", "10001F45.6C5"},
        {{kLpu, 1105, 0, 0, kInsurer}, "10001A45C.6C5", "10001A45C.6C5"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(packageArchiveName(c.parts, kDay), QString::fromLatin1(c.payer)) << c.payer;
        // PackageNaming::XmlTestPackage selects the older scheme; the calls without it use the
        // default scheme.
        EXPECT_EQ(packageArchiveName(c.parts, kDay, PackageNaming::XmlTestPackage), QString::fromLatin1(c.older))
            << c.older;
    }
}

TEST(PackageArchiveName, ATakenNameStepsTheDayBack)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const PackageNameParts parts{kLpu, 5, 1, 1, kInsurer};
    // An empty file is enough to make its name count as taken.
    auto touch = [&](const QString& name) {
        QFile f(QDir(dir.path()).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    };
    EXPECT_EQ(freePackageArchiveName(parts, dir.path(), kDay), QStringLiteral("10001545M.6C5"));
    touch(QStringLiteral("10001545M.6C5"));
    // The day's name is taken, so the name for 04.12.2026 is returned.
    EXPECT_EQ(freePackageArchiveName(parts, dir.path(), kDay), QStringLiteral("10001545M.6C4"));
    touch(QStringLiteral("10001545M.6C4"));
    EXPECT_EQ(freePackageArchiveName(parts, dir.path(), kDay), QStringLiteral("10001545M.6C3"));
    // Back over a month and a year end.
    touch(QStringLiteral("10001545M.711"));
    // From 01.01.2027 the day's name .711 is taken, so the name steps back to 31.12.2026, which
    // packs as 6CV.
    EXPECT_EQ(freePackageArchiveName(parts, dir.path(), QDate(2027, 1, 1)), QStringLiteral("10001545M.6CV"));
}

// Returns each entry's bytes by name. worstLevel is set to −1 when any non-empty entry is stored
// without deflate.
std::map<QString, QByteArray> readArchive(const QString& path, int* worstLevel = nullptr)
{
    std::map<QString, QByteArray> entries;
    int err = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &err);
    // An archive that cannot be opened gives an empty map, so the comparison fails instead of
    // crashing.
    if (!z)
        return entries;
    const zip_int64_t n = zip_get_num_entries(z, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        zip_stat_index(z, zip_uint64_t(i), 0, &st);
        if (worstLevel && st.comp_method != ZIP_CM_DEFLATE && st.size > 0)
            *worstLevel = -1;
        zip_file_t* f = zip_fopen_index(z, zip_uint64_t(i), 0);
        QByteArray data;
        char buf[4096];
        zip_int64_t got;
        // Reads in 4096-byte chunks until zip_fread returns 0 or an error.
        while (f && (got = zip_fread(f, buf, sizeof buf)) > 0)
            data.append(buf, int(got));
        if (f)
            zip_fclose(f);
        entries[QString::fromUtf8(st.name)] = data;
    }
    // The archive was opened read-only, so it is closed without writing anything.
    zip_discard(z);
    return entries;
}

// Each test gets its own temporary export folder, with a sub/ folder for nested files, and an
// output folder.
class PackPackage : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        exportFolder = QDir(dir.path()).filePath(QStringLiteral("001pac"));
        packageFolder = QDir(dir.path()).filePath(QStringLiteral("out"));
        QDir().mkpath(exportFolder + QStringLiteral("/sub"));
        QDir().mkpath(packageFolder);
    }
    void write(const QString& relative, const QByteArray& data)
    {
        QFile f(QDir(exportFolder).filePath(relative));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
        // The key is the bare file name, since the archive is expected to hold every file at its
        // root.
        written[QFileInfo(relative).fileName()] = data;
    }

    QTemporaryDir dir;
    QString exportFolder, packageFolder;
    std::map<QString, QByteArray> written;
    // Code 5, variant 1, kind 1 names as 10001545M.6C5 on kDay.
    const PackageNameParts parts{kLpu, 5, 1, 1, kInsurer};
};

TEST_F(PackPackage, EveryFileLiesAtTheRootAsWritten)
{
    // A 5000-byte run of one letter, so deflate has something to shrink.
    write(QStringLiteral("P001.DBF"), QByteArray(5000, 'p'));
    write(QStringLiteral("rz_12_01122026_05122026.xlsx"), QByteArray("PK\x03\x04 workbook", 15));
    write(QStringLiteral("xml.log"), "log\r\n");
    write(QStringLiteral("sub/HM001.XML"), "<ZL_LIST/>");

    const PackageArchiveResult result = packPackage(packageFolder, exportFolder, parts, kDay);
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_EQ(result.name, QStringLiteral("10001545M.6C5"));

    int level = 0;
    // Both names and bytes must match, so a nested file kept under sub/ would fail here.
    EXPECT_EQ(readArchive(QDir(packageFolder).filePath(result.name), &level), written);
    EXPECT_EQ(level, 0) << "every non-empty entry is deflated";
    // The first local header's flags mark the strongest compression (bits 1-2 = 01).
    QFile raw(QDir(packageFolder).filePath(result.name));
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    // A zip local header has a 4-byte signature and a 2-byte version, so the flags start at byte
    // 6.
    const QByteArray header = raw.read(8);
    ASSERT_EQ(header.size(), 8);
    EXPECT_EQ(header[6] & 0x06, 0x02);

    // The same package again gets the day before.
    const PackageArchiveResult second = packPackage(packageFolder, exportFolder, parts, kDay);
    ASSERT_TRUE(second.ok);
    EXPECT_EQ(second.name, QStringLiteral("10001545M.6C4"));
}

TEST_F(PackPackage, FailuresLeaveNoArchive)
{
    // An empty export folder: nothing to send.
    PackageArchiveResult result = packPackage(packageFolder, exportFolder, parts, kDay);
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.error.isEmpty());

    // Two files that would land on one name at the root.
    write(QStringLiteral("A.DBF"), "one");
    write(QStringLiteral("sub/A.DBF"), "two");
    result = packPackage(packageFolder, exportFolder, parts, kDay);
    EXPECT_FALSE(result.ok);
    // The error names the file that collides.
    EXPECT_TRUE(result.error.contains(QStringLiteral("A.DBF")));

    // Neither failed call left an archive behind.
    EXPECT_TRUE(QDir(packageFolder).entryList(QDir::Files).isEmpty());
}

} // namespace
