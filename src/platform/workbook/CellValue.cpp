/*
 * Holds a cell's value as a kind with either a number or a text. Dates are stored as day serials
 * of the 1900 date system, so excelSerial and dateFromSerial must stay inverse to each other over
 * both sides of the nonexistent 29.02.1900. resolveTypedText turns what a user types into a value:
 * it tries a number first, then a day.month.year date, and otherwise keeps the text. A date found
 * this way also reports the display format it implies.
 */
#include "platform/workbook/CellValue.h"

#include <charconv>
#include <cmath>

namespace taven {

namespace {
const QDate kEpoch(1899, 12, 30);
const QDate kFakeLeapDay(1900, 3, 1);
} // namespace

CellValue::CellValue(const QDate& date)
{
    // An invalid date sets neither the kind nor the number.
    if (date.isValid()) {
        m_kind = Kind::Date;
        m_number = excelSerial(date);
    }
}

CellValue CellValue::boolean(bool b)
{
    CellValue v;
    v.m_kind = Kind::Boolean;
    v.m_number = b ? 1 : 0;
    return v;
}

CellValue CellValue::dateSerial(double serial)
{
    CellValue v;
    v.m_kind = Kind::Date;
    v.m_number = serial;
    return v;
}

CellValue CellValue::error(const QString& code)
{
    CellValue v;
    v.m_kind = Kind::Error;
    v.m_text = code;
    return v;
}

CellValue CellValue::typed(const QString& text)
{
    CellValue v;
    v.m_kind = Kind::Typed;
    v.m_text = text;
    return v;
}

QDate CellValue::date() const
{
    // A plain number is read as a date serial too; any other kind gives an invalid date.
    if (m_kind != Kind::Date && m_kind != Kind::Number)
        return {};
    return dateFromSerial(m_number);
}

QString CellValue::toString() const
{
    switch (m_kind) {
    case Kind::Empty:
        return {};
    case Kind::Text:
    case Kind::Typed:
    case Kind::Error:
        return m_text;
    case Kind::Number:
        return numberText(m_number);
    case Kind::Boolean:
        return m_number != 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case Kind::Date:
        return date().toString(QStringLiteral("dd.MM.yyyy"));
    }
    return {};
}

bool CellValue::operator==(const CellValue& o) const
{
    // Values of different kinds are unequal even with the same number; a Boolean true is not the
    // number 1.
    if (m_kind != o.m_kind)
        return false;
    switch (m_kind) {
    case Kind::Empty:
        return true;
    case Kind::Text:
    case Kind::Typed:
    case Kind::Error:
        return m_text == o.m_text;
    default:
        return m_number == o.m_number;
    }
}

double excelSerial(const QDate& date)
{
    if (!date.isValid())
        return 0;
    // For example, 01.01.1900 is 2 days after the epoch, minus 1, so serial 1. 01.03.1900 is 61
    // days after it and stays 61.
    double days = double(kEpoch.daysTo(date));
    if (date < kFakeLeapDay)
        days -= 1; // the 1900 system counts a 29.02.1900 that never was
    return days;
}

QDate dateFromSerial(double serial)
{
    const qint64 whole = qint64(std::floor(serial));
    // Any fraction, the time of day, is dropped. Serials below 1 are no date.
    if (whole < 1)
        return {};
    // Below 61 one day is added back, so serial 1 is 01.01.1900. Serial 60, the phantom leap day,
    // lands on 01.03.1900, the same date as 61.
    if (whole < 61)
        return kEpoch.addDays(whole + 1);
    return kEpoch.addDays(whole);
}

QString numberText(double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("0");
    char buf[64];
    // The fixed form without exponent uses the shortest round-tripping digits. For example, 2.5
    // gives "2.5". A value too long for 64 characters falls back to the general form.
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    if (res.ec != std::errc()) // very large numbers: scientific form
        res = std::to_chars(buf, buf + sizeof buf, value);
    return QString::fromLatin1(buf, int(res.ptr - buf));
}

namespace {

bool allDigits(QStringView s)
{
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

std::optional<double> typedNumber(const QString& text)
{
    QStringView s(text);
    bool negative = false;
    if (s.startsWith(u'-')) {
        negative = true;
        s = s.mid(1);
    }
    // A dot is taken first and a comma only without one, so "12,5" reads 12.5. Both parts must be
    // all digits, so "-", "1." and ",5" stay text.
    qsizetype sep = s.indexOf(u'.');
    if (sep < 0)
        sep = s.indexOf(u',');
    const QStringView whole = sep < 0 ? s : s.left(sep);
    const QStringView frac = sep < 0 ? QStringView() : s.mid(sep + 1);
    if (!allDigits(whole) || (sep >= 0 && !allDigits(frac)))
        return std::nullopt;
    if (whole.size() > 1 && whole[0] == u'0')
        return std::nullopt; // codes such as "007" stay text
    // Fifteen digits in all is the limit, counting the whole and fraction parts, sign excluded.
    if (whole.size() + frac.size() > 15)
        return std::nullopt; // more digits than a double holds
    QString plain = whole.toString();
    if (!frac.isEmpty())
        plain += u'.' + frac.toString();
    bool ok = false;
    const double v = plain.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return negative ? -v : v;
}

std::optional<QDate> typedDate(const QString& text, bool* shortYear)
{
    const auto parts = QStringView(text).split(u'.');
    if (parts.size() != 3)
        return std::nullopt;
    for (const auto& p : parts)
        if (!allDigits(p))
            return std::nullopt;
    if (parts[0].size() > 2 || parts[1].size() > 2)
        return std::nullopt;
    // A two-digit year below 30 falls in the 2000s, otherwise in the 1900s. For example, 12.03.29
    // is 2029 and 12.03.60 is 1960.
    int year = parts[2].toInt();
    if (parts[2].size() == 2) {
        year += year < 30 ? 2000 : 1900;
        *shortYear = true;
    } else if (parts[2].size() == 4) {
        *shortYear = false;
    } else {
        return std::nullopt;
    }
    const QDate d(year, parts[1].toInt(), parts[0].toInt());
    // QDate rejects impossible days such as 31.02; years before 1900 precede the serial system.
    if (!d.isValid() || d.year() < 1900)
        return std::nullopt;
    return d;
}

} // namespace

CellValue resolveTypedText(const QString& text, QString* impliedFormat)
{
    // The format is cleared first, so it stays empty for anything that is not a date.
    if (impliedFormat)
        impliedFormat->clear();
    if (text.isEmpty())
        return {};
    // Numbers win over dates, so "12.03" is the number 12.03, not a date.
    if (const auto n = typedNumber(text))
        return CellValue(*n);
    bool shortYear = false;
    if (const auto d = typedDate(text, &shortYear)) {
        if (impliedFormat)
            *impliedFormat = shortYear ? QStringLiteral("dd.mm.yy") : QStringLiteral("dd.mm.yyyy");
        return CellValue(*d);
    }
    return CellValue(text);
}

} // namespace taven
