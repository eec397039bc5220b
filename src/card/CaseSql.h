#pragma once
// Reading a case's stored rows for the case routines: statements with bound
// values on the run's connection.

#include "data/DataError.h"

#include <QDate>
#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantList>

namespace taven::casesql {

// Runs a statement with positional values; DataError when it fails.
inline QSqlQuery run(const QSqlDatabase& db, const QString& sql, const QVariantList& values = {})
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw DataError(q.lastError().text());
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (!q.exec())
        throw DataError(q.lastError().text());
    return q;
}

// First column of the first row; null when there is no row.
inline QVariant scalar(const QSqlDatabase& db, const QString& sql, const QVariantList& values = {})
{
    QSqlQuery q = run(db, sql, values);
    return q.next() ? q.value(0) : QVariant();
}

// A date of a field or column (a date, a timestamp or a dd.mm.yyyy text);
// invalid when null.
inline QDate dateOf(const QVariant& v)
{
    if (v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::QDate: return v.toDate();
    case QMetaType::QDateTime: return v.toDateTime().date();
    case QMetaType::QString: {
        const QString s = v.toString().trimmed();
        const QDate d = QDate::fromString(s, QStringLiteral("dd.MM.yyyy"));
        return d.isValid() ? d : QDate::fromString(s, Qt::ISODate);
    }
    default: return v.toDate();
    }
}

// A numeric field read as an integer; null reads as 0. DataError when the
// value is no integer.
inline int intOf(const QVariant& v)
{
    if (v.isNull())
        return 0;
    bool ok = false;
    const int n = v.typeId() == QMetaType::QString ? v.toString().trimmed().toInt(&ok) : v.toInt(&ok);
    if (!ok)
        throw DataError(QStringLiteral("'%1' не является целым числом").arg(v.toString()));
    return n;
}

inline QString textOf(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }

}  // namespace taven::casesql
