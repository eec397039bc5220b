/*
 * Tests ImportReferenceFiles, which takes DBF reference files from the program folder into their
 * tables at a given start step. Each fixture test writes DBF files into a temporary program folder
 * with DbfWriter and runs the import for one or more steps through a TDM over a temporary database
 * holding every reference table. It then checks the table rows, the reference cache generation,
 * whether the file was deleted, the update log and the dialogs recorded by ScriptedUserDialogs.
 * Rows seeded before an import are committed with commitRestart, so that a rollbackRestart after
 * the import leaves only committed work. The last test pins the list of files and their steps.
 */
#include "data/DM.h"
#include "data/RefImport.h"
#include "data/SqlFolders.h"
#include "platform/CodePage.h"
#include "platform/ScriptedUserDialogs.h"
#include "platform/dbf/Dbf.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

// Readable values in failure messages.
void PrintTo(const QVariant& v, std::ostream* os)
{
    *os << (v.isValid() ? (QStringLiteral("%1(%2)").arg(QString::fromLatin1(v.typeName()), v.toString())).toStdString()
                        : std::string("null"));
}

using namespace taven;
using DbfField = dbf::Field;
using dbf::FieldType;

namespace {

using Rows = QList<QVariantList>;

// The reference tables exactly as the program's schema makes them.
QString referenceTablesScript()
{
    // Takes one table per entry of referenceFiles. The last test counts 17 CREATE TABLE statements
    // in the result.
    QStringList tables;
    for (const ReferenceFile& ref : referenceFiles())
        tables.append(QString::fromLatin1(ref.table));
    return test::schemaTablesScript(tables);
}

class RefImport : public ::testing::Test {
protected:
    // Built from referenceTablesScript before SetUp runs. SetUp stops the test if the database
    // could not be made.
    test::TempDatabase db{referenceTablesScript()};
    ScriptedUserDialogs dialogs;
    // Created in SetUp only after the database is valid, since it takes the connection and the
    // scripted dialogs that record every message shown.
    std::unique_ptr<TDM> dm;
    // Stands for the program folder: reference files are written here, and the update log is
    // looked for here.
    QTemporaryDir program;

    void SetUp() override
    {
        ASSERT_TRUE(db.isValid()) << db.error().toStdString();
        dm = std::make_unique<TDM>(db.connection(), dialogs);
    }

    // Writes a DBF in the program folder with the rows in order, then marks the listed 0-based
    // record numbers deleted. Files default to code page 866.
    QString makeDbf(const QString& name, const QList<DbfField>& fields, const Rows& rows, const QList<int>& deleted = {},
                    CodePage cp = CodePage::Ibm866)
    {
        const QString path = program.filePath(name);
        dbf::DbfWriter w(path, fields, cp);
        for (const QVariantList& row : rows)
            w.appendRecord(row);
        for (int r : deleted)
            w.markDeleted(r);
        return path;
    }

    Rows select(const QString& sql) { return db.rows(sql); }

    // Returns the update log decoded from Windows-1251, or an empty string when there is no log.
    QString log() const
    {
        QFile f(updateLogPath(program.path()));
        return f.open(QIODevice::ReadOnly) ? decodeText(f.readAll(), CodePage::Windows1251) : QString();
    }

