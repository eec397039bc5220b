// The older package command over the fixture account: the plain-text test
// copies, the read-me wholly in code page 866, the payer package's folder
// left alone, and a package of nothing but the read-me reported as such.

#include "exchange/package/PackageTestCopies.h"
#include "exchange/package/XmlTestPackage.h"
#include "exchange_registry/RegistryFixtureScript.h"
#include "platform/CodePage.h"
#include "platform/ScriptedUserDialogs.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace taven;
using namespace taven::exchange;

namespace {

// The run's date; it appears as <DATA>2026-12-05</DATA> in the persons copy.
const QDate kToday(2026, 12, 5);
// The fixture account as the test copies take it.
const TestCopyAccount kAccount{QStringLiteral("123"), {7, QDate(2025, 1, 15)}, QStringLiteral("63"), kToday};

// Gives an empty array when the file cannot be opened, so the comparison fails visibly.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Decodes as windows-1251, the encoding the copies declare, and splits on CRLF. The empty piece
// after a final CRLF is dropped, so the result is exactly the file's lines; the CRLF itself is
// checked separately.
QStringList fileLines(const QString& path)
{
    QStringList lines = decodeText(readAll(path), CodePage::Windows1251).split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// The lines from the first one equal to `from`, as many as `expected` holds.
QStringList blockFrom(const QStringList& lines, const QString& from, qsizetype size)
{
    // A missing start line gives an empty list, so the comparison fails with the whole expected
    // block shown; mid clips if fewer lines remain.
    const qsizetype at = lines.indexOf(from);
    return at < 0 ? QStringList() : lines.mid(at, size);
}

class XmlTestPackageRun : public ::testing::Test {
protected:
    // Loads the registry fixture into a fresh database. The program folder is given a trailing
    // slash because the payer folder below is built by appending "123pac" to it.
    void SetUp() override
    {
        ASSERT_TRUE(db.isValid()) << db.error().toStdString();
        regtest::loadFixture(db);
        program = db.folder() + QStringLiteral("/prog/");
        settings.programDir = program;
        settings.lpu = QStringLiteral("123");
        settings.regionCode = QStringLiteral("63");
        settings.testFolder = db.folder() + QStringLiteral("/xmltest");
        settings.caption = QStringLiteral("Тавен 8.9.2022.0");
        settings.parts = {QString(), 105, 1, 1, 2};
        settings.today = kToday;
        settings.rememberFolder = [this](const QString& f) { remembered = f; };
    }

    // The fixture's account 7 of 15.01.2025, of an oncology (ЗНО) kind.
    PackageListAccount fixtureAccount() const
    {
        return {{7, QDate(2025, 1, 15)}, QStringLiteral("Застрахованные(ЗНО.)"), QStringLiteral("пакет"), 105};
    }

    test::TempDatabase db;
    ScriptedUserDialogs dialogs;
    XmlTestPackageSettings settings;
    QString program;
    QString remembered;
};

// The expected bytes are the whole file, so any line break, byte-order mark or windows-1251 byte
// would fail the test.
TEST(PackageReadMe, TheCaptionWhollyInCodePage866WithoutLineBreak)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    writePackageReadMe(dir.path(), QStringLiteral("Тавен 1.0 Ёё"));
    // Ё and ё too: 0xF0 and 0xF1 of code page 866, not their windows-1251 bytes.
    EXPECT_EQ(readAll(QDir(dir.path()).filePath(QStringLiteral("readme.txt"))),
              QByteArray("\x92\xa0\xa2\xa5\xad 1.0 \xf0\xf1"));
}

// One account that yields only readme.txt. The run still counts as completed, but it writes no
// archive, shows its one report line once, and remembers the chosen folder without its trailing
// slash.
TEST_F(XmlTestPackageRun, TheCopiesAreWrittenAndTheReadMeAloneIsNoPackage)
{
    // The payer package's export folder keeps what it holds.
    const QString payerFolder = program + QStringLiteral("123pac");
    ASSERT_TRUE(QDir().mkpath(payerFolder));
    QFile payerFile(payerFolder + QStringLiteral("/P7.DBF"));
    ASSERT_TRUE(payerFile.open(QIODevice::WriteOnly));
    payerFile.write("dbf");
    payerFile.close();

    // Chosen with a trailing slash; the remembered folder is expected without it.
    const QString chosen = db.folder() + QStringLiteral("/out/");
    const XmlTestPackageResult r = runXmlTestPackage(db.db(), {fixtureAccount()}, chosen, settings, dialogs);

    // Completed, unlike the no-folder case, even though no archive was made.
    EXPECT_TRUE(r.completed);
    const QString line = QStringLiteral(
        "Пакет по счету №7 от 15.01.2025 не сформирован: нет данных реестра для архива (только readme.txt)\n");
    EXPECT_EQ(r.report, line);
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown.at(0).text, line);
    EXPECT_TRUE(QDir(chosen).entryList(QDir::Files).isEmpty()) << "no archive of the read-me alone";
    EXPECT_EQ(remembered, QDir::toNativeSeparators(db.folder() + QStringLiteral("/out")));

