/*
 * Pure checks and conversions behind the typed entries of the case datasets: profile codes, UKMP
 * numbers, codes, dates, VR from a MES code, bed days and the joined list columns. None of them
 * touches the database. Callers decide on messages and aborts from an empty optional or an
 * outcome.
 */
#include "data/CaseRules.h"

#include <QRegularExpression>
#include <QStringList>

#include <cmath>

namespace taven::caserules {

// Profile 85 is allowed only for the wide-profile organisation. Everything else is a fixed set of
// ranges, so 9, 36 and 60 are refused.
bool isAllowedProfile(int p, bool wideProfileOrganisation)
{
    if (p == 85)
        return wideProfileOrganisation;
    return (p >= 0 && p <= 8) || (p >= 10 && p <= 35) || p == 40 || (p >= 51 && p <= 59)
        || (p >= 61 && p <= 82) || p == 90 || p == 99 || (p >= 101 && p <= 170);
}

std::optional<QString> normaliseProfile(const QString& typed, bool wideProfileOrganisation)
{
    const QString text = typed.trimmed();
    if (text.isEmpty())
        return QStringLiteral("40");
    // Only whole numbers pass, and they are stored without leading zeros, so "07" becomes "7".
    // "-3" fits the pattern but fails the range check.
    static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]{1,9}$"));
    if (!whole.match(text).hasMatch())
        return std::nullopt;
    const int number = text.toInt();
    if (!isAllowedProfile(number, wideProfileOrganisation))
        return std::nullopt;
    return QString::number(number);
}

std::optional<double> roundDecimalTextHalfEven(const QString& text, int decimals)
{
    static const QRegularExpression plain(QStringLiteral("^([+-]?)([0-9]*)(?:\\.([0-9]*))?$"));
    const QString t = text.trimmed();
    const auto m = plain.match(t);
    if (m.hasMatch() && !(m.captured(2).isEmpty() && m.captured(3).isEmpty())) {
        const bool negative = m.captured(1) == QLatin1String("-");
        QString intPart = m.captured(2);
        QString frac = m.captured(3);
        // Padding to decimals + 1 digits guarantees that rest holds at least one digit for
        // rest.at(0).
        while (frac.size() < decimals + 1)
            frac.append(QLatin1Char('0'));
        const QString kept = frac.left(decimals);
        const QString rest = frac.mid(decimals);
        // digits as one integer of units of 10^-decimals
        QString digits = (intPart.isEmpty() ? QStringLiteral("0") : intPart) + kept;
        bool ok = false;
        // A number with too many digits for an unsigned 64-bit integer fails here and is not
        // retried in the exponent path.
        qulonglong units = digits.toULongLong(&ok);
        if (!ok)
            return std::nullopt;
        const QChar first = rest.at(0);
        const bool tail = rest.mid(1).contains(QRegularExpression(QStringLiteral("[1-9]")));
        // With 3 decimals, "0.1235" keeps units 123, which is odd, so a bare 5 rounds it up to
        // 0.124. "0.1245" keeps 124, which is even, so it stays at 0.124. Any further non-zero
        // digit after the 5 always rounds up.
        if (first > QLatin1Char('5') || (first == QLatin1Char('5') && (tail || (units % 2) == 1)))
            ++units;
        double value = double(units) / std::pow(10.0, decimals);
        return negative ? -value : value;
    }
    // exponent forms: round the binary value, halves to even
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    const double scale = std::pow(10.0, decimals);
    return std::nearbyint(v * scale) / scale;
}

UkmpEntry parseUkmp(const QString& typed)
{
    UkmpEntry e;
    const auto rounded = roundDecimalTextHalfEven(typed, 3);
    if (!rounded) {
        e.outcome = UkmpEntry::Outcome::NotANumber;
        return e;
    }
    e.value = *rounded;
    // compare in thousandths, so that 0.1 and 1 are inside exactly
    const long long milli = std::llround(e.value * 1000.0);
    e.outcome = (milli < 100 || milli > 1000) ? UkmpEntry::Outcome::OutOfRange : UkmpEntry::Outcome::Stored;
    return e;
}

QString normaliseCode(const QString& typed)
{
    qsizetype b = 0;
    qsizetype e = typed.size();
    // Every character up to 0x20 is trimmed from the ends, control characters included. Inside the
    // code only spaces are removed, so an inner tab stays.
    while (b < e && typed.at(b).unicode() <= 0x20)
        ++b;
    while (e > b && typed.at(e - 1).unicode() <= 0x20)
        --e;
    QString code = typed.mid(b, e - b).toUpper();
    code.remove(QLatin1Char(' '));
    return code;
}

std::optional<QDate> parseTypedDate(const QString& typed)
{
    // The year needs four digits, while day and month may have one or two. "31.02.2024" fits the
    // pattern but is refused as an invalid date.
    static const QRegularExpression form(QStringLiteral("^\\s*([0-9]{1,2})\\.([0-9]{1,2})\\.([0-9]{4})\\s*$"));
    const auto m = form.match(typed);
    if (!m.hasMatch())
        return std::nullopt;
    const QDate d(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
    if (!d.isValid())
        return std::nullopt;
    return d;
}

std::optional<int> vrForMes(const QString& movementLpu, const QString& mes, const QString& federalMesLpu)
{
    if (movementLpu.trimmed() != federalMesLpu.trimmed())
        return std::nullopt;
    return mes.startsWith(QLatin1Char('4')) ? 1 : 0;
}

std::optional<int> bedDaysFromDates(const QVariant& dateIn, const QVariant& dateOut)
{
    if (dateIn.isNull() || dateOut.isNull())
        return std::nullopt;
    const QDate in = dateIn.toDate();
    const QDate out = dateOut.toDate();
    if (!in.isValid() || !out.isValid())
        return std::nullopt;
    // A stay that begins and ends on the same day gives 0.
    const qint64 days = in.daysTo(out);
    if (days < 0)
        return std::nullopt;
    return int(days);
}

QString joinListColumn(const QStringList& codes)
{
    QString text;
    for (const QString& c : codes)
        text += c + QStringLiteral(", ");
    // Every code, the last included, is followed by ", ", so {"A10","B20"} gives "A10, B20, "
    // before the cut. An empty list gives an empty string.
    return text.left(kListColumnWidth);
}

}  // namespace taven::caserules
