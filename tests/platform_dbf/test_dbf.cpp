/*
 * Exercises DbfWriter and DbfReader on dBASE tables: a 32-byte header, one 32-byte descriptor per
 * field, a terminator byte, then fixed-width records each led by a deletion mark. Most tests write
 * a table, look at raw bytes through rawField, then patch header bytes to build broken files the
 * reader must refuse with DbfError. One test compares the writer's output byte for byte with
 * shapelib writing the same values. Others cover the language byte that picks IBM 866 or
 * Windows-1251, the writer's checks on values and field definitions, and files cut short or
 * holding more than their header counts.
 */
#include "platform/dbf/Dbf.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <shapefil.h>

#include <vector>

using namespace taven;
using namespace taven::dbf;

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll();
}

void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Bytes of one field of one record, taken from the file itself.
QByteArray rawField(const QByteArray& file, int record, int offset, int width)
{
    // Header length is little-endian at bytes 8–9 and record length at 10–11; for CODE N3 and NAME
    // C10 these are 97 and 14, so record 1 at offset 1 starts at 97 + 14 + 1 = 112.
    const int header = static_cast<unsigned char>(file[8]) | static_cast<unsigned char>(file[9]) << 8;
    const int length = static_cast<unsigned char>(file[10]) | static_cast<unsigned char>(file[11]) << 8;
    return file.mid(header + record * length + offset, width);
}

// A table of three records (CODE N3, NAME C10) and its bytes.
constexpr int kThreeHeader = 32 + 2 * 32 + 1;
// One deletion-mark byte plus the widths 3 and 10; kThreeHeader is the base header, one descriptor
// per field and the terminator byte.
constexpr int kThreeRecord = 1 + 3 + 10;
QByteArray writeThreeRecords(const QString& path)
{
    {
        DbfWriter w(path, {{"CODE", FieldType::Numeric, 3, 0}, {"NAME", FieldType::Character, 10, 0}});
        for (int i = 1; i <= 3; ++i)
            w.appendRecord({i, "x"});
    }
    // The writer's scope has closed, so its final header and end mark are on disk before the bytes
    // are read.
    return readAll(path);
}

// Mixed-case names, all four field types and one numeric with two decimals; also handed to
// shapelib as its field list.
const QList<Field> referenceFields = {
    {"ID_VPOLIS", FieldType::Numeric, 4, 0},
    {"VPOLIS_NAM", FieldType::Character, 20, 0},
    {"summa", FieldType::Numeric, 10, 2},
    {"date_beg", FieldType::Date, 8, 0},
    {"ok", FieldType::Logical, 1, 0},
};

} // namespace

