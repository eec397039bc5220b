/*
 * Stateless helpers for dates, sums in words, rounding, padding and files. RoundTo2 prints the
 * value's exact decimal expansion and rounds those digits with roundDigits, first to 18
 * significant digits and then to hundredths, so decimal digits rather than binary arithmetic
 * decide the result. SumInWords splits the rubles into groups of three. HundredsInWords spells
 * each group with its scale word, in the form that the group's last two digits call for.
 */
#include "platform/Utility.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace taven {

void FixDbfCodePage(const QString& path)
{
    QFile file(path);
    // ExistingOnly keeps a missing file from being created. The head is written back as read, so
    // only bytes 28 and 29 that were actually present change, and a short file is rewritten as it
    // was.
    if (!file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly))
        return;
    QByteArray head = file.read(33);
    if (head.size() > 28)
        head[28] = 0;
    if (head.size() > 29)
        head[29] = 0x26;
    if (file.seek(0))
        file.write(head);
}

QString PackedDateCode(const QDate& date)
{
    if (!date.isValid())
        return {};
    // Values of 10 and up become letters from A: month 12 → C, day 31 → V.
    auto code = [](int n) { return QChar(n <= 9 ? '0' + n : 'A' + (n - 10)); };
    const int yearDigit = std::abs(date.year()) % 10;
    return QString(QChar('0' + yearDigit)) + code(date.month()) + code(date.day());
}

QString DateWithoutDots(const QDate& date)
{
    if (!date.isValid())
        return {};
    return date.toString(QStringLiteral("dd.MM.yyyy")).remove(QLatin1Char('.'));
}

void SwitchKeyboardLayout(const QString& wanted)
{
    // Deliberately nothing: see the header.
    Q_UNUSED(wanted);
}

namespace {

// Rounds the decimal digits of d0.d1d2... × 10^exp to their first n digits,
// a 5 in the next digit rounding up in magnitude.
void roundDigits(std::string& digits, int n, int& exp)
{
    if (n < 0) {
        digits = "0";
        return;
    }
    if (static_cast<int>(digits.size()) <= n)
        return;
    const bool up = digits[n] >= '5';
    digits.resize(n);
    if (!up) {
        if (digits.empty())
            digits = "0";
        return;
    }
    // Carry leftwards. The result keeps length n, and a carry out of the first digit raises exp:
    // "999" cut to 2 digits becomes "10" with exp + 1. With n 0, rounding up gives "1" one place
    // higher.
    int i = n - 1;
    for (; i >= 0; --i) {
        if (digits[i] == '9') {
            digits[i] = '0';
        } else {
            ++digits[i];
            break;
        }
    }
    if (i < 0) {
        digits.insert(digits.begin(), '1');
        digits.pop_back();
        if (digits.empty())
            digits = "1";
        ++exp;
    }
}

} // namespace

double RoundTo2(double x)
{
    // Infinities and NaN come back unchanged; both zeros give +0.0.
    if (!std::isfinite(x) || x == 0)
        return x == 0 ? 0.0 : x;
    // The exact decimal expansion of a double has at most 767 significant digits.
    std::array<char, 1024> buf{};
    // 780 digits after the point cover the whole exact expansion, so snprintf itself does not
    // round.
    std::snprintf(buf.data(), buf.size(), "%.*e", 780, std::fabs(x));
    const std::string s(buf.data());
    const auto e = s.find('e');
    int exp = std::atoi(s.c_str() + e + 1);
    std::string digits = s.substr(0, 1) + s.substr(2, e - 2);

    // 2.675 is stored as 2.67499999999999982...; its first 18 digits still end before the tie, so
    // the second pass sees the 4 and gives 2.67.
    roundDigits(digits, 18, exp);
    // Digits kept up to the hundredths: d0 stands at 10^exp.
    const int keep = exp + 3;
    if (keep < 0)
        return 0.0;
    // keep 0 (exp -3) still works: 0.005 gives "1" at exp -2, that is 0.01, while 0.004 gives "0".
    roundDigits(digits, keep, exp);
    const std::string text = digits + "e" + std::to_string(exp - static_cast<int>(digits.size()) + 1);
    const double r = std::strtod(text.c_str(), nullptr);
    // Returning +0.0 here keeps a small negative such as -0.001 from ending as -0.0.
    if (r == 0)
        return 0.0;
    return x < 0 ? -r : r;
}

