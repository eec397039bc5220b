// The values of a dataset's fields: reading a field as text, number or date,
// its display, the conversion of what is typed or assigned to the field's
// type, and the calculated fields of a row.

#include "data/Dataset.h"

#include "data/DatasetParts.h"

#include <QRegularExpression>

#include <climits>
#include <cmath>

namespace taven {

using dataset::ContextScope;

namespace {

// Covers both signed and unsigned integer meta types; convert handles them alike and then narrows
// the result to the exact type.
bool isIntegerType(int t)
{
    return t == QMetaType::Int || t == QMetaType::Short || t == QMetaType::LongLong || t == QMetaType::UInt ||
           t == QMetaType::ULongLong || t == QMetaType::UShort || t == QMetaType::Long ||
           t == QMetaType::ULong || t == QMetaType::SChar || t == QMetaType::UChar;
}

QString dateText(const QDate& d) { return d.toString(QStringLiteral("dd.MM.yyyy")); }

// A date-time at exactly midnight prints as a date only, so date values held as date-times read as
// dates.
QString dateTimeText(const QDateTime& dt)
{
    if (dt.time() == QTime(0, 0))
        return dateText(dt.date());
    return dt.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
}

// Tries zero-padded day.month.year, then the unpadded form, then ISO; if none match, the result is
// an invalid QDate.
QDate parseDate(const QString& text)
{
    const QString t = text.trimmed();
    QDate d = QDate::fromString(t, QStringLiteral("dd.MM.yyyy"));
    if (!d.isValid())
        d = QDate::fromString(t, QStringLiteral("d.M.yyyy"));
    if (!d.isValid())
        d = QDate::fromString(t, Qt::ISODate);
    return d;
}

} // namespace

// ---------------------------------------------------------------- Field

const FieldDef& Field::def() const { return m_dataset->fieldDef(m_index); }
// Reads through valueOf, so a calculated field of the current stored row is computed on first
// read.
QVariant Field::value() const { return m_dataset->valueOf(m_index); }
bool Field::isNull() const { return value().isNull(); }

// Null gives a null string; doubles keep 15 significant digits, so 0.1 prints as "0.1", not with
// binary noise.
QString Field::asString() const
{
    const QVariant v = value();
    if (v.isNull())
        return QString();
    switch (v.typeId()) {
    case QMetaType::QDate: return dateText(v.toDate());
    case QMetaType::QDateTime: return dateTimeText(v.toDateTime());
    case QMetaType::Double:
    case QMetaType::Float: return QString::number(v.toDouble(), 'g', 15);
    default: return v.toString();
    }
}

int Field::asInt() const { return int(asInt64()); }

// Null gives 0. Doubles round to the nearest integer under the current rounding mode (2.6 → 3).
// Other values must convert cleanly, or a DataError is thrown.
qint64 Field::asInt64() const
{
    const QVariant v = value();
    if (v.isNull())
        return 0;
    if (v.typeId() == QMetaType::Double)
        return qint64(std::nearbyint(v.toDouble()));
    bool ok = false;
    const qint64 n = v.toLongLong(&ok);
    if (!ok)
        throw DataError(QStringLiteral("'%1' не является целым числом").arg(v.toString()));
    return n;
}

double Field::asDouble() const
{
    const QVariant v = value();
    if (v.isNull())
        return 0;
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok)
        throw DataError(QStringLiteral("'%1' не является числом").arg(v.toString()));
    return d;
}

// Null gives an invalid date; date-times drop their time, and strings are parsed with the same
// formats convert accepts.
QDate Field::asDate() const
{
    const QVariant v = value();
    if (v.isNull())
        return QDate();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().date();
    if (v.typeId() == QMetaType::QString)
        return parseDate(v.toString());
    return v.toDate();
}

QString Field::text() const { return m_dataset->display(value(), m_index); }
void Field::setValue(const QVariant& value) const { m_dataset->assign(m_index, value, false); }
void Field::clear() const { m_dataset->assign(m_index, QVariant(), false); }

// A set-text hook in the active hooks replaces the standard typed assignment entirely.
void Field::setText(const QString& text) const
{
    const auto& hook = m_dataset->m_activeHooks[m_index].setText;
    if (hook)
        hook(*this, text);
    else
        m_dataset->assign(m_index, text, true);
}

// --------------------------------------------------------------- values

const QVector<QVariant>& Dataset::rowValues() const
{
    // Values come, in this order, from the calculation context during onCalcFields, the edit
    // buffer while editing, or the stored current row. With no current row, a shared empty vector
    // is returned.
    static const QVector<QVariant> none;
    if (m_context)
        return *m_context;
    if (isEditing())
        return m_buffer;
    if (m_current < 0 || m_current >= int(m_rows.size()))
        return none;
    return m_rows[m_current].values;
}