TEST(Dbf, CreatesTableWithExactNamesLanguageByteAndIbm866Text)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("spr_vpolis.dbf");
    {
        DbfWriter w(path, referenceFields);
        EXPECT_EQ(w.appendRecord({1, QStringLiteral("Полис ОМС"), 1.5, QDate(2024, 1, 31), true}), 0);
        // A map appends by field name whatever its case; fields it leaves out are written blank.
        EXPECT_EQ(w.appendRecord(QVariantMap{{"id_vpolis", 0}, {"Vpolis_Nam", QStringLiteral("Ёлка")}}), 1);
    }
    const QByteArray file = readAll(path);
    ASSERT_GE(file.size(), 32 + 5 * 32 + 1);
    EXPECT_EQ(static_cast<unsigned char>(file[0]), 0x03);
    EXPECT_EQ(static_cast<unsigned char>(file[28]), 0x00);
    // 0x26 is the language byte the writer stores for its IBM 866 default, as the reader test
    // below confirms.
    EXPECT_EQ(static_cast<unsigned char>(file[29]), 0x26);
    // Names keep the case given and are padded with zero bytes to 11.
    EXPECT_EQ(file.mid(32, 11), QByteArray("ID_VPOLIS\0\0", 11));
    EXPECT_EQ(file.mid(64, 11), QByteArray("VPOLIS_NAM\0", 11));
    EXPECT_EQ(file.mid(96, 11), QByteArray("summa\0\0\0\0\0\0", 11));
    // The type letter follows each 11-byte name in its descriptor.
    EXPECT_EQ(file.at(64 + 11), 'C');
    EXPECT_EQ(file.at(96 + 11), 'N');
    EXPECT_EQ(file.at(128 + 11), 'D');
    EXPECT_EQ(file.at(160 + 11), 'L');
    // Record layout: deletion mark, then fields in order.
    EXPECT_EQ(rawField(file, 0, 0, 1), " ");
    // Numbers are right-aligned in their width.
    EXPECT_EQ(rawField(file, 0, 1, 4), "   1");
    // Text is IBM 866 bytes padded with spaces: nine characters in a 20-wide field leave 11
    // blanks.
    EXPECT_EQ(rawField(file, 0, 5, 20), encodeText(QStringLiteral("Полис ОМС"), CodePage::Ibm866) + QByteArray(11, ' '));
    // 1.5 with two decimals becomes 1.50, right-aligned in 10.
    EXPECT_EQ(rawField(file, 0, 25, 10), "      1.50");
    EXPECT_EQ(rawField(file, 0, 35, 8), "20240131");
    EXPECT_EQ(rawField(file, 0, 43, 1), "T");
    // 0 is a digit, an unset field is blank.
    EXPECT_EQ(rawField(file, 1, 1, 4), "   0");
    EXPECT_EQ(rawField(file, 1, 25, 10), QByteArray(10, ' '));
    EXPECT_EQ(rawField(file, 1, 35, 8), QByteArray(8, ' '));
}

TEST(Dbf, ReadsFieldsByNameWhateverTheCaseAndLeavesTheFileAsItWas)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("spr_vpolis.dbf");
    {
        DbfWriter w(path, referenceFields);
        // Trailing spaces of this text must be gone on reading.
        w.appendRecord({12, QStringLiteral("Временный полис          "), -3.25, QDate(2019, 12, 1), false});
        // A list shorter than the fields leaves the rest blank, and QVariant() leaves ID_VPOLIS
        // blank too.
        w.appendRecord(QVariantList{QVariant(), QStringLiteral("  отступ"), 0});
    }
    const QByteArray before = readAll(path);

    DbfReader r(path);
    EXPECT_EQ(r.languageDriver(), 0x26);
    EXPECT_EQ(r.codePage(), CodePage::Ibm866);
    ASSERT_EQ(r.fields().size(), 5);
    EXPECT_EQ(r.fields()[1].name, "VPOLIS_NAM");
    EXPECT_EQ(r.fieldIndex("vpolis_nam"), 1);
    EXPECT_EQ(r.fieldIndex("SUMMA"), 2);
    EXPECT_FALSE(r.hasField("okato"));

    ASSERT_TRUE(r.next());
    // A numeric field without decimals reads as qlonglong.
    EXPECT_EQ(r.value("id_vpolis"), QVariant(qlonglong(12)));
    EXPECT_EQ(r.value("vpolis_nam").toString(), QStringLiteral("Временный полис"));
    EXPECT_DOUBLE_EQ(r.value("SUMMA").toDouble(), -3.25);
    EXPECT_EQ(r.value("Date_Beg").toDate(), QDate(2019, 12, 1));
    EXPECT_EQ(r.value("OK"), QVariant(false));

    ASSERT_TRUE(r.next());
    EXPECT_TRUE(r.value("ID_VPOLIS").isNull()) << "blank number reads as empty";
    EXPECT_TRUE(r.isBlank("id_vpolis"));
    EXPECT_EQ(r.value("VPOLIS_NAM").toString(), QStringLiteral("  отступ")) << "leading blanks kept";
    EXPECT_EQ(r.value("summa").toDouble(), 0.0);
    EXPECT_FALSE(r.value("summa").isNull()) << "0 differs from blank";
    EXPECT_TRUE(r.value("date_beg").isNull());
    EXPECT_TRUE(r.value("ok").isNull());
    EXPECT_FALSE(r.next());

    EXPECT_THROW(r.value("okato"), DbfError);
    // Reading must not change a byte of the file.
    EXPECT_EQ(readAll(path), before);
}

