/*
 * Parses UTF-8 comma-separated text held whole in memory with a cursor. The constructor decodes
 * the bytes, skips a byte-order mark and reads the header through the same readRow tokenizer that
 * next() uses for each data row. readRow advances m_pos and counts physical lines in m_line,
 * recording the row's first line in m_rowLine for error texts.
 */
#include "platform/Csv.h"

#include <QStringDecoder>

namespace taven {

CsvReader::CsvReader(const QByteArray& utf8)
{
    // A stateless decoder turns the whole input at once; any invalid sequence sets hasError.
    QStringDecoder decode(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    m_text = decode(utf8);
    if (decode.hasError())
        throw CsvError(QStringLiteral("файл не в кодировке UTF-8"));
    if (m_text.startsWith(QChar(0xFEFF)))
        m_pos = 1;
    // Empty text gives no row, and a blank first line gives one empty field; both count as no
    // header.
    if (!readRow(m_names) || (m_names.size() == 1 && m_names.first().isEmpty()))
        throw CsvError(QStringLiteral("в файле нет строки заголовка"));
    for (int i = 0; i < m_names.size(); ++i) {
        m_names[i] = m_names[i].trimmed();
        // Names are trimmed, then compared case-insensitively with every earlier one. "Code" and "
        // code" therefore clash.
        for (int j = 0; j < i; ++j)
            if (m_names[j].compare(m_names[i], Qt::CaseInsensitive) == 0)
                throw CsvError(QStringLiteral("поле %1 повторяется в заголовке").arg(m_names[i]));
    }
}

int CsvReader::fieldIndex(const QString& name) const
{
    // Linear search, first match. The stored names are trimmed but the argument is not.
    for (int i = 0; i < m_names.size(); ++i)
        if (m_names[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

bool CsvReader::next()
{
    QStringList row;
    while (readRow(row)) {
        // A line with only spaces is not blank: it is one field " ".
        if (row.size() == 1 && row.first().isEmpty())
            continue;  // a blank line
        // Example: a header of 3 fields and the row "a,b" throws with 2 and 3.
        if (row.size() != m_names.size())
            throw CsvError(QStringLiteral("строка %1: полей %2, в заголовке %3")
                               .arg(m_rowLine)
                               .arg(row.size())
                               .arg(m_names.size()));
        m_row = row;
        return true;
    }
    m_row.clear();
    return false;
}

bool CsvReader::readRow(QStringList& fields)
{
    fields.clear();
    if (m_pos >= m_text.size())
        return false;
    // Taken before reading, so a quoted field spanning lines reports the line where its row began.
    m_rowLine = m_line;
    QString field;
    bool quoted = false;
    while (m_pos < m_text.size()) {
        const QChar c = m_text.at(m_pos++);
        if (quoted) {
            if (c == u'"') {
                // Inside quotes a doubled quote is one literal quote; a single quote closes
                // quoting.
                if (m_pos < m_text.size() && m_text.at(m_pos) == u'"') {
                    field += u'"';
                    ++m_pos;
                } else {
                    quoted = false;
                }
            } else {
                if (c == u'\n')
                    ++m_line;
                field += c;
            }
        } else if (c == u'"') {
            // A quote opens quoting anywhere in a field. ab"c,d"e reads as the single field
            // abc,de.
            quoted = true;
        } else if (c == u',') {
            fields << field;
            field.clear();
        } else if (c == u'\n') {
            ++m_line;
            break;
        } else if (c == u'\r' && m_pos < m_text.size() && m_text.at(m_pos) == u'\n') {
            continue;
        } else {
            field += c;
        }
    }
    if (quoted)
        throw CsvError(QStringLiteral("строка %1: кавычка не закрыта").arg(m_rowLine));
    // The last field is added even without a line end. A final newline leaves m_pos at the end, so
    // no empty row follows.
    fields << field;
    return true;
}

} // namespace taven
