/*
 * Gives KSGCostClass the specific coefficient of a KSG code at a date, from a fixed table of dated
 * windows held in the code. GetSpecificKoef and GetSpecificKoefKsg2 both go through specificKoef,
 * which decides by the date whether there is no value, 1.0, or a window's value. The member is
 * assigned only when a value comes back, so before the table's years it keeps whatever it already
 * held. Windows are searched in table order, the first match wins, and each window's side limits
 * it to KSG 1, KSG 2 or both.
 */
#include "cost/KSGCostClass.h"
#include "ksg/KsgClasses.h"

namespace taven {

namespace {

// Which KSG of the case a row of the table prices.
enum class SpecificSide { Both, Ksg1Only, Ksg2Only };

// A specific coefficient of some KSG codes from `begin` to `end`, both
// included. Windows of one code never overlap on one side.
struct SpecificWindow {
    // Compared by exact text with QStringList::contains, so the code passed in must match a listed
    // entry character for character.
    QStringList codes;
    Decimal value;
    QDate begin, end;
    // Both matches either KSG. Ksg1Only is skipped when pricing KSG 2, and Ksg2Only is skipped
    // when pricing KSG 1.
    SpecificSide side = SpecificSide::Both;
};

// The years the table covers: inside them an unlisted code is priced at 1.0;
// KSG 2 joins the table from March 2020.
const QDate TableBegin(2020, 1, 1);
const QDate TableBeginKsg2(2020, 3, 1);
const QDate TableEnd(2024, 12, 31);

// Each coefficient is written as its decimal text and parsed once, when the table is built.
SpecificWindow window(QStringList codes, const char* value, QDate begin, QDate end,
                      SpecificSide side = SpecificSide::Both)
{
    return {std::move(codes), Decimal::parse(value), begin, end, side};
}

const std::vector<SpecificWindow>& specificTable()
{
    using D = QDate;
    // Built once, on the first call, as a function-local static. Example for st12.019 in the first
    // half of 2021: as KSG 1 no window covers the date, so the result is 1.0; as KSG 2 the
    // Ksg2Only row covers the whole year, so the result is 0.8.
    static const std::vector<SpecificWindow> table = {
        window(codeTexts({"st02.001", "st02.003"}), "1.2", D(2023, 6, 1), D(2024, 12, 31)),
        window(codeTexts({"st02.004"}), "1.1", D(2023, 6, 1), D(2024, 12, 31)),
        window(codeTexts({"st11.001"}), "1.2", D(2022, 1, 1), D(2024, 12, 31)),
        window(codeTexts({"st12.001"}), "0.8", D(2022, 1, 1), D(2022, 8, 31)),
        window(codeTexts({"st12.002"}), "0.8", D(2022, 1, 1), D(2023, 5, 31)),
        window(codeTexts({"st12.002"}), "1.1", D(2023, 6, 1), D(2024, 12, 31)),
        window(codeTexts({"st12.008"}), "1.4", D(2023, 6, 1), D(2024, 12, 31)),
        window(codeTexts({"st12.010", "st12.011"}), "1.2", D(2023, 6, 1), D(2024, 12, 31)),
        window(codeTexts({"st12.015", "st12.016"}), "0.8", D(2022, 4, 1), D(2024, 12, 31)),
        window(codeTexts({"st12.019"}), "0.8", D(2021, 7, 1), D(2021, 12, 31), SpecificSide::Ksg1Only),
        window(codeTexts({"st12.019"}), "0.8", D(2021, 1, 1), D(2021, 12, 31), SpecificSide::Ksg2Only),
        window(codeTexts({"st12.019"}), "0.8", D(2022, 4, 1), D(2024, 12, 31)),
        window(codeTexts({"st13.008"}), "1.02", D(2022, 4, 1), D(2024, 12, 31)),
        window(codeTexts({"st15.010"}), "1.2", D(2022, 1, 1), D(2024, 12, 31)),
        window(codeTexts({"st15.017"}), "1.2", D(2023, 6, 1), D(2024, 12, 31)),
        window(codeTexts({"st16.002"}), "1.1", D(2022, 4, 1), D(2024, 12, 31)),
        window(codeTexts({"st16.005"}), "1.2", D(2022, 1, 1), D(2024, 12, 31)),
        window(codeTexts({"st20.006", "st20.007", "st20.008", "st20.009"}), "1.2", D(2023, 6, 1), D(2023, 9, 30)),
        window(codeTexts({"st20.006", "st20.007", "st20.008", "st20.009"}), "1.35", D(2023, 10, 1), D(2024, 12, 31)),
        window(codeTexts({"st21.001", "st21.002", "st21.003", "st21.007", "st21.008"}), "0.8", D(2020, 1, 1),
               D(2024, 12, 31)),
        window(codeTexts({"st21.004", "st21.006"}), "0.8", D(2021, 1, 1), D(2024, 12, 31)),
        window(codeTexts({"st21.005"}), "0.8", D(2021, 1, 1), D(2022, 12, 31)),
        window(codeTexts({"st22.002"}), "1.2", D(2022, 1, 1), D(2024, 12, 31)),
        window(codeTexts({"st22.004"}), "1.05", D(2020, 1, 1), D(2021, 12, 31)),
        window(codeTexts({"st22.004"}), "1.2", D(2022, 1, 1), D(2024, 12, 31)),
        window(codeTexts({"st23.002"}), "1.03", D(2020, 1, 1), D(2024, 12, 31)),
        window(codeTexts({"st23.004"}), "1.4", D(2022, 9, 1), D(2024, 12, 31)),
        window(codeTexts({"st24.004"}), "1.05", D(2022, 4, 1), D(2024, 12, 31)),
        window(codeTexts({"st25.012"}), "0.9", D(2022, 9, 1), D(2023, 5, 31)),
        window(codeTexts({"st27.005", "st27.006"}), "0.8", D(2021, 1, 1), D(2022, 8, 31)),
        window(codeTexts({"st27.011"}), "1.4", D(2022, 9, 1), D(2024, 12, 31)),
        window(codeTexts({"st29.001"}), "1.05", D(2020, 1, 1), D(2021, 12, 31)),
        window(codeTexts({"st29.002"}), "0.8", D(2020, 1, 1), D(2022, 8, 31)),
        window(codeTexts({"st29.013"}), "1.2", D(2020, 1, 1), D(2024, 12, 31)),
        window(codeTexts({"st31.019"}), "1.2", D(2023, 6, 1), D(2024, 12, 31)),
        window(codeTexts({"st32.002"}), "1.1", D(2023, 10, 1), D(2024, 12, 31)),
        window(codeTexts({"st32.015"}), "1.2", D(2023, 6, 1), D(2024, 12, 31)),
        window(codeTexts({"st35.002"}), "1.4", D(2023, 6, 1), D(2024, 12, 31)),
        window(ksg::codeRun(QStringLiteral("st37."), 4, 26), "0.8", D(2023, 7, 1), D(2024, 12, 31)),
    };
    return table;
}

// The specific coefficient of a code at the date; none before the table's
// years (the coefficient is left as it is). After them there is no specific
// coefficient: 1.0, so that a KSG 2 priced by the last rules keeps its
// tariff.
std::optional<Decimal> specificKoef(const QString& ksg, const QDate& date, bool ksg2)
{
    // KSG 2 starts later. At a date in February 2020, KSG 2 gets no value and its member is left
    // alone, while KSG 1 already gets 1.0 or a window's value.
    if (!date.isValid() || date < (ksg2 ? TableBeginKsg2 : TableBegin))
        return std::nullopt;
    // Past the table's last day every code gets 1.0, whatever windows it had.
    if (date > TableEnd)
        return Decimal(1);
    // Naming the opposite side's only-rows lets one loop serve both KSGs.
    const SpecificSide excluded = ksg2 ? SpecificSide::Ksg1Only : SpecificSide::Ksg2Only;
    for (const SpecificWindow& w : specificTable())
        if (w.side != excluded && w.begin <= date && date <= w.end && w.codes.contains(ksg))
            return w.value;
    // Inside the table's years, a code that no window lists is priced at 1.0.
    return Decimal(1);
}

} // namespace

void KSGCostClass::GetSpecificKoef(const QString& ksg, const QDate& date)
{
    // Nothing is assigned when specificKoef returns no value, which happens for an invalid date or
    // a date before the table begins.
    if (const auto k = specificKoef(ksg, date, false))
        SpecificKoef = *k;
}

void KSGCostClass::GetSpecificKoefKsg2(const QString& ksg, const QDate& date)
{
    if (const auto k = specificKoef(ksg, date, true))
        SpecificKoefKsg2 = *k;
}

} // namespace taven
