// An account written as its pair with xml.log beside it.

#include "RegistryMemoryFixture.h"

#include "exchange/registry/AccountXmlExport.h"
#include "exchange/xml/XmlParser.h"
#include "platform/ScriptedUserDialogs.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

using namespace taven;
using namespace taven::regtest;

namespace {

MemoryRegistryExportSource oneCaseSource()
{
    MemoryRegistryExportSource src = sourceWithAccount();
    src.caseRows.push_back(plainCase(1));
    src.movementRows.push_back(plainMovement(1, 11, QDate(2024, 12, 1), QDate(2024, 12, 5)));
    return src;
}

QStringList files(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

QStringList logText(const QString& path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return QString::fromLatin1(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

} // namespace

TEST(AccountXmlExport, PairAndLogInTheFolder)
{
    QTemporaryDir dir;
    MemoryRegistryExportSource src = oneCaseSource();
    AccountXmlExport exporter(src, kRegion, {kLpu});
    const AccountXmlOutcome first = exporter.ExportAccount(accountOf(3, XmlFileTypeH), dir.path());
    ASSERT_TRUE(first.ok) << first.message.toStdString();
    EXPECT_EQ(files(dir.path()),
              QStringList({QStringLiteral("HM630123S63009_24121.xml"), QStringLiteral("LM630123S63009_24121.xml"),
                           QStringLiteral("xml.log")}));
    const qsizetype firstLines = logText(dir.filePath(QStringLiteral("xml.log"))).size();
    EXPECT_GT(firstLines, 0);

    // The same exporter's second log begins with the lines of the first.
    QTemporaryDir second;
    ASSERT_TRUE(exporter.ExportAccount(accountOf(3, XmlFileTypeH), second.path()).ok);
    const QStringList a = logText(dir.filePath(QStringLiteral("xml.log")));
    const QStringList b = logText(second.filePath(QStringLiteral("xml.log")));
    ASSERT_GT(b.size(), a.size());
    EXPECT_EQ(b.mid(0, a.size()), a);
    // A second export draws a new package number, so new names.
    EXPECT_TRUE(QFile::exists(second.filePath(QStringLiteral("HM630123S63009_24122.xml"))));
}

// Type 0 once named both files "Undefind...", the persons file overwriting
// the data file.
TEST(AccountXmlExport, AccountWithoutFileTypeIsRefused)
{
    QTemporaryDir dir;
    MemoryRegistryExportSource src = oneCaseSource();
    ScriptedUserDialogs dialogs;
    AccountXmlExport exporter(src, kRegion, {kLpu}, &dialogs);
    const AccountXmlOutcome out = exporter.WriteAccountXml(accountOf(3, XmlFileTypeNone), dir.path());
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(out.message.toStdString(), "Счёт № 7 от 15.01.2025: тип файла XML не определён, выгрузка невозможна");
    EXPECT_TRUE(files(dir.path()).isEmpty());
    EXPECT_EQ(src.packageNumber, 0);
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown.first().text, out.message);
}

// An account whose date is no valid date reads nothing and writes nothing.
TEST(AccountXmlExport, AccountWithoutValidDateIsRefused)
{
    QTemporaryDir dir;
    MemoryRegistryExportSource src = oneCaseSource();
    AccountXmlExport exporter(src, kRegion, {kLpu});
    Struct_Account account = accountOf(3, XmlFileTypeH);
    account.Account.date = QDate(2025, 2, 30);
    const AccountXmlOutcome out = exporter.WriteAccountXml(account, dir.path());
    EXPECT_FALSE(out.ok);
    EXPECT_TRUE(out.message.endsWith(QStringLiteral("Счёт № 7 от : номер или дата счёта не распознаны")))
        << out.message.toStdString();
    EXPECT_TRUE(files(dir.path()).isEmpty());
    EXPECT_EQ(src.packageNumber, 0);
}

// A failed write once went unnoticed and left half a pair behind; the
// message names the file and why it could not be written.
TEST(AccountXmlExport, FailedWriteRemovesThePairAndNamesTheFileAndTheCause)
{
    QTemporaryDir dir;
    MemoryRegistryExportSource src = oneCaseSource();
    // A folder where the persons file should go: the data file is written,
    // the persons file cannot be.
    const QString persons = dir.filePath(QStringLiteral("LM630123S63009_24121.xml"));
    ASSERT_TRUE(QDir().mkpath(persons));
    AccountXmlExport exporter(src, kRegion, {kLpu});
    const AccountXmlOutcome out = exporter.ExportAccount(accountOf(3, XmlFileTypeH), dir.path());
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(out.message, QStringLiteral("Счёт № 7 от 15.01.2025: не удалось записать файл %1: Is a directory")
                               .arg(QDir::toNativeSeparators(persons)));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("HM630123S63009_24121.xml"))));
    // The log says so too.
    EXPECT_TRUE(exporter.Log().Lines().last().endsWith(out.message));
}

