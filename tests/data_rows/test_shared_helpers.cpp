// Organisation filters, case texts and curation-group amounts.

#include "data/SharedHelpers.h"

#include <gtest/gtest.h>

#include <map>

using namespace taven;

namespace {

// Serves keys for buildLpuFilters from a map. Any key not in the map reads back as "error", and
// the cases below show that such a missing key ends the list of included organisations.
auto reader(std::map<QString, QString> keys)
{
    return [keys](const QString& key) {
        const auto it = keys.find(key);
        return it == keys.end() ? QStringLiteral("error") : it->second;
    };
}

// Keys are named "<working code>_<n>" with n counting from 0. Each value found is added to
// lpuFilter, to the "p."-qualified lpuFilterP and to the quoted comma list lpuList.
TEST(LpuFilters, WorkingOrganisationWithIncludedOnes)
{
    const struct {
        std::map<QString, QString> keys;
        const char* filter;
        const char* filterP;
        const char* list;
    } cases[] = {
        {{}, "(lpu='001')", "(p.lpu='001')", "'001'"},
        {{{"001_0", "005"}, {"001_1", "010"}},
         "(lpu='001' or lpu='005' or lpu='010')",
         "(p.lpu='001' or p.lpu='005' or p.lpu='010')",
         "'001','005','010'"},
        // a gap ends the list
        {{{"001_0", "005"}, {"001_2", "010"}}, "(lpu='001' or lpu='005')", "(p.lpu='001' or p.lpu='005')", "'001','005'"},
        // keys of another working organisation do not count
        {{{"002_0", "005"}}, "(lpu='001')", "(p.lpu='001')", "'001'"},
        // a value that is no organisation code never reaches the text
        {{{"001_0", "5' or '1'='1"}, {"001_1", "010"}}, "(lpu='001' or lpu='010')", "(p.lpu='001' or p.lpu='010')",
         "'001','010'"},
    };
    for (const auto& c : cases) {
        // The working code "001" always leads the list. Included codes follow in key order.
        const LpuFilters f = buildLpuFilters(QStringLiteral("001"), reader(c.keys));
        EXPECT_EQ(f.lpuFilter, QString::fromUtf8(c.filter));
        EXPECT_EQ(f.lpuFilterP, QString::fromUtf8(c.filterP));
        EXPECT_EQ(f.lpuList, QString::fromUtf8(c.list));
    }
}

TEST(LpuFilters, RefusedValueIsReportedAndWorkingCodeMustBeNumeric)
{
    // A value with a double quote in it is left out of codes and reported in skipped, so codes
    // holds only "001".
    const LpuFilters f = buildLpuFilters(QStringLiteral("001"), reader({{"001_0", "0\"5"}}));
    EXPECT_EQ(f.skipped, QStringList{QStringLiteral("0\"5")});
    EXPECT_EQ(f.codes, QStringList{QStringLiteral("001")});

    // A working code that is not a plain code is never copied into the text. The filter then
    // compares lpu with an empty literal.
    const LpuFilters bad = buildLpuFilters(QStringLiteral("1' or '1'='1"), reader({}));
    EXPECT_EQ(bad.lpuFilter, QStringLiteral("(lpu='')"));
}

TEST(PacientFilter, SingleOrganisationIsAStringLiteral)
{
    const LpuFilters f = buildLpuFilters(QStringLiteral("001"), reader({{"001_0", "005"}}));
    // With false, the text is the working code alone, padded with spaces. With true, it is
    // lpuFilter with the included organisations.
    EXPECT_EQ(pacientFilterText(false, QStringLiteral("001"), f), QStringLiteral(" lpu='001' "));
    EXPECT_EQ(pacientFilterText(true, QStringLiteral("001"), f), QStringLiteral("(lpu='001' or lpu='005')"));
}

// Serves row fields from a map. An absent field reads as a null QVariant, as a database NULL
// would.
auto row(std::map<QString, QVariant> values)
{
    return [values](const QString& field) {
        const auto it = values.find(field);
        return it == values.end() ? QVariant() : it->second;
    };
}

TEST(PolisText, PolicyAndDocument)
{
    const struct {
        std::map<QString, QVariant> values;
        std::optional<QString> docName;
        const char* text;
    } cases[] = {
        {{{"SERIA", "12"}, {"NUMBER", "345"}}, std::nullopt, "Полис:12  345"},
        {{{"SERIA", "12"}, {"NUMBER", "345"}, {"PSERIA", "4509"}, {"PNUMBER", "123456"}},
         QStringLiteral("Паспорт"),
         "Полис:12  345 Паспорт 4509  123456"},
        {{{"PSERIA", "4509"}, {"PNUMBER", "123456"}}, std::nullopt, " 4509  123456"},
        {{{"NUMBER", "7700"}, {"PNUMBER", "99"}}, std::nullopt, "Полис:  7700   99"},
        {{}, std::nullopt, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(polisText(row(c.values), c.docName), QString::fromUtf8(c.text));
}

TEST(AddressText, PartsInOrderWithTheirSeparators)
{
    const struct {
        std::map<QString, QVariant> values;
        const char* text;
    } cases[] = {
        {{{"PLACE", "Лесной"}, {"HOME", "5"}}, "Лесной ,  д. 5 "},
        {{{"POST_IDX", "162600"}}, "162600"},
        {{{"POST_IDX", "162600"}, {"RAION", "Шекснинский"}}, "162600, Шекснинский р-н"},
        {{{"POST_IDX", "162600"},
          {"RAION", "Шекснинский"},
          {"PLACE", "Шексна"},
          {"STREET", "Мира"},
          {"HOME", "1"},
          {"KORP", "2"},
          {"ROOM", "3"}},
         "162600, Шекснинский р-н, Шексна , Мира ,  д. 1 ,  корп. 2 ,  кв. 3 "},
        {{}, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(addressText(row(c.values)), QString::fromUtf8(c.text));
}

TEST(CaseStatusText, AccountThenErrorNameThenFallback)
{
    // An account number and date win, with the date written as dd.MM.yyyy. Without them the error
    // name is shown. With no error name either, a fixed text is shown.
    EXPECT_EQ(caseStatusText(12, QDate(2024, 3, 5), QStringLiteral("Ошибок нет")),
              QStringLiteral("Запись включена в счет №12 от 05.03.2024"));
    EXPECT_EQ(caseStatusText(QVariant(), QVariant(), QStringLiteral("Ошибок нет")), QStringLiteral("Ошибок нет"));
    EXPECT_EQ(caseStatusText(QVariant(), QVariant(), std::nullopt),
              QStringLiteral("Отсутствует таблица ошибок или вид ошибки"));
}

TEST(KurAmounts, PlannedAmountsOfACurationGroup)
{
    // 10 beds working 330 days, a group with 25 % of the bed days
    const KurAmounts a = kurAmounts(10, 330, 25.0, 100.004, 50.0, 0.0);
    // Bed days of the group are 10 × 330 × 25 % = 825. st9 = 825 × 100.004 = 82503.30, and st10 =
    // 825 × 50 = 41250.00.
    EXPECT_EQ(a.st9.toText(2), QStringLiteral("82503.30"));
    EXPECT_EQ(a.st10.toText(2), QStringLiteral("41250.00"));
    EXPECT_EQ(a.st14.toText(2), QStringLiteral("0.00"));
    // all is the sum of the parts: 82503.30 + 41250.00 + 0.00.
    EXPECT_EQ(a.all.toText(2), QStringLiteral("123753.30"));

    // a half cent rounds away from zero
    EXPECT_EQ(kurAmounts(1, 1, 100.0, 0.005, 0, 0).st9.toText(2), QStringLiteral("0.01"));
    // A null bed count makes the amounts zero.
    EXPECT_EQ(kurAmounts(QVariant(), 330, 25.0, 100.0, 0, 0).all.toText(2), QStringLiteral("0.00"));
}

}  // namespace
