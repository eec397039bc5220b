#pragma once
// The dataset: an SQL statement with named parameters (":indef"), its rows
// held in memory with a current row, field values by name (case does not
// matter), the states browse/edit/insert, posting back to one table by its
// key, the events the data module attaches rules to, and master-detail links.
//
// Posting writes INSERT/UPDATE/DELETE with bound values on the update table
// by its key fields; UPDATE writes only the fields whose value changed, and
// an UPDATE or DELETE that meets no row fails. Before the write every text
// is checked against its column's width and the windows-1251 code page, the
// field named as the user sees it. A failing post leaves the row in
// edit/insert and throws DataError (RowLockedError for a row another user
// holds); the transaction is the caller's: a dataset never commits or rolls
// back, and the data module may run each write in a savepoint (setWriteScope).
// Values are kept in the type of their field; an empty text stored into any
// field makes it null, as the platform's text fields did.

#include "data/DataError.h"

#include <QBitArray>
#include <QDate>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>
#include <vector>

class QSqlQuery;

namespace taven {

class Connection;
class Dataset;

enum class DatasetState { Inactive, Browse, Edit, Insert };

struct FieldDef {
    QString name;             // column of the statement, or a calculated field
    QString caption{};        // grid title; empty: the name
    bool visible = true;
    bool required = false;    // post refuses a null value
    bool calculated = false;  // filled by onCalcFields, never stored
    bool inUpdate = true;     // written by post (false for joined columns)
    QMetaType::Type type = QMetaType::UnknownType;  // from the statement; calculated: QString if unset
    int size = 0;             // text width; a longer calculated text is cut
    QString displayFormat{};  // "0.00", "dd.mm.yyyy"
};

struct LocateOptions {
    bool caseInsensitive = false;
    bool partialKey = false;  // text fields: the value is a prefix
};

// A handle on one field of a dataset, valid while the dataset keeps its
// fields (until the next open).
class Field {
public:
    Field(Dataset* dataset, int index) : m_dataset(dataset), m_index(index) {}

    const FieldDef& def() const;
    const QString& name() const { return def().name; }
    int index() const { return m_index; }
    Dataset& dataset() const { return *m_dataset; }

    QVariant value() const;
    bool isNull() const;
    QString asString() const;   // null: ""
    int asInt() const;          // null: 0
    qint64 asInt64() const;
    double asDouble() const;    // null: 0
    QDate asDate() const;       // null: invalid date
    QString text() const;       // display text (dates dd.mm.yyyy, formats)

    // Program assignment: validate and change rules run.
    void setValue(const QVariant& value) const;
    void clear() const;
    // Typed entry: the field's set-text rule runs, else the text is converted.
    void setText(const QString& text) const;

private:
    Dataset* m_dataset;
    int m_index;
};

class Dataset : public QObject {
    Q_OBJECT
public:
    using Event = std::function<void(Dataset&)>;
    using FieldEvent = std::function<void(Field)>;
    using SetTextEvent = std::function<void(Field, const QString&)>;

    explicit Dataset(Connection& connection, const QString& name = QString(), QObject* parent = nullptr);
    ~Dataset() override;

    const QString& name() const { return m_name; }
    Connection& connection() const { return m_connection; }

    // Statement and parameters. Setting a statement closes the dataset.
    void setSql(const QString& sql);
    const QString& sql() const { return m_sql; }
    QStringList paramNames() const;
    bool hasParam(const QString& name) const;
    void setParam(const QString& name, const QVariant& value);  // unknown name: DataError
    QVariant param(const QString& name) const;

    // Declared fields: the dataset exposes exactly these, in this order (a
    // statement lacking one fails to open). Without any, every column.
    void declareField(const FieldDef& def);
    void declareFields(const QList<FieldDef>& defs);
    void clearFieldDefs();
    void addCalculatedField(const QString& name, QMetaType::Type type = QMetaType::QString, int size = 0,
                            const QString& caption = QString(), bool visible = true);
    // Kept across reopening; applied to the declared field too.
    void setFieldVisible(const QString& name, bool visible);
    void setFieldCaption(const QString& name, const QString& caption);

