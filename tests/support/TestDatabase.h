#pragma once
// A fresh embedded Firebird database for one test (or one suite): created in
// its own temporary folder from the schema (or a script of the test), opened
// on a connection of its own with the run's one transaction, and removed with
// everything at the end. Never shared between test programs.
//
// Creating one takes a fraction of a second (the schema is applied with
// asynchronous writes). A suite that wants one database for all its tests
// keeps a static std::unique_ptr<TempDatabase> made in SetUpTestSuite and
// ends every test with connection().rollbackRestart(); under CTest each test
// runs in a process of its own anyway.

#include "data/Connection.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantList>

#include <memory>

namespace taven::test {

class TempDatabase {
public:
    // From the complete schema.
    TempDatabase();
    // From the given script instead (may be empty: a bare database).
    explicit TempDatabase(const QString& script);
    ~TempDatabase();
    TempDatabase(const TempDatabase&) = delete;
    TempDatabase& operator=(const TempDatabase&) = delete;

    bool isValid() const { return m_valid; }
    const QString& error() const { return m_error; }

    QString path() const { return m_path; }
    QString folder() const { return m_dir.path(); }
    DatabaseLogin login() const;

    Connection& connection() { return *m_connection; }
    QSqlDatabase db() const { return m_connection->database(); }

    // Runs a statement in the open transaction with positional values;
    // throws DataError when it fails. For seeding rows.
    void exec(const QString& sql, const QVariantList& values = {});
    // First column of the first row (null when there is no row).
    QVariant scalar(const QString& sql, const QVariantList& values = {});
    // Every row, a null column as an invalid QVariant.
    QList<QVariantList> rows(const QString& sql, const QVariantList& values = {});

private:
    void create(const QString& script);

    QTemporaryDir m_dir;
    QString m_path;
    bool m_valid = false;
    QString m_error;
    std::unique_ptr<Connection> m_connection;
};

// The statements of the program's schema that create the given tables, for
// a database of only those (the whole schema takes far longer to build).
QString schemaTablesScript(const QStringList& tables);

} // namespace taven::test
