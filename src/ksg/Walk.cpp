/*
 * Regroups a case's KSG and second KSG (KSG2). Depending on the period's walk rules, it either
 * groups the whole stay with one grouper or groups each movement of the case in a set order. While
 * walking, State records the leading movement and sorts each movement's KSG into a first or a
 * second candidate list. finalChoice then picks the best code of each list by coefficient, and
 * promote may move KSG2 into an empty KSG. Calls run in the order RegroupCaseKsg, then wholeStay
 * or walkMovements, then visit once per movement, then finalChoice, then promote. The case's data
 * is read once and shared by every grouper of the walk.
 */
#include "ksg/Walk.h"

#include "data/Dataset.h"
#include "ksg/KsgClasses.h"
#include "ksg/KsgError.h"

#include <QDateTime>
#include <QSet>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace taven {

namespace {

// "0" stands for no KSG in both KSG and KSG2, and ChooseBestKsg adds it as a candidate to every
// list it is given.
const QString kNone = QStringLiteral("0");
const QString kNotBeds = QStringLiteral("90"); // profile 90 takes no part in grouping
// The drug-scheme KSG that ksgApplyDrugSchemeRule refines into the KSG of the drug given.
const QString kDrugKsg = QStringLiteral("st36.003");

const QSet<QString>& pairedTherapyCodes()
{
    static const QSet<QString> codes = ksg::setOf(ksg::codeRun(QStringLiteral("st36."), 9, 11));
    return codes;
}

// Profile-90 movements are left out of the walk order, the COVID checks and the oncology operation
// rule.
bool takesPart(const KsgStoredMovement& m)
{
    return m.row.prof != kNotBeds;
}

// The movements of the case that the walk visits, in the period's order.
std::vector<const KsgStoredMovement*> walkOrder(const KsgCaseData& c, const QString& lpu, KsgWalkRules::Order order)
{
    std::vector<const KsgStoredMovement*> rows;
    // Stored organisation codes carry no trailing blanks, so the case's lpu is trimmed the same
    // way before comparing.
    const QString organisation = ksg::rtrimmed(lpu);
    for (const KsgStoredMovement& m : c.stored)
        if (m.lpu == organisation && takesPart(m))
            rows.push_back(&m);
    // As the database sorts: a null date comes first in an ascending order
    // and last in a descending one.
    auto dateCompare = [](const QDate& a, const QDate& b) {
        return ksgDateBefore(a, b) ? -1 : ksgDateBefore(b, a) ? 1 : 0;
    };
    auto meslCompare = [](const KsgStoredMovement& a, const KsgStoredMovement& b) {
        // A null mesl sorts before any text, and two nulls compare equal.
        if (a.meslNull || b.meslNull)
            return a.meslNull == b.meslNull ? 0 : a.meslNull ? -1 : 1;
        return a.mesl.compare(b.mesl);
    };
    switch (order) {
    case KsgWalkRules::Order::Stored:
        break;
    case KsgWalkRules::Order::LatestDischarge:
        // date_out desc, date_in desc, prof
        std::stable_sort(rows.begin(), rows.end(), [&](const KsgStoredMovement* a, const KsgStoredMovement* b) {
            // For example, a movement with a later date_out comes first; on equal dates_out, the
            // later date_in comes first; after that, the lower profile comes first.
            if (const int c = dateCompare(a->row.dateOut, b->row.dateOut))
                return c > 0;
            if (const int c = dateCompare(a->row.dateIn, b->row.dateIn))
                return c > 0;
            return a->row.prof < b->row.prof;
        });
        break;
    case KsgWalkRules::Order::LatestFirst:
        // date_out, date_in, mesl desc; walked from the last row back
        std::stable_sort(rows.begin(), rows.end(), [&](const KsgStoredMovement* a, const KsgStoredMovement* b) {
            if (const int c = dateCompare(a->row.dateOut, b->row.dateOut))
                return c < 0;
            if (const int c = dateCompare(a->row.dateIn, b->row.dateIn))
                return c < 0;
            return meslCompare(*a, *b) > 0;
        });
        // The rows are sorted ascending and then reversed, so the latest movement is visited first
        // and rows that compare equal end up in reverse stored order.
        std::reverse(rows.begin(), rows.end());
        break;
    }
    return rows;
}

// An absent or null diagnosis is never an exclusion; otherwise the trimmed code is looked up in
// the SPR_MKB_ISKL ranges.
bool exclusionFlag(KsgReferenceCache& reference, const QVariant& mkb)
{
    if (!mkb.isValid() || mkb.isNull())
        return false;
    return reference.exclusionRanges().contains(ksg::rtrimmed(mkb.toString()));
}

} // namespace

