/*
 * Sets the short-stay coefficient of KSG 1 or KSG 2 of a priced case by the rules of the reference
 * date's era. Before 2021 dated lists and the bed days decide; 2021 uses a fixed list; 2022 adds a
 * reference table; from 2023 the era's ksg_short table, the F and S lists and a dated share of 0.2
 * for list R decide. The code lists are built once, as function-local statics. Dated tables are
 * searched with rowAt. Each public method writes ShortStayKoef or ShortStayKoefKsg2; the pre-2021
 * ones can leave it untouched.
 */
#include "cost/CoefficientLists.h"
#include "platform/DatedRows.h"
#include "cost/KSGCostClass.h"
#include "ksg/KsgClasses.h"

namespace taven {

namespace coef {

namespace {

// codes is taken by value, so the caller's list is not changed; removeAll drops every copy of each
// removed code, and a code not present changes nothing.
QStringList without(QStringList codes, const QStringList& removed)
{
    for (const QString& r : removed)
        codes.removeAll(r);
    return codes;
}

QStringList list2018()
{
    // Only the 2018 era uses this list; the later lists start from list012020 rather than from it.
    return codeTexts({"2", "3", "4", "5", "11", "12", "16", "71", "86", "99", "146", "147", "148", "149", "150", "151",
                    "152", "153", "154", "155", "159", "157", "167", "168", "172", "173", "174", "198", "219", "271",
                    "301", "314", "316", "320", "st02.001", "st02.002", "st02.003", "st02.004", "st02.010",
                    "st02.011", "st03.002", "st05.006", "st05.007", "st05.008", "st05.009", "st05.010", "st05.011",
                    "st13.003", "st15.008", "st15.009", "st16.005"})
         + ksg::codeRun(QStringLiteral("st19."), 27, 36)
         + codeTexts({"st19.038", "st20.005", "st20.006", "st20.010"})
         + ksg::codeRun(QStringLiteral("st21."), 1, 6)
         + codeTexts({"st25.004", "st27.012", "st31.017", "st34.002", "st36.001", "st36.003", "st36.007"});
}

QStringList list012020()
{
    return codeTexts({"st02.001", "st02.002", "st02.003", "st02.004", "st02.010", "st02.011", "st03.002", "st05.006",
                    "st05.007", "st05.008", "st05.009", "st05.010", "st05.011", "st12.010", "st12.011", "st14.002",
                    "st15.008", "st15.009", "st16.005", "st19.007"})
         + ksg::codeRun(QStringLiteral("st19."), 27, 36)
         + codeTexts({"st19.056", "st19.057", "st19.058", "st19.038", "st20.005", "st20.006", "st20.010"})
         + ksg::codeRun(QStringLiteral("st21."), 1, 6)
         + codeTexts({"st25.004", "st27.012", "st30.006", "st30.010", "st30.011", "st30.012", "st31.017", "st30.014",
                    "st32.002", "st32.012", "st32.016", "st34.002", "st36.001", "st36.003"})
         + ksg::codeRun(QStringLiteral("st36.003."), 1, 18)
         + codeTexts({"st36.007", "st36.009", "st36.010", "st36.011"});
}

QStringList list032020()
{
    // March 2020: the January list without five st05 codes, plus the st08 codes, three st19 codes
    // and the two ".2" subcodes.
    return without(list012020(), codeTexts({"st05.006", "st05.007", "st05.009", "st05.010", "st05.011"}))
         + codeTexts({"st08.001", "st08.002", "st08.003", "st19.059", "st19.060", "st19.061", "st12.008.2",
                    "st12.009.2"});
}

QStringList list2021()
{
    // 2021: the March 2020 list without both st19 runs and the two ".2" subcodes, plus a new st19
    // run and five single st19 codes.
    return without(list032020(), ksg::codeRun(QStringLiteral("st19."), 27, 36) + ksg::codeRun(QStringLiteral("st19."), 56, 61)
                                     + codeTexts({"st12.008.2", "st12.009.2"}))
         + ksg::codeRun(QStringLiteral("st19."), 62, 74)
         + codeTexts({"st19.090", "st19.094", "st19.097", "st19.100", "st19.082"});
}

} // namespace

const KsgCodeList& shortStayFull2018()
{
    // Built on the first call, with initialisation that the language makes thread-safe; later
    // calls return the same object.
    static const KsgCodeList l{"shortStayFull2018", list2018()};
    return l;
}

const KsgCodeList& shortStayFull012020()
{
    static const KsgCodeList l{"shortStayFull012020", list012020()};
    return l;
}

const KsgCodeList& shortStayFull012020Ksg2()
{
    // The KSG-2 list of January 2020 lacks st30.006, so st30.006 as the second KSG gets the
    // surgical or half share, not full payment.
    static const KsgCodeList l{"shortStayFull012020Ksg2", without(list012020(), {QStringLiteral("st30.006")})};
    return l;
}

const KsgCodeList& shortStayFull032020()
{
    static const KsgCodeList l{"shortStayFull032020", list032020()};
    return l;
}

const KsgCodeList& shortStayFull2021()
{
    static const KsgCodeList l{"shortStayFull2021", list2021()};
    return l;
}

const KsgCodeList& shortStayFull2022()
{
    static const KsgCodeList l{"shortStayFull2022",
                               {"st36.009", "st36.011", "st36.013", "st36.014", "st36.015", "st36.016"}};
    return l;
}

const KsgCodeList& shortStayRehabR()
{
    static const KsgCodeList l{"shortStayRehabR",
                               codeTexts({"st37.001.1", "st37.002.1", "st37.003.1", "st37.001.2", "st37.002.2",
                                        "st37.003.2"})
                                   + ksg::codeRun(QStringLiteral("st37."), 4, 23)};
    return l;
}

const KsgCodeList& shortStayFullF()
{
    static const KsgCodeList l{"shortStayFullF", codeTexts({"st19.038", "st08.001", "st08.002", "st08.003"})
                                                     + ksg::codeRun(QStringLiteral("st19."), 125, 143)
                                                     + codeTexts({"st19.094", "st19.097", "st19.100"})
                                                     + ksg::codeRun(QStringLiteral("st36."), 28, 47)};
    return l;
}

const KsgCodeList& shortStayFullS()
{
    static const KsgCodeList l{"shortStayFullS",
                               {"st36.009", "st36.010", "st36.011", "st36.013", "st36.014", "st36.015", "st36.016"}};
    return l;
}

std::span<const ShortStayShareStep> shortStaySharesFrom2023()
{
    // Dated rows for rowAt. The year-0 row has no list, so before 1 April 2023 every non-surgical
    // KSG gets 0.5; from that day the codes of shortStayRehabR get 0.2. The texts only describe
    // each row.
    static constexpr ShortStayShareStep steps[] = {
        {0, 0, 0, "0.5 for every KSG", nullptr},
        {2023, 4, 1, "list R at 0.2, else 0.5", shortStayRehabR},
    };
    return steps;
}

} // namespace coef

namespace {

const Decimal One{1};

// The share of a short stay not in a full-payment list: surgical 0.8 (0.9
// in 2018-2019), else 0.5.
Decimal surgicalOrHalf(int surgical, const char* surgicalShare = "0.8")
{
    // Only 1 counts as surgical; any other value, 2 included, gets 0.5. Example: surgical 1 with
    // the 2018 share "0.9" gives 0.9.
    return surgical == 1 ? Decimal::parse(surgicalShare) : Decimal::parse("0.5");
}

// From 2023: surgical 0.8, else the share in force at the date.
Decimal shareFrom2023(const QString& ksg, const QDate& date, int surgical)
{
    // The surgical test comes before the date lookup, so a surgical case of list R still gets 0.8,
    // not 0.2.
    if (surgical == 1)
        return Decimal::parse("0.8");
    const coef::ShortStayShareStep& step = rowAt(coef::shortStaySharesFrom2023(), date);
    // The null test covers the year-0 row. Example: st37.001.1, non-surgical, gives 0.2 on
    // 2023-05-01 and 0.5 on 2023-03-31.
    if (step.atOneFifth && step.atOneFifth().contains(ksg))
        return Decimal::parse("0.2");
    return Decimal::parse("0.5");
}

Decimal koefFrom2023(CostReference& reference, CostCodeTable table, const QString& ksg, const QDate& date,
                     int surgical, int rezobr)
{
    // The table is read before the list tests, so a failed read throws even for a KSG that the F
    // or S list would pay in full.
    const bool listed = reference.listed(table, ksg);
    // Paid in full (1) for a KSG in the F or S list, or for rezobr 101 or 109 with the KSG in the
    // era's ksg_short table; otherwise the share.
    if (coef::shortStayFullF().contains(ksg) || ((rezobr == 101 || rezobr == 109) && listed)
        || coef::shortStayFullS().contains(ksg))
        return One;
    return shareFrom2023(ksg, date, surgical);
}

Decimal koefKsg2From2023(CostReference& reference, CostCodeTable table, const QString& ksg2, const QDate& date,
                         int surgical, const QString& ksg1)
{
    const bool listed = reference.listed(table, ksg2);
    // For KSG 2 the ksg_short table counts only when KSG 1 is an st37 code; st02.001 following
    // st02.003 or st02.004 is also paid in full.
    if (coef::shortStayFullF().contains(ksg2) || (ksg1.left(4) == QLatin1String("st37") && listed)
        || coef::shortStayFullS().contains(ksg2)
        || (ksg2 == QLatin1String("st02.001")
            && (ksg1 == QLatin1String("st02.003") || ksg1 == QLatin1String("st02.004"))))
        return One;
    return shareFrom2023(ksg2, date, surgical);
}

Decimal koef2022(CostReference& reference, const QString& ksg, int surgical)
{
    // 2022: in the KsgShort2022 table or in the 2022 list gives 1, else 0.8 for surgical and 0.5
    // otherwise.
    if (reference.listed(CostCodeTable::KsgShort2022, ksg) || coef::shortStayFull2022().contains(ksg))
        return One;
    return surgicalOrHalf(surgical);
}

Decimal koef2021(const QString& ksg, int surgical)
{
    // 2021 reads no reference table: membership in the 2021 list alone gives 1.
    return coef::shortStayFull2021().contains(ksg) ? One : surgicalOrHalf(surgical);
}

// The lists before 2021 by the reference date: the KSGs paid in full (KSG 1
// and KSG 2) and the surgical share; none before 2018.
struct ListsBefore2021 {
    // The field names year, month and day are the ones rowAt and firstDayOf read.
    int year, month, day;
    const KsgCodeList& (*ksg1)();  // null: the coefficient is left as it is
    const KsgCodeList& (*ksg2)();
    const char* surgicalShare;
};

// The rows are in date order, as rowAt requires. Example: 2020-02-15 falls in the 2020-01-01 row
// (share 0.8, a separate KSG-2 list); 2019-12-31 falls in the 2018 row (share 0.9).
constexpr ListsBefore2021 listsBefore2021[] = {
    {0, 0, 0, nullptr, nullptr, nullptr},
    {2018, 1, 1, coef::shortStayFull2018, coef::shortStayFull2018, "0.9"},
    {2020, 1, 1, coef::shortStayFull012020, coef::shortStayFull012020Ksg2, "0.8"},
    {2020, 3, 1, coef::shortStayFull032020, coef::shortStayFull032020, "0.8"},
};

// Before 2021 (nKsg 1 or 2); none before 2018 (the coefficient is left as it is).
std::optional<Decimal> koef2020(int nKsg, const QString& ksg, int days, const QDate& date, int surgical)
{
    // More than three bed days gives 1 before the date lookup, so this holds even for dates before
    // 2018.
    if (days > 3)
        return One;
    const ListsBefore2021& lists = rowAt(std::span<const ListsBefore2021>(listsBefore2021), date);
    // A date that is not valid also reaches the year-0 row, so the coefficient is left as it is.
    if (!lists.ksg1)
        return std::nullopt;
    // Any nKsg other than 1 takes the KSG-2 list.
    const KsgCodeList& full = nKsg == 1 ? lists.ksg1() : lists.ksg2();
    return full.contains(ksg) ? One : surgicalOrHalf(surgical, lists.surgicalShare);
}

} // namespace

// The unnamed int is the bed days; the era's rules do not use it.
void KSGCostClass::GetShortStayKoef2024(CostReference& reference, const QString& ksg, int, const QDate& date,
                                        int surgical, int rezobr)
{
    ShortStayKoef = koefFrom2023(reference, CostCodeTable::KsgShort2024, ksg, date, surgical, rezobr);
}

void KSGCostClass::GetShortStayKoef2024Ksg2(CostReference& reference, const QString& ksg2, int, const QDate& date,
                                            int surgical, const QString& ksg1)
{
    ShortStayKoefKsg2 = koefKsg2From2023(reference, CostCodeTable::KsgShort2024, ksg2, date, surgical, ksg1);
}

void KSGCostClass::GetShortStayKoef2023(CostReference& reference, const QString& ksg, int, const QDate& date,
                                        int surgical, int rezobr)
{
    ShortStayKoef = koefFrom2023(reference, CostCodeTable::KsgShort2023, ksg, date, surgical, rezobr);
}

void KSGCostClass::GetShortStayKoef2023Ksg2(CostReference& reference, const QString& ksg2, int, const QDate& date,
                                            int surgical, const QString& ksg1)
{
    ShortStayKoefKsg2 = koefKsg2From2023(reference, CostCodeTable::KsgShort2023, ksg2, date, surgical, ksg1);
}

void KSGCostClass::GetShortStayKoef2022(CostReference& reference, const QString& ksg, int, const QDate&,
                                        int surgical)
{
    ShortStayKoef = koef2022(reference, ksg, surgical);
}

void KSGCostClass::GetShortStayKoef2022Ksg2(CostReference& reference, const QString& ksg2, int, const QDate&,
                                            int surgical)
{
    ShortStayKoefKsg2 = koef2022(reference, ksg2, surgical);
}

void KSGCostClass::GetShortStayKoef2021(const QString& ksg, int, const QDate&, int surgical)
{
    ShortStayKoef = koef2021(ksg, surgical);
}

void KSGCostClass::GetShortStayKoef2021Ksg2(const QString& ksg2, int, const QDate&, int surgical)
{
    ShortStayKoefKsg2 = koef2021(ksg2, surgical);
}

void KSGCostClass::GetShortStayKoef2020(const QString& ksg, int days, const QDate& date, int surgical)
{
    // When koef2020 gives nothing, ShortStayKoef keeps whatever value it already held.
    if (const auto k = koef2020(1, ksg, days, date, surgical))
        ShortStayKoef = *k;
}

void KSGCostClass::GetShortStayKoef2020Ksg2(const QString& ksg2, int days, const QDate& date, int surgical)
{
    if (const auto k = koef2020(2, ksg2, days, date, surgical))
        ShortStayKoefKsg2 = *k;
}

} // namespace taven
