#pragma once
// Rows of a select as "a|b|c" texts (null as "null"), in the order they come.

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QVariantList>

namespace taven::test {

inline QStringList rowTexts(const QSqlDatabase& db, const char* sql, const QVariantList& values)
{
    QSqlQuery q(db);
    q.prepare(QString::fromLatin1(sql));
    for (const QVariant& v : values)
        q.addBindValue(v);
    q.exec();
    QStringList out;
    while (q.next()) {
        QStringList cells;
        for (int i = 0; i < q.record().count(); ++i)
            cells << (q.value(i).isNull() ? QStringLiteral("null") : q.value(i).toString());
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

}  // namespace taven::test
