// The files of an exchange set as a dBASE IV reader sees them, the case key
// and the demand row's checksum and version.

#include "DbfTestSupport.h"

#include "exchange/dbf/DbfExport.h"
#include "exchange/dbf/DbfSetWriter.h"

#include <QTemporaryDir>

using namespace taven;
using namespace taven::exchange;

namespace {

// Little-endian 16-bit read, with bytes cast to unsigned so values above 0x7F do not sign-extend.
int le16(const QByteArray& b, int at)
{
    return static_cast<unsigned char>(b.at(at)) | static_cast<unsigned char>(b.at(at + 1)) << 8;
}

// Expected field count and record length of one table of the set.
struct TableShape {
    const char* file;
    int fields;
    int recordLength;
};

TEST(DbfSetLayout, EveryTableIsAnEmptyDbaseIvFileWithCodePage866)
{
    QTemporaryDir dir;
    MemoryDbfExportSource source;
    const QDate runDate(2026, 12, 5);
    // With no cases, close() still writes every table, each with a header and no records.
    DbfSetWriter writer(dir.path(), source, {QStringLiteral("001"), QStringLiteral("45"), {}}, runDate);
    writer.close();

    const TableShape shapes[] = {
        {"hospcard.dbf", 51, 315}, {"patinfo.dbf", 64, 1889}, {"hospdep.dbf", 44, 371}, {"hosppay.dbf", 10, 91},
        {"demand.dbf", 12, 96},    {"operlist.dbf", 13, 108}, {"mkblist.dbf", 2, 60},   {"ksgpay.dbf", 5, 79},
        {"b_diag.dbf", 8, 63},     {"napr.dbf", 8, 78},       {"cons.dbf", 5, 56},      {"onk_usl.dbf", 10, 60},
        {"lek_pr.dbf", 12, 228},   {"b_prot.dbf", 5, 56},     {"MED_DEV.dbf", 5, 133},  {"OPER_USL.dbf", 4, 77},
        {"MR_USL_N.dbf", 5, 50},
    };
    // Exactly 17 files, one for each entry of shapes.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 17);
    for (const TableShape& s : shapes) {
        SCOPED_TRACE(s.file);
        const QByteArray b = dbftest::fileBytes(QDir(dir.path()).filePath(QString::fromLatin1(s.file)));
        // The smallest valid table is 32 header bytes, plus 32 per descriptor, plus the 0x0D
        // terminator and the 0x1A end mark.
        ASSERT_GE(b.size(), 32 + 32 * s.fields + 2);
        EXPECT_EQ(static_cast<unsigned char>(b.at(0)), 0x03);
        EXPECT_EQ(static_cast<unsigned char>(b.at(1)), 126); // 2026
        // Bytes 1–3 are the run date as year − 1900, month and day.
        EXPECT_EQ(b.at(2), 12);
        EXPECT_EQ(b.at(3), 5);
        EXPECT_EQ(le16(b, 4), 0); // no records
        // The header length is 32 + 32 × fields + 1 for the terminator; demand.dbf with 12 fields
        // gives 417.
        EXPECT_EQ(le16(b, 8), 32 + 32 * s.fields + 1);
        EXPECT_EQ(le16(b, 10), s.recordLength);
        EXPECT_EQ(b.at(28), 0);
        // Byte 29 is the language driver byte; 0x26 is the code page 866 mark the test name refers
        // to.
        EXPECT_EQ(static_cast<unsigned char>(b.at(29)), 0x26);
        EXPECT_EQ(b.at(32 + 32 * s.fields), '\x0D');
        EXPECT_EQ(b.back(), '\x1A');
    }
}

struct Descriptor {
    const char* file;
    int index; // position of the field in the file, from 0
    const char* name;
    char kind;
    int width;
    int decimals;
};

TEST(DbfSetLayout, FieldDescriptorsCarryNameKindLengthAndDecimals)
{
    QTemporaryDir dir;
    MemoryDbfExportSource source;
    // The run date is left out here, because descriptor bytes do not depend on it.
    DbfSetWriter writer(dir.path(), source, {QStringLiteral("001"), QStringLiteral("45"), {}});
    writer.close();

    const Descriptor cases[] = {
        {"hospcard.dbf", 0, "id_record", 'C', 36, 0}, {"hospcard.dbf", 8, "arrival_d", 'D', 8, 0},
        {"hospcard.dbf", 50, "SHRM", 'C', 10, 0},     {"patinfo.dbf", 60, "DOCORG", 'C', 250, 0},
        {"hospdep.dbf", 9, "tariff_c", 'N', 4, 2},    {"hospdep.dbf", 33, "SOD", 'N', 5, 2},
        {"hospdep.dbf", 35, "K_FR", 'N', 1, 0},       {"hospdep.dbf", 36, "WEI", 'N', 5, 1},
        {"hospdep.dbf", 38, "BSA", 'N', 4, 2},        {"hosppay.dbf", 5, "sum_item", 'N', 12, 2},
        {"demand.dbf", 5, "account_s", 'N', 13, 2},   {"demand.dbf", 11, "version", 'C', 25, 0},
        {"lek_pr.dbf", 9, "DOSE_INJ", 'N', 5, 2},     {"MR_USL_N.dbf", 4, "CODE_MD", 'C', 25, 0},
    };
    for (const Descriptor& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.name);
        const QByteArray b = dbftest::fileBytes(QDir(dir.path()).filePath(QString::fromLatin1(c.file)));
        // Descriptor i sits at byte 32 + 32 × i.
        const QByteArray d = b.mid(32 + 32 * c.index, 32);
        ASSERT_EQ(d.size(), 32);
        QByteArray name(c.name);
        // The expected name is padded with NULs to 11 bytes; "SOD", for example, becomes 3 letters
        // followed by 8 NULs.
        name.append(QByteArray(11 - name.size(), '\0'));
        EXPECT_EQ(d.left(11), name);
        EXPECT_EQ(d.at(11), c.kind);
        // Read as unsigned, because widths such as 250 do not fit a signed char.
        EXPECT_EQ(static_cast<unsigned char>(d.at(16)), c.width);
        EXPECT_EQ(d.at(17), c.decimals);
    }
}

