#include "data/Connection.h"

#include "data/DataError.h"
#include "data/LockWait.h"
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

#include <cstdarg>
#include <deque>
#include <dlfcn.h>
#include <map>
#include <mutex>
#include <unordered_map>

namespace taven {

namespace {

const QString kDriver = QStringLiteral("QIBASE");
const QString kDefaultUser = QStringLiteral("SYSDBA");

// Savepoints of a few fixed names at a few depths and the generators drawn
// from: a few dozen texts at most.
constexpr std::size_t kPreparedBound = 64;

QString uniqueConnectionName()
{
    static QAtomicInt counter;
    return QStringLiteral("taven_db_%1").arg(counter.fetchAndAddRelaxed(1) + 1);
}

void checkIdentifier(const QString& name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]{0,62}$"));
    if (!re.match(name).hasMatch())
        throw DataError(QStringLiteral("Недопустимое имя объекта базы: ") + name);
}

QString sqlLiteral(const QString& text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QString statusText(const ISC_STATUS* status)
{
    QString text;
    char buffer[1024];
    const ISC_STATUS* vector = status;
    while (fb_interpret(buffer, sizeof buffer, &vector)) {
        if (!text.isEmpty())
            text += QLatin1Char(' ');
        text += QString::fromLocal8Bit(buffer);
    }
    return text;
}

// The transaction that runs on each attachment, and the attachment of each
// that ended lately (handles are not given out twice).
struct Transactions {
    std::mutex mutex;
    std::map<isc_db_handle, isc_tr_handle> running;
    std::unordered_map<isc_tr_handle, isc_db_handle> ended;
    std::deque<isc_tr_handle> endedOrder;  // the oldest first
};
constexpr std::size_t kEndedKept = 256;

Transactions& transactions()
{
    static Transactions t;
    return t;
}

void started(isc_db_handle database, isc_tr_handle transaction)
{
    Transactions& t = transactions();
    const std::lock_guard lock(t.mutex);
    t.running[database] = transaction;
    // Should the client give an ended one's handle out again, it names this one now.
    t.ended.erase(transaction);
}

void ended(isc_tr_handle transaction)
{
    Transactions& t = transactions();
    const std::lock_guard lock(t.mutex);
    for (auto it = t.running.begin(); it != t.running.end(); ++it)
        if (it->second == transaction) {
            t.ended[transaction] = it->first;
            t.endedOrder.push_back(transaction);
            t.running.erase(it);
            break;
        }
    while (t.endedOrder.size() > kEndedKept) {
        t.ended.erase(t.endedOrder.front());
        t.endedOrder.pop_front();
    }
}

// Points a handle of an ended transaction at the one of its attachment that
// runs now.
void follow(isc_tr_handle* transaction)
{
    if (!transaction || !*transaction)
        return;
    Transactions& t = transactions();
    const std::lock_guard lock(t.mutex);
    const auto was = t.ended.find(*transaction);
    if (was == t.ended.end())
        return;
    const auto now = t.running.find(was->second);
    if (now != t.running.end())
        *transaction = now->second;
}

} // namespace

// Every transaction of the process starts with the program's parameters,
// among them the lock-wait limit. The Qt driver starts its transactions with
// none (an unlimited wait) and has no way to be given any, so the program
// takes the client's entry point: this definition, exported from each
// executable (see CMakeLists.txt), is the one the driver's plugin binds to.
// A caller that passes parameters of its own keeps them.
extern "C" ISC_STATUS ISC_EXPORT_VARARG isc_start_transaction(ISC_STATUS* status, isc_tr_handle* transaction,
                                                                short count, ...)
{
    // The block isc_start_multiple reads per database.
    struct Block {
        isc_db_handle* database = nullptr;
        int parametersLength = 0;
        const char* parameters = nullptr;
    };
    if (count < 1 || count > 16) {
        status[0] = isc_arg_gds;
        status[1] = isc_bad_teb_form;
        status[2] = isc_arg_end;
        return status[1];
    }
    const QByteArray own = transactionParameters();
    Block blocks[16];
    va_list arguments;
    va_start(arguments, count);
    for (short i = 0; i < count; ++i) {
        blocks[i].database = va_arg(arguments, isc_db_handle*);
        blocks[i].parametersLength = va_arg(arguments, int);
        blocks[i].parameters = va_arg(arguments, const char*);
        if (blocks[i].parametersLength == 0) {
            blocks[i].parametersLength = int(own.size());
            blocks[i].parameters = own.constData();
        }
    }
    va_end(arguments);
    const ISC_STATUS result = isc_start_multiple(status, transaction, count, blocks);
    if (result == 0 && count == 1 && blocks[0].database)
        started(*blocks[0].database, *transaction);
    return result;
}

// A statement stays prepared across the commits of its attachment: the Qt
// driver holds the transaction it was prepared in and runs it there, so
// these definitions (exported like the one above) run it in the transaction
// of its attachment that runs now when the one it holds has ended. A
// transaction ended long ago is not known any more: the statement then fails
// as it would without them, and is prepared again (sql::Statement).
namespace {

// The client library's own definition of a function this file defines.
template <typename Function>
Function clientFunction(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

using EndTransaction = ISC_STATUS(ISC_EXPORT*)(ISC_STATUS*, isc_tr_handle*);

ISC_STATUS endTransaction(EndTransaction client, ISC_STATUS* status, isc_tr_handle* transaction)
{
    const isc_tr_handle ending = transaction ? *transaction : 0;
    const ISC_STATUS result = client(status, transaction);
    if (result == 0)
        ended(ending);
    return result;
}

} // namespace

extern "C" ISC_STATUS ISC_EXPORT isc_commit_transaction(ISC_STATUS* status, isc_tr_handle* transaction)
{
    static const auto client = clientFunction<EndTransaction>("isc_commit_transaction");
    return endTransaction(client, status, transaction);
}

extern "C" ISC_STATUS ISC_EXPORT isc_rollback_transaction(ISC_STATUS* status, isc_tr_handle* transaction)
{
    static const auto client = clientFunction<EndTransaction>("isc_rollback_transaction");
    return endTransaction(client, status, transaction);
}

extern "C" ISC_STATUS ISC_EXPORT isc_dsql_execute(ISC_STATUS* status, isc_tr_handle* transaction,
                                                  isc_stmt_handle* statement, unsigned short dialect,
                                                  const XSQLDA* input)
{
    using Execute = ISC_STATUS(ISC_EXPORT*)(ISC_STATUS*, isc_tr_handle*, isc_stmt_handle*, unsigned short,
                                            const XSQLDA*);
    static const auto client = clientFunction<Execute>("isc_dsql_execute");
    follow(transaction);
    return client(status, transaction, statement, dialect, input);
}

extern "C" ISC_STATUS ISC_EXPORT isc_dsql_execute2(ISC_STATUS* status, isc_tr_handle* transaction,
                                                   isc_stmt_handle* statement, unsigned short dialect,
                                                   const XSQLDA* input, const XSQLDA* output)
{
    using Execute = ISC_STATUS(ISC_EXPORT*)(ISC_STATUS*, isc_tr_handle*, isc_stmt_handle*, unsigned short,
                                            const XSQLDA*, const XSQLDA*);
    static const auto client = clientFunction<Execute>("isc_dsql_execute2");
    follow(transaction);
    return client(status, transaction, statement, dialect, input, output);
}

// A blob value is written before its statement runs.
extern "C" ISC_STATUS ISC_EXPORT isc_create_blob2(ISC_STATUS* status, isc_db_handle* database,
                                                  isc_tr_handle* transaction, isc_blob_handle* blob, ISC_QUAD* id,
                                                  short parametersLength, const ISC_SCHAR* parameters)
{
    using Create = ISC_STATUS(ISC_EXPORT*)(ISC_STATUS*, isc_db_handle*, isc_tr_handle*, isc_blob_handle*, ISC_QUAD*,
                                           short, const ISC_SCHAR*);
    static const auto client = clientFunction<Create>("isc_create_blob2");
    follow(transaction);
    return client(status, database, transaction, blob, id, parametersLength, parameters);
}

// The Qt driver closes a statement's cursor before each run, also of a
// statement that never has one (an insert, a savepoint) or whose cursor is
// closed already; the client then raises an error the driver looks up in the
// message file (a file read per statement) only to ignore it. This
// definition, exported like the one above, closes only a cursor that can be
// open and tells a cursor closed already as the success the driver takes it
// for; every other close, drop or failure is the client's own.
extern "C" ISC_STATUS ISC_EXPORT isc_dsql_free_statement(ISC_STATUS* status, isc_stmt_handle* statement,
                                                         unsigned short option)
{
    using Free = ISC_STATUS(ISC_EXPORT*)(ISC_STATUS*, isc_stmt_handle*, unsigned short);
    static const auto client = clientFunction<Free>("isc_dsql_free_statement");
    const auto succeeded = [status] {
        status[0] = isc_arg_gds;
        status[1] = 0;
        status[2] = isc_arg_end;
        return ISC_STATUS(0);
    };
    if (option == DSQL_close && statement && *statement) {
        const char item = isc_info_sql_stmt_type;
        char answer[16] = {};
        ISC_STATUS_ARRAY infoStatus{};
        if (!isc_dsql_sql_info(infoStatus, statement, 1, &item, sizeof answer, answer)
            && answer[0] == isc_info_sql_stmt_type) {
            const short length = short(isc_vax_integer(answer + 1, 2));
            const ISC_LONG type = isc_vax_integer(answer + 3, length);
            if (type != isc_info_sql_stmt_select && type != isc_info_sql_stmt_select_for_upd)
                return succeeded();  // no cursor to close
        }
    }
    const ISC_STATUS result = client(status, statement, option);
    if (option == DSQL_close && status[0] == isc_arg_gds && status[1] == isc_dsql_cursor_close_err)
        return succeeded();
    return result;
}

bool setForcedWrites(const DatabaseLogin& login, bool on, QString* error)
{
    QByteArray dpb;
    dpb.append(char(isc_dpb_version1));
    auto add = [&](char tag, const QByteArray& value) {
        dpb.append(tag);
        dpb.append(char(value.size()));
        dpb.append(value);
    };
    add(char(isc_dpb_user_name), (login.user.isEmpty() ? kDefaultUser : login.user).toUtf8());
    if (!login.password.isEmpty())
        add(char(isc_dpb_password), login.password.toUtf8());
    add(char(isc_dpb_force_write), QByteArray(1, on ? 1 : 0));
    const QByteArray name = login.serverName.trimmed().toUtf8();
    ISC_STATUS_ARRAY status{};
    isc_db_handle db = 0;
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
    if (isEmbeddedDatabase(name) && QFileInfo::exists(name))
        return fail(QStringLiteral("Файл базы данных уже существует: ") + name);

    QString sql = QStringLiteral("CREATE DATABASE ") + sqlLiteral(name);
    sql += QStringLiteral(" USER ") + sqlLiteral(login.user.isEmpty() ? kDefaultUser : login.user);
    if (!login.password.isEmpty())
        sql += QStringLiteral(" PASSWORD ") + sqlLiteral(login.password);
    sql += QStringLiteral(" PAGE_SIZE 8192 DEFAULT CHARACTER SET WIN1251");
    const QByteArray statement = sql.toUtf8();

    ISC_STATUS_ARRAY status{};
    isc_db_handle db = 0;
    isc_tr_handle tr = 0;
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
    if (ok && durable)
        ok = setForcedWrites(login, true, &scriptError);
    if (!ok) {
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
    close();
    if (QSqlDatabase::contains(m_name))
        QSqlDatabase::removeDatabase(m_name);
}

bool Connection::open(const DatabaseLogin& login, QString* error)
{
    close();
    QSqlDatabase db = QSqlDatabase::contains(m_name) ? QSqlDatabase::database(m_name, false)
                                                    : QSqlDatabase::addDatabase(kDriver, m_name);
    db.setDatabaseName(login.serverName.trimmed());
    db.setUserName(login.user.isEmpty() ? kDefaultUser : login.user);
    db.setPassword(login.password);
    db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
    if (login.serverName.trimmed().isEmpty() || !db.open() || !db.transaction()) {
        // The message may name the file or server, never the password.
        if (error)
            *error = login.serverName.trimmed().isEmpty() ? QStringLiteral("Не указано имя базы данных")
                                                          : db.lastError().text();
        db.close();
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
    m_prepared->clear();  // they belong to the attachment closed here
    if (!QSqlDatabase::contains(m_name))
        return;
    QSqlDatabase db = QSqlDatabase::database(m_name, false);
    if (!db.isOpen())
        return;
    if (commitPending) {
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
    if (!db.isOpen())
        return;
    db.rollback();
    db.transaction();
}

void Connection::exec(const QString& sql)
{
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
    m_connection.savepoint(m_name);
}

SavepointGuard::~SavepointGuard()
{
    if (m_done)
        return;
    try {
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
    m_done = true;
    m_connection.releaseSavepoint(m_name);
}

void SavepointGuard::rollback()
{
    if (m_done)
        return;
    m_done = true;
    m_connection.rollbackToSavepoint(m_name);
    m_connection.releaseSavepoint(m_name);
}

} // namespace taven
