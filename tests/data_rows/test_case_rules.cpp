// Value rules of the movement fields: profile, UKMP, codes, dates, VR, bed days.

#include "data/CaseRules.h"

#include <gtest/gtest.h>

using namespace taven::caserules;

namespace {

// One row of the profile table: the text as typed, the wide flag handed to normaliseProfile, and
// the code expected to be stored.
struct ProfileCase {
    const char* typed;
    bool wide;
    const char* stored;  // nullptr: refused
};

class ProfileEntryTest : public ::testing::TestWithParam<ProfileCase> {};

TEST_P(ProfileEntryTest, StoresNormalisedCodeOrRefuses)
{
    const ProfileCase& c = GetParam();
    // The wide flag changes which codes are allowed. In the table below, "85" is refused with
    // false but stored with true.
    const auto got = normaliseProfile(QString::fromUtf8(c.typed), c.wide);
    if (c.stored == nullptr) {
        EXPECT_FALSE(got.has_value()) << c.typed;
    } else {
        // ASSERT stops this case before the optional is dereferenced on the next line when
        // normaliseProfile wrongly refused the input.
        ASSERT_TRUE(got.has_value()) << c.typed;
        EXPECT_EQ(got->toStdString(), c.stored);
    }
}

// The rows show these rules. Empty input stores the code "40". Leading zeros are dropped, so "040"
// gives "40" and "085" (wide) gives "85". Inner spaces, signs and words are refused. "9", "36" and
// "60" are refused without wide. "9", "36", "100" and "171" are refused even with wide.
INSTANTIATE_TEST_SUITE_P(Table, ProfileEntryTest,
                         ::testing::Values(ProfileCase{"", false, "40"}, ProfileCase{"040", false, "40"},
                                           ProfileCase{"40", false, "40"}, ProfileCase{"0", false, "0"},
                                           ProfileCase{"8", false, "8"}, ProfileCase{"35", false, "35"},
                                           ProfileCase{"51", false, "51"}, ProfileCase{"82", false, "82"},
                                           ProfileCase{"90", false, "90"}, ProfileCase{"99", false, "99"},
                                           ProfileCase{"101", false, "101"}, ProfileCase{"170", false, "170"},
                                           ProfileCase{"9", false, nullptr}, ProfileCase{"9", true, nullptr},
                                           ProfileCase{"36", false, nullptr}, ProfileCase{"36", true, nullptr},
                                           ProfileCase{"60", false, nullptr}, ProfileCase{"100", true, nullptr},
                                           ProfileCase{"171", true, nullptr}, ProfileCase{"-1", true, nullptr},
                                           ProfileCase{"word", true, nullptr}, ProfileCase{"4 0", false, nullptr},
                                           ProfileCase{"85", false, nullptr}, ProfileCase{"85", true, "85"},
                                           ProfileCase{"085", true, "85"}));

struct UkmpCase {
    const char* typed;
    // Outcome is checked for every row. The value is compared only when the outcome is Stored.
    UkmpEntry::Outcome outcome;
    double value;
};

class UkmpEntryTest : public ::testing::TestWithParam<UkmpCase> {};

TEST_P(UkmpEntryTest, RoundsToThousandthsAndChecksRange)
{
    const UkmpCase& c = GetParam();
    const UkmpEntry e = parseUkmp(QString::fromUtf8(c.typed));
    EXPECT_EQ(e.outcome, c.outcome) << c.typed;
    if (c.outcome == UkmpEntry::Outcome::Stored) {
        // EXPECT_DOUBLE_EQ allows a few ulps, so the stored value rounded to thousandths can be
        // compared with a decimal literal such as 0.124.
        EXPECT_DOUBLE_EQ(e.value, c.value) << c.typed;
    }
}

using O = UkmpEntry::Outcome;
// "0.1234" stores 0.123, "0.1235" stores 0.124 and "0.1225" stores 0.122. The range is judged on
// the rounded value: "0.0995" stores 0.1 and "1.0005" stores 1.0, while "0.09" and "1.0006" are
// OutOfRange. A leading point (".5") parses, but a decimal comma ("0,5") is NotANumber, as is
// empty input.
INSTANTIATE_TEST_SUITE_P(Table, UkmpEntryTest,
                         ::testing::Values(UkmpCase{"0.1", O::Stored, 0.1}, UkmpCase{"1", O::Stored, 1.0},
                                           UkmpCase{"0.1234", O::Stored, 0.123}, UkmpCase{"0.1235", O::Stored, 0.124},
                                           UkmpCase{"0.1225", O::Stored, 0.122}, UkmpCase{"1.0005", O::Stored, 1.0},
                                           UkmpCase{"0.0995", O::Stored, 0.1}, UkmpCase{".5", O::Stored, 0.5},
                                           UkmpCase{"0.09", O::OutOfRange, 0}, UkmpCase{"1.2", O::OutOfRange, 0},
                                           UkmpCase{"1.0006", O::OutOfRange, 0}, UkmpCase{"-0.5", O::OutOfRange, 0},
                                           UkmpCase{"word", O::NotANumber, 0}, UkmpCase{"", O::NotANumber, 0},
                                           UkmpCase{"0,5", O::NotANumber, 0}));

// The rows show outer whitespace, including tab and CR LF, being trimmed and inner spaces being
// removed. Upper-casing also covers Cyrillic, so "с" becomes "С". Blank input stores an empty
// string.
TEST(CodeEntry, TrimsUpperCasesAndDropsInnerSpaces)
{
    const struct {
        const char* typed;
        const char* stored;
    } cases[] = {
        {"  j 18 .0  ", "J18.0"}, {"\tс 01\r\n", "С01"}, {"a00.1", "A00.1"}, {"   ", ""}, {"", ""},
        {"a16.20. 001", "A16.20.001"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(normaliseCode(QString::fromUtf8(c.typed)), QString::fromUtf8(c.stored)) << c.typed;
}

TEST(DateEntry, AcceptsOnlyRealDatesWithPoints)
{
    // Day and month may have one digit ("1.2.2024"). The year must have four digits and the
    // separator must be a point.
    EXPECT_EQ(parseTypedDate(QStringLiteral("12.01.2024")), QDate(2024, 1, 12));
    EXPECT_EQ(parseTypedDate(QStringLiteral("29.02.2024")), QDate(2024, 2, 29));
    EXPECT_EQ(parseTypedDate(QStringLiteral("1.2.2024")), QDate(2024, 2, 1));
    // Impossible dates are refused, such as 31 February and 29 February of a non-leap year. So are
    // a partly filled mask ("20__"), a two-digit year, slashes and month 13.
    for (const char* bad : {"31.02.2024", "29.02.2023", "", "  .  .    ", "12/01/2024", "12.01.24", "12.13.2024",
                            "12.01.20__", "word"})
        EXPECT_FALSE(parseTypedDate(QString::fromUtf8(bad)).has_value()) << bad;
}

// The third argument is the federal organisation code. VR is 1 only in the row with MES "4011001";
// it is 0 for "1011001" or an empty code. For another organisation there is no value at all, not
// 0.
TEST(VrRule, FederalMesOrganisationOnly)
{
    const QString fed = QStringLiteral("125");
    EXPECT_EQ(vrForMes(fed, QStringLiteral("4011001"), fed), 1);
    EXPECT_EQ(vrForMes(fed, QStringLiteral("1011001"), fed), 0);
    EXPECT_EQ(vrForMes(fed, QString(), fed), 0);
    EXPECT_FALSE(vrForMes(QStringLiteral("001"), QStringLiteral("4011001"), fed).has_value());
}

TEST(BedDays, FromTheTwoDatesWhenInOrder)
{
    const QVariant in(QDate(2024, 1, 10));
    // Bed days are the difference in days: 10 Jan to 12 Jan gives 2, and the same day gives 0.
    EXPECT_EQ(bedDaysFromDates(in, QDate(2024, 1, 12)), 2);
    EXPECT_EQ(bedDaysFromDates(in, QDate(2024, 1, 10)), 0);
    // A discharge before admission, or either date missing, gives no value.
    EXPECT_FALSE(bedDaysFromDates(in, QDate(2024, 1, 9)).has_value());
    EXPECT_FALSE(bedDaysFromDates(in, QVariant()).has_value());
    EXPECT_FALSE(bedDaysFromDates(QVariant(), QDate(2024, 1, 12)).has_value());
}

TEST(ListColumns, CutAfterTwentyCharacters)
{
    const QStringList four = {QStringLiteral("A16.20.001"), QStringLiteral("A16.20.002"), QStringLiteral("A16.20.003"),
                              QStringLiteral("A16.20.004")};
    // A ", " follows each item before the text is cut to 20 characters: "A16.20.001" (10) + ", "
    // (2) + "A16.20.0" (8) = 20.
    EXPECT_EQ(joinListColumn(four), QStringLiteral("A16.20.001, A16.20.0"));
    // A single item keeps its trailing ", ", which shows the separator follows every item, the
    // last one included.
    EXPECT_EQ(joinListColumn({QStringLiteral("J18")}), QStringLiteral("J18, "));
    EXPECT_EQ(joinListColumn({}), QString());
}

}  // namespace
