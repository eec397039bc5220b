#include "support/TestDatabase.h"

#include "data/DataError.h"
#include "data/Sql.h"
#include "data/SqlScript.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace taven::test {

TempDatabase::TempDatabase()
{
    create(schemaScript());
}

TempDatabase::TempDatabase(const QString& script)
{
    create(script);
}

TempDatabase::~TempDatabase()
{
    m_connection.reset();
}

DatabaseLogin TempDatabase::login() const
{
    DatabaseLogin l;
    l.serverName = m_path;
    return l;
}

void TempDatabase::create(const QString& script)
{
    m_connection = std::make_unique<Connection>();
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return;
    }
    m_path = m_dir.filePath(QStringLiteral("test.fdb"));
    if (!createDatabaseWithSchema(login(), script, &m_error, /*durable=*/false))
        return;
    m_valid = m_connection->open(login(), &m_error);
}

void TempDatabase::exec(const QString& sql, const QVariantList& values) { sql::exec(db(), sql, values); }

QVariant TempDatabase::scalar(const QString& sql, const QVariantList& values)
{
    return sql::scalar(db(), sql, values);
}

QList<QVariantList> TempDatabase::rows(const QString& sql, const QVariantList& values)
{
    QSqlQuery q = sql::run(db(), sql, values);
    QList<QVariantList> out;
    while (q.next()) {
        QVariantList row;
        for (int i = 0; i < q.record().count(); ++i)
            row.append(q.isNull(i) ? QVariant() : q.value(i));
        out.append(row);
    }
    return out;
}

QString schemaTablesScript(const QStringList& tables)
{
    const QRegularExpression head(QStringLiteral("^\\s*CREATE\\s+TABLE\\s+(%1)\\s*\\(").arg(tables.join('|')),
                                  QRegularExpression::CaseInsensitiveOption);
    QString script;
    for (const QString& statement : splitSqlScript(schemaScript()))
        if (head.match(statement).hasMatch())
            script += statement + QStringLiteral(";\n");
    return script;
}

} // namespace taven::test
