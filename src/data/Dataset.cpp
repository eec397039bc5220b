/*
 * Keeps a statement's result rows in memory and walks them as a cursor, with named parameters,
 * declared and calculated fields, per-field hooks and master-detail links. setSql turns the text
 * into positional form and a parameter list. open, refresh and a master's move all end in
 * readRows, which builds the field list from the declared definitions or the result's columns,
 * loads the rows through the filter and picks the current row. Every move goes through scrolled,
 * which signals views and lets each detail reread with parameters taken from this dataset's
 * current row. While controls are disabled the reset, currentChanged and stateChanged signals are
 * held back; enableControls sends all three once the count returns to zero.
 */
#include "data/Dataset.h"

#include "data/Connection.h"
#include "data/DatasetParts.h"
#include "data/LockWait.h"
#include "data/Sql.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

namespace taven {

using dataset::ContextScope;
using dataset::key;
using dataset::sameValue;

// ---------------------------------------------------------------- Dataset

Dataset::Dataset(Connection& connection, const QString& name, QObject* parent)
    : QObject(parent), m_connection(connection), m_name(name)
{
    setObjectName(name);
}

// Leaves the master's detail list and clears each detail's pointer back here, so neither side
// keeps a pointer to a destroyed dataset.
Dataset::~Dataset()
{
    detachMaster();
    for (Dataset* d : std::as_const(m_details))
        d->m_master = nullptr;
}

// Every error leaves as a DataError carrying the dataset's name when it has one, e.g. "orders:
// набор данных закрыт"; fail never returns.
void Dataset::fail(const QString& text) const
{
    throw DataError(m_name.isEmpty() ? text : m_name + QStringLiteral(": ") + text);
}

void Dataset::checkActive() const
{
    if (!isActive())
        fail(QStringLiteral("набор данных закрыт"));
}

void Dataset::checkField(int index) const
{
    if (index < 0 || index >= m_fields.size())
        fail(QStringLiteral("нет поля с номером %1").arg(index));
}

// ------------------------------------------------------------ statement

void Dataset::setSql(const QString& sql)
{
    // The old rows and fields belong to the old statement, so the dataset is closed before the
    // text changes.
    close();
    m_sql = sql;
    parseSql();
}

void Dataset::parseSql()
{
    // A parameter whose name is still in the new text keeps its value through the old map; a new
    // name starts as a null QVariant.
    QHash<QString, QVariant> oldParams = m_params;
    m_params.clear();
    m_paramOrder.clear();
    m_paramNames.clear();
    const sql::PositionalSql p = sql::positional(m_sql);
    // A repeated name is listed once in m_paramNames but once per occurrence in m_paramOrder,
    // since each placeholder needs its own value: ":x or :x" gives names [x] and order [x, x].
    for (const QString& name : p.names) {
        const QString k = key(name);
        if (!m_params.contains(k)) {
            m_params.insert(k, oldParams.value(k));
            m_paramNames << name;
        }
        m_paramOrder << k;
    }
    m_positionalSql = p.text;
}

QStringList Dataset::paramNames() const { return m_paramNames; }
bool Dataset::hasParam(const QString& name) const { return m_params.contains(key(name)); }

void Dataset::setParam(const QString& name, const QVariant& value)
{
    const QString k = key(name);
    // Only names found in the statement can be set; an unknown name fails instead of adding a
    // parameter.
    if (!m_params.contains(k))
        fail(QStringLiteral("параметр '%1' не найден").arg(name));
    m_params[k] = value;
}

QVariant Dataset::param(const QString& name) const
{
    const QString k = key(name);
    if (!m_params.contains(k))
        fail(QStringLiteral("параметр '%1' не найден").arg(name));
    return m_params.value(k);
}

QVariantList Dataset::paramValues() const
{
    QVariantList values;
    values.reserve(m_paramOrder.size());
    // One value per placeholder, in the order of the positional text.
    for (const QString& name : m_paramOrder)
        values << m_params.value(name);
    return values;
}

// ---------------------------------------------------------------- fields

void Dataset::declareField(const FieldDef& def)
{
    FieldDef d = def;
    // A calculated field has no result column to take its type from, so it defaults to a string.
    if (d.calculated && d.type == QMetaType::UnknownType)
        d.type = QMetaType::QString;
    m_declared << d;
}

void Dataset::declareFields(const QList<FieldDef>& defs)
{
    for (const FieldDef& d : defs)
        declareField(d);
}

void Dataset::clearFieldDefs() { m_declared.clear(); }

void Dataset::addCalculatedField(const QString& name, QMetaType::Type type, int size, const QString& caption,
                                 bool visible)
{
    FieldDef d;
    d.name = name;
    d.type = type;
    d.size = size;
    d.caption = caption;
    d.visible = visible;
    d.calculated = true;
    d.inUpdate = false;
    declareField(d);
}

void Dataset::setFieldVisible(const QString& name, bool visible)
{
    // The override is stored by key so that readRows applies it again after each reopening; a
    // field that exists now changes at once.
    m_visibleOverride.insert(key(name), visible);
    const int i = fieldIndex(name);
    if (i >= 0) {
        m_fields[i].visible = visible;
        emitReset();
    }
}

void Dataset::setFieldCaption(const QString& name, const QString& caption)
{
    m_captionOverride.insert(key(name), caption);
    const int i = fieldIndex(name);
    if (i >= 0) {
        m_fields[i].caption = caption;
        emitReset();
    }
}

int Dataset::fieldIndex(const QString& name) const { return m_fieldIndex.value(key(name), -1); }

Field Dataset::field(const QString& name)
{
    const int i = fieldIndex(name);
    if (i < 0)
        fail(QStringLiteral("поле '%1' не найдено").arg(name));
    return Field(this, i);
}

void Dataset::setOnValidate(const QString& field, FieldEvent event)
{
    // Hooks live by name in m_hooks and by index in m_activeHooks; readRows rebuilds the second
    // from the first, so a hook set before open still applies.
    m_hooks[key(field)].validate = std::move(event);
    const int i = fieldIndex(field);
    if (i >= 0)
        m_activeHooks[i].validate = m_hooks[key(field)].validate;
}

void Dataset::setOnChange(const QString& field, FieldEvent event)
{
    m_hooks[key(field)].change = std::move(event);
    const int i = fieldIndex(field);
    if (i >= 0)
        m_activeHooks[i].change = m_hooks[key(field)].change;
}

void Dataset::setOnSetText(const QString& field, SetTextEvent event)
{
    m_hooks[key(field)].setText = std::move(event);
    const int i = fieldIndex(field);
    if (i >= 0)
        m_activeHooks[i].setText = m_hooks[key(field)].setText;
}

void Dataset::setUpdateTable(const QString& table, const QStringList& keyFields)
{
    // Table and key names must be a letter followed by letters, digits, '_' or '$'; "orders o" or
    // a quoted name fails.
    static const QRegularExpression ident(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]*$"));
    if (!ident.match(table).hasMatch())
        fail(QStringLiteral("недопустимое имя таблицы '%1'").arg(table));
    for (const QString& k : keyFields)
        if (!ident.match(k).hasMatch())
            fail(QStringLiteral("недопустимое имя поля '%1'").arg(k));
    m_updateTable = table;
    m_keyFields = keyFields;
}

void Dataset::setFilter(std::function<bool(const Dataset&)> filter) { m_filter = std::move(filter); }

// ------------------------------------------------------------- opening

void Dataset::readRows(bool keepPosition)
{
    QVariantList keyValues;
    const QStringList keys = keepPosition ? keyFieldsPresent() : QStringList();
    const int oldCurrent = m_current;
    // With keepPosition the key values of the current row are saved before the rows are replaced,
    // so the same record can be found again.
    if (keepPosition && m_current >= 0)
        for (const QString& k : keys)
            keyValues << valueAt(m_current, fieldIndex(k));

    QSqlQuery q;
    try {
        q = sql::run(m_connection.database(), m_positionalSql, paramValues());
    } catch (const DataError& e) {
        // A failure of the query is thrown again through fail so that it carries the dataset's
        // name.
        fail(e.text());
    }
    if (!q.isSelect())
        fail(QStringLiteral("запрос не возвращает строк"));

    const QSqlRecord rec = q.record();
    m_fields.clear();
    m_sourceColumn.clear();
    bool declaredData = false;
    // If any non-calculated field is declared, the declared list alone decides the fields and
    // their order and each must be in the result; otherwise every result column is taken in order,
    // followed by the declared calculated fields.
    for (const FieldDef& d : std::as_const(m_declared))
        declaredData = declaredData || !d.calculated;
    // Type and string length come from the result column only when the definition left them unset;
    // column -1 marks a field with no source.
    auto addField = [&](FieldDef d, int column) {
        if (column >= 0) {
            const QSqlField f = rec.field(column);
            if (d.type == QMetaType::UnknownType)
                d.type = QMetaType::Type(f.metaType().id());
            if (d.size == 0 && d.type == QMetaType::QString && f.length() > 0)
                d.size = f.length();
        }
        m_fields << d;
        m_sourceColumn << column;
    };
    if (declaredData) {
        for (const FieldDef& d : std::as_const(m_declared)) {
            if (d.calculated) {
                addField(d, -1);
                continue;
            }
            const int column = rec.indexOf(d.name);
            if (column < 0) {
                // The partial list is dropped before failing, so no half-built field set stays
                // behind.
                m_fields.clear();
                m_sourceColumn.clear();
                fail(QStringLiteral("поле '%1' не найдено").arg(d.name));
            }
            addField(d, column);
        }
    } else {
        for (int c = 0; c < rec.count(); ++c) {
            FieldDef d;
            d.name = rec.fieldName(c);
            addField(d, c);
        }
        for (const FieldDef& d : std::as_const(m_declared))
            addField(d, -1);
    }
    m_fieldIndex.clear();
    m_activeHooks.clear();
    m_hasCalculated = false;
    for (int i = 0; i < m_fields.size(); ++i) {
        FieldDef& d = m_fields[i];
        const QString k = key(d.name);
        if (m_visibleOverride.contains(k))
            d.visible = m_visibleOverride.value(k);
        if (m_captionOverride.contains(k))
            d.caption = m_captionOverride.value(k);
        m_fieldIndex.insert(k, i);
        m_activeHooks << m_hooks.value(k);
        m_hasCalculated = m_hasCalculated || d.calculated;
    }

    m_rows.clear();
    const int nFields = m_fields.size();
    while (q.next()) {
        Row row;
        row.values.resize(nFields);
        for (int i = 0; i < nFields; ++i) {
            const int column = m_sourceColumn[i];
            // Calculated slots and null column values stay as default-constructed QVariants.
            if (column < 0)
                continue;
            QVariant v = q.value(column);
            if (!v.isNull())
                row.values[i] = std::move(v);
        }
        // The flag starts true only when the dataset has no calculated fields, since there is then
        // nothing left to compute.
        row.calculated = !m_hasCalculated;
        if (m_filter) {
            // The filter runs inside a ContextScope over the candidate row's values; a row it
            // rejects is never stored.
            ContextScope scope(m_context, m_calcTarget, &row.values, nullptr);
            if (!m_filter(*this))
                continue;
        }
        m_rows.push_back(std::move(row));
    }

    int current = m_rows.empty() ? -1 : 0;
    if (keepPosition && !m_rows.empty()) {
        // The old index is clamped into range, then replaced by the first row whose key values all
        // match the saved ones: current 7 with 5 rows read and no match gives row 4.
        current = qBound(0, oldCurrent, int(m_rows.size()) - 1);
        if (!keys.isEmpty() && !keyValues.isEmpty()) {
            QVector<int> idx;
            for (const QString& k : keys)
                idx << fieldIndex(k);
            for (int r = 0; r < int(m_rows.size()); ++r) {
                bool match = true;
                for (int j = 0; j < idx.size() && match; ++j)
                    match = sameValue(m_rows[r].values[idx[j]], keyValues[j]);
                if (match) {
                    current = r;
                    break;
                }
            }
        }
    }
    m_current = current;
    // Here end-of-data means only that no row was read.
    m_eof = m_rows.empty();
}

void Dataset::open()
{
    if (isActive())
        return;
    if (beforeOpen)
        beforeOpen(*this);
    // A detail takes its link parameters from the master before reading, and the values are
    // remembered so that masterChanged can skip an unchanged master.
    if (m_master) {
        const QVariantList values = linkValues();
        for (int i = 0; i < m_links.size(); ++i)
            setParam(m_links[i].second, values[i]);
        m_lastLinkValues = values;
        m_linkValuesKnown = true;
    }
    readRows(false);
    m_state = DatasetState::Browse;
    emitReset();
    if (!m_controlsDisabled)
        emit stateChanged();
    if (afterOpen)
        afterOpen(*this);
    // Runs after afterOpen so that details and afterScroll see the first row.
    scrolled();
}

void Dataset::close()
{
    if (!isActive())
        return;
    // Statement, parameters, declared fields, overrides and hooks stay, so open works again
    // without setup.
    m_state = DatasetState::Inactive;
    m_rows.clear();
    m_buffer.clear();
    m_original.clear();
    m_current = -1;
    m_eof = true;
    m_modified = false;
    m_fields.clear();
    m_fieldIndex.clear();
    m_sourceColumn.clear();
    m_activeHooks.clear();
    m_linkValuesKnown = false;
    emitReset();
    if (!m_controlsDisabled)
        emit stateChanged();
    // Each detail rereads with null link values, since linkValues finds its master inactive.
    notifyDetails();  // they show no rows now
}

void Dataset::refresh()
{
    checkActive();
    checkBrowseMode();
    if (m_master) {
        const QVariantList values = linkValues();
        for (int i = 0; i < m_links.size(); ++i)
            setParam(m_links[i].second, values[i]);
        m_lastLinkValues = values;
        m_linkValuesKnown = true;
    }
    // The link values are set again first, then rows are reread keeping the current record by its
    // key fields where it is still there.
    readRows(true);
    emitReset();
    if (!m_controlsDisabled)
        emit currentChanged(m_current);
    notifyDetails();
    if (onDataChange)
        onDataChange(*this, QString());
}

int Dataset::exec()
{
    try {
        // Returns sql::exec's result for a statement run without reading rows.
        return sql::exec(m_connection.database(), m_positionalSql, paramValues());
    } catch (const RowLockedError& e) {
        // Caught before DataError so that it keeps its type and its holderFinished flag, with the
        // name prefixed.
        throw RowLockedError(m_name + QStringLiteral(": ") + e.text(), e.holderFinished());
    } catch (const DataError& e) {
        fail(e.text());
    }
}

void Dataset::emitReset()
{
    if (!m_controlsDisabled)
        emit reset();
}

void Dataset::enableControls()
{
    // m_controlsDisabled counts nested disables; calls past zero do nothing, and the last enable
    // sends the held-back signals together.
    if (m_controlsDisabled > 0 && --m_controlsDisabled == 0) {
        emit reset();
        emit currentChanged(m_current);
        emit stateChanged();
    }
}

// ---------------------------------------------------------- navigation

void Dataset::prepareMove()
{
    // Every move first passes checkBrowseMode here and in each active detail, recursively, before
    // the position changes.
    checkBrowseMode();
    for (Dataset* d : std::as_const(m_details))
        if (d->isActive())
            d->prepareMove();
}

void Dataset::setCurrent(int row, bool notify)
{
    m_current = row;
    if (notify)
        scrolled();
}

void Dataset::scrolled()
{
    // Order: views, then details reread, then afterScroll, then onDataChange.
    if (!m_controlsDisabled)
        emit currentChanged(m_current);
    notifyDetails();
    if (afterScroll)
        afterScroll(*this);
    if (onDataChange)
        onDataChange(*this, QString());
}

void Dataset::first()
{
    checkActive();
    prepareMove();
    m_eof = m_rows.empty();
    if (!m_rows.empty())
        setCurrent(0);
}

void Dataset::last()
{
    checkActive();
    prepareMove();
    // Unlike first, last always sets end-of-data, even with rows present.
    m_eof = true;
    if (!m_rows.empty())
        setCurrent(int(m_rows.size()) - 1);
}

void Dataset::next()
{
    checkActive();
    prepareMove();
    // At the last row next neither moves nor signals; it only sets end-of-data.
    if (m_current + 1 < int(m_rows.size())) {
        m_eof = false;
        setCurrent(m_current + 1);
    } else {
        m_eof = true;
    }
}

void Dataset::moveTo(int row)
{
    checkActive();
    prepareMove();
    if (row < 0 || row >= int(m_rows.size()))
        fail(QStringLiteral("нет строки %1").arg(row));
    m_eof = false;
    setCurrent(row);
}

bool Dataset::locate(const QString& field, const QVariant& value, LocateOptions options)
{
    return locate(QStringList{field}, QVariantList{value}, options);
}

bool Dataset::locate(const QStringList& fields, const QVariantList& values, LocateOptions options)
{
    checkActive();
    if (fields.size() != values.size())
        fail(QStringLiteral("число полей и значений поиска не совпадает"));
    prepareMove();
    QVector<int> idx;
    QVariantList wanted;
    for (int j = 0; j < fields.size(); ++j) {
        const int i = fieldIndex(fields[j]);
        if (i < 0)
            fail(QStringLiteral("поле '%1' не найдено").arg(fields[j]));
        idx << i;
        try {
            // Each wanted value is converted to its field's type; one the field cannot hold ends
            // the search with no match and no move.
            wanted << convert(values[j], i);
        } catch (const DataError&) {
            return false;  // a value the field cannot hold matches no row
        }
    }
    const Qt::CaseSensitivity cs = options.caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
    for (int r = 0; r < int(m_rows.size()); ++r) {
        bool match = true;
        for (int j = 0; j < idx.size() && match; ++j) {
            const QVariant v = valueAt(r, idx[j]);
            const QVariant& w = wanted[j];
            // A null matches only a null; strings compare by the case option, and with partialKey
            // as a prefix ("Ив" finds "Иванов"); other types use QVariant equality.
            if (v.isNull() || w.isNull()) {
                match = v.isNull() && w.isNull();
            } else if (m_fields[idx[j]].type == QMetaType::QString) {
                const QString a = v.toString();
                const QString b = w.toString();
                match = options.partialKey ? a.startsWith(b, cs) : a.compare(b, cs) == 0;
            } else {
                match = v == w;
            }
        }
        if (match) {
            m_eof = false;
            setCurrent(r);
            return true;
        }
    }
    // With no match the position stays where it was.
    return false;
}

// -------------------------------------------------------- master-detail

void Dataset::setMaster(Dataset* master, const QList<QPair<QString, QString>>& links)
{
    detachMaster();
    // Walks up from the new master and refuses a cycle: with A as B's master, making B A's master
    // fails. A null master only detaches.
    for (Dataset* m = master; m; m = m->m_master)
        if (m == this)
            fail(QStringLiteral("набор данных не может быть своим главным"));
    m_master = master;
    m_links = links;
    // Cleared so that the next masterChanged rereads whatever the link values are.
    m_linkValuesKnown = false;
    if (m_master)
        m_master->m_details << this;
}

void Dataset::detachMaster()
{
    if (m_master)
        m_master->m_details.removeAll(this);
    m_master = nullptr;
}

QVariantList Dataset::linkValues() const
{
    QVariantList values;
    // Values come only while the master is open and editing or on a row; otherwise each link gets
    // a null, in m_links order.
    const bool ready = m_master && m_master->isActive() &&
                       (m_master->isEditing() || m_master->m_current >= 0);
    for (const auto& link : m_links)
        values << (ready ? m_master->value(link.first) : QVariant());
    return values;
}

void Dataset::notifyDetails()
{
    // Loops over a copy, so a handler that attaches or detaches details during a reread does not
    // disturb the iteration.
    for (Dataset* d : QList<Dataset*>(m_details))
        d->masterChanged(false);
}

void Dataset::masterChanged(bool force)
{
    if (!isActive())
        return;
    const QVariantList values = linkValues();
    // Without force a detail rereads only when some link value differs from the last applied one,
    // compared with sameValue.
    if (!force && m_linkValuesKnown && values.size() == m_lastLinkValues.size()) {
        bool same = true;
        for (int i = 0; i < values.size() && same; ++i)
            same = sameValue(values[i], m_lastLinkValues[i]);
        if (same)
            return;
    }
    checkBrowseMode();
    for (int i = 0; i < m_links.size(); ++i)
        setParam(m_links[i].second, values[i]);
    m_lastLinkValues = values;
    m_linkValuesKnown = true;
    // The rows are new ones, so position starts at the first row instead of being kept.
    readRows(false);
    emitReset();
    scrolled();
}

} // namespace taven
