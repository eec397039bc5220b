// A registry pair imported into the database: the fixture account exported
// and imported into a database holding only its reference rows, imported
// twice, with a broken case, with a person missing, and over stored cases.

#include "exchange_registry/CaseTablesSnapshot.h"
#include "exchange_registry/RegistryFixtureScript.h"
#include "support/CardCase.h"
#include "support/TestDatabase.h"

#include "card/Oncology.h"
#include "data/DM.h"
#include "data/Dataset.h"
#include "exchange/registry/AccountXmlExport.h"
#include "exchange/registry/RegistryImport.h"
#include "exchange/registry/RegistryStayWriter.h"
#include "exchange/registry/RegistryDataModule.h"
#include "exchange/registry/RegistryValues.h"
#include "exchange_xml/XmlTestSupport.h"
#include "platform/ScriptedUserDialogs.h"

#include <QDir>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace taven;
using namespace taven::xmltest;

namespace {

const QString kRegion = QStringLiteral("63");
const QString kDataName = QStringLiteral("CM630123S63009_24121.xml");
const QString kPersonsName = QStringLiteral("LCM630123S63009_24121.xml");

using regtest::exportFixturePair;
using regtest::exportPair;

// A file of the pair as text.
QString fileText(const QString& path)
{
    return decodeText(fileBytes(path), CodePage::Windows1251);
}

// A file of the pair as text, changed and written back.
void editFile(const QString& path, const std::function<void(QString&)>& change)
{
    QString text = fileText(path);
    const QString before = text;
    change(text);
    ASSERT_NE(text, before) << "the edit changed nothing in " << path.toStdString();
    writeBytes(path, encodeText(text, CodePage::Windows1251));
}

int count(test::TempDatabase& db, const char* table)
{
    return db.scalar(QStringLiteral("select count(*) from %1").arg(QLatin1String(table))).toInt();
}

// A database with the fixture's reference rows and a pair to import.
class RegistryImportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(db.isValid()) << db.error().toStdString();
        regtest::loadFixture(db, true);
        exportFixturePair(dir.path());
        persons = dir.filePath(kPersonsName);
        data = dir.filePath(kDataName);
    }

    XmlImportOutcome run(XmlImportMode mode)
    {
        RegistryImport import(dm, dialogs, kRegion);
        return import.importPair(persons, {}, mode, {}, &log);
    }

    test::TempDatabase db;
    ScriptedUserDialogs dialogs;
    TDM dm{db.connection(), dialogs};
    QTemporaryDir dir;
    QString persons, data;
    XmlLogMemo log;
};

} // namespace

TEST(RegistryImportTexts, CountersAndModes)
{
    TInfo info;
    EXPECT_EQ(info.ToText(), QStringLiteral(" Добавлено 0; Обновлено 0; В счетах 0; Ошибок 0"));
    info = TInfo{12, 3, 1, 2};
    EXPECT_EQ(info.ToText(), QStringLiteral(" Добавлено 12; Обновлено 3; В счетах 1; Ошибок 2"));
    XmlImportOutcome out;
    out.personsRead = out.dataRead = out.committed = true;
    out.Records = 18;
    out.Info = info;
    EXPECT_EQ(out.infoText(), QStringLiteral(" Добавлено 12; Обновлено 3; В счетах 1; Ошибок 2 из [18]"));
    info.Clear();
    EXPECT_EQ(info.Added + info.Updated + info.InAccounts + info.Errors, 0);

    EXPECT_EQ(xmlImportModeTexts(),
              QStringList({QStringLiteral("Добавить все как новые."), QStringLiteral("Добавить только новые записи. "),
                           QStringLiteral("Обновить существующие и добавить новые.")}));
    EXPECT_EQ(int(XmlImportMode::AddAllAsNew), 1);
    EXPECT_EQ(int(XmlImportMode::UpdateAndAdd), 3);
}

// The columns of the case tables an XML pair does not carry besides the
// generated keys, with why: "TABLE.COLUMN" for every row, "TABLE.COLUMN@NIB"
// or "TABLE@NIB" for one case. Every other column comes back as it was.
// Every column of the case tables but the keys this database generates.
QMap<QString, QString> snapshot(test::TempDatabase& db)
{
    return regtest::CaseTablesSnapshot(db.db(), regtest::generatedKeys()).take();
}

QStringList differences(const QMap<QString, QString>& before, const QMap<QString, QString>& after)
{
    return regtest::snapshotDifferences(before, after);
}

const std::pair<const char*, const char*> kNotCarriedByThePair[] = {
    {"ZNO_LECHENIE.ID", "treatments are numbered anew from 1 within the stay"},
    {"ZNO_LEK_PR.ID_ONK_USL", "the number of the treatment, numbered anew"},
    {"ZNO_LECHENIE.NPP", "numbers of the DBF set, not of the pair"},
    {"ZNO_LEK_PR.NPP", "numbers of the DBF set, not of the pair"},
    {"ZNO_LEK_PR.NPPD", "numbers of the DBF set, not of the pair"},
    {"CONS_MOV.NPP", "numbers of the DBF set, not of the pair"},
    {"OPERLIST.NPP_OPER", "services are not numbered in the pair"},
    {"OPERLIST.PROFIL", "a service's PROFIL in the pair is its stay's"},
    {"ZNO_LECHENIE.PPTR", "a zero PPTR is left out of the pair"},
    {"ZNO_LEK_PR.REGNUM", "the registration number goes out with six digits"},
    {"ONK_SL.SOD", "an empty total dose goes out as 0.00"},
    {"PACMOV.DS_ONK", "an empty suspicion flag goes out as 0"},
    {"PACMOV.SUMMA", "money is the pricing's: the import stores none"},
    {"PACIENT.SUMMA", "money is the pricing's: the import stores none"},
    {"PACIENT.ACCOUNT", "the import writes no account link"},
    {"PACIENT.AC_DATE", "the import writes no account link"},
    {"PACIENT.PAYTYPE_ID", "the import writes payment kind 1"},
    {"PACIENT.ANONYM_ID", "the import writes 2 (not anonymous)"},
    {"PACIENT.EFFECT", "the local result is not in the pair: the import writes RSLT"},
    {"PACIENT.RESULT", "the local outcome is not in the pair: the import writes ISHOD"},
    {"PACIENT.BIRTHWEIGHT", "the pair carries a birth weight below 2500 only"},
    {"PACIENT.PR_M", "an empty PR_M comes back as 0"},
    {"PACINO.VIDPOM", "the kind of care of the account type, written for every case"},
    {"MKB_LIST@2/25", "DS2 never repeats the stay's DS1 (I63.5)"},
    {"PACMOV.VID_HMP@5/25", "an oncology registry carries no high-tech method"},
    {"PACMOV.METOD_HMP@5/25", "an oncology registry carries no high-tech method"},
    // Every imported case gets an out-of-region row; these had none.
    {"PACINO@1/25", "every imported case gets an out-of-region row"},
    {"PACINO@2/25", "every imported case gets an out-of-region row"},
    {"PACINO@3/25", "every imported case gets an out-of-region row"},
    {"PACINO@4/25", "every imported case gets an out-of-region row"},
    {"PACINO@5/25", "every imported case gets an out-of-region row"},
    // The out-of-region newborn: the pair's payer (not the regional fund)
    // makes it a locally insured case, and a newborn's names are not in it.
    {"PACIENT.INSUR_C@6/25", "the payer of the pair decides the insurance"},
    {"PACIENT.DOCTYPE@6/25", "an out-of-region VPOLIS taken as a local one"},
    {"PACIENT.COMPANY@6/25", "the out-of-region insurer is not one of the local ones"},
    {"PACINO.COMPANY@6/25", "written for out-of-region cases only"},
    {"PACINO.OGRN_SMO@6/25", "written for out-of-region cases only"},
    {"PACINO.TERR@6/25", "written for out-of-region cases only"},
    {"PACIENT.SUR_NAME@6/25", "a newborn's names are not in the pair"},
    {"PACIENT.FIRST_NAME@6/25", "a newborn's names are not in the pair"},
};