// A disk that fills up while the pair is written is said to be full, not an
// "Unknown error", and nothing of the pair stays.
TEST(AccountXmlExport, AFullDiskIsSaidSo)
{
    QTemporaryDir dir;
    MemoryRegistryExportSource src = oneCaseSource();
    AccountXmlExport exporter(src, kRegion, {kLpu});
    // Files may not grow beyond 512 bytes: every write past it fails as on a full disk.
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    const auto previousSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = before;
    small.rlim_cur = 512;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const AccountXmlOutcome out = exporter.ExportAccount(accountOf(3, XmlFileTypeH), dir.path());
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, previousSignal);

    EXPECT_FALSE(out.ok);
    EXPECT_EQ(out.message, QStringLiteral("Счёт № 7 от 15.01.2025: не удалось записать файл %1: на диске нет места")
                               .arg(QDir::toNativeSeparators(dir.filePath(QStringLiteral("HM630123S63009_24121.xml")))));
    EXPECT_EQ(files(dir.path()), QStringList{QStringLiteral("xml.log")});  // which tells it too
    EXPECT_TRUE(exporter.Log().Lines().last().endsWith(out.message));
    EXPECT_EQ(src.packageNumber, 0);
}

TEST(AccountXmlExport, KeptOutCasesAreInTheLog)
{
    QTemporaryDir dir;
    MemoryRegistryExportSource src = oneCaseSource();
    src.caseRows.push_back(plainCase(2)); // no movements
    AccountXmlExport exporter(src, kRegion, {kLpu});
    const AccountXmlOutcome out = exporter.ExportAccount(accountOf(3, XmlFileTypeH), dir.path());
    ASSERT_TRUE(out.ok);
    ASSERT_EQ(out.keptOut.size(), 1);
    bool logged = false;
    for (const QString& line : exporter.Log().Lines())
        logged = logged || line.endsWith(out.keptOut.first());
    EXPECT_TRUE(logged);
}

// A full disk: a pair that cannot be written with its log neither stays
// under its names nor spends a package number, and the message names the
// first file that failed (the data file before the log).
TEST(AccountXmlExport, FailedAttemptSpendsNoPackageNumberAndLeavesNoPair)
{
    const struct {
        const char* name;
        QStringList blocked;  // folders in the way of these files
        const char* failed;   // the file the message names
        const char* cause;    // and what it says after it
    } attempts[] = {
        {"xml.log cannot be written", {QStringLiteral("xml.log")}, "xml.log", ": Is a directory"},
        {"nothing can be written",
         {QStringLiteral("HM630123S63009_24121.xml"), QStringLiteral("xml.log")},
         "HM630123S63009_24121.xml", ": Is a directory"},
    };
    for (const auto& a : attempts) {
        SCOPED_TRACE(a.name);
        QTemporaryDir dir;
        for (const QString& f : a.blocked)
            ASSERT_TRUE(QDir().mkpath(dir.filePath(f)));
        MemoryRegistryExportSource src = oneCaseSource();
        AccountXmlExport exporter(src, kRegion, {kLpu});
        const AccountXmlOutcome out = exporter.ExportAccount(accountOf(3, XmlFileTypeH), dir.path());
        EXPECT_FALSE(out.ok);
        EXPECT_TRUE(out.message.endsWith(QDir::toNativeSeparators(dir.filePath(QString::fromLatin1(a.failed)))
                                         + QString::fromLatin1(a.cause)))
            << out.message.toStdString();
        EXPECT_TRUE(files(dir.path()).isEmpty()) << files(dir.path()).join(u' ').toStdString();
        EXPECT_EQ(src.packageNumber, 0);
        // The next attempt, on a sound folder, takes the same number.
        QTemporaryDir sound;
        ASSERT_TRUE(exporter.ExportAccount(accountOf(3, XmlFileTypeH), sound.path()).ok);
        EXPECT_TRUE(QFile::exists(sound.filePath(QStringLiteral("HM630123S63009_24121.xml"))));
    }
}
