#pragma once
// The movement walk of one case: RegroupCaseKsg runs the grouper of a period
// over the case's movements (or once over the whole stay, before July 2017),
// sorts the KSG of each movement into a first-KSG and a second-KSG list and
// sets the case's KSG and second KSG from them.
//
// Two kinds of caller share it: the batch recount, which also serves any
// caller that regroups a single case, and the case card's save
// (card/CaseGrouping.h). Their rules agree in most steps; where they differ
// the walk asks KsgWalkCaller, and each such place says so.
//
// A grouper never throws (a failed run gives "0"); a failed query of the walk
// itself or of GetObstetricKsg2 throws KsgDataError and ends the call with
// KSG and KSG2 as they were.

#include "ksg/KsgGrouper.h"
#include "ksg/KsgPeriods.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

class QSqlRecord;

namespace taven {

class Dataset;

enum class KsgWalkCaller {
    Batch, // the batch recount and other regrouping of single cases
    Card,  // the case card's save
};

// Which codes of a list a choice looks at: all, only the COVID base codes of
// 2020, or all but those.
enum class KsgBaseCodes { Any, Only, Without };

// The best KSG of a list: among the SPR_KSG rows of the listed codes (or
// "0"), valid at the date when one is given, the one with the highest kf,
// ties to the lower ksg_group. "0" when no row qualifies.
QString ChooseBestKsg(const QSqlDatabase& db, const QStringList& codes, const std::optional<QDate>& date,
                      KsgBaseCodes filter = KsgBaseCodes::Any);

// The date part of a stored date or date-time; invalid for a null or a text
// that is no date. Reference dates of the walk are whole days.
QDate ksgDateOf(const QVariant& value);

// Makes the grouper of a period (createGrouper); tests put their own in.
using KsgGrouperFactory = std::function<std::unique_ptr<KsgGrouper>(
    KsgPeriod, const KsgEnvironment&, const QString& lpu, int indef, const QDate& date, int sex)>;

// The case to regroup: PACIENT.INDEF, LPU and SEX.
struct KsgWalkCase {
    int indef = 0;
    QString lpu;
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

    KsgWalkCaller caller() const { return caller_; }
    const KsgEnvironment& environment() const { return env_; }

private:
    struct State;

    std::unique_ptr<KsgGrouper> makeGrouper(KsgPeriod period, const KsgWalkCase& c, const QDate& date) const;
    void wholeStay(const KsgWalkCase& c, const QDate& date, KsgPeriod period, QString& ksg, QString& ksg2);
    void walkMovements(const KsgWalkCase& c, const QDate& date, KsgPeriod period, QString& ksg, QString& ksg2);
    void visit(State& s, const KsgWalkCase& c, const QDate& date, KsgPeriod period, const QSqlRecord& row);
    bool goesToFirstList(const State& s, KsgPeriod period, const QString& code, const QString& movProf,
                         const QString& mkbClass) const;
    void covidSubCodes(const KsgWalkCase& c, QStringList& list, bool afterWalk) const;
    void finalChoice(State& s, const KsgWalkCase& c, const QDate& date, KsgPeriod period, QString& ksg,
                     QString& ksg2) const;
    void oncologyOperationRule(const KsgWalkCase& c, QString& ksg, QString& ksg2) const;
    void promote(QString& ksg, QString& ksg2) const;
    bool inExclusionRange(const QVariant& mkb) const;
    const QSqlDatabase& db() const;

    KsgEnvironment env_;
    KsgWalkCaller caller_;
    KsgGrouperFactory factory_;
};

// One call of the walk with a walk object of its own.
void RegroupCaseKsg(const KsgEnvironment& env, const KsgWalkCase& c, const QDate& date, KsgPeriod period,
                    QString& ksg, QString& ksg2, KsgWalkCaller caller = KsgWalkCaller::Batch);

} // namespace taven
