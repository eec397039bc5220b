/*
 * Loads the built-in starter reference tables from CSV resources under :/reference into the
 * database, and repairs one known state of SPR_KSG. importReferenceCsv maps every CSV column to
 * the table column of the same name and feeds the rows to replaceReferenceRows through the CsvRows
 * adapter. It commits on success and rolls back on any CSV, data or code-page error.
 * importStarterReference does this for every table in file-name order, collecting and logging the
 * failures. endStarterKsgRows compares the whole SPR_KSG table with the set's file before it
 * changes any end date.
 */
#include "data/StarterReference.h"

#include "data/Connection.h"
#include "data/DataError.h"
#include "data/RefImport.h"
#include "data/Sql.h"
#include "data/SqlFolders.h"
#include "platform/CodePage.h"
#include "platform/Csv.h"

#include <QDir>
#include <QFile>

// The set lives in a static library: its resources are registered by hand.
static void initReferenceResource() { Q_INIT_RESOURCE(taven_reference); }

namespace taven {
namespace {

const QString kFolder = QStringLiteral(":/reference");

// A CSV file as the reference import reads it: every value is text, an
// empty field is null.
class CsvRows : public ReferenceRows {
public:
    // Only a reference is kept, so the reader must outlive the adapter, as it does in
    // importReferenceCsv where both live in one scope.
    explicit CsvRows(CsvReader& file) : m_file(file) {}
    int fieldIndex(const QString& name) const override { return m_file.fieldIndex(name); }
    QString fieldName(int index) const override { return m_file.fieldNames().at(index); }
    bool next() override
    {
        try {
            // CSV errors are rethrown as DataError, the one error type the reference import
            // handles.
            return m_file.next();
        } catch (const CsvError& e) {
            throw DataError(e.text());
        }
    }
    // The position names the reader's current line number, for error messages.
    QString position() const override { return QStringLiteral("строка %1").arg(m_file.lineNumber()); }
    QVariant value(int index) const override
    {
        const QString& v = m_file.value(index);
        // A blank CSV cell becomes a null QVariant, so null is stored instead of an empty string.
        return v.isEmpty() ? QVariant() : QVariant(v);
    }

private:
    CsvReader& m_file;
};

} // namespace

QStringList starterReferenceTables()
{
    initReferenceResource();
    QStringList tables;
    // The files are listed in name order, and each table name is the file name with ".csv" cut
    // off, e.g. SPR_KSG.csv gives SPR_KSG.
    for (const QString& name : QDir(kFolder).entryList({QStringLiteral("*.csv")}, QDir::Files, QDir::Name))
        tables << name.chopped(4);
    return tables;
}

QByteArray starterReferenceFile(const QString& table)
{
    initReferenceResource();
    QFile f(kFolder + QLatin1Char('/') + table + QStringLiteral(".csv"));
    // A table without a file gives an empty array.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool importReferenceCsv(Connection& connection, const QString& table, const QByteArray& csv, QString* error)
{
    try {
        CsvReader file(csv);
        QList<FieldCopy> copies;
        for (const QString& name : file.fieldNames())
            copies.append({name, name, CopyKind::Value});
        CsvRows rows(file);
        replaceReferenceRows(connection, table, copies, rows);
        // Each table is committed on its own, so a later table that fails does not undo the ones
        // taken in before it.
        connection.commitRestart();
    } catch (const CsvError& e) {
        // Each handler rolls back, so the table keeps its old rows.
        connection.rollbackRestart();
        if (error)
            *error = e.text();
        return false;
    } catch (const DataError& e) {
        connection.rollbackRestart();
        if (error)
            *error = e.text();
        return false;
    } catch (const CodePageError& e) {
        connection.rollbackRestart();
        if (error)
            *error = QString::fromStdString(e.what());
        return false;
    }
    if (error)
        error->clear();
    return true;
}

QStringList importStarterReference(Connection& connection, const QString& programDir)
{
    QStringList failures;
    for (const QString& table : starterReferenceTables()) {
        QString error;
        if (importReferenceCsv(connection, table, starterReferenceFile(table), &error))
            continue;
        const QString line = QStringLiteral("%1: %2").arg(table, error);
        failures << line;
        // With an empty program folder the failures are only returned, not logged.
        if (!programDir.isEmpty())
            appendUpdateLog(programDir, QStringLiteral("Начальный справочник не загружен: ") + line);
    }
    return failures;
}

int endStarterKsgRows(Connection& connection)
{
    // ended is the end date of the set's last copy; open is the far-future end that earlier
    // versions wrote.
    const QDate ended(2022, 12, 31), open(3000, 12, 31);
    const QSqlDatabase db = connection.database();
    // Most tables fail at the counts already.
    QSqlQuery counts = sql::run(db, QStringLiteral("select count(*), count(case when DATE_END = ? then 1 end) "
                                                   "from SPR_KSG"),
                                {open});
    if (!counts.next())
        return 0;
    const int rows = counts.value(0).toInt(), openRows = counts.value(1).toInt();
    // No row ends on the far-future date, so there is nothing to repair.
    if (openRows == 0)
        return 0;

    // A row as text, the end the earlier version wrote as the set's own.
    const auto rowText = [&](const QString& ksg, const QString& name, double kf, const QString& group,
                             const QDate& begin, const QDate& end) {
        // Fields are trimmed and the coefficient is printed to 15 significant digits. An end of
        // 31.12.2022 is mapped to 31.12.3000, so a file row and the stored row an earlier version
        // wrote from it give the same text; the fields are joined with the 0x1f unit-separator
        // character.
        return QStringList{ksg.trimmed(), name.trimmed(), QString::number(kf, 'g', 15), group.trimmed(),
                           begin.toString(Qt::ISODate), (end == ended ? open : end).toString(Qt::ISODate)}
            .join(QChar(0x1f));
    };
    QStringList starter;
    int starterEnded = 0;
    try {
        CsvReader file(starterReferenceFile(QStringLiteral("SPR_KSG")));
        const int ksg = file.fieldIndex(QStringLiteral("KSG")), name = file.fieldIndex(QStringLiteral("NAME")),
                  kf = file.fieldIndex(QStringLiteral("KF")), group = file.fieldIndex(QStringLiteral("KSG_GROUP")),
                  begin = file.fieldIndex(QStringLiteral("DATE_BEGIN")), end = file.fieldIndex(QStringLiteral("DATE_END"));
        while (file.next()) {
            const QDate last = QDate::fromString(file.value(end), Qt::ISODate);
            // Counts the file rows that end on 31.12.2022; those are the rows an earlier version
            // stored as open.
            starterEnded += last == ended ? 1 : 0;
            starter << rowText(file.value(ksg), file.value(name), file.value(kf).toDouble(), file.value(group),
                               QDate::fromString(file.value(begin), Qt::ISODate), last);
        }
    } catch (const CsvError& e) {
        throw DataError(e.text());
    }
    // Both the row count and the open-row count must match the file, e.g. a table of 500 rows
    // against a file of 498 is left as it is.
    if (rows != starter.size() || openRows != starterEnded)
        return 0;

    QStringList stored;
    QSqlQuery q = sql::run(db, QStringLiteral("select KSG, NAME, KF, KSG_GROUP, DATE_BEGIN, DATE_END from SPR_KSG"));
    while (q.next())
        stored << rowText(q.value(0).toString(), q.value(1).toString(), q.value(2).toDouble(),
                          q.value(3).isNull() ? QString() : q.value(3).toString(), q.value(4).toDate(),
                          q.value(5).toDate());
    // Sorting makes row order irrelevant, while a duplicated row must appear equally often in both
    // lists.
    starter.sort();
    stored.sort();
    if (stored != starter)
        return 0;
    // Only rows still ending 31.12.3000 are changed, and the count the update reports is returned
    // after the commit.
    const int changed = sql::exec(db, QStringLiteral("update SPR_KSG set DATE_END = ? where DATE_END = ?"), {ended, open});
    connection.commitRestart();
    return changed;
}

} // namespace taven
