// The payer package run over ticked accounts with writers that put known
// files into the export folder: what each archive holds, and how a failing
// or empty account is reported while the others still leave.

#include "accounts/AccountTypes.h"
#include "exchange/package/PackageRun.h"
#include "platform/ScriptedUserDialogs.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <zip.h>

#include <map>
#include <set>
#include <stdexcept>

using namespace taven;
using namespace taven::exchange;

namespace {

// The reports below print dates from each account's own key, not this one; only the archive names
// depend on the run's date.
const QDate kToday(2026, 12, 5); // packs as "6C5"

// Opens the archive read-only with libzip and returns every entry name as a set, so entry order
// does not matter; a missing or unreadable archive gives an empty set, so the expectation fails
// instead of crashing. zip_discard closes it without writing anything back.
std::set<QString> archiveEntries(const QString& path)
{
    std::set<QString> names;
    int err = 0;
    // QFile::encodeName turns the path into the local 8-bit file-name form that libzip's char* API
    // takes.
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &err);
    if (!z)
        return names;
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i)
        names.insert(QString::fromUtf8(zip_get_name(z, zip_uint64_t(i), 0)));
    zip_discard(z);
    return names;
}

// Writes one file per step, named after the account; a step can be told to
// fail, throw or find no cases for an account number.
class FakeSteps : public PackageSteps {
public:
    // The folder every step writes into; the tests pass the run's export folder, so the run finds
    // these files where its real steps would leave them.
    explicit FakeSteps(QString folder) : m_folder(std::move(folder)) {}

    // noCases is checked before throwing, so an account in both sets reports nothing to export.
    // Every written account gets the same fixed insurer id, so archive names differ only by what
    // the run itself adds.
    DbfExportResult dbfSet(const PackageAccount& account) override
    {
        DbfExportResult r;
        if (noCases.contains(account.key.number)) {
            r.status = DbfExportResult::Status::NothingToExport;
            return r;
        }
        // The message reaches the report verbatim, as the failing-account test expects, so the run
        // must catch the exception and keep its text.
        if (throwing.contains(account.key.number))
            throw std::runtime_error("Мед карта где ошибка 77");
        touch(QStringLiteral("P%1.DBF").arg(account.key.number));
        r.status = DbfExportResult::Status::Written;
        r.packageInsurerId = 45;
        r.fieldErrors = fieldErrors.contains(account.key.number);
        // logFailure is set only when the account has field errors and the log is made unwritable,
        // which is the combination the kv.log marker test uses.
        if (r.fieldErrors && unwritableLog)
            r.logFailure = QStringLiteral("на диске нет места");
        return r;
    }
    // A false return is what the run reports as "не сформирован реестр"; the DBF for that account
    // has already been written by then.
    bool registryWorkbook(const PackageAccount& account, const RegistryKindRow&) override
    {
        if (failingWorkbook.contains(account.key.number))
            return false;
        touch(QStringLiteral("rz_%1.xlsx").arg(account.key.number));
        return true;
    }
    // Always succeeds. xml.log has the same name for every account, so each archive may only hold
    // the copy written for its own account.
    bool xmlPair(const PackageAccount& account) override
    {
        touch(QStringLiteral("HM%1.XML").arg(account.key.number));
        touch(QStringLiteral("xml.log"));
        return true;
    }

