/*
 * Reads the run's environment, keeps a cache of template databases and runs the life of
 * TempDatabase. A template's file name is a hash of the format line and the script. It is built
 * under a file lock and appears under that name only when complete. Each TempDatabase copies the
 * template into its own temporary folder and opens a connection there. create goes through its
 * steps in order: a server when one is asked for, the folder, the template, the copy, the open. A
 * failure at any step stops with the reason in m_error and leaves isValid false. The query helpers
 * run on that connection's database in its open transaction.
 */
#include "support/TestDatabase.h"

#include "data/DataError.h"
#include "data/Sql.h"
#include "data/SqlScript.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>

namespace taven::test {

namespace {

// Part of every template's name: a change to how templates are made (page
// size, character set, engine) makes new ones instead of reusing old files.
const char kTemplateFormat[] = "taven test template 1: dialect 3, WIN1251, 8192\n";

// The environment variable, when set and non-empty, takes the place of the folder built in at
// compile time.
QString cacheFolder()
{
    const QString overridden = qEnvironmentVariable("TAVEN_TEST_DB_CACHE");
    return overridden.isEmpty() ? QStringLiteral(TAVEN_TEST_DB_CACHE_DIR) : overridden;
}

// An exclusive lock on a file beside the template, held while it is made;
// the system drops it when the process ends however it ends.
class FileLock {
public:
    // O_CREAT lets the first process make the lock file, and later ones open the same file.
    explicit FileLock(const QString& path)
        : m_fd(::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644))
    {
        // flock blocks until no other process holds the lock. A call cut short by a signal (EINTR)
        // is made again.
        if (m_fd >= 0)
            while (::flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
            }
    }
    ~FileLock()
    {
        // Closing the descriptor is what gives the lock up.
        if (m_fd >= 0)
            ::close(m_fd);  // releases the lock
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    bool held() const { return m_fd >= 0; }

private:
    int m_fd;
};

} // namespace

bool testsRunOnServer()
{
    return qEnvironmentVariable("TAVEN_TEST_DB") == QLatin1String("server");
}

TestServer testServer()
{
    TestServer server;
    if (!testsRunOnServer())
        return server;
    server.address = qEnvironmentVariable("TAVEN_TEST_SERVER").trimmed();
    server.password = qEnvironmentVariable("TAVEN_TEST_SERVER_PASSWORD");
    return server;
}

// The name is the first 32 hex digits of SHA-256 over the format line followed by the script. The
// same script gives the same file, and any change to either gives a new name.
QString templateDatabase(const QString& script, QString* error)
{
    auto fail = [&](const QString& text) {
        if (error)
            *error = text;
        return QString();
    };
    const QString folder = cacheFolder();
    if (!QDir().mkpath(folder))
        return fail(QStringLiteral("no folder for test databases: ") + folder);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(QByteArrayView(kTemplateFormat));
    hash.addData(script.toUtf8());
    const QString base = QDir(folder).filePath(QString::fromLatin1(hash.result().toHex().left(32)));
    const QString file = base + QStringLiteral(".fdb");
    // Checked without the lock: the rename below is the only way a file comes to have this name,
    // so a file found here is complete.
    if (QFileInfo::exists(file))
        return file;

    FileLock lock(base + QStringLiteral(".lock"));
    if (!lock.held())
        return fail(QStringLiteral("cannot lock ") + base + QStringLiteral(".lock"));
    // Checked again, because the lock may have been waited for while another process finished this
    // template.
    if (QFileInfo::exists(file))  // made by another process while this one waited
        return file;
    // Made under another name and renamed when complete: a process that
    // finds the template finds it whole.
    const QString building = base + QStringLiteral(".%1.building").arg(::getpid());
    // The process id keeps the building files of different processes apart. A leftover with this
    // process's name is removed before the build.
    QFile::remove(building);
    DatabaseLogin login;
    login.serverName = building;
    QString createError;
    if (!createDatabaseWithSchema(login, script, &createError, /*durable=*/false))
        return fail(createError);
    // Renaming within one folder moves the whole file under its final name in one step. On failure
    // the half-kept copy is deleted.
    if (std::rename(QFile::encodeName(building).constData(), QFile::encodeName(file).constData()) != 0) {
        QFile::remove(building);
        return fail(QStringLiteral("cannot keep the test database template ") + file);
    }
    return file;
}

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

QString TempDatabase::databaseName() const
{
    // For example, address "localhost/3050" and path "/tmp/q/test.fdb" give
    // "localhost/3050:/tmp/q/test.fdb".
    return onServer() ? m_server.address + QLatin1Char(':') + m_path : m_path;
}

DatabaseLogin TempDatabase::login() const
{
    DatabaseLogin l;
    l.serverName = databaseName();
    // User and password are set only for the server. An embedded login carries just the file name.
    if (onServer()) {
        l.user = QStringLiteral("SYSDBA");
        l.password = m_server.password;
    }
    return l;
}

void TempDatabase::create(const QString& script)
{
    // Made first, so connection() and db() have an object to reach even when a later step fails.
    m_connection = std::make_unique<Connection>();
    m_server = testServer();
    // The environment asks for a server but names none.
    if (testsRunOnServer() && !onServer()) {
        m_error = QStringLiteral("TAVEN_TEST_DB=server but TAVEN_TEST_SERVER names no server");
        return;
    }
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return;
    }
    const QString source = templateDatabase(script, &m_error);
    if (source.isEmpty())
        return;
    // The temporary folder is new, so test.fdb does not exist yet for QFile::copy to refuse.
    m_path = m_dir.filePath(QStringLiteral("test.fdb"));
    if (!QFile::copy(source, m_path)) {
        m_error = QStringLiteral("cannot copy the test database template ") + source;
        return;
    }
    // Writable whatever the template's mode; the server runs as the tests' user.
    QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner);
    m_valid = m_connection->open(login(), &m_error);
}

