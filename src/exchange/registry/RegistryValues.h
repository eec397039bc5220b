#pragma once
// How database values become registry texts and back: dates, money and
// coefficients in their file form, the full-name splits, the codes an
// account type gives every case of its registry and the codes an imported
// registry is turned into. Plain functions without state.

#include "platform/Decimal.h"
#include "platform/Utility.h"  // shortenedText, quotedValue

#include <QDate>
#include <QHash>
#include <QString>
#include <QVariant>

#include <stdexcept>

namespace taven {

// A value that is not in the form its registry field needs (a date that is
// no date, a number that is no number).
class RegistryValueError : public std::runtime_error {
public:
    explicit RegistryValueError(const QString& text) : std::runtime_error(text.toStdString()), m_text(text) {}
    const QString& text() const { return m_text; }

private:
    QString m_text;
};

// ---- values for query parameters (a null QVariant stores a database null) ----
QVariant TextOrNull(const QString& text);
QVariant IntOrNull(qint64 value);

// Null for an empty text or 0; throws RegistryValueError when it is no whole number.
QVariant IntTextOrNull(const QString& text);
// Null when the registry date is empty, else the date as dd.mm.yyyy.
QVariant XmlDateToVariant(const QString& text);

// ---- values read from an imported registry (the element is named in the error) ----
// A whole number; throws RegistryValueError for an empty or other text.
int registryWhole(const QString& text, const char* element);
// Null for an empty text, else as registryWhole.
QVariant registryWholeOrNull(const QString& text, const char* element);
// A number with decimals; null for an empty text.
QVariant registryNumberOrNull(const QString& text, const char* element);
// The date of a yyyy-mm-dd text; null for an empty text; throws
// RegistryValueError for a text that is no date (named by element when given).
QVariant registryDate(const QString& text, const char* element = nullptr);

// ---- dates ----
// dd.mm.yyyy to yyyy-mm-dd; "  .  .    " (also trimmed), "30.12.1899",
// "00.00.0000" and "" give ""; a text holding "-" is already in registry form. Throws
// RegistryValueError for any other text that is no date.
QString DateToXml(const QString& text);
// The registry form of a stored date: empty for a null date and the zero date.
QString DateToXml(const QDate& date);
// yyyy-mm-dd to dd.mm.yyyy; "  .  .    " and "30.12.1899" give "". Throws
// RegistryValueError for a text that is no date.
QString XmlDateToText(const QString& text);

// ---- numbers ----
// Money with two decimals and coefficients with five, rounded half away from
// zero: "12.5" gives "12.50" and "12.50000". An empty text stays empty with
// keepEmpty, else it gives "0.00" ("0.00000"). Throws RegistryValueError for
// a text that is no number.
QString FormatMoneyText(const QString& text, bool keepEmpty);
QString FormatCoefText(const QString& text, bool keepEmpty);
// The value with exactly `decimals` decimals, rounded half away from zero.
QString FixedDecimalText(const Decimal& value, int decimals);
// The sum of money texts as written ("1234.10" + "2345.20"), in its
// shortest exact decimal form ("3579.3").
QString ShortestDecimalText(const Decimal& value);

// ---- organisation codes ----
// A code of six characters as it is; otherwise the number made of the
// region code and `zeros` zeros, plus the code read as a whole number (an
// empty code counts as 0): region "63", 4 zeros, "123" gives "630123".
QString RegionalCode(const QString& regionCode, int zeros, const QString& code);
// The same for an organisation code (four zeros) with the six-character rule.
QString RegionalLpuCode(const QString& regionCode, const QString& lpu);

// ---- names ----
struct FIOSTRUCT {
    QString surname, firstName, patronymic;
};
// Runs of blanks count as one; blanks and "/" separate the words. Two words
// give surname and first name; three or more put the third and every further
// word, blank-separated, into the patronymic; fewer leave all three empty.
FIOSTRUCT SplitFio(const QString& fullName);
// The three parts of "surname first patronymic" found by single blanks:
// surname and first name trimmed and upper-cased, the patronymic (everything
// after the second blank) as it stands.
QString FioSurname(const QString& fullName);
QString FioFirstName(const QString& fullName);
QString FioPatronymic(const QString& fullName);

// ---- codes of an account type ----
QString IdspForAccountType(int workStatus);
QString VidpomForAccountType(int workStatus);
QString CaretypeForAccountType(int workStatus);
// Refusals of hospitalisation: 1003, 1004, 1005, 1103, 1105.
bool IsRefusalWorkStatus(int workStatus);

// ---- codes of an imported registry ----
int VidpomToLocal(int vidpom);           // 1, 2, 3, 4, else -1
int DocTypeToPassportType(int docType);  // 1 → 1, 14 → 5, else 9
int PolicyTypeToDocType(int vpolis);     // 1 → 6, 2 → 26, 3 → 7, else -1

// ---- the identity document's kind, by the discharge date ----
// PASPORTTYPE holds the old local list for a case discharged before
// 01.01.2022 (or without a discharge date), where DOCTYPE is 1 for 1, 14
// for 5 and 18 for any other, and 1 and 14 come back as 1 and 5, any other
// as 9; from that day it holds the federal list DOCTYPE carries, both ways
// as it is. The DOCTYPE of a stored PASPORTTYPE (empty for none in the
// federal list):
QString DocTypeOfPassport(const QString& pasporttype, const QDate& discharge);
// The PASPORTTYPE to store for a DOCTYPE.
int PassportTypeOfDocType(int docType, const QDate& discharge);

// The element of an imported registry each column takes its value from, by
// "TABLE.COLUMN", for the messages on a value that does not fit its column.
const QHash<QString, QString>& ImportedColumnSources();

} // namespace taven