// The fixture account exported to its pair and imported into a database
// holding only its reference rows gives back every column the pair carries.
TEST_F(RegistryImportTest, ExportedPairComesBackIntoAnEmptyDatabase)
{
    test::TempDatabase source;
    ASSERT_TRUE(source.isValid());
    regtest::loadFixture(source);
    regtest::storeAsTheCardDoes(source);
    // Bed profiles with their V020 codes, so that they come back.
    for (test::TempDatabase* d : {&source, &db}) {
        d->exec(QStringLiteral("insert into V020_RECODE (PROF_ID, ID_V020) values ('30', 30)"));
        d->exec(QStringLiteral("insert into V020_RECODE (PROF_ID, ID_V020) values ('55', 55)"));
        d->connection().commitRestart();
    }
    exportPair(source, dir.path());

    const XmlImportOutcome out = run(XmlImportMode::AddOnlyNew);
    ASSERT_TRUE(out.committed) << out.message.toStdString();
    EXPECT_EQ(out.dataFileName, kDataName);
    EXPECT_EQ(out.infoText(), QStringLiteral(" Добавлено 6; Обновлено 0; В счетах 0; Ошибок 0 из [6]"));
    EXPECT_EQ(out.picture(), XmlRowPicture::Imported);
    EXPECT_TRUE(out.failures.isEmpty());

    // The run committed: another connection sees the cases.
    QString error;
    const std::unique_ptr<Connection> other = db.openConnection(&error);
    ASSERT_TRUE(other) << error.toStdString();
    EXPECT_EQ(sql::scalar(other->database(), QStringLiteral("select count(*) from PACIENT")).toInt(), 6);

    QSet<QString> notCarried = regtest::generatedKeys();
    for (const auto& [column, why] : kNotCarriedByThePair)
        notCarried << QString::fromLatin1(column);
    const QMap<QString, QString> before = regtest::CaseTablesSnapshot(source.db(), notCarried).take();
    const QMap<QString, QString> after = regtest::CaseTablesSnapshot(db.db(), notCarried).take();
    // What is compared: the cases with their summary, stays and lists.
    EXPECT_EQ(after.value(QStringLiteral("PACIENT 1/25 DOCTYPE")), QStringLiteral("6"));
    EXPECT_EQ(after.value(QStringLiteral("PACIENT 2/25 REZOBR")), QStringLiteral("101"));
    EXPECT_EQ(after.value(QStringLiteral("PACIENT 2/25 OUT_DATE")), QStringLiteral("2024-12-09"));
    EXPECT_EQ(after.value(QStringLiteral("PACMOV 3/25 2024-12-10 PROF")), QStringLiteral("55"));
    EXPECT_EQ(after.value(QStringLiteral("ZNO_LEK_PR 4/25 2024-12-03 #2 DATE_INJ")), QStringLiteral("2024-12-06"));
    const QStringList differences = regtest::snapshotDifferences(before, after);
    EXPECT_TRUE(differences.isEmpty()) << differences.join(u'\n').toStdString();
}

// The same pair again finds every case by the discharge date the first run
// stored, and leaves the database as it was.
TEST_F(RegistryImportTest, SecondImportChangesNothing)
{
    ASSERT_TRUE(run(XmlImportMode::AddOnlyNew).committed);
    const QMap<QString, QString> first = snapshot(db);
    const int movements = count(db, "PACMOV");
    const int diagnoses = count(db, "MKB_LIST");
    const int operations = count(db, "OPERLIST");
    const struct {
        XmlImportMode mode;
        const char* info;
    } again[] = {
        {XmlImportMode::AddOnlyNew, " Добавлено 0; Обновлено 0; В счетах 0; Ошибок 0 из [6]"},
        {XmlImportMode::UpdateAndAdd, " Добавлено 0; Обновлено 6; В счетах 0; Ошибок 0 из [6]"},
    };
    for (const auto& row : again) {
        const XmlImportOutcome out = run(row.mode);
        EXPECT_EQ(out.infoText().toStdString(), row.info);
        EXPECT_EQ(differences(first, snapshot(db)), QStringList()) << int(row.mode);
        EXPECT_EQ(count(db, "PACIENT"), 6);
        EXPECT_EQ(count(db, "PACMOV"), movements);
        // the overwrite replaced the lists rather than adding to them
        EXPECT_EQ(count(db, "MKB_LIST"), diagnoses);
        EXPECT_EQ(count(db, "OPERLIST"), operations);
        EXPECT_EQ(count(db, "PACINO"), 6);
    }
}

// A case in an account: never changed, counted in every mode; the first
// mode adds it again all the same.
TEST_F(RegistryImportTest, ModesOverACaseInAnAccount)
{
    const struct {
        XmlImportMode mode;
        const char* info;
        int cases;
    } modes[] = {
        {XmlImportMode::AddAllAsNew, " Добавлено 6; Обновлено 0; В счетах 1; Ошибок 0 из [6]", 12},
        {XmlImportMode::AddOnlyNew, " Добавлено 0; Обновлено 0; В счетах 1; Ошибок 0 из [6]", 6},
        {XmlImportMode::UpdateAndAdd, " Добавлено 0; Обновлено 5; В счетах 1; Ошибок 0 из [6]", 6},
    };
    for (const auto& row : modes) {
        test::TempDatabase target;
        ASSERT_TRUE(target.isValid());
        regtest::loadFixture(target, true);
        ScriptedUserDialogs quiet;
        TDM targetDm{target.connection(), quiet};
        RegistryImport import(targetDm, quiet, kRegion);
        ASSERT_TRUE(import.importPair(persons, {}, XmlImportMode::AddOnlyNew).committed);
        target.exec(QStringLiteral("update PACIENT set ACCOUNT = 7, AC_DATE = '2025-01-15', FIRST_NAME = 'Счет' "
                                   "where NIB = '3/25'"));
        targetDm.commitRestart();

        const XmlImportOutcome out = import.importPair(persons, {}, row.mode);
        EXPECT_EQ(out.infoText().toStdString(), row.info) << int(row.mode);
        EXPECT_EQ(target.scalar(QStringLiteral("select count(*) from PACIENT")).toInt(), row.cases);
        EXPECT_EQ(target.scalar(QStringLiteral("select FIRST_NAME from PACIENT where ACCOUNT = 7")).toString(),
                  QStringLiteral("Счет"));
    }
}

// An overwrite writes the case it found, by organisation and number:
// another organisation's case of the same number keeps its row.
TEST_F(RegistryImportTest, OverwriteLeavesAnotherOrganisationsCaseOfTheSameNumber)
{
    ASSERT_TRUE(run(XmlImportMode::AddOnlyNew).committed);
    const QVariant indef = db.scalar(QStringLiteral("select INDEF from PACIENT where NIB = '2/25'"));
    db.exec(QStringLiteral("insert into PACIENT (LPU, INDEF, NIB, SUR_NAME, OUT_DATE, DIRECT, SUMMA) "
                           "values ('124', ?, '900/25', 'Другой', '2024-12-10', 0, 0)"),
            {indef});
    db.connection().commitRestart();

    const XmlImportOutcome out = run(XmlImportMode::UpdateAndAdd);
    EXPECT_EQ(out.infoText().toStdString(), " Добавлено 0; Обновлено 6; В счетах 0; Ошибок 0 из [6]");
    EXPECT_EQ(db.rows(QStringLiteral("select LPU, NIB, SUR_NAME, OUT_DATE from PACIENT where INDEF = ? order by LPU"),
                      {indef}),
              (QList<QVariantList>{{QStringLiteral("123"), QStringLiteral("2/25"), QStringLiteral("Петров"),
                                    QDate(2024, 12, 9)},
                                   {QStringLiteral("124"), QStringLiteral("900/25"), QStringLiteral("Другой"),
                                    QDate(2024, 12, 10)}}));
}

// A case that cannot be written is left out whole and named; the others
// are imported and the run commits.
TEST_F(RegistryImportTest, BrokenCaseIsListedAndTheOthersImported)
{
    // The second stay of case 2 (the case row and its first stay are written
    // before it fails).
    editFile(data, [](QString& t) {
        t.replace(QStringLiteral("<DATE_1>2024-12-05</DATE_1>"), QStringLiteral("<DATE_1>2024-13-05</DATE_1>"));
    });
    const XmlImportOutcome out = run(XmlImportMode::AddOnlyNew);
    ASSERT_TRUE(out.committed);
    EXPECT_EQ(out.infoText(), QStringLiteral(" Добавлено 5; Обновлено 0; В счетах 0; Ошибок 1 из [6]"));
    EXPECT_EQ(out.picture(), XmlRowPicture::NotReadOrFailed);
    ASSERT_EQ(out.failures.size(), 1);
    EXPECT_EQ(out.failures[0].record, 1);
    EXPECT_TRUE(out.failures[0].line().startsWith(QStringLiteral("N_ZAP 2, Петров, история 2/25: ")))
        << out.failures[0].line().toStdString();
    EXPECT_TRUE(out.failures[0].reason.contains(QStringLiteral("2024-13-05")));
    const QStringList lines = logMessages(log);
    EXPECT_TRUE(lines.contains(QStringLiteral("[CM630123S63009_24121][0162d00d52.f][1]on CkeckPos(3) "
                                              "RegistryValueError : ")
                               + out.failures[0].reason))
        << lines.join(u'\n').toStdString();

    EXPECT_EQ(count(db, "PACIENT"), 5);
    EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from PACIENT where NIB = '2/25'")).toInt(), 0);
    EXPECT_EQ(count(db, "PACMOV"), 5);
    EXPECT_EQ(count(db, "PACINO"), 5);
    EXPECT_EQ(count(db, "MKB_LIST"), 0);
}

