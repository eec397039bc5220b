/*
 * Creates Firebird databases through the raw client API and runs one Qt SQL connection that always
 * has a transaction open. createDatabaseWithSchema calls createDatabase, turns forced writes off
 * with a separate attach, and runs the script on a temporary Qt connection. It then turns forced
 * writes back on when durable, and removes an embedded file if any step failed. Connection::open
 * starts a transaction right after attaching, and commitRestart and rollbackRestart start the next
 * one at once. Savepoint and generator statements go through a StatementCache that close()
 * empties. SavepointGuard pairs a savepoint with rollback and release unless release() or
 * rollback() already ran.
 */
#include "data/Connection.h"

#include "data/AttachParameters.h"
#include "data/DataError.h"
#include "data/Sql.h"
#include "data/SqlScript.h"
#include "data/StatementCache.h"

#include <QAtomicInt>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

#include <ibase.h>

namespace taven {

namespace {

const QString kDriver = QStringLiteral("QIBASE");
const QString kDefaultUser = QStringLiteral("SYSDBA");

// Savepoints of a few fixed names at a few depths and the generators drawn
// from: a few dozen texts at most.
constexpr std::size_t kPreparedBound = 64;

// Names count up from 1 across the process: fetchAndAddRelaxed returns the old value 0 on the
// first call, so the first name is taven_db_1; the atomic counter keeps concurrent callers
// distinct.
QString uniqueConnectionName()
{
    static QAtomicInt counter;
    return QStringLiteral("taven_db_%1").arg(counter.fetchAndAddRelaxed(1) + 1);
}

void checkIdentifier(const QString& name)
{
    // A letter followed by at most 62 letters, digits, underscores or dollar signs, so 63
    // characters at most; names are spliced into SQL text, so anything else throws DataError
    // before a statement is built.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]{0,62}$"));
    if (!re.match(name).hasMatch())
        throw DataError(QStringLiteral("Недопустимое имя объекта базы: ") + name);
}

QString sqlLiteral(const QString& text)
{
    QString quoted = text;
    // Doubling each quote keeps the text one SQL string literal: O'Neil becomes 'O''Neil'.
    quoted.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QString statusText(const ISC_STATUS* status)
{
    QString text;
    char buffer[1024];
    const ISC_STATUS* vector = status;
    // fb_interpret advances vector through the status vector, one message per call, until it
    // returns zero; the messages are joined with single spaces.
    while (fb_interpret(buffer, sizeof buffer, &vector)) {
        if (!text.isEmpty())
            text += QLatin1Char(' ');
        text += QString::fromLocal8Bit(buffer);
    }
    return text;
}

} // namespace

bool setForcedWrites(const DatabaseLogin& login, bool on, QString* error)
{
    AttachParameters parameters(login);
    // The force-write item carries one byte, 1 for on and 0 for off; the attach itself applies it,
    // so the database is detached right after.
    parameters.add(char(isc_dpb_force_write), QByteArray(1, on ? 1 : 0));
    const QByteArray& dpb = parameters.bytes();
    const QByteArray name = login.serverName.trimmed().toUtf8();
    ISC_STATUS_ARRAY status{};
    isc_db_handle db = 0;
    // A nonzero result means the attach failed; db stays 0, so nothing needs detaching.
    if (isc_attach_database(status, 0, name.constData(), &db, short(dpb.size()), dpb.constData())) {
        if (error)
            *error = statusText(status);
        return false;
    }
    isc_detach_database(status, &db);
    return true;
}

bool isEmbeddedDatabase(const QString& serverName)
{
    // "host:path", "host/port:path", "\\host\path" and protocol URLs name a
    // server; a single letter before the colon is a Windows drive.
    static const QRegularExpression remote(
        QStringLiteral("^(?:[^:/\\\\]{2,}(?:/[^:/\\\\]+)?:|\\\\\\\\|[A-Za-z]+://)"));
    // "C:\data\x.fdb" has one letter before the colon, so it does not match and counts as
    // embedded; "srv:/x.fdb" and "srv/3050:/x.fdb" match and count as remote.
    return !remote.match(serverName.trimmed()).hasMatch();
}

bool createDatabase(const DatabaseLogin& login, QString* error)
{
    auto fail = [&](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    const QString name = login.serverName.trimmed();
    if (name.isEmpty())
        return fail(QStringLiteral("Не указано имя базы данных"));
    // The existence check runs only for a local path, where QFileInfo can see the file.
    if (isEmbeddedDatabase(name) && QFileInfo::exists(name))
        return fail(QStringLiteral("Файл базы данных уже существует: ") + name);

    // The name, user and password each go through sqlLiteral, so a quote in them cannot end the
    // literal early.
    QString sql = QStringLiteral("CREATE DATABASE ") + sqlLiteral(name);
    sql += QStringLiteral(" USER ") + sqlLiteral(login.user.isEmpty() ? kDefaultUser : login.user);
    if (!login.password.isEmpty())
        sql += QStringLiteral(" PASSWORD ") + sqlLiteral(login.password);
    sql += QStringLiteral(" PAGE_SIZE 8192 DEFAULT CHARACTER SET WIN1251");
    const QByteArray statement = sql.toUtf8();

    ISC_STATUS_ARRAY status{};
    isc_db_handle db = 0;
    isc_tr_handle tr = 0;
    // With zero handles, CREATE DATABASE through execute immediate leaves db attached to the new
    // database; it is detached below and the detach result is ignored.
    if (isc_dsql_execute_immediate(status, &db, &tr, 0, statement.constData(), SQL_DIALECT_V6, nullptr))
        return fail(QStringLiteral("Не удалось создать базу данных ") + name + QStringLiteral(": ") +
                    statusText(status));
    ISC_STATUS_ARRAY detachStatus{};
    isc_detach_database(detachStatus, &db);
    if (error)
        error->clear();
    return true;
}

bool createDatabaseWithSchema(const DatabaseLogin& login, const QString& script, QString* error, bool durable)
{
    if (!createDatabase(login, error))
        return false;
    QString scriptError;
    // If this fails, ok is false: the script is skipped and the cleanup below runs.
    bool ok = setForcedWrites(login, false, &scriptError);
    const QString name = uniqueConnectionName();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(kDriver, name);
        db.setDatabaseName(login.serverName.trimmed());
        db.setUserName(login.user.isEmpty() ? kDefaultUser : login.user);
        db.setPassword(login.password);
        db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
        if (ok && !db.open()) {
            ok = false;
            scriptError = db.lastError().text();
        } else if (ok) {
            // No transaction of our own: every statement commits by itself,
            // so later statements see the objects made before them.
            ok = runSqlScript(db, script, &scriptError);
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    // Runs only after the temporary connection is removed, because setForcedWrites needs the
    // database free of other attachments.
    if (ok && durable)
        ok = setForcedWrites(login, true, &scriptError);
    if (!ok) {
        // Only an embedded file is deleted; a database created on a server stays.
        if (isEmbeddedDatabase(login.serverName))
            QFile::remove(login.serverName.trimmed());
        if (error)
            *error = QStringLiteral("Не удалось создать структуру базы данных: ") + scriptError;
    }
    return ok;
}

Connection::Connection(const QString& connectionName)
    : m_name(connectionName.isEmpty() ? uniqueConnectionName() : connectionName),
      m_prepared(std::make_unique<sql::StatementCache>(kPreparedBound))
{
}

Connection::~Connection()
{
    // close() commits pending work by default before the Qt connection name is unregistered.
    close();
    if (QSqlDatabase::contains(m_name))
        QSqlDatabase::removeDatabase(m_name);
}

bool Connection::open(const DatabaseLogin& login, QString* error)
{
    close();
    // A name registered by an earlier open is reused; false keeps database() from opening it
    // implicitly.
    QSqlDatabase db = QSqlDatabase::contains(m_name) ? QSqlDatabase::database(m_name, false)
                                                    : QSqlDatabase::addDatabase(kDriver, m_name);
    db.setDatabaseName(login.serverName.trimmed());
    db.setUserName(login.user.isEmpty() ? kDefaultUser : login.user);
    db.setPassword(login.password);
    db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
    // An empty name fails before any attach; starting the transaction here keeps one open from
    // open() to close().
    if (login.serverName.trimmed().isEmpty() || !db.open() || !db.transaction()) {
        // The message may name the file or server, never the password.
        if (error)
            *error = login.serverName.trimmed().isEmpty() ? QStringLiteral("Не указано имя базы данных")
                                                          : db.lastError().text();
        db.close();
        // The password is cleared on both paths, so the registered connection keeps it only while
        // the attach needs it.
        db.setPassword(QString());
        return false;
    }
    db.setPassword(QString());
    if (error)
        error->clear();
    return true;
}

void Connection::close(bool commitPending)
{
    // Emptied even when nothing is open, since prepared statements belong to one attachment.
    m_prepared->clear();  // they belong to the attachment closed here
    if (!QSqlDatabase::contains(m_name))
        return;
    QSqlDatabase db = QSqlDatabase::database(m_name, false);
    if (!db.isOpen())
        return;
    if (commitPending) {
        // A failed commit falls back to a rollback, so the transaction is always ended before the
        // close.
        if (!db.commit())
            db.rollback();
    } else {
        db.rollback();
    }
    db.close();
}

bool Connection::isOpen() const
{
    return QSqlDatabase::contains(m_name) && QSqlDatabase::database(m_name, false).isOpen();
}

QSqlDatabase Connection::database() const
{
    return QSqlDatabase::database(m_name, false);
}

void Connection::commitRestart()
{
    QSqlDatabase db = database();
    if (!db.commit()) {
        // The text is read first because the rollback and the restart can replace lastError; the
        // restart leaves a transaction open when DataError reaches the caller.
        const QString text = db.lastError().text();
        db.rollback();
        db.transaction();
        throw DataError(text);
    }
    const bool started = db.transaction();
    if (!started)
        throw DataError(db.lastError().text());
}

void Connection::rollbackRestart()
{
    QSqlDatabase db = database();
    // A closed connection is skipped and the results of rollback and transaction are ignored, so
    // this never throws.
    if (!db.isOpen())
        return;
    db.rollback();
    db.transaction();
}

void Connection::exec(const QString& sql)
{
    // Going through the cache reuses an already prepared statement for a repeated text.
    m_prepared->get(database(), sql).run();  // no count of rows: the driver knows none for a savepoint
}

void Connection::savepoint(const QString& name)
{
    checkIdentifier(name);
    exec(QStringLiteral("SAVEPOINT ") + name);
}

void Connection::rollbackToSavepoint(const QString& name)
{
    checkIdentifier(name);
    exec(QStringLiteral("ROLLBACK TO SAVEPOINT ") + name);
}

void Connection::releaseSavepoint(const QString& name)
{
    checkIdentifier(name);
    exec(QStringLiteral("RELEASE SAVEPOINT ") + name);
}

qint64 Connection::nextGeneratorValue(const QString& generator, int step)
{
    checkIdentifier(generator);
    // Generator and step are part of the text, so each pair is its own cached statement; GEN_ID
    // adds step and returns the new value.
    const QVariant value =
        m_prepared->get(database(), QStringLiteral("SELECT GEN_ID(%1, %2) FROM RDB$DATABASE").arg(generator).arg(step))
            .scalar();
    if (value.isNull())
        throw DataError(QStringLiteral("Генератор %1 не дал значения").arg(generator));
    return value.toLongLong();
}

std::size_t Connection::preparedStatements() const { return m_prepared->size(); }

SavepointGuard::SavepointGuard(Connection& connection, const QString& name)
    : m_connection(connection), m_name(name)
{
    // If setting the savepoint throws, the guard is never constructed and its destructor does not
    // run.
    m_connection.savepoint(m_name);
}

SavepointGuard::~SavepointGuard()
{
    if (m_done)
        return;
    try {
        // Both steps run so the name is free for the next part; DataError is swallowed because a
        // destructor must not throw while a failure is unwinding.
        m_connection.rollbackToSavepoint(m_name);
        m_connection.releaseSavepoint(m_name);
    } catch (const DataError&) {
        // The transaction may be gone already (rolled back by a failure).
    }
}

void SavepointGuard::release()
{
    if (m_done)
        return;
    // Set before the call, so a throwing release is not retried by the destructor.
    m_done = true;
    m_connection.releaseSavepoint(m_name);
}

void SavepointGuard::rollback()
{
    if (m_done)
        return;
    // Set first for the same reason: a failure here is not repeated by the destructor.
    m_done = true;
    m_connection.rollbackToSavepoint(m_name);
    m_connection.releaseSavepoint(m_name);
}

} // namespace taven
