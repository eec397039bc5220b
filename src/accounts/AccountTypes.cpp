/*
 * Fixed tables of account types by work_status, registry kinds by package caption, the formation
 * list's thirteen entries, the entry each formation command opens on, and the commands that preset
 * the regional fund. Every lookup is a linear search over a constexpr array. A hit returns a
 * pointer into the static table, which stays valid for the whole run; a miss returns null or
 * nullopt. The formation functions read entries by index, so the order of FormationRows is part of
 * their contract.
 */
#include "accounts/AccountTypes.h"

#include <algorithm>
#include <utility>

namespace taven {

namespace {

using G = PayerGroup;

// The group decides isInsuredAccountType. formed marks whether account formation still creates the
// type.
constexpr AccountTypeRow TypeRows[] = {
    {1, "Работающие", G::Insured, false},
    {2, "Неработающие", G::Insured, false},
    {3, "Иногородние(осн.)", G::OutOfRegion, true},
    {4, "Экстренная помощь(осн.)", G::Emergency, true},
    {5, "Застрахованные(осн.)", G::Insured, true},
    {6, "Застрахованные(фед. осн.)", G::Insured, false},
    {7, "Застрахованные(доп.)", G::Insured, false},
    {8, "Застрахованные(сверхбазовые.)", G::Insured, false},
    {9, "Застрахованные(ВМП)", G::Insured, true},
    {66, "Иногородние(фед.)", G::OutOfRegion, false},
    {99, "Иногородние(ВМП)", G::OutOfRegion, true},
    {103, "Иногородние(ЗНО.)", G::OutOfRegion, true},
    {105, "Застрахованные(ЗНО.)", G::Insured, true},
    {999, "Застрахованные(сверхб. прогр ОМС)", G::Insured, true},
    {9999, "Иногородние(сверхб. прогр ОМС)", G::OutOfRegion, true},
    {1003, "Иногородние(отказ)", G::OutOfRegion, true},
    {1004, "Экстренная помощь(отказ)", G::Emergency, false},
    {1005, "Застрахованные(отказ)", G::Insured, true},
    {1103, "Иногородние(отказ ЗНО)", G::OutOfRegion, true},
    {1105, "Застрахованные(отказ ЗНО)", G::Insured, true},
};

// Looked up by exact caption text, so punctuation matters: "Застрахованные(ЗНО.)" gives kind 1,
// variant 1, package 105. Types 1 and 2 have no caption here, so their lookup gives null.
constexpr RegistryKindRow KindRows[] = {
    {"Застрахованные(осн.)", 1, 1, 5},
    {"Застрахованные(фед. осн.)", 1, 6, 5},
    {"Застрахованные(сверхбазовые.)", 1, 8, 5},
    {"Застрахованные(ВМП)", 1, 9, 5},
    {"Застрахованные(сверхб. прогр ОМС)", 1, 999, 5},
    {"Застрахованные(ЗНО.)", 1, 1, 105},
    {"Иногородние(осн.)", 2, 2, 3},
    {"Иногородние(фед.)", 2, 6, 3},
    {"Иногородние(ВМП)", 2, 99, 3},
    {"Иногородние(сверхб. прогр ОМС)", 2, 9999, 3},
    {"Иногородние(ЗНО.)", 2, 2, 103},
    {"Экстренная помощь(осн.)", 3, 3, 4},
    {"Застрахованные(доп.)", 7, 7, 7},
    {"Застрахованные(отказ)", 1005, 1005, 1005},
    {"Иногородние(отказ)", 1002, 1002, 1002},
    {"Экстренная помощь(отказ)", 1003, 1003, 1003},
    {"Иногородние(отказ ЗНО)", 1103, 1103, 1103},
    {"Застрахованные(отказ ЗНО)", 1105, 1105, 1105},
};

// Indexed by entry 0..12. InitialEntries and formationTypeText name entries by index, so moving a
// row changes what those commands open on and which entry gets the extra ")". Entry 9 is
// "Застрахованные(ЗНО)" with code 105.
constexpr FormationTypeEntry FormationRows[FormationTypeCount] = {
    {"Застрахованные(осн.)", 5},
    {"Иногородние(осн.)", 3},
    {"Экстренная помощь(осн.)", 4},
    {"Застрахованные(отказ)", 1005},
    {"Иногородние(отказ)", 1003},
    {"Застрахованные(ВМП)", 9},
    {"Иногородние(ВМП)", 99},
    {"Застрахованные(сверхб. прогр ОМС)", 999},
    {"Иногородние(сверхб. прогр ОМС)", 9999},
    {"Застрахованные(ЗНО)", 105},
    {"Иногородние(ЗНО.)", 103},
    {"Иногородние(отказ ЗНО)", 1103},
    {"Застрахованные(отказ ЗНО)", 1105},
};

// Command -> entry chosen at start. The emergency refusal (1004) has no entry
// of its own and opens on the out-of-region refusal.
constexpr std::pair<int, int> InitialEntries[] = {
    {5, 0}, {3, 1}, {4, 2}, {1005, 3}, {1003, 4}, {1004, 4}, {105, 9}, {103, 10}, {1103, 11}, {1105, 12},
};

// Read by formationPresetsRegionalFund. The same commands make formationTypeText add ")" to entry
// 9.
constexpr int RegionalFundCommands[] = {3, 103, 1003, 1103};

} // namespace

// For entry 9 and command 103 the text becomes "Застрахованные(ЗНО))". Command 5 leaves it
// "Застрахованные(ЗНО)". An entry outside 0..12 gives an empty string.
QString formationTypeText(int entry, int actionCode)
{
    if (entry < 0 || entry >= FormationTypeCount)
        return {};
    QString text = QString::fromUtf8(FormationRows[entry].text);
    if (entry == 9 && formationPresetsRegionalFund(actionCode))
        text += QLatin1Char(')');
    return text;
}

std::optional<int> formationTypeCode(int entry)
{
    if (entry < 0 || entry >= FormationTypeCount)
        return std::nullopt;
    return FormationRows[entry].code;
}

// Command 1004 gives 4, the out-of-region refusal. Command 9 is not listed, so it gives nullopt
// and the shown entry stays.
std::optional<int> formationInitialEntry(int actionCode)
{
    const auto it = std::ranges::find(InitialEntries, actionCode, &std::pair<int, int>::first);
    if (it == std::end(InitialEntries))
        return std::nullopt;
    return it->second;
}

bool formationPresetsRegionalFund(int actionCode)
{
    return std::ranges::find(RegionalFundCommands, actionCode) != std::end(RegionalFundCommands);
}

const AccountTypeRow* accountType(int workStatus)
{
    const auto it = std::ranges::find(TypeRows, workStatus, &AccountTypeRow::code);
    return it == std::end(TypeRows) ? nullptr : &*it;
}

// The match is exact and case-sensitive. Each row's UTF-8 caption is converted before it is
// compared.
const RegistryKindRow* registryKindOfCaption(const QString& caption)
{
    const auto it = std::ranges::find_if(KindRows, [&](const RegistryKindRow& r) {
        return QString::fromUtf8(r.caption) == caption;
    });
    return it == std::end(KindRows) ? nullptr : &*it;
}

// An unknown work_status is not insured.
bool isInsuredAccountType(int workStatus)
{
    const AccountTypeRow* row = accountType(workStatus);
    return row && row->group == PayerGroup::Insured;
}

} // namespace taven
