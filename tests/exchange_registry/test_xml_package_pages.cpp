// The XML package form's pages without widgets: the outcome line of a pair,
// the persons files the import page lists, the import run over its rows,
// the test export of the ticked accounts and the viewer's outline.

#include "data/DM.h"
#include "data/DataError.h"
#include "exchange/registry/AccountXmlExport.h"
#include "exchange/registry/RegistryImport.h"
#include "exchange/registry/XmlPackagePages.h"
#include "platform/IniFile.h"
#include "platform/SettingsIni.h"
#include "platform/ScriptedUserDialogs.h"
#include "exchange_registry/RegistryFixtureScript.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace taven;

namespace {

// The four counts fill the text in order: added, updated, in accounts and errors. The text starts
// with a blank, and Clear sets all four counts back to zero.
TEST(XmlImportInfo, OutcomeLineBeginsWithABlank)
{
    TInfo info{3, 0, 1, 2};
    EXPECT_EQ(info.ToText(), QStringLiteral(" Добавлено 3; Обновлено 0; В счетах 1; Ошибок 2"));
    info.Clear();
    EXPECT_EQ(info.ToText(), QStringLiteral(" Добавлено 0; Обновлено 0; В счетах 0; Ошибок 0"));
}

// The items come in the order the modes are offered, and the second text keeps its trailing blank.
TEST(XmlImportModes, ItemsInModeOrder)
{
    EXPECT_EQ(xmlImportModeTexts(),
              (QStringList{QStringLiteral("Добавить все как новые."), QStringLiteral("Добавить только новые записи. "),
                           QStringLiteral("Обновить существующие и добавить новые.")}));
}

TEST(XmlViewerOutline, LinesNestByTheirIndentation)
{
    const QStringList lines = {QStringLiteral("<ZL_LIST>"), QStringLiteral("  <ZGLV>"), QStringLiteral("    <V>1</V>"),
                               QStringLiteral("  </ZGLV>"), QStringLiteral("\t<SCHET/>"), QStringLiteral("</ZL_LIST>")};
    EXPECT_EQ(outlineParents(lines), (std::vector<int>{-1, 0, 1, 0, 0, -1}));
}

// The view text comes from parsing the file, so the declared windows-1251 encoding must be
// honoured for the Cyrillic element to match. Unbalanced tags give empty text rather than an
// exception.
TEST(XmlViewerText, ParsedFileShowsItsTextAndABrokenOneNothing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Writes the bytes into the temporary folder and returns the full path. A failed open is only
    // recorded, and the path is still returned.
    auto write = [&](const char* name, const QByteArray& bytes) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    };
    const QString good = write("good.xml", "<?xml version=\"1.0\" encoding=\"windows-1251\"?><A><B>\xcf\xe5\xf2\xf0</B></A>");
    const QString text = xmlTextForView(good);
    EXPECT_TRUE(text.contains(QStringLiteral("<B>Петр</B>"))) << text.toStdString();
    EXPECT_TRUE(xmlTextForView(write("bad.xml", "<A><B></A>")).isEmpty());
}

// Members are built in the order they are declared: dm needs db and dialogs, exporter needs dm,
// and pages needs all three. The exporter gets region "63" and the single code "123".
class XmlPackagePagesTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(db.isValid()) << db.error().toStdString(); }

    test::TempDatabase db;
    ScriptedUserDialogs dialogs;
    TxmlDM dm{db.db(), &dialogs};
    AccountXmlExport exporter{dm.ExportSource(), QStringLiteral("63"), {QStringLiteral("123")}, &dialogs};
    XmlPackagePages pages{dm, exporter, dialogs};
};

TEST_F(XmlPackagePagesTest, OnlyPersonsFilesAreListed)
{
    // Only names beginning with an upper-case L are kept, so the HM… file and the lower-case lm…
    // file drop out. Files from different folders can share the list.
    pages.chooseImportFiles({QStringLiteral("/in/LM630123S63001_2501.xml"), QStringLiteral("/in/HM630123S63001_2501.xml"),
                             QStringLiteral("/in/lm630123.xml"), QStringLiteral("/in/b/LT1.xml")});
    const QList<XmlImportRow>& rows = pages.importRows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].personsFile, QStringLiteral("LM630123S63001_2501.xml"));
    // Until a run finds the data file, the row shows "***". The folder keeps its trailing
    // separator in native form.
    EXPECT_EQ(rows[0].dataFile, QStringLiteral("***"));
    EXPECT_EQ(rows[0].folder, QDir::toNativeSeparators(QStringLiteral("/in/")));
    EXPECT_TRUE(rows[0].info.isEmpty());
    EXPECT_EQ(rows[1].folder, QDir::toNativeSeparators(QStringLiteral("/in/b/")));
}

