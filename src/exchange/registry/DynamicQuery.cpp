/*
 * Runs one statement at a time on the given connection and keeps the rows of the last run for
 * reading. Run resets the row state, FieldValue and Next read it, and a DataError becomes a failed
 * outcome carrying the server's text.
 */
#include "exchange/registry/DynamicQuery.h"

#include "platform/UserDialogs.h"

#include <QSqlRecord>

namespace taven {

TDynamicQuery::TDynamicQuery(QSqlDatabase db, UserDialogs* dialogs, std::function<void(bool)> busy)
    : m_db(std::move(db)), m_dialogs(dialogs), m_busy(std::move(busy))
{
}

TDynamicQueryError TDynamicQuery::Run(const QString& sqlText, bool execute, const QVariantList& values,
                                      bool waitCursor)
{
    // The callback runs only when the caller asks for the cursor and a callback was given. The
    // same flag decides the closing call after the statement.
    const bool cursor = waitCursor && m_busy;
    if (cursor)
        m_busy(true);
    // The old rows are dropped first, so a failed run leaves no row to read: FieldValue gives null
    // and Next gives false.
    m_rows = QSqlQuery();
    m_onRow = false;
    TDynamicQueryError outcome;
    try {
        if (execute) {
            sql::exec(m_db, sqlText, values);
        } else {
            m_rows = sql::run(m_db, sqlText, values);
            m_onRow = m_rows.next();
        }
        outcome.ok = true;
    } catch (const DataError& e) {
        outcome.text = QStringLiteral("DataError[%1]").arg(e.text());
    }
    if (cursor)
        m_busy(false);
    return outcome;
}

QVariant TDynamicQuery::FieldValue(const QString& field)
{
    if (!m_onRow)
        return {};
    const int index = m_rows.record().indexOf(field);
    if (index < 0) {
        if (m_dialogs)
            m_dialogs->message(QStringLiteral("DataError(Поле «%1» не найдено)").arg(field), MessageKind::Error);
        return {};
    }
    return m_rows.value(index);
}

bool TDynamicQuery::Next()
{
    // Once past the end, m_onRow stays false, so later calls do not step the query again.
    m_onRow = m_onRow && m_rows.next();
    return m_onRow;
}

} // namespace taven