    // Returns the raw file contents, or an empty array when the file cannot be opened. The failing
    // cases use it to show that a file stays byte for byte as it was.
    static QByteArray bytes(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

// VPOLIS_NAM fills the VPOLIS_NAME column, as the checks below show. The failing cases drop one of
// these fields or change its type.
const QList<DbfField> vpolisFields = {{"ID_VPOLIS", FieldType::Numeric, 3, 0}, {"VPOLIS_NAM", FieldType::Character, 120, 0}};

// The message that every failing case expects. Its double space is part of the expected text.
const char* vpolisFailure = "Обновление  справочника подтверждающего факт страхования не было произведено.";

} // namespace

TEST_F(RefImport, FileReplacesTheRowsAndIsDeleted)
{
    // A committed old row shows that the import replaces the table's rows instead of adding to
    // them.
    db.exec("INSERT INTO SPR_VPOLIS (ID_VPOLIS, VPOLIS_NAME) VALUES (9, 'old')");
    dm->commitRestart();
    // Five records: record 1 is marked deleted, one has no number, one has an empty name and one
    // has a name of 110 characters.
    const QString path = makeDbf("SPR_VPOLIS.DBF", vpolisFields,
                                 {{1, QStringLiteral("Полис ОМС старого образца")},
                                  {2, QStringLiteral("Удалённая запись")},
                                  {QVariant(), QStringLiteral("Без номера")},
                                  {4, QString()},
                                  {5, QString(110, QChar(u'Ж'))}},
                                 {1});

    // Steps 36 and 41 do not include SPR_VPOLIS, so the file stays and nothing is shown.
    ImportReferenceFiles(*dm, program.path(), 36);
    ImportReferenceFiles(*dm, program.path(), 41);
    EXPECT_TRUE(dialogs.shown.isEmpty()) << "other steps find nothing";
    EXPECT_TRUE(QFile::exists(path));

    const quint64 generation = dm->referenceData.generation();
    // Step 30 takes the file in, and the cache generation must rise.
    ImportReferenceFiles(*dm, program.path(), 30);
    EXPECT_GT(dm->referenceData.generation(), generation) << "caches of reference rows load again";
    dm->rollbackRestart(); // what was taken in is committed
    // Old row 9 is gone and the deleted record is skipped. The missing number becomes 0, the empty
    // name becomes NULL and the 110 characters are cut to 100.
    EXPECT_EQ(select("SELECT ID_VPOLIS, VPOLIS_NAME FROM SPR_VPOLIS ORDER BY ID_VPOLIS"),
              (Rows{{0, QStringLiteral("Без номера")},
                    {1, QStringLiteral("Полис ОМС старого образца")},
                    {4, QVariant()},
                    {5, QString(100, QChar(u'Ж'))}}));
    EXPECT_FALSE(QFile::exists(path));
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].text, QStringLiteral("Обновление справочника подтверждающего факт страхования произведено"));
    EXPECT_FALSE(dialogs.shown[0].isQuestion);
    // The file was deleted, and no moved copy or update log was left in the folder.
    EXPECT_EQ(QDir(program.path()).entryList(QDir::Files), QStringList()) << "nothing left beside the program";
}

