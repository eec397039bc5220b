#pragma once
// The case list of the main window: its statement per node of the account
// tree, and the rows read on demand so that opening a list of many thousand
// cases costs a screen of rows, not the whole table.
//
// The list reads through a cursor of the run's one transaction. A commit
// anywhere closes that cursor; the next read then opens the statement again
// and skips the rows it holds already, so a list never ends early.

#include "app/AccountTree.h"
#include "app/RowStore.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QVariant>
#include <QVector>

#include <optional>

namespace taven {

// "select * from pacient where  " + filter + " and account is null "
QString casesWithoutAccountSql(const QString& pacientFilter);
// "select * from pacient where " + filter + "and  account=:ac  and ac_date =:ac_d "
QString casesOfAccountSql(const QString& pacientFilter);
// Every case of the organisation filter (the sort's scope "all").
QString allCasesSql(const QString& pacientFilter);

class CaseList {
public:
    explicit CaseList(const QSqlDatabase& db) : m_db(db) {}

    // Opens the statement (named parameters :ac and :ac_d are bound from
    // `account` when it is given) and reads the first `rows` rows. Throws
    // DataError when the statement fails; the list is then closed.
    void open(const QString& sql, const std::optional<AccountNodeData>& account, int rows);
    void close();
    bool isActive() const { return m_active; }
    const QString& sql() const { return m_sql; }

    // Reads up to `rows` more; the number read. Throws DataError when the
    // statement cannot be read again.
    int fetchMore(int rows);
    bool canFetchMore() const { return m_active && !m_atEnd; }
    // Reads until the row is held or the list ends; false when it ended first.
    bool fetchUpTo(int row);

    // Rows of the whole statement: known without asking the database once
    // the list is read to its end or counted; nothing before that.
    std::optional<int> knownCount() const;
    // Counts them when not known yet (one count query per open). Opening
    // never counts: a list of many thousand cases costs its first screen.
    int totalCount();

    int rowCount() const { return m_rows.rowCount(); }
    int columnCount() const { return m_record.count(); }
    int columnIndex(const QString& name) const { return m_record.indexOf(name); }
    QString columnName(int column) const { return m_record.fieldName(column); }
    QVariant value(int row, int column) const;
    QVariant value(int row, const QString& name) const;
    // The row holding the case key, looking only at the rows read; -1 if none.
    int rowOfKey(const QVariant& indef) const;

private:
    void execute();
    QString positionalSql() const;
    QString countSql() const;

    QSqlDatabase m_db;
    QString m_sql;
    QVariantList m_values;
    QSqlQuery m_query;
    QSqlRecord m_record;
    RowStore m_rows;
    bool m_active = false;
    bool m_atEnd = true;
    std::optional<int> m_total;
};

} // namespace taven