QString HundredsInWords(int n, const QString& scale)
{
    static const char* const hundreds[] = {"", "сто ", "двести ", "триста ", "четыреста ", "пятьсот ",
                                           "шестьсот ", "семьсот ", "восемьсот ", "девятьсот "};
    static const char* const tens[] = {"", "десять ", "двадцать ", "тридцать ", "сорок ", "пятьдесят ",
                                       "шестьдесят ", "семьдесят ", "восемьдесят ", "девяносто "};
    static const char* const teens[] = {"", "одиннадцать ", "двенадцать ", "тринадцать ", "четырнадцать ",
                                        "пятнадцать ", "шестнадцать ", "семнадцать ", "восемнадцать ",
                                        "девятнадцать "};
    static const char* const units[] = {"", "один ", "два ", "три ", "четыре ",
                                        "пять ", "шесть ", "семь ", "восемь ", "девять "};
    const QString million = QStringLiteral("миллион ");
    const QString thousand = QStringLiteral("тысяч ");

    n = std::abs(n) % 1000;
    const int h = n / 100;
    const int t = (n % 100) / 10;
    const int u = n % 10;
    QString out = QString::fromUtf8(hundreds[h]);
    // A tens word is used for 20 and up or an exact 10; 11 to 19 take one teens word instead, with
    // no units word.
    if (t >= 2 || (t == 1 && u == 0))
        out += QString::fromUtf8(tens[t]);
    if (t == 1 && u >= 1)
        out += QString::fromUtf8(teens[u]);
    if (t != 1 && u >= 1) {
        if (u == 1)
            out += scale == thousand ? QStringLiteral("одна ") : QStringLiteral("один ");
        else if (u == 2)
            out += scale == thousand ? QStringLiteral("две ") : QStringLiteral("два ");
        else
            out += QString::fromUtf8(units[u]);
    }
    // Many-form for 11–19 and for units 0 or 5–9, one-form for unit 1, few-form for 2–4: 21
    // thousands gives "двадцать одна тысяча ". Only the exact scales "миллион " and "тысяч " add a
    // word.
    auto form = [&](const char* one, const char* few, const char* many) {
        if (t == 1 || u == 0 || u >= 5)
            return QString::fromUtf8(many);
        return QString::fromUtf8(u == 1 ? one : few);
    };
    if (scale == million)
        out += form("миллион ", "миллиона ", "миллионов ");
    else if (scale == thousand)
        out += form("тысяча ", "тысячи ", "тысяч ");
    return out;
}

QString SumInWords(Money amount)
{
    const bool negative = amount < Money();
    if (negative)
        amount = -amount;
    const std::int64_t r = amount.rubles();
    const int k = amount.kopecks();
    if (r >= 1000000000)
        throw std::out_of_range("Сумма прописью: сумма от миллиарда рублей не поддерживается");

    QString out;
    // Each group is spelled only when non-zero, so 1 000 005 rubles gives the million group and
    // the units group, with no thousands.
    if (r / 1000000 > 0)
        out += HundredsInWords(static_cast<int>((r / 1000000) % 1000), QStringLiteral("миллион "));
    if ((r % 1000000) / 1000 > 0)
        out += HundredsInWords(static_cast<int>((r % 1000000) / 1000), QStringLiteral("тысяч "));
    if (r % 1000 > 0)
        out += HundredsInWords(static_cast<int>(r % 1000), QString());

    // The ruble word follows the last group's last two digits; 0 rubles gives just "рублей", so
    // 0.05 reads "Рублей 5 копеек ".
    const int m = static_cast<int>(r % 1000);
    if ((m % 100) / 10 == 1 || m % 10 == 0 || m % 10 >= 5)
        out += QStringLiteral("рублей ");
    else if (m % 10 == 1)
        out += QStringLiteral("рубль ");
    else
        out += QStringLiteral("рубля ");

    out += QString::number(k);
    if (k / 10 == 1 || k % 10 == 0 || k % 10 >= 5)
        out += QStringLiteral(" копеек ");
    else if (k % 10 == 1)
        out += QStringLiteral(" копейка ");
    else
        out += QStringLiteral(" копейки ");

    // out is never empty here, since a ruble word is always appended.
    out[0] = out[0].toUpper();
    if (negative)
        out = QStringLiteral("Минус ") + out.left(1).toLower() + out.mid(1);
    return out;
}

QString shortenedText(const QString& text, int shown)
{
    return text.size() > shown ? text.left(shown) + QStringLiteral("…") : text;
}

QString quotedValue(const QString& text)
{
    return QStringLiteral("«") + shortenedText(text) + QStringLiteral("»");
}

QString PadZeros(const QString& text, int length)
{
    if (text.size() >= length)
        return text;
    return QString(length - text.size(), QLatin1Char('0')) + text;
}

QDate MonthBoundary(int months, int kind, const QDate& date)
{
    if (!date.isValid() || (kind != 0 && kind != 1))
        return {};
    // Counts months from year 0: 15.01.2024 with months -1 gives index 24287, year 2023 and month
    // 12, so kind 0 gives 01.12.2023 and kind 1 gives 31.12.2023.
    const long long index = static_cast<long long>(date.year()) * 12 + (date.month() - 1) + months;
    const long long year = index >= 0 ? index / 12 : -((-index + 11) / 12);
    const int month = static_cast<int>(index - year * 12) + 1;
    const QDate first(static_cast<int>(year), month, 1);
    if (kind == 0)
        return first;
    return first.addDays(first.daysInMonth() - 1);
}

void DeleteFolderFiles(const QString& path)
{
    QDir dir(path);
    if (!dir.exists())
        return;
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        // Real folders are emptied recursively but kept. Links to folders fall to the else branch
        // and are removed as links. The result of remove is not checked.
        if (entry.isDir() && !entry.isSymLink())
            DeleteFolderFiles(entry.filePath());
        else
            dir.remove(entry.fileName());
    }
}

} // namespace taven
