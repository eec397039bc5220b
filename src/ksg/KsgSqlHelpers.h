#pragma once
// The SQL plumbing the groupers share: placeholder lists for bound values,
// prepared statements that end the run on a failure, and texts bound as such.
#include "data/Sql.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantList>

namespace taven::ksg {

using sql::placeholders;

// Prepares sql on q (forward only), binds values by position and runs it; a
// failure is a KsgDataError with the driver's text.
void runSql(QSqlQuery& q, const QString& sql, const QVariantList& values);

// runSql on a new query of the rule tables' database; no database is a
// KsgDataError too.
QSqlQuery runRuleQuery(const QSqlDatabase& db, const QString& sql, const QVariantList& values);

// A text bound as such, never as a null.
inline QVariant textValue(const QString& value) { return sql::text(value); }

} // namespace taven::ksg
