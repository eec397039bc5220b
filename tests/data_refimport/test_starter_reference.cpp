// The starter reference set: every file of it goes whole into a database of
// the program's schema through the reference import, the long values cut as
// the import cuts them, and the fund's reference file replaces its rows
// later. The CSV reading of the import: quoting, empty fields, a refused row.

#include "data/DM.h"
#include "data/RefImport.h"
#include "data/StarterReference.h"
#include "platform/Csv.h"
#include "platform/ScriptedUserDialogs.h"
#include "platform/dbf/Dbf.h"
#include "support/TestDatabase.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace taven;

namespace {

using Rows = QList<QVariantList>;

// Returns the row count of a table, which is compared with the record count of its starter file.
int count(test::TempDatabase& db, const QString& table)
{
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt();
}

// Counts the records CsvReader yields for the given CSV bytes.
int csvRows(const QByteArray& csv)
{
    CsvReader r(csv);
    int n = 0;
    while (r.next())
        ++n;
    return n;
}

} // namespace

TEST(StarterReference, EverySetFileGoesWholeIntoTheSchemasTables)
{
    // The set must cover at least these tables. It may hold more, such as SPR_VIDPOM, which is
    // checked below.
    const QStringList tables = starterReferenceTables();
    // the federal classifiers and the local lists the case card needs
    for (const char* t : {"SUBITEMSMKB", "SPR_V009_REZOBR", "SPR_V012_ISHOD", "V002_PROFMP", "SPR_KSG", "SEX", "KKAT",
                          "INSUR_C", "PAY_TYPE", "ANONYM", "SOCIUM", "KONTING", "DELIVERY", "HOSPIT", "DISEASE_H",
                          "DIRECT", "EFFECT", "RESULT", "PROF_ALL", "DOCTYPE", "SPR_PRED", "SPR_PUNKT", "SPR_STREET"})
        EXPECT_TRUE(tables.contains(QLatin1String(t))) << t;

    // A database holding exactly the set's tables, built from the program schema.
    test::TempDatabase db(test::schemaTablesScript(tables));
    ASSERT_TRUE(db.isValid()) << db.error().toStdString();
    QTemporaryDir program;
    // Returns one message per failure, so an empty list means every file went in.
    const QStringList failures = importStarterReference(db.connection(), program.path());
    EXPECT_TRUE(failures.isEmpty()) << failures.join('\n').toStdString();
    db.connection().rollbackRestart();  // every table is committed

    // Each table holds as many rows as its starter file has records, so no row was dropped or
    // refused.
    for (const QString& table : tables)
        EXPECT_EQ(count(db, table), csvRows(starterReferenceFile(table))) << table.toStdString();

    // Texts longer than their column are cut to its width, as the import cuts every reference text.
    const QString y112 = db.rows("SELECT MKB_NAME FROM SUBITEMSMKB WHERE MKB = 'Y11.2'").value(0).value(0).toString();
    // Y11.2's name is cut to 254 characters. V002 profile 154 and SPR_VIDPOM 33 are cut the same
    // way, to 254 and 100.
    EXPECT_EQ(y112.size(), 254);
    EXPECT_TRUE(y112.startsWith(QStringLiteral("Отравление"))) << y112.toStdString();
    EXPECT_EQ(db.rows("SELECT CHAR_LENGTH(PROFMP_NAME) FROM V002_PROFMP WHERE ID_PROFMP = 154"),
              (Rows{{254}}));
    EXPECT_EQ(db.rows("SELECT CHAR_LENGTH(VIDPOM_NAME) FROM SPR_VIDPOM WHERE ID_VIDPOM = 33"), (Rows{{100}}));
    // A name mixing Cyrillic, Latin and square brackets arrives unchanged.
    EXPECT_EQ(db.rows("SELECT MKB_NAME FROM SUBITEMSMKB WHERE MKB = 'C88.0'"),
              (Rows{{QStringLiteral("Макроглобулинемия Вальденстрема [Waldenstrom]")}}));
    // Open-ended rows end on 31.12.3000; empty fields are null.
    EXPECT_EQ(db.rows("SELECT CAPTION, FILTER_OTKAZ, DATE_BEGIN, DATE_END FROM SPR_V009_REZOBR WHERE ID = 301"),
              (Rows{{QStringLiteral("Лечение завершено"), 1, QDate(2011, 1, 1), QDate(3000, 12, 31)}}));
    // KKAT row 3 leaves K empty in the file, so K is NULL.
    EXPECT_EQ(db.rows("SELECT NAME, K FROM KKAT WHERE KAT = 3"), (Rows{{QStringLiteral("3 уровень"), QVariant()}}));
    EXPECT_EQ(db.rows("SELECT INSURID, INSURSHORTNAME FROM INSUR_C WHERE INSURID IN (3, 4, 5) ORDER BY 1"),
              (Rows{{3, QStringLiteral("Иногородний")},
                    {4, QStringLiteral("Иногородний, вне счетов")},
                    {5, QStringLiteral("Иногородний, без паспорта")}}));
}

