#include "cost/CaseCostDispatcher.h"

#include "cost/CaseTake.h"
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

// The most cases taken and read by set at a time.
constexpr std::size_t ReadAheadCases = 500;

// A nib the error list's code page cannot hold is listed as the case key.
QString listedNib(const CostCaseHeader& c)
{
    return canEncode(c.nib, CodePage::Windows1251) ? c.nib : QString::number(c.key.indef);
}

// What the take of a case came to, before the case is read.
struct ChunkTake {
    std::optional<CaseTake::Result> result;  // none: the take failed
    QString why;
};

} // namespace

DatabaseCaseCostEngines::DatabaseCaseCostEngines(TDM& dm, UserDialogs& dialogs, int serviceCommand)
    : DatabaseCaseCostEngines(dm.connection(), dialogs, workingLpuCode(dm), CostSiteRules::current(),
                              std::make_unique<KsgCostEngine>(dm), serviceCommand)
{
}

DatabaseCaseCostEngines::DatabaseCaseCostEngines(Connection& connection, UserDialogs&, QString workingLpu,
                                                 CostSiteRules rules, std::unique_ptr<KsgCostEngine> ksg,
                                                 int serviceCommand)
    : m_connection(connection), m_workingLpu(std::move(workingLpu)), m_rules(std::move(rules)),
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
        return {true, QString(), o.pricing().parts.total(), o.pricing().candidates, {}};
    }
    case CaseCostRoute::Vmp:
        try {
            m_vmp->price(c);
            return {};
        } catch (const RowLockedError&) {
            throw;
        } catch (const DataError& e) {
            CaseCostOutcome failed = CaseCostOutcome::failed(e.text());
            failed.message = QString::fromUtf8(VmpCostFailedMessage) + c.nib;
            return failed;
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
            result.messages << why;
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
    // it is read: another run over the same cases then waits behind this one
    // instead of each holding what the other needs, and what is read of a
    // taken case stays as read until the run ends. The cases are taken a
    // chunk at a time and the chunk's rows then read by set; a chunk is at
    // most as long as the cases already handled (1, 2, 4, ... up to
    // ReadAheadCases), so that the run holds few cases it has not reached
    // yet from a user who starts on them meanwhile.
    std::vector<CaseKey> ordered(cases.begin(), cases.end());
    std::ranges::stable_sort(ordered, takenBefore);
    CostCaseHeaderReader headers(connection.database());
    CaseTake take(connection.database());
    std::unique_ptr<sql::Statement> stamp;
    // The account's conditions are repeated as the case stands when stamped.
    QString stampSql = QStringLiteral("update pacient p set account = ?, ac_date = ? where p.indef = ? and p.lpu = ?"
                                      " and p.account is null and p.ac_date is null");
    if (!request.accountCondition.isEmpty())
        stampSql += QStringLiteral(" and (%1)").arg(request.accountCondition);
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
    std::vector<ChunkTake> takes;  // of the chunk, from chunkBegin on
    std::size_t chunkBegin = 0, chunkEnd = 0, chunkSize = 1;
    dialogs.progressStart(int(ordered.size()), QStringLiteral("Пересчет стоимости"));
    for (std::size_t at = 0; at < ordered.size(); ++at) {
        if (at == chunkEnd) {
            chunkBegin = at;
            chunkEnd = std::min(at + chunkSize, ordered.size());
            chunkSize = std::min(chunkSize * 2, ReadAheadCases);
            const std::span<const CaseKey> chunk = std::span<const CaseKey>(ordered).subspan(at, chunkEnd - at);
            takes.clear();
            for (const CaseKey& key : chunk) {
                try {
                    takes.push_back({take.take(key), {}});
                } catch (const DataError& e) {
                    takes.push_back({std::nullopt, e.text()});
                }
            }
            readAhead(chunk);
        }
        const CaseKey& key = ordered[at];
        const ChunkTake& taken = takes[at - chunkBegin];
        QString nib = QString::number(key.indef);
        QString why = taken.result ? QStringLiteral("Случай %1 организации %2 не найден").arg(key.indef).arg(key.lpu)
                                   : taken.why;
        bool handled = false;
        bool held = taken.result == CaseTake::Held;
        try {
            const std::optional<CostCaseHeader> c = taken.result && taken.result != CaseTake::Gone
                                                        ? headers.read(key)
                                                        : std::optional<CostCaseHeader>();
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
                    // case another user's run took or changed meanwhile is not ours.
                    if (request.account) {
                        QVariantList values{request.account->number, request.account->date, key.indef,
                                            sql::text(key.lpu)};
                        values += request.accountConditionValues;
                        if (!stamp)
                            stamp = std::make_unique<sql::Statement>(connection.database(), stampSql);
                        held = stamp->exec(values) == 0;
                    }
                    if (!held) {
                        const CaseCostOutcome outcome = engines.price(route, *c);
                        why = outcome.reason;
                        if (!outcome.message.isEmpty())
                            result.messages << outcome.message;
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

void showRecalcCostMessages(UserDialogs& dialogs, const RecalcCostResult& result)
{
    for (const QString& text : result.messages)
        dialogs.message(text, MessageKind::Error);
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
