// The passes after a DBF import over a case another clerk saves meanwhile:
// the recount pass chooses its cases by their mark before it starts; a case
// the clerk has saved since no longer bears it, and the pass leaves it as the
// clerk saved it. Runs embedded and on the server pass.

#include "batch/BatchRuns.h"
#include "card_routines/CaseFixture.h"
#include "data/Connection.h"
#include "data/Sql.h"
#include "exchange/dbf/DbfImport.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>

using namespace taven;
using namespace taven::test;

namespace {

class ImportedCasesBesideAnotherClerk : public CaseRoutinesDb {};

TEST_F(ImportedCasesBesideAnotherClerk, ARecountPassLeavesACaseTheClerkSavedMeanwhile)
{
    QVariantMap row = validCaseRow(QStringLiteral("C-1"));
    row["DIRECT"] = 501;  // its bed days failed at the import
    const int indef = insertCase(row);
    insertMovement(indef, movementRow("12", d(1, 3, 2019), d(8, 3, 2019), "J18.9"));
    m_db->connection().commitRestart();

    Connection clerk;
    ASSERT_TRUE(clerk.open(m_db->login()));
    struct Log : exchange::DbfImportPassLog {
        QStringList heard;
        std::function<void()> atRecountStart;
        void validated(const exchange::DbfImportedCase& c) override { heard << c.nib + QStringLiteral(" validated"); }
        void validationFailed(const exchange::DbfImportedCase& c) override
        {
            heard << c.nib + QStringLiteral(" validation failed");
        }
        void recountFailed(const exchange::DbfImportedCase& c) override { heard << c.nib + QStringLiteral(" recount failed"); }
        // the recount pass starts at 0, once it has chosen its cases
        void progress(int position, int) override
        {
            if (position == 0 && atRecountStart)
                std::exchange(atRecountStart, nullptr)();
        }
    } log;
    // the clerk's save: the case checked, its bed days as the clerk counted them
    log.atRecountStart = [&] {
        sql::exec(clerk.database(), QStringLiteral("update PACIENT set DIRECT = 0 where INDEF = ?"), {indef});
        sql::exec(clerk.database(), QStringLiteral("update PACMOV set KDFACT = 99 where INDEF = ?"), {indef});
        clerk.commitRestart();
    };
    checkImportedCases(*dm, dialogs, {{QStringLiteral("001"), indef, QStringLiteral("C-1")}}, log);

    EXPECT_FALSE(log.atRecountStart) << "the recount pass started";
    EXPECT_TRUE(log.heard.isEmpty()) << log.heard.join(u'|').toStdString();
    EXPECT_EQ(scalar("select DIRECT from PACIENT where INDEF = ?", {indef}).toInt(), 0);
    EXPECT_EQ(movementColumn(indef, "KDFACT"), QVariantList{99});
}

} // namespace
