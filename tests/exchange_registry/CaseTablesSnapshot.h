#pragma once
// Every column of the case tables, one entry per value, keyed by the
// case-history number (and the admission date for a movement, the order of
// its content for a list row), never by keys this database generated: two
// databases holding the same cases give the same snapshot. The columns a
// round trip through a format does not carry are named by the test as
// "TABLE.COLUMN" (every row) or "TABLE.COLUMN@NIB" (one case), and left out.

#include "data/Sql.h"

#include <QMap>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>

namespace taven::regtest {

// The columns of a table in their order.
inline QStringList tableColumns(const QSqlDatabase& db, const QString& table)
{
    QStringList out;
    QSqlQuery q = sql::run(db, QStringLiteral("select trim(RDB$FIELD_NAME) from RDB$RELATION_FIELDS where "
                                              "RDB$RELATION_NAME = ? order by RDB$FIELD_POSITION"),
                           {table});
    while (q.next())
        out << q.value(0).toString();
    return out;
}

// A value as both formats see it: null and an empty text are the same,
// texts are trimmed, numbers are compared by value.
inline QString cellText(const QVariant& v)
{
    if (v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::QDate:
        return v.toDate().toString(Qt::ISODate);
    case QMetaType::QDateTime:
        return v.toDateTime().toString(Qt::ISODate);
    case QMetaType::Double:
        return QString::number(v.toDouble(), 'g', 12);
    default:
        break;
    }
    const QString t = v.toString().trimmed();
    bool number = false;
    const double d = t.toDouble(&number);
    // 1.50 and 1.5 are one number, "007" stays a code.
    if (number && t.contains(u'.'))
        return QString::number(d, 'g', 12);
    return t;
}

class CaseTablesSnapshot {
public:
    // zeroIsEmpty: the format does not tell an empty number from 0 (a DBF
    // number field), so 0 is taken as empty.
    CaseTablesSnapshot(const QSqlDatabase& db, QSet<QString> notCarried, bool zeroIsEmpty = false)
        : m_db(db), m_notCarried(std::move(notCarried)), m_zeroIsEmpty(zeroIsEmpty)
    {
    }

    QMap<QString, QString> take()
    {
        m_out.clear();
        QSqlQuery cases = sql::run(m_db, QStringLiteral("select LPU, INDEF, trim(NIB) from PACIENT"));
        while (cases.next()) {
            const QVariant lpu = cases.value(0), indef = cases.value(1);
            const QString nib = cases.value(2).toString();
            row(QStringLiteral("PACIENT"), nib, QStringLiteral("select * from PACIENT where LPU = ? and INDEF = ?"),
                {lpu, indef});
            list(QStringLiteral("PACINO"), nib, nib, QStringLiteral("select * from PACINO where LPU = ? and INDEF = ?"),
                 {lpu, indef});
            QSqlQuery movements = sql::run(
                m_db, QStringLiteral("select DATE_IN, MKB_LIST_ID, OPER_LIST_ID, ONK_SL_LIST from PACMOV where LPU = ? "
                                     "and INDEF = ?"),
                {lpu, indef});
            while (movements.next()) {
                const QString at = nib + u' ' + cellText(movements.value(0));
                row(QStringLiteral("PACMOV"), nib, at,
                    QStringLiteral("select * from PACMOV where LPU = ? and INDEF = ? and DATE_IN = ?"),
                    {lpu, indef, movements.value(0)});
                const auto byList = [&](const char* table, const char* column, const QVariant& key) {
                    if (!key.isNull() && key.toLongLong() != 0)
                        list(QString::fromLatin1(table), nib, at,
                             QStringLiteral("select * from %1 where %2 = ?")
                                 .arg(QLatin1String(table), QLatin1String(column)),
                             {key});
                };
                byList("MKB_LIST", "ID", movements.value(1));
                byList("OPERLIST", "ID", movements.value(2));
                for (const char* child : {"MED_DEV", "MR_USL_N", "OPER_USL"})
                    byList(child, "ID", movements.value(2));
                const QVariant onk = movements.value(3);
                byList("ONK_SL", "ID", onk);
                for (const char* child : {"ZNO_LECHENIE", "ZNO_LEK_PR", "ZNO_PODOZRENIE"})
                    byList(child, "ID_POLY", onk);
                const QVariant onkText = onk.isNull() ? QVariant() : QVariant(onk.toString());
                for (const char* child : {"CONS_MOV", "DIAG_CODE_MOV", "DIAG_RSLT_MOV", "PROT_MOV"})
                    byList(child, "ID_POLY", onkText);
            }
        }
        return m_out;
    }

private:
    bool carried(const QString& table, const QString& column, const QString& nib) const
    {
        const QString name = table + u'.' + column;
        return !m_notCarried.contains(name) && !m_notCarried.contains(name + u'@' + nib)
            && !m_notCarried.contains(table + u'@' + nib);
    }