// ---------------------------------------------------------------- rules of the walk

const QSet<QString>& ksgCovidBaseCodes()
{
    // The base codes that ksgCovidSubCodes refines and that KsgBaseCodes filters on.
    static const QSet<QString> codes = {
        QStringLiteral("st23.004"),   QStringLiteral("st12.013"),   QStringLiteral("st12.013.0"),
        QStringLiteral("st12.008"),   QStringLiteral("st12.009"),   QStringLiteral("st12.008.0"),
        QStringLiteral("st12.009.0"), QStringLiteral("st36.004"),
    };
    return codes;
}

// Adds "0" to the codes, then keeps only base codes (Only) or drops them (Without), and lets the
// coefficient table choose. "0" is not a base code, so with Only it is dropped. For example,
// {st12.013, st20.001} with Only leaves just {st12.013}. none is returned when no listed code has
// a qualifying row.
QString ChooseBestKsg(KsgReferenceCache& reference, const QStringList& codes, const std::optional<QDate>& date,
                      KsgBaseCodes filter, const QString& none)
{
    QStringList listed;
    for (const QString& code : codes + QStringList{kNone}) {
        const bool isBase = ksgCovidBaseCodes().contains(code);
        if ((filter == KsgBaseCodes::Only && !isBase) || (filter == KsgBaseCodes::Without && isBase))
            continue;
        listed << code;
    }
    return reference.coefficients().best(listed, date).value_or(none);
}

// With AllFirst, every code goes to the first list. Profile2018 takes a code whose profile matches
// the leader's, or whose class matches when the leader's KSG is not rehabilitation, or any code
// when excluded. ProfileOrClass adds the bars on the leading KSG and on the movement's code, and
// may also let a code equal to the leading KSG join.
bool ksgGoesToFirstList(const KsgSplitRules& split, const QString& movProf, const QString& mkbClass,
                        const QString& code, const QString& leadingProfile, const QString& leadingClass,
                        const QString& leadingKsg, bool excluded)
{
    const bool sameProfile = movProf == leadingProfile;
    const bool sameClass = mkbClass == leadingClass;
    switch (split.kind) {
    case KsgSplitRules::Kind::AllFirst:
        return true;
    case KsgSplitRules::Kind::Profile2018:
        return sameProfile || (sameClass && !split.rehabilitation.contains(leadingKsg)) || excluded;
    case KsgSplitRules::Kind::ProfileOrClass:
        return ((sameProfile || sameClass) && !split.rehabilitation.contains(leadingKsg) &&
                !split.leadingBars.contains(leadingKsg) && !split.movementBars.contains(code)) ||
               excluded || (split.leadingKsgJoins && code == leadingKsg);
    }
    // Reached only for a kind outside the three handled above.
    return false;
}

// Acts only when the grouper's KSG is st36.003, and uses the injections of the movement's drug
// list (key 0 when there is none).
void ksgApplyDrugSchemeRule(KsgGrouper& grouper, KsgReferenceCache& reference, KsgCaseSource& cases,
                            const QVariant& onkSlList, bool fallback)
{
    if (grouper.GetKSG() != kDrugKsg)
        return;
    const int key = onkSlList.isValid() ? ksgListKey(onkSlList) : 0;
    for (const auto& [regnum, count] : cases.drugInjections(key)) {
        // SPR_KSG_LEK numbers the drugs as whole numbers; any other text
        // names none of them.
        bool ok = false;
        const int drug = regnum.trimmed().toInt(&ok);
        if (!ok)
            continue;
        // Every KSG listed for the drug and its injection count is passed to SetKSG, in stored
        // order.
        for (const QString& ksg : reference.drugs().ksgs(drug, count))
            grouper.SetKSG(ksg);
    }
    // When no injection changed the code, the fallback code takes its place.
    if (fallback && grouper.GetKSG() == kDrugKsg)
        grouper.SetKSG(QStringLiteral("st36.003.018"));
}

