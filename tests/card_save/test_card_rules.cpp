// Rules of the card that need no database: the save checks in order, the
// special-case digits, the case-history number and the other field rules.

#include "card/CardRules.h"

#include <gtest/gtest.h>

using namespace taven;

namespace {

// Converts a UTF-8 literal, so the Cyrillic expected messages and names in this file compare equal
// to the QStrings the card code returns.
QString u(const char* s) { return QString::fromUtf8(s); }

// One row of the save-check table: the values the card holds, the number of the check expected to
// stop the save (0 when every check passes), that check's message and the field the card should
// focus.
struct CheckCase {
    const char* name;
    SaveCheckValues values;
    int check;             // 0: all pass
    const char* message;
    CardFocus focus;
};

// Builds SaveCheckValues in the order refusal flag, result, outcome, refusal reason, MES. The
// texts go through fromLatin1, so only ASCII codes belong in these arguments.
SaveCheckValues vals(bool refusal, const char* rezobr, const char* ishod, const char* otkaz, const char* mesl)
{
    return {refusal, QString::fromLatin1(rezobr), QString::fromLatin1(ishod), QString::fromLatin1(otkaz),
            QString::fromLatin1(mesl)};
}

// Each failing row passes every check before its own. For example, "refusal with empty result" has
// a refusal, an empty result and outcome 302, so checks 1 and 2 find nothing and check 3 stops.
// The two check-7 rows show that an empty reason and a reason of "0" stop alike. The passing rows
// pair a refusal with MES 6400001 and reason 2, and a stay with another MES and reason 0.
const CheckCase kChecks[] = {
    {"refusal with result 1xx", vals(true, "102", "302", "1", "6400001"), 1, "Вы не заполнили результат",
     CardFocus::Rezobr},
    {"refusal with outcome 1xx", vals(true, "302", "101", "1", "6400001"), 2, "Вы не заполнили исход",
     CardFocus::Ishod},
    {"refusal with empty result stops at 3", vals(true, "", "302", "1", "6400001"), 3,
     "Вы не заполнили поле резобр", CardFocus::Rezobr},
    {"empty outcome", vals(false, "102", "", "", "1234567"), 4, "Вы не заполнили поле исход", CardFocus::Ishod},
    {"non-refusal with result 3xx", vals(false, "302", "101", "", "1234567"), 5, "Вы не заполнили результат",
     CardFocus::Rezobr},
    {"non-refusal with outcome 3xx", vals(false, "102", "302", "", "1234567"), 6, "Вы не заполнили исход",
     CardFocus::Ishod},
    {"refusal with reason 0", vals(true, "302", "302", "0", "6400001"), 7,
     "Вы у отказника не указали причину отказа", CardFocus::OtkazCb},
    {"refusal without reason", vals(true, "302", "302", "", "6400001"), 7,
     "Вы у отказника не указали причину отказа", CardFocus::OtkazCb},
    {"reason without refusal", vals(false, "102", "101", "3", "1234567"), 8,
     "Вы указали причину отказа (а у Вас не отказник) удалите причину отказа", CardFocus::OtkazCb},
    {"refusal without the refusal MES", vals(true, "302", "302", "2", "1234567"), 9,
     "Вы не указали МЭС 6400001 у отказника", CardFocus::RefusalBox},
    {"refusal MES without refusal", vals(false, "102", "101", "", "6400001"), 10,
     "У вас не поставили отказник, но при этом у вас указан МЭС 6400001 отказника", CardFocus::RefusalBox},
    {"a refusal passes", vals(true, "302", "302", "2", "6400001"), 0, "", CardFocus::None},
    {"a stay passes", vals(false, "102", "101", "0", "1234567"), 0, "", CardFocus::None},
};

TEST(SaveChecks, EachCheckInOrderWithItsText)
{
    for (const CheckCase& c : kChecks) {
        const auto stop = firstFailedSaveCheck(c.values);
        if (c.check == 0) {
            EXPECT_FALSE(stop.has_value()) << c.name;
            continue;
        }
        // ASSERT rather than EXPECT, because the lines below dereference stop, which must hold a
        // value.
        ASSERT_TRUE(stop.has_value()) << c.name;
        EXPECT_EQ(stop->check, c.check) << c.name;
        EXPECT_EQ(stop->message, u(c.message)) << c.name;
        EXPECT_EQ(stop->focus, c.focus) << c.name;
    }
}

// Read as one digit per condition, the rows expect "1" when both series and number are blank, "2"
// with 10 as the third argument, and "4" when the patronymic is blank. Whitespace-only text counts
// as blank, so the first row yields "124", and a filled row with 1 yields an empty string.
TEST(SaveChecks, SpecialCaseDigits)
{
    EXPECT_EQ(specialCaseDigits(u(" "), QString(), 10, QString()), u("124"));
    EXPECT_EQ(specialCaseDigits(QString(), u("123"), 10, u("  ")), u("24"));
    EXPECT_EQ(specialCaseDigits(u("AB"), u("123"), 1, u("Иванович")), QString());
    EXPECT_EQ(specialCaseDigits(QString(), QString(), 1, u("Иванович")), u("1"));
}

// normalizeNib drops spaces and leading zeros but keeps inner zeros and any other text. So " 00 12
// 3" becomes "123", "  0120 " becomes "120", and "000" becomes empty.
TEST(CardFields, CaseHistoryNumber)
{
    const std::pair<const char*, const char*> cases[] = {
        {" 00 12 3", "123"}, {"000", ""}, {"  0120 ", "120"}, {"А-12/3", "А-12/3"}, {"", ""},
    };
    for (const auto& [typed, stored] : cases)
        EXPECT_EQ(normalizeNib(u(typed)), u(stored)) << typed;

    const QString refused = u("!@#№;$%^:&?*()=<>,'{}[]\"");
    // The size check guards the literal itself, so a character dropped from it fails here instead
    // of quietly shrinking the refused set.
    EXPECT_EQ(refused.size(), 24);
    for (QChar c : refused)
        EXPECT_TRUE(nibCharRefused(c)) << QString(c).toStdString();
    for (QChar c : u("0А-./z\\_|"))
        EXPECT_FALSE(nibCharRefused(c)) << QString(c).toStdString();
}

// padLpuHome pads to three digits and leaves longer or empty codes alone. padLpuDirect pads the
// same way and prefixes the second argument and a "0": "7" gives "56"+"0"+"007" = "560007", and
// "1234" gives "5601234". A six-character code and an empty one come back unchanged.
TEST(CardFields, OrganisationCodes)
{
    EXPECT_EQ(padLpuHome(u("7")), u("007"));
    EXPECT_EQ(padLpuHome(u("1234")), u("1234"));
    EXPECT_EQ(padLpuHome(QString()), QString());
    EXPECT_EQ(padLpuDirect(u("7"), u("56")), u("560007"));
    EXPECT_EQ(padLpuDirect(u("1234"), u("56")), u("5601234"));
    EXPECT_EQ(padLpuDirect(u("123456"), u("56")), u("123456"));
    EXPECT_EQ(padLpuDirect(QString(), u("56")), QString());
}

TEST(CardFields, TalonRepresentativeAndBirthDate)
{
    // An eight-character talon is split 2.2.4 with dots; seven characters stay as typed.
    EXPECT_EQ(rewriteTalon(u("12345678")), u("12.34.5678"));
    EXPECT_EQ(rewriteTalon(u("1234567")), u("1234567"));

    // The first word becomes the upper-cased surname and the second the upper-cased first name.
    // Everything after them, here two words, is joined as the patronymic with its case kept.
    RepresentativeName two = splitRepresentative(u("иванов пётр"));
    EXPECT_EQ(two.fam, u("ИВАНОВ"));
    EXPECT_EQ(two.im, u("ПЁТР"));
    EXPECT_EQ(two.ot, QString());
    RepresentativeName four = splitRepresentative(u("Иванов Пётр Оглы Сергеевич"));
    EXPECT_EQ(four.fam, u("ИВАНОВ"));
    EXPECT_EQ(four.im, u("ПЁТР"));
    EXPECT_EQ(four.ot, u("Оглы Сергеевич"));

    // The earliest allowed date itself is suspicious, the next day is not, and a null date is not
    // flagged.
    const QDate earliest(1890, 1, 1);
    EXPECT_TRUE(birthDateSuspicious(QDate(1890, 1, 1), earliest));
    EXPECT_FALSE(birthDateSuspicious(QDate(1890, 1, 2), earliest));
    EXPECT_FALSE(birthDateSuspicious(QDate(), earliest));
}

// With 1 as the first argument the contingent is offered for a second argument of 0 and not 1.
// With 2 it is the reverse, and 2 and 1 with a third argument of 1 is not offered.
TEST(CardFields, ContingentOfferedBySocialStatus)
{
    EXPECT_TRUE(kontingOffered(1, 0, 5));
    EXPECT_FALSE(kontingOffered(1, 1, 5));
    EXPECT_TRUE(kontingOffered(2, 1, 5));
    EXPECT_FALSE(kontingOffered(2, 0, 5));
    EXPECT_FALSE(kontingOffered(2, 1, 1));
}

}  // namespace

