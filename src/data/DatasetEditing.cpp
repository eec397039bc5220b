// The editing of a dataset: its states (edit, insert, browse), the writing of
// a row to its update table, the checks before it, post, cancel and delete.

#include "data/Dataset.h"

#include "data/Connection.h"
#include "data/DatasetParts.h"
#include "data/LockWait.h"
#include "data/Sql.h"
#include "platform/CodePage.h"

#include <QSqlQuery>

#include <optional>

namespace taven {

using dataset::key;
using dataset::sameValue;

// --------------------------------------------------------------- states

void Dataset::edit()
{
    checkActive();
    if (isEditing())
        return;
    if (isReadOnly())
        fail(QStringLiteral("набор данных только для чтения"));
    // With no rows there is nothing to edit, so edit starts a new row at the end instead and the
    // dataset ends in Insert, not Edit.
    if (m_rows.empty()) {
        append();
        return;
    }
    // m_original keeps the row as it was read; writeRow compares the buffer against it to pick the
    // changed columns, and takes the key values for the WHERE clause from it.
    m_original = m_rows[m_current].values;
    m_buffer = m_original;
    // One bit per field, all clear, records which fields were assigned while editing. On insert, a
    // set bit makes writeRow send the column even when its value is null.
    m_assigned = QBitArray(m_fields.size());
    m_modified = false;
    m_state = DatasetState::Edit;
    // Every signal here is held back while controls are disabled (m_controlsDisabled above zero);
    // enableControls resets the views instead.
    if (!m_controlsDisabled)
        emit stateChanged();
}

void Dataset::append()
{
    checkActive();
    if (isReadOnly())
        fail(QStringLiteral("набор данных только для чтения"));
    // Pending changes of this dataset and its details are posted before the new row is placed, so
    // an edit in progress is not lost or left half-done.
    prepareMove();
    startInsert(int(m_rows.size()));
}

void Dataset::insert()
{
    checkActive();
    if (isReadOnly())
        fail(QStringLiteral("набор данных только для чтения"));
    prepareMove();
    // The new row goes in at the current position, pushing the current row down; on an empty
    // dataset (m_current -1) it goes at 0.
    startInsert(m_current < 0 ? 0 : m_current);
}

void Dataset::startInsert(int position)
{
    Row row;
    row.values.resize(m_fields.size());
    row.calculated = true;
    m_rows.insert(m_rows.begin() + position, row);
    m_buffer = row.values;
    m_original = row.values;
    m_assigned = QBitArray(m_fields.size());
    m_current = position;
    m_eof = false;
    m_state = DatasetState::Insert;
    if (!m_controlsDisabled) {
        emit rowInserted(position);
        emit stateChanged();
    }
    // If the calculation or onNewRecord throws, cancel takes the just-inserted row out again
    // before the error travels on, so no half-made row is left behind.
    try {
        calculateBuffer();
        if (onNewRecord)
            onNewRecord(*this);
    } catch (...) {
        cancel();
        throw;
    }
    // Values set by onNewRecord do not count as a change, so a new row the user never touched is
    // dropped rather than posted when the dataset moves or checkBrowseMode runs.
    m_modified = false;
    scrolled();
}

void Dataset::checkBrowseMode()
{
    if (!isEditing())
        return;
    if (m_modified)
        post();
    else
        cancel();
}

// All or nothing: if any key field is missing from the open fields, or no keys were given, the
// list is empty and the caller refuses to write.
QStringList Dataset::keyFieldsPresent() const
{
    QStringList keys;
    for (const QString& k : m_keyFields)
        if (fieldIndex(k) < 0)
            return QStringList();
        else
            keys << k;
    return keys;
}

void Dataset::writeRow()
{
    // Only stored fields go into the statement: calculated fields, fields kept out of the update
    // and fields without a source column are skipped.
    QVector<int> columns;
    const bool inserting = m_state == DatasetState::Insert;
    for (int i = 0; i < m_fields.size(); ++i) {
        const FieldDef& d = m_fields[i];
        if (d.calculated || !d.inUpdate || m_sourceColumn[i] < 0)
            continue;
        // Insert sends non-null values and explicitly assigned nulls, so an untouched null column
        // is left out and the table's default applies. Update sends only fields whose value
        // differs from m_original.
        if (inserting ? (!m_buffer[i].isNull() || m_assigned.testBit(i)) : !sameValue(m_buffer[i], m_original[i]))
            columns << i;
    }
    // An edit that changed nothing sends no UPDATE at all, yet post still leaves edit mode
    // normally.
    if (!inserting && columns.isEmpty())
        return;
    checkTexts(columns);
    QStringList names;
    for (int i : columns)
        names << m_fields[i].name;
    QString sql;
    QVariantList binds;
    bool nullKey = false;
    if (inserting) {
        sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                  .arg(m_updateTable, names.join(QStringLiteral(", ")),
                       QStringList(columns.size(), QStringLiteral("?")).join(QStringLiteral(", ")));
        for (int i : columns)
            binds << m_buffer[i];
    } else {
        const QStringList keys = keyFieldsPresent();
        if (keys.isEmpty())
            fail(QStringLiteral("нет ключевых полей для записи в %1").arg(m_updateTable));
        QStringList sets;
        for (int i : columns) {
            sets << m_fields[i].name + QStringLiteral(" = ?");
            binds << m_buffer[i];
        }
        QStringList where;
        for (const QString& k : keys) {
            // The key is read from m_original, so a row whose key field was itself edited is still
            // found by its old key. A null key becomes IS NULL and adds no bind value.
            const QVariant v = m_original[fieldIndex(k)];
            if (v.isNull()) {
                nullKey = true;
                where << k + QStringLiteral(" IS NULL");
            } else {
                where << k + QStringLiteral(" = ?");
                binds << v;
            }
        }
        sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                  .arg(m_updateTable, sets.join(QStringLiteral(", ")), where.join(QStringLiteral(" AND ")));
    }
    // An INSERT is not checked for a row count; an UPDATE must meet exactly one row, with a
    // savepoint when a null key could match several.
    if (inserting)
        runStatement(sql, binds);
    else
        runKeyed(sql, binds, nullKey);
}

int Dataset::runStatement(const QString& sql, const QVariantList& binds)
{
    try {
        return sql::exec(m_connection.database(), sql, binds);
    } catch (const RowLockedError& e) {
        throw RowLockedError(m_name + QStringLiteral(": ") + e.text(), e.holderFinished());
    } catch (const DataError& e) {
        fail(e.text());
    }
}

void Dataset::runKeyed(const QString& sql, const QVariantList& binds, bool keyMayRepeat)
{
    // An empty key value may match several rows: such a statement runs in a
    // savepoint and is taken back unless it met exactly one row.
    std::optional<SavepointGuard> guard;
    if (keyMayRepeat)
        guard.emplace(m_connection, QStringLiteral("TAVEN_KEYED_ROW"));
    // Example: an UPDATE meeting 0 rows fails as "record not found", and one meeting 2 or more
    // fails as "key not unique". Either failure throws before release, so the savepoint is not
    // kept.
    const int rows = runStatement(sql, binds);
    if (rows != 1)
        fail(rows == 0 ? QStringLiteral("запись не найдена в %1").arg(m_updateTable)
                       : QStringLiteral("ключ записи не единственный в %1").arg(m_updateTable));
    if (guard)
        guard->release();
}

void Dataset::setFieldLabel(const QString& name, const QString& label) { m_labels.insert(key(name), label); }

QString Dataset::fieldLabel(int index) const
{
    const FieldDef& d = m_fields[index];
    const QString label = m_labels.value(key(d.name));
    if (!label.isEmpty())
        return label;
    return d.caption.isEmpty() ? d.name : d.caption;
}

int Dataset::textWidth(const QString& name)
{
    if (m_updateTable.isEmpty())
        return 0;
    readUpdateColumns();
    return m_columns.value(key(name)).width;
}

// Examples: own limit 50, column 30 gives 30; own limit 20, column 30 gives 20; own limit 0,
// column 30 gives 30; own limit 10 on a non-text column (0) gives 10.
int Dataset::boxLength(const QString& name, int ownLimit)
{
    const int column = textWidth(name);
    if (ownLimit > 0 && (column == 0 || ownLimit < column))
        return ownLimit;
    return column;
}

void Dataset::readUpdateColumns()
{
    // The cache is tied to the table name, so after setUpdateTable names another table the columns
    // are read again; the table name and the column names are matched in upper case.
    if (m_columnsOf != m_updateTable) {
        // widths and code pages of the update table, from the system tables
        m_columns.clear();
        QSqlQuery q = sql::run(m_connection.database(),
                               QStringLiteral("select trim(r.RDB$FIELD_NAME), f.RDB$CHARACTER_LENGTH,"
                                              " f.RDB$CHARACTER_SET_ID, f.RDB$FIELD_TYPE"
                                              " from RDB$RELATION_FIELDS r join RDB$FIELDS f"
                                              " on f.RDB$FIELD_NAME = r.RDB$FIELD_SOURCE"
                                              " where r.RDB$RELATION_NAME = ?"),
                               {m_updateTable.toUpper()});
        while (q.next()) {
            const int type = q.value(3).toInt();
            // Only text columns are kept; any other column is absent from m_columns, so textWidth
            // gives 0 for it and checkTexts does not check it.
            if (type != 14 && type != 37)  // CHAR, VARCHAR
                continue;
            ColumnInfo info;
            info.width = q.value(1).toInt();
            // no character set: the database's default, WIN1251 here
            info.win1251 = q.value(2).isNull() || q.value(2).toInt() == 52;
            m_columns.insert(q.value(0).toString().toUpper(), info);
        }
        m_columnsOf = m_updateTable;
    }
}

void Dataset::checkTexts(const QVector<int>& columns)
{
    readUpdateColumns();
    for (int i : columns) {
        const QVariant& v = m_buffer[i];
        // Only non-null values held as QString are checked; a value of another type is written to
        // the column without these checks.
        if (v.isNull() || v.typeId() != QMetaType::QString)
            continue;
        const auto it = m_columns.constFind(key(m_fields[i].name));
        if (it == m_columns.constEnd())
            continue;
        const QString text = v.toString();
        // The length is counted in QString characters, and the message names the field by its
        // label as the form shows it.
        if (it->width > 0 && text.size() > it->width)
            throw DataError(QStringLiteral("Поле «%1»: не более %2 знаков, а введено %3")
                                .arg(fieldLabel(i))
                                .arg(it->width)
                                .arg(text.size()));
        if (it->win1251 && !canEncode(text, CodePage::Windows1251)) {
            // The message names the first character that cannot be encoded on its own; if none
            // fails alone, it quotes the whole text.
            QString bad;
            for (const QChar c : text)
                if (!canEncode(QString(c), CodePage::Windows1251)) {
                    bad = c;
                    break;
                }
            throw DataError(QStringLiteral("Поле «%1»: знак «%2» нельзя сохранить в базе (она хранит текст в "
                                           "кодировке windows-1251)")
                                .arg(fieldLabel(i), bad.isEmpty() ? text : bad));
        }
    }
}

void Dataset::runWrite(const std::function<void()>& write)
{
    if (m_writeScope)
        m_writeScope(write);
    else
        write();
}

void Dataset::post()
{
    checkActive();
    if (!isEditing())
        return;
    // beforePost, the required check and the write all run inside the write scope. If any of them
    // throws, nothing below runs: the dataset stays in edit or insert with its buffer kept.
    runWrite([this] {
        if (beforePost)
            beforePost(*this);
        // The check runs after beforePost, so that rule can still fill a required field.
        for (int i = 0; i < m_fields.size(); ++i)
            if (m_fields[i].required && !m_fields[i].calculated && m_buffer[i].isNull())
                fail(QStringLiteral("поле '%1' должно иметь значение").arg(m_fields[i].name));
        if (isReadOnly())
            fail(QStringLiteral("набор данных только для чтения"));
        writeRow();
    });
    // Only after a successful write does the buffer become the stored row.
    Row& row = m_rows[m_current];
    row.values = m_buffer;
    // When the dataset has calculated fields, the row is flagged as not calculated, so its
    // calculated values are worked out again from the new values.
    row.calculated = !m_hasCalculated;
    m_state = DatasetState::Browse;
    m_modified = false;
    m_buffer.clear();
    m_original.clear();
    if (!m_controlsDisabled) {
        emit rowChanged(m_current);
        emit stateChanged();
    }
    // The reread runs before afterPost, so afterPost sees the rows as the database now holds them.
    if (m_refreshAfterPost)
        refresh();
    if (afterPost)
        afterPost(*this);
}

void Dataset::cancel()
{
    if (!isEditing())
        return;
    const bool inserting = m_state == DatasetState::Insert;
    m_state = DatasetState::Browse;
    m_modified = false;
    m_buffer.clear();
    m_original.clear();
    // A cancelled insert takes its provisional row out and the dataset stands on its neighbour,
    // hence scrolled; a cancelled edit keeps the stored row untouched and only repaints it.
    if (inserting) {
        removeCurrentRow();
        if (!m_controlsDisabled)
            emit stateChanged();
        if (afterCancel)
            afterCancel(*this);
        scrolled();
    } else {
        if (!m_controlsDisabled) {
            emit rowChanged(m_current);
            emit stateChanged();
        }
        if (afterCancel)
            afterCancel(*this);
        // The details are told so they compare their link values again against the row as it is
        // stored.
        notifyDetails();
    }
}

void Dataset::remove()
{
    checkActive();
    // Deleting a row that was never posted only discards it; no DELETE is sent.
    if (m_state == DatasetState::Insert) {
        cancel();
        return;
    }
    // Changes pending in an edit are discarded, not posted, before the delete.
    cancel();
    if (m_rows.empty())
        fail(QStringLiteral("нет записей для удаления"));
    if (isReadOnly())
        fail(QStringLiteral("набор данных только для чтения"));
    // Active details post their pending changes before the master row goes.
    for (Dataset* d : std::as_const(m_details))
        if (d->isActive())
            d->prepareMove();
    runWrite([this] {
        if (beforeDelete)
            beforeDelete(*this);
        const QStringList keys = keyFieldsPresent();
        if (keys.isEmpty())
            fail(QStringLiteral("нет ключевых полей для удаления из %1").arg(m_updateTable));
        QStringList where;
        QVariantList binds;
        for (const QString& k : keys) {
            // The key values come from the stored row, since the buffer was just cleared by
            // cancel.
            const QVariant v = m_rows[m_current].values[fieldIndex(k)];
            if (v.isNull()) {
                where << k + QStringLiteral(" IS NULL");
            } else {
                where << k + QStringLiteral(" = ?");
                binds << v;
            }
        }
        // Fewer bind values than keys means some key was null, so the delete runs in a savepoint
        // and must meet exactly one row.
        runKeyed(QStringLiteral("DELETE FROM %1 WHERE %2").arg(m_updateTable, where.join(QStringLiteral(" AND "))),
                 binds, binds.size() < keys.size());
    });
    removeCurrentRow();
    if (afterDelete)
        afterDelete(*this);
    scrolled();
}

void Dataset::removeCurrentRow()
{
    const int position = m_current;
    m_rows.erase(m_rows.begin() + position);
    if (!m_controlsDisabled)
        emit rowRemoved(position);
    // Example: of 5 rows, deleting row 4 leaves 4 rows and stands on row 3; deleting row 1 stands
    // on the new row 1, the one that followed it.
    m_current = m_rows.empty() ? -1 : qMin(position, int(m_rows.size()) - 1);
    m_eof = m_rows.empty();
}

} // namespace taven
