/*
 * Builds the SQL text pieces and display strings that other data routines splice into statements
 * or show. buildLpuFilters walks numbered settings keys through a reader callback, admits only
 * digit codes and quotes each one through sqlTextLiteral; pacientFilterText either reuses that
 * result or quotes the working code alone. The row texts read named fields through a FieldReader
 * and treat null as empty. kurAmounts turns doubles into ten-thousandth integers and does the
 * share arithmetic in 128-bit integers, so the cent rounding is exact.
 */
#include "data/SharedHelpers.h"

#include "platform/IniFile.h"

#include <QRegularExpression>

#include <cmath>

namespace taven {

bool isNumericLpuCode(const QString& code)
{
    // Anchored at both ends, so surrounding spaces or a seventh digit fail, which is why callers
    // trim before checking.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,6}$"));
    return digits.match(code).hasMatch();
}

QString sqlTextLiteral(const QString& text)
{
    // Example: O'Neil becomes 'O''Neil'.
    QString inner = text;
    inner.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + inner + QLatin1Char('\'');
}

LpuFilters buildLpuFilters(const QString& workingLpu, const std::function<QString(const QString& key)>& includedValue)
{
    LpuFilters f;
    const QString w = workingLpu.trimmed();
    // A working code that is not all digits still keeps its place in every text, as the empty
    // literal ''.
    const QString wCode = isNumericLpuCode(w) ? w : QString();
    const QString wLit = sqlTextLiteral(wCode);
    f.codes << wCode;
    f.lpuFilter = QStringLiteral("(lpu=") + wLit;
    f.lpuFilterP = QStringLiteral("(p.lpu=") + wLit;
    f.lpuList = wLit + QLatin1Char(',');
    // Keys are the trimmed working code, an underscore and a counter. Example: working 001 with
    // values 005, x, then error gives codes 001,005, skipped x, lpuFilter (lpu='001' or lpu='005')
    // and lpuList '001','005'.
    for (int n = 0;; ++n) {
        const QString value = includedValue(w + QLatin1Char('_') + QString::number(n));
        // The end marker is compared before trimming, so only an exact error value stops the loop.
        if (value == QLatin1String("error"))
            break;
        const QString code = value.trimmed();
        if (!isNumericLpuCode(code)) {
            f.skipped << value;
            continue;
        }
        const QString lit = sqlTextLiteral(code);
        f.codes << code;
        f.lpuFilter += QStringLiteral(" or lpu=") + lit;
        f.lpuFilterP += QStringLiteral(" or p.lpu=") + lit;
        f.lpuList += lit + QLatin1Char(',');
    }
    f.lpuFilter += QLatin1Char(')');
    f.lpuFilterP += QLatin1Char(')');
    // Drops the trailing comma; the working literal is always there, so the list is never left
    // empty.
    f.lpuList.chop(1);
    return f;
}

LpuFilters buildLpuFilters(const QString& workingLpu, const IniFile& settings)
{
    return buildLpuFilters(workingLpu, [&settings](const QString& key) {
        // The default for a missing key is the end marker the loop stops on.
        return settings.readText(QStringLiteral("IncludeLpu"), key, QStringLiteral("error"));
    });
}

QString pacientFilterText(bool showSubLpu, const QString& workingLpu, const LpuFilters& filters)
{
    if (showSubLpu)
        return filters.lpuFilter;
    const QString w = workingLpu.trimmed();
    // Uses the same digit check as buildLpuFilters, so a non-numeric working code gives lpu=''
    // here too.
    return QStringLiteral(" lpu=") + sqlTextLiteral(isNumericLpuCode(w) ? w : QString()) + QLatin1Char(' ');
}

namespace {
QString text(const FieldReader& row, const char* field)
{
    const QVariant v = row(QString::fromLatin1(field));
    return v.isNull() ? QString() : v.toString();
}
}  // namespace

QString polisText(const FieldReader& row, const std::optional<QString>& docTypeName)
{
    QString out;
    const QString seria = text(row, "SERIA");
    const QString number = text(row, "NUMBER");
    // The identity document part below is checked on its own, so it can appear without the policy
    // part and then starts with a space.
    if (!seria.isEmpty() || !number.isEmpty())
        out += QStringLiteral("Полис:") + seria + QStringLiteral("  ") + number;
    const QString pseria = text(row, "PSERIA");
    const QString pnumber = text(row, "PNUMBER");
    if (pseria.isEmpty() && pnumber.isEmpty())
        return out;
    if (docTypeName)
        out += QLatin1Char(' ') + *docTypeName;
    out += QLatin1Char(' ') + pseria + QStringLiteral("  ") + pnumber;
    return out;
}

QString addressText(const FieldReader& row)
{
    struct Part {
        const char* field;
        const char* before;
        const char* after;
    };
    static const Part parts[] = {
        {"POST_IDX", "", ", "},      {"RAION", "", " р-н, "},     {"PLACE", "", " , "},
        {"STREET", "", " , "},       {"HOME", " д. ", " , "},     {"KORP", " корп. ", " , "},
        {"ROOM", " кв. ", " , "},
    };
    QString out;
    for (const Part& p : parts) {
        const QString value = text(row, p.field);
        if (!value.isEmpty())
            out += QString::fromUtf8(p.before) + value + QString::fromUtf8(p.after);
    }
    if (!out.isEmpty())
        out.chop(2);
    return out;
}

QString caseStatusText(const QVariant& account, const QVariant& accountDate, const std::optional<QString>& errorName)
{
    // An account counts only when it is non-null and non-empty; a null date leaves nothing after
    // от.
    if (!account.isNull() && !account.toString().isEmpty()) {
        const QString date = accountDate.isNull() ? QString() : accountDate.toDate().toString(QStringLiteral("dd.MM.yyyy"));
        return QStringLiteral("Запись включена в счет №") + account.toString() + QStringLiteral(" от ") + date;
    }
    return errorName ? *errorName : QString::fromUtf8(kNoErrorType);
}

SqlCondition mesFilter(bool validMesOnly, int lpuRang, const QDate& today)
{
    SqlCondition c;
    // :rang is bound in both branches; :today is bound only with the date range, and that one
    // value serves both of its uses.
    c.values.insert(QStringLiteral("rang"), lpuRang);
    if (validMesOnly) {
        c.text = QStringLiteral("DATE_BEGIN <= :today and DATE_END >= :today"
                                " and (LPU_RANG = :rang or LPU_RANG = 5 or LPU_RANG = 6 or LPU_RANG = 9)");
        c.values.insert(QStringLiteral("today"), today);
    } else {
        c.text = QStringLiteral("(LPU_RANG = :rang or LPU_RANG = 5 or LPU_RANG = 6)");
    }
    return c;
}

namespace {
// A value taken with four decimals, in ten-thousandths.
std::int64_t fourDecimals(const QVariant& v)
{
    if (v.isNull())
        return 0;
    return Money::fromDouble(v.toDouble()).units();
}

// RoundTo2 of bedDays × share/100 × cost, worked exactly on the integers:
// share and cost are in ten-thousandths, the result in cents, a half
// rounded away from zero.
Money groupAmount(std::int64_t bedDays, std::int64_t share, std::int64_t cost)
{
    const __int128 numerator = static_cast<__int128>(bedDays) * share * cost;  // × 10^-8 × 1/100
    const __int128 divisor = static_cast<__int128>(100) * 10000 * 10000 / 100;  // to cents
    // Division and remainder take the numerator's sign, so the rounding works on the remainder's
    // size. Example: 10 bed days, 50% (500000) and cost 123.45 (1234500) give 6172500000000 / 10^8
    // = 61725 cents, that is 617.25.
    __int128 cents = numerator / divisor;
    const __int128 rest = numerator % divisor;
    const __int128 twice = (rest < 0 ? -rest : rest) * 2;
    if (twice >= divisor)
        cents += numerator < 0 ? -1 : 1;
    return Money::fromUnits(static_cast<std::int64_t>(cents * 100));
}
}  // namespace

KurAmounts kurAmounts(const QVariant& beds, const QVariant& bedFunction, const QVariant& sharePercent,
                      const QVariant& cost9, const QVariant& cost10, const QVariant& cost14)
{
    const double product = (beds.isNull() ? 0.0 : beds.toDouble()) * (bedFunction.isNull() ? 0.0 : bedFunction.toDouble());
    // Rounds to the nearest whole number of bed days, with halves resolved by the current rounding
    // mode.
    const auto bedDays = static_cast<std::int64_t>(std::nearbyint(product));
    const std::int64_t share = fourDecimals(sharePercent);
    KurAmounts a;
    a.st9 = groupAmount(bedDays, share, fourDecimals(cost9));
    a.st10 = groupAmount(bedDays, share, fourDecimals(cost10));
    a.st14 = groupAmount(bedDays, share, fourDecimals(cost14));
    // The total adds the three rounded amounts.
    a.all = a.st9 + a.st10 + a.st14;
    return a;
}

}  // namespace taven