// Returns nothing for a code that is not a base code. For example, st12.008 with U07.1 in a list
// and a PCR3 scheme gives st12.008.1, and without U07 it gives st12.008.4. st12.008.0 and
// st12.009.0 go by the tests alone and ignore U07.
QStringList ksgCovidSubCodes(const KsgCaseData& c, const QString& b, const KsgCovidRules& rules, bool afterWalk)
{
    if (!ksgCovidBaseCodes().contains(b))
        return {};
    auto u07 = [&] {
        for (const KsgStoredMovement& m : c.stored) {
            // Only movements with a diagnosis list are checked, and U07.1 or U07.2 is looked for
            // among those extra diagnoses.
            if (!takesPart(m) || m.columns.mkbListId.isNull())
                continue;
            const QStringList extras = c.diagnosisLists.value(m.row.mkbListId);
            if (extras.contains(QStringLiteral("U07.1")) || extras.contains(QStringLiteral("U07.2")))
                return true;
        }
        return false;
    };
    auto shPresent = [&](const QStringList& schemes) {
        return std::any_of(c.stored.begin(), c.stored.end(), [&](const KsgStoredMovement& m) {
            return takesPart(m) && !m.columns.sh.isNull() && schemes.contains(ksg::rtrimmed(m.columns.sh.toString()));
        });
    };
    // st12.008 and st12.009 by the tests the movements had.
    auto byTests = [&](const QString& code) {
        QStringList tested = {QStringLiteral("PCR3"), QStringLiteral("Prpn"), QStringLiteral("PCR1+Prpn"),
                              QStringLiteral("PCR2+Prpn")};
        // The PCR+Prpn scheme counts as tested only under the period's rule.
        if (rules.pcrPrpnTest)
            tested << QStringLiteral("PCR+Prpn");
        if (shPresent(tested))
            return code + QStringLiteral(".1");
        if (shPresent({QStringLiteral("PCR1KT/R")}))
            return code + QStringLiteral(".2");
        return code + QStringLiteral(".3");
    };

    if (b == QLatin1String("st12.013") || b == QLatin1String("st12.013.0")) {
        const QString withU07 = b == QLatin1String("st12.013") ? QStringLiteral("st12.013.2")
                                                               : QStringLiteral("st12.013.1");
        const bool u = u07();
        // After the walk, this rule gives one code. Otherwise st12.013.3 is always returned,
        // together with the U07 code when one is found.
        if (afterWalk && rules.oneCodeAfterWalk)
            return {u ? withU07 : QStringLiteral("st12.013.3")};
        return u ? QStringList{QStringLiteral("st12.013.3"), withU07} : QStringList{QStringLiteral("st12.013.3")};
    }
    if (b == QLatin1String("st23.004"))
        return {u07() ? QStringLiteral("st23.004.1") : QStringLiteral("st23.004.2")};
    if (b == QLatin1String("st36.004"))
        return {shPresent({QStringLiteral("PCR")}) ? QStringLiteral("st36.004.1") : QStringLiteral("st36.004.2")};
    // Drops a trailing ".0", so st12.008.0 refines like st12.008.
    const QString code = b.left(8); // st12.008 or st12.009
    if (b.endsWith(QLatin1String(".0")))
        return {byTests(code)};
    return {u07() ? byTests(code) : code + QStringLiteral(".4")};
}

void ksgAppendCovidSubCodes(KsgReferenceCache& reference, const KsgCaseData& c, QStringList& list,
                            const KsgCovidRules& rules, bool afterWalk)
{
    // Takes the best base code of the list without a date. When there is none, base is empty and
    // no sub-codes are added.
    const QString base = ChooseBestKsg(reference, list, std::nullopt, KsgBaseCodes::Only, QString());
    list += ksgCovidSubCodes(c, base, rules, afterWalk);
}

QDate ksgDateOf(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return {};
    // Date and DateTime values are used directly; other values are parsed from the first ten
    // characters of their text, so any trailing time part is ignored.
    switch (value.metaType().id()) {
    case QMetaType::QDate: return value.toDate();
    case QMetaType::QDateTime: return value.toDateTime().date();
    default: break;
    }
    const QString text = value.toString().trimmed();
    // Tried as dd.MM.yyyy first and then as ISO; text that fits neither gives an invalid date.
    QDate d = QDate::fromString(text.left(10), QStringLiteral("dd.MM.yyyy"));
    if (!d.isValid())
        d = QDate::fromString(text.left(10), Qt::ISODate);
    return d;
}