// A pair written without a region code names its organisation "123" for
// "630123": no case of it is stored under an empty organisation; each is
// listed and counted as an error.
TEST_F(RegistryImportTest, CasesWhoseOrganisationCannotBeDerivedAreListedNotStored)
{
    for (const char* code : {"123", "6301"}) {
        SCOPED_TRACE(code);
        exportFixturePair(dir.path());
        editFile(data, [&](QString& t) {
            t.replace(QStringLiteral("<CODE_MO>630123</CODE_MO>"),
                      QStringLiteral("<CODE_MO>%1</CODE_MO>").arg(QLatin1String(code)));
        });
        log.Clear();
        const XmlImportOutcome out = run(XmlImportMode::AddAllAsNew);
        ASSERT_TRUE(out.committed);
        EXPECT_EQ(out.infoText(), QStringLiteral(" Добавлено 0; Обновлено 0; В счетах 0; Ошибок 6 из [6]"));
        EXPECT_EQ(out.picture(), XmlRowPicture::NotReadOrFailed);
        ASSERT_EQ(out.failures.size(), 6);
        const QString reason = QStringLiteral("код медицинской организации не определён по CODE_MO «%1» (ожидаются "
                                              "код региона, «0» и трёхзначный код организации); случай не загружен")
                                   .arg(QLatin1String(code));
        for (const XmlImportFailure& f : out.failures)
            EXPECT_EQ(f.reason, reason);
        EXPECT_TRUE(logMessages(log).contains(out.failures[0].line())) << logMessages(log).join(u'\n').toStdString();
        EXPECT_EQ(count(db, "PACIENT"), 0);
        EXPECT_EQ(count(db, "PACMOV"), 0);
        EXPECT_EQ(count(db, "PACINO"), 0);
    }
}

// Overwriting a stored case that fails leaves the stored case as it was:
// its movements, lists and out-of-region row are not lost.
TEST_F(RegistryImportTest, FailedOverwriteKeepsTheStoredCase)
{
    ASSERT_TRUE(run(XmlImportMode::AddOnlyNew).committed);
    const QMap<QString, QString> stored = snapshot(db);
    editFile(data, [](QString& t) {
        t.replace(QStringLiteral("<DATE_1>2024-12-05</DATE_1>"), QStringLiteral("<DATE_1>2024-13-05</DATE_1>"));
    });
    const XmlImportOutcome out = run(XmlImportMode::UpdateAndAdd);
    EXPECT_TRUE(out.committed);
    EXPECT_EQ(out.infoText(), QStringLiteral(" Добавлено 0; Обновлено 5; В счетах 0; Ошибок 1 из [6]"));
    EXPECT_EQ(differences(stored, snapshot(db)), QStringList());
    EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from PACMOV M join PACIENT P on P.INDEF = M.INDEF "
                                       "where P.NIB = '2/25'"))
                  .toInt(),
              2);
}

// Cases find their persons by ID_PAC: a persons file with fewer persons
// than cases, or without a case's person, is refused before anything is
// written; persons no case names are read and named in the log; persons in
// another order still join the right case.
TEST_F(RegistryImportTest, PersonsAreJoinedByIdAndCountsAreChecked)
{
    const auto pers = [](QString& t, const char* id) -> std::pair<qsizetype, qsizetype> {
        const qsizetype from = t.lastIndexOf(QStringLiteral("<PERS>"), t.indexOf(QStringLiteral("<ID_PAC>%1<").arg(QLatin1String(id))));
        const qsizetype to = t.indexOf(QStringLiteral("</PERS>"), from) + 7;
        return {from, to};
    };
    const struct {
        const char* name;
        std::function<void(QString&)> edit;
        const char* message;  // empty: imported
    } files[] = {
        {"person 3 missing",
         [&](QString& t) {
             const auto [from, to] = pers(t, "3");
             t.remove(from, to - from);
         },
         "В файле данных CM630123S63009_24121.xml случаев (6) больше, чем пациентов в файле "
         "LCM630123S63009_24121.xml (5). Файл не загружен."},
        {"person 3 under another id",
         [](QString& t) { t.replace(QStringLiteral("<ID_PAC>3<"), QStringLiteral("<ID_PAC>33<")); },
         "В файле LCM630123S63009_24121.xml нет пациента ID_PAC 3. Файл не загружен."},
        {"person 1 twice",
         [](QString& t) { t.replace(QStringLiteral("<ID_PAC>2<"), QStringLiteral("<ID_PAC>1<")); },
         "В файле LCM630123S63009_24121.xml пациент ID_PAC 1 указан несколько раз. Файл не загружен."},
        {"persons 1 and 2 swapped",
         [&](QString& t) {
             const auto [from, to] = pers(t, "1");
             const QString first = t.mid(from, to - from);
             t.remove(from, to - from);
             const auto [at, end] = pers(t, "2");
             t.insert(end, first);
         },
         ""},
        {"a person no case names between persons 2 and 3",
         [&](QString& t) {
             const auto [from, to] = pers(t, "2");
             QString extra = t.mid(from, to - from);
             extra.replace(QStringLiteral("<ID_PAC>2<"), QStringLiteral("<ID_PAC>77<"));
             extra.replace(QStringLiteral("Петров"), QStringLiteral("Лишний"));
             t.insert(to, extra);
         },
         ""},
    };
    const QByteArray original = fileBytes(persons);
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        writeBytes(persons, original);
        editFile(persons, f.edit);
        log.Clear();
        const XmlImportOutcome out = run(XmlImportMode::AddAllAsNew);
        if (*f.message) {
            EXPECT_EQ(out.message, QString::fromUtf8(f.message));
            EXPECT_EQ(out.infoText(), out.message);
            EXPECT_EQ(out.picture(), XmlRowPicture::NotReadOrFailed);
            EXPECT_TRUE(logMessages(log).contains(out.message));
            EXPECT_FALSE(out.committed);
            EXPECT_EQ(count(db, "PACIENT"), 0);
            continue;
        }
        EXPECT_EQ(out.infoText(), QStringLiteral(" Добавлено 6; Обновлено 0; В счетах 0; Ошибок 0 из [6]"));
        // Each case has its own person whatever the order of the file.
        EXPECT_EQ(db.rows(QStringLiteral("select NIB, SUR_NAME from PACIENT where NIB in ('1/25', '2/25', '3/25') "
                                         "order by NIB")),
                  (QList<QVariantList>{{QStringLiteral("1/25"), QStringLiteral("Иванов")},
                                       {QStringLiteral("2/25"), QStringLiteral("Петров")},
                                       {QStringLiteral("3/25"), QStringLiteral("Сидорова")}}));
        EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from PACIENT where SUR_NAME = 'Лишний'")).toInt(), 0);
        const bool extra = QByteArray(f.name).startsWith("a person");
        EXPECT_EQ(logMessages(log).contains(QStringLiteral("В файле LCM630123S63009_24121.xml пациентов, которых не "
                                                           "называет ни один случай: 1 (ID_PAC 77)")),
                  extra);
        db.exec(QStringLiteral("delete from PACINO"));
        db.exec(QStringLiteral("delete from PACMOV"));
        db.exec(QStringLiteral("delete from PACIENT"));
        db.connection().commitRestart();
    }
}

