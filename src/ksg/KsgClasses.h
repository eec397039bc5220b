#pragma once
// The pure building blocks of grouping: the patient's age group, the duration
// class of a stay, how a rule's age, sex and duration match them, the band of
// radiotherapy fractions, and code-range tests. Codes compare as texts.

#include <QDate>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace taven::ksg {

// A missing date reads as the zero date of the stored data (30.12.1899).
QDate dateOrZero(const QDate& date);

// Age group at the first admission: 1 up to 28 days of life, 2 up to 90 days,
// 3 up to one year, 4 up to two years, 5 up to 18 years (the 18th birthday
// included), then 7 up to 21 years (included) when withYoungAdults, else 6.
int ageGroup(const QDate& firstAdmission, const QDate& birthDate, bool withYoungAdults);

// 7 (young adult) matches the table as 6.
inline int foldAgeGroup(int group) { return group == 7 ? 6 : group; }

// Duration class of a stay of S days: 1 up to 3, 2 from 4 to 10, 3 from 11 to
// 20, 4 from 21 to 1000, 0 above; no days (no related movement) gives 1.
int durationClass(std::optional<qint64> days);

// The two-class scheme of the older periods: 1 up to 3 days (or none), else 0.
int shortStayClass(std::optional<qint64> days);

// A rule's age 0 matches any group; a child rule (1 to 5) also covers every
// younger group; adult rules match their own group only.
bool ageMatches(int ruleAge, int ageGroup);
// As ageMatches without the "any" alternative.
bool strictAgeMatches(int ruleAge, int ageGroup);
inline bool sexMatches(int ruleSex, int sex) { return ruleSex == 0 || ruleSex == sex; }
inline bool durationMatches(int ruleDuration, int duration)
{
    return ruleDuration == 0 || ruleDuration == duration;
}

// Band of a number of radiotherapy fractions ("fr01-05" ... "fr33-99");
// empty for none.
QString fractionBand(int fractions);

// low <= code <= high in text order.
bool codeBetween(const QString& code, QStringView low, QStringView high);

// The second character of a diagnosis read as a decimal digit; a non-digit or
// a missing character is a failure of the run (KsgDataError).
int secondDigit(const QString& mkb);

// "prefix001" .. "prefixNNN" with three-digit numbers.
QStringList codeRun(const QString& prefix, int from, int to);

inline QSet<QString> setOf(const QStringList& codes)
{
    return QSet<QString>(codes.begin(), codes.end());
}

// Diagnoses for which a patient of 18 to 21 years with the service
// "A25.30.014" is grouped as a child; whole codes only.
bool isYoungAdultOncologyDiagnosis(const QString& mkb);

// Text without trailing blanks: stored texts compare that way.
QString rtrimmed(const QString& text);
// A code read from a CHAR column: its text without the padding blanks.
QString codeOf(const QVariant& value);

} // namespace taven::ksg
