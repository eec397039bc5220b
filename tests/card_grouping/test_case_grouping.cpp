// Grouping on save on the card's own datasets: the case row of qPacient and
// its movements of qpacmov, as the save leaves them before the grouping; the
// case row posted afterwards and read back from the database.

#include "card/CaseGrouping.h"
#include "data/DM.h"
#include "data/Dataset.h"
#include "ksg/KsgTables.h"
#include "platform/ScriptedUserDialogs.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <utility>

using namespace taven;
using namespace taven::test;

namespace {

using KsgPair = std::pair<QString, QString>;

KsgPair pairOf(const char* a, const char* b)
{
    return {QString::fromLatin1(a), QString::fromLatin1(b)};
}

} // namespace

inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

class CardGrouping : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        m_db = std::make_unique<TempDatabase>();
        ASSERT_TRUE(m_db->isValid()) << m_db->error().toStdString();
        // Rules and coefficients of 2024 shared by the tests.
        rule("st04.001", "K80.1");
        rule("st36.012", "C34.1");
        rule("st02.001", "O36.4");
        rule("st02.003", "O80.0");
        for (auto [ksg, value] : {std::pair{"st04.001", 0.8}, {"st36.012", 0.9}, {"st02.001", 0.5},
                                  {"st02.003", 0.8}, {"st37.022", 2.5}})
            m_db->exec("insert into spr_ksg (ksg, kf, ksg_group, date_begin, date_end) values (?, ?, 1, ?, ?)",
                      {QString::fromLatin1(ksg), value, QDate(2023, 1, 1), QDate(2025, 12, 31)});
        m_db->connection().commitRestart();
    }
    static void TearDownTestSuite() { m_db.reset(); }

    void SetUp() override { dm = std::make_unique<TDM>(m_db->connection(), dialogs); }
    void TearDown() override
    {
        dm.reset();
        m_db->connection().rollbackRestart();
    }

    static void rule(const char* ksg, const char* mkb)
    {
        m_db->exec(QStringLiteral("insert into %1 (ksg, mkb) values (?, ?)")
                      .arg(QString::fromLatin1(ksg_tables::Grouping202401)),
                  {QString::fromLatin1(ksg), QString::fromLatin1(mkb)});
    }

    static int newCase(const char* ksg, const char* ksg2, int sex = 1)
    {
        const int indef = ++m_indef;
        m_db->exec("insert into pacient (lpu, indef, sex, bdate, ksg, ksg2) values ('001', ?, ?, ?, ?, ?)",
                  {indef, sex, QDate(1980, 1, 1), QString::fromLatin1(ksg), QString::fromLatin1(ksg2)});
        return indef;
    }

    static void movement(int indef, const char* prof, QDate in, QDate out, const char* mkb, QVariant sh = {},
                         QVariant operList = {})
    {
        m_db->exec("insert into pacmov (lpu, indef, pk, prof, date_in, date_out, mkb, kdfact, sh, oper_list_id) "
                  "values ('001', ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                  {indef, ++m_pk, QString::fromLatin1(prof), in,
                   out.isValid() ? QVariant(out) : QVariant(QMetaType::fromType<QDate>()), QString::fromLatin1(mkb),
                   out.isValid() ? QVariant(int(in.daysTo(out))) : QVariant(QMetaType::fromType<int>()), sh,
                   operList});
    }

    // The case in the card: qPacient on the case, qpacmov on its movements.
    Dataset& openCard(int indef)
    {
        Dataset& p = dm->sets.qPacient;
        p.close();
        p.setSql(QStringLiteral("select * from PACIENT where INDEF = :indef"));
        p.setParam(QStringLiteral("indef"), indef);
        p.open();
        dm->sets.qpacmov.open();
        return p;
    }

    // What the save does around the grouping: the discharge date of the last
    // movement, the case row in edit mode, the grouping, the post.
    KsgPair save(int indef, const CardKsgInput& input = {})
    {
        Dataset& p = openCard(indef);
        const QDate d = lastDischargeDate(dm->sets.qpacmov);
        p.edit();
        GroupCaseOnSave(*dm, p, d, input.userKsgEdited, input.secondKsgBox);
        p.post();
        return stored(indef);
    }

    static KsgPair stored(int indef)
    {
        return {m_db->scalar("select ksg from pacient where indef = ?", {indef}).toString(),
                m_db->scalar("select ksg2 from pacient where indef = ?", {indef}).toString()};
    }

    static inline std::unique_ptr<TempDatabase> m_db;
    static inline int m_indef = 0;
    static inline int m_pk = 0;
    ScriptedUserDialogs dialogs;
    std::unique_ptr<TDM> dm;
};

} // namespace

