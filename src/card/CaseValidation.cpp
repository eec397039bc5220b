// Validation of one stored case: the table of checks, in the order they run,
// and the walk that runs them.

#include "card/CaseChecks.h"

#include "platform/ProgramState.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <tuple>

namespace taven {

namespace {

// Checks that follow the 2020 rules run only when the case's latest discharge falls on or after
// this date; rules2020 makes that test.
const QDate kRules2020(2020, 1, 1);
// refusalReasonWrong demands a reason code only for stored discharge dates from kRefusalCheckFrom
// onward, and referralRefused applies its status-6 list from kRefused6From; kEarliestDate is the
// lower bound for referral and policy start dates.
const QDate kRefusalCheckFrom(2007, 10, 1);
const QDate kRefused6From(2006, 8, 1);
const QDate kEarliestDate(1900, 1, 1);
const QString kRefusalMes = QStringLiteral("6400001");

bool between(int n, int low, int high) { return n >= low && n <= high; }
// An absent optional reads as 0, so every check built on valueOf treats a missing value and a
// stored 0 alike.
int valueOf(const std::optional<int>& v) { return v.value_or(0); }
bool blank(const QString& s) { return s.trimmed().isEmpty(); }

// ---- what several checks derive from the case -------------------------------------

int insurance(const CheckContext& x) { return valueOf(x.record().insurC); }
// Insurance statuses 3 to 5 are the ones whose out-of-region checks run; an absent status reads as
// 0 and is none of them.
bool outOfRegionStatus(const CheckContext& x) { return between(insurance(x), 3, 5); }

// Latest discharge and earliest admission over the stored movements of any
// organisation; invalid when there is none.
QDate latestDischarge(const ValidationCase& c)
{
    // Missing discharge dates are skipped, so a case whose movements all lack one yields an
    // invalid date, and rules2020 then reports false.
    QDate d;
    for (const CaseMovement& m : c.movements)
        if (m.dateOut.isValid() && (!d.isValid() || m.dateOut > d))
            d = m.dateOut;
    return d;
}

// With an organisation given, only movements whose lpu equals it exactly, untrimmed, take part;
// childCareWrong passes the case row's own lpu.
QDate firstAdmission(const ValidationCase& c, const QString* lpu = nullptr)
{
    QDate d;
    for (const CaseMovement& m : c.movements)
        if ((!lpu || m.lpu == *lpu) && m.dateIn.isValid() && (!d.isValid() || m.dateIn < d))
            d = m.dateIn;
    return d;
}

bool rules2020(const ValidationCase& c)
{
    const QDate d = latestDischarge(c);
    return d.isValid() && d >= kRules2020;
}

// An absent code is looked up as 0, so it passes only if 0 is in that list.
bool codeMissing(const CheckContext& x, CodeList list, const std::optional<int>& code)
{
    return !x.source.hasCode(list, valueOf(code));
}

// The out-of-region row; a case without one reads as nulls.
const CaseOutOfRegion& outOfRegion(const CheckContext& x)
{
    // A default-constructed row with empty optionals and strings, so each out-of-region test that
    // needs a value fails when the case has no such row.
    static const CaseOutOfRegion none;
    return x.c.outOfRegion ? *x.c.outOfRegion : none;
}

bool refusalMes(const QString& mes) { return mes.trimmed() == kRefusalMes; }

// ---- checks of the case row ---------------------------------------------------------

bool namesMissing(const CheckContext& x)
{
    // Statuses 3 and 5 need only the surname and first name; every other status also needs the
    // patronymic field, unless the anonymity code is 1.
    const CaseRecord& r = x.record();
    const int insur = insurance(x);
    if (insur == 3 || insur == 5)
        return blank(r.surName) || blank(r.firstName);
    return (blank(r.surName) || blank(r.firstName) || blank(r.lastName)) && valueOf(r.anonymId) != 1;
}

bool birthDateWrong(const CheckContext& x)
{
    // A missing date fails, as does one after today by the machine's clock.
    const QDate b = x.record().bdate;
    return !b.isValid() || b > QDate::currentDate();
}

bool insurerWrong(const CheckContext& x)
{
    return !x.record().company || !x.source.hasCode(CodeList::Insurer, *x.record().company);
}

bool identityDocumentMissing(const CheckContext& x)
{
    // Only statuses 3 and 4 need the series and number of the identity document.
    const int insur = insurance(x);
    return (insur == 3 || insur == 4) && (blank(x.record().pseria) || blank(x.record().pnumber));
}

bool contingentWrong(const CheckContext& x)
{
    // A missing contingent fails for every status; statuses 3 and 5 accept only the listed codes,
    // the rest 1 to 10, so 5 fails under status 3 but passes under status 1.
    const std::optional<int>& konting = x.record().konting;
    if (!konting)
        return true;
    const int insur = insurance(x);
    if (insur == 3 || insur == 5) {
        static const int allowed[] = {1, 2, 3, 4, 7, 10, 11, 12};
        return std::find(std::begin(allowed), std::end(allowed), *konting) == std::end(allowed);
    }
    return !between(*konting, 1, 10);
}

bool residenceOrganisationNotANumber(const CheckContext& x)
{
    // An empty field passes; anything that does not read as a whole number after trimming fails.
    const QString home = x.record().lpuHome.trimmed();
    bool ok = false;
    home.toInt(&ok);
    return !home.isEmpty() && !ok;
}

bool refusalReasonWrong(const CheckContext& x)
{
    // A case is a refusal by effect 6 or by the refusal MES at discharge. A refusal needs a reason
    // from 1 to 6 only when the stored discharge date is valid and not before kRefusalCheckFrom;
    // any other case must carry no reason or 0.
    const CaseRecord& r = x.record();
    const bool refusal = valueOf(r.effect) == 6 || refusalMes(r.outMes);
    if (refusal)
        return r.outDate.isValid() && r.outDate >= kRefusalCheckFrom && !between(valueOf(r.otkaz), 1, 6);
    return valueOf(r.otkaz) != 0;
}

bool childCareWrong(const CheckContext& x)
{
    // The mark may be absent, 0 or 1. With 1, the first admission into the case's own organisation
    // must come before 216 months, that is 18 years, after birth, so an admission exactly 18 years
    // after the birth date already fails.
    const CaseRecord& r = x.record();
    if (r.prM && *r.prM != 0 && *r.prM != 1)
        return true;
    if (valueOf(r.prM) != 1 || !r.bdate.isValid())
        return false;
    const QDate first = firstAdmission(x.c, &r.lpu);
    return first.isValid() && first >= r.bdate.addMonths(216);
}

// A case that is not high-tech needs, without a refusal reason, a KSG other
// than "0" valid at discharge, and with one merely a KSG.
bool ksgMissing(const CheckContext& x)
{
    // Here any movement with a high-tech method, even 0, counts as high-tech and skips the check,
    // whereas highTechCouponWrong needs a method above 0. With a reason present, a KSG of "0"
    // passes and no date check is made.
    const CaseRecord& r = x.record();
    const bool highTech =
        std::any_of(x.c.movements.begin(), x.c.movements.end(), [](const CaseMovement& m) { return m.metodHmp.has_value(); });
    if (highTech)
        return false;
    const bool noReason = !r.otkaz.has_value();
    if (!r.ksg || (*r.ksg == QLatin1String("0") && noReason))
        return true;
    if (!noReason)
        return false;
    return !r.outDate.isValid() || !x.source.ksgValidOn(*r.ksg, r.outDate);
}

bool specialtyKnown(const CheckContext& x, const std::optional<int>& prvs)
{
    return prvs && x.source.hasCode(CodeList::Specialty, *prvs);
}

bool caseSpecialtyWrong(const CheckContext& x)
{
    // Before the 2020 rules this passes; afterwards the case needs an out-of-region row whose
    // specialty is in the specialty list, whatever its insurance status.
    if (!rules2020(x.c))
        return false;
    return !x.c.outOfRegion || !specialtyKnown(x, x.c.outOfRegion->prvs);
}

bool movementSpecialtyWrong(const CheckContext& x)
{
    // Under the 2020 rules each movement's specialty must be present and listed; one bad movement
    // fails the case.
    if (!rules2020(x.c))
        return false;
    return std::any_of(x.c.movements.begin(), x.c.movements.end(),
                       [&x](const CaseMovement& m) { return !specialtyKnown(x, m.prvs); });
}

bool operationOutsideStay(const CheckContext& x)
{
    // The bounds come from all movements of any organisation. A missing operation date fails, and
    // a bound that is itself invalid is not applied. operationDates is filled only under the 2020
    // rules, since loadValidationCase loads it only then.
    if (!rules2020(x.c))
        return false;
    const QDate in = firstAdmission(x.c);
    const QDate out = latestDischarge(x.c);
    return std::any_of(x.c.operationDates.begin(), x.c.operationDates.end(), [&](const QDate& d) {
        return !d.isValid() || (in.isValid() && d < in) || (out.isValid() && d > out);
    });
}

bool referralDateWrong(const CheckContext& x)
{
    // Only form of care 3 under the 2020 rules needs a referral date, which must be valid, not
    // before kEarliestDate and not after the first admission.
    const CaseRecord& r = x.record();
    if (!rules2020(x.c) || valueOf(r.formPom) != 3)
        return false;
    const QDate in = firstAdmission(x.c);
    return !r.nprDate.isValid() || r.nprDate < kEarliestDate || (in.isValid() && r.nprDate > in);
}

bool numberRepeatedInYear(const CheckContext& x)
{
    const CaseRecord& r = x.record();
    // Mode 0 dates the number by first admission, and mode 1 by the stored discharge date, falling
    // back to the latest movement discharge; any other mode skips the check. Without a usable date
    // the current year is used, so mode 0 with no admission dates looks the number up in this
    // year.
    const int mode = x.settings.duplicateCheckMode;
    if (mode != 0 && mode != 1)
        return false;
    QDate basis = mode == 0 ? firstAdmission(x.c) : r.outDate;
    if (mode == 1 && !basis.isValid())
        basis = latestDischarge(x.c);
    const int year = basis.isValid() ? basis.year() : QDate::currentDate().year();
    try {
        return x.source.numberUsedInYear(r.nib, {r.lpu, r.indef},
                                         mode == 0 ? DuplicateBasis::FirstAdmission : DuplicateBasis::Discharge, year);
    } catch (const DataError&) {
        return true;  // a failed look-up fails the check
    }
}

bool bornAfterAdmission(const CheckContext& x)
{
    if (x.c.movements.empty())
        return false;
    // The front movement has the earliest admission, but one without an admission date sorts
    // before all others and makes this check pass.
    const QDate in = x.c.movements.front().dateIn;
    return in.isValid() && x.record().bdate > in;
}

// ---- checks of each movement ---------------------------------------------------------

bool profileUnknown(const CheckContext& x) { return !x.source.hasCode(CodeList::Profile, x.current().prof); }

// Missing dates, a discharge before the admission, or an admission that is
// not the previous movement's discharge.
bool movementDatesWrong(const CheckContext& x)
{
    // This relies on loadValidationCase's order: each admission must equal the discharge of the
    // movement just before it, so stays of 1–5 and 5–9 pass while 1–5 and 6–9 fail.
    const CaseMovement& m = x.current();
    if (!m.dateIn.isValid() || !m.dateOut.isValid() || m.dateOut < m.dateIn)
        return true;
    return x.movement > 0 && m.dateIn != x.c.movements[x.movement - 1].dateOut;
}

bool operationMarkWrong(const CheckContext& x)
{
    // An absent mark reads as 0 and passes; only 0 and 1 are allowed.
    const int oper = valueOf(x.current().oper);
    return oper != 0 && oper != 1;
}

bool diagnosisUnknown(const CheckContext& x)
{
    // A blank diagnosis passes; only a non-blank code missing from the list fails.
    const QString mkb = x.current().mkb.trimmed();
    return !mkb.isEmpty() && !x.source.hasCode(CodeList::Diagnosis, mkb);
}

bool highTechCouponWrong(const CheckContext& x)
{
    // Although it sits in the walk, this looks at every movement and runs once, after the first
    // movement's checks: any method above 0 requires a coupon number of exactly 17 characters
    // after trimming.
    if (!rules2020(x.c))
        return false;
    const bool highTech = std::any_of(x.c.movements.begin(), x.c.movements.end(),
                                      [](const CaseMovement& m) { return valueOf(m.metodHmp) > 0; });
    return highTech && x.record().talNum.trimmed().size() != 17;
}

bool refusalDiseaseKindWrong(const CheckContext& x)
{
    // Under the 2020 rules every movement with the refusal MES needs a disease kind from 1 to 3.
    if (!rules2020(x.c))
        return false;
    return std::any_of(x.c.movements.begin(), x.c.movements.end(), [](const CaseMovement& m) {
        return refusalMes(m.mesl) && (!m.cZab || !between(*m.cZab, 1, 3));
    });
}

// ---- checks after the walk ----------------------------------------------------------

bool refusalOverSeveralMovements(const CheckContext& x)
{
    // A refusal reason above 0 fails once the case has more than one movement; with a single
    // movement, refusalOverSeveralDays requires its admission and discharge to be the same day.
    return valueOf(x.record().otkaz) > 0 && x.c.movements.size() > 1;
}

bool refusalOverSeveralDays(const CheckContext& x)
{
    if (valueOf(x.record().otkaz) <= 0 || x.c.movements.size() != 1)
        return false;
    const CaseMovement& m = x.c.movements.front();
    return m.dateIn != m.dateOut;
}

// An absent form reads as 0 and fails; only 1 to 3 pass.
bool formOfCareWrong(const CheckContext& x) { return !between(valueOf(x.record().formPom), 1, 3); }

bool profile99NotAlone(const CheckContext& x)
{
    if (x.c.movements.empty())
        return false;
    // The organisation is taken from the last movement, the one with the latest admission; profile
    // 99 must then be that organisation's only movement, and movements of other organisations are
    // ignored.
    const QString lpu = x.c.movements.back().lpu;
    int count = 0;
    bool has99 = false;
    for (const CaseMovement& m : x.c.movements) {
        if (m.lpu != lpu)
            continue;
        ++count;
        has99 = has99 || m.prof.trimmed() == QLatin1String("99");
    }
    return has99 && count > 1;
}

bool newbornTooOld(const CheckContext& x)
{
    const CaseRecord& r = x.record();
    if (valueOf(r.konting) != 10 || x.c.movements.empty() || !r.bdate.isValid())
        return false;
    // Contingent 10 fails when the last movement's discharge comes more than three calendar months
    // after birth; a discharge exactly three months after the birth date still passes.
    const QDate out = x.c.movements.back().dateOut;
    return out.isValid() && out > r.bdate.addMonths(3);
}

bool policyMissing(const CheckContext& x)
{
    const CaseRecord& r = x.record();
    // Status 1 needs a document type other than 0 together with a series and number.
    return insurance(x) == 1 && (valueOf(r.doctype) == 0 || blank(r.seria) || blank(r.number));
}

bool newbornDocumentWrong(const CheckContext& x)
{
    const CaseRecord& r = x.record();
    // This fails only for contingent 10 under status 2 with identity document kind 3.
    return valueOf(r.konting) == 10 && insurance(x) == 2 && valueOf(r.pasporttype) == 3;
}

// Out-of-region data (statuses 3, 4 and 5).
template <bool (*Test)(const CheckContext&, const CaseOutOfRegion&)>
bool outOfRegionCheck(const CheckContext& x)
{
    // Each test below runs only for statuses 3 to 5 and receives the case's out-of-region row, or
    // the empty one.
    return outOfRegionStatus(x) && Test(x, outOfRegion(x));
}

bool policyStartMissing(const CheckContext&, const CaseOutOfRegion& o)
{
    // A special-case string containing a 1 or a 2 needs no policy start; otherwise the start must
    // be valid and later than kEarliestDate.
    const QString osSl = o.osSl.trimmed();
    return !osSl.contains(QLatin1Char('1')) && !osSl.contains(QLatin1Char('2')) &&
           (!o.pBegin.isValid() || o.pBegin <= kEarliestDate);
}
bool birthPlaceOrPolicyKindMissing(const CheckContext&, const CaseOutOfRegion& o) { return !o.mr || !o.vpolis; }
bool careKindWrong(const CheckContext&, const CaseOutOfRegion& o)
{
    // Kinds 1–3, 11–14, 21–24 and 31–34 pass; 4, 10, or an absent kind (read as 0) fail.
    const int v = valueOf(o.vidpom);
    return !(between(v, 1, 3) || between(v, 11, 14) || between(v, 21, 24) || between(v, 31, 34));
}
bool newbornWithoutRepresentative(const CheckContext& x, const CaseOutOfRegion& o)
{
    return valueOf(x.record().konting) == 10 && valueOf(o.statusP) == 0;
}
bool territoryWrong(const CheckContext&, const CaseOutOfRegion& o) { return !o.terr || !between(*o.terr, 1, 100); }
// The identity document kind must be 1 or 3 to 25, so 2 and 26 fail, as does an absent kind.
bool identityDocumentKindWrong(const CheckContext& x, const CaseOutOfRegion&)
{
    const std::optional<int>& kind = x.record().pasporttype;
    return !kind || (*kind != 1 && !between(*kind, 3, 25));
}
bool insurerNameMissing(const CheckContext&, const CaseOutOfRegion& o) { return blank(o.company); }
bool representativeStatusWrong(const CheckContext&, const CaseOutOfRegion& o)
{
    return !o.statusP || !between(*o.statusP, 0, 3);
}
bool representativeDataWrong(const CheckContext&, const CaseOutOfRegion& o)
{
    // Status 0 requires name, wP and drP all to be empty, and statuses 1 to 3 require all three;
    // any other status passes here, since representativeStatusWrong runs earlier in the table and
    // fails it.
    const int status = valueOf(o.statusP);
    const bool fio = !blank(o.fio);
    if (status == 0)
        return fio || valueOf(o.wP) > 0 || o.drP.isValid();
    if (between(status, 1, 3))
        return !fio || valueOf(o.wP) == 0 || !o.drP.isValid();
    return false;
}
bool placeCodeWrong(const CheckContext& x, const CaseOutOfRegion&)
{
    // Place codes 1–19, and below street codes 1–14, pass; an absent code fails.
    const std::optional<int>& code = x.record().kodPlace;
    return !code || !between(*code, 1, 19);
}
bool placeMissing(const CheckContext& x, const CaseOutOfRegion&) { return blank(x.record().place); }
bool streetCodeWrong(const CheckContext& x, const CaseOutOfRegion&)
{
    const std::optional<int>& code = x.record().kodStreet;
    return !code || !between(*code, 1, 14);
}
bool streetMissing(const CheckContext& x, const CaseOutOfRegion&)
{
    // Street code 14 is the only code that lets the street name stay blank; an absent code reads
    // as 0 and still needs a street.
    return valueOf(x.record().kodStreet) != 14 && blank(x.record().street);
}
bool specialCasesWrong(const CheckContext&, const CaseOutOfRegion& o)
{
    // A blank string passes; otherwise it may hold at most four characters, each a digit from 1 to
    // 4, so "13" passes, "15" fails and "12341" fails by length.
    const QString osSl = o.osSl.trimmed();
    if (osSl.isEmpty())
        return false;
    return osSl.size() > 4 ||
           std::any_of(osSl.begin(), osSl.end(), [](QChar c) { return c < QLatin1Char('1') || c > QLatin1Char('4'); });
}

// Referrals: status 1 from the refused organisation; status 6 from an
// organisation that may not refer, from one of the refused ones since
// 01.08.2006, or from the refused one.
bool referralRefused(const CheckContext& x)
{
    // Status 1 fails only on a referral of kind 1 or 2 from the configured refused organisation;
    // an empty setting matches nothing. Status 6 with kind 1 to 3 also fails for an organisation
    // missing from the referring list, or for one in the status-6 list when discharge is on or
    // after kRefused6From. Other statuses pass.
    const CaseRecord& r = x.record();
    const int insur = insurance(x);
    const int direct = valueOf(r.directId);
    const QString lpuDirect = r.lpuDirect.trimmed();
    const QString& refused = x.settings.lpuDirectRefused;
    const bool fromRefused = (direct == 1 || direct == 2) && !refused.isEmpty() && lpuDirect == refused;
    if (insur == 1)
        return fromRefused;
    if (insur != 6)
        return false;
    if (between(direct, 1, 3)) {
        if (!x.source.hasCode(CodeList::ReferringOrganisation, lpuDirect))
            return true;
        if (x.settings.lpuDirectRefused6.contains(lpuDirect) && r.outDate.isValid() && r.outDate >= kRefused6From)
            return true;
    }
    return fromRefused;
}

// The message is the fixed text with the offending case-history number appended.
QString badNibMessage(const ValidationCase& c) { return QString::fromUtf8(kBadNibMessage) + c.record.nib; }

using S = CheckScope;

// Checks run in this order and the first failure is the outcome, so the order, not the codes,
// decides which error a case gets. Each contiguous run of EachMovement and AfterFirstMovement
// entries forms one movement walk in validate. The fifth field, given only for the characters
// check, builds that check's message from the case.
const CaseCheck kChecks[] = {
    {1, "payment kind", S::Case, [](const CheckContext& x) { return codeMissing(x, CodeList::PaymentKind, x.record().paytypeId); }},
    {2, "anonymity", S::Case, [](const CheckContext& x) { return codeMissing(x, CodeList::Anonymity, x.record().anonymId); }},
    {3, "names", S::Case, namesMissing},
    {4, "case-history number", S::Case, [](const CheckContext& x) { return blank(x.record().nib); }},
    {114, "case-history number characters", S::Case,
     [](const CheckContext& x) { return !nibCharactersAllowed(x.record().nib); }, badNibMessage},
    {5, "birth date", S::Case, birthDateWrong},
    {6, "sex", S::Case, [](const CheckContext& x) { return codeMissing(x, CodeList::Sex, x.record().sex); }},
    {7, "insurance status", S::Case, [](const CheckContext& x) { return codeMissing(x, CodeList::InsuranceStatus, x.record().insurC); }},
    {8, "social status", S::Case, [](const CheckContext& x) { return codeMissing(x, CodeList::SocialStatus, x.record().socium); }},
    {9, "insurer", S::Case, insurerWrong},
    {11, "identity document", S::Case, identityDocumentMissing},
    {12, "delivery", S::Case, [](const CheckContext& x) { return codeMissing(x, CodeList::Delivery, x.record().delivery); }},
    {13, "hospitalisation", S::Case, [](const CheckContext& x) { return codeMissing(x, CodeList::Hospitalisation, x.record().hospit); }},
    {16, "referral kind", S::Case, [](const CheckContext& x) { return codeMissing(x, CodeList::ReferralKind, x.record().directId); }},
    {19, "contingent", S::Case, contingentWrong},
    {20, "organisation of residence", S::Case, residenceOrganisationNotANumber},
    {53, "refusal reason", S::Case, refusalReasonWrong},
    {54, "child care", S::Case, childCareWrong},
    {86, "KSG", S::Case, ksgMissing},
    {95, "specialty of the case", S::Case, caseSpecialtyWrong},
    {102, "specialty of a movement", S::Case, movementSpecialtyWrong},
    {96, "operation outside the stay", S::Case, operationOutsideStay},
    {100, "referral date", S::Case, referralDateWrong},
    {34, "case-history number in the same year", S::Case, numberRepeatedInYear},
    {32, "no movements", S::Case, [](const CheckContext& x) { return x.c.movements.empty(); }},
    {41, "born after admission", S::Case, bornAfterAdmission},
    {25, "profile", S::EachMovement, profileUnknown},
    {26, "movement dates", S::EachMovement, movementDatesWrong},
    {40, "operation mark", S::EachMovement, operationMarkWrong},
    {30, "diagnosis", S::EachMovement, diagnosisUnknown},
    {113, "coupon of a high-tech case", S::AfterFirstMovement, highTechCouponWrong},
    {114, "disease kind of a refusal movement", S::AfterFirstMovement, refusalDiseaseKindWrong},
    {51, "refusal over several movements", S::Case, refusalOverSeveralMovements},
    {52, "refusal over several days", S::Case, refusalOverSeveralDays},
    {88, "form of care", S::Case, formOfCareWrong},
    {90, "profile 99 beside other movements", S::Case, profile99NotAlone},
    {31, "newborn older than three months", S::Case, newbornTooOld},
    {10, "policy", S::Case, policyMissing},
    {23, "document of a newborn", S::Case, newbornDocumentWrong},
    {68, "policy start", S::Case, outOfRegionCheck<policyStartMissing>},
    {83, "birth place and policy kind", S::Case, outOfRegionCheck<birthPlaceOrPolicyKindMissing>},
    {93, "kind of care", S::Case, outOfRegionCheck<careKindWrong>},
    {84, "representative of a newborn", S::Case, outOfRegionCheck<newbornWithoutRepresentative>},
    {56, "territory", S::Case, outOfRegionCheck<territoryWrong>},
    {58, "identity document kind", S::Case, outOfRegionCheck<identityDocumentKindWrong>},
    {59, "insurer name", S::Case, outOfRegionCheck<insurerNameMissing>},
    {60, "representative status", S::Case, outOfRegionCheck<representativeStatusWrong>},
    {61, "representative data", S::Case, outOfRegionCheck<representativeDataWrong>},
    {62, "place code", S::Case, outOfRegionCheck<placeCodeWrong>},
    {63, "place", S::Case, outOfRegionCheck<placeMissing>},
    {64, "street code", S::Case, outOfRegionCheck<streetCodeWrong>},
    {65, "street", S::Case, outOfRegionCheck<streetMissing>},
    {67, "special cases", S::Case, outOfRegionCheck<specialCasesWrong>},
    {38, "referring organisation", S::Case, referralRefused},
};

}  // namespace

ValidationSettings ValidationSettings::current()
{
    // Each value starts at its shipped default and is replaced from the settings file when there
    // is one. The refused organisation is trimmed, and the status-6 list is split on commas with
    // blank items dropped, so "1, ,2" gives the codes 1 and 2.
    ValidationSettings s;
    s.duplicateCheckMode = state().DuplicateCheckMode;
    QString refused6 = QString::fromUtf8(kv::SiteLpuDirectRefused6.def);
    s.lpuDirectRefused = QString::fromUtf8(kv::SiteLpuDirectRefused.def);
    try {
        const SettingsFile& ini = settingsIni();
        s.lpuDirectRefused = ini.read(kv::SiteLpuDirectRefused).trimmed();
        refused6 = ini.read(kv::SiteLpuDirectRefused6);
    } catch (const std::logic_error&) {
        // no settings file in this run: the shipped values
    }
    for (const QString& code : refused6.split(QLatin1Char(',')))
        if (!code.trimmed().isEmpty())
            s.lpuDirectRefused6 << code.trimmed();
    return s;
}

bool nibCharactersAllowed(const QString& nib)
{
    for (const QChar c : nib) {
        const char16_t u = c.unicode();
        const bool allowed = u == u'+' || u == u'-' || u == u'.' || u == u'/' || (u >= u'0' && u <= u'9') ||
                             (u >= u'A' && u <= u'Z') || u == u'\\' || u == u'_' || (u >= u'a' && u <= u'z') ||
                             u == u'|' || (u >= 0x0410 && u <= 0x044F);
        if (!allowed)
            return false;
    }
    return true;
}

// The span views the static table, so it stays valid for the whole run.
std::span<const CaseCheck> caseChecks() { return kChecks; }

ValidationCase loadValidationCase(CaseSource& source, const CaseKey& key)
{
    // A missing case row throws DataError naming the organisation and INDEF; movements, the
    // out-of-region row and operation dates are then read by indef alone.
    std::optional<CaseRecord> record = source.caseRecord(key);
    if (!record)
        throw DataError(QStringLiteral("Случай не найден (ЛПУ %1, INDEF %2)").arg(key.lpu).arg(key.indef));
    ValidationCase c;
    c.record = std::move(*record);
    c.movements = source.movements(key.indef);
    // Validation orders the movements itself, so that no caller's order
    // changes the result: by admission, then discharge (a same-day stay
    // before the longer one of that day), then key.
    auto order = [](const CaseMovement& m) {
        // A missing date maps to the lowest value, so movements without an admission sort before
        // all others.
        auto day = [](const QDate& d) { return d.isValid() ? d.toJulianDay() : std::numeric_limits<qint64>::min(); };
        return std::make_tuple(day(m.dateIn), day(m.dateOut), m.pk);
    };
    std::stable_sort(c.movements.begin(), c.movements.end(),
                     [&](const CaseMovement& a, const CaseMovement& b) { return order(a) < order(b); });
    c.outOfRegion = source.outOfRegion(key.indef);
    // Operation dates are read only when the 2020 rules apply, the only time operationOutsideStay
    // looks at them.
    if (rules2020(c))
        c.operationDates = source.operationDates(key.indef);
    return c;
}

ValidationOutcome validate(const ValidationCase& c, CaseSource& source, const ValidationSettings& settings)
{
    // Case entries run once each, in table order. A run of movement entries is walked per
    // movement: movement 0 runs the run's EachMovement checks and then its AfterFirstMovement
    // ones, and later movements run only EachMovement. With movements 0, 1 and 2 and the run 25,
    // 26, 40, 30, 113, 114, movement 0 runs all six while movements 1 and 2 run the first four.
    // With no movements the run does nothing. An empty outcome means every check passed.
    const std::span<const CaseCheck> checks = caseChecks();
    CheckContext x{c, source, settings};
    std::size_t i = 0;
    while (i < checks.size()) {
        if (checks[i].scope == CheckScope::Case) {
            if (checks[i].fails(x))
                return {checks[i].code, &checks[i]};
            ++i;
            continue;
        }
        // the movement walk: a run of movement checks and the checks after
        // the first movement
        std::size_t end = i;
        while (end < checks.size() && checks[end].scope != CheckScope::Case)
            ++end;
        for (std::size_t m = 0; m < c.movements.size(); ++m) {
            x.movement = m;
            for (std::size_t k = i; k < end; ++k)
                if (checks[k].scope == CheckScope::EachMovement && checks[k].fails(x))
                    return {checks[k].code, &checks[k]};
            if (m == 0)
                for (std::size_t k = i; k < end; ++k)
                    if (checks[k].scope == CheckScope::AfterFirstMovement && checks[k].fails(x))
                        return {checks[k].code, &checks[k]};
        }
        // Resets the movement index, so the checks after the walk do not see the last movement
        // walked.
        x.movement = 0;
        i = end;
    }
    return {};
}

}  // namespace taven