// ---------------------------------------------------------------- the walk

struct KsgCaseWalk::State {
    State(const KsgWalkRules& walk, const KsgCallerWalkRules& rules, KsgPeriod period, const KsgWalkCase& c,
          const QDate& date, KsgEnvironment env, std::shared_ptr<KsgCaseData> data)
        : walk(walk), rules(rules), period(period), c(c), date(date), env(std::move(env)), data(std::move(data))
    {
        // Points the environment at the case read once, so every grouper of the walk reads this
        // data rather than the case source.
        this->env.cases = this->data;
    }

    const KsgWalkRules& walk;
    const KsgCallerWalkRules& rules;
    KsgPeriod period;
    KsgWalkCase c;
    QDate date;
    KsgEnvironment env;                // the run's environment over the case read once
    std::shared_ptr<KsgCaseData> data;

    // Set from the first visited movement that has both a class and a profile, is not profile 90
    // and is not excluded; after that they stay fixed for the case.
    QString leadingClass, leadingProfile, leadingKsg;
    // Recomputed on each visit until a leader is found, then kept as it was for the rest of the
    // walk.
    bool excluded = false;
    QStringList first, second;
    // The obstetric KSG2 of the last delivery movement visited, or "0" when there was none.
    QString obstetric = kNone;
    // The best code of the first list; the paired-therapy rule reads it.
    QString top;
    // Counts the movements grouped; the paired-therapy rule needs more than one.
    int walked = 0;
};

KsgCaseWalk::KsgCaseWalk(KsgEnvironment env, KsgWalkCaller caller, KsgGrouperFactory factory)
    : m_env(std::move(env)), m_caller(caller), m_factory(std::move(factory))
{
    // With no factory given, createGrouper is used.
    if (!m_factory)
        m_factory = createGrouper;
}

const KsgCallerWalkRules& KsgCaseWalk::callerRules(const KsgWalkRules& w) const
{
    return m_caller == KsgWalkCaller::Batch ? w.batch : w.card;
}

std::unique_ptr<KsgGrouper> KsgCaseWalk::makeGrouper(const KsgEnvironment& env, KsgPeriod period,
                                                     const KsgWalkCase& c, const QDate& date) const
{
    // May return null for a period without a grouper, and RegroupCaseKsg relies on that.
    return m_factory(period, env, c.key, date, c.sex);
}

void KsgCaseWalk::noteFailure(const KsgGrouper& g, const QString& where)
{
    // Each failure is prefixed with where it happened: the movement's diagnosis or "stay".
    if (!g.Failure().isEmpty())
        m_failures << where + QStringLiteral(": ") + g.Failure();
}

void KsgCaseWalk::RegroupCaseKsg(const KsgWalkCase& c, const QDate& date, KsgPeriod period, QString& ksg,
                                 QString& ksg2)
{
    if (!m_env.reference || !m_env.cases)
        throw std::logic_error("the movement walk needs the reference data and the case source of its environment");
    // Failures are kept per case; each regrouping starts afresh.
    m_failures.clear();
    // Work on copies, so that a failure leaves the case's values alone.
    QString k = ksg;
    QString k2 = ksg2;
    // A period whose grouper this build lacks is treated like one without.
    if (period != KsgPeriod::None && !makeGrouper(m_env, period, c, date))
        period = KsgPeriod::None;

    // The None row's walk rules serve only promote.
    const KsgWalkRules& w = ksgPeriodRow(period).walk;
    if (period == KsgPeriod::None)
        promote(w, k, k2);
    else if (w.wholeStay)
        wholeStay(c, date, period, k, k2);
    else
        walkMovements(c, date, period, k, k2);
    // Reached only if no step threw, so an exception leaves the caller's values as they were.
    ksg = k;
    ksg2 = k2;
}

void KsgCaseWalk::RegroupCaseKsg(Dataset& pacient, const QDate& date, KsgPeriod period)
{
    const KsgWalkCase c{
        {pacient.value(QStringLiteral("LPU")).toString(), pacient.value(QStringLiteral("INDEF")).toInt()},
        pacient.value(QStringLiteral("SEX")).toInt()};
    const QString oldKsg = pacient.value(QStringLiteral("KSG")).toString();
    const QString oldKsg2 = pacient.value(QStringLiteral("KSG2")).toString();
    QString ksg = oldKsg;
    QString ksg2 = oldKsg2;
    RegroupCaseKsg(c, date, period, ksg, ksg2);
    // The dataset is put into edit and written only when a value changed; it is never posted here.
    if (ksg == oldKsg && ksg2 == oldKsg2)
        return;
    if (!pacient.isEditing())
        pacient.edit();
    pacient.setValue(QStringLiteral("KSG"), ksg);
    pacient.setValue(QStringLiteral("KSG2"), ksg2);
}

