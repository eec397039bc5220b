#pragma once
// The structure of a database as its system tables describe it, read in a
// few statements at once: tables with their columns (type, width,
// nullability, default), generators, stored procedures and indexes with the
// keys behind them. The start-up upgrade asks it every question instead of
// sending one statement per column, so that a database that is up to date
// costs a handful of round trips.
//
// Names are the stored (upper-case) names; lookups take any letter case.

#include <QHash>
#include <QSet>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <vector>

namespace taven {

class Connection;

// RDB$FIELDS.RDB$FIELD_TYPE codes the upgrade looks at.
enum class FieldTypeCode : short {
    SmallInt = 7,
    Integer = 8,
    Float = 10,
    Date = 12,
    Time = 13,
    Char = 14,
    BigInt = 16,
    Double = 27,
    Timestamp = 35,
    VarChar = 37,
    Blob = 261,
};

struct ColumnInfo {
    QString name;
    int position = 0;
    short type = 0;        // RDB$FIELD_TYPE
    short subType = 0;
    short scale = 0;
    int length = 0;        // RDB$FIELD_LENGTH: bytes (one per character in WIN1251)
    int charLength = 0;    // RDB$CHARACTER_LENGTH
    int charSet = -1;      // -1: not a text column
    int collation = 0;
    bool notNull = false;
    bool hasDefault = false;
    QString defaultSource;  // "DEFAULT '0'" as declared (column or domain), simplified
    QString source;         // RDB$FIELD_SOURCE: a domain of its own or the generated RDB$n

    bool isText() const { return type == short(FieldTypeCode::VarChar) || type == short(FieldTypeCode::Char); }
};

struct TableInfo {
    QString name;
    std::vector<ColumnInfo> columns;  // in column order
    QString primaryKey;               // index name of the primary key, empty when none

    const ColumnInfo* column(const QString& name) const;
    int columnCount() const { return int(columns.size()); }
};

struct IndexInfo {
    QString name;
    QString table;
    QStringList segments;    // in key order
    bool unique = false;
    QString constraintType;  // "PRIMARY KEY", "UNIQUE", "FOREIGN KEY"; empty for a plain index
    QString constraintName;
};

class SchemaSnapshot {
public:
    // Reads the user objects of the database in the running transaction.
    // Throws DataError when a system table cannot be read.
    static SchemaSnapshot read(const QSqlDatabase& db);

    bool hasTable(const QString& table) const { return this->table(table) != nullptr; }
    const TableInfo* table(const QString& table) const;
    const ColumnInfo* column(const QString& table, const QString& column) const;
    bool hasColumn(const QString& table, const QString& column) const { return this->column(table, column); }
    // Number of columns; 0 when the table is missing.
    int columnCount(const QString& table) const;
    // Character length of a text column; 0 when it is missing or not text.
    int textLength(const QString& table, const QString& column) const;

    bool hasGenerator(const QString& generator) const;
    bool hasProcedure(const QString& procedure) const;
    // Body of a procedure as stored (the text after AS); empty when missing.
    QString procedureSource(const QString& procedure) const;

    bool hasIndex(const QString& index) const { return this->index(index) != nullptr; }
    const IndexInfo* index(const QString& index) const;
    // The index of the table's primary key; null when it has none.
    const IndexInfo* primaryKey(const QString& table) const;

    QStringList tableNames() const;

    // One line per object, sorted, independent of column order and of the
    // generated names of unnamed keys: a column with its type, width,
    // character set, nullability and default; a procedure with its body. Two
    // databases of the same structure give the same lines.
    QStringList describe() const;

    // Reads again the named tables (their columns, keys and indexes) and,
    // when asked, the generators or the procedures; the rest stays as read.
    void reread(const QSqlDatabase& db, const QSet<QString>& tables, bool generators, bool procedures);

private:
    void readColumns(const QSqlDatabase& db, const QString& onlyTable);
    void readIndexes(const QSqlDatabase& db, const QString& onlyTable);
    void readGenerators(const QSqlDatabase& db);
    void readProcedures(const QSqlDatabase& db);

    QHash<QString, TableInfo> m_tables;
    QHash<QString, QString> m_procedures;  // name -> source
    QHash<QString, bool> m_generators;
    QHash<QString, IndexInfo> m_indexes;
};

// A snapshot read when first asked for. A statement of structure is told
// with changed(): only the table (or the generators, the procedures) it
// touched is read again on the next question, so an upgrade of many steps
// reads the whole structure once. invalidate() (after a rollback, say) reads
// everything again.
class SchemaCheck {
public:
    explicit SchemaCheck(Connection& connection) : m_connection(connection) {}

    const SchemaSnapshot& get();
    const SchemaSnapshot* operator->() { return &get(); }
    void invalidate();
    void changed(const QString& statement);
    void tableChanged(const QString& table);
    // How many times the whole structure was read, and how many times a part
    // of it (for tests and benchmarks).
    int reads() const { return m_reads; }
    int rereads() const { return m_rereads; }

private:
    Connection& m_connection;
    SchemaSnapshot m_snapshot;
    bool m_valid = false;
    QSet<QString> m_staleTables;
    bool m_staleGenerators = false;
    bool m_staleProcedures = false;
    int m_reads = 0;
    int m_rereads = 0;
};

} // namespace taven
