/*
 * Checks the small helpers of the utility module. These pack dates into three characters or write
 * them without dots, round doubles to two places, and put amounts and their scales into Russian
 * words. They also pad with zeros, find the first or last day of a shifted month, patch two header
 * bytes of a DBF file and empty a folder tree of its files. Temporary folders hold the files each
 * test writes and reads back through the local helpers.
 */
#include "platform/Utility.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace taven;

namespace {

// Reads day.month.year with two-digit day and month; other text gives an invalid QDate.
QDate d(const char* text)
{
    return QDate::fromString(QString::fromLatin1(text), QStringLiteral("dd.MM.yyyy"));
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // ASSERT in a void helper returns only from the helper, so after a failed open the calling
    // test keeps running.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(Utility, PackedDateCode)
{
    // The code is the year's last digit, then the month, then the day, each as one character that
    // runs on past 9 into letters. 05.12.2026 gives 6, C for month 12, and 5; day 31 gives V.
    const struct { const char* date; const char* code; } cases[] = {
        {"05.12.2026", "6C5"}, {"31.01.2019", "91V"}, {"10.10.2020", "0AA"},
        {"09.09.2009", "999"}, {"01.11.2030", "0B1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PackedDateCode(d(c.date)), QString::fromLatin1(c.code)) << c.date;
    // An invalid date gives an empty string.
    EXPECT_EQ(PackedDateCode(QDate()), QString());
}

TEST(Utility, DateWithoutDots)
{
    EXPECT_EQ(DateWithoutDots(d("13.12.2026")), QStringLiteral("13122026"));
    EXPECT_EQ(DateWithoutDots(d("01.02.2003")), QStringLiteral("01022003"));
}

TEST(Utility, RoundTo2HalfAwayFromZeroOnDecimalDigits)
{
    // Ties round away from zero on the decimal value each double holds. 2.675 and 1.005 are stored
    // just below their halves and so round down, while 0.1 + 0.2 and 28031.45 * 1.14 still come
    // out as 0.3 and 31955.85.
    const struct { double in, out; } cases[] = {
        {0.125, 0.13}, {2.675, 2.67}, {-0.005, -0.01}, {-0.125, -0.13},
        {1.005, 1.0},     // stored just below 1.005
        {0.004999, 0.0},  {0.0049999, 0.0}, {0.0004, 0.0},
        {1234567.895, 1234567.9}, {99.995, 100.0}, {12.0, 12.0},
        {0.1 + 0.2, 0.3}, {28031.45 * 1.14, 31955.85},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RoundTo2(c.in), c.out) << c.in;
}

TEST(Utility, HundredsInWordsScales)
{
    // The scale word takes the form the number's last digits call for. 1 gives the singular, with
    // the feminine word for one before thousand; 2 and 3 take another form; 5, 10 and the teens
    // take the plural; 21 is singular again; 0 gives nothing.
    const struct { int n; const char* scale; const char* words; } cases[] = {
        {1, "тысяч ", "одна тысяча "},      {2, "тысяч ", "две тысячи "},
        {5, "тысяч ", "пять тысяч "},       {11, "тысяч ", "одиннадцать тысяч "},
        {21, "миллион ", "двадцать один миллион "}, {3, "миллион ", "три миллиона "},
        {10, "миллион ", "десять миллионов "}, {100, "тысяч ", "сто тысяч "},
        {912, "", "девятьсот двенадцать "}, {42, "", "сорок два "}, {0, "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HundredsInWords(c.n, QString::fromUtf8(c.scale)), QString::fromUtf8(c.words)) << c.n;
}

TEST(Utility, SumInWords)
{
    // Rubles are written in words with a capital first letter, and kopecks as plain digits without
    // padding. With no whole rubles the text starts at the currency word, and a negative amount
    // starts with the word for minus.
    const struct { const char* amount; const char* words; } cases[] = {
        {"1234567.45", "Один миллион двести тридцать четыре тысячи пятьсот шестьдесят семь рублей 45 копеек "},
        {"21.01", "Двадцать один рубль 1 копейка "},
        {"100", "Сто рублей 0 копеек "},
        {"11000", "Одиннадцать тысяч рублей 0 копеек "},
        {"2000000.02", "Два миллиона рублей 2 копейки "},
        {"0.05", "Рублей 5 копеек "},
        {"1001.12", "Одна тысяча один рубль 12 копеек "},
        {"3.21", "Три рубля 21 копейка "},
        {"512.5", "Пятьсот двенадцать рублей 50 копеек "},
        {"-21.01", "Минус двадцать один рубль 1 копейка "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SumInWords(*Money::fromText(QString::fromLatin1(c.amount))), QString::fromUtf8(c.words))
            << c.amount;
    EXPECT_EQ(SumInWords(Money::whole(999999999)),
              QString::fromUtf8("Девятьсот девяносто девять миллионов девятьсот девяносто девять тысяч "
                                "девятьсот девяносто девять рублей 0 копеек "));
    // 999999999 whole rubles is the largest amount accepted; one billion throws out_of_range.
    EXPECT_THROW(SumInWords(Money::whole(1000000000)), std::out_of_range);
}

TEST(Utility, PadZeros)
{
    EXPECT_EQ(PadZeros(QStringLiteral("7"), 3), QStringLiteral("007"));
    EXPECT_EQ(PadZeros(QStringLiteral("1234"), 3), QStringLiteral("1234"));
    // Padding only lengthens: longer text is kept as is, and empty text becomes all zeros.
    EXPECT_EQ(PadZeros(QString(), 2), QStringLiteral("00"));
}

TEST(Utility, MonthBoundary)
{
    // The first field shifts the month and the second picks the boundary, 0 for the first day and
    // 1 for the last, leap years included. For example, -13 months from January 2024 is
    // 01.12.2022, and 25 months on from January 2024 ends on 28.02.2026.
    const struct { int a, kind; const char* date; const char* result; } cases[] = {
        {1, 1, "15.12.2024", "31.01.2025"}, {-1, 0, "15.03.2024", "01.02.2024"},
        {0, 1, "10.02.2023", "28.02.2023"}, {0, 1, "10.02.2024", "29.02.2024"},
        {-13, 0, "31.01.2024", "01.12.2022"}, {25, 1, "01.01.2024", "28.02.2026"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MonthBoundary(c.a, c.kind, d(c.date)), d(c.result)) << c.date << " " << c.a;
    // Any other boundary kind gives an invalid date.
    EXPECT_FALSE(MonthBoundary(0, 2, d("10.02.2023")).isValid());
}

TEST(Utility, FixDbfCodePageSetsFlagAndLanguageBytes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.dbf"));
    QByteArray bytes(40, '\x11');
    writeFile(path, bytes);
    FixDbfCodePage(path);
    QByteArray expected = bytes;
    // Only byte 28, cleared, and byte 29, set to 0x26, change; the other bytes stay as written.
    expected[28] = 0;
    expected[29] = 0x26;
    EXPECT_EQ(readFile(path), expected);

    // A short file keeps its length; a missing one stays missing.
    writeFile(path, QByteArray(29, '\x11'));
    FixDbfCodePage(path);
    QByteArray shortExpected(29, '\x11');
    // A 29-byte file gets only byte 28 changed and is not lengthened; a missing file is not
    // created.
    shortExpected[28] = 0;
    EXPECT_EQ(readFile(path), shortExpected);
    const QString missing = dir.filePath(QStringLiteral("none.dbf"));
    FixDbfCodePage(missing);
    EXPECT_FALSE(QFile::exists(missing));
}

TEST(Utility, DeleteFolderFilesKeepsFoldersAndDoesNotFollowLinks)
{
    QTemporaryDir dir;
    QDir root(dir.path());
    ASSERT_TRUE(root.mkpath(QStringLiteral("work/sub/deeper")));
    ASSERT_TRUE(root.mkpath(QStringLiteral("outside")));
    writeFile(dir.filePath(QStringLiteral("work/a.sql")), "a");
    writeFile(dir.filePath(QStringLiteral("work/.hidden")), "h");
    writeFile(dir.filePath(QStringLiteral("work/sub/deeper/b.sql")), "b");
    writeFile(dir.filePath(QStringLiteral("outside/keep.txt")), "k");
    // The link points outside the folder being emptied, so the test can see that its target's
    // files survive.
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("outside")), dir.filePath(QStringLiteral("work/link"))));

    DeleteFolderFiles(dir.filePath(QStringLiteral("work")));

    EXPECT_TRUE(QDir(dir.filePath(QStringLiteral("work/sub/deeper"))).exists());
    // Hidden files are deleted too, and the link itself is removed, while every folder stays.
    EXPECT_TRUE(QDir(dir.filePath(QStringLiteral("work"))).isEmpty(QDir::Files | QDir::Hidden | QDir::System));
    EXPECT_TRUE(QDir(dir.filePath(QStringLiteral("work/sub/deeper"))).isEmpty());
    EXPECT_FALSE(QFileInfo(dir.filePath(QStringLiteral("work/link"))).isSymLink());
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("outside/keep.txt"))));
}