    // Posting target; the table name and keys come from code. Without an
    // update table the dataset is read-only.
    void setUpdateTable(const QString& table, const QStringList& keyFields);
    bool isReadOnly() const { return m_updateTable.isEmpty(); }
    void setRefreshAfterPost(bool on) { m_refreshAfterPost = on; }
    // Runs the database work of a post or delete (the before-rules, the
    // checks and the statement); the data module wraps it in a savepoint
    // while the case card is open. Empty: it runs as it is.
    using WriteScope = std::function<void(const std::function<void()>&)>;
    void setWriteScope(WriteScope scope) { m_writeScope = std::move(scope); }
    // The name of the field in messages, as the form shows it; without one
    // the caption, else the field's name. Kept across reopening.
    void setFieldLabel(const QString& name, const QString& label);
    QString fieldLabel(int index) const;
    // Characters a text column of the update table holds, for the boxes
    // that edit it; 0: not a text column of that table. Read from the
    // system tables once per table.
    int textWidth(const QString& name);
    // What a box editing the field may take: the narrower of the box's own
    // limit (0: none) and the column's width; 0: no limit.
    int boxLength(const QString& name, int ownLimit = 0);

    // Keeps only rows the filter accepts (read through value() in the filter).
    void setFilter(std::function<bool(const Dataset&)> filter);

    // Opening. open() on an open dataset does nothing; refresh() reads the
    // rows again and keeps the current row (by key where there is one).
    void open();
    void close();
    void refresh();
    bool isActive() const { return m_state != DatasetState::Inactive; }
    // Runs the statement as a non-select with the parameters; rows affected.
    int exec();

    // Navigation. Moving posts pending changes first (an unchanged new row is
    // dropped), for this dataset and its details.
    int recordCount() const { return int(m_rows.size()); }
    bool isEmpty() const { return m_rows.empty(); }
    int recNo() const { return m_current; }  // 0-based, -1 when empty
    bool eof() const { return m_eof; }
    void first();
    void last();
    void next();
    void moveTo(int row);
    bool locate(const QString& field, const QVariant& value, LocateOptions options = {});
    bool locate(const QStringList& fields, const QVariantList& values, LocateOptions options = {});

    // Fields of the open dataset.
    int fieldCount() const { return m_fields.size(); }
    const FieldDef& fieldDef(int index) const { return m_fields[index]; }
    int fieldIndex(const QString& name) const;  // -1 when missing
    bool hasField(const QString& name) const { return fieldIndex(name) >= 0; }
    Field field(const QString& name);           // missing: DataError
    Field operator[](const QString& name) { return field(name); }
    Field fieldAt(int index) { return Field(this, index); }

    // Values of the current row (inside onCalcFields and a filter: of the row
    // being worked on).
    QVariant value(const QString& name) const;
    void setValue(const QString& name, const QVariant& value);
    void setText(const QString& name, const QString& text);
    QString text(const QString& name) const;
    // Any row, for grids.
    QVariant valueAt(int row, int column) const;
    QString textAt(int row, int column) const;

    // States.
    DatasetState state() const { return m_state; }
    bool isEditing() const { return m_state == DatasetState::Edit || m_state == DatasetState::Insert; }
    bool modified() const { return m_modified; }
    void edit();
    void append();
    void insert();
    void post();
    void cancel();
    void remove();
    void checkBrowseMode();  // post when modified, else cancel

    // Master-detail: each pair names a field of the master and the parameter
    // of this dataset that takes its value. The detail reopens when the
    // master's current row (or one of those fields) changes.
    void setMaster(Dataset* master, const QList<QPair<QString, QString>>& links);
    Dataset* master() const { return m_master; }

    // Grids stop following while controls are disabled; enabling resets them.
    void disableControls() { ++m_controlsDisabled; }
    void enableControls();

    // Events (empty: none). A before-event that throws stops the operation.
    Event beforeOpen, afterOpen;
    Event onNewRecord;
    Event beforePost, afterPost;
    Event afterCancel;
    Event beforeDelete, afterDelete;
    Event afterScroll;
    Event onCalcFields;
    std::function<void(Dataset&, const QString& field)> onDataChange;  // field empty on a move

