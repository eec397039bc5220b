#pragma once
// The movement walk of one case: RegroupCaseKsg runs the grouper of a period
// over the case's movements (or once over the whole stay, before July 2017),
// sorts the KSG of each movement into a first-KSG and a second-KSG list and
// sets the case's KSG and second KSG from them. What the walk does in a
// period is the period's walk rules (ksg/KsgPeriods.h).
//
// Two kinds of caller share it: the batch recount, which also serves any
// caller that regroups a single case, and the case card's save
// (card/CaseGrouping.h). Where their rules differ the period's walk rules
// hold a record for each (KsgWalkRules::batch and ::card).
//
// The walk reads the case once (KsgCaseSource::readCase) and the reference
// tables through the environment's cache. A grouper that cannot group a
// movement gives "0" and its reason, which the walk hands to its caller
// (failures()); a failed read of the walk itself or of GetObstetricKsg2
// throws KsgDataError and ends the call with KSG and KSG2 as they were.

#include "ksg/KsgGrouper.h"
#include "ksg/KsgPeriods.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

namespace taven {

class Dataset;

enum class KsgWalkCaller {
    Batch, // the batch recount and other regrouping of single cases
    Card,  // the case card's save
};

// Which codes of a list a choice looks at: all, only the COVID base codes of
// 2020, or all but those.
enum class KsgBaseCodes { Any, Only, Without };

// The COVID base codes of March to December 2020 ("st23.004", "st12.013",
// "st12.013.0", "st12.008", "st12.009", "st12.008.0", "st12.009.0",
// "st36.004").
const QSet<QString>& ksgCovidBaseCodes();

// The best KSG of a list: among the SPR_KSG rows of the listed codes (or
// "0"), valid at the date when one is given, the one with the highest kf,
// ties to the lower ksg_group. `none` when no row qualifies: the walk's
// choices give "0" (an empty KSG would fail the case's validation), the
// probe for a COVID base code gives "".
QString ChooseBestKsg(KsgReferenceCache& reference, const QStringList& codes, const std::optional<QDate>& date,
                      KsgBaseCodes filter = KsgBaseCodes::Any, const QString& none = QStringLiteral("0"));

// Whether a movement's KSG goes to the first-KSG list, given the leading
// movement's profile, diagnosis class and KSG and the exclusion flag.
bool ksgGoesToFirstList(const KsgSplitRules& split, const QString& movProf, const QString& mkbClass,
                        const QString& code, const QString& leadingProfile, const QString& leadingClass,
                        const QString& leadingKsg, bool excluded);

// The drug-scheme rule of an "st36.003" result: the movement's drug
// injections counted by registration number; every SPR_KSG_LEK row with that
// number and count sets the grouper's KSG, the last one read winning; with
// the fallback a result still "st36.003" becomes "st36.003.018". A
// registration number that is no whole number matches no row.
void ksgApplyDrugSchemeRule(KsgGrouper& grouper, KsgReferenceCache& reference, KsgCaseSource& cases,
                            const QVariant& onkSlList, bool fallback);

// The COVID-19 sub-codes that follow a base code of the case (a movement of
// the case with a profile other than 90 in any organisation carries "U07.1"
// or "U07.2" as a further diagnosis, or the scheme of a test); none for an
// empty or any other code. After the walk (on the second list) the card's
// rules give st12.013 and st12.013.0 one code.
QStringList ksgCovidSubCodes(const KsgCaseData& c, const QString& baseCode, const KsgCovidRules& rules,
                             bool afterWalk);

// The COVID step of a list: its best base code, regardless of validity,
// brings in its sub-codes, appended to the list.
void ksgAppendCovidSubCodes(KsgReferenceCache& reference, const KsgCaseData& c, QStringList& list,
                            const KsgCovidRules& rules, bool afterWalk);

// The date part of a stored date or date-time; invalid for a null or a text
// that is no date. Reference dates of the walk are whole days.
QDate ksgDateOf(const QVariant& value);

// Makes the grouper of a period (createGrouper); tests put their own in.
using KsgGrouperFactory = std::function<std::unique_ptr<KsgGrouper>(
    KsgPeriod, const KsgEnvironment&, const CaseKey& key, const QDate& date, int sex)>;

// The case to regroup: PACIENT.LPU and INDEF, and SEX.
struct KsgWalkCase {
    CaseKey key;
    int sex = 0;
};

class KsgCaseWalk {
public:
    // One walk object may serve many cases (a batch) with one environment.
    explicit KsgCaseWalk(KsgEnvironment env, KsgWalkCaller caller = KsgWalkCaller::Batch,
                         KsgGrouperFactory factory = {});

    // Regroups the case with the grouper of the period, handing every grouper
    // the reference date (a case discharged before 2015 is grouped at its
    // OUT_DATE; the caller passes that date then). Reads and overwrites ksg
    // and ksg2; a period without a grouper (None, or one this build does not
    // have) keeps them, apart from the batch's promotion of the second KSG.
    void RegroupCaseKsg(const KsgWalkCase& c, const QDate& date, KsgPeriod period, QString& ksg, QString& ksg2);

    // The same on the current row of a PACIENT dataset (INDEF, LPU, SEX, KSG,
    // KSG2): KSG and KSG2 are written with the row put into edit mode when
    // they change; the row is not posted.
    void RegroupCaseKsg(Dataset& pacient, const QDate& date, KsgPeriod period);

    // Why groupers of the last call gave "0", one line per grouper that
    // failed ("<diagnosis of the movement>: <reason>"); empty when none did.
    const QStringList& failures() const { return m_failures; }

    KsgWalkCaller caller() const { return m_caller; }
    const KsgEnvironment& environment() const { return m_env; }

private:
    struct State;

    std::unique_ptr<KsgGrouper> makeGrouper(const KsgEnvironment& env, KsgPeriod period, const KsgWalkCase& c,
                                            const QDate& date) const;
    void wholeStay(const KsgWalkCase& c, const QDate& date, KsgPeriod period, QString& ksg, QString& ksg2);
    void walkMovements(const KsgWalkCase& c, const QDate& date, KsgPeriod period, QString& ksg, QString& ksg2);
    void visit(State& s, const KsgStoredMovement& m);
    void finalChoice(State& s, QString& ksg, QString& ksg2);
    void oncologyOperationRule(const KsgCaseData& c, QString& ksg, QString& ksg2) const;
    void promote(const KsgWalkRules& w, QString& ksg, QString& ksg2) const;
    const KsgCallerWalkRules& callerRules(const KsgWalkRules& w) const;
    void noteFailure(const KsgGrouper& g, const QString& where);

    KsgEnvironment m_env;
    KsgWalkCaller m_caller;
    KsgGrouperFactory m_factory;
    QStringList m_failures;
};

// One call of the walk with a walk object of its own.
void RegroupCaseKsg(const KsgEnvironment& env, const KsgWalkCase& c, const QDate& date, KsgPeriod period,
                    QString& ksg, QString& ksg2, KsgWalkCaller caller = KsgWalkCaller::Batch);

} // namespace taven
