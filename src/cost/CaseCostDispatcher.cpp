#include "cost/CaseCostDispatcher.h"

#include "cost/KsgCostEngine.h"
#include "cost/MesCostEngine.h"
#include "cost/MesCostEngine2013.h"
#include "cost/VmpCostEngine.h"
#include "data/Connection.h"
#include "data/DM.h"
#include "data/DataError.h"
#include "data/ErrorListFile.h"
#include "data/LockWait.h"
#include "data/Sql.h"
#include "platform/CodePage.h"
#include "platform/ProgramState.h"
#include "platform/UserDialogs.h"

#include <QDir>
#include <QFileInfo>

namespace taven {

namespace {

const QString CaseSavepoint = QStringLiteral("CASE_COST");

// A nib the error list's code page cannot hold is listed as the case key.
QString listedNib(const CostCaseHeader& c)
{
    return canEncode(c.nib, CodePage::Windows1251) ? c.nib : QString::number(c.key.indef);
}

} // namespace

DatabaseCaseCostEngines::DatabaseCaseCostEngines(TDM& dm, UserDialogs& dialogs)
    : DatabaseCaseCostEngines(dm.connection(), dialogs, workingLpuCode(dm), CostSiteRules::current(),
                              std::make_unique<KsgCostEngine>(dm))
{
}

DatabaseCaseCostEngines::DatabaseCaseCostEngines(Connection& connection, UserDialogs& dialogs, QString workingLpu,
                                                 CostSiteRules rules, std::unique_ptr<KsgCostEngine> ksg)
    : m_connection(connection), m_dialogs(dialogs), m_workingLpu(std::move(workingLpu)), m_rules(std::move(rules)),
      m_ksg(std::move(ksg))
{
}

DatabaseCaseCostEngines::~DatabaseCaseCostEngines() = default;

CaseCostOutcome DatabaseCaseCostEngines::price(CaseCostRoute route, const CostCaseHeader& c)
{
    const QSqlDatabase db = m_connection.database();
    switch (route) {
    case CaseCostRoute::Ksg: {
        const KsgCostOutcome o = m_ksg->CalcKsgCost(c.key.indef, c.key.lpu, c.ksg, c.rezobr);
        return o.isPriced() ? CaseCostOutcome{} : CaseCostOutcome::failed(o.reason());
    }
    case CaseCostRoute::Vmp:
        try {
            CalcVmpCost(db, c, m_workingLpu, m_rules);
            return {};
        } catch (const RowLockedError&) {
            throw;
        } catch (const DataError& e) {
            m_dialogs.message(QString::fromUtf8(VmpCostFailedMessage) + c.nib, MessageKind::Error);
            return CaseCostOutcome::failed(e.text());
        }
    case CaseCostRoute::Mes:
        CalcMesCost(db, c, m_workingLpu);
        return {};
    case CaseCostRoute::Mes2013:
    case CaseCostRoute::MesBefore2013: {
        const OldMesContext context{m_workingLpu, state().ServiceCommand, m_rules.code5SupplementLpu};
        if (route == CaseCostRoute::Mes2013)
            CalcMesCost2013(db, c, context);
        else
            CalcMesCostBefore2013(db, c, context);
        return {};
    }
    }
    return CaseCostOutcome::failed(QStringLiteral("Неизвестный способ расчёта"));
}

QString errorListPath(const QString& folder, const QDate& day)
{
    return errorListPath(QStringLiteral("errmoney"), folder, day);
}

RecalcCostResult RecalcCost(Connection& connection, CaseCostEngines& engines, UserDialogs& dialogs,
                            std::span<const CaseKey> cases, const RecalcCostRequest& request)
{
    RecalcCostResult result;
    const QString path = errorListPath(request.folder, request.today);
    ErrorListFile errors(path);
    const auto fail = [&](const QString& nib, const QString& why) {
        // One line a case; a reason the list's code page cannot hold stays in the message only.
        const QString reason = why.simplified();
        errors.add(reason.isEmpty() ? nib : nib + QLatin1Char('\t') + reason, nib);
        result.failedNibs << nib;
        result.reasons << reason;
        result.anyFailed = true;
    };

    // The account date is read once, before any case is touched.
    QDate accountDate;
    if (request.account != 0) {
        accountDate = QDate::fromString(request.accountDate.trimmed(), QStringLiteral("dd.MM.yyyy"));
        if (!accountDate.isValid()) {
            const QString why = QStringLiteral("Дата счета \"%1\" не является датой: стоимость не пересчитана")
                                    .arg(request.accountDate);
            dialogs.message(why, MessageKind::Error);
            CostCaseHeaderReader headers(connection.database());
            for (const CaseKey& key : cases) {
                const std::optional<CostCaseHeader> c = headers.read(key);
                fail(c ? listedNib(*c) : QString::number(key.indef), why);
            }
            errors.finish();
            result.errorList = path;
            return result;
        }
    }

    // Prepared once for the run, not once a case.
    CostCaseHeaderReader headers(connection.database());
    std::unique_ptr<sql::Statement> stamp;
    dialogs.progressStart(int(cases.size()), QStringLiteral("Пересчет стоимости"));
    for (const CaseKey& key : cases) {
        QString nib = QString::number(key.indef);
        QString why = QStringLiteral("Случай %1 организации %2 не найден").arg(key.indef).arg(key.lpu);
        bool handled = false;
        bool held = false;
        try {
            SavepointGuard unit(connection, CaseSavepoint);
            const std::optional<CostCaseHeader> c = headers.read(key);
            if (c) {
                nib = listedNib(*c);
                // The case is taken into the account before it is priced: a
                // case another user's run holds or took meanwhile is not ours.
                held = request.account != 0
                       && sql::prepareOnce(stamp, connection.database(),
                                           "update pacient set account = ?, ac_date = ? where indef = ? and lpu = ?"
                                           " and account is null and ac_date is null")
                                  .exec({request.account, accountDate, key.indef, sql::text(key.lpu)})
                              == 0;
                if (!held) {
                    const CaseCostOutcome outcome = engines.price(caseCostRoute(c->facts()), *c);
                    why = outcome.reason;
                    if (outcome.priced) {
                        unit.release();
                        handled = true;
                    }
                }
            }
        } catch (const RowLockedError&) {
            held = true;
        } catch (const DataError& e) {
            why = e.text();
        } catch (const std::range_error& e) {  // an amount beyond money's range
            why = QString::fromUtf8(e.what());
        }
        if (handled) {
            dialogs.progressStep();
        } else if (held) {
            const QString reason = QString::fromUtf8(CaseHeldText);
            errors.add(nib + QLatin1Char(' ') + reason, QString::number(key.indef));
            result.failedNibs << nib;
            result.reasons << reason;
            result.heldNibs << nib;
            result.anyFailed = true;
        } else {
            fail(nib, why);
        }
    }
    dialogs.progressFinish();
    errors.finish();
    if (result.anyFailed)
        result.errorList = path;
    return result;
}

QString recalcCostFailedText(const RecalcCostResult& result)
{
    constexpr int Shown = 5;
    QStringList lines{QString::fromUtf8(RecalcCostFailedMessage),
                      QStringLiteral("Не рассчитано случаев: %1").arg(result.failedNibs.size())};
    for (int i = 0; i < result.failedNibs.size() && i < Shown; ++i) {
        const QString reason = result.reasons.value(i);
        lines << (reason.isEmpty() ? result.failedNibs[i] : result.failedNibs[i] + QStringLiteral(": ") + reason);
    }
    if (result.failedNibs.size() > Shown)
        lines << QStringLiteral("…");
    if (!result.errorList.isEmpty())
        lines << QStringLiteral("Список случаев: ") +
                     QDir::toNativeSeparators(QFileInfo(result.errorList).absoluteFilePath());
    return lines.join(QLatin1Char('\n'));
}

RecalcCostResult RecalcCost(TDM& dm, std::span<const CaseKey> cases, const RecalcCostRequest& request)
{
    DatabaseCaseCostEngines engines(dm, dm.dialogs());
    return RecalcCost(dm.connection(), engines, dm.dialogs(), cases, request);
}

} // namespace taven
