#pragma once
// A statement whose text is made at run time (the XML import builds such
// statements), run on the program's connection inside its one transaction.
// A database failure comes back as an outcome rather than an exception; the
// values always travel as bound parameters.

#include "data/Sql.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <functional>

namespace taven {

class UserDialogs;

struct TDynamicQueryError {
    bool ok = false;
    QString text; // "DataError[the server's message]"; empty on success
};

class TDynamicQuery {
public:
    // busy(true) and busy(false) around a run that asks for the wait cursor;
    // dialogs shows a failed field read; both may be empty.
    explicit TDynamicQuery(QSqlDatabase db, UserDialogs* dialogs = nullptr,
                           std::function<void(bool busy)> busy = {});

    // The connection's database name.
    QString databaseName() const { return m_db.databaseName(); }

    // Closes the rows of the last run and runs the text with the values
    // bound: without rows when execute is set, else positioned on the first
    // row (when there is one).
    TDynamicQueryError Run(const QString& sqlText, bool execute, const QVariantList& values = {},
                           bool waitCursor = false);

    // A column of the current row; null when there is no row. A column that
    // is not there shows a message and gives null.
    QVariant FieldValue(const QString& field);
    bool Next();

private:
    QSqlDatabase m_db;
    UserDialogs* m_dialogs = nullptr;
    std::function<void(bool)> m_busy;
    QSqlQuery m_rows;
    bool m_onRow = false;
};

} // namespace taven
