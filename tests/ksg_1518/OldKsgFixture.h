#pragma once
// A database for the groupers of 2015 to 2018 and before: one per suite, every
// test's rows rolled back at its end. Helpers write the case, its lists and
// the reference rows one line each, as the rule tables hold them (empty text,
// not null, in criteria a rule does not use).

#include "support/TestDatabase.h"

#include "ksg/KsgGrouper.h"
#include "ksg/KsgPeriods.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace taven {
inline void PrintTo(const TKsg& ksg, std::ostream* os)
{
    *os << "(" << ksg.Code.toStdString() << ", " << ksg.Kf << ")";
}
} // namespace taven

namespace taven::test {

// A row of a grouping table of 2017 or 2018.
struct GroupingRow {
    const char* ksg;
    const char* mkb = "";
    const char* mkb2 = "";
    const char* nomk = "";
    const char* sh = "";
    int age = 0;
    int sex = 0;
    int dur = 0;
};

class OldKsgDatabase : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        db = new TempDatabase();
    }
    static void TearDownTestSuite()
    {
        delete db;
        db = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(db->isValid()) << db->error().toStdString();
        found.clear();
    }
    void TearDown() override
    {
        db->connection().rollbackRestart();
    }

    static void patient(int indef, const QDate& birth, int sex = 1)
    {
        db->exec("insert into pacient (lpu, indef, bdate, sex) values ('001', ?, ?, ?)", {indef, birth, sex});
    }
    // A movement of the case; its bed days default to its length. Gives its key.
    static int movement(int indef, const char* prof, const QDate& in, const QDate& out, const char* mkb,
                        int operList = 0, int mkbList = 0, const char* sh = "", QVariant kdfact = QVariant())
    {
        static int pk = 1000;
        ++pk;
        if (!kdfact.isValid() && out.isValid())
            kdfact = int(in.daysTo(out));
        auto key = [](int id) { return id ? QVariant(id) : QVariant(QMetaType::fromType<int>()); };
        db->exec("insert into pacmov (lpu, indef, pk, prof, date_in, date_out, mkb, kdfact, sh, oper_list_id, "
                 "mkb_list_id) values ('001', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                 {indef, pk, prof, in, out.isValid() ? QVariant(out) : QVariant(QMetaType::fromType<QDate>()), mkb,
                  kdfact, sh, key(operList), key(mkbList)});
        return pk;
    }
    static void operations(int list, std::initializer_list<const char*> codes)
    {
        for (const char* code : codes)
            db->exec("insert into operlist (id, nomk_id) values (?, ?)", {list, code});
    }
    static void diagnoses(int list, std::initializer_list<const char*> codes)
    {
        for (const char* code : codes)
            db->exec("insert into mkb_list (id, mkb) values (?, ?)", {list, code});
    }
    static void rule(const char* table, const GroupingRow& r)
    {
        db->exec(QStringLiteral("insert into %1 (ksg, mkb, mkb2, mkb3, nomk_id, sh, age, sex, duration_of_treatment, "
                                "frakcii) values (?, ?, ?, '', ?, ?, ?, ?, ?, '')")
                     .arg(QLatin1String(table)),
                 {r.ksg, r.mkb, r.mkb2, r.nomk, r.sh, r.age, r.sex, r.dur});
    }
    static void rules(std::initializer_list<const char*> tables, std::initializer_list<GroupingRow> rows)
    {
        for (const char* table : tables)
            for (const GroupingRow& r : rows)
                rule(table, r);
    }
    static void kf(const char* ksg, double value, const QDate& from = QDate(2010, 1, 1),
                   const QDate& to = QDate(2019, 12, 31), int group = 1)
    {
        db->exec("insert into spr_ksg (ksg, kf, ksg_group, date_begin, date_end) values (?, ?, ?, ?, ?)",
                 {ksg, value, group, from, to});
    }
    static void exception(const char* ksg, const char* partner, const QDate& from = QDate(2010, 1, 1),
                          const QDate& to = QDate(2019, 12, 31))
    {
        db->exec("insert into spr_ksg_exception (ksg_mkb, ksg_nomk, date_begin, date_end) values (?, ?, ?, ?)",
                 {ksg, partner, from, to});
    }
    static void polytrauma(const char* mkb, int obl)
    {
        db->exec("insert into spr_ksg_politravma (mkb, obl) values (?, ?)", {mkb, obl});
    }

    // The movement as the caller's movement query shows it.
    static KsgMovement movementRow(int pk)
    {
        QSqlQuery q(db->db());
        q.prepare("select * from pacmov where pk = ?");
        q.bindValue(0, pk);
        EXPECT_TRUE(q.exec() && q.next());
        return KsgMovement::fromRecord(q.record());
    }

    // The grouper of the period, run on the case (and on the movement pk for
    // the per-movement periods).
    static std::unique_ptr<KsgGrouper> run(KsgPeriod period, int indef, const QDate& date, int pk = 0, int sex = 1)
    {
        auto grouper = createGrouper(period, KsgEnvironment(db->db()), {QStringLiteral("001"), indef}, date, sex);
        EXPECT_NE(grouper, nullptr) << grouperClassName(period);
        if (!grouper)
            return grouper;
        if (pk)
            grouper->setMovement(movementRow(pk));
        grouper->Execute();
        found = grouper->FoundCodes();
        return grouper;
    }
    // The KSG codes the last run found, each as "'code',".
    static inline QStringList found;
    static QString foundText()
    {
        QString text;
        for (const QString& code : found)
            text += QLatin1Char('\'') + code + QStringLiteral("',");
        return text;
    }

    static QString group(KsgPeriod period, int indef, const QDate& date, int pk = 0, int sex = 1)
    {
        auto grouper = run(period, indef, date, pk, sex);
        return grouper ? grouper->GetKSG() : QString();
    }

    static TempDatabase* db;
};

inline TempDatabase* OldKsgDatabase::db = nullptr;

} // namespace taven::test