TEST(Dbf, DeletedRecordsAreSkipped)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("t.dbf");
    {
        DbfWriter w(path, {{"CODE", FieldType::Numeric, 3, 0}});
        for (int code : {1, 2, 3, 4})
            w.appendRecord({code});
        // Record numbers are zero-based, as recordNumber reports them.
        w.markDeleted(1);
        w.markDeleted(3);
    }
    DbfReader r(path);
    // recordCount includes deleted records, while next skips them.
    EXPECT_EQ(r.recordCount(), 4);
    QList<qlonglong> codes;
    QList<int> numbers;
    while (r.next()) {
        codes.append(r.value("code").toLongLong());
        numbers.append(r.recordNumber());
    }
    EXPECT_EQ(codes, (QList<qlonglong>{1, 3}));
    EXPECT_EQ(numbers, (QList<int>{0, 2}));
}

// The writer appends whole records and keeps its writes in a window of the
// file; the bytes must be those shapelib writes field by field, over more
// records than the window holds, with a record marked deleted on the way.
TEST(Dbf, AppendedRecordsAreTheBytesShapelibWritesFieldByField)
{
    QTemporaryDir dir;
    const QString ours = dir.filePath("ours.dbf");
    const QString theirs = dir.filePath("theirs.dbf");
    const QDate day(2025, 1, 15);
    // Enough records for the file to pass two 64 KiB windows, which the check on the expected size
    // confirms.
    const int records = 3000; // about 130 KB
    std::vector<QList<QByteArray>> rows;
    {
        DbfWriter w(ours, referenceFields, CodePage::Ibm866, day);
        for (int i = 0; i < records; ++i) {
            // Every third record leaves its last fields unset; one fills its text field.
            QVariantList values{i, i == 7 ? QStringLiteral("Ж").repeated(20) : QStringLiteral("Полис %1").arg(i),
                                i * 0.25};
            // Records whose number divides by 3 carry only three values, so their date and logical
            // stay unset.
            if (i % 3 != 0)
                values << QDate(2024, 1 + i % 12, 1 + i % 28) << (i % 2 == 0);
            QList<QByteArray> encoded;
            for (int f = 0; f < values.size(); ++f)
                encoded << w.encodeField(f, values.at(f));
            rows.push_back(encoded);
            w.appendRecord(values);
            // Marking record 10 while record 1500 is appended goes back to a part of the file
            // written long before.
            if (i == 1500)
                w.markDeleted(10);
        }
        w.close();
    }
    // LDID/38 makes shapelib store language byte 0x26, the one the writer stores for IBM 866.
    DBFHandle h = DBFCreateEx(QFile::encodeName(theirs).constData(), "LDID/38");
    ASSERT_NE(h, nullptr);
    // shapelib takes years since 1900; the date matches the one given to the writer.
    DBFSetLastModifiedDate(h, day.year() - 1900, day.month(), day.day());
    for (const Field& f : referenceFields)
        DBFAddNativeFieldType(h, f.name.toLatin1().constData(), static_cast<char>(f.type), f.width, f.decimals);
    for (int i = 0; i < records; ++i) {
        for (int f = 0; f < referenceFields.size(); ++f) {
            // Fields a record left unset get empty bytes, matching the writer, which received no
            // value for them.
            const QByteArray v = f < rows[i].size() ? rows[i][f] : QByteArray();
            DBFWriteAttributeDirectly(h, i, f, const_cast<char*>(v.constData()));
        }
        if (i == 1500)
            DBFMarkRecordDeleted(h, 10, 1);
    }
    DBFClose(h);

    const QByteArray expected = readAll(theirs);
    ASSERT_GT(expected.size(), 2 * (1 << 16));
    // EXPECT_TRUE on == keeps a mismatch from printing two 130 KB arrays.
    EXPECT_TRUE(readAll(ours) == expected);
    DbfReader r(ours);
    EXPECT_EQ(r.recordCount(), records);
}

