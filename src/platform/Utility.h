#pragma once
// Small routines shared by every subsystem: date codes for file and archive
// names, sums in words for invoices, rounding, zero padding, month bounds,
// the DBF code page mark and emptying a folder. None keeps state or touches
// the database.

#include "platform/Money.h"

#include <QDate>
#include <QString>

namespace taven {

// Marks a dBASE file as code page 866: header byte 28 (table flags) := 0,
// byte 29 (language driver) := 0x26. A missing or read-only file is left
// as it is, silently.
void FixDbfCodePage(const QString& path);

// Three characters: last digit of the year, month 1..9 A..C, day 1..9 A..V
// (05.12.2026 → "6C5"). Empty for an invalid date.
QString PackedDateCode(const QDate& date);

// "ddmmyyyy" for file names (13.12.2026 → "13122026"). Empty for an invalid date.
QString DateWithoutDots(const QDate& date);

// Switches the input language to "Ru" or "En" when a text field is entered.
// The desktop of this platform keeps the keyboard layout per user session and
// gives programs no portable way to change it, so this does nothing here;
// callers keep calling it where the field expects a language.
void SwitchKeyboardLayout(const QString& wanted);

// Two decimals, a 5 in the third decimal away from zero, taken on the first
// 18 significant decimal digits of the value: 0.125 → 0.13, -0.005 → -0.01,
// and 2.675 (stored just below) → 2.67.
double RoundTo2(double x);

// One group of three digits in Russian words for SumInWords; scale is
// "миллион ", "тысяч " or empty and comes back in its right form. Every word
// ends with a blank.
QString HundredsInWords(int n, const QString& scale);

// An amount in Russian words with the kopecks in digits, first letter in
// upper case, ending with a blank: 21.01 → "Двадцать один рубль 1 копейка ".
// A negative amount is written as its absolute value after "Минус "; an
// amount of a billion rubles or more throws std::out_of_range rather than
// losing its billions.
QString SumInWords(Money amount);

// A value as a message shows it: cut short after shown characters ("…").
QString shortenedText(const QString& text, int shown = 40);
// A value as a message quotes it: «text», shortened.
QString quotedValue(const QString& text);

// Left-pads with "0" up to length; a longer text is never cut.
QString PadZeros(const QString& text, int length);

// kind 0: first day, kind 1: last day of the month `months` after the month
// of date; any other kind (or an invalid date) gives the zero date, a null QDate.
QDate MonthBoundary(int months, int kind, const QDate& date);

// Deletes every file under path and its subfolders, keeping the folders;
// failures are ignored. Symbolic links are removed as links, never followed.
void DeleteFolderFiles(const QString& path);

} // namespace taven