TEST_F(CardGrouping, AcceptanceCasesThroughTheSave)
{
    struct Case {
        const char* name;
        const char* stored;
        std::function<void(int)> movements;
        int sex;
        KsgPair expected;
    } cases[] = {
        // The card keeps the leading movement's own rehabilitation KSG in the
        // first list, whatever was stored.
        {"rb4cov, stored 0", "0",
         [](int i) { movement(i, "158", QDate(2024, 6, 1), QDate(2024, 6, 20), "U09.9", "rb4cov"); }, 1,
         pairOf("st37.022", "0")},
        {"rb4cov, stored KSG", "st04.001",
         [](int i) { movement(i, "158", QDate(2024, 6, 1), QDate(2024, 6, 20), "U09.9", "rb4cov"); }, 1,
         pairOf("st37.022", "0")},
        {"C34.1 with A11.12.001.002", "0",
         [](int i) {
             m_db->exec("insert into operlist (id, nomk_id) values (?, 'A11.12.001.002')", {1000 + i});
             movement(i, "60", QDate(2024, 6, 10), QDate(2024, 6, 20), "C34.1", {}, 1000 + i);
         },
         1, pairOf("st19.038", "0")},
        {"delivery after a pregnancy pathology", "0",
         [](int i) {
             movement(i, "102", QDate(2024, 6, 1), QDate(2024, 6, 6), "O36.4");
             movement(i, "102", QDate(2024, 6, 10), QDate(2024, 6, 15), "O80.0");
         },
         2, pairOf("st02.003", "st02.001")},
    };
    for (const Case& c : cases) {
        const int indef = newCase(c.stored, "0", c.sex);
        c.movements(indef);
        EXPECT_EQ(save(indef), c.expected) << c.name;
    }
}

TEST_F(CardGrouping, PeriodOfTheLastDischargeAndTypedKsg)
{
    struct Case {
        const char* name;
        QDate out;
        bool typed;
        KsgPair expected;
    } cases[] = {
        {"2016: no grouper", QDate(2016, 5, 1), false, pairOf("st99.001", "st99.002")},
        {"2025: no grouper", QDate(2025, 1, 1), false, pairOf("st99.001", "st99.002")},
        {"last day of 2024", QDate(2024, 12, 31), false, pairOf("st04.001", "0")},
        {"typed in 2020: kept, second box taken", QDate(2020, 5, 5), true, pairOf("st99.001", "st09.001")},
        {"typed in 2016: second box taken", QDate(2016, 5, 5), true, pairOf("st99.001", "st09.001")},
        {"typed in 2024: grouped anyway", QDate(2024, 5, 5), true, pairOf("st04.001", "0")},
    };
    for (const Case& c : cases) {
        const int indef = newCase("st99.001", "st99.002");
        movement(indef, "40", c.out.addDays(-5), c.out, "K80.1");
        EXPECT_EQ(save(indef, {c.typed, QStringLiteral("st09.001")}), c.expected) << c.name;
    }
}

TEST_F(CardGrouping, DischargeDateOfTheLastMovementRow)
{
    // The movements of the card are ordered by admission: the last row is
    // the latest admission, whatever the discharges.
    int indef = newCase("0", "0");
    movement(indef, "40", QDate(2023, 12, 1), QDate(2024, 1, 5), "K80.1");
    movement(indef, "12", QDate(2023, 12, 20), QDate(2023, 12, 31), "K80.1");
    openCard(indef);
    EXPECT_EQ(lastDischargeDate(dm->sets.qpacmov), QDate(2023, 12, 31));
    EXPECT_EQ(dm->sets.qpacmov.recNo(), 0);

    indef = newCase("0", "0");
    movement(indef, "40", QDate(2024, 1, 1), QDate(), "K80.1");
    openCard(indef);
    EXPECT_FALSE(lastDischargeDate(dm->sets.qpacmov).isValid());

    indef = newCase("0", "0");
    openCard(indef);
    EXPECT_FALSE(lastDischargeDate(dm->sets.qpacmov).isValid());
}

TEST_F(CardGrouping, RuleTablesAreReadOnceAndAgainAfterTheReferenceDataChanged)
{
    const int before = newCase("0", "0");
    movement(before, "40", QDate(2024, 5, 1), QDate(2024, 5, 10), "K81.0");
    EXPECT_EQ(save(before), pairOf("0", "0")); // no rule for K81.0 yet

    // A rule that arrives while the program runs counts once the reference
    // data is known to have changed (an import, a script, the reference book).
    rule("st04.005", "K81.0");
    m_db->exec("insert into spr_ksg (ksg, kf, ksg_group, date_begin, date_end) values ('st04.005', 1.1, 1, ?, ?)",
              {QDate(2024, 1, 1), QDate(2024, 12, 31)});
    const int after = newCase("0", "0");
    movement(after, "40", QDate(2024, 5, 1), QDate(2024, 5, 10), "K81.0");
    EXPECT_EQ(save(after), pairOf("0", "0")); // the tables of the first save
    dm->referenceData.changed();
    EXPECT_EQ(save(after), pairOf("st04.005", "0"));
}
