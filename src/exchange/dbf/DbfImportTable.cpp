/*
 * Reads a DBF file into memory once, skipping a cut tail, and keeps each record's values by field
 * index along with any per-field read error. Column names are looked up without regard to letter
 * case through a lowercased map. The three accessors differ only in how they treat a missing
 * column or an unreadable field: value throws on both, tryValue gives nullopt for a missing column
 * but throws for an unreadable field, and readable gives nullopt for both. DbfImportRow forwards
 * to one row of a table and treats having no table like a missing column.
 */
#include "exchange/dbf/DbfImportTable.h"

#include <cmath>

namespace taven::exchange {

DbfImportTable::DbfImportTable(const QString& path) : m_path(path)
{
    dbf::DbfReader reader(path, dbf::CutTail::Skip);
    m_cut = reader.cutRecordCount();
    // The header's count is rebuilt as the records read plus the cut ones, e.g. 97 read and 3 cut
    // give 100, so the cut records are 98 to 100.
    m_declared = reader.recordCount() + m_cut;
    const QList<dbf::Field>& fields = reader.fields();
    for (int i = 0; i < fields.size(); ++i) {
        m_columns.insert(fields.at(i).name.toLower(), i);
        m_names.append(fields.at(i).name);
    }
    m_rows.reserve(size_t(reader.recordCount()));
    while (reader.next()) {
        Row row;
        // Kept as the reader's number plus one, which is the number every message shows.
        row.number = reader.recordNumber() + 1;
        row.values.reserve(fields.size());
        for (int i = 0; i < fields.size(); ++i) {
            try {
                row.values.append(reader.value(i));
            } catch (const dbf::DbfError& e) {
                // A null placeholder keeps the field indices aligned; the error is raised only
                // when this field is asked for.
                row.values.append(QVariant());
                row.errors.insert(i, e.text());
            }
        }
        m_rows.push_back(std::move(row));
    }
}

QVariant DbfImportTable::value(int row, const QString& column) const
{
    const Row& r = m_rows.at(size_t(row));
    const auto at = m_columns.constFind(column.toLower());
    if (at == m_columns.constEnd())
        throw dbf::DbfError(QStringLiteral("Файл %1, запись %2: нет поля %3").arg(m_path).arg(r.number).arg(column));
    if (const auto e = r.errors.constFind(*at); e != r.errors.constEnd())
        throw dbf::DbfError(*e);
    return r.values.at(*at);
}

std::optional<QVariant> DbfImportTable::tryValue(int row, const QString& column) const
{
    const Row& r = m_rows.at(size_t(row));
    const auto at = m_columns.constFind(column.toLower());
    if (at == m_columns.constEnd())
        return std::nullopt;
    if (const auto e = r.errors.constFind(*at); e != r.errors.constEnd())
        throw dbf::DbfError(*e);
    return r.values.at(*at);
}

std::optional<QVariant> DbfImportTable::readable(int row, const QString& column) const
{
    const Row& r = m_rows.at(size_t(row));
    const auto at = m_columns.constFind(column.toLower());
    if (at == m_columns.constEnd() || r.errors.contains(*at))
        return std::nullopt;
    return r.values.at(*at);
}

dbf::DbfError DbfImportTable::error(int row, const QString& column, const QString& why) const
{
    const auto at = m_columns.constFind(column.toLower());
    // Messages use the field's spelling from the file, not the caller's.
    const QString name = at == m_columns.constEnd() ? column : m_names.at(*at);
    return dbf::DbfError(QStringLiteral("Файл %1, запись %2, поле %3: %4").arg(m_path).arg(recordNumber(row)).arg(name, why));
}

QVariant DbfImportRow::value(const QString& column) const
{
    if (!m_table)
        throw dbf::DbfError(QStringLiteral("Нет записи с полем %1").arg(column));
    return m_table->value(m_row, column);
}

std::optional<QVariant> DbfImportRow::tryValue(const QString& column) const
{
    if (!m_table)
        return std::nullopt;
    return m_table->tryValue(m_row, column);
}

dbf::DbfError DbfImportRow::error(const QString& column, const QString& why) const
{
    if (!m_table)
        return dbf::DbfError(QStringLiteral("Нет записи с полем %1: %2").arg(column, why));
    return m_table->error(m_row, column, why);
}

QString dbfText(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return {};
    switch (v.typeId()) {
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    case QMetaType::Double:
        // With 15 significant digits, 12.5 prints as 12.5 rather than in exponent form.
        return QString::number(v.toDouble(), 'g', 15);
    default:
        return v.toString();
    }
}

std::optional<qint64> dbfWhole(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return std::nullopt;
    if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int)
        return v.toLongLong();
    // llround rounds halves away from zero: 2.5 gives 3.
    if (v.typeId() == QMetaType::Double)
        return std::llround(v.toDouble());
    // Text is tried as an integer, then as a real: " 42 " gives 42, "3.6" gives 4, and "abc",
    // infinity or NaN give nullopt.
    const QString t = v.toString().trimmed();
    bool ok = false;
    const qint64 whole = t.toLongLong(&ok);
    if (ok)
        return whole;
    const double real = t.toDouble(&ok);
    if (ok && std::isfinite(real))
        return std::llround(real);
    return std::nullopt;
}

} // namespace taven::exchange
