#include "accounts/KsgRecount.h"

#include "card/CaseGrouping.h"
#include "cost/CaseCostDispatcher.h"
#include "cost/CaseTake.h"
#include "cost/CostEras.h"
#include "cost/CostReference.h"
#include "data/DM.h"
#include "data/DataError.h"
#include "data/Sql.h"
#include "ksg/Walk.h"
#include "platform/ProgramState.h"
#include "platform/UserDialogs.h"

#include <QDebug>
#include <QDir>

#include <algorithm>
#include <iterator>
#include <memory>
#include <set>

namespace taven {

namespace {

using P = KsgPeriod;

// First discharge day of each period of the recount; a row holds up to the
// next row's day. The card's table starts KSGClass032018 on 01.04.2018.
struct RecountPeriodRow {
    QDate from;
    KsgPeriod period;
};
const RecountPeriodRow RecountPeriods[] = {
    {QDate(2015, 1, 1), P::P2015},     {QDate(2015, 5, 1), P::P052015},   {QDate(2016, 1, 1), P::None},
    {QDate(2017, 1, 1), P::P012017},   {QDate(2017, 3, 1), P::P032017},   {QDate(2017, 7, 1), P::P072017},
    {QDate(2018, 1, 1), P::P012018},   {QDate(2018, 3, 1), P::P032018},   {QDate(2019, 1, 1), P::P012019},
    {QDate(2020, 1, 1), P::P012020},   {QDate(2020, 3, 1), P::P042020},   {QDate(2021, 1, 1), P::P012021},
    {QDate(2021, 7, 1), P::P072021},   {QDate(2022, 1, 1), P::P202201},   {QDate(2022, 4, 1), P::P202204},
    {QDate(2023, 1, 1), P::P202301},   {QDate(2024, 1, 1), P::P202401},   {QDate(2025, 1, 1), P::None},
};

struct RecountRow {
    KsgRecountCase c;
    QDate discharge;
    QString ksg, ksg2;
    bool inAccount = false;
};

// The columns a recount reads of a case, over PACIENT p; the condition follows.
const QString RecountRowSelect = QStringLiteral("select p.indef, p.lpu, p.sex, p.out_date, p.ksg, p.ksg2, p.account, "
                                                "p.ac_date from pacient p where ");

RecountRow recountRowOf(const QSqlQuery& q)
{
    return {{{sql::textOf(q.value(1)).trimmed(), int(sql::keyOf(q.value(0)))}, sql::intOf(q.value(2))},
            sql::dateOf(q.value(3)),
            sql::textOf(q.value(4)),
            sql::textOf(q.value(5)),
            !q.value(6).isNull() || !q.value(7).isNull()};
}

// The discharge dates a period of the recount serves, as text.
QString recountPeriodText(KsgPeriod period)
{
    QString text;
    for (auto row = std::begin(RecountPeriods); row != std::end(RecountPeriods); ++row) {
        if (row->period != period)
            continue;
        text = QStringLiteral("с %1").arg(row->from.toString(QStringLiteral("dd.MM.yyyy")));
        if (std::next(row) != std::end(RecountPeriods))
            text += QStringLiteral(" по %1").arg(std::next(row)->from.addDays(-1).toString(QStringLiteral("dd.MM.yyyy")));
        break;
    }
    return text;
}

// The grouping tables of the periods that hold no rule: no case of those
// dates can get a KSG.
QStringList emptyGroupingTables(const QSqlDatabase& db, const std::set<KsgPeriod>& periods)
{
    QStringList out;
    for (KsgPeriod period : periods)
        for (const char* table : groupingTablesOf(period)) {
            QSqlQuery q = sql::run(db, QStringLiteral("select first 1 1 from %1").arg(QLatin1String(table)));
            if (!q.next())
                out << QStringLiteral("%1 (выписка %2)").arg(QLatin1String(table), recountPeriodText(period));
        }
    return out;
}

// The discharge dates at which SPR_KSG holds no coefficient at all, in the
// words pricing uses for them.
QStringList missingCoefficientTexts(const QSqlDatabase& db, const std::set<QDate>& dates)
{
    QStringList out;
    CostReference reference(std::make_shared<SqlCostReferenceSource>(db));
    for (const QDate& date : dates)
        if (const std::optional<QString> why = emptyKfTableReason(reference, date))
            out << *why;
    return out;
}

// "успешно" only when every case got a KSG; otherwise how many did not, what
// of the reference is missing at their dates, and where the grouping rules
// come from when they are what is missing.
QString doneText(const KsgRecountResult& r)
{
    constexpr qsizetype ShownDates = 5;
    QStringList lines{
        QString::fromUtf8(r.withoutKsg > 0 || !r.leftOut.isEmpty() ? KsgRecountLeftMessage : KsgRecountDoneMessage)};
    if (r.withoutKsg > 0)
        lines << QStringLiteral("Случаев с КСГ \"0\": %1").arg(r.withoutKsg);
    if (!r.emptyTables.isEmpty())
        lines << QStringLiteral("Таблицы группировки пусты, КСГ этих дат не определяется:") << r.emptyTables;
    lines << r.missingCoefficients.mid(0, ShownDates);
    if (r.missingCoefficients.size() > ShownDates)
        lines << QStringLiteral("…");
    if (!r.leftOut.isEmpty()) {
        QStringList keys;
        for (qint64 key : r.leftOut)
            keys << QString::number(key);
        lines << QString::fromUtf8(KsgRecountLeftOutText) + keys.join(QStringLiteral(", "));
    }
    if (r.rulesMissing)
        lines << QString::fromUtf8(KsgRulesSourceText)
                     .arg(QDir::toNativeSeparators(state().ProgramDir + QStringLiteral("sql/insert")));
    return lines.join(QLatin1Char('\n'));
}

KsgRegroup walkOf(TDM& dm)
{
    auto walk = std::make_shared<KsgCaseWalk>(KsgEnvironment(dm, onkoOperLpuSetting()), KsgWalkCaller::Batch);
    return [walk](const KsgRecountCase& c, const QDate& discharge, KsgPeriod period, QString& ksg, QString& ksg2) {
        walk->RegroupCaseKsg(c, discharge, period, ksg, ksg2);
    };
}

} // namespace

KsgPeriod recountPeriodFor(const QDate& discharge)
{
    if (!discharge.isValid())
        return P::None;
    const auto after = std::ranges::upper_bound(RecountPeriods, discharge, {}, &RecountPeriodRow::from);
    return after == std::begin(RecountPeriods) ? P::Legacy : std::prev(after)->period;
}

KsgRecountResult RecountKsg(TDM& dm, UserDialogs& dialogs, CaseCostEngines& engines, const KsgRecountRequest& request)
{
    KsgRecountResult result;
    const QSqlDatabase db = dm.database();
    qint64 current = 0;
    std::set<KsgPeriod> periods;
    RecalcCostResult priced;  // of the cases in accounts, told once the run has ended
    std::set<QDate> withoutKsgDates;
    try {
        const CaseFilter filter =
            BuildCaseFilter(request.controls, request.workingLpu, request.setCodes, KsgRecountFilterRules);
        std::vector<RecountRow> rows;
        {
            QSqlQuery q = sql::run(db, RecountRowSelect + filter.where + QStringLiteral(" order by p.indef"),
                                   filter.values);
            while (q.next())
                rows.push_back(recountRowOf(q));
        }
        // In the order every run that writes cases takes them.
        std::ranges::stable_sort(rows, [](const RecountRow& a, const RecountRow& b) {
            return takenBefore(a.c.key, b.c.key);
        });
        const auto accountCases = std::ranges::count_if(rows, &RecountRow::inAccount);
        bool accountCasesToo = false;  // the user said the cases in accounts are regrouped and repriced
        if (accountCases > 0) {
            const DialogButton answer = dialogs.question(
                QStringLiteral("Среди отобранных записей %1 входят в счета. Пересчитать КСГ и этих записей? "
                               "Их стоимость будет рассчитана заново.")
                    .arg(accountCases),
                DialogButton::Yes | DialogButton::No, MessageKind::Confirmation, QStringLiteral("Пересчёт КСГ"));
            accountCasesToo = answer == DialogButton::Yes;
            if (!accountCasesToo) {
                std::erase_if(rows, [](const RecountRow& r) { return r.inAccount; });
                result.accountCasesLeftOut = true;
            }
        }

        const KsgRegroup regroup = request.regroup ? request.regroup : walkOf(dm);
        dm.work([&] {
            // Each case is taken while the filter still selects it and read
            // again once taken: what the run decides on is the case as it
            // stands, not as the selection found it.
            CaseTake take(db, filter.where, filter.values);
            // Under the take's own condition, which reads only the case's row:
            // the row the take holds is found again as it was taken.
            sql::Statement reread(db, RecountRowSelect + QStringLiteral("p.lpu = ? and p.indef = ? and (%1)")
                                                             .arg(filter.where));
            sql::Statement update(db, QStringLiteral("update pacient set ksg = ?, ksg2 = ? where indef = ? and lpu = ?"));
            std::vector<CaseKey> reprice;
            periods.clear();
            withoutKsgDates.clear();
            result.withoutKsg = 0;
            result.regrouped = result.changed = 0;
            result.skipped.clear();
            result.leftOut.clear();
            dialogs.progressStart(int(rows.size()) + 1, QStringLiteral("Пересчёт КСГ"));
            for (const RecountRow& selected : rows) {
                const CaseKey& key = selected.c.key;
                current = key.indef;
                dialogs.progressStep();
                if (take.take(key) != CaseTake::Taken) {
                    result.leftOut << key.indef;
                    continue;
                }
                QSqlQuery& q = reread.run(QVariantList{sql::text(key.lpu), key.indef} + filter.values);
                if (!q.next()) {  // the take holds the row under this condition: never, but no guess either
                    result.leftOut << key.indef;
                    continue;
                }
                const RecountRow row = recountRowOf(q);
                // Taken into an account since it was selected: its codes and
                // price stay as they are unless the user let the run reprice
                // the cases in accounts.
                if (row.inAccount && !accountCasesToo) {
                    result.leftOut << key.indef;
                    continue;
                }
                if (!row.discharge.isValid()) {
                    qWarning().noquote() << QStringLiteral("Пересчёт КСГ: случай %1 (ЛПУ %2) без даты выписки пропущен")
                                                .arg(key.indef)
                                                .arg(key.lpu);
                    result.skipped << key.indef;
                    continue;
                }
                QString ksg = row.ksg, ksg2 = row.ksg2;
                const KsgPeriod period = recountPeriodFor(row.discharge);
                regroup(row.c, row.discharge, period, ksg, ksg2);
                ++result.regrouped;
                periods.insert(period);
                if (ksg.trimmed().isEmpty() || ksg.trimmed() == QLatin1String("0")) {
                    ++result.withoutKsg;
                    withoutKsgDates.insert(row.discharge);
                }
                if (ksg == row.ksg && ksg2 == row.ksg2)
                    continue;
                update.exec({sql::text(ksg), sql::text(ksg2), key.indef, sql::text(key.lpu)});
                ++result.changed;
                if (row.inAccount)
                    reprice.push_back(key);
            }
            dialogs.progressFinish();
            current = 0;
            priced = {};
            if (!reprice.empty()) {
                RecalcCostRequest costs;
                costs.folder = request.errorListFolder;
                priced = RecalcCost(dm.connection(), engines, dialogs, reprice, costs);
                if (priced.anyFailed)
                    throw DataError(QStringLiteral("стоимость случая в счете не рассчитана (%1)")
                                        .arg(priced.failedNibs.join(QStringLiteral(", "))));
                result.repriced = int(reprice.size());
            }
        });
        result.emptyTables = emptyGroupingTables(db, periods);
        std::set<KsgPeriod> withoutKsgPeriods;
        for (const QDate& date : withoutKsgDates)
            withoutKsgPeriods.insert(recountPeriodFor(date));
        result.rulesMissing = !emptyGroupingTables(db, withoutKsgPeriods).isEmpty();
        result.missingCoefficients = missingCoefficientTexts(db, withoutKsgDates);
    } catch (const std::runtime_error& e) {
        dialogs.progressFinish();
        showRecalcCostMessages(dialogs, priced);
        QString text = QStringLiteral("Ошибка пересчёта ") + QString::fromUtf8(e.what()).trimmed();
        if (current != 0)
            text += QLatin1Char(' ') + QString::number(current);
        dialogs.message(text, MessageKind::Error);
        result.outcome = KsgRecountOutcome::Failed;
        return result;
    }
    showRecalcCostMessages(dialogs, priced);
    dialogs.message(doneText(result), result.withoutKsg > 0 ? MessageKind::Warning : MessageKind::Information);
    return result;
}

} // namespace taven