TEST(Dbf, LanguageByteChoosesTheCodePage)
{
    const QString text = QStringLiteral("Ёжик в тумане");
    const QByteArray bytes866 = encodeText(text, CodePage::Ibm866);
    const QByteArray bytes1251 = encodeText(text, CodePage::Windows1251);
    struct Case {
        unsigned char languageByte;
        QByteArray stored;
        CodePage expected;
    };
    // Each case stores the text in its expected page, then overwrites byte 29, so only the
    // language byte leads the reader; 0x00 and 0x65 read as IBM 866 too.
    const Case cases[] = {
        {0x26, bytes866, CodePage::Ibm866},
        {0x00, bytes866, CodePage::Ibm866},  // no mark: 866
        {0x65, bytes866, CodePage::Ibm866},
        {0xC9, bytes1251, CodePage::Windows1251},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        const QString path = dir.filePath("t.dbf");
        {
            DbfWriter w(path, {{"NAME", FieldType::Character, 20, 0}}, c.expected);
            w.appendRecord({text});
        }
        QByteArray file = readAll(path);
        // Both pages use one byte per character, so the length of bytes866 covers either encoding.
        EXPECT_EQ(rawField(file, 0, 1, bytes866.size()), c.stored);
        file[29] = static_cast<char>(c.languageByte);
        writeAll(path, file);

        DbfReader r(path);
        EXPECT_EQ(r.codePage(), c.expected) << int(c.languageByte);
        ASSERT_TRUE(r.next());
        EXPECT_EQ(r.value("name").toString(), text) << int(c.languageByte);
    }
    EXPECT_EQ(languageDriverOf(CodePage::Windows1251), 0xC9);
}

TEST(Dbf, WritingRefusesWhatTheFieldCannotHold)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("t.dbf");
    DbfWriter w(path, {{"NAME", FieldType::Character, 5, 0},
                       {"N", FieldType::Numeric, 4, 1},
                       {"D", FieldType::Date, 8, 0},
                       {"L", FieldType::Logical, 1, 0}});
    // The euro sign has no IBM 866 byte, which gives CodePageError, not DbfError.
    EXPECT_THROW(w.appendRecord({QStringLiteral("код €")}), CodePageError);
    struct Case {
        const char* what;
        QVariantList values;
    };
    // Each case breaks one rule on one field of the same writer; no case may append a record.
    const Case cases[] = {
        {"text longer than the field", {QStringLiteral("шесть!")}},
        {"number wider than the field", {QVariant(), 100}},
        {"text that is no number", {QVariant(), QStringLiteral("12a")}},
        {"text that is no date", {QVariant(), QVariant(), QStringLiteral("32.01.2024")}},
        {"number into a logical field", {QVariant(), QVariant(), QVariant(), 1}},
        {"more values than fields", {1, 2, 3, 4, 5}},
    };
    for (const Case& c : cases)
        EXPECT_THROW(w.appendRecord(c.values), DbfError) << c.what;
    EXPECT_THROW(w.appendRecord(QVariantMap{{"NOFIELD", 1}}), DbfError);
    // A refused record leaves nothing behind, so the count stays 0 after all the failures.
    EXPECT_EQ(w.recordCount(), 0) << "a refused record is not appended";

    // What converts is written.
    w.appendRecord({12345, QStringLiteral(" 7 "), QStringLiteral("05.12.2026"), true});
    w.close();
    const QByteArray file = readAll(path);
    // 12345 is five characters and exactly fills NAME C5: a number given to a character field is
    // written as text.
    EXPECT_EQ(rawField(file, 0, 1, 5), "12345");
    // " 7 " converts to 7 and is written with one decimal, right-aligned in width 4.
    EXPECT_EQ(rawField(file, 0, 6, 4), " 7.0");
    // Text in dd.MM.yyyy form is taken as a date and stored as yyyyMMdd.
    EXPECT_EQ(rawField(file, 0, 10, 8), "20261205");
}

