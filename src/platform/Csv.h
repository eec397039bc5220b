#pragma once
// Comma-separated text as the reference set of the program keeps it: UTF-8,
// a header row of field names, fields separated by ",", a field in double
// quotes may hold commas, line breaks and doubled quotes (""), lines end with
// LF or CR LF. Every value is text; an empty field reads as an empty text.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <stdexcept>

namespace taven {

class CsvError : public std::runtime_error {
public:
    explicit CsvError(const QString& text) : std::runtime_error(text.toStdString()) {}
    QString text() const { return QString::fromStdString(what()); }
};

class CsvReader {
public:
    // Reads the header row. Throws CsvError when the text is not UTF-8, has
    // no header or the header repeats a name.
    explicit CsvReader(const QByteArray& utf8);

    const QStringList& fieldNames() const { return m_names; }
    // -1 when there is no field of that name (case does not matter).
    int fieldIndex(const QString& name) const;

    // Moves to the next row; false at the end. Throws CsvError for a row
    // whose number of fields differs from the header's or an open quote.
    bool next();
    // Line of the file where the current row begins (the header is line 1).
    int lineNumber() const { return m_rowLine; }
    const QString& value(int index) const { return m_row.at(index); }

private:
    bool readRow(QStringList& fields);

    QString m_text;
    qsizetype m_pos = 0;
    int m_line = 1;
    int m_rowLine = 0;
    QStringList m_names;
    QStringList m_row;
};

} // namespace taven