std::unique_ptr<Connection> TempDatabase::openConnection(QString* error) const
{
    auto other = std::make_unique<Connection>();
    // Each call opens a new Connection with its own transaction on the same login, and returns
    // nothing while this database is not valid.
    if (!m_valid || !other->open(login(), error))
        return nullptr;
    return other;
}

void TempDatabase::exec(const QString& sql, const QVariantList& values)
{
    sql::exec(db(), sql, values);
}

void TempDatabase::execFile(const QString& path, const std::function<bool(const QString&)>& keep)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw DataError(QStringLiteral("Нет файла %1").arg(path));
    const QString text = QString::fromUtf8(file.readAll());
    // Splits at every ';' and then drops the lines whose trimmed text begins with "--". For
    // example "-- cases\ninsert into x values (1);" runs "insert into x values (1)". The empty
    // text after the last ';' is skipped.
    for (QString statement : text.split(u';')) {
        QStringList lines;
        for (const QString& line : statement.split(u'\n'))
            if (!line.trimmed().startsWith(QLatin1String("--")))
                lines << line;
        statement = lines.join(u'\n').trimmed();
        // keep sees the statement after the comment lines are gone and it is trimmed.
        if (!statement.isEmpty() && (!keep || keep(statement)))
            exec(statement);
    }
}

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
        // A null column becomes an invalid QVariant, so tests can compare with QVariant() whatever
        // the column's type.
        for (int i = 0; i < q.record().count(); ++i)
            row.append(q.isNull(i) ? QVariant() : q.value(i));
        out.append(row);
    }
    return out;
}

QString schemaTablesScript(const QStringList& tables)
{
    // Matches statements that begin with CREATE TABLE, then one of the names, then '('. The names
    // are joined as alternatives and matched without regard to case. For example {"PACIENT",
    // "PACMOV"} gives the group (PACIENT|PACMOV).
    const QRegularExpression head(QStringLiteral("^\\s*CREATE\\s+TABLE\\s+(%1)\\s*\\(").arg(tables.join('|')),
                                  QRegularExpression::CaseInsensitiveOption);
    QString script;
    // Keeps the schema's own order, so the chosen tables are created in the order the schema gives
    // them.
    for (const QString& statement : splitSqlScript(schemaScript()))
        if (head.match(statement).hasMatch())
            script += statement + QStringLiteral(";\n");
    return script;
}

} // namespace taven::test
