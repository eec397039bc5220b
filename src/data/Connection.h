#pragma once
// The one database connection of a run and its one transaction.
//
// The server name is a Firebird database string: a plain path opens the file
// embedded, in this process; "host:/path" or "host/port:/path" goes to a
// server. Text travels as UTF8; new databases store text as WIN1251.
// Exactly one transaction is open from open() to close(): a completed write
// ends with commitRestart(), a failure with rollbackRestart().

#include "platform/DatabaseLogin.h"

#include <QSqlDatabase>
#include <QString>

#include <cstddef>
#include <memory>

namespace taven {

namespace sql {
class StatementCache;
}

// What the program shows before it ends when the connection cannot be made.
inline constexpr const char* ConnectionFailedMessage = "Не удается установить соединение с базой ";

// DatabaseLogin (platform/DatabaseLogin.h): an empty user means SYSDBA, which
// an embedded database takes without a password. The password goes to the
// connection only, never into a message or a log.

// True when the server name is a plain file path (embedded, no server).
bool isEmbeddedDatabase(const QString& serverName);

// Creates an empty database (dialect 3, default character set WIN1251).
// Fails when the file exists already.
bool createDatabase(const DatabaseLogin& login, QString* error = nullptr);

// Creates the database and applies the script to it; a failing script
// removes an embedded file again. A database that is not durable keeps
// asynchronous writes (scratch databases of tests).
bool createDatabaseWithSchema(const DatabaseLogin& login, const QString& script, QString* error = nullptr,
                              bool durable = true);

// Forced (synchronous) writes: off while a new database is filled, which is
// many times faster; on for a database in use. The database must not be
// open elsewhere.
bool setForcedWrites(const DatabaseLogin& login, bool on, QString* error = nullptr);

class Connection {
public:
    // A unique Qt connection name is made when none is given.
    explicit Connection(const QString& connectionName = QString());
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Opens the connection and starts the transaction.
    bool open(const DatabaseLogin& login, QString* error = nullptr);
    // Commits (or rolls back) what is pending and disconnects.
    void close(bool commitPending = true);
    bool isOpen() const;

    QSqlDatabase database() const;
    const QString& connectionName() const { return m_name; }

    // Commit, then start the next transaction at once. Throws DataError when
    // the commit fails (the transaction is then rolled back and restarted).
    void commitRestart();
    // Roll back, then start the next transaction at once. Never throws.
    void rollbackRestart();

    // Savepoints inside the running transaction; the name must be a plain
    // identifier from the code. Each throws DataError on failure.
    void savepoint(const QString& name);
    void rollbackToSavepoint(const QString& name);
    void releaseSavepoint(const QString& name);

    // Next value of a generator (advanced by step); the name comes from code.
    qint64 nextGeneratorValue(const QString& generator, int step = 1);

    // How many statements of savepoints and generators are kept prepared.
    std::size_t preparedStatements() const;

private:
    void exec(const QString& sql);
    QString m_name;
    // The savepoint and generator statements, prepared once: a run sets a
    // savepoint and draws keys for every case.
    std::unique_ptr<sql::StatementCache> m_prepared;
};

// Rolls back to its savepoint unless released: work of a step either stays
// whole or leaves no trace in the running transaction.
class SavepointGuard {
public:
    SavepointGuard(Connection& connection, const QString& name);
    ~SavepointGuard();
    SavepointGuard(const SavepointGuard&) = delete;
    SavepointGuard& operator=(const SavepointGuard&) = delete;

    void release();   // keep the work
    void rollback();  // undo the work now

private:
    Connection& m_connection;
    QString m_name;
    bool m_done = false;
};

} // namespace taven