TEST(Dbf, InvalidFieldDefinitionsAreRefused)
{
    QTemporaryDir dir;
    // Each list breaks one rule: a name over 10 characters, an empty name, a non-Latin name, zero
    // width, 3 decimals in width 4, names equal but for case, and no fields.
    const QList<QList<Field>> cases = {
        {{"NAME_TOO_LONG", FieldType::Character, 5, 0}},
        {{"", FieldType::Character, 5, 0}},
        {{"ИМЯ", FieldType::Character, 5, 0}},
        {{"A", FieldType::Character, 0, 0}},
        {{"A", FieldType::Numeric, 4, 3}},
        {{"code", FieldType::Numeric, 3, 0}, {"CODE", FieldType::Character, 3, 0}},
        {},
    };
    for (const auto& fields : cases)
        EXPECT_THROW(DbfWriter(dir.filePath("t.dbf"), fields), DbfError) << (fields.isEmpty() ? "" : fields[0].name.toStdString());
}

TEST(Dbf, BrokenOrMissingFileIsAnError)
{
    QTemporaryDir dir;
    const QString good = dir.filePath("good.dbf");
    {
        DbfWriter w(good, {{"CODE", FieldType::Numeric, 3, 0}, {"NAME", FieldType::Character, 10, 0}});
        w.appendRecord({1, "a"});
        w.appendRecord({2, "b"});
    }
    const QByteArray file = readAll(good);
    const int header = 32 + 2 * 32 + 1;
    const int record = 1 + 3 + 10;
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    // Byte 10 is the low byte of the record length: 20 where the fields make 14.
    QByteArray wrongRecordLength = file;
    wrongRecordLength[10] = 20;
    // Byte 4 is the low byte of the record count: 3 where the file holds 2.
    QByteArray moreRecords = file;
    moreRecords[4] = 3;
    // A header length of 40 cannot hold two descriptors, which need 97.
    QByteArray headerTooShort = file;
    headerTooShort[8] = 40;
    headerTooShort[9] = 0;
    const Case cases[] = {
        {"empty file", {}},
        {"shorter than a header", file.left(20)},
        {"cut inside the field list", file.left(50)},
        {"cut inside the records", file.left(header + record + 3)},
        {"record length differs from the fields", wrongRecordLength},
        {"more records than the file holds", moreRecords},
        {"header length too small", headerTooShort},
        {"text file", QByteArray("Код;Наименование\n1;Полис\n").repeated(10)},
    };
    for (const Case& c : cases) {
        const QString path = dir.filePath("broken.dbf");
        writeAll(path, c.bytes);
        EXPECT_THROW(DbfReader r(path), DbfError) << c.what;
    }
    EXPECT_THROW(DbfReader r(dir.filePath("missing.dbf")), DbfError);

    // The file without its end mark still reads.
    writeAll(dir.filePath("nomark.dbf"), file.left(header + 2 * record));
    DbfReader r(dir.filePath("nomark.dbf"));
    int n = 0;
    while (r.next())
        ++n;
    // Both records are whole, so the missing end mark is not required.
    EXPECT_EQ(n, 2);
}

TEST(Dbf, ACutFileGivesItsWholeRecordsWhenAskedTo)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("cut.dbf");
    const QByteArray file = writeThreeRecords(path);
    writeAll(path, file.left(kThreeHeader + kThreeRecord + 5));  // the second record cut inside
    EXPECT_THROW(DbfReader r(path), DbfError);
    // With CutTail::Skip only the first, whole record is read; cutRecordCount is the header's 3
    // minus that 1, giving 2.
    DbfReader r(path, CutTail::Skip);
    EXPECT_EQ(r.recordCount(), 1);
    EXPECT_EQ(r.cutRecordCount(), 2);
    ASSERT_TRUE(r.next());
    EXPECT_EQ(r.value("CODE").toInt(), 1);
    EXPECT_FALSE(r.next());
    // A whole file has nothing cut.
    writeAll(path, file);
    EXPECT_EQ(DbfReader(path, CutTail::Skip).cutRecordCount(), 0);
}