// Every row goes through the import with the mode; the import's log lines
// of the whole run make the tab "Ошибки" and each record's progress goes to
// the status panel.
TEST_F(XmlPackagePagesTest, ImportRunsEveryRowWithTheChosenMode)
{
    pages.chooseImportFiles({QStringLiteral("/in/L1.xml"), QStringLiteral("/in/L2.xml")});
    QStringList calls;
    // The import is replaced by a lambda that records each call. The empty middle field in the
    // expected calls shows that the data file name passed in is empty.
    pages.setImportAction([&](const QString& persons, const QString& data, int mode, const XmlImportProgress& progress,
                              XmlLogMemo* log) {
        calls << QStringLiteral("%1|%2|%3").arg(QDir::fromNativeSeparators(persons), data).arg(mode);
        XmlPairImportResult r;
        if (persons.endsWith(QStringLiteral("L1.xml"))) {
            // Two progress steps with their record numbers. The expected statuses show each step
            // formatted as "done / total = record".
            progress(1, 2, QStringLiteral("11"));
            progress(2, 2, QStringLiteral("12"));
            log->Add(QStringLiteral("N_ZAP 12, Иванов, история 5: нет профиля"));
            r.Info = {1, 0, 0, 1};
            r.dataFileName = QStringLiteral("H1.xml");
            r.picture = XmlRowPicture::NotReadOrFailed;
        } else {
            log->Add(QStringLiteral("H2.xml FILENOTFOUND /in/H2.xml"));
            r.infoText = QStringLiteral("H2.xml FILENOTFOUND /in/H2.xml");
            r.picture = XmlRowPicture::PartlyRead;
        }
        return r;
    });
    std::vector<int> shown;
    QStringList statuses;
    // The mode, a row callback and a status callback. Each row reaches the row callback twice,
    // which gives {0, 0, 1, 1}.
    pages.runImport(3, [&](int row) { shown.push_back(row); }, [&](const QString& text) { statuses << text; });
    EXPECT_EQ(calls, (QStringList{QStringLiteral("/in/L1.xml||3"), QStringLiteral("/in/L2.xml||3")}));
    EXPECT_EQ(shown, (std::vector<int>{0, 0, 1, 1}));
    EXPECT_EQ(statuses, (QStringList{QStringLiteral("1 / 2 = 11"), QStringLiteral("2 / 2 = 12")}));
    const QList<XmlImportRow>& rows = pages.importRows();
    // When the result has no infoText, the row's info is Info's text. The second result left
    // dataFileName empty, so that row keeps "***" and its infoText becomes the info.
    EXPECT_EQ(rows[0].dataFile, QStringLiteral("H1.xml"));
    EXPECT_EQ(rows[0].info, QStringLiteral(" Добавлено 1; Обновлено 0; В счетах 0; Ошибок 1"));
    EXPECT_EQ(rows[0].picture, XmlRowPicture::NotReadOrFailed);
    EXPECT_EQ(rows[1].dataFile, QStringLiteral("***"));
    EXPECT_EQ(rows[1].info, QStringLiteral("H2.xml FILENOTFOUND /in/H2.xml"));
    EXPECT_EQ(pages.importErrors(), (QStringList{QStringLiteral("N_ZAP 12, Иванов, история 5: нет профиля"),
                                                 QStringLiteral("H2.xml FILENOTFOUND /in/H2.xml")}));
    // A run that completes shows no dialog, even when rows carry errors.
    EXPECT_TRUE(dialogs.shown.isEmpty());

    // A new choice of files, and a new run, start the tab afresh.
    pages.runImport(3);
    EXPECT_EQ(pages.importErrors().size(), 2);
    pages.chooseImportFiles({QStringLiteral("/in/L1.xml")});
    EXPECT_TRUE(pages.importErrors().isEmpty());
}

TEST_F(XmlPackagePagesTest, ImportWithoutAModeOrAnImportSaysSo)
{
    pages.chooseImportFiles({QStringLiteral("/in/L1.xml")});
    int calls = 0;
    // With no import action set, the run shows a dialog and imports nothing. With an action but
    // mode 0, the second dialog asks for a mode and the action is never called.
    pages.runImport(1);
    pages.setImportAction([&](const QString&, const QString&, int, const XmlImportProgress&, XmlLogMemo*) {
        ++calls;
        return XmlPairImportResult{};
    });
    pages.runImport(0);
    EXPECT_EQ(calls, 0);
    ASSERT_EQ(dialogs.shown.size(), 2);
    EXPECT_EQ(dialogs.shown[1].text, QStringLiteral("Выберите режим импорта!"));
}

