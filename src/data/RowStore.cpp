/*
 * Stores query rows column by column. reset picks a storage kind per column from the record's
 * field types, append feeds each value of the current row through put, and value reads one back
 * through get. A column whose values stop matching its type is turned once into plain QVariants by
 * makeGeneric, which rebuilds the earlier rows from the typed storage.
 */
#include "data/RowStore.h"

#include <QDate>
#include <QDateTime>
#include <QSqlField>

#include <cstring>

namespace taven {

void RowStore::reset(const QSqlRecord& record)
{
    clear();
    m_columns.resize(std::size_t(record.count()));
    for (int i = 0; i < record.count(); ++i) {
        Column& c = m_columns[std::size_t(i)];
        // Field types other than the six listed are kept as QVariants from the first row.
        c.type = record.field(i).metaType();
        switch (c.type.id()) {
        case QMetaType::Int: c.kind = Kind::Int32; break;
        case QMetaType::LongLong: c.kind = Kind::Int64; break;
        case QMetaType::Double: c.kind = Kind::Double; break;
        case QMetaType::QDate: c.kind = Kind::Date; break;
        case QMetaType::QDateTime: c.kind = Kind::DateTime; break;
        case QMetaType::QString: c.kind = Kind::Text; break;
        default: c.kind = Kind::Generic; break;
        }
    }
}

void RowStore::clear()
{
    m_columns.clear();
    m_rows = 0;
}

void RowStore::append(const QSqlQuery& query)
{
    for (std::size_t i = 0; i < m_columns.size(); ++i) {
        Column& c = m_columns[i];
        const QVariant v = query.value(int(i));
        // a value of another type than the column's keeps the column as it came
        if (c.kind != Kind::Generic && !v.isNull() && v.metaType() != c.type)
            makeGeneric(c, m_rows);
        put(c, v);
    }
    ++m_rows;
}

void RowStore::put(Column& c, const QVariant& v)
{
    const bool null = v.isNull();
    // Only typed columns keep a null bit. A null stores 0 in its cell, and get checks the bit
    // first.
    if (c.kind != Kind::Generic)
        c.nulls.push_back(null);
    switch (c.kind) {
    case Kind::Int32: c.small.push_back(null ? 0 : v.toInt()); break;
    case Kind::Date: c.small.push_back(null ? 0 : std::int32_t(v.toDate().toJulianDay())); break;
    case Kind::Int64: c.large.push_back(null ? 0 : v.toLongLong()); break;
    case Kind::Double: {
        const double d = null ? 0.0 : v.toDouble();
        std::int64_t bits = 0;
        std::memcpy(&bits, &d, sizeof bits);
        c.large.push_back(bits);
        break;
    }
    case Kind::DateTime: c.large.push_back(null ? 0 : v.toDateTime().toMSecsSinceEpoch()); break;
    case Kind::Text:
        if (!null)
            c.text += v.toString().toStdString();
        // Text cells hold the end offset, in UTF-8 bytes, into text. A null adds nothing, so "ab",
        // null, "cde" give ends 2, 2, 5.
        c.small.push_back(std::int32_t(c.text.size()));
        break;
    case Kind::Generic: c.generic.push_back(v); break;
    }
}

QVariant RowStore::get(const Column& c, int row)
{
    const std::size_t r = std::size_t(row);
    if (c.kind == Kind::Generic)
        return c.generic[r];
    if (c.nulls[r])
        return QVariant(c.type);
    switch (c.kind) {
    case Kind::Int32: return QVariant(int(c.small[r]));
    case Kind::Date: return QVariant(QDate::fromJulianDay(c.small[r]));
    case Kind::Int64: return QVariant(qlonglong(c.large[r]));
    case Kind::Double: {
        double d = 0;
        std::memcpy(&d, &c.large[r], sizeof d);
        return QVariant(d);
    }
    case Kind::DateTime: return QVariant(QDateTime::fromMSecsSinceEpoch(c.large[r]));
    case Kind::Text: {
        // A value spans from the previous row's end to its own end; row 0 starts at 0.
        const std::int32_t begin = r == 0 ? 0 : c.small[r - 1];
        return QVariant(QString::fromUtf8(c.text.data() + begin, c.small[r] - begin));
    }
    case Kind::Generic: break;
    }
    return c.generic[r];
}

void RowStore::makeGeneric(Column& c, int rows)
{
    std::vector<QVariant> values;
    values.reserve(std::size_t(rows));
    for (int r = 0; r < rows; ++r)
        values.push_back(get(c, r));
    c.kind = Kind::Generic;
    c.nulls = {};
    c.small = {};
    c.large = {};
    c.text = {};
    c.generic = std::move(values);
}

QVariant RowStore::value(int row, int column) const
{
    // Out-of-range rows or columns give an invalid QVariant, not a null of the column's type.
    if (row < 0 || row >= m_rows || column < 0 || column >= columnCount())
        return QVariant();
    return get(m_columns[std::size_t(column)], row);
}

} // namespace taven
