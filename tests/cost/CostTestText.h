#pragma once
// Texts and amounts of the cost tests.

#include "cost/CaseCostRecords.h"
#include "platform/Money.h"
#include "support/TestDatabase.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace taven::test {

inline QString t(const char* s)
{
    return QString::fromUtf8(s);
}

// An amount written as the tests read it: "856.33".
inline Money money(const char* s)
{
    return *Money::fromText(QString::fromLatin1(s));
}

// A KSG case as the dispatcher hands it to the engine: its key, stored KSG,
// result code and the columns the pricing reads.
inline CostCaseHeader ksgCase(const CaseKey& key, const QString& ksg, int rezobr, CostCaseRow row = {})
{
    CostCaseHeader h;
    h.key = key;
    h.ksg = ksg;
    h.rezobr = rezobr;
    h.row = std::move(row);
    return h;
}

// The case's row read as the dispatcher reads it, priced by the KSG and
// result code given.
inline CostCaseHeader storedKsgCase(TempDatabase& db, const CaseKey& key, const QString& ksg, int rezobr)
{
    std::optional<CostCaseHeader> h = readCostCaseHeader(db.db(), key);
    EXPECT_TRUE(h.has_value()) << "no case row " << key.indef;
    if (!h)
        return ksgCase(key, ksg, rezobr);
    h->ksg = ksg;
    h->rezobr = rezobr;
    return *h;
}

// The case's PACIENT.SUMMA.
inline Money caseSumma(TempDatabase& db, int indef)
{
    return Money::fromDouble(db.scalar("select summa from pacient where indef = ?", {indef}).toDouble());
}

// The rows of a statement on one case key, columns joined by "/", rows by " ".
inline QString rowsOf(TempDatabase& db, const char* sql, int indef)
{
    QSqlQuery q(db.db());
    EXPECT_TRUE(q.prepare(QString::fromLatin1(sql)));
    q.addBindValue(indef);
    EXPECT_TRUE(q.exec());
    QStringList rows;
    while (q.next()) {
        QStringList columns;
        for (int i = 0; i < q.record().count(); ++i)
            columns << q.value(i).toString().trimmed();
        rows << columns.join(QLatin1Char('/'));
    }
    return rows.join(QLatin1Char(' '));
}

} // namespace taven::test
