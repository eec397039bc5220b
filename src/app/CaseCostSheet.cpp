/*
 * Fills the cost certificate of one case into fixed cells of the template. It reads the case
 * header, the patient's name, birth date and account marks, and the case's movements. It then puts
 * in the cost. A case in an account shows its stored cost; otherwise the case is priced inside a
 * savepoint and its resulting cost is read back. The savepoint is then rolled back before any
 * message box is shown.
 */
#include "app/CaseCostSheet.h"

#include "data/Connection.h"
#include "data/Sql.h"
#include "platform/Money.h"
#include "platform/UserDialogs.h"
#include "platform/workbook/ReportWorkbook.h"

namespace taven {

namespace {

// Name of the savepoint the trial pricing runs under.
const QString SheetSavepoint = QStringLiteral("COST_SHEET");

QString dateText(const QDate& d)
{
    return d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy")) : QString();
}

struct SheetCase {
    CostCaseHeader header;
    QString fullName;
    QDate birthDate;
    bool inAccount = false;
};

// Nothing is returned when either the cost header or the patient row is missing.
std::optional<SheetCase> readSheetCase(const QSqlDatabase& db, const CaseKey& key)
{
    std::optional<CostCaseHeader> header = readCostCaseHeader(db, key);
    if (!header)
        return std::nullopt;
    QSqlQuery q = sql::run(db,
                           QStringLiteral("select sur_name, first_name, last_name, bdate, account, ac_date "
                                          "from pacient where indef = ? and lpu = ?"),
                           {key.indef, sql::text(key.lpu)});
    if (!q.next())
        return std::nullopt;
    SheetCase c;
    c.header = std::move(*header);
    // The three name parts are trimmed and joined with single spaces, so an empty part leaves a
    // double or trailing space.
    c.fullName = sql::textOf(q.value(0)).trimmed() + QLatin1Char(' ') + sql::textOf(q.value(1)).trimmed()
                 + QLatin1Char(' ') + sql::textOf(q.value(2)).trimmed();
    c.birthDate = sql::dateOf(q.value(3));
    // A case counts as in an account when either the account number or the account date is set.
    c.inAccount = !q.value(4).isNull() || !q.value(5).isNull();
    return c;
}

// The stored SUMMA of the case as text ("" when it has none).
QString summaText(const QSqlDatabase& db, const CaseKey& key)
{
    // The row is read afresh, so inside the trial it sees the price just written.
    const QVariant v = sql::scalar(db, QStringLiteral("select summa from pacient where indef = ? and lpu = ?"),
                                   {key.indef, sql::text(key.lpu)});
    return v.isNull() ? QString() : Money::fromDouble(v.toDouble()).toText(0);
}

} // namespace

bool fillCaseCostSheet(Connection& connection, CaseCostEngines& engines, UserDialogs& dialogs,
                       ReportWorkbook& workbook, const CaseCostSheetRequest& request)
{
    const QSqlDatabase db = connection.database();
    const std::optional<SheetCase> c = readSheetCase(db, request.key);
    // Returns before the template is opened when the case is missing.
    if (!c)
        return false;
    const CostCaseHeader& h = c->header;
    const std::vector<CostMovementRow> movements = readCostMovements(db, h.key);

    workbook.openTemplate(QString::fromLatin1(CaseCostSheetTemplate));
    workbook.putRange(QStringLiteral("A11"), h.nib);
    workbook.putRange(QStringLiteral("B24"), c->fullName);
    workbook.putRange(QStringLiteral("R9"), dateText(c->birthDate));
    workbook.putRange(QStringLiteral("F12"), dateText(h.outDate));
    workbook.putRange(QStringLiteral("E13"), request.regionLpuPrefix + h.key.lpu);
    workbook.putRange(QStringLiteral("S22"), dateText(request.today));
    // The admission date is taken from the first movement, blank when there are none.
    workbook.putRange(QStringLiteral("C12"), movements.empty() ? QString() : dateText(movements.front().dateIn));
    const CaseCostFacts facts = h.facts();
    if (facts.highTech())
        workbook.putRange(QStringLiteral("B29"),
                          QStringLiteral("Счета по ВМП : Специализированная высокотехнологичная медицинская "
                                         "помощь в условиях стационара"));
    // Both texts go to B29; for a case that is both high-tech and a refusal, the refusal text
    // overwrites.
    if (facts.refusal())
        workbook.putRange(QStringLiteral("B29"), QStringLiteral("Отказ от госпитализиции: Неотложная медицинская помощь"));

    QString summa;
    Money ksgTotal;  // the KSG engine's total of the case, shown before its stored cost
    if (c->inAccount) {
        summa = summaText(db, h.key);
    } else {
        // The price is shown, not kept.
        SavepointGuard trial(connection, SheetSavepoint);
        const CaseCostRoute route = costSheetRoute(facts);
        const CaseCostOutcome outcome = engines.price(route, h);
        if (outcome.ksgTotal)
            ksgTotal = *outcome.ksgTotal;
        // The cost is read before the rollback, since afterwards the database holds the old value
        // again.
        summa = summaText(db, h.key);
        // The boxes wait until the trial has let the case go.
        trial.rollback();
        // A failed pricing is reported only on the KSG route; any message the engine returned is
        // shown on either route.
        if (!outcome.priced && route == CaseCostRoute::Ksg)
            dialogs.message(QString::fromUtf8(KsgCostFailedMessage) + QLatin1Char('\n') + outcome.reason,
                            MessageKind::Error);
        if (!outcome.message.isEmpty())
            dialogs.message(outcome.message, MessageKind::Error);
    }
    // A non-zero KSG total from the engine wins over the cost text; for a case in an account
    // ksgTotal stays zero, so the stored cost text is always written.
    if (ksgTotal != Money())
        workbook.putCell(29, 18, CellValue::number(ksgTotal.toDouble()));
    else
        workbook.putRange(QStringLiteral("R29"), summa);
    return true;
}

} // namespace taven