    // Account numbers per behaviour; all empty by default, so every step succeeds unless a test
    // fills one.
    std::set<int> noCases, throwing, failingWorkbook, fieldErrors;
    bool unwritableLog = false;

private:
    // Writes the file's own name as its content so the file is not empty. ASSERT_TRUE in a void
    // helper ends only this call, but the failure is still recorded for the test.
    void touch(const QString& name)
    {
        QFile f(QDir(m_folder).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(name.toUtf8());
    }
    QString m_folder;
};

class PayerPackageRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        settings.lpu = QStringLiteral("001");
        settings.exportFolder = QDir(dir.path()).filePath(QStringLiteral("001pac"));
        // The trailing slash is kept on purpose: the report and the remembered folder are expected
        // without it.
        settings.packageFolder = QDir(dir.path()).filePath(QStringLiteral("out/pac")) + u'/';
        settings.today = kToday;
        settings.rememberFolder = [this](const QString& f) { remembered = f; };
        // An earlier account's leftovers must not travel.
        QDir().mkpath(settings.exportFolder);
        // A stale file in the export folder. No archive lists it, so the run must clear or skip
        // what the folder held before each account.
        QFile old(QDir(settings.exportFolder).filePath(QStringLiteral("OLD.DBF")));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    }
    // The path of an archive in the package folder; an empty name gives the folder itself.
    QString archive(const QString& name) const
    {
        return QDir(dir.path()).filePath(QStringLiteral("out/pac/") + name);
    }

    QTemporaryDir dir;
    PackageRunSettings settings;
    ScriptedUserDialogs dialogs;
    // Built with no folder; used only where no step is reached, as with an empty selection.
    FakeSteps steps{QString()};
    QString remembered;
    const QString insured = QStringLiteral("Застрахованные(осн.)");
};

TEST_F(PayerPackageRun, TwoAccountsOfOneDayGiveTwoArchivesOfTheirOwnFiles)
{
    FakeSteps own(settings.exportFolder);
    // Each account is {number and date}, the kind name and a number, and both accounts share one
    // date. They must still get two different archive names, and each archive must hold only its
    // own account's four files.
    const QString report = runPayerPackage({{{12, QDate(2026, 11, 30)}, insured, 5}, {{13, QDate(2026, 11, 30)}, insured, 5}},
                                           own, settings, dialogs);

    EXPECT_EQ(archiveEntries(archive(QStringLiteral("10001545M.6C5"))),
              (std::set<QString>{"P12.DBF", "rz_12.xlsx", "HM12.XML", "xml.log"}));
    EXPECT_EQ(archiveEntries(archive(QStringLiteral("10001545M.6C4"))),
              (std::set<QString>{"P13.DBF", "rz_13.xlsx", "HM13.XML", "xml.log"}));
    // cleanPath drops the trailing slash, and native separators match what the report prints on
    // the current platform.
    const QString folder = QDir::toNativeSeparators(QDir::cleanPath(settings.packageFolder));
    EXPECT_EQ(report, QStringLiteral("Пакет по счету №12 от 30.11.2026 сохранен в ") + folder
                          + QDir::separator() + QStringLiteral("10001545M.6C5\n")
                          + QStringLiteral("Пакет по счету №13 от 30.11.2026 сохранен в ") + folder
                          + QDir::separator() + QStringLiteral("10001545M.6C4\n"));
    EXPECT_EQ(remembered, folder) << "no trailing separator";
    // The whole report is shown once, in a single dialog, after the last account.
    EXPECT_EQ(dialogs.texts(), QStringList{report});
}

// Accounts 12–14 each fail at a different step. Account 16 is in no fake set, so its error can
// only come from the run itself, for its kind name. The report lines follow the order in which the
// accounts were given.
TEST_F(PayerPackageRun, AFailingAccountIsReportedAndTheOthersStillLeave)
{
    FakeSteps own(settings.exportFolder);
    own.noCases = {12};
    own.throwing = {13};
    own.failingWorkbook = {14};
    // With XML off, xmlPair's files must not appear in the archive.
    settings.withXml = false;
    const QString report = runPayerPackage({{{12, QDate(2026, 11, 30)}, insured, 5},
                                            {{13, QDate(2026, 11, 30)}, insured, 5},
                                            {{14, QDate(2026, 11, 30)}, insured, 5},
                                            {{15, QDate(2026, 11, 30)}, QStringLiteral("Иногородние(осн.)"), 3},
                                            {{16, QDate(2026, 11, 30)}, QStringLiteral("Иногородние"), 2}},
                                           own, settings, dialogs);

    // SkipEmptyParts drops the empty piece after the report's final newline.
    const QStringList lines = report.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[0], QStringLiteral("Ошибка формирования пакета по счету №12 от 30.11.2026: "
                                       "Данные по выбранным критериям отсутствуют"));
    EXPECT_EQ(lines[1], QStringLiteral("Ошибка формирования пакета по счету №13 от 30.11.2026: Мед карта где ошибка 77"));
    EXPECT_EQ(lines[2], QStringLiteral("Ошибка формирования пакета по счету №14 от 30.11.2026: не сформирован реестр"));
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral("Пакет по счету №15 от 30.11.2026 сохранен в ")));
    EXPECT_TRUE(lines[4].startsWith(QStringLiteral("Ошибка формирования пакета по счету №16")));

    // Only the good account left an archive, without the XML pair and
    // without the files of the accounts that failed before it.
    EXPECT_EQ(QDir(archive({})).entryList(QDir::Files), QStringList{QStringLiteral("10001345M.6C5")});
    // P14.DBF was written before account 14's workbook failed, so the run has to remove it before
    // account 15 is packed.
    EXPECT_EQ(archiveEntries(archive(QStringLiteral("10001345M.6C5"))),
              (std::set<QString>{"P15.DBF", "rz_15.xlsx"}));
    EXPECT_EQ(dialogs.texts(), QStringList{report});
}

