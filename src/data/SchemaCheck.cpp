/*
 * Builds and keeps an in-memory picture of the database's user tables, columns, indexes,
 * generators and procedures, read from its system tables. SchemaSnapshot::read fills it with one
 * query per kind of object. Every name passes through key, so lookups ignore case and padding.
 * reread drops and reads again only the named tables. SchemaCheck holds one snapshot: it reads the
 * whole snapshot on the first get and collects from changed or tableChanged the parts a structure
 * statement made stale, so the next get rereads only those. describe flattens a snapshot into
 * sorted lines for comparing databases.
 */
#include "data/SchemaCheck.h"

#include "data/Sql.h"

#include "data/Connection.h"
#include "data/DataError.h"

#include <QSqlError>
#include <QRegularExpression>
#include <QSqlQuery>

#include <algorithm>

namespace taven {

namespace {

// System-table names come padded with blanks; trimming and upper-casing makes stored names and
// any-case lookups share one key.
QString key(const QString& name)
{
    return name.trimmed().toUpper();
}

// A query of the system tables over every user table, or over the one named
// by `onlyTable` (then through their indexes on the relation name).
QSqlQuery runOverTables(const QSqlDatabase& db, QString sql, const char* relationColumn, const QString& onlyTable,
                        const char* orderBy = nullptr)
{
    QVariantList values;
    if (!onlyTable.isEmpty()) {
        // The filter is appended with "and", so every query given here must already contain a
        // where clause, and the order by must come after the filter.
        sql += QStringLiteral(" and %1 = ?").arg(QLatin1String(relationColumn));
        values << onlyTable;
    }
    if (orderBy)
        sql += QStringLiteral(" order by ") + QLatin1String(orderBy);
    return sql::run(db, sql, values);
}

// Keys and their indexes made without a name get generated names that differ
// from one database to the next.
bool generatedName(const QString& name)
{
    // describe shows such names as "<unnamed>", so two databases with the same keys still give the
    // same lines.
    return name.startsWith(QLatin1String("RDB$")) || name.startsWith(QLatin1String("INTEG_"));
}

} // namespace

// Searches the columns in order, comparing each with the normalised name.
const ColumnInfo* TableInfo::column(const QString& name) const
{
    const QString k = key(name);
    for (const ColumnInfo& c : columns)
        if (c.name == k)
            return &c;
    return nullptr;
}

// readIndexes must follow readColumns, because it records each primary key only on a table already
// in m_tables.
SchemaSnapshot SchemaSnapshot::read(const QSqlDatabase& db)
{
    SchemaSnapshot s;
    s.readColumns(db, QString());
    s.readGenerators(db);
    s.readProcedures(db);
    s.readIndexes(db, QString());
    return s;
}

void SchemaSnapshot::reread(const QSqlDatabase& db, const QSet<QString>& tables, bool generators, bool procedures)
{
    for (const QString& table : tables) {
        const QString name = key(table);
        m_tables.remove(name);
        // The table's indexes are dropped with it, so an index removed from the database does not
        // linger. Columns are read before indexes for the primary-key reason given in read.
        m_indexes.removeIf([&](const auto& i) { return i.value().table == name; });
        readColumns(db, name);
        readIndexes(db, name);
    }
    if (generators)
        readGenerators(db);
    if (procedures)
        readProcedures(db);
}

void SchemaSnapshot::readColumns(const QSqlDatabase& db, const QString& onlyTable)
{
    QSqlQuery q = runOverTables(db, QStringLiteral(
        "select r.rdb$relation_name, rf.rdb$field_name, rf.rdb$field_position, f.rdb$field_type, "
        "       f.rdb$field_sub_type, f.rdb$field_scale, f.rdb$field_length, f.rdb$character_length, "
        "       f.rdb$character_set_id, coalesce(rf.rdb$collation_id, f.rdb$collation_id, 0), "
        "       coalesce(rf.rdb$null_flag, f.rdb$null_flag, 0), "
        // the text cast on the server: no blob to fetch per column; in the
        // system tables' own character set, which spares the engine a
        // conversion of each text blob (a few dozen system calls each)
        "       cast(coalesce(rf.rdb$default_source, f.rdb$default_source) as varchar(1000) character set unicode_fss), "
        "       rf.rdb$field_source "
        "from rdb$relations r "
        "left join rdb$relation_fields rf on rf.rdb$relation_name = r.rdb$relation_name "
        "left join rdb$fields f on f.rdb$field_name = rf.rdb$field_source "
        "where coalesce(r.rdb$system_flag, 0) = 0"), "r.rdb$relation_name", onlyTable);
    // Tables seen in this read; their columns are sorted by position afterwards, as the query has
    // no order.
    QSet<QString> read;
    while (q.next()) {
        const QString table = key(q.value(0).toString());
        TableInfo& t = m_tables[table];
        t.name = table;
        read.insert(table);
        // The left join gives a table without columns one row with a null field name, so the table
        // is recorded with no columns.
        if (q.value(1).isNull())
            continue;
        ColumnInfo c;
        c.name = key(q.value(1).toString());
        c.position = q.value(2).toInt();
        c.type = short(q.value(3).toInt());
        c.subType = short(q.value(4).toInt());
        c.scale = short(q.value(5).toInt());
        c.length = q.value(6).toInt();
        // A null character length falls back to the byte length.
        c.charLength = q.value(7).isNull() ? c.length : q.value(7).toInt();
        // Non-text columns keep charSet at -1 and collation at 0, whatever the domain stores.
        if (c.isText())
            c.charSet = q.value(8).toInt();
        c.collation = c.isText() ? q.value(9).toInt() : 0;
        c.notNull = q.value(10).toInt() != 0;
        c.hasDefault = !q.value(11).isNull();
        c.defaultSource = q.value(11).toString().simplified();
        // Only the keyword's case is normalised: "default '0'" becomes "DEFAULT '0'" and the value
        // keeps its case, so describe gives the same line either way.
        if (c.defaultSource.startsWith(QLatin1String("default"), Qt::CaseInsensitive))
            c.defaultSource.replace(0, 7, QStringLiteral("DEFAULT"));
        c.source = key(q.value(12).toString());
        t.columns.push_back(c);
    }
    for (const QString& table : read) {
        TableInfo& t = m_tables[table];
        std::sort(t.columns.begin(), t.columns.end(),
                  [](const ColumnInfo& a, const ColumnInfo& b) { return a.position < b.position; });
    }
}

void SchemaSnapshot::readGenerators(const QSqlDatabase& db)
{
    m_generators.clear();
    QSqlQuery q = sql::run(db, QStringLiteral(
        "select rdb$generator_name from rdb$generators where coalesce(rdb$system_flag, 0) = 0"));
    while (q.next())
        m_generators.insert(key(q.value(0).toString()), true);
}

void SchemaSnapshot::readProcedures(const QSqlDatabase& db)
{
    m_procedures.clear();
    QSqlQuery q = sql::run(db, QStringLiteral(
        "select rdb$procedure_name, rdb$procedure_source from rdb$procedures "
        "where coalesce(rdb$system_flag, 0) = 0"));
    while (q.next())
        m_procedures.insert(key(q.value(0).toString()), q.value(1).toString());
}

// Rows come one per segment, ordered by index name and segment position. The repeated rows of one
// index fill its segments in key order, while its other fields are written again with the same
// values.
void SchemaSnapshot::readIndexes(const QSqlDatabase& db, const QString& onlyTable)
{
    QSqlQuery q = runOverTables(db, QStringLiteral(
        "select i.rdb$index_name, i.rdb$relation_name, i.rdb$unique_flag, s.rdb$field_name, "
        "       rc.rdb$constraint_type, rc.rdb$constraint_name "
        "from rdb$indices i "
        "left join rdb$index_segments s on s.rdb$index_name = i.rdb$index_name "
        "left join rdb$relation_constraints rc on rc.rdb$index_name = i.rdb$index_name "
        "where coalesce(i.rdb$system_flag, 0) = 0"), "i.rdb$relation_name", onlyTable,
        "i.rdb$index_name, s.rdb$field_position");
    QSet<QString> read;
    while (q.next()) {
        const QString name = key(q.value(0).toString());
        IndexInfo& i = m_indexes[name];
        i.name = name;
        i.table = key(q.value(1).toString());
        i.unique = q.value(2).toInt() != 0;
        // An index with no segments (a null field name from the left join) keeps an empty list.
        if (!q.value(3).isNull())
            i.segments << key(q.value(3).toString());
        i.constraintType = key(q.value(4).toString());
        i.constraintName = key(q.value(5).toString());
        read.insert(name);
    }
    // Primary keys are linked only after all rows are read, once each index's constraint type is
    // known. An index whose table was not read is skipped.
    for (const QString& name : read) {
        const IndexInfo& i = m_indexes[name];
        if (i.constraintType == QLatin1String("PRIMARY KEY")) {
            auto t = m_tables.find(i.table);
            if (t != m_tables.end())
                t->primaryKey = i.name;
        }
    }
}

const TableInfo* SchemaSnapshot::table(const QString& table) const
{
    auto it = m_tables.constFind(key(table));
    return it == m_tables.constEnd() ? nullptr : &*it;
}

const ColumnInfo* SchemaSnapshot::column(const QString& table, const QString& column) const
{
    const TableInfo* t = this->table(table);
    return t ? t->column(column) : nullptr;
}

int SchemaSnapshot::columnCount(const QString& table) const
{
    const TableInfo* t = this->table(table);
    return t ? t->columnCount() : 0;
}

int SchemaSnapshot::textLength(const QString& table, const QString& column) const
{
    const ColumnInfo* c = this->column(table, column);
    return c && c->isText() ? c->charLength : 0;
}

bool SchemaSnapshot::hasGenerator(const QString& generator) const
{
    return m_generators.contains(key(generator));
}

bool SchemaSnapshot::hasProcedure(const QString& procedure) const
{
    return m_procedures.contains(key(procedure));
}

QString SchemaSnapshot::procedureSource(const QString& procedure) const
{
    return m_procedures.value(key(procedure));
}

const IndexInfo* SchemaSnapshot::index(const QString& index) const
{
    auto it = m_indexes.constFind(key(index));
    return it == m_indexes.constEnd() ? nullptr : &*it;
}

const IndexInfo* SchemaSnapshot::primaryKey(const QString& table) const
{
    const TableInfo* t = this->table(table);
    return t && !t->primaryKey.isEmpty() ? index(t->primaryKey) : nullptr;
}

QStringList SchemaSnapshot::tableNames() const
{
    QStringList names = m_tables.keys();
    names.sort();
    return names;
}

QStringList SchemaSnapshot::describe() const
{
    QStringList lines;
    // One "table" line per table, then one line per column in position order.
    for (const TableInfo& t : m_tables) {
        lines << QStringLiteral("table %1").arg(t.name);
        for (const ColumnInfo& c : t.columns) {
            QString line = QStringLiteral("column %1.%2 type %3").arg(t.name, c.name).arg(c.type);
            if (c.subType || c.scale)
                line += QStringLiteral(" sub %1 scale %2").arg(c.subType).arg(c.scale);
            if (c.isText())
                line += QStringLiteral(" length %1 charset %2 collation %3").arg(c.charLength).arg(c.charSet).arg(c.collation);
            if (c.notNull)
                line += QStringLiteral(" not null");
            if (c.hasDefault)
                line += QLatin1Char(' ') + c.defaultSource;
            lines << line;
        }
    }
    for (auto it = m_generators.cbegin(); it != m_generators.cend(); ++it)
        lines << QStringLiteral("generator %1").arg(it.key());
    for (auto it = m_procedures.cbegin(); it != m_procedures.cend(); ++it)
        lines << QStringLiteral("procedure %1: %2").arg(it.key(), it.value().simplified());
    for (const IndexInfo& i : m_indexes) {
        const bool isKey = !i.constraintType.isEmpty();
        // Keys are named by their constraint and plain indexes by their own name; a generated name
        // of either becomes "<unnamed>".
        const QString name = generatedName(isKey ? i.constraintName : i.name) ? QStringLiteral("<unnamed>")
                             : isKey ? i.constraintName : i.name;
        // Uniqueness is written only for plain indexes, since a constraint's type already implies
        // it; a key reads like "primary key <unnamed> on PACIENT (LPU,INDEF)".
        lines << QStringLiteral("%1 %2 on %3 (%4)%5")
                     .arg(isKey ? i.constraintType.toLower() : QStringLiteral("index"), name, i.table,
                          i.segments.join(QLatin1Char(',')), i.unique && !isKey ? QStringLiteral(" unique") : QString());
    }
    // The hashes iterate in no set order; sorting makes the lines independent of it.
    lines.sort();
    return lines;
}

// The first call reads everything. Later calls reread only what changed or tableChanged marked
// stale, and do nothing when nothing is stale. The stale marks are cleared either way.
const SchemaSnapshot& SchemaCheck::get()
{
    if (!m_valid) {
        m_snapshot = SchemaSnapshot::read(m_connection.database());
        m_valid = true;
        ++m_reads;
    } else if (!m_staleTables.isEmpty() || m_staleGenerators || m_staleProcedures) {
        m_snapshot.reread(m_connection.database(), m_staleTables, m_staleGenerators, m_staleProcedures);
        ++m_rereads;
    }
    m_staleTables.clear();
    m_staleGenerators = m_staleProcedures = false;
    return m_snapshot;
}

void SchemaCheck::invalidate()
{
    // The next get reads the whole structure, so any stale marks are useless and are cleared.
    m_valid = false;
    m_staleTables.clear();
    m_staleGenerators = m_staleProcedures = false;
}

void SchemaCheck::tableChanged(const QString& table)
{
    // While the snapshot is invalid nothing is recorded, because the next get reads every table
    // anyway.
    if (m_valid)
        m_staleTables.insert(key(table));
}

void SchemaCheck::changed(const QString& statement)
{
    if (!m_valid)
        return;
    // The statements the upgrade sends, by what they touch; anything else
    // (a dropped index, a changed domain) reads the whole structure again.
    static const QRegularExpression table(
        QStringLiteral(R"re(^(?:(?:CREATE|ALTER|RECREATE) TABLE|)re"
                       R"re(CREATE (?:UNIQUE )?(?:(?:ASC|ASCENDING|DESC|DESCENDING) )?INDEX "?[\w$]+"? ON) "?([\w$]+)"?)re"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression generator(
        QStringLiteral(R"(^(?:CREATE|ALTER|RECREATE|DROP) (?:GENERATOR|SEQUENCE)\b)"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression procedure(
        QStringLiteral(R"(^(?:CREATE OR ALTER|CREATE|ALTER|RECREATE|DROP) PROCEDURE\b)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression domain(QStringLiteral(R"(^(?:CREATE|DROP) DOMAIN\b)"),
                                           QRegularExpression::CaseInsensitiveOption);
    // simplified trims and collapses whitespace, which lets the patterns use ^ and single spaces.
    const QString text = statement.simplified();
    // CREATE/ALTER/RECREATE TABLE and CREATE INDEX ... ON mark only the named table, with quotes
    // optional: "create unique index IX on \"PACIENT\" (A)" marks PACIENT.
    if (const QRegularExpressionMatch m = table.match(text); m.hasMatch())
        tableChanged(m.captured(1));
    else if (generator.match(text).hasMatch())
        m_staleGenerators = true;
    else if (procedure.match(text).hasMatch())
        m_staleProcedures = true;
    else if (!domain.match(text).hasMatch())  // a new or unused domain: no column changes
        invalidate();
}

} // namespace taven