void KsgCaseWalk::wholeStay(const KsgWalkCase& c, const QDate& date, KsgPeriod period, QString& ksg, QString& ksg2)
{
    const KsgWalkRules& w = ksgPeriodRow(period).walk;
    KsgEnvironment env = m_env;
    // A copy of the environment with the case read anew, so the grouper sees this case's current
    // data.
    env.cases = m_env.cases->readCase(c.key);
    {
        std::unique_ptr<KsgGrouper> g = makeGrouper(env, period, c, date);
        g->Execute();
        noteFailure(*g, QStringLiteral("stay"));
        ksg = g->GetKSG();
        // The card's save gives a whole stay of 2017 its delivery second KSG
        // or "0"; the batch leaves KSG2 as it is.
        if (callerRules(w).wholeStayObstetric)
            ksg2 = w.deliveryCodes.contains(ksg) ? g->GetObstetricKsg2() : kNone;
    }
    // Promotion runs after the whole-stay grouping as well.
    promote(w, ksg, ksg2);
}

void KsgCaseWalk::walkMovements(const KsgWalkCase& c, const QDate& date, KsgPeriod period, QString& ksg,
                                QString& ksg2)
{
    const KsgWalkRules& w = ksgPeriodRow(period).walk;
    // Some periods promote both before the walk and after the final choice.
    if (w.promoteBeforeWalk)
        promote(w, ksg, ksg2);
    State s(w, callerRules(w), period, c, date, m_env, m_env.cases->readCase(c.key));
    for (const KsgStoredMovement* m : walkOrder(*s.data, c.key.lpu, w.order))
        visit(s, *m);
    finalChoice(s, ksg, ksg2);
    promote(w, ksg, ksg2);
}

void KsgCaseWalk::visit(State& s, const KsgStoredMovement& m)
{
    // A fresh grouper for each movement, fed that movement's stored columns.
    std::unique_ptr<KsgGrouper> g = makeGrouper(s.env, s.period, s.c, s.date);
    g->setMovement(m.columns);
    g->Execute();
    noteFailure(*g, m.row.mkb);
    ++s.walked;

    // The drug rule runs before the code is read, so its refined KSG is the one sorted into a
    // list.
    if (s.walk.drugSchemes)
        ksgApplyDrugSchemeRule(*g, *m_env.reference, *s.data, m.columns.onkSlList, s.rules.drugSchemeFallback);

    const QString code = g->GetKSG();
    const QString mkbClass = g->MkbClass();
    const QString movProf = g->MovProf();

    if (s.rules.split.kind == KsgSplitRules::Kind::AllFirst) {
        s.first << code; // no leading movement: every KSG is a first-KSG candidate
    } else {
        if (s.leadingClass.isEmpty())
            s.excluded = exclusionFlag(*m_env.reference, m.columns.mkb);
        if (s.leadingClass.isEmpty() && s.leadingProfile.isEmpty() && !mkbClass.isEmpty() && !movProf.isEmpty() &&
            movProf != kNotBeds && !s.excluded) {
            s.leadingClass = mkbClass;
            s.leadingProfile = movProf;
            s.leadingKsg = code;
        }
        // A movement whose grouper reports profile 90 goes to neither list.
        if (movProf != kNotBeds) {
            const bool first = ksgGoesToFirstList(s.rules.split, movProf, mkbClass, code, s.leadingProfile,
                                                  s.leadingClass, s.leadingKsg, s.excluded);
            (first ? s.first : s.second) << code;
        }
    }

    // The movement's obstetric KSG2 is kept when its code is a delivery code, replacing any
    // earlier one.
    if (s.walk.deliveryCodes.contains(code))
        s.obstetric = g->GetObstetricKsg2();
    if (s.walk.covidSubCodes)
        ksgAppendCovidSubCodes(*m_env.reference, *s.data, s.first, s.rules.covid, false);
}

