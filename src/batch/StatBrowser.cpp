/*
 * Fills the statistics browser's three bars of totals and gives the status line and row colour of
 * a case. allRecordsBars and selectionBars read one-row statements through readOneRow while an
 * OutputSnapshot is held for the whole call, so the count, money and article figures all come from
 * one state of the database. A statement that returns no row gives invalid values, which show as
 * "0" or "0.00". caseStatusText and caseRowColour decide only from the account, account date and
 * validation code they are given; the status text may also look up the code's name.
 */
#include "batch/StatBrowser.h"

#include "data/Connection.h"
#include "data/Dataset.h"
#include "data/OutputSnapshot.h"
#include "data/Sql.h"

namespace taven {

namespace {

// An invalid or null value reads as 0.0, so a missing total shows "0.00".
QString twoDecimals(const QVariant& v) { return QString::number(v.toDouble(), 'f', 2); }
// Rounds to the nearest whole number, so 12.5 days shows as "13".
QString whole(const QVariant& v) { return QString::number(qRound64(v.toDouble())); }

} // namespace

// The setting is a comma-separated list of organisation codes; empty entries are skipped and both
// sides are compared trimmed. A blank lpu never matches, whatever the list holds. Example: list
// "12, 34" and lpu " 34" gives true.
bool offersCurationDocument(const IniFile& ini, const QString& lpu)
{
    const QString list = ini.readText(QLatin1String(CurationReportLpuSetting.section),
                                      QLatin1String(CurationReportLpuSetting.key), QString());
    for (const QString& code : list.split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (code.trimmed() == lpu.trimmed() && !lpu.trimmed().isEmpty())
            return true;
    return false;
}

StatBars designBars()
{
    // Aggregate order follows StatBars: count, money, days, art1, art2, art9, art10, art14.
    return {QStringLiteral("Количество записей:"), QStringLiteral("На сумму:"), QStringLiteral("Кол-во дней"),
            QStringLiteral("Статья 1:"), QStringLiteral("Статья 2:"),
            QStringLiteral("Статья 9:"), QStringLiteral("Статья 10:"), QStringLiteral("Статья 14:")};
}

QVariantList readOneRow(Connection& connection, const BoundSql& statement)
{
    // Only row 0 is copied; any further rows are ignored. Whatever binding or opening throws
    // reaches the caller.
    Dataset row(connection, QStringLiteral("statrow"));
    statement.bindTo(row);
    row.open();
    QVariantList out;
    if (!row.isEmpty())
        for (int i = 0; i < row.fieldCount(); ++i)
            out << row.valueAt(0, i);
    return out;
}

StatBars allRecordsBars(Connection& connection, const QString& lpu)
{
    // The count, the sums and the articles of one moment.
    const OutputSnapshot oneState(connection.database());
    // Column 0 is the count and column 1 the money.
    const QVariantList totals = readOneRow(connection, statAllCasesTotalsSql(lpu));
    // Columns follow st1, st2, st9, st10, st14, kdfact, so the days are at index 5.
    const QVariantList sums = readOneRow(connection, statAllCasesMovementSumsSql(lpu));
    StatBars b;
    b.count = QStringLiteral("Количество записей :  ") + whole(totals.value(0));
    b.money = QStringLiteral("На сумму :  ") + twoDecimals(totals.value(1));
    b.days = QStringLiteral("Кол-во койко-дней :  ") + whole(sums.value(5));
    b.art1 = QStringLiteral("Статья 1:  ") + twoDecimals(sums.value(0));
    b.art2 = QStringLiteral("Статья 2:  ") + twoDecimals(sums.value(1));
    b.art9 = QStringLiteral("Статья 9: ") + twoDecimals(sums.value(2));
    b.art10 = QStringLiteral("Статья 10: ") + twoDecimals(sums.value(3));
    b.art14 = QStringLiteral("Статья 14: ") + twoDecimals(sums.value(4));
    return b;
}

StatBars selectionBars(Connection& connection, const SelectionSql& selection, int rows)
{
    // The sums and the articles of one moment.
    const OutputSnapshot oneState(connection.database());
    StatBars b;
    b.count = QStringLiteral("Количество записей: ") + QString::number(rows);
    b.money = QStringLiteral("На сумму: ");
    // Only the money read is guarded: a DataError leaves "На сумму: " without a number, while a
    // failing articles read propagates to the caller.
    try {
        b.money += twoDecimals(readOneRow(connection, selection.money).value(0));
    } catch (const DataError&) {
        // the label alone
    }
    // This row is ordered st9, st10, st14, kdfact, st1, st2, so its indices differ from those in
    // allRecordsBars.
    const QVariantList a = readOneRow(connection, selection.articles);
    b.days = QStringLiteral("К-дней: ") + whole(a.value(3));
    b.art9 = QStringLiteral("Статья 9: ") + twoDecimals(a.value(0));
    b.art10 = QStringLiteral("Статья 10: ") + twoDecimals(a.value(1));
    b.art14 = QStringLiteral("Статья 14: ") + twoDecimals(a.value(2));
    b.art1 = QStringLiteral("Статья 1: ") + twoDecimals(a.value(4));
    b.art2 = QStringLiteral("Статья 2: ") + twoDecimals(a.value(5));
    return b;
}

QString caseStatusText(Connection& connection, const QVariant& account, const QVariant& acDate, const QVariant& direct)
{
    const QString missing = QStringLiteral("Отсутствует таблица ошибок или вид ошибки");
    // Any present account wins, 0 included, unlike caseRowColour, where an account of 0 counts as
    // none.
    if (!account.isNull() && account.isValid())
        return QStringLiteral("Запись включена в счет №") + account.toString() + QStringLiteral(" от ")
               + sql::dateOf(acDate).toString(QStringLiteral("dd.MM.yyyy"));
    // Without an account the validation code's name is looked up; no row or a DataError gives the
    // fixed "missing" text.
    try {
        const QVariant name = sql::scalar(connection.database(),
                                          QStringLiteral("select errtype_name from errtype where errtype_id = ?"),
                                          {direct.toInt()});  // a null code reads as 0
        if (!name.isValid())
            return missing;
        return name.toString();
    } catch (const DataError&) {
        return missing;
    }
}

CaseRowColour caseRowColour(const QVariant& account, const QVariant& acDate, const QVariant& direct)
{
    // Example: no account and no date with direct 0 or null gives Green, with direct 5 gives Red;
    // account and date both set give Black; only one of them gives Default.
    const bool noAccount = account.isNull() || !account.isValid() || account.toInt() == 0;
    const bool noDate = acDate.isNull() || !acDate.isValid();
    if (noAccount && noDate)
        return direct.toInt() == 0 ? CaseRowColour::Green : CaseRowColour::Red;
    if (!noAccount && !noDate)
        return CaseRowColour::Black;
    return CaseRowColour::Default;
}

} // namespace taven