    EXPECT_EQ(readAll(payerFolder + QStringLiteral("/P7.DBF")), QByteArray("dbf"));
    // This command's own export folder is separate from the payer folder left untouched above, and
    // after the run it holds only the read-me.
    const QDir own(xmlTestPackageFolder(program, QStringLiteral("123")));
    EXPECT_EQ(own.entryList(QDir::Files), QStringList{QStringLiteral("readme.txt")});

    // The test copies go to testFolder: test.xml for persons and test_<kind>.xml for the data of
    // an oncology-kind account.
    const QDir test(settings.testFolder);
    EXPECT_TRUE(test.exists(QStringLiteral("test.xml")));
    EXPECT_TRUE(test.exists(QStringLiteral("test_Застрахованные(ЗНО.).xml")));
}

TEST_F(XmlTestPackageRun, TwoAccountsShowTheLinesSoFarEachTime)
{
    // A second account row so the run has two accounts; its WORK_STATUS 6 matches the last field
    // of the list entry below.
    db.exec(QStringLiteral("insert into ACCOUNT (ACCOUNT, AC_DATE, LPU, WORK_STATUS) values (8, '2025-02-01', '123', 6)"));
    const PackageListAccount second{{8, QDate(2025, 2, 1)}, QStringLiteral("Застрахованные(доп.)"), QString(), 6};
    const XmlTestPackageResult r =
        runXmlTestPackage(db.db(), {fixtureAccount(), second}, db.folder() + QStringLiteral("/out"), settings, dialogs);
    // One dialog per account, each showing the report lines gathered so far: the first has only
    // account 7, the second both, in input order.
    ASSERT_EQ(dialogs.shown.size(), 2);
    EXPECT_TRUE(dialogs.shown.at(0).text.contains(QStringLiteral("№7 от 15.01.2025")));
    EXPECT_FALSE(dialogs.shown.at(0).text.contains(QStringLiteral("№8")));
    const QStringList lines = dialogs.shown.at(1).text.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines.at(0).startsWith(QStringLiteral("Пакет по счету №7 от 15.01.2025")));
    EXPECT_TRUE(lines.at(1).startsWith(QStringLiteral("Пакет по счету №8 от 01.02.2025")));
    // Only the three basic and oncology types leave a data copy.
    EXPECT_FALSE(QDir(settings.testFolder).exists(QStringLiteral("test_Застрахованные(доп.).xml")));
}