// FILENAME1 names a file beside the persons file: a name with a folder
// part, "..", or a drive is refused with a message naming the file, and a
// data file outside the folder is never read.
TEST_F(RegistryImportTest, DataFileNamedOutsideTheFolderIsRefused)
{
    const QString outside = QDir(dir.path()).filePath(QStringLiteral("../outside"));
    QDir().mkpath(outside);
    writeBytes(QDir(outside).filePath(kDataName), fileBytes(data));
    const QByteArray original = fileBytes(persons);
    for (const char* named : {"../outside/CM630123S63009_24121", "..\\outside\\CM630123S63009_24121",
                              "sub/CM630123S63009_24121", "C:CM630123S63009_24121"}) {
        SCOPED_TRACE(named);
        writeBytes(persons, original);
        editFile(persons, [&](QString& t) {
            t.replace(QStringLiteral("<FILENAME1>CM630123S63009_24121<"),
                      QStringLiteral("<FILENAME1>%1<").arg(QString::fromUtf8(named)));
        });
        const XmlImportOutcome out = run(XmlImportMode::AddAllAsNew);
        EXPECT_EQ(out.message, QStringLiteral("Файл пациентов LCM630123S63009_24121.xml называет файл данных «%1» "
                                              "(FILENAME1) не в своей папке: допускается только имя файла. "
                                              "Файл не загружен.")
                                   .arg(QString::fromUtf8(named)));
        EXPECT_FALSE(out.dataRead);
        EXPECT_EQ(count(db, "PACIENT"), 0);
    }
    QDir(outside).removeRecursively();
}

// A pair that does not read says which file and why, in the outcome cell
// and in the log; nothing of it is written.
TEST_F(RegistryImportTest, DamagedPairsNameTheFileAndTheReason)
{
    const QString dataPrefix = QStringLiteral("Файл данных CM630123S63009_24121.xml не прочитан: ");
    const struct {
        const char* name;
        bool personsFile;
        std::function<void(QByteArray&)> edit;
        QString message;
        const char* logged;  // a line the log must hold besides the message
    } pairs[] = {
        {"data file cut after its 100th line", false,
         [](QByteArray& b) {
             qsizetype at = 0;
             for (int line = 0; line < 100; ++line)
                 at = b.indexOf('\n', at) + 1;
             b.truncate(at);
         },
         dataPrefix + QStringLiteral("файл обрывается на строке 101: документ не дописан до конца"), nullptr},
        {"wrong root", false, [](QByteArray& b) { b.replace("ZL_LIST>", "ZL_LISTS>"); },
         dataPrefix + QStringLiteral("корневой элемент «ZL_LISTS», а нужен ZL_LIST"), nullptr},
        {"no ZAP", false,
         [](QByteArray& b) {
             const qsizetype from = b.indexOf("\t<ZAP>");
             const qsizetype to = b.lastIndexOf("</ZAP>") + 8;
             b.remove(from, to - from);
         },
         dataPrefix + QStringLiteral("в заголовке указано записей 6 (SD_Z), а в файле записей ZAP 0"),
         "Import [ZAP] Указанное кол-во записей[6] не совпадает с фактическим[0]!"},
        {"SD_Z above the records", false, [](QByteArray& b) { b.replace("<SD_Z>6</SD_Z>", "<SD_Z>7</SD_Z>"); },
         dataPrefix + QStringLiteral("в заголовке указано записей 7 (SD_Z), а в файле записей ZAP 6"),
         "Import [ZAP] Указанное кол-во записей[7] не совпадает с фактическим[6]!"},
        {"no SD_Z and a record fewer than persons", false,
         [](QByteArray& b) {
             b.replace("\t\t<SD_Z>6</SD_Z>\r\n", "");
             const qsizetype from = b.lastIndexOf("\t<ZAP>");
             b.remove(from, b.indexOf("</ZAP>", from) + 8 - from);
         },
         dataPrefix + QStringLiteral("в заголовке нет числа записей SD_Z, а записей ZAP в файле 5 при 6 пациентах "
                                     "в файле пациентов"),
         "Import [ZAP] В заголовке нет SD_Z: записей ZAP[5], а пациентов в файле пациентов[6]!"},
        {"a DTD", false,
         [](QByteArray& b) { b.replace("?>\r\n<ZL_LIST>", "?>\r\n<!DOCTYPE ZL_LIST [<!ENTITY a \"b\">]>\r\n<ZL_LIST>"); },
         dataPrefix + QStringLiteral("документ с объявлением DOCTYPE (DTD) не принимается"), nullptr},
        {"an external entity declared", false,
         [](QByteArray& b) {
             b.replace("?>\r\n<ZL_LIST>", "?>\r\n<!DOCTYPE ZL_LIST [<!ENTITY x SYSTEM \"/etc/hostname\">]>\r\n<ZL_LIST>");
             b.replace("<NHISTORY>1/25</NHISTORY>", "<NHISTORY>&x;</NHISTORY>");
         },
         dataPrefix + QStringLiteral("документ с объявлением DOCTYPE (DTD) не принимается"), nullptr},
        {"an entity the file does not declare", false,
         [](QByteArray& b) { b.replace("<NHISTORY>1/25</NHISTORY>", "<NHISTORY>&x;</NHISTORY>"); },
         QString(), nullptr},
        {"persons file with another root", true, [](QByteArray& b) { b.replace("PERS_LIST>", "PERSONS>"); },
         QStringLiteral("Файл пациентов LCM630123S63009_24121.xml не прочитан: корневой элемент «PERSONS», а нужен "
                        "PERS_LIST"),
         nullptr},
        {"empty persons file", true, [](QByteArray& b) { b.clear(); },
         QStringLiteral("Файл пациентов LCM630123S63009_24121.xml не прочитан: файл пуст"), nullptr},
    };
    const QByteArray dataBytes = fileBytes(data);
    const QByteArray personsBytes = fileBytes(persons);
    for (const auto& p : pairs) {
        SCOPED_TRACE(p.name);
        writeBytes(data, dataBytes);
        writeBytes(persons, personsBytes);
        QByteArray bytes = p.personsFile ? personsBytes : dataBytes;
        p.edit(bytes);
        writeBytes(p.personsFile ? persons : data, bytes);
        log.Clear();
        const XmlImportOutcome out = run(XmlImportMode::AddAllAsNew);
        if (p.message.isEmpty()) {
            // the line of the reference is named
            const int line = int(bytes.left(bytes.indexOf("&x;")).count('\n')) + 1;
            EXPECT_EQ(out.message, dataPrefix + QStringLiteral("строка %1: ссылка на сущность, которой нет в файле "
                                                               "(внешние сущности не принимаются)")
                                                    .arg(line));
        } else {
            EXPECT_EQ(out.message, p.message);
        }
        EXPECT_EQ(out.infoText(), out.message);
        EXPECT_EQ(out.picture(), p.personsFile ? XmlRowPicture::NotReadOrFailed : XmlRowPicture::PartlyRead);
        const QStringList lines = logMessages(log);
        EXPECT_TRUE(lines.contains(out.message)) << lines.join(u'\n').toStdString();
        if (p.logged) {
            EXPECT_TRUE(lines.contains(QString::fromUtf8(p.logged))) << lines.join(u'\n').toStdString();
        }
        // The values a file that did not read lacks would only bury its cause.
        EXPECT_FALSE(lines.join(u'\n').contains(QStringLiteral(" is null"))) << lines.join(u'\n').toStdString();
        EXPECT_EQ(count(db, "PACIENT"), 0);
    }
}

// A record whose dates are no dates is listed with the element and its
// value; a long value is cut short in the line; the others are imported.
TEST_F(RegistryImportTest, ImpossibleDatesAndLongValuesAreListed)
{
    const QString longValue(500, u'9');
    editFile(data, [&](QString& t) {
        t.replace(QStringLiteral("<DATE_Z_2>2024-12-12</DATE_Z_2>"), QStringLiteral("<DATE_Z_2>2024-13-45</DATE_Z_2>"));
        t.replace(QStringLiteral("<DATE_1>2024-12-05</DATE_1>"), QStringLiteral("<DATE_1>%1</DATE_1>").arg(longValue));
    });
    const XmlImportOutcome out = run(XmlImportMode::AddOnlyNew);
    ASSERT_TRUE(out.committed);
    EXPECT_EQ(out.infoText(), QStringLiteral(" Добавлено 4; Обновлено 0; В счетах 0; Ошибок 2 из [6]"));
    ASSERT_EQ(out.failures.size(), 2);
    EXPECT_EQ(out.failures[0].line(), QStringLiteral("N_ZAP 1, Иванов, история 1/25: DATE_Z_2: «2024-13-45» не является датой"));
    EXPECT_EQ(out.failures[1].line(), QStringLiteral("N_ZAP 2, Петров, история 2/25: DATE_1: «")
                                          + longValue.left(40) + QStringLiteral("…» не является датой"));
    const QStringList lines = logMessages(log);
    EXPECT_TRUE(lines.contains(out.failures[0].line()));
    EXPECT_TRUE(lines.contains(out.failures[1].line()));
    EXPECT_EQ(count(db, "PACIENT"), 4);
}

