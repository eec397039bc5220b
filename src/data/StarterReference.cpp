#include "data/StarterReference.h"

#include "data/Connection.h"
#include "data/DataError.h"
#include "data/RefImport.h"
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
    explicit CsvRows(CsvReader& file) : m_file(file) {}
    int fieldIndex(const QString& name) const override { return m_file.fieldIndex(name); }
    QString fieldName(int index) const override { return m_file.fieldNames().at(index); }
    bool next() override
    {
        try {
            return m_file.next();
        } catch (const CsvError& e) {
            throw DataError(e.text());
        }
    }
    QString position() const override { return QStringLiteral("строка %1").arg(m_file.lineNumber()); }
    QVariant value(int index) const override
    {
        const QString& v = m_file.value(index);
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
    for (const QString& name : QDir(kFolder).entryList({QStringLiteral("*.csv")}, QDir::Files, QDir::Name))
        tables << name.chopped(4);
    return tables;
}

QByteArray starterReferenceFile(const QString& table)
{
    initReferenceResource();
    QFile f(kFolder + QLatin1Char('/') + table + QStringLiteral(".csv"));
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
        connection.commitRestart();
    } catch (const CsvError& e) {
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
        if (!programDir.isEmpty())
            appendUpdateLog(programDir, QStringLiteral("Начальный справочник не загружен: ") + line);
    }
    return failures;
}

} // namespace taven