TEST(DbfSetLayout, ChecksumOfTheDemandRow)
{
    // The checksum of empty input is 0.
    EXPECT_EQ(demandChecksum(""), 0);
    EXPECT_EQ(demandChecksum("abc"), 11);

    DbfDemand d;
    d.lpu = QStringLiteral("001");
    d.dateSend = QDate(2026, 12, 5);
    d.accountDate = QDate(2026, 12, 5);
    d.begPeriod = QDate(2026, 11, 1);
    d.endPeriod = QDate(2026, 11, 30);
    d.accountNumber = 17;
    d.recordCount = 2;
    d.accountSum = Money::whole(1500);
    // The demand's values are joined with no separators. Dates are in dd.MM.yyyy form, and the
    // text ends with the account number 17 followed by the whole sum 1500 with no decimals.
    EXPECT_EQ(demandChecksumText(d), QStringLiteral("1105.12.20262501.11.202630.11.202605.12.2026171500"));
    EXPECT_EQ(demandChecksum(demandChecksumText(d).toLatin1()), 306);
    d.accountSum = *Money::fromText(u"1500.50");
    // A sum of 1500.50 is written as "1500.5", with the trailing zero dropped, and that moves the
    // checksum from 306 to 323.
    EXPECT_EQ(demandChecksumText(d), QStringLiteral("1105.12.20262501.11.202630.11.202605.12.2026171500.5"));
    EXPECT_EQ(demandChecksum(demandChecksumText(d).toLatin1()), 323);
}

TEST(DbfSetLayout, DemandVersionHasTwoDigitHoursAndMinutes)
{
    // Seconds are always written as 00; hours and minutes are zero-padded, so 9:05:40 becomes
    // 09:05:00.
    EXPECT_EQ(dbfDemandVersion(QStringLiteral("2.3.0.118"), QTime(14, 7, 35)), QStringLiteral("2.3.0.118 14:07:00"));
    EXPECT_EQ(dbfDemandVersion(QStringLiteral("2.3.0.118"), QTime(9, 5, 40)), QStringLiteral("2.3.0.118 09:05:00"));
}

struct KeyCase {
    const char* what;
    DbfWhole insurC;
    QString nib;
    QString movementLpu;
    QString expected;
};

TEST(DbfSetLayout, CaseKey)
{
    // Tracing the first row: 1, then the case's lpu 001, then 24 from the earlier movement (2024),
    // then the number 12345 padded with zeros to ten characters. Status 6 leads with 6, and other
    // movement lpus give 99. Blanks are trimmed, and a twelve-character number is kept whole.
    const KeyCase cases[] = {
        {"status 3", 3, QStringLiteral("12345"), QStringLiteral("001"), QStringLiteral("1001240000012345")},
        {"status 6", 6, QStringLiteral("12345"), QStringLiteral("001"), QStringLiteral("6001240000012345")},
        {"empty status", std::nullopt, QStringLiteral("12345"), QStringLiteral("001"), QStringLiteral("1001240000012345")},
        {"blanks around", 3, QStringLiteral("  77 "), QStringLiteral("001"), QStringLiteral("1001240000000077")},
        {"empty number", 3, QString(), QStringLiteral("001"), QStringLiteral("1001240000000000")},
        {"twelve characters", 3, QStringLiteral("123456789012"), QStringLiteral("001"), QStringLiteral("100124123456789012")},
        {"movements elsewhere", 3, QStringLiteral("5"), QStringLiteral("002"), QStringLiteral("1001990000000005")},
    };
    for (const KeyCase& k : cases) {
        SCOPED_TRACE(k.what);
        DbfCase c;
        c.lpu = QStringLiteral("001");
        c.insur_c = k.insurC;
        c.nib = k.nib;
        // Both movements share one lpu; the later one is passed first, so the year does not simply
        // come from the first element.
        DbfMovement late, early;
        late.lpu = early.lpu = k.movementLpu;
        late.date_in = QDate(2025, 1, 3);
        early.date_in = QDate(2024, 12, 28);
        EXPECT_EQ(dbfIdRecord(c, {late, early}), k.expected);
    }
}

} // namespace