// A header that counts fewer records than the file holds (a writer that
// stopped before its last header update) is refused, whether a cut tail is
// read or not, with both counts; the end mark after the records is no record.
TEST(Dbf, AFileHoldingMoreThanItsHeaderCountsIsRefused)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("more.dbf");
    const QByteArray file = writeThreeRecords(path);
    ASSERT_EQ(file.size(), kThreeHeader + 3 * kThreeRecord + 1);
    ASSERT_EQ(file.back(), '\x1A');
    // Byte 4 is the low byte of the record count; a char is enough for counts this small.
    const auto counting = [&](QByteArray bytes, char records) {
        bytes[4] = records;
        return bytes;
    };
    // held counts whole records plus a started one and never the end mark: the third case holds 2
    // whole records and 5 more bytes, giving 3.
    const struct {
        const char* what;
        QByteArray bytes;
        int declared, held;
    } cases[] = {
        {"one short, with the end mark", counting(file, 2), 2, 3},
        {"two short, without the end mark", counting(file.left(kThreeHeader + 3 * kThreeRecord), 1), 1, 3},
        {"a started record beyond the count", counting(file.left(kThreeHeader + 2 * kThreeRecord + 5), 2), 2, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeAll(path, c.bytes);
        // The count error comes whatever the CutTail choice, before any record is read.
        for (CutTail tail : {CutTail::Refuse, CutTail::Skip}) {
            try {
                DbfReader r(path, tail);
                ADD_FAILURE() << "read " << r.recordCount() << " records";
            } catch (const DbfCountError& e) {
                EXPECT_EQ(e.declared(), c.declared);
                EXPECT_EQ(e.held(), c.held);
                // The message names the path and both counts.
                EXPECT_EQ(e.text(), QStringLiteral("Файл %1 не является таблицей dBASE или повреждён: в заголовке "
                                                   "записей %2, а в файле %3")
                                        .arg(path)
                                        .arg(c.declared)
                                        .arg(c.held));
            }
        }
    }
    // Whole, with its end mark or without it; what follows the mark is not
    // the table's.
    for (const QByteArray& whole : {file, file.left(file.size() - 1), file + QByteArray(2, '\0')}) {
        // Two zero bytes after the end mark are not counted as records.
        writeAll(path, whole);
        EXPECT_EQ(DbfReader(path).recordCount(), 3);
    }
}

TEST(Dbf, OpensExactlyThePathGivenAndLeavesFilesBesideAlone)
{
    QTemporaryDir dir;
    // An odd extension and a Cyrillic name are opened as they are; a code
    // page file beside the table neither changes the reading nor is removed.
    const QString path = dir.filePath(QStringLiteral("Справочник.DbF"));
    // This code page file says 1251, yet the table is written and read as IBM 866 by its language
    // byte.
    writeAll(dir.filePath(QStringLiteral("Справочник.cpg")), "1251");
    {
        DbfWriter w(path, {{"NAME", FieldType::Character, 10, 0}});
        w.appendRecord({QStringLiteral("Мир")});
    }
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("Справочник.cpg"))));
    // The writer keeps the given extension's case, so no lower-case name appears beside it.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("Справочник.dbf"))));
    DbfReader r(path);
    ASSERT_TRUE(r.next());
    EXPECT_EQ(r.value("name").toString(), QStringLiteral("Мир"));
}

TEST(Dbf, BadValuesInTheFileAreErrorsOnReading)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("t.dbf");
    {
        DbfWriter w(path, {{"N", FieldType::Numeric, 4, 0}, {"D", FieldType::Date, 8, 0}});
        w.appendRecord({1, QDate(2024, 2, 29)});
    }
    QByteArray file = readAll(path);
    const int header = 32 + 2 * 32 + 1;
    // "1x 2" cannot be a number and month 13 cannot be a date; the writer never produces either.
    file.replace(header + 1, 4, "1x 2");
    file.replace(header + 5, 8, "20241301");
    writeAll(path, file);
    DbfReader r(path);
    // next still succeeds; each bad value fails only when it is read.
    ASSERT_TRUE(r.next());
    EXPECT_THROW(r.value("n"), DbfError);
    EXPECT_THROW(r.value("d"), DbfError);
}