TEST_F(RefImport, EmptyValuesFollowTheKindOfCopy)
{
    // Lower-case field names, blank numbers and dates.
    makeDbf("spr_eff.dbf",
            {{"effect_id", FieldType::Numeric, 2, 0}, {"effect_nam", FieldType::Character, 30, 0},
             {"cod_o", FieldType::Numeric, 3, 0}, {"cod_s", FieldType::Numeric, 3, 0}},
            {{1, QStringLiteral("Выздоровление"), QVariant(), 101}});
    // DOCTYPE's cod_o is blank as well, but the check below expects NULL here, unlike the 0 in
    // EFFECT.
    makeDbf("spr_doc.dbf",
            {{"id", FieldType::Numeric, 2, 0}, {"name", FieldType::Character, 30, 0},
             {"namel", FieldType::Character, 60, 0}, {"cod_o", FieldType::Numeric, 3, 0},
             {"cod_s", FieldType::Numeric, 3, 0}},
            {{14, QStringLiteral("Паспорт РФ"), QStringLiteral("Паспорт гражданина России"), QVariant(), 14}});
    makeDbf("vidpom.dbf",
            {{"ID_VIDPOM", FieldType::Numeric, 2, 0}, {"VIDPOM_NAM", FieldType::Character, 60, 0},
             {"DATE_BEG", FieldType::Date, 8, 0}, {"DATE_END", FieldType::Date, 8, 0}},
            {{31, QStringLiteral("Специализированная"), QDate(2019, 1, 1), QVariant()}});
    // In DOP_ST the blank st2 arrives as 0.0, while the empty date_end stays NULL.
    makeDbf("dop_st.dbf",
            {{"cod", FieldType::Numeric, 3, 0}, {"name", FieldType::Character, 40, 0},
             {"st1", FieldType::Numeric, 12, 2}, {"st2", FieldType::Numeric, 12, 2},
             {"st9", FieldType::Numeric, 12, 2}, {"st10", FieldType::Numeric, 12, 2},
             {"st14", FieldType::Numeric, 12, 2}, {"summa", FieldType::Numeric, 12, 2},
             {"date_begin", FieldType::Date, 8, 0}, {"date_end", FieldType::Date, 8, 0}},
            {{7, QStringLiteral("Диализ"), 1.5, QVariant(), 0, 2, 3, 1234.56, QDate(2024, 1, 1), QVariant()}});
    // Without the fields okato and ogrn.
    makeDbf("smo_ino_m.dbf", {{"COD", FieldType::Numeric, 5, 0}, {"NAME", FieldType::Character, 60, 0}},
            {{45001, QStringLiteral("СМО \"Надежда\"")}});

    // Runs the steps in start order. Each file is taken at the step referenceFiles gives it.
    for (int step : {30, 36, 41})
        ImportReferenceFiles(*dm, program.path(), step);

    EXPECT_EQ(select("SELECT EFFECT_ID, EFFECT_NAME, COD_O, COD_S FROM EFFECT"),
              (Rows{{1, QStringLiteral("Выздоровление"), 0, 101}}))
        << "integer copy: empty gives 0";
    EXPECT_EQ(select("SELECT DOCTYPE_ID, DOCTYPE_NAME, DOCTYPE_NAMEL, COD_O, COD_S FROM DOCTYPE"),
              (Rows{{14, QStringLiteral("Паспорт РФ"), QStringLiteral("Паспорт гражданина России"), QVariant(), 14}}))
        << "value copy: empty stays empty";
    EXPECT_EQ(select("SELECT ID_VIDPOM, VIDPOM_NAME, DATE_BEG, DATE_END FROM SPR_VIDPOM"),
              (Rows{{31, QStringLiteral("Специализированная"), QDate(2019, 1, 1), QVariant()}}));
    EXPECT_EQ(select("SELECT COD, NAME, ST1, ST2, ST9, ST10, ST14, SUMMA, DATE_BEGIN, DATE_END FROM DOP_ST"),
              (Rows{{7, QStringLiteral("Диализ"), 1.5, 0.0, 0.0, 2.0, 3.0, 1234.56, QDate(2024, 1, 1), QVariant()}}));
    EXPECT_EQ(select("SELECT COD, NAME, OKATO, OGRN FROM SMO_INO"),
              (Rows{{45001, QStringLiteral("СМО \"Надежда\""), QVariant(), QVariant()}}));
    // Only three files report: vidpom at step 30, then smo_ino_m and dop_st at step 41. The
    // step-36 files here show no message.
    EXPECT_EQ(dialogs.texts(), (QStringList{QStringLiteral("Обновление справочников видов помощи произведено"),
                                            QStringLiteral("Обновление иногородних СМО произведено"),
                                            QStringLiteral("Обновление ДС произведено")}));
}

TEST_F(RefImport, FileThatFailsLeavesTableAndFileAsTheyWere)
{
    db.exec("INSERT INTO SPR_VPOLIS (ID_VPOLIS, VPOLIS_NAME) VALUES (9, 'old')");
    dm->commitRestart();

    // Each case makes a file of the same name in its own way. logged is a piece of text that the
    // update log must contain besides the file path.
    struct Case {
        const char* what;
        std::function<QString()> make;
        const char* logged;  // part of the reason in the log
    };
    const QString name = QStringLiteral("spr_vpolis.dbf");
    const Case cases[] = {
        {"broken header",
         [&] {
             const QString path = makeDbf(name, vpolisFields, {{1, "a"}, {2, "b"}});
             QFile f(path);
             f.open(QIODevice::ReadWrite);
             // Two records of 124 bytes each (a flag byte plus 3 plus 120) follow the header, so
             // cutting 40 bytes leaves the last one incomplete.
             f.resize(f.size() - 40); // cut inside the records
             return path;
         },
         "повреждён"},
        {"field missing", [&] { return makeDbf(name, {{"ID_VPOLIS", FieldType::Numeric, 3, 0}}, {{1}}); },
         "VPOLIS_NAM"},
        {"row refused by the table", [&] { return makeDbf(name, vpolisFields, {{1, "a"}, {1, "b"}}); },
         "запись 2"},
        {"text that is no number",
         [&] {
             // ID_VPOLIS is stored as text. "1" converts and "x2" does not, and the log names the
             // bad value.
             return makeDbf(name, {{"ID_VPOLIS", FieldType::Character, 3, 0}, {"VPOLIS_NAM", FieldType::Character, 10, 0}},
                              {{"1", "a"}, {"x2", "b"}});
         },
         "x2"},
    };
    // Each pass starts with no dialogs and no log and ends by deleting the file, so one case
    // leaves nothing behind for the next.
    for (const Case& c : cases) {
        dialogs.clear();
        QFile::remove(updateLogPath(program.path()));
        const QString path = c.make();
        // The file contents and the cache generation are taken before the import, so the checks
        // can show that neither changed.
        const QByteArray before = bytes(path);
        const quint64 generation = dm->referenceData.generation();

        ImportReferenceFiles(*dm, program.path(), 30);
        // Only the committed old row remains, whatever stage the failure came at.
        EXPECT_EQ(select("SELECT ID_VPOLIS, VPOLIS_NAME FROM SPR_VPOLIS"), (Rows{{9, "old"}})) << c.what;
        EXPECT_EQ(dm->referenceData.generation(), generation) << c.what << ": no reference row changed";
        EXPECT_EQ(bytes(path), before) << c.what << ": the file stays untouched";
        EXPECT_EQ(dialogs.texts(), QStringList{QString::fromUtf8(vpolisFailure)}) << c.what;
        EXPECT_TRUE(log().contains(path) && log().contains(QString::fromUtf8(c.logged)))
            << c.what << ": " << log().toStdString();
        QFile::remove(path);
    }
}

