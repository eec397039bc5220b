#pragma once
// The groupers read through the data layer's one SQL helper (data/Sql.h);
// this adapts its failure to the grouping's error type.
#include "data/DataError.h"
#include "data/Sql.h"
#include "ksg/KsgError.h"

#include <QString>
#include <QVariant>

namespace taven::ksg {

using sql::placeholders;

// Runs a read; a failure of the data layer becomes a KsgDataError with the
// driver's text.
template <typename Read>
auto reading(Read&& read) -> decltype(read())
{
    try {
        return read();
    } catch (const KsgDataError&) {
        throw;
    } catch (const DataError& e) {
        throw KsgDataError(e.text());
    }
}

// sql::run on the rule tables' database, as a read.
inline QSqlQuery runRuleQuery(const QSqlDatabase& db, const QString& text, const QVariantList& values)
{
    return reading([&] { return sql::run(db, text, values); });
}

// A text bound as such, never as a null.
inline QVariant textValue(const QString& value) { return sql::text(value); }

} // namespace taven::ksg