TEST(StarterReference, CsvRowsReplaceTheTableQuotedAndEmptyFieldsIncluded)
{
    // SMO_INO with one committed old row that the import must replace.
    test::TempDatabase db(test::schemaTablesScript({QStringLiteral("SMO_INO")}));
    ASSERT_TRUE(db.isValid()) << db.error().toStdString();
    db.exec("INSERT INTO SMO_INO (COD, NAME) VALUES (9, 'old')");
    db.connection().commitRestart();

    QString error;
    // The header names the columns. The first record has a quoted name with doubled quotes and a
    // comma, plus an empty last field. The blank line is skipped, and the last record has an empty
    // COD and a quoted line break.
    ASSERT_TRUE(importReferenceCsv(db.connection(), QStringLiteral("SMO_INO"),
                                   "COD,NAME,OKATO,OGRN\r\n"
                                   "1,\"ФИЛИАЛ \"\"МАКС-М\"\", Г. УФА\",80000,\r\n"
                                   "\r\n"
                                   ",\"две\nстроки\",,1027739099772\r\n",
                                   &error))
        << error.toStdString();
    // The rollback leaves only committed rows, so what follows shows the import committed its rows
    // and removed old row 9.
    db.connection().rollbackRestart();
    // NULLS FIRST puts the record with no COD first. OKATO stays the text 80000, and the empty
    // fields read as NULL.
    EXPECT_EQ(db.rows("SELECT COD, NAME, OKATO, OGRN FROM SMO_INO ORDER BY COD NULLS FIRST"),
              (Rows{{QVariant(), QStringLiteral("две\nстроки"), QVariant(), QStringLiteral("1027739099772")},
                    {1, QStringLiteral("ФИЛИАЛ \"МАКС-М\", Г. УФА"), QStringLiteral("80000"), QVariant()}}));
}

TEST(StarterReference, CsvThatFailsLeavesTheTableAsItWas)
{
    test::TempDatabase db(test::schemaTablesScript({QStringLiteral("SEX")}));
    ASSERT_TRUE(db.isValid()) << db.error().toStdString();
    db.exec("INSERT INTO SEX (SEX_ID, SEX_NAME) VALUES (1, 'M')");
    db.connection().commitRestart();

    struct Case {
        const char* what;
        QByteArray csv;
        const char* reason;  // part of the error
    };
    const Case cases[] = {
        {"a character WIN1251 cannot hold", "SEX_ID,SEX_NAME\n1,М\n2,ö\n", "строка 3"},
        {"a number that is none", "SEX_ID,SEX_NAME\nодин,М\n", "строка 2, поле SEX_ID"},
        {"a row with a field too many", "SEX_ID,SEX_NAME\n1,М,\n", "строка 2: полей 3"},
        {"an open quote", "SEX_ID,SEX_NAME\n1,\"М\n", "кавычка не закрыта"},
        {"a field the table lacks", "SEX_ID,SEX_CODE\n1,М\n", "нет столбца SEX_CODE"},
        {"no text of UTF-8", QByteArray("SEX_ID,SEX_NAME\n1,\xcc\n"), "UTF-8"},
    };
    // Every case must fail, report its reason and leave the committed row 1, M as it was. A lone
    // \xcc byte is not valid UTF-8.
    for (const Case& c : cases) {
        QString error;
        EXPECT_FALSE(importReferenceCsv(db.connection(), QStringLiteral("SEX"), c.csv, &error)) << c.what;
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.reason))) << c.what << ": " << error.toStdString();
        EXPECT_EQ(db.rows("SELECT SEX_ID, SEX_NAME FROM SEX"), (Rows{{1, QStringLiteral("M")}})) << c.what;
    }
}

TEST(StarterReference, FundFileTakenInAtStartReplacesTheStarterRows)
{
    test::TempDatabase db(test::schemaTablesScript({QStringLiteral("SUBITEMSMKB")}));
    ASSERT_TRUE(db.isValid()) << db.error().toStdString();
    QString error;
    // Fills SUBITEMSMKB from the starter file first, giving more than 14000 rows.
    ASSERT_TRUE(importReferenceCsv(db.connection(), QStringLiteral("SUBITEMSMKB"),
                                   starterReferenceFile(QStringLiteral("SUBITEMSMKB")), &error))
        << error.toStdString();
    ASSERT_GT(count(db, QStringLiteral("SUBITEMSMKB")), 14000);

    QTemporaryDir program;
    {
        // A fund MKB file with one record, written in a block so the writer is destroyed before
        // the import reads the file.
        dbf::DbfWriter w(program.filePath(QStringLiteral("mkb.dbf")),
                         {{"DS", dbf::FieldType::Character, 6, 0}, {"NAME_DS", dbf::FieldType::Character, 60, 0}});
        w.appendRecord({QStringLiteral("J18.9"), QStringLiteral("Пневмония неуточненная")});
    }
    ScriptedUserDialogs dialogs;
    TDM dm(db.connection(), dialogs);
    // Step 36 takes mkb.dbf in, and it replaces every starter row with the single record.
    ImportReferenceFiles(dm, program.path(), 36);
    db.connection().rollbackRestart();
    EXPECT_EQ(db.rows("SELECT MKB, MKB_NAME FROM SUBITEMSMKB"),
              (Rows{{QStringLiteral("J18.9"), QStringLiteral("Пневмония неуточненная")}}));
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Обновление МКБ произведено")});
}