TEST_F(RefImport, ErrorsFileIsTakenOnlyWhenTheUserAgrees)
{
    db.exec("INSERT INTO ERRTYPE (ERRTYPE_ID, ERRTYPE_NAME) VALUES (3, 'old')");
    dm->commitRestart();
    const QString path = makeDbf("errors.dbf",
                                 {{"errtype_id", FieldType::Numeric, 4, 0}, {"errtype_na", FieldType::Character, 80, 0}},
                                 {{12, QStringLiteral("Не указан диагноз")}});
    const QString question = QStringLiteral("Будет произведено обновление справочника ошибок. Продолжить ?");

    // The queued No answers the question the errors file raises, and the import then leaves the
    // table and the file alone.
    dialogs.answers.enqueue(DialogButton::No);
    ImportReferenceFiles(*dm, program.path(), 36);
    EXPECT_EQ(select("SELECT ERRTYPE_ID, ERRTYPE_NAME FROM ERRTYPE"), (Rows{{3, "old"}}));
    EXPECT_TRUE(QFile::exists(path));
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].text, question);
    EXPECT_EQ(dialogs.shown[0].title, QStringLiteral("Предупреждение"));
    EXPECT_TRUE(dialogs.shown[0].isQuestion);

    dialogs.clear();
    // With Yes the same file is taken in: old row 3 is replaced, the file is deleted and the done
    // message follows the question.
    dialogs.answers.enqueue(DialogButton::Yes);
    ImportReferenceFiles(*dm, program.path(), 36);
    EXPECT_EQ(select("SELECT ERRTYPE_ID, ERRTYPE_NAME FROM ERRTYPE"), (Rows{{12, QStringLiteral("Не указан диагноз")}}));
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(dialogs.texts(), (QStringList{question, QStringLiteral("Обновление ошибок произведено")}));
}

TEST_F(RefImport, MissingTableIsCreatedAsTheSchemaDefinesIt)
{
    // Both tables are dropped and the drop is committed, so the import must create them before
    // filling them.
    db.exec("DROP TABLE RESULT");
    db.exec("DROP TABLE SMO_INO");
    dm->commitRestart();
    makeDbf("spr_result.dbf",
            {{"RESULTID", FieldType::Numeric, 3, 0}, {"RESULTNAME", FieldType::Character, 30, 0},
             {"COD_INO", FieldType::Numeric, 3, 0}},
            {{101, QStringLiteral("Выписан"), QVariant()}, {102, QStringLiteral("Переведён"), 2}});
    makeDbf("smo_ino_m.dbf",
            {{"cod", FieldType::Numeric, 5, 0}, {"name", FieldType::Character, 60, 0},
             {"okato", FieldType::Character, 10, 0}, {"ogrn", FieldType::Character, 20, 0}},
            {{1, QStringLiteral("СМО"), "45000", "1027739008440"}});

    ImportReferenceFiles(*dm, program.path(), 30);
    ImportReferenceFiles(*dm, program.path(), 41);
    // COD_INO keeps NULL for the blank number and 2 for the other record.
    EXPECT_EQ(select("SELECT RESULTID, RESULTNAME, COD_INO FROM RESULT ORDER BY RESULTID"),
              (Rows{{101, QStringLiteral("Выписан"), QVariant()}, {102, QStringLiteral("Переведён"), 2}}));
    EXPECT_EQ(select("SELECT COD, NAME, OKATO, OGRN FROM SMO_INO"),
              (Rows{{1, QStringLiteral("СМО"), "45000", "1027739008440"}}));
    // spr_result is taken at step 30 without a message, and only the SMO file reports.
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Обновление иногородних СМО произведено")});
}