// No window shows the test export: the status and the writer's log name
// the pair and the folder.
TEST_F(XmlPackagePagesTest, ExportWritesTheTickedAccountsIntoTheTestFolder)
{
    // The fixture holds one account for code "123", which openAccounts lists.
    regtest::loadFixture(db);
    const QString folder = db.folder() + QStringLiteral("/xmltest");
    ASSERT_TRUE(QDir().mkpath(folder));

    pages.openAccounts(QStringLiteral("123"));
    ASSERT_EQ(pages.accounts().size(), 1u);
    // With nothing ticked, nothing is written and the list of outcomes is empty.
    EXPECT_TRUE(pages.exportTicked(folder).isEmpty());  // nothing ticked, nothing written
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(pages.exportStatus(), QStringLiteral("Ни один счёт не отмечен: файлы не записаны"));

    pages.setTicked(0, true);
    // The written pair sits in the folder, but the writer's log does not become an xml.log file
    // there. The status names both files and the folder, and the log's last line ends with the
    // same text after its " >>> " head.
    const QList<AccountXmlOutcome> outcomes = pages.exportTicked(folder);
    ASSERT_EQ(outcomes.size(), 1);
    EXPECT_TRUE(outcomes[0].ok) << outcomes[0].message.toStdString();
    EXPECT_TRUE(QFile::exists(outcomes[0].dataPath));
    EXPECT_TRUE(QFile::exists(outcomes[0].personsPath));
    EXPECT_FALSE(QDir(folder).exists(QStringLiteral("xml.log")));
    const QString written = QStringLiteral("Пара CM630123S63009_24121.xml и LCM630123S63009_24121.xml записана в папку ")
                            + QDir::toNativeSeparators(folder);
    EXPECT_EQ(pages.exportStatus(), written);
    EXPECT_TRUE(exporter.Log().Lines().last().endsWith(QStringLiteral(" >>> ") + written))
        << exporter.Log().Lines().join(u'\n').toStdString();
}

// A pair is neither written nor read while [Site] RegionCode is empty: the
// export refuses with the message naming the setting and writes nothing;
// the import refuses before it reads a file, its row says why.
TEST_F(XmlPackagePagesTest, WithoutTheRegionCodeNoPairIsWrittenOrRead)
{
    regtest::loadFixture(db);
    const QString folder = db.folder() + QStringLiteral("/xmltest");
    const QString refusal = QStringLiteral("Не задан код региона (ключ RegionCode раздела [Site] файла kv.ini)");

    // The exporter is built with an empty region code while everything else matches the fixture
    // exporter.
    AccountXmlExport unset{dm.ExportSource(), QString(), {QStringLiteral("123")}, &dialogs};
    XmlPackagePages exportPages{dm, unset, dialogs};
    exportPages.openAccounts(QStringLiteral("123"));
    ASSERT_EQ(exportPages.accounts().size(), 1u);
    exportPages.setTicked(0, true);
    // The refused account still yields one outcome, which is not ok. Its message is shown in
    // exactly one dialog, and the folder is never created.
    const QList<AccountXmlOutcome> outcomes = exportPages.exportTicked(folder);
    ASSERT_EQ(outcomes.size(), 1);
    EXPECT_FALSE(outcomes[0].ok);
    EXPECT_TRUE(outcomes[0].message.startsWith(refusal)) << outcomes[0].message.toStdString();
    EXPECT_EQ(dialogs.texts(), QStringList{outcomes[0].message});
    EXPECT_FALSE(QDir(folder).exists());

    // the package's export of one account says the same, and leaves no log
    ASSERT_TRUE(QDir().mkpath(folder));
    // Exporting the single account directly gives the same message and leaves the now existing
    // folder without files.
    const AccountXmlOutcome one = unset.ExportAccount(regtest::fixtureAccount(), folder);
    EXPECT_EQ(one.message, outcomes[0].message);
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty());

    dialogs.clear();
    // A kv.ini with an empty RegionCode is written and loaded, and the real pair import is used
    // over a fresh data module.
    QFile ini(db.folder() + QStringLiteral("/kv.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[Site]\r\nRegionCode=\r\n");
    ini.close();
    openSettingsIni(db.folder());
    TDM data(db.connection(), dialogs);
    pages.setImportAction(xmlPairImportAction(data, dialogs));
    pages.chooseImportFiles({db.folder() + QStringLiteral("/LM630123S63009_2412.xml")});
    std::vector<int> shown;
    try {
        // The refusal comes out of runImport as a DataError. If nothing is thrown, the test fails
        // here.
        pages.runImport(1, [&](int row) { shown.push_back(row); });
        ADD_FAILURE() << "imported without a region code";
    } catch (const DataError& e) {
        EXPECT_TRUE(e.text().startsWith(refusal)) << e.text().toStdString();
        ASSERT_EQ(pages.importRows().size(), 1);
        // Even when the run throws, the row keeps the error text and the failed picture.
        EXPECT_EQ(pages.importRows()[0].info, e.text());
        EXPECT_EQ(pages.importRows()[0].picture, XmlRowPicture::NotReadOrFailed);
    }
    // The row callback still ran twice for the refused row.
    EXPECT_EQ(shown, (std::vector<int>{0, 0}));
}

} // namespace