// A data file that is not there, and a persons file that does not load.
TEST_F(RegistryImportTest, MissingFiles)
{
    QFile::remove(data);
    XmlImportOutcome out = run(XmlImportMode::AddAllAsNew);
    const QString folder = QDir(dir.path()).absolutePath() + QLatin1Char('/');
    EXPECT_EQ(out.message, kDataName + QStringLiteral(" FILENOTFOUND ") + folder + kDataName);
    EXPECT_EQ(out.picture(), XmlRowPicture::PartlyRead);
    EXPECT_TRUE(logMessages(log).contains(out.message));

    QFile::remove(persons);
    out = run(XmlImportMode::AddAllAsNew);
    EXPECT_FALSE(out.personsRead);
    EXPECT_EQ(out.picture(), XmlRowPicture::NotReadOrFailed);
    EXPECT_EQ(count(db, "PACIENT"), 0);
}

// The payer decides the insurance: the regional fund ("63000") makes every
// case of the file an out-of-region one.
TEST_F(RegistryImportTest, PayerDecidesOutOfRegionColumns)
{
    db.exec(QStringLiteral("insert into SMO_INO (COD, NAME) values (45, ' ск здоровье')"));
    db.connection().commitRestart();
    // Case 1 with a result other than its outcome, to tell the two apart.
    editFile(data, [](QString& t) {
        t.replace(t.indexOf(QStringLiteral("<RSLT>101</RSLT>")), 16, QStringLiteral("<RSLT>102</RSLT>"));
    });
    const QByteArray local = fileBytes(data);
    const struct {
        const char* plat;
        int insurC, doctype, effect, result;
        QVariant inoCompany, terr;
    } payers[] = {
        {"63009", 1, 6, 102, 101, QVariant(), QVariant()},
        {"63000", 3, 6, 101, 102, QStringLiteral("СК Здоровье"), 45},
    };
    for (const auto& p : payers) {
        writeBytes(data, local);
        if (QLatin1String(p.plat) != QLatin1String("63009"))
            editFile(data, [&](QString& t) {
            t.replace(QStringLiteral("<PLAT>63009</PLAT>"), QStringLiteral("<PLAT>%1</PLAT>").arg(QLatin1String(p.plat)));
        });
        ASSERT_TRUE(run(XmlImportMode::AddAllAsNew).committed) << p.plat;
        const QList<QVariantList> rows = db.rows(QStringLiteral(
            "select P.INSUR_C, P.DOCTYPE, P.EFFECT, P.RESULT, I.COMPANY, I.TERR from PACIENT P join PACINO I on "
            "I.LPU = P.LPU and I.INDEF = P.INDEF where P.NIB = '1/25' order by P.INDEF desc"));
        ASSERT_FALSE(rows.isEmpty());
        const QVariantList& r = rows.first();
        EXPECT_EQ(r[0].toInt(), p.insurC) << p.plat;
        EXPECT_EQ(r[1].toInt(), p.doctype) << p.plat;
        EXPECT_EQ(r[2].toInt(), p.effect) << p.plat;
        EXPECT_EQ(r[3].toInt(), p.result) << p.plat;
        EXPECT_EQ(r[4].toString(), p.inoCompany.toString()) << p.plat;
        EXPECT_EQ(r[5].isNull(), p.terr.isNull()) << p.plat;
        EXPECT_EQ(r[5].toInt(), p.terr.toInt()) << p.plat;
    }
    // The newborn's policy has no series: its number stays whole.
    const QList<QVariantList> newborn = db.rows(QStringLiteral(
        "select SERIA, NUMBER, DOCTYPE from PACIENT where NIB = '6/25' and INSUR_C = 3"));
    ASSERT_EQ(newborn.size(), 1);
    EXPECT_EQ(newborn[0][0].toString(), QString());
    EXPECT_EQ(newborn[0][1].toString(), QStringLiteral("770000000000002"));
    EXPECT_EQ(newborn[0][2].toInt(), 7);
}

// The policy kind goes out as VPOLIS and comes back as the kind it was; a
// single policy number of 16 digits comes back split as the case card
// stores it (series edit first), so no case fails on the number's length.
TEST_F(RegistryImportTest, PolicyKindsAndTheSinglePolicyNumberComeBack)
{
    test::TempDatabase source;
    ASSERT_TRUE(source.isValid());
    regtest::loadFixture(source);
    source.exec(QStringLiteral("update PACIENT set DOCTYPE = 7, SERIA = '635000000000000', NUMBER = '2' "
                               "where NIB = '2/25'"));
    source.exec(QStringLiteral("update PACIENT set DOCTYPE = 26, SERIA = '', NUMBER = '123456789' where NIB = '3/25'"));
    source.connection().commitRestart();
    QTemporaryDir out;
    exportPair(source, out.path());
    // What the pair carries: VPOLIS 1, 3, 2 and the number whole.
    const QString text = fileText(QDir(out.path()).filePath(kDataName));
    EXPECT_TRUE(text.contains(QStringLiteral("<VPOLIS>3</VPOLIS>\r\n\t\t\t<NPOLIS>6350000000000002</NPOLIS>")));

    RegistryImport import(dm, dialogs, kRegion);
    const XmlImportOutcome r =
        import.importPair(QDir(out.path()).filePath(kPersonsName), {}, XmlImportMode::AddAllAsNew, {}, &log);
    ASSERT_TRUE(r.committed) << r.message.toStdString();
    EXPECT_EQ(r.Info.Errors, 0);
    const QString policies = QStringLiteral("select NIB, DOCTYPE, coalesce(SERIA, ''), NUMBER from PACIENT "
                                            "where NIB in ('1/25', '2/25', '3/25') order by NIB");
    EXPECT_EQ(db.rows(policies), source.rows(policies));
    // Again over the stored cases: the kinds do not drift.
    ASSERT_TRUE(import.importPair(QDir(out.path()).filePath(kPersonsName), {}, XmlImportMode::UpdateAndAdd).committed);
    EXPECT_EQ(db.rows(policies), source.rows(policies));
}