    // Field events, kept across reopening. Validate may throw to refuse the
    // value (it is then taken back); change runs after it is stored; set-text
    // replaces the conversion of typed text.
    void setOnValidate(const QString& field, FieldEvent event);
    void setOnChange(const QString& field, FieldEvent event);
    void setOnSetText(const QString& field, SetTextEvent event);

signals:
    void reset();                // opened, closed or reread
    void rowChanged(int row);
    void rowInserted(int row);
    void rowRemoved(int row);
    void currentChanged(int row);
    void stateChanged();

private:
    friend class Field;
    struct Row {
        QVector<QVariant> values;
        bool calculated = false;
    };
    struct FieldHooks {
        FieldEvent validate;
        FieldEvent change;
        SetTextEvent setText;
    };

    void checkActive() const;
    void checkField(int index) const;
    [[noreturn]] void fail(const QString& text) const;
    void parseSql();
    void readRows(bool keepPosition);
    QVariantList paramValues() const;
    int runStatement(const QString& sql, const QVariantList& binds);
    void runKeyed(const QString& sql, const QVariantList& binds, bool keyMayRepeat);
    const QVector<QVariant>& rowValues() const;  // current or context row
    QVariant valueOf(int index) const;
    void assign(int index, const QVariant& value, bool typed);
    void startInsert(int position);
    void writeRow();
    void readUpdateColumns();
    void checkTexts(const QVector<int>& columns);
    void runWrite(const std::function<void()>& write);
    void setCurrent(int row, bool notify = true);
    void scrolled();
    // Takes the current row out of the rows (a cancelled insert, a delete)
    // and stands on the row that took its place.
    void removeCurrentRow();
    void prepareMove();
    void calculate(int row) const;
    void calculateBuffer();
    void notifyDetails();
    void masterChanged(bool force);
    QVariantList linkValues() const;
    void detachMaster();
    QVariant convert(const QVariant& value, int index) const;
    QString display(const QVariant& value, int index) const;
    void emitReset();
    QStringList keyFieldsPresent() const;

    Connection& m_connection;
    QString m_name;
    QString m_sql;
    QString m_positionalSql;
    QStringList m_paramOrder;                 // upper-case name per placeholder
    QHash<QString, QVariant> m_params;        // by upper-case name
    QStringList m_paramNames;                 // as written, first occurrence

    QList<FieldDef> m_declared;
    QHash<QString, bool> m_visibleOverride;
    QHash<QString, QString> m_captionOverride;
    QHash<QString, FieldHooks> m_hooks;       // by upper-case name
    QVector<FieldDef> m_fields;
    QHash<QString, int> m_fieldIndex;         // upper-case name -> index
    QVector<int> m_sourceColumn;              // -1 for calculated fields
    QVector<FieldHooks> m_activeHooks;
    bool m_hasCalculated = false;

    QString m_updateTable;
    QStringList m_keyFields;
    bool m_refreshAfterPost = false;
    WriteScope m_writeScope;
    QHash<QString, QString> m_labels;         // by upper-case name
    struct ColumnInfo {
        int width = 0;       // characters; 0: not a text column
        bool win1251 = false;
    };
    QHash<QString, ColumnInfo> m_columns;     // of the update table, read once
    QString m_columnsOf;
    std::function<bool(const Dataset&)> m_filter;

    mutable std::vector<Row> m_rows;
    int m_current = -1;
    bool m_eof = true;
    DatasetState m_state = DatasetState::Inactive;
    QVector<QVariant> m_buffer;               // the row being edited
    QVector<QVariant> m_original;             // its values before editing
    QBitArray m_assigned;
    bool m_modified = false;
    mutable const QVector<QVariant>* m_context = nullptr;  // calc/filter row
    mutable QVector<QVariant>* m_calcTarget = nullptr;

    Dataset* m_master = nullptr;
    QList<QPair<QString, QString>> m_links;
    QList<Dataset*> m_details;
    QVariantList m_lastLinkValues;
    bool m_linkValuesKnown = false;
    int m_controlsDisabled = 0;
};

} // namespace taven
