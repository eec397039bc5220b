/*
 * Answers the KSG calculator's questions about a case from its movements and their lists: the main
 * diagnosis, whether an accompanying diagnosis is on a period's severe-comorbidity list, whether
 * two of the case's services form a combined-surgery pair, and the KSLP share of such pairs.
 * Movements of profile 90 are ignored. Diagnosis lists are gathered across every organisation, but
 * service lists come only from the case's own. Diagnosis codes are matched as text ranges or as
 * fixed prefixes.
 */
#include "cost/KSGCostClass.h"

#include <QSet>

#include <span>

namespace taven {

namespace {

// A range of diagnosis codes compared as texts, both ends included; a range
// of one code matches that code only.
struct MkbRange {
    const char* from;
    const char* to;  // null: the single code `from`

    bool contains(const QString& mkb) const
    {
        const QLatin1String low(from);
        const QLatin1String high(to ? to : from);
        // Compares in case-sensitive text order, so "E11.2" falls between "E10" and "E14.99" but
        // "E15" does not.
        return QString::compare(mkb, low) >= 0 && QString::compare(mkb, high) <= 0;
    }
};

// The ranges end at .99 so that subcodes such as "E14.9" fall inside.
constexpr MkbRange Comorbidity2017[] = {{"E10", "E14.99"}, {"G80", "G80.99"}};
constexpr MkbRange Comorbidity2018[] = {{"E10", "E14.99"}, {"G80", "G80.99"}, {"G35", "G35.99"}, {"Z20.6", nullptr}};
constexpr MkbRange Comorbidity042021[] = {
    {"E10", "E14.99"}, {"G80", "G80.99"}, {"G35", "G35.99"}, {"Z20.6", nullptr}, {"B20", "B24.99"},
    {"D59.5", nullptr}, {"D69.3", nullptr}, {"D84.1", nullptr}, {"E22.8", nullptr}, {"E70.0", nullptr},
    {"E70.1", nullptr}, {"E70.2", nullptr}, {"E71.0", nullptr}, {"E71.1", nullptr}, {"E71.3", nullptr},
    {"E72.1", nullptr}, {"E72.3", nullptr}, {"E74.2", nullptr}, {"E75.2", nullptr}, {"E80.2", nullptr},
    {"E83.0", nullptr}, {"Q78.0", nullptr}, {"I27.0", nullptr}, {"C91.1", nullptr}, {"Z94.0", nullptr},
    {"Z94.1", nullptr}, {"Z94.4", nullptr}, {"Z94.8", nullptr}};
// Holds only the 2022 additions; HasSevereComorbidity checks them together with the April 2021
// list.
constexpr MkbRange Comorbidity2022Added[] = {{"D59.3", nullptr}, {"D61.9", nullptr}, {"D68.2", nullptr},
                                             {"E76.0", nullptr}, {"E76.1", nullptr}, {"E76.2", nullptr},
                                             {"M08.2", nullptr}};

bool inRanges(std::span<const MkbRange> ranges, const QString& mkb)
{
    for (const MkbRange& r : ranges)
        if (r.contains(mkb))
            return true;
    return false;
}

// The list keys of the movements that count: outside profile 90 and, where
// `lpu` is given, of that organisation only.
template <typename Key>
QSet<int> listKeys(const KsgCostCase& c, Key key, const QString* lpu)
{
    // A set, so movements that share a list key add it once.
    QSet<int> keys;
    for (const CostMovement& m : c.movements)
        if (m.priced() && (!lpu || m.lpu == *lpu))
            keys.insert(key(m));
    return keys;
}

// An accompanying diagnosis of the case on the list, its first letter not in
// `excludedLetters`.
template <typename OnList>
bool severeComorbidity(const KsgCostCase& c, OnList onList, const QString& excludedLetters = {})
{
    // lpu is null here, so accompanying diagnoses of any organisation count.
    const QSet<int> keys = listKeys(c, [](const CostMovement& m) { return m.mkbListId; }, nullptr);
    // The isEmpty check keeps front() off an empty code; such a code still has to pass onList.
    for (const CaseListRow& d : c.diagnosisLists)
        if (keys.contains(d.listId) && onList(d.code)
            && (d.code.isEmpty() || !excludedLetters.contains(d.code.front())))
            return true;
    return false;
}

// The service codes of the case's own movements, profile 90 left out.
QSet<QString> caseServices(const KsgCostCase& c)
{
    // Unlike diagnoses, services count only from movements of the case's own organisation.
    const QSet<int> keys = listKeys(c, [](const CostMovement& m) { return m.operListId; }, &c.key.lpu);
    QSet<QString> codes;
    for (const CaseListRow& s : c.serviceLists)
        if (keys.contains(s.listId))
            codes.insert(s.code);
    return codes;
}

// The pairs of the table whose both codes are among the case's services.
std::vector<const SurgeryPairRow*> pairsFound(CostReference& reference, SurgeryPairTable table,
                                              const KsgCostCase& c)
{
    const QSet<QString> services = caseServices(c);
    std::vector<const SurgeryPairRow*> found;
    // With no services, no pair can match, so the reference table is not read.
    if (services.isEmpty())
        return found;
    // A pair matches only when both of its codes are present. Each matching row is returned.
    for (const SurgeryPairRow& p : reference.surgeryPairs(table))
        if (services.contains(p.oper1) && services.contains(p.oper2))
            found.push_back(&p);
    return found;
}

bool hasPair(CostReference& reference, SurgeryPairTable table, const KsgCostCase& c)
{
    return !pairsFound(reference, table, c).empty();
}

bool startsWithAny(const QString& mkb, int length, std::initializer_list<const char*> codes)
{
    // A code shorter than the prefix length can never match.
    if (mkb.size() < length)
        return false;
    const QStringView head = QStringView(mkb).left(length);
    for (const char* code : codes)
        if (head == QLatin1String(code))
            return true;
    return false;
}

} // namespace

Decimal kslpStateShare(int state)
{
    // A fixed decimal share for each state; any other state, including 0, adds nothing.
    switch (state) {
    case 1: return Decimal::parse("0.05");
    case 2: return Decimal::parse("0.47");
    case 3: return Decimal::parse("1.16");
    case 4: return Decimal::parse("2.07");
    case 5: return Decimal::parse("3.49");
    default: return Decimal();
    }
}

void KSGCostClass::GetMainMkb(const KsgCostCase& c)
{
    // The last of the priced movements ordered by date_out, date_in and mkb,
    // a missing date first.
    const auto before = [](const CostMovement& a, const CostMovement& b) {
        // An invalid date maps far below any Julian day, so undated movements sort first and lose
        // to any dated one.
        const auto dateKey = [](const QDate& d) { return d.isValid() ? d.toJulianDay() : qint64(-1) << 40; };
        if (dateKey(a.dateOut) != dateKey(b.dateOut))
            return dateKey(a.dateOut) < dateKey(b.dateOut);
        if (dateKey(a.dateIn) != dateKey(b.dateIn))
            return dateKey(a.dateIn) < dateKey(b.dateIn);
        return QString::compare(a.mkb, b.mkb) < 0;
    };
    const CostMovement* last = nullptr;
    // Ties go to the later movement in the list, since a movement replaces the pick unless it
    // sorts strictly before it.
    for (const CostMovement& m : c.movements)
        if (m.priced() && (!last || !before(m, *last)))
            last = &m;
    // With no priced movement, MainMkb is left empty.
    MainMkb = last ? last->mkb : QString();
}

bool KSGCostClass::HasSevereComorbidity2017(const KsgCostCase& c)
{
    return severeComorbidity(c, [](const QString& mkb) { return inRanges(Comorbidity2017, mkb); });
}

bool KSGCostClass::HasSevereComorbidity2018(const KsgCostCase& c)
{
    return severeComorbidity(c, [](const QString& mkb) { return inRanges(Comorbidity2018, mkb); });
}

bool KSGCostClass::HasSevereComorbidity012021(const KsgCostCase& c)
{
    // The January 2021 list is the 2018 list unchanged.
    return HasSevereComorbidity2018(c);
}

bool KSGCostClass::HasSevereComorbidity042021(const KsgCostCase& c, const QString& excludedLetters)
{
    return severeComorbidity(
        c, [](const QString& mkb) { return inRanges(Comorbidity042021, mkb); }, excludedLetters);
}

bool KSGCostClass::HasSevereComorbidity(const KsgCostCase& c, const QString& excludedLetters)
{
    return severeComorbidity(
        c,
        [](const QString& mkb) { return inRanges(Comorbidity042021, mkb) || inRanges(Comorbidity2022Added, mkb); },
        excludedLetters);
}

bool KSGCostClass::HasCombinedSurgery2017(CostReference& reference, const KsgCostCase& c)
{
    return hasPair(reference, SurgeryPairTable::OperHir, c);
}

bool KSGCostClass::HasCombinedSurgery2020(CostReference& reference, const KsgCostCase& c)
{
    return hasPair(reference, SurgeryPairTable::OperHir2020, c);
}

bool KSGCostClass::HasCombinedSurgery2021(CostReference& reference, const KsgCostCase& c)
{
    return hasPair(reference, SurgeryPairTable::OperHir2021, c);
}

Decimal KSGCostClass::GetCombinedSurgeryKoef(CostReference& reference, const KsgCostCase& c)
{
    QSet<int> states;
    // States are collected in a set, so several pairs of one state add its share once. Example:
    // pairs of states 1 and 3 give 0.05 + 1.16 = 1.21.
    for (const SurgeryPairRow* p : pairsFound(reference, SurgeryPairTable::OperHir2022, c))
        states.insert(p->state);
    Decimal sum;
    for (int state : states)
        sum += kslpStateShare(state);
    return sum;
}

int KSGCostClass::IsComorbidityMkb(const QString& mkb)
{
    // Returns 0 for a listed code and 1 otherwise; an empty code counts as not listed.
    if (mkb.isEmpty())
        return 1;
    // Matches by prefix, not by range. E10–E14, G35, G80 and B20–B24 match on their first three
    // characters and the others on their first five, so "Z94.01" counts as Z94.0.
    const bool listed =
        startsWithAny(mkb, 3, {"E10", "E11", "E12", "E13", "E14", "G35", "G80"})
        || startsWithAny(mkb, 5, {"Z20.6"})
        || startsWithAny(mkb, 3, {"B20", "B21", "B22", "B23", "B24"})
        || startsWithAny(mkb, 5, {"D59.5", "D69.3", "D84.1", "E22.8", "E70.0", "E70.1", "E70.2", "E71.0", "E71.1",
                                  "E71.3", "E72.1", "E72.3", "E74.2", "E75.2", "E80.2", "E83.0", "Q78.0", "I27.0",
                                  "C91.1", "Z94.0", "Z94.1", "Z94.4", "Z94.8"});
    return listed ? 0 : 1;
}

} // namespace taven