// A data file holding one case twice (a record repeating another's ID_PAC
// and IDCASE under its own N_ZAP, in the same spelling or another: IDCASE
// is a number, ID_PAC a text compared trimmed): the repeat is listed and not
// stored, in the modes that add as in the mode that overwrites, where the
// stored case is not overwritten by its repeat.
TEST_F(RegistryImportTest, RepeatedRecordIsListedAndNotStored)
{
    const QByteArray original = fileBytes(data);
    const struct {
        const char* name;
        const char* idPac;
        const char* idCase;
    } spellings[] = {
        {"the same spelling", "1", "1"},
        {"IDCASE 01", "1", "01"},
        {"IDCASE with blanks", "1", " 1 "},
        {"ID_PAC with blanks, IDCASE 01", " 1 ", "01"},
    };
    const struct {
        XmlImportMode mode;
        const char* info;
    } modes[] = {
        {XmlImportMode::AddAllAsNew, " Добавлено 5; Обновлено 0; В счетах 0; Ошибок 1 из [6]"},
        {XmlImportMode::AddOnlyNew, " Добавлено 5; Обновлено 0; В счетах 0; Ошибок 1 из [6]"},
        {XmlImportMode::UpdateAndAdd, " Добавлено 0; Обновлено 5; В счетах 0; Ошибок 1 из [6]"},
    };
    for (const auto& spelling : spellings) {
        // N_ZAP 2 becomes a copy of N_ZAP 1 with another result, to tell
        // which of the two was stored.
        writeBytes(data, original);
        editFile(data, [&](QString& t) {
            const auto zap = [&t](int nZap) -> std::pair<qsizetype, qsizetype> {
                const qsizetype at = t.indexOf(QStringLiteral("<N_ZAP>%1</N_ZAP>").arg(nZap));
                const qsizetype from = t.lastIndexOf(QStringLiteral("<ZAP>"), at);
                return {from, t.indexOf(QStringLiteral("</ZAP>"), at) + 6};
            };
            const auto [from1, to1] = zap(1);
            QString copy = t.mid(from1, to1 - from1);
            copy.replace(QStringLiteral("<N_ZAP>1</N_ZAP>"), QStringLiteral("<N_ZAP>2</N_ZAP>"));
            copy.replace(QStringLiteral("<ID_PAC>1</ID_PAC>"),
                         QStringLiteral("<ID_PAC>%1</ID_PAC>").arg(QLatin1String(spelling.idPac)));
            copy.replace(QStringLiteral("<IDCASE>1</IDCASE>"),
                         QStringLiteral("<IDCASE>%1</IDCASE>").arg(QLatin1String(spelling.idCase)));
            copy.replace(QStringLiteral("<RSLT>101</RSLT>"), QStringLiteral("<RSLT>102</RSLT>"));
            const auto [from2, to2] = zap(2);
            t.replace(from2, to2 - from2, copy);
        });
        const QByteArray repeated = fileBytes(data);
        ASSERT_TRUE(repeated.contains("<RSLT>102</RSLT>"));
        for (const auto& m : modes) {
            SCOPED_TRACE(std::string(spelling.name) + ", mode " + std::to_string(int(m.mode)));
            for (const char* table : {"PACINO", "PACMOV", "PACIENT"})
                db.exec(QStringLiteral("delete from %1").arg(QLatin1String(table)));
            db.connection().commitRestart();
            QMap<QString, QString> stored;
            if (m.mode == XmlImportMode::UpdateAndAdd) {
                writeBytes(data, original);
                ASSERT_EQ(run(XmlImportMode::AddAllAsNew).infoText(),
                          QStringLiteral(" Добавлено 6; Обновлено 0; В счетах 0; Ошибок 0 из [6]"));
                stored = snapshot(db);
            }
            writeBytes(data, repeated);
            log.Clear();
            const XmlImportOutcome out = run(m.mode);
            ASSERT_TRUE(out.committed) << out.message.toStdString();
            EXPECT_EQ(out.infoText(), QString::fromUtf8(m.info));
            EXPECT_EQ(out.picture(), XmlRowPicture::NotReadOrFailed);
            ASSERT_EQ(out.failures.size(), 1);
            EXPECT_EQ(out.failures[0].record, 1);
            EXPECT_EQ(out.failures[0].line(), QStringLiteral("N_ZAP 2, Иванов, история 1/25: случай повторяет запись "
                                                             "N_ZAP 1 (ID_PAC 1, IDCASE %1) и не загружен")
                                                  .arg(QString::fromLatin1(spelling.idCase).trimmed()));
            EXPECT_TRUE(logMessages(log).contains(out.failures[0].line()));
            EXPECT_EQ(db.rows(QStringLiteral("select EFFECT from PACIENT where NIB = '1/25'")),
                      (QList<QVariantList>{{101}}));
            EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from PACMOV M join PACIENT P on P.INDEF = M.INDEF "
                                               "where P.NIB = '1/25'"))
                          .toInt(),
                      1);
            if (m.mode == XmlImportMode::UpdateAndAdd)
                EXPECT_EQ(differences(stored, snapshot(db)), QStringList());
            else
                EXPECT_EQ(count(db, "PACIENT"), 5);
        }
    }
}

// The identity document comes back as the kind it was: a case discharged
// in 2024 sends its federal code as it is (14, a citizen's passport, and 3),
// a case discharged in 2021 the old list's (5, the passport, goes out as
// 14 and comes back as 5).
TEST_F(RegistryImportTest, PassportKindComesBackByTheDischargeDate)
{
    test::TempDatabase source;
    ASSERT_TRUE(source.isValid());
    regtest::loadFixture(source);
    source.exec(QStringLiteral("update PACIENT set PASPORTTYPE = 14 where NIB = '1/25'"));
    source.exec(QStringLiteral("update PACIENT set PASPORTTYPE = 3 where NIB = '3/25'"));
    source.exec(QStringLiteral("update PACIENT set PASPORTTYPE = 5 where NIB = '2/25'"));
    source.exec(QStringLiteral("update PACMOV set DATE_IN = dateadd(-3 year to DATE_IN), "
                               "DATE_OUT = dateadd(-3 year to DATE_OUT) where INDEF = 2"));
    source.connection().commitRestart();
    QTemporaryDir out;
    exportPair(source, out.path());
    // What the persons file carries, by ID_PAC; the newborn has no document.
    const QString text = fileText(QDir(out.path()).filePath(kPersonsName));
    QMap<QString, QString> docTypes;
    static const QRegularExpression pers(QStringLiteral("<PERS>.*?<ID_PAC>(\\d+)</ID_PAC>(.*?)</PERS>"),
                                         QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression docType(QStringLiteral("<DOCTYPE>(\\d*)</DOCTYPE>"));
    for (auto it = pers.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        docTypes.insert(m.captured(1), docType.match(m.captured(2)).captured(1));
    }
    EXPECT_EQ(docTypes, (QMap<QString, QString>{{QStringLiteral("1"), QStringLiteral("14")},
                                                {QStringLiteral("2"), QStringLiteral("14")},
                                                {QStringLiteral("3"), QStringLiteral("3")},
                                                {QStringLiteral("4"), QStringLiteral("1")},
                                                {QStringLiteral("5"), QStringLiteral("1")},
                                                {QStringLiteral("6"), QString()}}));

    RegistryImport import(dm, dialogs, kRegion);
    const XmlImportOutcome r =
        import.importPair(QDir(out.path()).filePath(kPersonsName), {}, XmlImportMode::AddAllAsNew, {}, &log);
    ASSERT_TRUE(r.committed) << r.message.toStdString();
    EXPECT_EQ(r.Info.Errors, 0) << logMessages(log).join(u'\n').toStdString();
    const QString kinds = QStringLiteral("select NIB, PASPORTTYPE from PACIENT order by NIB");
    EXPECT_EQ(db.rows(kinds), source.rows(kinds));
    EXPECT_EQ(db.scalar(QStringLiteral("select PASPORTTYPE from PACIENT where NIB = '2/25'")).toInt(), 5);
}

// A value that does not fit its column fails its record with the element
// and the column named in Russian, not with the engine's words; an
// old-style policy (VPOLIS 1) keeps its number as it came, so a number of
// 16 digits is such a value rather than split into a series.
TEST_F(RegistryImportTest, ValuesThatDoNotFitNameTheirElement)
{
    const QString longName = QStringLiteral("Иванова-Петровская-Сидоренко-Кузнецова-Морозова-Смирнова-Волкова");
    const struct {
        const char* name;
        bool personsFile;
        QString from, to;
        QString failure;  // the line of the failed record
    } rows[] = {
        {"old-style policy of 16 digits", false, QStringLiteral("<NPOLIS>635000000000001</NPOLIS>"),
         QStringLiteral("<NPOLIS>6350000000000011</NPOLIS>"),
         QStringLiteral("N_ZAP 1, Иванов, история 1/25: поле NPOLIS (PACIENT.NUMBER): значение «6350000000000011» "
                        "длиннее 15 знаков")},
        {"a surname beyond the column", true, QStringLiteral("<FAM>Иванов</FAM>"),
         QStringLiteral("<FAM>%1</FAM>").arg(longName),
         QStringLiteral("N_ZAP 1, %1…, история 1/25: поле FAM (PACIENT.SUR_NAME): значение «%1…» длиннее 60 знаков")
             .arg(longName.left(40))},
        {"doctor's code of a stay", false, QStringLiteral("<IDDOKT>101</IDDOKT>"),
         QStringLiteral("<IDDOKT>1012345</IDDOKT>"),
         QStringLiteral("N_ZAP 1, Иванов, история 1/25: поле IDDOKT (PACMOV.DR_CODE): значение «1012345» длиннее 5 "
                        "знаков")},
    };
    const QByteArray dataBytes = fileBytes(data);
    const QByteArray personsBytes = fileBytes(persons);
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        writeBytes(data, dataBytes);
        writeBytes(persons, personsBytes);
        editFile(r.personsFile ? persons : data, [&](QString& t) {
            const qsizetype at = t.indexOf(r.from);
            ASSERT_GE(at, 0);
            t.replace(at, r.from.size(), r.to);
        });
        log.Clear();
        const XmlImportOutcome out = run(XmlImportMode::AddAllAsNew);
        ASSERT_TRUE(out.committed) << out.message.toStdString();
        EXPECT_EQ(out.infoText().toStdString(), " Добавлено 5; Обновлено 0; В счетах 0; Ошибок 1 из [6]");
        ASSERT_EQ(out.failures.size(), 1);
        EXPECT_EQ(out.failures[0].line().toStdString(), r.failure.toStdString());
        const QStringList lines = logMessages(log);
        EXPECT_TRUE(lines.contains(out.failures[0].line())) << lines.join(u'\n').toStdString();
        EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from PACIENT where NIB = '1/25'")).toInt(), 0);
        db.exec(QStringLiteral("delete from PACINO"));
        db.exec(QStringLiteral("delete from PACMOV"));
        db.exec(QStringLiteral("delete from PACIENT"));
        db.connection().commitRestart();
    }
}