TEST_F(XmlTestPackageRun, WithoutAFolderNothingIsWritten)
{
    // A folder of spaces counts as no folder. Only the prompt is shown, the result is not
    // completed, and not even the test folder is created, so the check comes before any writing.
    const XmlTestPackageResult r = runXmlTestPackage(db.db(), {fixtureAccount()}, QStringLiteral("  "), settings, dialogs);
    EXPECT_FALSE(r.completed);
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown.at(0).text, QStringLiteral("Выберите папку для выгрузки"));
    EXPECT_FALSE(QDir(settings.testFolder).exists());
}

TEST_F(XmlTestPackageRun, PersonsCopyHoldsTheCasesWithTheirOutOfRegionRow)
{
    const QString path = db.folder() + QStringLiteral("/test.xml");
    // Saves the persons copy to a file, so encoding and line ends are checked as written, not just
    // the produced lines.
    saveTestCopy(personsTestCopy(db.db(), kAccount), path);
    const QStringList expected = {
        QStringLiteral("<?xml version=\"1.0\" encoding=\"windows-1251\"?>"),
        QStringLiteral("<PERS_LIST>"), QStringLiteral("<ZGLV>"), QStringLiteral("<VERSION>3.1</VERSION>"),
        QStringLiteral("<DATA>2026-12-05</DATA>"), QStringLiteral("<FILENAME>FILENAME</FILENAME>"),
        QStringLiteral("<FILENAME1>FILENAME1</FILENAME1>"), QStringLiteral("</ZGLV>"), QStringLiteral("<PERS>"),
        QStringLiteral("<ID_PAC>6</ID_PAC>"), QStringLiteral("<FAM>Смирнова</FAM>"), QStringLiteral("<IM>Дочь</IM>"),
        QStringLiteral("<OT></OT>"), QStringLiteral("<W>2</W>"), QStringLiteral("<DR>28.11.2024</DR>"),
        QStringLiteral("<DOST>DOST</DOST>"), QStringLiteral("<TEL>'</TEL>"),
        QStringLiteral("<FAM_P>Смирнова Ольга Петровна</FAM_P>"), QStringLiteral("<IM_P>Смирнова Ольга Петровна</IM_P>"),
        QStringLiteral("<OT_P>Смирнова Ольга Петровна</OT_P>"), QStringLiteral("<W_P>2</W_P>"),
        QStringLiteral("<DR_P>10.02.1995</DR_P>"), QStringLiteral("<DOST_P>DOST_P</DOST_P>"),
        QStringLiteral("<MR>г. Москва</MR>"), QStringLiteral("<DOCTYPE></DOCTYPE>"), QStringLiteral("<DOCSER></DOCSER>"),
        QStringLiteral("<DOCNUM></DOCNUM>"), QStringLiteral("<SNILS>123-456-789 01</SNILS>"),
        QStringLiteral("<OKATOG>45000000000</OKATOG>"), QStringLiteral("<OKATOP></OKATOP>"),
        QStringLiteral("<COMENTP>COMENTP</COMENTP>"), QStringLiteral("</PERS>"), QStringLiteral("</PERS_LIST>")};
    EXPECT_EQ(fileLines(path), expected);
    // The last line must also end with CRLF, which fileLines alone does not show.
    EXPECT_TRUE(readAll(path).endsWith("</PERS_LIST>\r\n"));
}

