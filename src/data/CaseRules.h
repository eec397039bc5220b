#pragma once
// Value rules of the case rows: what a typed profile, UKMP, date or code
// becomes before it is stored. Pure functions; the dataset handlers in
// CaseRows.cpp call them and show the messages.

#include <QDate>
#include <QString>
#include <QVariant>

#include <optional>

namespace taven::caserules {

// Messages of the entry rules, as the user sees them.
inline constexpr const char* kBadProfile = "Неверный профиль";
inline constexpr const char* kUkmpRange = "Значение УКМП должно быть в интервале от 0.1 до 1";
inline constexpr const char* kBadDate = "Неверная дата: ";

// Organisation codes of the site rules (defaults of section Site).
inline constexpr const char* kDefaultFederalMesLpu = "125";
inline constexpr const char* kDefaultWideProfileLpu = "670";

// Profile typed into PACMOV.PROF: the code to store, or nothing when the
// entry is refused. An empty text stands for 40. The code is stored in its
// normal form ("040" -> "40"), since every other part compares "40".
std::optional<QString> normaliseProfile(const QString& typed, bool wideProfileOrganisation);

// True when the profile number is one of the bed profiles the system knows.
bool isAllowedProfile(int profile, bool wideProfileOrganisation);

// UKMP typed into PACMOV.UKMP.
struct UkmpEntry {
    enum class Outcome { Stored, NotANumber, OutOfRange };
    Outcome outcome = Outcome::NotANumber;
    double value = 0;  // rounded to three decimals when Stored
};
UkmpEntry parseUkmp(const QString& typed);

// Rounds a decimal text to `decimals` places, halves to the even neighbour,
// on the digits as written (so 0.1235 gives 0.124 exactly as typed).
// Nothing when the text is not a number.
std::optional<double> roundDecimalTextHalfEven(const QString& text, int decimals);

// Diagnosis or operation code typed into MKB or NOMK_ID: blanks and control
// characters trimmed, upper case (Cyrillic too), inner spaces removed.
QString normaliseCode(const QString& typed);

// Date typed as day.month.year (four-digit year); nothing when invalid.
std::optional<QDate> parseTypedDate(const QString& typed);

// VR of a movement after its MES code was set: 1 or 0 for the federal-MES
// organisation, nothing (leave VR alone) for any other.
std::optional<int> vrForMes(const QString& movementLpu, const QString& mes, const QString& federalMesLpu);

// Bed days from the two dates of a movement: nothing (keep KDFACT) unless both
// are set and the discharge is not before the admission.
std::optional<int> bedDaysFromDates(const QVariant& dateIn, const QVariant& dateOut);

// The calculated list columns of a movement hold at most 20 characters.
inline constexpr int kListColumnWidth = 20;
QString joinListColumn(const QStringList& codes);

}  // namespace taven::caserules