// A data file written without line breaks and cut in the middle: the log
// tells the cause in a few short lines, quoting the text near the cut, not
// the whole file, and no required-field line buries it.
TEST_F(RegistryImportTest, OneLineDataFileCutInTheMiddle)
{
    QByteArray bytes = fileBytes(data);
    const qsizetype declarationEnd = bytes.indexOf("\r\n") + 2;
    QByteArray body = bytes.mid(declarationEnd);
    body.replace("\r\n", "");
    body.replace("\t", "");
    // Long enough to be a flood when quoted whole.
    QByteArray zaps;
    const qsizetype first = body.indexOf("<ZAP>");
    const QByteArray oneZap = body.mid(first, body.indexOf("</ZAP>") + 6 - first);
    for (int i = 0; i < 200; ++i)
        zaps += oneZap;
    body.insert(first, zaps);
    bytes = bytes.left(declarationEnd) + body.left(body.size() / 2);
    writeBytes(data, bytes);

    const XmlImportOutcome out = run(XmlImportMode::AddAllAsNew);
    EXPECT_EQ(out.message.toStdString(), "Файл данных CM630123S63009_24121.xml не прочитан: файл обрывается на "
                                         "строке 2: документ не дописан до конца");
    EXPECT_EQ(count(db, "PACIENT"), 0);
    const QStringList lines = logMessages(log);
    EXPECT_LE(lines.size(), 10) << lines.join(u'\n').toStdString();
    for (const QString& line : lines) {
        EXPECT_LE(line.size(), 200) << line.left(300).toStdString();
        EXPECT_FALSE(line.contains(QStringLiteral("is null"))) << line.toStdString();
    }
    // The quoted text is the stretch before the cut.
    const QString tail = decodeText(body.left(body.size() / 2).right(60), CodePage::Windows1251);
    EXPECT_TRUE(lines.contains(QStringLiteral("text   : …") + tail)) << lines.join(u'\n').toStdString();
}

namespace {

// A case of another organisation stored under keys just ahead of the case
// key generator, as an older database or a site's script may leave them.
void storeCasesAheadOfTheGenerator(test::TempDatabase& db, const QList<qint64>& keys)
{
    for (qint64 key : keys) {
        db.exec(QStringLiteral("insert into PACIENT (LPU, INDEF, NIB, SUR_NAME, OUT_DATE, DIRECT, SUMMA) "
                               "values ('777', ?, ?, 'Чужой', '2024-12-10', 0, 0)"),
                {key, QStringLiteral("77/%1").arg(key)});
        db.exec(QStringLiteral("insert into PACMOV (LPU, INDEF, PK, PROF, DATE_IN, DATE_OUT, MKB) "
                               "values ('777', ?, ?, '12', '2024-12-01', '2024-12-10', 'I10')"),
                {key, 7000 + key});
    }
    db.connection().commitRestart();
}

} // namespace

// The import takes a new case key as the card does: never one a stored case
// holds, whatever the generator says; an overwrite then leaves the other
// organisation's case and its stay alone.
TEST_F(RegistryImportTest, ImportedCasesTakeNoKeyAStoredCaseHolds)
{
    const qint64 next = db.scalar(QStringLiteral("select gen_id(PACIENT_INDEF_GEN, 0) + 1 from RDB$DATABASE")).toLongLong();
    storeCasesAheadOfTheGenerator(db, {next, next + 2});
    const auto sharedKeys = [&] {
        return db.rows(QStringLiteral("select INDEF from PACIENT group by INDEF having count(*) > 1"));
    };
    const auto strangersStays = [&] {
        return db.rows(QStringLiteral("select INDEF, PK from PACMOV where LPU = '777' order by INDEF"));
    };
    const QList<QVariantList> stays = strangersStays();

    EXPECT_EQ(run(XmlImportMode::AddOnlyNew).infoText().toStdString(),
              " Добавлено 6; Обновлено 0; В счетах 0; Ошибок 0 из [6]");
    EXPECT_EQ(sharedKeys(), QList<QVariantList>());
    EXPECT_EQ(run(XmlImportMode::UpdateAndAdd).infoText().toStdString(),
              " Добавлено 0; Обновлено 6; В счетах 0; Ошибок 0 из [6]");
    EXPECT_EQ(sharedKeys(), QList<QVariantList>());
    EXPECT_EQ(strangersStays(), stays);
    EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from PACMOV m where not exists (select 1 from PACIENT p "
                                       "where p.LPU = m.LPU and p.INDEF = m.INDEF)"))
                  .toInt(),
              0);
}

namespace {

// The referrals of each case of a data file, by its case-history number:
// every NAPR element of its stays, as written.
QMap<QString, QStringList> referralsByCase(const QString& dataFile)
{
    const QString text = fileText(dataFile);
    static const QRegularExpression history(QStringLiteral("<NHISTORY>([^<]*)</NHISTORY>"));
    static const QRegularExpression napr(QStringLiteral("<NAPR>[\\s\\S]*?</NAPR>"));
    QMap<QString, QStringList> out;
    for (const QString& zap : text.split(QStringLiteral("<ZAP>")).mid(1)) {
        QStringList found;
        for (const QRegularExpressionMatch& m : napr.globalMatch(zap))
            found << m.captured(0);
        if (!found.isEmpty())
            out.insert(history.match(zap).captured(1), found);
    }
    return out;
}

// The fixture account as an installation sends stays on suspicion of cancer:
// 1/25 with two referrals and 6/25 with one, each without an oncology block.
// Only 4/25's oncology stay has one.
void exportSuspicionPair(const QString& folder)
{
    test::TempDatabase source;
    ASSERT_TRUE(source.isValid());
    regtest::loadFixture(source);
    source.exec(QStringLiteral("update PACMOV set ONK_SL_LIST = 70, DS_ONK = 1 where PK = 11"));
    source.exec(QStringLiteral("update PACMOV set ONK_SL_LIST = 71, DS_ONK = 1 where PK = 61"));
    source.exec(QStringLiteral("insert into ZNO_PODOZRENIE (ID_POLY, ID, NAPR_DATE, NAPR_V, MET_ISSL, NAPR_USL) values "
                               "(70, 1, '2024-12-03', 3, 1, 'A06.09.007')"));
    source.exec(QStringLiteral("insert into ZNO_PODOZRENIE (ID_POLY, ID, NAPR_DATE, NAPR_V) values "
                               "(70, 2, '2024-12-04', 2)"));
    source.exec(QStringLiteral("insert into ZNO_PODOZRENIE (ID_POLY, ID, NAPR_DATE, NAPR_V) values "
                               "(71, 1, '2024-12-02', 1)"));
    source.connection().commitRestart();
    exportPair(source, folder);
    ASSERT_EQ(fileText(QDir(folder).filePath(kDataName)).count(QStringLiteral("<ONK_SL>")), 1);
}

struct WrittenPair {
    QString persons, data;
};

// The imported cases put into the fixture account and the account written
// as its pair into the folder.
WrittenPair exportAccountAgain(test::TempDatabase& db, const QString& folder)
{
    db.exec(QStringLiteral("insert into ACCOUNT (ID, ACCOUNT, AC_DATE, LPU, WORK_STATUS, COMM1) "
                           "values (1, 7, '2025-01-15', '123', 105, 'пакет')"));
    db.exec(QStringLiteral("update PACIENT set ACCOUNT = 7, AC_DATE = '2025-01-15'"));
    db.connection().commitRestart();
    exportPair(db, folder);
    const QStringList data = QDir(folder).entryList({QStringLiteral("C*.xml")}, QDir::Files);
    const QStringList persons = QDir(folder).entryList({QStringLiteral("L*.xml")}, QDir::Files);
    EXPECT_EQ(data.size(), 1);
    EXPECT_EQ(persons.size(), 1);
    if (data.size() != 1 || persons.size() != 1)
        return {};
    return {QDir(folder).filePath(persons[0]), QDir(folder).filePath(data[0])};
}

} // namespace