QVariant Dataset::valueOf(int index) const
{
    checkField(index);
    // Calculated fields are computed lazily on the first read of a stored row. This is skipped
    // inside a calculation and while editing, where the buffer already carries them.
    if (!m_context && !isEditing() && m_fields[index].calculated && m_current >= 0 &&
        m_current < int(m_rows.size()) && !m_rows[m_current].calculated)
        calculate(m_current);
    const QVector<QVariant>& values = rowValues();
    // A row shorter than the field list reads as null for the missing fields.
    return index < values.size() ? values[index] : QVariant();
}

QVariant Dataset::value(const QString& name) const
{
    const int i = fieldIndex(name);
    if (i < 0)
        fail(QStringLiteral("поле '%1' не найдено").arg(name));
    return valueOf(i);
}

void Dataset::setValue(const QString& name, const QVariant& value) { field(name).setValue(value); }
void Dataset::setText(const QString& name, const QString& text) { field(name).setText(text); }
// field() is non-const, hence the cast; the text is only read.
QString Dataset::text(const QString& name) const { return const_cast<Dataset*>(this)->field(name).text(); }

QVariant Dataset::valueAt(int row, int column) const
{
    checkField(column);
    // The row being edited reads from the buffer, so grids show unposted edits; QVector::value
    // gives null past the end.
    if (isEditing() && row == m_current)
        return m_buffer.value(column);
    if (row < 0 || row >= int(m_rows.size()))
        return QVariant();
    if (m_fields[column].calculated && !m_rows[row].calculated)
        calculate(row);
    return m_rows[row].values[column];
}

QString Dataset::textAt(int row, int column) const { return display(valueAt(row, column), column); }

void Dataset::calculate(int row) const
{
    // The row is marked calculated before the handler runs, so a valueAt call from inside
    // onCalcFields does not recurse into calculate. With no handler, calculated fields keep
    // whatever the row held.
    Row& r = m_rows[row];
    r.calculated = true;
    if (!onCalcFields)
        return;
    // Calculated fields are cleared so the handler starts from nulls and an unset field stays
    // empty.
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].calculated)
            r.values[i] = QVariant();
    // The scope points both the read context and the assign target at this row's values, and
    // restores them even if the handler throws.
    ContextScope scope(m_context, m_calcTarget, &r.values, &r.values);
    onCalcFields(const_cast<Dataset&>(*this));
}

void Dataset::calculateBuffer()
{
    // Skipped when nothing is calculated, when there is no handler, or when a calculation is
    // already running (m_calcTarget is set), which stops re-entry from assign.
    if (!m_hasCalculated || !onCalcFields || m_calcTarget)
        return;
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].calculated)
            m_buffer[i] = QVariant();
    ContextScope scope(m_context, m_calcTarget, &m_buffer, &m_buffer);
    onCalcFields(*this);
}

QVariant Dataset::convert(const QVariant& value, int index) const
{
    // Null, invalid and empty-string values become null, so typing nothing clears the field.
    if (!value.isValid() || value.isNull())
        return QVariant();
    const FieldDef& def = m_fields[index];
    const int t = def.type;
    const int from = value.typeId();
    if (from == QMetaType::QString && value.toString().isEmpty())
        return QVariant();
    // A value already of the field's type, or any value for an untyped field, passes through
    // unchanged.
    if (from == t || t == QMetaType::UnknownType)
        return value;
    // Throws a DataError naming the value and the field's label, with a hint for date fields; it
    // is declared to return QVariant so branches can write return bad().
    auto bad = [&]() -> QVariant {
        // named as the form labels the field, where it does
        throw DataError(QStringLiteral("'%1' не является допустимым значением поля «%2»%3")
                            .arg(value.toString(), fieldLabel(index),
                                 t == QMetaType::QDate ? QStringLiteral(": введите дату в виде ДД.ММ.ГГГГ")
                                                       : QString()));
    };
    // Dates and doubles become the same texts the display uses; other types use their toString.
    if (t == QMetaType::QString) {
        if (from == QMetaType::QDate)
            return dateText(value.toDate());
        if (from == QMetaType::QDateTime)
            return dateTimeText(value.toDateTime());
        if (from == QMetaType::Double)
            return QString::number(value.toDouble(), 'g', 15);
        return value.toString();
    }
    if (isIntegerType(t)) {
        qint64 n = 0;
        bool ok = false;
        // Doubles round to nearest (2.6 → 3) and non-finite ones are refused. Strings are trimmed
        // and must be whole integers, so "12.0" fails. Bools give 1 or 0.
        if (from == QMetaType::Double || from == QMetaType::Float) {
            const double d = value.toDouble();
            ok = std::isfinite(d);
            n = ok ? qint64(std::nearbyint(d)) : 0;
        } else if (from == QMetaType::QString) {
            n = value.toString().trimmed().toLongLong(&ok);
        } else if (from == QMetaType::Bool) {
            n = value.toBool() ? 1 : 0;
            ok = true;
        } else {
            n = value.toLongLong(&ok);
        }
        // Int and Short fields reject values outside their range; for example, 40000 is refused
        // for a Short field.
        if (!ok || (t == QMetaType::Int && (n < INT_MIN || n > INT_MAX)) ||
            (t == QMetaType::Short && (n < SHRT_MIN || n > SHRT_MAX)))
            return bad();
        // The value is built as a 64-bit integer, then converted to the field's exact meta type.
        QVariant out(n);
        out.convert(QMetaType(t));
        return out;
    }
    if (t == QMetaType::Double || t == QMetaType::Float) {
        bool ok = false;
        const double d = from == QMetaType::QString ? value.toString().trimmed().toDouble(&ok)
                                                    : value.toDouble(&ok);
        if (!ok)
            return bad();
        return QVariant(d);
    }
    if (t == QMetaType::QDate) {
        QDate d;
        // Only date-times and date strings convert; any other source leaves d invalid and is
        // refused.
        if (from == QMetaType::QDateTime)
            d = value.toDateTime().date();
        else if (from == QMetaType::QString)
            d = parseDate(value.toString());
        if (!d.isValid())
            return bad();
        return QVariant(d);
    }
    if (t == QMetaType::QDateTime) {
        QDateTime dt;
        if (from == QMetaType::QDate)
            dt = QDateTime(value.toDate(), QTime(0, 0));
        else if (from == QMetaType::QString) {
            const QString s = value.toString().trimmed();
            // A string first tries full day.month.year hours:minutes:seconds, then falls back to a
            // plain date at midnight.
            dt = QDateTime::fromString(s, QStringLiteral("dd.MM.yyyy hh:mm:ss"));
            if (!dt.isValid()) {
                const QDate d = parseDate(s);
                if (d.isValid())
                    dt = QDateTime(d, QTime(0, 0));
            }
        }
        if (!dt.isValid())
            return bad();
        return QVariant(dt);
    }
    // Other field types rely on QVariant's own conversion, and a failed conversion is refused.
    QVariant out = value;
    if (!out.convert(QMetaType(t)))
        return bad();
    return out;
}

