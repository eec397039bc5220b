// The tables the coefficient routines read, through the database sources:
// age and intensive-care rows, ksg_short lists, combined-operation pairs,
// and a case's diagnosis and service lists.

#include "cost/KSGCostClass.h"
#include "cost/KsgCostEngine.h"
#include "support/TestDatabase.h"

#include "CoefTestCase.h"

#include <gtest/gtest.h>

using namespace taven;
using namespace taven::test;

TEST(CoefDatabase, ReferenceTablesReadAsTypedRows)
{
    // Each test gets its own temporary database; if it cannot be opened the test stops and prints
    // why.
    TempDatabase db;
    ASSERT_TRUE(db.isValid()) << db.error().toStdString();
    // Every row inserted here is valid from 2022-01-01 to 2024-12-31.
    const QDate b(2022, 1, 1), e(2024, 12, 31);
    db.exec("insert into spr_ksg_koef_age (date_begin, date_end, age_begin, age_end, koef) values (?, ?, 75, 150, 1.1)",
            {b, e});
    db.exec("insert into spr_ksg_koef_age (date_begin, date_end, age_begin, age_end, koef) values (?, ?, null, 4, 1.2)",
            {b, e});
    db.exec("insert into spr_ksg_koef_reanimat (date_begin, date_end, kd_begin, kd_end, koef) values (?, ?, 1, 5, 1.15)",
            {b, e});
    // Codes stored with a trailing space, here and in the first pair below, are found or read back
    // without it: the look-ups use "st04.002" and "A16.1".
    db.exec("insert into ksg_short2024 (ksg) values ('st04.002 ')");
    db.exec("insert into oper_hir2022 (oper1, oper2, state) values ('A16.1 ', 'A16.2', 4)");
    // oper_hir is filled without a state, and its pair is expected to read back with state 0.
    db.exec("insert into oper_hir (oper1, oper2) values ('A16.3', 'A16.4')");
    CostReference ref(std::make_shared<SqlCostReferenceSource>(db.db()));

    // A date inside the rows' period: age 80 falls in 75 to 150, giving 1.1, while 2021-12-31 is
    // one day before every row starts.
    const QDate d(2023, 5, 1);
    const CountKoefRow* age = ref.ageRow(80, d);
    ASSERT_NE(age, nullptr);
    EXPECT_EQ(age->koef, Decimal::parse("1.1"));
    EXPECT_EQ(ref.ageRow(3, d), nullptr);  // a range without its start matches nothing
    EXPECT_EQ(ref.ageRow(80, QDate(2021, 12, 31)), nullptr);
    const CountKoefRow* icu = ref.reanimationRow(5, d);
    ASSERT_NE(icu, nullptr);
    EXPECT_EQ(icu->koef, Decimal::parse("1.15"));
    // 6 days lies past the 1 to 5 row, the only intensive-care row.
    EXPECT_EQ(ref.reanimationRow(6, d), nullptr);
    EXPECT_TRUE(ref.listed(CostCodeTable::KsgShort2024, t("st04.002")));
    // Only ksg_short2024 holds the code, so the 2023 list does not.
    EXPECT_FALSE(ref.listed(CostCodeTable::KsgShort2023, t("st04.002")));
    ASSERT_EQ(ref.surgeryPairs(SurgeryPairTable::OperHir2022).size(), 1u);
    EXPECT_EQ(ref.surgeryPairs(SurgeryPairTable::OperHir2022)[0].oper1, t("A16.1"));
    EXPECT_EQ(ref.surgeryPairs(SurgeryPairTable::OperHir2022)[0].state, 4);
    ASSERT_EQ(ref.surgeryPairs(SurgeryPairTable::OperHir).size(), 1u);
    EXPECT_EQ(ref.surgeryPairs(SurgeryPairTable::OperHir)[0].state, 0);
    EXPECT_TRUE(ref.surgeryPairs(SurgeryPairTable::OperHir2021).empty());
}

TEST(CoefDatabase, TheCaseListsOfEveryMovementOfTheKey)
{
    TempDatabase db;
    ASSERT_TRUE(db.isValid()) << db.error().toStdString();
    const QDate in(2024, 3, 1), out(2024, 3, 5);
    // Two movements share indef 1, in organisations "001" and "002", and the lists of both are
    // read whatever their profile; diagnosis list 7 and service list 8 belong to no movement and
    // must not appear.
    db.exec("insert into pacmov (lpu, indef, pk, prof, date_in, date_out, mkb_list_id, oper_list_id) "
            "values ('001', 1, 11, '20', ?, ?, 5, 3)",
            {in, out});
    db.exec("insert into pacmov (lpu, indef, pk, prof, date_in, date_out, mkb_list_id, oper_list_id) "
            "values ('002', 1, 12, '90', ?, ?, 6, 4)",
            {in, out});
    db.exec("insert into mkb_list (id, mkb) values (5, 'E11.65')");
    db.exec("insert into mkb_list (id, mkb) values (6, 'G35 ')");
    db.exec("insert into mkb_list (id, mkb) values (7, 'Z20.6')");  // no movement refers to it
    db.exec("insert into operlist (id, nomk_id, npp_oper) values (3, 'A16.1', 1)");
    db.exec("insert into operlist (id, nomk_id, npp_oper) values (4, 'A16.2 ', 1)");
    db.exec("insert into operlist (id, nomk_id, npp_oper) values (8, 'A16.3', 1)");
    SqlCostCaseSource cases(db.db());

    // Rows are sorted by list id before comparing, since the order they come back in is not part
    // of the expectation; "G35 " and "A16.2 " come back trimmed.
    std::vector<CaseListRow> diagnoses = cases.diagnosisLists(1);
    std::sort(diagnoses.begin(), diagnoses.end(), [](auto& a, auto& b) { return a.listId < b.listId; });
    EXPECT_EQ(diagnoses, (std::vector<CaseListRow>{{5, t("E11.65")}, {6, t("G35")}}));
    std::vector<CaseListRow> services = cases.serviceLists(1);
    std::sort(services.begin(), services.end(), [](auto& a, auto& b) { return a.listId < b.listId; });
    EXPECT_EQ(services, (std::vector<CaseListRow>{{3, t("A16.1")}, {4, t("A16.2")}}));
    // No movement has indef 2, so its lists are empty.
    EXPECT_TRUE(cases.diagnosisLists(2).empty());
}

TEST(CoefDatabase, ThePricerReadsTheListsWithTheCase)
{
    // The in-memory case source holds one diagnosis and one service list for case 1; readCase must
    // attach both to the case built from the stored header, whose key number is 1.
    auto cases = std::make_shared<MemoryCostCaseSource>();
    CostCaseRow row;
    row.ksg = t("st04.002");
    cases->addDiagnosis(1, 5, t("E11.65"));
    cases->addService(1, 3, t("A16.1"));
    // An empty reference source and default site rules are enough for reading a case.
    KsgCostPricer pricer(std::make_shared<MemoryCostReferenceSource>(), cases, CostSiteRules{});
    CostCaseHeader stored;
    stored.key = {t("001"), 1};
    stored.ksg = t("st04.002");
    stored.rezobr = 101;
    stored.row = row;
    const KsgCostCase c = pricer.readCase(stored);
    EXPECT_EQ(c.diagnosisLists, (std::vector<CaseListRow>{{5, t("E11.65")}}));
    EXPECT_EQ(c.serviceLists, (std::vector<CaseListRow>{{3, t("A16.1")}}));
}
