// The program's own definitions of a few entry points of the Firebird client
// library. Each executable exports them (see src/data/CMakeLists.txt), so the
// Qt driver's plugin binds to these, and each hands on to the client's own.

#include "data/LockWait.h"
#include "data/ReadingTransactions.h"

#include <QByteArray>

#include <ibase.h>

#include <cstdarg>
#include <deque>
#include <dlfcn.h>
#include <map>
#include <mutex>
#include <set>
#include <unordered_map>

namespace taven {

namespace {

// The transaction that runs on each attachment, and the attachment of each
// that ended lately (handles are not given out twice).
struct Transactions {
    std::mutex mutex;
    std::map<isc_db_handle, isc_tr_handle> running;
    std::unordered_map<isc_tr_handle, isc_db_handle> ended;
    std::deque<isc_tr_handle> endedOrder;  // the oldest first
    // The transaction an output reads in, by attachment, while it lasts.
    std::map<isc_db_handle, isc_tr_handle> reading;
    // The running transactions the program ran a writing statement in.
    std::set<isc_tr_handle> written;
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
    t.written.erase(transaction);
}

void ended(isc_tr_handle transaction)
{
    Transactions& t = transactions();
    const std::lock_guard lock(t.mutex);
    t.written.erase(transaction);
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

// The transaction a statement given the handle runs in: the reading one of
// its attachment while an output reads there, else the one given.
isc_tr_handle readingFor(isc_tr_handle transaction)
{
    Transactions& t = transactions();
    const std::lock_guard lock(t.mutex);
    if (!transaction || t.reading.empty())
        return transaction;
    for (const auto& [database, running] : t.running)
        if (running == transaction) {
            const auto found = t.reading.find(database);
            return found == t.reading.end() ? transaction : found->second;
        }
    return transaction;
}

// The transaction a statement given the handle runs in: the one it follows
// to (see follow), or the reading one of its attachment while an output
// reads there, kept in reading.
isc_tr_handle* runningIn(isc_tr_handle* transaction, isc_tr_handle& reading)
{
    follow(transaction);
    reading = readingFor(transaction ? *transaction : 0);
    return transaction && reading != *transaction ? &reading : transaction;
}

// The kind of each statement (isc_info_sql_stmt_*), asked of the client once
// per statement: the driver closes a statement before each run, so its first
// close asks, and no later run or close goes to a server for it. Forgotten
// when the statement is dropped.
struct StatementTypes {
    std::mutex mutex;
    std::unordered_map<isc_stmt_handle, ISC_LONG> byHandle;
};

StatementTypes& statementTypes()
{
    static StatementTypes s;
    return s;
}

// 0 when the client cannot tell.
ISC_LONG statementType(isc_stmt_handle* statement)
{
    if (!statement || !*statement)
        return 0;
    StatementTypes& s = statementTypes();
    {
        const std::lock_guard lock(s.mutex);
        const auto found = s.byHandle.find(*statement);
        if (found != s.byHandle.end())
            return found->second;
    }
    const char item = isc_info_sql_stmt_type;
    char answer[16] = {};
    ISC_STATUS_ARRAY status{};
    if (isc_dsql_sql_info(status, statement, 1, &item, sizeof answer, answer) || answer[0] != isc_info_sql_stmt_type)
        return 0;
    const short length = short(isc_vax_integer(answer + 1, 2));
    const ISC_LONG type = isc_vax_integer(answer + 3, length);
    const std::lock_guard lock(s.mutex);
    s.byHandle[*statement] = type;
    return type;
}

void statementDropped(isc_stmt_handle statement)
{
    StatementTypes& s = statementTypes();
    const std::lock_guard lock(s.mutex);
    s.byHandle.erase(statement);
}

// Whether a statement of the kind may change the database: every kind but
// the reads (select, select for update), savepoints and the transaction
// statements. EXECUTE PROCEDURE counts, as does a kind the client cannot
// tell: an output over them reads in the running transaction, which sees
// what they wrote, where a snapshot would not.
bool writes(ISC_LONG type)
{
    switch (type) {
    case isc_info_sql_stmt_select:
    case isc_info_sql_stmt_select_for_upd:
    case isc_info_sql_stmt_savepoint:
    case isc_info_sql_stmt_start_trans:
    case isc_info_sql_stmt_commit:
    case isc_info_sql_stmt_rollback:
        return false;
    default:
        return true;
    }
}

// A statement ran in the transaction: kept when it is the running one of its
// attachment and the statement may have written.
void ran(isc_tr_handle transaction, isc_stmt_handle* statement)
{
    if (!transaction || !writes(statementType(statement)))
        return;
    Transactions& t = transactions();
    const std::lock_guard lock(t.mutex);
    for (const auto& [database, running] : t.running)
        if (running == transaction) {
            t.written.insert(transaction);
            return;
        }
}

// The block isc_start_multiple reads per database.
struct Block {
    isc_db_handle* database = nullptr;
    int parametersLength = 0;
    const char* parameters = nullptr;
};

} // namespace

bool ownWritesPending(isc_db_handle database)
{
    Transactions& t = transactions();
    const std::lock_guard lock(t.mutex);
    const auto found = t.running.find(database);
    return found != t.running.end() && t.written.count(found->second) > 0;
}

ReadingStart startReading(isc_db_handle database, const QByteArray& parameters, QString* error)
{
    {
        Transactions& t = transactions();
        const std::lock_guard lock(t.mutex);
        if (t.reading.count(database))
            return ReadingStart::Nested;
    }
    ISC_STATUS_ARRAY status{};
    isc_tr_handle transaction = 0;
    // Not through isc_start_transaction below: the attachment's own
    // transaction stays the one that runs there.
    Block block{&database, int(parameters.size()), parameters.constData()};
    if (isc_start_multiple(status, &transaction, 1, &block)) {
        if (error) {
            char buffer[512];
            const ISC_STATUS* vector = status;
            error->clear();
            while (fb_interpret(buffer, sizeof buffer, &vector))
                *error += (error->isEmpty() ? QString() : QStringLiteral(" ")) + QString::fromLocal8Bit(buffer);
        }
        return ReadingStart::Failed;
    }
    Transactions& t = transactions();
    const std::lock_guard lock(t.mutex);
    t.reading[database] = transaction;
    return ReadingStart::Started;
}

void endReading(isc_db_handle database)
{
    isc_tr_handle transaction = 0;
    {
        Transactions& t = transactions();
        const std::lock_guard lock(t.mutex);
        const auto found = t.reading.find(database);
        if (found == t.reading.end())
            return;
        transaction = found->second;
        t.reading.erase(found);
    }
    ISC_STATUS_ARRAY status{};
    if (isc_commit_transaction(status, &transaction))
        isc_rollback_transaction(status, &transaction);
}

// Every transaction of the process starts with the program's parameters,
// among them the lock-wait limit. The Qt driver starts its transactions with
// none (an unlimited wait) and has no way to be given any, so the program
// takes the client's entry point: this definition, exported from each
// executable (see CMakeLists.txt), is the one the driver's plugin binds to.
// A caller that passes parameters of its own keeps them.
extern "C" ISC_STATUS ISC_EXPORT_VARARG isc_start_transaction(ISC_STATUS* status, isc_tr_handle* transaction,
                                                                short count, ...)
{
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
    isc_tr_handle reading = 0;
    isc_tr_handle* in = runningIn(transaction, reading);
    const ISC_STATUS result = client(status, in, statement, dialect, input);
    if (result == 0 && in == transaction)  // not in an output's reading transaction
        ran(transaction ? *transaction : 0, statement);
    return result;
}

extern "C" ISC_STATUS ISC_EXPORT isc_dsql_execute2(ISC_STATUS* status, isc_tr_handle* transaction,
                                                   isc_stmt_handle* statement, unsigned short dialect,
                                                   const XSQLDA* input, const XSQLDA* output)
{
    using Execute = ISC_STATUS(ISC_EXPORT*)(ISC_STATUS*, isc_tr_handle*, isc_stmt_handle*, unsigned short,
                                            const XSQLDA*, const XSQLDA*);
    static const auto client = clientFunction<Execute>("isc_dsql_execute2");
    isc_tr_handle reading = 0;
    isc_tr_handle* in = runningIn(transaction, reading);
    const ISC_STATUS result = client(status, in, statement, dialect, input, output);
    if (result == 0 && in == transaction)  // not in an output's reading transaction
        ran(transaction ? *transaction : 0, statement);
    return result;
}

// A blob value is written before its statement runs.
extern "C" ISC_STATUS ISC_EXPORT isc_create_blob2(ISC_STATUS* status, isc_db_handle* database,
                                                  isc_tr_handle* transaction, isc_blob_handle* blob, ISC_QUAD* id,
                                                  short parametersLength, const ISC_SCHAR* parameters)
{
    using Create = ISC_STATUS(ISC_EXPORT*)(ISC_STATUS*, isc_db_handle*, isc_tr_handle*, isc_blob_handle*, ISC_QUAD*,
                                           short, const ISC_SCHAR*);
    static const auto client = clientFunction<Create>("isc_create_blob2");
    isc_tr_handle reading = 0;
    return client(status, database, runningIn(transaction, reading), blob, id, parametersLength, parameters);
}

// A blob value is read in the transaction its row was read in.
extern "C" ISC_STATUS ISC_EXPORT isc_open_blob2(ISC_STATUS* status, isc_db_handle* database,
                                                isc_tr_handle* transaction, isc_blob_handle* blob, ISC_QUAD* id,
                                                ISC_USHORT parametersLength, const ISC_UCHAR* parameters)
{
    using Open = ISC_STATUS(ISC_EXPORT*)(ISC_STATUS*, isc_db_handle*, isc_tr_handle*, isc_blob_handle*, ISC_QUAD*,
                                         ISC_USHORT, const ISC_UCHAR*);
    static const auto client = clientFunction<Open>("isc_open_blob2");
    isc_tr_handle reading = 0;
    return client(status, database, runningIn(transaction, reading), blob, id, parametersLength, parameters);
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
    if (option == DSQL_close) {
        const ISC_LONG type = statementType(statement);
        if (type && type != isc_info_sql_stmt_select && type != isc_info_sql_stmt_select_for_upd)
            return succeeded();  // no cursor to close
    }
    if ((option == DSQL_drop || option == DSQL_unprepare) && statement && *statement)
        statementDropped(*statement);  // its handle may name another statement next
    const ISC_STATUS result = client(status, statement, option);
    if (option == DSQL_close && status[0] == isc_arg_gds && status[1] == isc_dsql_cursor_close_err)
        return succeeded();
    return result;
}

} // namespace taven
