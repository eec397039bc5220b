#pragma once
// Tkdcountfrm.RecalcCost: prices a list of cases one by one, each by the
// engine of its route, stamps each with the account when one is given, and
// lists the case numbers of the cases that failed in the error list
// "errmoney" + ddmmyy of the working folder (deleted when none failed).
//
// Each case is one unit (a savepoint, or the one statement that stores it):
// a case that fails leaves nothing behind (not its money, not its stamp) and
// is listed; the others stay in the running transaction, which the caller
// commits. The cases' rows are read by set a few hundred cases at a time.

#include "platform/AccountKey.h"
#include "cost/CaseCostRecords.h"
#include "cost/CaseCostRoute.h"
#include "cost/CostSettings.h"
#include "platform/Money.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>
#include <span>

namespace taven {

class Connection;
class KsgCostEngine;
class MesCostEngine;
class OldMesCostEngine;
class VmpCostEngine;
class TDM;
class UserDialogs;

// What one engine made of a case.
struct CaseCostOutcome {
    bool priced = true;
    QString reason;  // why not
    // A case the KSG engine priced: the total of its parts and the KSGs its
    // groupers found, for the caller to keep where it needs them.
    std::optional<Money> ksgTotal;
    QStringList ksgCandidates;
    // What the user is to be told of the case (an error box); the caller
    // shows it once nothing of the case is held any more.
    QString message;

    static CaseCostOutcome failed(const QString& why) { return {false, why, std::nullopt, {}, {}}; }
};

// The engines a route leads to.
class CaseCostEngines {
public:
    virtual ~CaseCostEngines() = default;
    // Prices the case by the engine of the route. A failed read or write
    // throws DataError.
    virtual CaseCostOutcome price(CaseCostRoute route, const CostCaseHeader& c) = 0;
    // Whether the engine of the route stores a case in one statement, so that
    // a case it fails leaves nothing behind without a savepoint of its own.
    virtual bool storesInOneStatement(CaseCostRoute route) const
    {
        (void)route;
        return false;
    }
    // The cases about to be priced (case keys; none: forget them): an engine
    // may read their rows by set now. A failed read throws DataError; the
    // cases are then read one by one.
    virtual void readAhead(std::span<const qint64> keys) { (void)keys; }
};

// The engines on the database: the KSG engine, the high-tech engine and the
// MES engines of every period.
class DatabaseCaseCostEngines : public CaseCostEngines {
public:
    // serviceCommand: the service command whose run prices the cases (the
    // batch dialog's mode; 0 outside a run); the old MES engines read it.
    // The engines tell the user nothing themselves (CaseCostOutcome::message).
    DatabaseCaseCostEngines(TDM& dm, UserDialogs& dialogs, int serviceCommand = 0);
    // On a connection, with the working organisation, the settings and the
    // KSG engine given.
    DatabaseCaseCostEngines(Connection& connection, UserDialogs& dialogs, QString workingLpu, CostSiteRules rules,
                            std::unique_ptr<KsgCostEngine> ksg, int serviceCommand = 0);
    ~DatabaseCaseCostEngines() override;

    CaseCostOutcome price(CaseCostRoute route, const CostCaseHeader& c) override;
    bool storesInOneStatement(CaseCostRoute route) const override { return route == CaseCostRoute::Ksg; }
    void readAhead(std::span<const qint64> keys) override;

private:
    Connection& m_connection;
    QString m_workingLpu;
    CostSiteRules m_rules;
    int m_serviceCommand = 0;
    std::unique_ptr<KsgCostEngine> m_ksg;
    std::unique_ptr<VmpCostEngine> m_vmp;
    std::unique_ptr<MesCostEngine> m_mes;
    std::unique_ptr<OldMesCostEngine> m_oldMes;
};

// The error list of a day: "errmoney" + ddmmyy in the folder.
QString errorListPath(const QString& folder, const QDate& day);

struct RecalcCostRequest {
    std::optional<AccountKey> account;  // none: no stamp
    // What a case must still meet, as it stands when stamped, to go into the
    // account (a condition over PACIENT p with its values); empty: in no
    // account is enough.
    QString accountCondition;
    QVariantList accountConditionValues;
    QString folder;         // of the error list; empty: the working folder
    int serviceCommand = 0; // the service command of the run (see DatabaseCaseCostEngines)
    QDate today = QDate::currentDate();
};

struct RecalcCostResult {
    bool anyFailed = false;
    QStringList failedNibs;  // in key order, as in the error list
    QStringList reasons;     // why each of them was not priced, in the same order
    QStringList heldNibs;    // those another user's run holds or took (also in failedNibs)
    QString errorList;       // the path, kept only when a case failed
    // Error boxes of the run, for the caller to show once the run's
    // transaction has ended: a box that waits for the user inside the run
    // holds every case the run has taken from the other users.
    QStringList messages;
};

// Shows the run's error boxes (RecalcCostResult::messages).
void showRecalcCostMessages(UserDialogs& dialogs, const RecalcCostResult& result);

// The message of the callers.
inline constexpr const char* RecalcCostFailedMessage = "Пересчет стоимости завершен. Есть записи с ошибками";
inline constexpr const char* RecalcCostDoneMessage = "Пересчет стоимости успешно завершен";

// The callers' message of a run in which cases failed: RecalcCostFailedMessage,
// how many cases were left unpriced, the first of them with their reasons,
// and the full path of the error list.
QString recalcCostFailedText(const RecalcCostResult& result);

// What the error list adds to a case another user's run holds.
inline constexpr const char* CaseHeldText = "занята другим пользователем";

// Walks the cases in key order (takenBefore), taking each case's row before
// anything of it is read or written, so that a run over cases another run
// holds waits behind it and goes on once it has ended, and a case is priced
// on what it holds when priced, not on what it held when the run began.
// With an account each case is then taken into it (only while it is in no
// account and meets the request's account condition) and priced. A case
// is listed when its row is missing, its engine fails or leaves it not
// priced; its line of the error list holds its number and, after a tab, the
// reason. A case another connection still holds when the lock wait runs
// out, has taken into an account or changed so that it no longer meets the
// account's condition, is listed with CaseHeldText. An account date that is
// not a valid date stamps and prices nothing: every case is listed and the
// user is to be told (messages). Progress steps once per case handled. Throws
// when the error list cannot be written.
RecalcCostResult RecalcCost(Connection& connection, CaseCostEngines& engines, UserDialogs& dialogs,
                            std::span<const CaseKey> cases, const RecalcCostRequest& request = {});
// The same on the data module, by the grouping reference read anew.
RecalcCostResult RecalcCost(TDM& dm, std::span<const CaseKey> cases, const RecalcCostRequest& request = {});

} // namespace taven