void KsgCaseWalk::finalChoice(State& s, QString& ksg, QString& ksg2)
{
    const KsgWalkRules& w = s.walk;
    const KsgCallerWalkRules& r = s.rules;
    const KsgBaseCodes filter = w.withoutBaseCodes ? KsgBaseCodes::Without : KsgBaseCodes::Any;
    auto best = [&](const QStringList& list) { return ChooseBestKsg(*m_env.reference, list, s.date, filter); };

    if (w.final == KsgWalkRules::Final::FirstListOnly) {
        // An empty first list is still chosen from; "0" is then the only candidate unless base
        // codes are filtered out.
        ksg = best(s.first); // also for an empty list
        ksg2 = w.deliveryCodes.contains(ksg) ? s.obstetric : kNone;
        return;
    }

    // With an empty first list, ksg keeps its incoming value and top stays empty.
    if (!s.first.isEmpty()) {
        ksg = best(s.first);
        s.top = ksg;
    }
    // A delivery KSG takes the obstetric code as KSG2, even "0" when the rule allows it.
    if (w.deliveryCodes.contains(ksg) && (r.obstetricEvenNone || s.obstetric != kNone)) {
        ksg2 = s.obstetric;
        return;
    }
    if (w.covidSubCodes)
        ksgAppendCovidSubCodes(*m_env.reference, *s.data, s.second, r.covid, true);
    if (!s.second.isEmpty()) {
        const QString second = best(s.second);
        // A best second code equal to the KSG becomes "0" unless the rule lets the two match.
        ksg2 = r.secondMayEqualKsg || second != ksg ? second : kNone;
        return;
    }
    if (w.final == KsgWalkRules::Final::SecondList) {
        ksg2 = kNone;
        return;
    }
    // A paired therapy KSG of a stay of several movements takes the best
    // other code of the first list as its second.
    if (r.pairedTherapySecond && s.walked > 1 && pairedTherapyCodes().contains(s.top)) {
        // The top code is removed from the first list, and the best remaining code becomes KSG2;
        // it is "0" when it equals the KSG.
        QStringList others = s.first;
        others.removeAll(s.top);
        const QString other = best(others);
        ksg2 = other == ksg ? kNone : other;
        return;
    }
    // Reached only when the second list is empty and no earlier rule has set KSG2.
    oncologyOperationRule(*s.data, ksg, ksg2);
}

void KsgCaseWalk::oncologyOperationRule(const KsgCaseData& c, QString& ksg, QString& ksg2) const
{
    // st19.038 as the KSG never has a second KSG.
    if (ksg == QLatin1String("st19.038")) {
        ksg2 = kNone;
        return;
    }
    // A movement of the case (any organisation) with a tumour diagnosis and
    // the operation A11.12.001.002 in its list.
    const bool operated = std::any_of(c.stored.begin(), c.stored.end(), [&](const KsgStoredMovement& m) {
        // Counts movements of any organisation whose diagnosis falls between C00 and D09.99 and
        // whose operation list holds A11.12.001.002.
        return takesPart(m) && !m.columns.mkb.isNull() && !m.columns.operListId.isNull() &&
               ksg::codeBetween(m.row.mkb, u"C00", u"D09.99") &&
               c.operationLists.value(m.row.operListId).contains(QStringLiteral("A11.12.001.002"));
    });
    if (!operated) {
        ksg2 = kNone;
    } else if (ksg == QLatin1String("st36.012")) {
        ksg = QStringLiteral("st19.038");
        ksg2 = kNone;
    } else {
        ksg2 = QStringLiteral("st19.038");
    }
}

void KsgCaseWalk::promote(const KsgWalkRules& w, QString& ksg, QString& ksg2) const
{
    // The batch moves a second KSG into an empty ("0") KSG; the card does not.
    // An empty second KSG is no KSG and stays where it is.
    if (!w.promotes || !callerRules(w).promotes)
        return;
    if (ksg == kNone && !ksg2.isEmpty() && ksg2 != kNone) {
        ksg = ksg2;
        ksg2 = kNone;
    }
}

void RegroupCaseKsg(const KsgEnvironment& env, const KsgWalkCase& c, const QDate& date, KsgPeriod period,
                    QString& ksg, QString& ksg2, KsgWalkCaller caller)
{
    // A one-off walk for a single case; the failures it records are not returned.
    KsgCaseWalk(env, caller).RegroupCaseKsg(c, date, period, ksg, ksg2);
}

} // namespace taven