// Stays on suspicion of cancer carry referrals and no oncology block: each
// imported movement gets a key of its own for them, by which the card and
// the export reach them; none is left under key 0.
TEST_F(RegistryImportTest, ReferralsOfStaysWithoutAnOncologyBlockStayWithTheirMovements)
{
    ASSERT_NO_FATAL_FAILURE(exportSuspicionPair(dir.path()));
    const QMap<QString, QStringList> sent = referralsByCase(data);
    ASSERT_EQ(sent.size(), 2);
    ASSERT_EQ(sent.first().size(), 2);

    ASSERT_EQ(run(XmlImportMode::AddOnlyNew).infoText().toStdString(),
              " Добавлено 6; Обновлено 0; В счетах 0; Ошибок 0 из [6]");
    const auto referralsOf = [&](const char* nib) {
        return db.rows(QStringLiteral("select z.NAPR_DATE, z.NAPR_V from PACMOV m join PACIENT p on p.LPU = m.LPU and "
                                      "p.INDEF = m.INDEF join ZNO_PODOZRENIE z on z.ID_POLY = m.ONK_SL_LIST "
                                      "where p.NIB = ? order by z.NAPR_DATE"),
                       {QString::fromLatin1(nib)});
    };
    EXPECT_EQ(referralsOf("1/25"), (QList<QVariantList>{{QDate(2024, 12, 3), 3}, {QDate(2024, 12, 4), 2}}));
    EXPECT_EQ(referralsOf("6/25"), (QList<QVariantList>{{QDate(2024, 12, 2), 1}}));
    EXPECT_EQ(count(db, "ZNO_PODOZRENIE"), 3);

    // The imported cases in the account again, and out as a pair: the same
    // referrals go out with the same cases.
    QTemporaryDir again;
    EXPECT_EQ(referralsByCase(exportAccountAgain(db, again.path()).data), sent);
}

namespace {

// A stay of a data file: its ONK_SL element as written (empty when it has
// none) and how many NAPR it has.
struct WrittenStay {
    QString oncology;
    int referrals = 0;
};

const QRegularExpression& oncologyElement()
{
    static const QRegularExpression e(QStringLiteral("<ONK_SL>[\\s\\S]*?</ONK_SL>"));
    return e;
}

// The stays of each case of a data file, by its case-history number.
QMap<QString, QList<WrittenStay>> staysByCase(const QString& dataFile)
{
    static const QRegularExpression history(QStringLiteral("<NHISTORY>([^<]*)</NHISTORY>"));
    QMap<QString, QList<WrittenStay>> out;
    for (const QString& zap : fileText(dataFile).split(QStringLiteral("<ZAP>")).mid(1)) {
        QList<WrittenStay>& stays = out[history.match(zap).captured(1)];
        for (const QString& sl : zap.split(QStringLiteral("<SL>")).mid(1))
            stays.push_back({oncologyElement().match(sl).captured(0), int(sl.count(QStringLiteral("<NAPR>")))});
    }
    return out;
}

// An ONK_SL whose DS1_T is empty and which holds nothing else: no value
// beside a dose of 0.00.
bool emptyReasonAndNothingElse(QString onkSl)
{
    static const QRegularExpression emptyReason(QStringLiteral("<DS1_T\\s*/>|<DS1_T>\\s*</DS1_T>"));
    static const QRegularExpression emptyElement(QStringLiteral("<(\\w+)\\s*/>|<(\\w+)>\\s*</\\2>"));
    if (!onkSl.contains(emptyReason))
        return false;
    onkSl.remove(QStringLiteral("<ONK_SL>")).remove(QStringLiteral("</ONK_SL>"));
    onkSl.remove(QStringLiteral("<SOD>0.00</SOD>")).remove(emptyElement);
    return onkSl.trimmed().isEmpty();
}

} // namespace

// An oncology block goes out only where the stay carries one: not for stays
// read from a pair with referrals and no block, nor for a stay made in the
// card whose key holds an empty header row and a referral. The oncology
// stay's block goes out as it came in, and every stay keeps its referrals.
// A stay read without a block comes back without one through a second
// database.
TEST_F(RegistryImportTest, AnOncologyBlockGoesOutOnlyWhereTheStayCarriesOne)
{
    ASSERT_NO_FATAL_FAILURE(exportSuspicionPair(dir.path()));
    const QString sentOncology = staysByCase(data).value(QStringLiteral("4/25")).value(0).oncology;
    ASSERT_FALSE(sentOncology.isEmpty());
    ASSERT_EQ(run(XmlImportMode::AddOnlyNew).infoText().toStdString(),
              " Добавлено 6; Обновлено 0; В счетах 0; Ошибок 0 из [6]");

    // 3/25 in the card: the clerk opens its stay's oncology editor, ticks the
    // suspicion, adds a referral and leaves with OK (which also stores the
    // consilium's blank date); the card's OK posts the movement with its key
    // and commits.
    {
        test::openCaseForCard(dm, db.scalar(QStringLiteral("select INDEF from PACIENT where NIB = '3/25'")).toInt());
        Dataset& pacmov = dm.sets.qpacmov;
        pacmov.open();
        ASSERT_EQ(pacmov.recordCount(), 1);
        CardTransaction hold(dm);
        OncologyEditor editor(dm, pacmov, dialogs);
        editor.open();
        editor.setSuspicion(true);
        onco::ReferralInput referral;
        referral.dateText = QStringLiteral("11.12.2024");
        referral.kinds = {false, true, false, false};
        ASSERT_TRUE(editor.addReferral(referral)) << dialogs.lastText().toStdString();
        ASSERT_TRUE(editor.save()) << dialogs.lastText().toStdString();
        pacmov.post();
        hold.commit();
    }
    ASSERT_EQ(db.scalar(QStringLiteral("select count(*) from ONK_SL o join PACMOV m on m.ONK_SL_LIST = o.ID "
                                       "join PACIENT p on p.LPU = m.LPU and p.INDEF = m.INDEF where p.NIB = '3/25' "
                                       "and coalesce(o.DS1_T, o.STAD, o.ONK_T, o.ONK_N, o.ONK_M, o.MTSTZ, o.SOD) "
                                       "is null"))
                  .toInt(),
              1)
        << "the card's stay holds an empty header row";

    QTemporaryDir again;
    const WrittenPair out = exportAccountAgain(db, again.path());
    const QMap<QString, QList<WrittenStay>> stays = staysByCase(out.data);
    struct Row {
        const char* nib;
        const char* what;
        bool oncology;
        int referrals;
    };
    for (const Row& row : {Row{"1/25", "read with two referrals and no oncology block", false, 2},
                           Row{"6/25", "read with a referral and no oncology block", false, 1},
                           Row{"3/25", "made in the card: an empty header row and a referral", false, 1},
                           Row{"4/25", "the oncology stay with its stage and treatment", true, 0}}) {
        const QList<WrittenStay> written = stays.value(QString::fromLatin1(row.nib));
        ASSERT_EQ(written.size(), 1) << row.what;
        EXPECT_EQ(!written[0].oncology.isEmpty(), row.oncology) << row.what;
        EXPECT_EQ(written[0].referrals, row.referrals) << row.what;
    }
    EXPECT_EQ(stays.value(QStringLiteral("4/25")).value(0).oncology, sentOncology);
    for (const QRegularExpressionMatch& m : oncologyElement().globalMatch(fileText(out.data)))
        EXPECT_FALSE(emptyReasonAndNothingElse(m.captured(0))) << m.captured(0).toStdString();

    // Into a database of its own and out once more.
    test::TempDatabase second;
    ASSERT_TRUE(second.isValid()) << second.error().toStdString();
    regtest::loadFixture(second, true);
    ScriptedUserDialogs quiet;
    TDM secondDm{second.connection(), quiet};
    const XmlImportOutcome in =
        RegistryImport(secondDm, quiet, kRegion).importPair(out.persons, {}, XmlImportMode::AddOnlyNew);
    ASSERT_TRUE(in.committed) << in.message.toStdString();
    QTemporaryDir third;
    const WrittenPair back = exportAccountAgain(second, third.path());
    const QList<WrittenStay> roundTrip = staysByCase(back.data).value(QStringLiteral("1/25"));
    ASSERT_EQ(roundTrip.size(), 1);
    EXPECT_EQ(roundTrip[0].oncology, QString());
    EXPECT_EQ(referralsByCase(back.data).value(QStringLiteral("1/25")),
              referralsByCase(out.data).value(QStringLiteral("1/25")));
    EXPECT_EQ(referralsByCase(out.data).value(QStringLiteral("1/25")).size(), 2);
}
