/*
 * Prices KSG cases before 2021 from constant tables. levelRows holds one coefficient column per
 * LevelTable, and levelBlocks says which table each routine reads in which date range. baseRates
 * gives the base rate per period, and kfDates gives the date SPR_KSG is read at.
 * GetTariffBefore2021 fills the KSG 1 part and the case row's KSG 2 part. GetTariffBefore2021Ksg2
 * fills the KSG 2 part and, from 2018, keeps a KSG 2 part already held in parts. Before 2016 both
 * read the tariff table instead, and each returns a reason text when the case cannot be priced.
 */
#include "cost/KsgTariffBefore2021.h"

#include "cost/CareLevel.h"
#include "cost/CaseCostRoute.h"
#include "cost/CostEras.h"
#include "cost/CostRounding.h"
#include "cost/KsgTariff.h"

#include <stdexcept>

namespace taven {

namespace {

// Level text and its coefficient in tables A, B, B2, C, D, E, G and T; an
// empty cell: the table does not list the text.
struct LevelRow {
    const char* level;
    // Indexed by static_cast<int>(LevelTable), so the column order must stay A, B, B2, C, D, E, G,
    // T as the enum declares it.
    const char* koef[8];
};

// Level texts are written with one decimal and compared exactly, so "1" matches no row here.
constexpr LevelRow levelRows[] = {
    //        A       B      B2      C       D       E       G       T
    {"1.0", {"0.95", "0.95", "0.95", "0.86", "",     "0.95", "",     "0.9"}},
    {"1.1", {"0.7",  "0.7",  "0.7",  "0.7",  "0.7",  "0.7",  "0.68", "0.8"}},
    {"1.2", {"0.78", "0.87", "0.87", "0.78", "0.79", "0.8",  "0.77", "1.0"}},
    {"1.3", {"1.14", "1.2",  "1.2",  "0.87", "0.88", "1.18", "0.86", ""}},
    {"1.4", {"",     "1.0",  "",     "0.95", "0.97", "",     "0.95", ""}},
    {"1.5", {"",     "1.0",  "",     "1.04", "1.06", "",     "1.04", ""}},
    {"2.0", {"1.1",  "1.1",  "1.1",  "0.92", "",     "1.1",  "1.0",  "1.05"}},
    {"2.1", {"0.9",  "0.9",  "0.9",  "0.75", "0.75", "0.9",  "0.82", "0.9"}},
    {"2.2", {"1.0",  "0.92", "0.92", "0.84", "0.84", "1.0",  "1.02", "1.05"}},
    {"2.3", {"1.25", "1.3",  "1.3",  "0.95", "0.97", "1.3",  "",     "1.2"}},
    {"2.4", {"",     "1.0",  "",     "1.0",  "1.05", "",     "",     ""}},
    {"2.5", {"",     "1.0",  "",     "1.38", "1.38", "",     "1.38", ""}},
    {"3.0", {"1.3",  "1.3",  "1.3",  "1.29", "",     "1.3",  "1.18", "1.25"}},
    {"3.1", {"1.15", "1.1",  "1.1",  "0.94", "0.94", "1.1",  "0.97", "1.1"}},
    {"3.2", {"1.2",  "1.4",  "1.4",  "1.2",  "1.2",  "1.2",  "1.21", "1.3"}},
    {"3.3", {"1.4",  "1.0",  "",     "1.32", "1.32", "1.4",  "",     ""}},
    {"3.4", {"",     "1.0",  "",     "1.4",  "1.4",  "",     "1.4",  ""}},
    {"3.5", {"",     "",     "",     "",     "",     "",     "1.44", ""}},
};

struct DateRange {
    int from, to;  // yyyymmdd, both included
    bool contains(const QDate& d) const
    {
        if (!d.isValid())
            return false;
        // Example: 15 March 2020 becomes 20200315, compared as an integer with the yyyymmdd
        // bounds; an invalid date is in no range.
        const int n = d.year() * 10000 + d.month() * 100 + d.day();
        return from <= n && n <= to;
    }
};

// The open ends of a range: 0 precedes and 99991231 follows every yyyymmdd a valid date gives.
constexpr int Always = 0, Ever = 99991231;

// A block: where it applies, which table it reads, and whether it compares
// the stored level text of KSG 2 instead of the normalised CareLevel.
struct LevelBlock {
    TariffRoutine routine;
    DateRange dates;
    LevelTable table;
    bool storedKsg2Level = false;
};

// In the order they are applied; a later block overrides an earlier one.
constexpr LevelBlock levelBlocks[] = {
    {TariffRoutine::Ksg1, {20210101, Ever}, LevelTable::T},
    {TariffRoutine::Ksg1, {20200101, 20201231}, LevelTable::A},
    {TariffRoutine::Ksg1, {20170301, 20181231}, LevelTable::B},
    {TariffRoutine::Ksg1, {20160601, 20170228}, LevelTable::C},
    {TariffRoutine::Ksg1, {20160401, 20170228}, LevelTable::D},
    {TariffRoutine::Ksg1, {20190101, 20191231}, LevelTable::E},

    {TariffRoutine::Ksg2, {20170301, 20181231}, LevelTable::B},
    {TariffRoutine::Ksg2, {20160601, 20170228}, LevelTable::C},
    {TariffRoutine::Ksg2, {20160401, 20160531}, LevelTable::D},
    {TariffRoutine::Ksg2, {Always, 20160331}, LevelTable::G},
    {TariffRoutine::Ksg2, {20170301, Ever}, LevelTable::G},
    {TariffRoutine::Ksg2, {20170301, 20181231}, LevelTable::B2},
    {TariffRoutine::Ksg2, {20190101, 20191231}, LevelTable::E},
    {TariffRoutine::Ksg2, {20200101, 20201231}, LevelTable::A, true},
    {TariffRoutine::Ksg2, {20210101, Ever}, LevelTable::T, true},
};

struct BaseRate {
    DateRange dates;
    const char* rate;
};

// The ranges run without a gap from 1 January 2016, so every valid date from 2016 finds a rate; no
// earlier date does.
constexpr BaseRate baseRates[] = {
    {{20160101, 20160630}, "21430"},    {{20160701, 20161231}, "18392"},    {{20170101, 20170831}, "18755.7"},
    {{20170901, 20170930}, "19470.43"}, {{20171001, 20171231}, "21545.9"},  {{20180101, 20180831}, "24405.28"},
    {{20180901, 20181231}, "24088.71"}, {{20190101, 20190531}, "25710"},    {{20190601, 20190930}, "24897"},
    {{20191001, 20191231}, "23816"},    {{20200101, 20201231}, "25790"},    {{20210101, Ever}, Rate2021},
};

// The kf look-up dates by the period of the reference date: "x" the
// reference date itself, "-" no look-up, else the date read.
constexpr DateRange kfPeriods[] = {
    {20200401, Ever},     {20200301, 20200331}, {20200101, 20200229}, {20190101, 20191231},
    {20180101, 20181231}, {20170101, 20171231}, {20160101, 20161231},
};

struct KfDates {
    KfLookup lookup;
    const char* date[7];
};

// Each row's cells follow kfPeriods by position. Example: KfLookup::Ksg1 at 10 February 2020 falls
// in the third period and reads SPR_KSG at 2020-01-01; Ksg1Exempt in 2017 reads nothing.
constexpr KfDates kfDates[] = {
    {KfLookup::Ksg1Exempt, {"x", "x", "x", "2019-01-01", "2018-01-01", "-", "-"}},
    {KfLookup::Ksg1, {"2020-04-01", "2020-03-01", "2020-01-01", "2019-01-01", "2018-01-01", "2017-01-01", "2016-01-01"}},
    {KfLookup::Ksg1CaseKsg2, {"x", "x", "x", "2019-01-01", "2018-01-01", "2017-01-01", "2016-01-01"}},
    {KfLookup::Ksg2Exempt, {"x", "x", "x", "x", "2018-01-01", "-", "-"}},
    {KfLookup::Ksg2, {"x", "x", "x", "2019-01-01", "2018-01-01", "2017-01-01", "2016-01-01"}},
    {KfLookup::Ksg2CaseKsg2, {"x", "x", "x", "x", "2018-01-01", "2017-01-01", "2016-01-01"}},
};

const QDate TariffTableUntil{2016, 1, 1};
// These dates are exclusive bounds where compared with <, so 1 January 2018 already prices an
// exempt KSG by kf.
const QDate ExemptSumUntil{2018, 1, 1};
const QDate TextsFrom{2019, 1, 1};
const QDate FallbackSumUntil{2021, 1, 1};
// From 1 March to 31 December 2020, and from 2021, the case row's KSG 2 reads its stored level in
// table A or T; the two ranges never overlap.
constexpr DateRange Ksg2LevelOfA{20200301, 20201231};
constexpr DateRange Ksg2LevelOfT{20210101, Ever};

bool isNone(const QString& ksg)
{
    // Both an empty code and "0" mean there is no second KSG.
    return ksg.isEmpty() || ksg == QLatin1String("0");
}

QString dateText(const QDate& d)
{
    return d.toString(QStringLiteral("dd.MM.yyyy"));
}

// The kf of the KSG by the look-up, and its text; 0 and no text without a row.
struct Kf {
    Decimal value;
    std::optional<QString> text;
};

Kf kfOf(CostReference& reference, KfLookup lookup, const QString& ksg, const QDate& date)
{
    const std::optional<QDate> at = kfLookupDate(lookup, date);
    if (!at)
        return {};
    // A missing look-up date and a missing row give the same result: value 0 and no text, which
    // callers test to tell whether SPR_KSG had a row.
    if (const KsgKfRow* row = reference.kf(ksg, *at))
        return {row->kf, row->kfText};
    return {};
}

Money tariffOf(const Decimal& kf, const Decimal& koef, const Decimal& rate)
{
    // The product is rounded to four places by r4 before it becomes money.
    return cost::r4(kf * koef * rate).toMoney();
}

QString tariffTableReason(const QString& ksg, const QString& level, const QDate& date)
{
    return QStringLiteral("Нет тарифа КСГ %1 для уровня %2 на %3 (таблица SPR_KSG_TAR)").arg(ksg, level, dateText(date));
}

std::optional<QString> noLevelBlock(const QString& ksg, const QDate& date)
{
    return QStringLiteral("Нет коэффициента уровня оказания медицинской помощи для КСГ %1 на %2")
        .arg(ksg, dateText(date));
}

std::optional<QString> levelNotListed(const QString& ksg, const QString& level)
{
    return QStringLiteral("Уровень оказания медицинской помощи \"%1\" не найден в таблице коэффициентов "
                          "уровня (КСГ %2)")
        .arg(level, ksg);
}

} // namespace

std::optional<Decimal> levelTableKoef(LevelTable table, const QString& level)
{
    for (const LevelRow& r : levelRows)
        if (level == QLatin1String(r.level)) {
            const char* k = r.koef[static_cast<int>(table)];
            // An empty cell and an absent level row both give none.
            if (*k == '\0')
                return std::nullopt;
            return Decimal::parse(k);
        }
    return std::nullopt;
}

std::optional<Decimal> baseRateBefore2021(const QDate& date)
{
    for (const BaseRate& r : baseRates)
        if (r.dates.contains(date))
            return Decimal::parse(r.rate);
    return std::nullopt;
}

std::optional<Decimal> blockLevelKoef(TariffRoutine routine, const QString& level, const QString& storedKsg2Level,
                                      const QDate& date)
{
    bool applied = false;
    Decimal koef;
    // Every block of the routine containing the date is visited in array order, and each that
    // lists the text replaces koef, so the last listing block wins. Example: KSG 2 on 1 June 2017
    // visits B, G and B2; for level "1.4" B gives 1.0, G 0.95 and B2 lists nothing, so the result
    // is 0.95.
    for (const LevelBlock& b : levelBlocks) {
        if (b.routine != routine || !b.dates.contains(date))
            continue;
        applied = true;
        if (const auto k = levelTableKoef(b.table, b.storedKsg2Level ? storedKsg2Level : level))
            koef = *k;
    }
    // Applying blocks that list nothing leave koef at its default 0, which callers read as an
    // unlisted level.
    if (!applied)
        return std::nullopt;
    return koef;
}

std::optional<QDate> kfLookupDate(KfLookup lookup, const QDate& reference)
{
    for (const KfDates& row : kfDates) {
        if (row.lookup != lookup)
            continue;
        // The first period containing the reference date decides; a date before 2016 is in none
        // and gives none.
        for (std::size_t i = 0; i < std::size(kfPeriods); ++i) {
            if (!kfPeriods[i].contains(reference))
                continue;
            const QLatin1String cell(row.date[i]);
            if (cell == QLatin1String("-"))
                return std::nullopt;
            if (cell == QLatin1String("x"))
                return reference;
            return QDate::fromString(cell, Qt::ISODate);
        }
        return std::nullopt;
    }
    // Reached only for a look-up without a kfDates row; each of the six KfLookup values has one.
    throw std::logic_error("kf look-up without dates");
}

std::optional<QString> GetTariffBefore2021(TariffBefore2021Reads& reads, KSGCostClass& calculator,
                                           const QString& ksg, MoneyParts& parts, const QDate& date)
{
    const QString level = NormCareLevel(calculator.CareLevel);
    // Before 2016 the parts come from SPR_KSG_TAR rows by st; parts that no returned row names
    // keep what they held on entry.
    if (isBefore(date, TariffTableUntil)) {
        const auto rows = reads.lookups.tariffTable(ksg, level, date);
        if (rows.empty()) {
            parts.clear();
            return tariffTableReason(ksg, level, date);
        }
        for (const KsgTariffTableRow* r : rows) {
            if (r->st == StKsg1)
                parts.ksg1 = r->summa.toMoney();
            else if (r->st == StKsg2)
                parts.ksg2 = r->summa.toMoney();
            else if (r->st == StSupplement)
                parts.supplement = r->summa.toMoney();
        }
        return std::nullopt;
    }

    parts.clear();
    // Has a value here, since every valid date from 2016 is covered by baseRates.
    const Decimal rate = *baseRateBefore2021(date);
    const auto exempt = reads.lookups.exempt(ksg, date);
    Decimal koef;  // an exempt KSG leaves the case row's KSG 2 without one
    // An exempt KSG is priced without a level, at the first exempt row's sum before 2018 and at kf
    // × 1 × rate from 2018. KfText is set only from 2019 and only when a kf row exists.
    if (!exempt.empty()) {
        if (date < ExemptSumUntil) {
            parts.ksg1 = exempt.front()->summa.toMoney();
        } else {
            const Kf kf = kfOf(reads.reference, KfLookup::Ksg1Exempt, ksg, date);
            if (kf.text && date >= TextsFrom)
                calculator.KfText = *kf.text;
            parts.ksg1 = tariffOf(kf.value, Decimal(1), rate);
        }
    } else {
        const std::optional<Decimal> block = blockLevelKoef(TariffRoutine::Ksg1, level, calculator.CareLevelKsg2, date);
        if (!block)
            return noLevelBlock(ksg, date);
        koef = *block;
        const Kf kf = kfOf(reads.reference, KfLookup::Ksg1, ksg, date);
        // A zero coefficient with a kf row means the level text is unlisted. Without a row the KSG
        // is priced 0, unless emptyKfTableReason gives a reason for the look-up date.
        if (kf.text && koef.isZero())
            return levelNotListed(ksg, level);
        if (!kf.text)
            if (const std::optional<QDate> at = kfLookupDate(KfLookup::Ksg1, date))
                if (auto empty = emptyKfTableReason(reads.reference, *at))
                    return empty;
        parts.ksg1 = tariffOf(kf.value, koef, rate);
        if (date >= TextsFrom)
            calculator.LevelKoefText = koef.toText();
    }

    // Only the text "0" ends here with part 2 at 0; any other caseKsg2, empty included, goes on to
    // a kf look-up.
    if (reads.caseKsg2 == QLatin1String("0")) {
        parts.ksg2 = Money();
        return std::nullopt;
    }
    // KSG 2 starts from KSG 1's coefficient, which is 0 for an exempt KSG. In the A and T periods
    // it takes that table's coefficient for the stored CareLevelKsg2 when listed. Example: in 2021
    // a CareLevelKsg2 of "2.3" gives 1.2 from column T.
    Decimal koef2 = koef;
    if (Ksg2LevelOfA.contains(date))
        koef2 = levelTableKoef(LevelTable::A, calculator.CareLevelKsg2).value_or(koef2);
    if (Ksg2LevelOfT.contains(date))
        koef2 = levelTableKoef(LevelTable::T, calculator.CareLevelKsg2).value_or(koef2);
    parts.ksg2 = tariffOf(kfOf(reads.reference, KfLookup::Ksg1CaseKsg2, reads.caseKsg2, date).value, koef2, rate);
    if (date >= TextsFrom)
        calculator.LevelKoefTextKsg2 = koef2.toText();
    return std::nullopt;
}

std::optional<QString> GetTariffBefore2021Ksg2(TariffBefore2021Reads& reads, KSGCostClass& calculator,
                                               const QString& ksg2, MoneyParts& parts, const QDate& date)
{
    const QString level = NormCareLevel(calculator.CareLevel);
    if (isBefore(date, TariffTableUntil)) {
        // A case without a second KSG has nothing to add; a second KSG adds
        // its own KSG part as part 2.
        if (isNone(ksg2))
            return std::nullopt;
        const auto rows = reads.lookups.tariffTable(ksg2, level, date);
        if (rows.empty()) {
            parts.clear();
            return tariffTableReason(ksg2, level, date);
        }
        // Only rows of st StKsg1 are used, and they fill part 2.
        for (const KsgTariffTableRow* r : rows)
            if (r->st == StKsg1)
                parts.ksg2 = r->summa.toMoney();
        return std::nullopt;
    }

    // Parts are not cleared on this path, so a KSG 2 part held on entry survives the checks below.
    const Decimal rate = *baseRateBefore2021(date);
    const auto exempt = reads.lookups.exempt(ksg2, date);
    Decimal koef;
    if (!exempt.empty()) {
        if (date < ExemptSumUntil) {
            parts.ksg2 = exempt.front()->summa.toMoney();
        } else {
            parts.ksg2 = tariffOf(kfOf(reads.reference, KfLookup::Ksg2Exempt, ksg2, date).value, Decimal(1), rate);
            // Before 2021 a zero kf tariff, which is also the result of a missing kf row, falls
            // back to the exempt row's sum.
            if (date < FallbackSumUntil && (parts.ksg2 == Money()))
                parts.ksg2 = exempt.front()->summa.toMoney();
        }
    } else {
        const std::optional<Decimal> block =
            blockLevelKoef(TariffRoutine::Ksg2, level, calculator.CareLevelKsg2, date);
        // Returns with parts as they were on entry.
        if (!block)
            return noLevelBlock(ksg2, date);
        koef = *block;
        // Before 2018 the KSG 2 part is always recomputed. From 2018 it is recomputed only while
        // still 0, and only then is an unlisted level reported.
        if (date < ExemptSumUntil || (parts.ksg2 == Money())) {
            const Kf kf = kfOf(reads.reference, KfLookup::Ksg2, ksg2, date);
            if (kf.text && koef.isZero()) {
                parts.clear();
                return levelNotListed(ksg2, level);
            }
            parts.ksg2 = tariffOf(kf.value, koef, rate);
        }
    }

    if (reads.caseKsg2 == QLatin1String("0")) {
        parts.ksg2 = Money();
        return std::nullopt;
    }
    // KfTextKsg2 is set whenever the case row's KSG 2 has a row, with no 2019 limit. The part is
    // priced from that row only while it is still 0, using koef, which is 0 for an exempt KSG.
    const Kf kf = kfOf(reads.reference, KfLookup::Ksg2CaseKsg2, reads.caseKsg2, date);
    if (kf.text)
        calculator.KfTextKsg2 = *kf.text;
    if ((parts.ksg2 == Money()))
        parts.ksg2 = tariffOf(kf.value, koef, rate);
    return std::nullopt;
}

} // namespace taven
