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
#include "ksg/KsgReference.h"
#include "platform/CodePage.h"
#include "platform/UserDialogs.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace taven {

namespace {

const QString CaseSavepoint = QStringLiteral("CASE_COST");

// The cases whose rows are read by set at a time.
constexpr std::size_t ReadAheadCases = 500;

// A nib the error list's code page cannot hold is listed as the case key.
QString listedNib(const CostCaseHeader& c)
{
    return canEncode(c.nib, CodePage::Windows1251) ? c.nib : QString::number(c.key.indef);
}

struct CaseTake {
    enum State { Taken, Held, Missing } state;
    bool waitedBehind = false;  // another run held the case and has ended since
};

// Takes the case's row for the run. A wait that ended because the other
// transaction committed leaves the row free: it is taken once more, and
// the run goes on behind the other. A row still held when the wait ran out
// is another user's.
CaseTake takeCase(sql::Statement& take, const CaseKey& key)
{
    for (bool again = false;; again = true) {
        try {
            return {take.exec({sql::text(key.lpu), key.indef}) > 0 ? CaseTake::Taken : CaseTake::Missing, again};
        } catch (const RowLockedError& e) {
            if (again || !e.holderFinished())
                return {CaseTake::Held, again};
        }
    }
}

} // namespace

DatabaseCaseCostEngines::DatabaseCaseCostEngines(TDM& dm, UserDialogs& dialogs, int serviceCommand)
    : DatabaseCaseCostEngines(dm.connection(), dialogs, workingLpuCode(dm), CostSiteRules::current(),
                              std::make_unique<KsgCostEngine>(dm), serviceCommand)
{
}

DatabaseCaseCostEngines::DatabaseCaseCostEngines(Connection& connection, UserDialogs& dialogs, QString workingLpu,
                                                 CostSiteRules rules, std::unique_ptr<KsgCostEngine> ksg,
                                                 int serviceCommand)
    : m_connection(connection), m_dialogs(dialogs), m_workingLpu(std::move(workingLpu)), m_rules(std::move(rules)),
      m_serviceCommand(serviceCommand), m_ksg(std::move(ksg)), m_vmp(std::make_unique<VmpCostEngine>(connection.database(), m_workingLpu, m_rules)),
      m_mes(std::make_unique<MesCostEngine>(connection.database(), m_workingLpu)),
      m_oldMes(std::make_unique<OldMesCostEngine>(connection.database()))
{
}

DatabaseCaseCostEngines::~DatabaseCaseCostEngines() = default;

CaseCostOutcome DatabaseCaseCostEngines::price(CaseCostRoute route, const CostCaseHeader& c)
{
    switch (route) {
    case CaseCostRoute::Ksg: {
        const KsgCostOutcome o = m_ksg->CalcKsgCost(c);
        if (!o.isPriced())
            return CaseCostOutcome::failed(o.reason());
        return {true, QString(), o.pricing().parts.total(), o.pricing().candidates};
    }
    case CaseCostRoute::Vmp:
        try {
            m_vmp->price(c);
            return {};
        } catch (const RowLockedError&) {
            throw;
        } catch (const DataError& e) {
            m_dialogs.message(QString::fromUtf8(VmpCostFailedMessage) + c.nib, MessageKind::Error);
            return CaseCostOutcome::failed(e.text());
        }
    case CaseCostRoute::Mes:
        m_mes->price(c);
        return {};
    case CaseCostRoute::Mes2013:
    case CaseCostRoute::MesBefore2013: {
        const OldMesContext context{m_workingLpu, m_serviceCommand, m_rules.code5SupplementLpu};
        m_oldMes->price(route == CaseCostRoute::Mes2013 ? mesRules2013() : mesRulesBefore2013(), c, context);
        return {};
    }
    }
    return CaseCostOutcome::failed(QStringLiteral("Неизвестный способ расчёта"));
}