namespace {

TEST(CardFields, TalonValueAndRehabilitationScale)
{
    const struct {
        const char* box;
        const char* stored;  // null: nothing stored
    } talons[] = {{"", nullptr},     {"...", nullptr},  {"  .    .     .   ", nullptr},
                  {"12.3456.78901.234", "12.3456.78901.234"}, {"12.34..", "12.34.."}};
    // A box holding only the dot mask and spaces stores null. A box with any digit stores the text
    // exactly as typed, even the partly filled "12.34..".
    for (const auto& t : talons) {
        const QVariant v = talonValue(u(t.box));
        EXPECT_EQ(v.isNull(), t.stored == nullptr) << t.box;
        if (t.stored) {
            EXPECT_EQ(v.toString(), u(t.stored));
        }
    }
    // The six scale columns in order. A scale is enabled for the value 1, while 0 and a null
    // variant both disable it.
    EXPECT_EQ(rehabilitationScales(),
              QStringList({u("shrm1"), u("shrm2"), u("shrm3"), u("shrm4"), u("shrm5"), u("shrm6")}));
    EXPECT_TRUE(rehabilitationScaleEnabled(1));
    EXPECT_FALSE(rehabilitationScaleEnabled(0));
    EXPECT_FALSE(rehabilitationScaleEnabled(QVariant()));
}

}  // namespace