TEST_F(RefImport, CodePageComesFromTheFileHeader)
{
    // A file marked windows-1251 is read as such; one without a mark as 866.
    makeDbf("mkb.dbf", {{"DS", FieldType::Character, 6, 0}, {"NAME_DS", FieldType::Character, 80, 0}},
            {{"A00.0", QStringLiteral("Холера, вызванная холерным вибрионом 01")}}, {}, CodePage::Windows1251);
    // oksm is written as 866 and then has its code-page mark cleared, so the import must fall back
    // to 866 for it.
    const QString oksm = makeDbf("oksm.dbf", {{"KOD", FieldType::Character, 3, 0}, {"NAME11", FieldType::Character, 60, 0}},
                                 {{"643", QStringLiteral("Российская Федерация")}});
    {
        QFile f(oksm);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // Offset 29 of a DBF header is the language driver byte that marks the code page, and a
        // zero there means no mark.
        f.seek(29);
        f.write(QByteArray(1, '\0'));
    }

    ImportReferenceFiles(*dm, program.path(), 36);
    // Both Cyrillic names come back intact, so each file was decoded with its own code page. Only
    // the MKB file shows a message.
    EXPECT_EQ(select("SELECT MKB, MKB_NAME FROM SUBITEMSMKB"),
              (Rows{{"A00.0", QStringLiteral("Холера, вызванная холерным вибрионом 01")}}));
    EXPECT_EQ(select("SELECT KOD, NAME11 FROM OKSM"), (Rows{{"643", QStringLiteral("Российская Федерация")}}));
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Обновление МКБ произведено")});
}

TEST_F(RefImport, FileThatCannotBeRemovedIsNotTakenIn)
{
    db.exec("INSERT INTO SPR_TRAVMA (COD, NAME_T) VALUES (1, 'old')");
    dm->commitRestart();
    const QString path = makeDbf("spr_trav.dbf", {{"cod", FieldType::Numeric, 2, 0}, {"name_t", FieldType::Character, 40, 0}},
                                 {{5, QStringLiteral("Бытовая")}});
    // The place the file is moved to on its way out is taken by a folder.
    QDir().mkpath(path + ".taken/x");

    // Step 41 includes spr_trav.dbf. Because the file cannot be moved away, the old row stays, the
    // file stays and the failure message is shown.
    ImportReferenceFiles(*dm, program.path(), 41);
    EXPECT_EQ(select("SELECT COD, NAME_T FROM SPR_TRAVMA"), (Rows{{1, "old"}}));
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Обновление справочника видов травм не было произведено.")});
}

TEST(ReferenceFiles, SeventeenFilesInTheirOrderAndSteps)
{
    QStringList names;
    QList<int> steps;
    // Collects the file names and steps in list order. There are three files at step 30, eleven at
    // step 36 and three at step 41.
    for (const ReferenceFile& ref : referenceFiles()) {
        names.append(QString::fromLatin1(ref.fileName));
        steps.append(ref.step);
    }
    EXPECT_EQ(names, (QStringList{"spr_vpolis.dbf", "spr_result.dbf", "vidpom.dbf", "oksm.dbf", "spr_doc.dbf",
                                  "spr_eff.dbf", "spr_kont.dbf", "spr_area.dbf", "spr_pred.dbf", "spr_spec.dbf",
                                  "spr_street.dbf", "spr_punkt.dbf", "errors.dbf", "mkb.dbf", "spr_trav.dbf",
                                  "smo_ino_m.dbf", "dop_st.dbf"}));
    EXPECT_EQ(steps, (QList<int>{30, 30, 30, 36, 36, 36, 36, 36, 36, 36, 36, 36, 36, 36, 41, 41, 41}));
    // The schema defines every table the files fill.
    EXPECT_EQ(referenceTablesScript().count(QStringLiteral("CREATE TABLE"), Qt::CaseInsensitive), 17);
}