void DatabaseCaseCostEngines::readAhead(std::span<const qint64> keys)
{
    m_ksg->readAhead(keys);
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

    // The account date is checked once, before any case is touched.
    if (request.account) {
        if (!request.account->date.isValid()) {
            const QString why = QStringLiteral("Дата счета \"%1\" не является датой: стоимость не пересчитана")
                                    .arg(request.account->date.toString(QStringLiteral("dd.MM.yyyy")));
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

    // The cases are taken in key order, each by its row before anything of
    // it is written: another run over the same cases then waits behind this
    // one instead of each holding what the other needs. Prepared once for
    // the run, not once a case; the rows of the cases read by set, a chunk of
    // cases at a time, and read again after a wait behind another run, which
    // may have changed them.
    std::vector<CaseKey> ordered(cases.begin(), cases.end());
    std::ranges::stable_sort(ordered, takenBefore);
    CostCaseHeaderReader headers(connection.database());
    std::unique_ptr<sql::Statement> take, stamp;
    const auto readAhead = [&](std::span<const CaseKey> chunk) {
        std::vector<qint64> keys;
        keys.reserve(chunk.size());
        for (const CaseKey& key : chunk)
            keys.push_back(key.indef);
        try {
            headers.readAhead(keys);
            engines.readAhead(keys);
        } catch (const DataError&) {
            // Read one by one then: a case whose read fails is listed with why.
            headers.readAhead({});
            engines.readAhead({});
        }
    };
    const auto restOfChunk = [&](std::size_t at) {
        const std::size_t end = std::min((at / ReadAheadCases + 1) * ReadAheadCases, ordered.size());
        return std::span<const CaseKey>(ordered).subspan(at, end - at);
    };
    dialogs.progressStart(int(ordered.size()), QStringLiteral("Пересчет стоимости"));
    for (std::size_t at = 0; at < ordered.size(); ++at) {
        if (at % ReadAheadCases == 0)
            readAhead(restOfChunk(at));
        const CaseKey& key = ordered[at];
        QString nib = QString::number(key.indef);
        QString why = QStringLiteral("Случай %1 организации %2 не найден").arg(key.indef).arg(key.lpu);
        bool handled = false;
        bool held = false;
        try {
            const CaseTake taken = takeCase(
                sql::prepareOnce(take, connection.database(),
                                 "update pacient set summa = summa where lpu = ? and indef = ?"),
                key);
            if (taken.waitedBehind)
                readAhead(restOfChunk(at));
            held = taken.state == CaseTake::Held;
            const std::optional<CostCaseHeader> c =
                taken.state != CaseTake::Missing ? headers.read(key) : std::optional<CostCaseHeader>();
            if (c) {
                nib = listedNib(*c);
                if (!held) {
                    const CaseCostRoute route = caseCostRoute(c->facts());
                    // A case stored in one statement is its own unit; a stamp and
                    // its pricing, or an engine writing more, get a savepoint.
                    std::optional<SavepointGuard> unit;
                    if (request.account || !engines.storesInOneStatement(route))
                        unit.emplace(connection, CaseSavepoint);
                    // The case is taken into the account before it is priced: a
                    // case another user's run took meanwhile is not ours.
                    held = request.account
                           && sql::prepareOnce(stamp, connection.database(),
                                               "update pacient set account = ?, ac_date = ? where indef = ? and lpu = ?"
                                               " and account is null and ac_date is null")
                                      .exec({request.account->number, request.account->date, key.indef,
                                             sql::text(key.lpu)})
                                  == 0;
                    if (!held) {
                        const CaseCostOutcome outcome = engines.price(route, *c);
                        why = outcome.reason;
                        if (outcome.priced) {
                            if (unit)
                                unit->release();
                            handled = true;
                        }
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
    engines.readAhead({});  // nothing read ahead outlives the run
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
    readKsgReferenceAnew(dm);  // the run prices by the reference as it stands now
    DatabaseCaseCostEngines engines(dm, dm.dialogs(), request.serviceCommand);
    return RecalcCost(dm.connection(), engines, dm.dialogs(), cases, request);
}

} // namespace taven