QString Dataset::display(const QVariant& value, int index) const
{
    if (value.isNull())
        return QString();
    const FieldDef& def = m_fields[index];
    switch (value.typeId()) {
    case QMetaType::QDate: return dateText(value.toDate());
    case QMetaType::QDateTime: return dateTimeText(value.toDateTime());
    case QMetaType::Double:
    case QMetaType::Float: {
        // A format made of optional # and commas, an optional 0, a dot and zeros fixes the
        // decimals to the number of zeros: with "#,0.00", 1234.5 shows as "1234.50". The thousands
        // markers themselves are not applied.
        static const QRegularExpression fixed(QStringLiteral("^[#,]*0?\\.(0+)$"));
        const auto m = fixed.match(def.displayFormat);
        if (m.hasMatch())
            return QString::number(value.toDouble(), 'f', int(m.capturedLength(1)));
        // A format of "0" rounds to a whole number: 2.5 shows as "2" or "3", depending on the
        // library's rounding.
        if (def.displayFormat == QLatin1String("0"))
            return QString::number(value.toDouble(), 'f', 0);
        return QString::number(value.toDouble(), 'g', 15);
    }
    default: return value.toString();
    }
}

void Dataset::assign(int index, const QVariant& value, bool typed)
{
    Q_UNUSED(typed);
    checkField(index);
    const FieldDef& def = m_fields[index];
    // Inside a calculation only calculated fields may be set. Values go straight into the row or
    // buffer being calculated, strings cut to the field size, with no hooks or signals.
    if (m_calcTarget) {
        if (!def.calculated)
            fail(QStringLiteral("при вычислении задаются только вычисляемые поля"));
        QVariant v = convert(value, index);
        if (def.size > 0 && v.typeId() == QMetaType::QString)
            v = v.toString().left(def.size);
        (*m_calcTarget)[index] = v;
        return;
    }
    if (!isEditing())
        fail(QStringLiteral("набор данных не в режиме редактирования"));
    // Conversion happens before anything changes, so a refused value leaves the buffer untouched.
    const QVariant v = convert(value, index);
    const QVariant old = m_buffer[index];
    m_buffer[index] = v;
    const FieldHooks& hooks = m_activeHooks[index];
    // The new value is stored before validation so the hook can read it through Field. If the hook
    // throws, the old value is restored and the exception passes on, leaving the field unmarked.
    if (hooks.validate) {
        try {
            hooks.validate(Field(this, index));
        } catch (...) {
            m_buffer[index] = old;
            throw;
        }
    }
    m_assigned.setBit(index);
    m_modified = true;
    // Assigning a data field recalculates the buffer's calculated fields; assigning a calculated
    // field does not trigger recalculation.
    if (!def.calculated)
        calculateBuffer();
    // Notifications run in a fixed order: the grid row first (unless controls are disabled), then
    // the field's change hook, onDataChange, and finally the details.
    if (!m_controlsDisabled)
        emit rowChanged(m_current);
    if (hooks.change)
        hooks.change(Field(this, index));
    if (onDataChange)
        onDataChange(*this, def.name);
    if (!m_details.isEmpty())
        notifyDetails();
}

} // namespace taven