TEST_F(XmlTestPackageRun, DataCopyHasOneRecordPerMovementWithItsOncologyPart)
{
    // The data copy is checked as lines, without saving. SD_Z is expected as 6 while seven <ZAP>
    // records appear, one per movement.
    const QStringList lines = dataTestCopy(db.db(), kAccount);
    EXPECT_EQ(lines.first(), QStringLiteral("<?xml version='1.0' encoding='windows-1251' ?>"));
    EXPECT_TRUE(lines.contains(QStringLiteral("<SD_Z>6</SD_Z>")));
    EXPECT_EQ(lines.count(QStringLiteral("<ZAP>")), 7);
    EXPECT_EQ(lines.count(QStringLiteral("<SCHET>")), 1);
    // The account's date 15.01.2025 gives the quoted year '2025' and the zero-padded month 01; the
    // account number is quoted too.
    const QStringList header = {QStringLiteral("<CODE>1</CODE>"),         QStringLiteral("<CODE_MO>630123</CODE_MO>"),
                                QStringLiteral("<YEAR>'2025'</YEAR>"),    QStringLiteral("<MONTH>01</MONTH>"),
                                QStringLiteral("<NSCHET>'7'</NSCHET>"),   QStringLiteral("<DSCHET>2025-01-15</DSCHET>"),
                                QStringLiteral("<PLAT>PLAT</PLAT>"),      QStringLiteral("<SUMMAV></SUMMAV>"),
                                QStringLiteral("<SUMMAP></SUMMAP>"),      QStringLiteral("<ZAP>"),
                                QStringLiteral("<N_ZAP>1</N_ZAP>")};
    EXPECT_EQ(blockFrom(lines, header.first(), header.size()), header);
    // The marker of a filled result and date is of kind 1; the drugs of the
    // service are listed in their order, with the first one's scheme and date.
    const QStringList oncology = {
        QStringLiteral("<ONK_SL>"),          QStringLiteral("<DS1_T>1</DS1_T>"),     QStringLiteral("<STAD>17</STAD>"),
        QStringLiteral("<ONK_T>182</ONK_T>"), QStringLiteral("<ONK_N>99</ONK_N>"),   QStringLiteral("<ONK_M>51</ONK_M>"),
        QStringLiteral("<MTSTZ></MTSTZ>"),   QStringLiteral("<SOD></SOD>"),         QStringLiteral("<K_FR></K_FR>"),
        QStringLiteral("<WEI>70.5</WEI>"),   QStringLiteral("<HEI>176</HEI>"),       QStringLiteral("<BSA>1.86</BSA>"),
        QStringLiteral("<B_DIAG>"),          QStringLiteral("<DIAG_DATE>03.12.2024</DIAG_DATE>"),
        QStringLiteral("<DIAG_TIP>1</DIAG_TIP>"), QStringLiteral("<DIAG_CODE>12</DIAG_CODE>"),
        QStringLiteral("<DIAG_RSLT>4</DIAG_RSLT>"), QStringLiteral("<REC_RSLT>1</REC_RSLT>"),
        QStringLiteral("</B_DIAG>"),         QStringLiteral("<ONK_USL>"),           QStringLiteral("<USL_TIP>2</USL_TIP>"),
        QStringLiteral("<LEK_TIP_L>3</LEK_TIP_L>"), QStringLiteral("<LEK_TIP_V>1</LEK_TIP_V>"),
        QStringLiteral("<LEK_PR>"),          QStringLiteral("<REGNUM>1234</REGNUM>"), QStringLiteral("<REGNUM>1234</REGNUM>"),
        QStringLiteral("<CODE_SH>sh0019</CODE_SH>"), QStringLiteral("<DATE_INJ>04.12.2024</DATE_INJ>"),
        QStringLiteral("</LEK_PR>"),         QStringLiteral("</ONK_USL>"),          QStringLiteral("</ONK_SL>")};
    // Anchored on the unique <STAD>17</STAD>, because <ONK_SL> opens all seven records and indexOf
    // would find the first one. The first two expected entries are therefore skipped; REGNUM 1234
    // is expected twice.
    EXPECT_EQ(blockFrom(lines, QStringLiteral("<STAD>17</STAD>"), oncology.size() - 2),
              oncology.mid(2, oncology.size() - 2));
    // A stay without an oncology key still has its (empty) oncology part.
    EXPECT_EQ(lines.count(QStringLiteral("<ONK_SL>")), 7);
    // The data copy opens with a single-quoted declaration, unlike the persons copy, and closes
    // with </ZL_LIST>.
    EXPECT_EQ(lines.last(), QStringLiteral("</ZL_LIST>"));
}

} // namespace
