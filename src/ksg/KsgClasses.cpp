/*
 * Pure classification helpers for grouping. It covers age group from birth and first admission
 * dates, stay duration classes, how a rule's age matches a group, radiotherapy fraction bands,
 * text-ordered code ranges, and parsing and trimming of stored codes. Missing dates are first
 * replaced by a fixed zero date, so every comparison works on valid dates.
 */
#include "ksg/KsgClasses.h"

#include "ksg/KsgError.h"
#include "data/Sql.h"

namespace taven::ksg {

QDate dateOrZero(const QDate& date)
{
    return date.isValid() ? date : QDate(1899, 12, 30);
}

int ageGroup(const QDate& firstAdmission, const QDate& birthDate, bool withYoungAdults)
{
    const QDate a = dateOrZero(firstAdmission);
    const QDate b = dateOrZero(birthDate);
    // 216 months is 18 years, so the 18th birthday itself still counts as a child group. 252
    // months below is 21 years.
    if (a <= b.addMonths(216)) {
        const qint64 days = b.daysTo(a);
        // Example: an admission 40 days after birth fails the 28-day test and passes the 90-day
        // one, giving 2.
        if (days <= 28)
            return 1;
        if (days <= 90)
            return 2;
        if (a <= b.addMonths(12))
            return 3;
        if (a <= b.addMonths(24))
            return 4;
        return 5;
    }
    if (withYoungAdults && a <= b.addMonths(252))
        return 7;
    return 6;
}

int durationClass(std::optional<qint64> days)
{
    if (!days)
        return 1;
    const qint64 s = *days;
    // Example: 0 days gives 1, 15 gives 3, and 1001 gives 0.
    if (s <= 3)
        return 1;
    if (s <= 10)
        return 2;
    if (s <= 20)
        return 3;
    if (s <= 1000)
        return 4;
    return 0;
}

int shortStayClass(std::optional<qint64> days)
{
    return !days || *days <= 3 ? 1 : 0;
}

bool ageMatches(int ruleAge, int ageGroup)
{
    return ruleAge == 0 || strictAgeMatches(ruleAge, ageGroup);
}

bool strictAgeMatches(int ruleAge, int ageGroup)
{
    // Example: rule 3 matches groups 1, 2 and 3. Rule 6 matches 6 only, rule 7 matches 7 only, and
    // rule 0 matches none.
    return ruleAge > 0 && (ruleAge == ageGroup || (ruleAge <= 5 && ruleAge >= ageGroup));
}

QString fractionBand(int f)
{
    // Zero or a negative count gives an empty band. Example: 6 fractions gives "fr06-07".
    if (f <= 0)
        return {};
    if (f <= 5)
        return QStringLiteral("fr01-05");
    if (f <= 7)
        return QStringLiteral("fr06-07");
    if (f <= 10)
        return QStringLiteral("fr08-10");
    if (f <= 20)
        return QStringLiteral("fr11-20");
    if (f <= 29)
        return QStringLiteral("fr21-29");
    if (f <= 32)
        return QStringLiteral("fr30-32");
    return QStringLiteral("fr33-99");
}

bool codeBetween(const QString& code, QStringView low, QStringView high)
{
    // Ordinal text order, so "C50.1" lies between "C50" and "C50.9" because "C50" is its prefix.
    return QStringView(code).compare(low) >= 0 && QStringView(code).compare(high) <= 0;
}

int secondDigit(const QString& mkb)
{
    // QChar::isDigit also accepts non-ASCII digits, and the test against '9' lets only '0' to '9'
    // through. Example: "C50" gives 5, while "C" and "CX" throw.
    if (mkb.size() < 2 || !mkb.at(1).isDigit() || mkb.at(1).unicode() > '9')
        throw KsgDataError(QStringLiteral("'%1' is not a valid integer value").arg(mkb.mid(1, 1)));
    return mkb.at(1).unicode() - '0';
}

QStringList codeRun(const QString& prefix, int from, int to)
{
    QStringList codes;
    for (int i = from; i <= to; ++i)
        codes << prefix + QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0'));
    return codes;
}

bool isYoungAdultOncologyDiagnosis(const QString& mkb)
{
    // The set is built once, on the first call.
    static const QSet<QString> codes = [] {
        const char* list[] = {
            "C22.2", "C38.1", "C40",   "C40.0", "C40.1", "C40.2", "C40.3", "C40.8", "C40.9", "C47.3",
            "C47.4", "C47.5", "C47.6", "C47.8", "C47.9", "C48.0", "C49",   "C49.0", "C49.1", "C49.2",
            "C49.3", "C49.4", "C49.5", "C49.6", "C49.8", "C49.9", "C62",   "C62.0", "C62.1", "C62.9",
            "C64",   "C70",   "C70.0", "C70.1", "C70.9", "C71",   "C71.0", "C71.1", "C71.2", "C71.3",
            "C71.4", "C71.5", "C71.6", "C71.7", "C71.8", "C71.9", "C72",   "C72.0", "C72.1", "C72.2",
            "C72.3", "C72.4", "C72.5", "C72.8", "C72.9", "C74.1", "C74.9", "C76.0", "C76.1", "C76.2",
            "C76.3", "C76.7", "C76.8", "C91.0", "C92.0", "C92.4", "C92.5", "C92.6", "C92.8", "C93.0",
            "C94.0", "C94.2", "C95.0", "C81",   "C81.0", "C81.1", "C81.2", "C81.3", "C81.4", "C81.7",
            "C81.9", "C83.3", "C83.5", "C83.7", "C84.6", "C84.7", "C85.2", "C91.8", "C92.3", "C92.7",
            "C92.9", "C95",   "C95.1", "C95.7", "C95.9"};
        QSet<QString> set;
        for (const char* c : list)
            set.insert(QString::fromLatin1(c));
        return set;
    }();
    // The match is exact, so "C40.10" is not in the set even though "C40.1" is.
    return codes.contains(mkb);
}

QString rtrimmed(const QString& text)
{
    qsizetype n = text.size();
    // Only spaces are removed. Tabs and other blanks stay.
    while (n > 0 && text.at(n - 1) == QLatin1Char(' '))
        --n;
    return n == text.size() ? text : text.left(n);
}

QString codeOf(const QVariant& value)
{
    return rtrimmed(sql::textOf(value));
}

} // namespace taven::ksg
