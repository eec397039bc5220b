/*
 * Splits isql-style scripts into statements and runs them, and assembles the built-in schema
 * script from embedded resources. splitSqlScript scans the text once, stepping over quoted
 * strings, quoted identifiers and comments so that a terminator inside them is not seen. Each
 * piece goes to a flush step that trims comments at its ends, applies SET TERM and drops the other
 * isql commands. runSqlScript executes the resulting list and turns COMMIT and ROLLBACK statements
 * into transaction calls on the connection. schemaFiles and schemaScript read the resource folder
 * :/sql/schema, registered by initSchemaResource when the schema is built in.
 */
#include "data/SqlScript.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

#ifdef TAVEN_SCHEMA_EMBEDDED
// The resource must be registered before :/sql/schema can be listed; without the embedded schema
// this registers nothing.
static void initSchemaResource() { Q_INIT_RESOURCE(taven_schema); }
#else
static void initSchemaResource() {}
#endif

namespace taven {

namespace {

// isql commands that are no SQL of the server.
bool isIsqlCommand(const QString& statement)
{
    // Anchored at the start and ending on a word boundary, so SET TERM, SET AUTODDL and the like
    // match, while SET GENERATOR or SET STATISTICS are passed on to the server; case is ignored.
    static const QRegularExpression re(
        QStringLiteral("^SET\\s+(SQL\\s+DIALECT|NAMES|AUTODDL|AUTO|ECHO|BAIL|WARNINGS|WNG|LIST|STATS|"
                       "COUNT|HEADING|PLAN|PLANONLY|BLOBDISPLAY|BLOB|ROWCOUNT|SQLDA_DISPLAY|TERM)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    return re.match(statement).hasMatch();
}

// Removes comments and blanks at both ends; empty when nothing else is left.
QString trimStatement(const QString& text)
{
    int begin = 0;
    int end = text.size();
    for (;;) {
        while (begin < end && text[begin].isSpace())
            ++begin;
        if (text.mid(begin, 2) == QLatin1String("--")) {
            int nl = text.indexOf(QLatin1Char('\n'), begin);
            // A line comment with no newline before the end swallows the rest, which leaves an
            // empty statement.
            begin = nl < 0 || nl >= end ? end : nl + 1;
        } else if (text.mid(begin, 2) == QLatin1String("/*")) {
            int close = text.indexOf(QLatin1String("*/"), begin + 2);
            begin = close < 0 || close + 2 > end ? end : close + 2;
        } else {
            break;
        }
    }
    while (end > begin && text[end - 1].isSpace())
        --end;
    return text.mid(begin, end - begin);
}

} // namespace

QStringList splitSqlScript(const QString& script)
{
    QStringList out;
    // The terminator starts as ";" and is replaced when flush meets SET TERM, so the new one
    // applies to everything scanned after it.
    QString term = QStringLiteral(";");
    const int n = script.size();
    int start = 0;
    int i = 0;
    auto flush = [&](int stop) {
        const QString statement = trimStatement(script.mid(start, stop - start));
        if (statement.isEmpty())
            return;
        // SET TERM is itself ended by the old terminator: "SET TERM ^ ;" makes "^" the terminator
        // and emits nothing.
        static const QRegularExpression setTerm(QStringLiteral("^SET\\s+TERM\\s+(\\S+)\\s*$"),
                                                QRegularExpression::CaseInsensitiveOption);
        const auto m = setTerm.match(statement);
        if (m.hasMatch()) {
            term = m.captured(1);
            return;
        }
        if (!isIsqlCommand(statement))
            out << statement;
    };
    while (i < n) {
        const QChar c = script[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // A doubled quote inside stays part of the string.
            int j = i + 1;
            for (;;) {
                j = script.indexOf(c, j);
                // An unclosed quote runs to the end of the script, so no terminator after it is
                // seen.
                if (j < 0) {
                    j = n;
                    break;
                }
                // In 'it''s' the doubled quote is skipped and the search goes on, so the string
                // stays whole.
                if (j + 1 < n && script[j + 1] == c) {
                    j += 2;
                    continue;
                }
                ++j;
                break;
            }
            i = j;
        } else if (c == QLatin1Char('-') && i + 1 < n && script[i + 1] == QLatin1Char('-')) {
            const int nl = script.indexOf(QLatin1Char('\n'), i);
            i = nl < 0 ? n : nl + 1;
        } else if (c == QLatin1Char('/') && i + 1 < n && script[i + 1] == QLatin1Char('*')) {
            const int close = script.indexOf(QLatin1String("*/"), i + 2);
            i = close < 0 ? n : close + 2;
        } else if (QStringView(script).mid(i).startsWith(term)) {
            flush(i);
            i += term.size();
            start = i;
        } else {
            ++i;
        }
    }
    // The tail after the last terminator is flushed too; an empty or comment-only tail is dropped.
    flush(n);
    return out;
}

bool runSqlScript(QSqlDatabase& db, const QString& script, QString* error)
{
    static const QRegularExpression commit(QStringLiteral("^COMMIT(\\s+WORK)?$"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression rollback(QStringLiteral("^ROLLBACK(\\s+WORK)?$"),
                                             QRegularExpression::CaseInsensitiveOption);
    const QStringList statements = splitSqlScript(script);
    for (int k = 0; k < statements.size(); ++k) {
        const QString& statement = statements[k];
        // COMMIT is not sent as SQL: the connection commits and, only when that succeeds, opens a
        // new transaction.
        if (commit.match(statement).hasMatch()) {
            if (db.commit())
                db.transaction();
            continue;
        }
        if (rollback.match(statement).hasMatch()) {
            if (db.rollback())
                db.transaction();
            continue;
        }
        // Each statement gets a fresh query on the same connection.
        QSqlQuery q(db);
        if (!q.exec(statement)) {
            if (error) {
                // The message keeps only the statement's first line, cut to 120 characters, and
                // numbers statements from 1, e.g. "statement 3 (CREATE TABLE X (): <database
                // message>".
                const QString firstLine = statement.section(QLatin1Char('\n'), 0, 0);
                *error = QStringLiteral("statement %1 (%2): %3")
                             .arg(k + 1)
                             .arg(firstLine.left(120), q.lastError().text());
            }
            return false;
        }
    }
    if (error)
        error->clear();
    return true;
}

QStringList schemaFiles()
{
    initSchemaResource();
    QStringList names = QDir(QStringLiteral(":/sql/schema")).entryList(QDir::Files, QDir::Name);
    // Sorting again gives plain case-sensitive string order, whatever order QDir listed in.
    names.sort();
    return names;
}

QString schemaScript()
{
    QString script;
    for (const QString& name : schemaFiles()) {
        QFile f(QStringLiteral(":/sql/schema/") + name);
        // A part that cannot be opened is left out of the script.
        if (!f.open(QIODevice::ReadOnly))
            continue;
        // Each part starts with a "-- name" line, which splitSqlScript drops as a comment. It ends
        // with a newline, so a trailing line comment cannot swallow the next part's header.
        script += QStringLiteral("-- ") + name + QLatin1Char('\n');
        script += QString::fromUtf8(f.readAll());
        if (!script.endsWith(QLatin1Char('\n')))
            script += QLatin1Char('\n');
    }
    return script;
}

} // namespace taven
