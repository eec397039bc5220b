// The report of cases outside accounts: the statement the statistics
// browser shows.

#include "batch/CaseReports.h"
#include "batch/Selection.h"
#include "data/Dataset.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace taven;

namespace {

TEST(CasesOutsideAccounts, AreThoseNoBasicAccountTypeTakes)
{
    test::TempDatabase db;
    ASSERT_TRUE(db.isValid()) << db.error().toStdString();
    struct Row {
        const char* nib;
        QVariant insurC, konting, direct, paytype;
        bool listed;
    };
    const QVariant null;
    const QList<Row> rows = {
        {"A-1", 1, 1, 0, 1, false},      // insured, valid, paid by the fund
        {"A-2", 3, 1, 0, 1, false},      // out-of-region
        {"A-3", 6, 1, 0, 1, false},      // emergency
        {"A-4", 2, 10, 0, 1, false},     // status 2 of contingent 10
        {"A-5", 2, 1, 0, 1, true},       // status 2 of another contingent
        {"A-6", 1, 1, 0, 3, true},       // paid by a contract
        {"A-7", 1, 1, 12, 1, true},      // with an error code
        {"A-8", 4, 1, 0, 1, true},       // any other status
        {"A-9", 1, 1, null, 1, true},    // never validated
        {"A-10", 1, 1, 0, null, true},   // no payment kind
    };
    // a run of keys, then one apart
    const qint64 apart = 30;
    std::vector<qint64> keys;
    QStringList expected;
    qint64 indef = 10;
    for (const Row& row : rows) {
        const qint64 key = &row == &rows.back() ? apart : ++indef;
        keys.push_back(key);
        db.exec(QStringLiteral("insert into PACIENT (LPU, INDEF, NIB, INSUR_C, KONTING, DIRECT, PAYTYPE_ID) "
                               "values ('001', ?, ?, ?, ?, ?, ?)"),
                {key, QString::fromLatin1(row.nib), row.insurC, row.konting, row.direct, row.paytype});
        if (row.listed)
            expected << QString::fromLatin1(row.nib);
    }
    db.exec(QStringLiteral("insert into PACIENT (LPU, INDEF, NIB, INSUR_C) values ('001', 40, 'A-11', 4)"));  // not selected
    // in any order, one twice
    std::reverse(keys.begin(), keys.end());
    keys.push_back(keys.front());

    Dataset cases(db.connection(), QStringLiteral("statquery"));
    casesOutsideAccountsSql(keys).bindTo(cases);
    cases.open();
    QStringList listed;
    for (int i = 0; i < cases.recordCount(); ++i)
        listed << cases.valueAt(i, cases.fieldIndex(QStringLiteral("NIB"))).toString().trimmed();
    listed.sort();
    expected.sort();
    EXPECT_EQ(listed, expected);

    // no case given: an empty list
    casesOutsideAccountsSql({}).bindTo(cases);
    cases.open();
    EXPECT_EQ(cases.recordCount(), 0);
}

} // namespace
