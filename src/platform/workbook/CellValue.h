#pragma once
// The value of one worksheet cell as the workbook layer writes and reads it.
//
// Typed values are texts handed over as if a user had typed them into the
// cell: a number or a date written as text becomes a number or a date, unless
// the cell is formatted as text ("@"). The registry sheets rely on this, since
// they hand their money over as text formatted "#0.00".

#include <QDate>
#include <QString>

namespace taven {

class CellValue {
public:
    enum class Kind { Empty, Text, Number, Boolean, Date, Error, Typed };

    CellValue() = default;
    CellValue(const QString& text) : m_kind(Kind::Text), m_text(text) {}
    CellValue(const char* text) : CellValue(QString::fromUtf8(text)) {}
    CellValue(double number) : m_kind(Kind::Number), m_number(number) {}
    CellValue(int number) : m_kind(Kind::Number), m_number(number) {}
    CellValue(qint64 number) : m_kind(Kind::Number), m_number(double(number)) {}
    CellValue(const QDate& date);

    static CellValue text(const QString& text) { return CellValue(text); }
    static CellValue number(double n) { return CellValue(n); }
    static CellValue boolean(bool b);
    static CellValue date(const QDate& d) { return CellValue(d); }
    // Date read back from a cell: its serial number under a date format.
    static CellValue dateSerial(double serial);
    static CellValue error(const QString& code);
    static CellValue typed(const QString& text);

    Kind kind() const { return m_kind; }
    bool isEmpty() const { return m_kind == Kind::Empty; }
    // Text of a Text, Typed or Error value; empty otherwise.
    const QString& text() const { return m_text; }
    // Number, date serial, or 1/0 for a boolean.
    double number() const { return m_number; }
    bool boolean() const { return m_number != 0; }
    QDate date() const;

    // Plain text form: text as is, numbers without exponent and with "." as
    // decimal separator, dates "dd.mm.yyyy", booleans "TRUE"/"FALSE".
    QString toString() const;

    bool operator==(const CellValue& o) const;

private:
    Kind m_kind = Kind::Empty;
    QString m_text;
    double m_number = 0;
};

// Serial day numbers of the 1900 date system (1 = 01.01.1900).
double excelSerial(const QDate& date);
QDate dateFromSerial(double serial);

// Shortest text that reads back as the same double ("1234.5", "0.1", "12").
QString numberText(double value);

// What a typed text becomes in a cell that is not formatted as text: a
// number (optional minus, digits, one "." or "," as decimal separator; no
// leading zeros, at most 15 digits), a date "d.m.yyyy" or "d.m.yy", or the
// text itself. A date carries the number format it implies ("dd.mm.yyyy" or
// "dd.mm.yy") in impliedFormat. Texts never become formulas.
CellValue resolveTypedText(const QString& text, QString* impliedFormat = nullptr);

} // namespace taven
