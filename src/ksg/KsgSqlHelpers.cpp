#include "ksg/KsgSqlHelpers.h"

#include "ksg/KsgError.h"

#include <QSqlError>
#include <QStringList>

namespace taven::ksg {

QString placeholders(qsizetype count)
{
    QStringList marks;
    for (qsizetype i = 0; i < count; ++i)
        marks << QStringLiteral("?");
    return marks.join(QStringLiteral(", "));
}

void runSql(QSqlQuery& q, const QString& sql, const QVariantList& values)
{
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw KsgDataError(q.lastError().text());
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values.at(i));
    if (!q.exec())
        throw KsgDataError(q.lastError().text());
}

QSqlQuery runRuleQuery(const QSqlDatabase& db, const QString& sql, const QVariantList& values)
{
    if (!db.isValid())
        throw KsgDataError(QStringLiteral("No database connection for the grouping rules"));
    QSqlQuery q(db);
    runSql(q, sql, values);
    return q;
}

QVariant textValue(const QString& value)
{
    return value.isNull() ? QVariant(QStringLiteral("")) : QVariant(value);
}

} // namespace taven::ksg