    // The one row of the statement, column by column.
    void row(const QString& table, const QString& nib, const QString& at, const QString& select,
             const QVariantList& values)
    {
        QSqlQuery q = sql::run(m_db, select, values);
        if (!q.next())
            return;
        const QStringList columns = tableColumns(m_db, table);
        for (int i = 0; i < columns.size(); ++i)
            if (carried(table, columns[i], nib))
                m_out.insert(table + u' ' + at + u' ' + columns[i], cell(q.value(columns[i])));
    }
    void row(const QString& table, const QString& nib, const QString& select, const QVariantList& values)
    {
        row(table, nib, nib, select, values);
    }

    // The rows of a list, in the order of their carried content.
    void list(const QString& table, const QString& nib, const QString& at, const QString& select,
              const QVariantList& values)
    {
        const QStringList columns = tableColumns(m_db, table);
        QList<QStringList> rows;
        QSqlQuery q = sql::run(m_db, select, values);
        while (q.next()) {
            QStringList cells;
            for (const QString& c : columns)
                if (carried(table, c, nib))
                    cells << c + u'=' + cell(q.value(c));
            rows << cells;
        }
        std::sort(rows.begin(), rows.end(),
                  [](const QStringList& a, const QStringList& b) { return a.join(u'|') < b.join(u'|'); });
        for (int k = 0; k < rows.size(); ++k)
            for (const QString& cell : rows[k]) {
                const qsizetype eq = cell.indexOf(u'=');
                m_out.insert(QStringLiteral("%1 %2 #%3 %4").arg(table, at).arg(k + 1).arg(cell.left(eq)),
                             cell.mid(eq + 1));
            }
    }

    QString cell(const QVariant& v) const
    {
        const QString t = cellText(v);
        return m_zeroIsEmpty && t == QLatin1String("0") ? QString() : t;
    }

    QSqlDatabase m_db;
    QSet<QString> m_notCarried;
    bool m_zeroIsEmpty = false;
    QMap<QString, QString> m_out;
};

// The keys a database generates for the cases it stores: never carried.
inline QSet<QString> generatedKeys()
{
    QSet<QString> out;
    for (const char* key : {"PACIENT.INDEF", "PACMOV.INDEF", "PACINO.INDEF", "PACMOV.PK", "PACMOV.ID",
                            "PACMOV.MKB_LIST_ID", "PACMOV.OPER_LIST_ID", "PACMOV.ONK_SL_LIST", "MKB_LIST.ID",
                            "OPERLIST.ID", "ONK_SL.ID", "ZNO_LECHENIE.ID_POLY", "ZNO_LEK_PR.ID_POLY", "CONS_MOV.ID_POLY",
                            "DIAG_CODE_MOV.ID_POLY", "DIAG_RSLT_MOV.ID_POLY", "PROT_MOV.ID_POLY",
                            "ZNO_PODOZRENIE.ID_POLY", "MED_DEV.ID", "MR_USL_N.ID", "OPER_USL.ID"})
        out << QString::fromLatin1(key);
    return out;
}

// "key: before -> after" for every value that differs.
inline QStringList snapshotDifferences(const QMap<QString, QString>& before, const QMap<QString, QString>& after)
{
    QStringList out;
    QStringList keys = before.keys() + after.keys();
    keys.removeDuplicates();
    keys.sort();
    for (const QString& k : keys) {
        const QString b = before.value(k, QStringLiteral("<none>"));
        const QString a = after.value(k, QStringLiteral("<none>"));
        if (a != b)
            out << k + QStringLiteral(": ") + b + QStringLiteral(" -> ") + a;
    }
    return out;
}

} // namespace taven::regtest
