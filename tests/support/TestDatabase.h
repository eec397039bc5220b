#pragma once
// A fresh Firebird database for one test (or one suite): a copy of a template
// made from the schema (or from a script of the test), in its own temporary
// folder, opened on a connection of its own with the run's one transaction,
// and removed with everything at the end. Never shared between test programs.
//
// Templates: CTest runs every test in a process of its own, so a template is
// made once per script and build tree, not once per process: it is kept in
// the build tree (TAVEN_TEST_DB_CACHE overrides the folder) under a name
// made from a hash of the script, and each test copies it. Processes that
// race for a template they all lack wait for the one that makes it.
//
// Embedded or on a server: with TAVEN_TEST_DB=server in the environment the
// copy is opened through the Firebird server at TAVEN_TEST_SERVER
// ("host/port", started by scripts/test.sh) as SYSDBA with the password in
// TAVEN_TEST_SERVER_PASSWORD; the test programs then skip every test when
// no server is named (see test_main.cpp).
//
// A suite that wants one database for all its tests keeps a static
// std::unique_ptr<TempDatabase> made in SetUpTestSuite and ends every test
// with connection().rollbackRestart().

#include "data/Connection.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantList>

#include <functional>
#include <memory>

namespace taven::test {

// The server of the test run, when the tests of this process run on one.
struct TestServer {
    QString address;   // "host/port"
    QString password;  // SYSDBA's
};

// True when TAVEN_TEST_DB asks for the server.
bool testsRunOnServer();
// The server named by the environment; an empty address when none is named.
TestServer testServer();

// The template file for a script, made when missing; empty with *error set
// when the script fails.
QString templateDatabase(const QString& script, QString* error = nullptr);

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

    // The file (also on the server: the server and the tests share the machine).
    QString path() const { return m_path; }
    QString folder() const { return m_dir.path(); }
    // The database string a kv.ini names: the path, or "host/port:path".
    QString databaseName() const;
    bool onServer() const { return !m_server.address.isEmpty(); }
    DatabaseLogin login() const;

    Connection& connection() { return *m_connection; }
    QSqlDatabase db() const { return m_connection->database(); }

    // Another connection to the same database with its own transaction, as a
    // second clerk's program would have; null with *error set on failure.
    std::unique_ptr<Connection> openConnection(QString* error = nullptr) const;

    // Runs a statement in the open transaction with positional values;
    // throws DataError when it fails. For seeding rows.
    void exec(const QString& sql, const QVariantList& values = {});
    // Runs the statements of a fixture file (UTF-8, each ended by ";",
    // lines beginning with "--" left out); throws DataError as exec.
    // keep (optional) chooses the statements to run.
    void execFile(const QString& path, const std::function<bool(const QString&)>& keep = {});
    // First column of the first row (null when there is no row).
    QVariant scalar(const QString& sql, const QVariantList& values = {});
    // Every row, a null column as an invalid QVariant.
    QList<QVariantList> rows(const QString& sql, const QVariantList& values = {});

private:
    void create(const QString& script);

    QTemporaryDir m_dir;
    QString m_path;
    TestServer m_server;
    bool m_valid = false;
    QString m_error;
    std::unique_ptr<Connection> m_connection;
};

// The statements of the program's schema that create the given tables, for
// a database of only those (the whole schema takes far longer to build).
QString schemaTablesScript(const QStringList& tables);

} // namespace taven::test
