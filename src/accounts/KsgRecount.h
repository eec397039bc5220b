#pragma once
// The KSG recount of a period from the batch dialog: every selected case is
// regrouped by the grouper of its discharge date and gets its new KSG and
// second KSG; nothing else of the case changes, except that a case already
// in an account is repriced when its codes change (its account total must
// follow its KSG). One unit of work: committed at the end, rolled back as a
// whole on the first failure, which names the case.

#include "accounts/BatchCaseFilter.h"
#include "ksg/KsgPeriods.h"
#include "ksg/Walk.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>

namespace taven {

class CaseCostEngines;
class TDM;
class UserDialogs;

// The recount's own period table by discharge date. It equals the card's
// except in March 2018, which the recount groups with KSGClass032018.
// A missing date has no period here: such a case is skipped.
KsgPeriod recountPeriodFor(const QDate& discharge);

// Regroups one case: KSG and KSG2 are read and overwritten.
using KsgRecountCase = KsgWalkCase;
using KsgRegroup =
    std::function<void(const KsgRecountCase& c, const QDate& discharge, KsgPeriod period, QString& ksg, QString& ksg2)>;

struct KsgRecountRequest {
    BatchFilterControls controls;
    QString workingLpu;
    QStringList setCodes;
    QString errorListFolder;  // of the cost error list of the repriced cases; empty: working folder
    KsgRegroup regroup;       // empty: the movement walk of the batch on the data module
};

// The end message of a run in which every regrouped case got a KSG.
inline constexpr const char* KsgRecountDoneMessage = "Пересчет успешно завершен";
// The end message (a warning) of a run that left cases with KSG "0"; it goes
// on with how many, which grouping tables of the run's periods are empty, at
// which of those cases' discharge dates SPR_KSG holds no coefficient (the
// grouper keeps no KSG without one), and, when the empty tables are those of
// such a case, KsgRulesSourceText with the script folder of the program ("%1").
inline constexpr const char* KsgRecountLeftMessage = "Пересчет завершен";
inline constexpr const char* KsgRulesSourceText =
    "Правила группировки КСГ поставляет фонд SQL-скриптами: положите их в папку %1, "
    "они выполнятся при следующем запуске программы";

// A line of the end message before the cases (their keys) the run left as
// they were.
inline constexpr const char* KsgRecountLeftOutText =
    "Не пересчитаны (заняты или изменены другим пользователем, КСГ и стоимость прежние): ";

enum class KsgRecountOutcome { Done, Failed };

struct KsgRecountResult {
    KsgRecountOutcome outcome = KsgRecountOutcome::Done;
    int regrouped = 0;
    int changed = 0;
    int repriced = 0;            // cases in accounts priced anew
    QList<qint64> skipped;       // no discharge date
    // Left as they were: another user held them, or changed them so that the
    // filter no longer selects them, or took them into an account without
    // the user's leave to regroup the cases in accounts.
    QList<qint64> leftOut;
    bool accountCasesLeftOut = false;  // the user kept the cases in accounts as they were
    int withoutKsg = 0;          // regrouped cases left with KSG "0"
    QStringList emptyTables;     // grouping tables of the run's periods without a row, with the period
    QStringList missingCoefficients;  // why cases with KSG "0" had no coefficient: a line a discharge date
    bool rulesMissing = false;   // a case with KSG "0" is of a period whose grouping tables are empty
};

// Asks before touching cases already in accounts (with the account box
// ticked): No leaves them out of the run.
KsgRecountResult RecountKsg(TDM& dm, UserDialogs& dialogs, CaseCostEngines& engines, const KsgRecountRequest& request);

} // namespace taven