// kv.log got lines for an account: the page's status is marked, for the
// rest of the run.
TEST_F(PayerPackageRun, FieldErrorsMarkTheStatus)
{
    FakeSteps own(settings.exportFolder);
    own.fieldErrors = {13};
    QStringList events;
    // Both callbacks append to one list, so the test also checks the order: a status line before
    // each account, and the marker after account 13.
    settings.status = [&](const QString& text) { events << text; };
    settings.statusMarker = [&](const QString& marker) { events << QStringLiteral("marker:") + marker; };
    runPayerPackage({{{12, QDate(2026, 11, 30)}, insured, 5}, {{13, QDate(2026, 11, 30)}, insured, 5}}, own, settings,
                    dialogs);
    EXPECT_EQ(events, (QStringList{QStringLiteral("Формируется пакет по счету №12 от 30.11.2026"),
                                   QStringLiteral("Формируется пакет по счету №13 от 30.11.2026"),
                                   QStringLiteral("marker: Ошибки-kv.log")}));
}

// When kv.log did not take the field errors, the mark says so instead of
// sending the clerk to a file without them.
TEST_F(PayerPackageRun, FieldErrorsThatKvLogDidNotTakeAreSaidNotPointedTo)
{
    // With field errors and an unwritable log, the marker has to carry the step's failure text in
    // parentheses.
    FakeSteps own(settings.exportFolder);
    own.fieldErrors = {12};
    own.unwritableLog = true;
    QStringList markers;
    settings.statusMarker = [&](const QString& marker) { markers << marker; };
    runPayerPackage({{{12, QDate(2026, 11, 30)}, insured, 5}}, own, settings, dialogs);
    EXPECT_EQ(markers, QStringList{QStringLiteral(" Ошибки полей не записаны: файл kv.log не записывается (на диске нет места)")});
}

// An empty selection gives an empty report and no dialog at all.
TEST_F(PayerPackageRun, NothingTickedShowsNothing)
{
    EXPECT_TRUE(runPayerPackage({}, steps, settings, dialogs).isEmpty());
    EXPECT_TRUE(dialogs.texts().isEmpty());
}

// The lpu is compared with each code of the comma-separated list as a number. "001" matches 1,
// "0640" matches 640, and spaces around codes are ignored. A match means no XML, while "641"
// against "640", an empty list, or an empty lpu against "0" keep it.
TEST(PackageCarriesXml, CodesCompareAsWholeNumbers)
{
    struct Case {
        const char* lpu;
        const char* list;
        bool xml;
    };
    const Case cases[] = {
        {"001", "1,640", false}, {"640", " 631 , 640", false}, {"0640", "640", false},
        {"641", "640", true},    {"001", "", true},            {"", "0", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(packageCarriesXml(QString::fromLatin1(c.lpu), QString::fromLatin1(c.list)), c.xml)
            << c.lpu << " in " << c.list;
}

} // namespace
