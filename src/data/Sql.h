#pragma once
// The one way routines outside the datasets talk SQL: prepare, bind by
// position, run, read. Every failure is a DataError with the driver's text;
// values only ever reach the server as bound parameters.

#include "data/DataError.h"

#include "platform/Money.h"

#include <QDate>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <memory>

namespace taven::sql {

// Runs a statement (forward only) and hands back the query positioned before
// its first row.
// A statement with named parameters (:name) as positional placeholders, and
// the name of each placeholder in order, as written.
struct PositionalSql {
    QString text;
    QStringList names;
};
PositionalSql positional(const QString& namedSql);

QSqlQuery run(const QSqlDatabase& db, const QString& sql, const QVariantList& values = {});

// Runs a statement that returns no rows; the number of rows it changed.
int exec(const QSqlDatabase& db, const QString& sql, const QVariantList& values = {});

// First column of the first row; a null QVariant when there is no row.
QVariant scalar(const QSqlDatabase& db, const QString& sql, const QVariantList& values = {});

// Whether the statement returns any row.
bool exists(const QSqlDatabase& db, const QString& sql, const QVariantList& values = {});

// A statement prepared once and run many times with new values: the walk,
// the groupers and batch runs keep these for a whole run, across its
// commits: it runs in the transaction that runs (data/Connection.cpp), and
// one that fails is prepared again and run once more.
class Statement {
public:
    Statement(const QSqlDatabase& db, const QString& sql);
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Binds the values, runs, and hands back the query before its first row.
    QSqlQuery& run(const QVariantList& values = {});
    // Runs a statement without rows; the number of rows changed.
    int exec(const QVariantList& values = {});
    QVariant scalar(const QVariantList& values = {});
    // The statement's text, as it was prepared.
    const QString& text() const { return m_sql; }

private:
    void prepareAgain();

    QSqlDatabase m_db;
    QString m_sql;
    QSqlQuery m_query;
};

// The statement of a slot, prepared on its first use and kept for the next.
Statement& prepareOnce(std::unique_ptr<Statement>& slot, const QSqlDatabase& db, const char* text);

// "?, ?, ?" for count values, to go into "in (...)".
QString placeholders(qsizetype count);
// "insert into table (a, b) values (?, ?)": table and columns are names from
// the code, never from input.
QString insertText(const QString& table, const QStringList& columns);

// A text bound as such, never as a null.
QVariant text(const QString& value);

// Reading columns: a date of a date, timestamp or dd.mm.yyyy text column
// (invalid when null); an integer column (null reads as 0, DataError when it
// is no integer); a text column (null reads as empty).
QDate dateOf(const QVariant& v);
int intOf(const QVariant& v);
qint64 keyOf(const QVariant& v);
QString textOf(const QVariant& v);
// A money column, to 0.0001 (null reads as 0).
Money moneyOf(const QVariant& v);

} // namespace taven::sql
