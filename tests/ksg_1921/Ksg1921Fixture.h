#pragma once
// An embedded database per suite for the groupers of 2019 to 2021 and their
// walk rules: a case (indef 1, organisation "001") whose movements keep their
// operation, diagnosis and oncology lists under the movement's pk, a few
// grouping rows per case, and the grouper of a period run on a stored row.

#include "support/TestDatabase.h"

#include "ksg/KsgGroupingKernel.h"
#include "ksg/KsgPeriods.h"
#include "ksg/KsgTables.h"
#include "platform/ScriptedUserDialogs.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include <gtest/gtest.h>

#include <initializer_list>
#include <ostream>
#include <memory>
#include <utility>

namespace taven {
inline void PrintTo(const TKsg& k, std::ostream* os)
{
    *os << "(\"" << k.Code.toStdString() << "\", " << k.Kf << ")";
}
} // namespace taven

namespace taven::test {

// One grouping row, written field by field; unset texts are empty.
struct Row {
    QString ksg, mkb, mkb2, mkb3, nomk, sh, frakcii;
    int age = 0, sex = 0, duration = 0;

    explicit Row(const char* k) : ksg(QString::fromLatin1(k)) {}
    Row& Mkb(const char* v) { mkb = QString::fromLatin1(v); return *this; }
    Row& Mkb2(const char* v) { mkb2 = QString::fromLatin1(v); return *this; }
    Row& Mkb3(const char* v) { mkb3 = QString::fromLatin1(v); return *this; }
    Row& Nomk(const char* v) { nomk = QString::fromLatin1(v); return *this; }
    Row& Sh(const char* v) { sh = QString::fromLatin1(v); return *this; }
    Row& Frakcii(const char* v) { frakcii = QString::fromLatin1(v); return *this; }
    Row& Age(int v) { age = v; return *this; }
    Row& Sex(int v) { sex = v; return *this; }
    Row& Duration(int v) { duration = v; return *this; }
};

// A grouper that the tests may prepare without running it.
template <class G>
class Open : public G {
public:
    using G::G;
    using G::prepareRun;
};

// The period of each grouper with a discharge date it serves and its table.
struct PeriodOf {
    KsgPeriod period;
    QDate date;
    const char* table;
    const char* name;
};

inline const PeriodOf kP012019{KsgPeriod::P012019, QDate(2019, 3, 15), ksg_tables::Grouping012019, "KSGClass012019"};
inline const PeriodOf kP012020{KsgPeriod::P012020, QDate(2020, 2, 10), ksg_tables::Grouping012020, "KSGClass012020"};
inline const PeriodOf kP042020{KsgPeriod::P042020, QDate(2020, 11, 10), ksg_tables::Grouping042020, "KSGClass042020"};
inline const PeriodOf kP012021{KsgPeriod::P012021, QDate(2021, 3, 10), ksg_tables::Grouping012021, "KSGClass012021"};
inline const PeriodOf kP072021{KsgPeriod::P072021, QDate(2021, 9, 10), ksg_tables::Grouping072021, "KSGClass072021"};
inline const PeriodOf kAllPeriods[] = {kP012019, kP012020, kP042020, kP012021, kP072021};

// The grouping table that the period's grouper reads for a discharge date.
inline const char* tableOf(const PeriodOf& p, const QDate& date)
{
    return p.period == KsgPeriod::P012019 && date >= QDate(2019, 6, 1) ? ksg_tables::Grouping062019 : p.table;
}

class Ksg1921Db : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        db = new TempDatabase();
        ASSERT_TRUE(db->isValid()) << db->error().toStdString();
    }
    static void TearDownTestSuite()
    {
        delete db;
        db = nullptr;
    }

    void SetUp() override
    {
        ASSERT_NE(db, nullptr);
        reset();
    }

    // Empties every table the tests fill and stores the patient.
    static void reset(QDate birth = QDate(1970, 3, 1), int sex = 1)
    {
        static const char* tables[] = {
            ksg_tables::Grouping012019, ksg_tables::Grouping062019, ksg_tables::Grouping012020,
            ksg_tables::Grouping042020, ksg_tables::Grouping012021, ksg_tables::Grouping072021,
            "SPR_KSG", "SPR_KSG_EXCEPTION", "SPR_KSG_POLITRAVMA", "SPR_KSG_LEK", "PACIENT", "PACMOV",
            "OPERLIST", "MKB_LIST", "ZNO_LECHENIE", "ZNO_LEK_PR"};
        for (const char* t : tables)
            db->exec(QStringLiteral("delete from %1").arg(QString::fromLatin1(t)));
        db->exec("insert into pacient (lpu, indef, bdate, sex) values ('001', 1, ?, ?)", {birth, sex});
    }

    static void rule(const char* table, const Row& r)
    {
        // Criteria a rule does not use hold the empty text, not a null.
        auto text = [](const QString& t) { return t.isNull() ? QStringLiteral("") : t; };
        db->exec(QStringLiteral("insert into %1 (ksg, mkb, mkb2, mkb3, nomk_id, sh, age, sex, "
                                "duration_of_treatment, frakcii) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                     .arg(QString::fromLatin1(table)),
                 {text(r.ksg), text(r.mkb), text(r.mkb2), text(r.mkb3), text(r.nomk), text(r.sh), r.age, r.sex,
                  r.duration, text(r.frakcii)});
    }
    static void rules(const char* table, std::initializer_list<Row> rows)
    {
        for (const Row& r : rows)
            rule(table, r);
    }
    static void kf(const char* ksg, double value, QDate from = QDate(2019, 1, 1), QDate to = QDate(2021, 12, 31),
                   int group = 1)
    {
        db->exec("insert into spr_ksg (ksg, kf, ksg_group, date_begin, date_end) values (?, ?, ?, ?, ?)",
                 {ksg, value, group, from, to});
    }

    // A movement of the case; its lists are keyed by its pk.
    static void movement(int pk, const char* prof, QDate in, QDate out, const char* mkb, const char* sh = "")
    {
        db->exec("insert into pacmov (lpu, indef, pk, prof, date_in, date_out, mkb, kdfact, sh, oper_list_id, "
                 "mkb_list_id, onk_sl_list) values ('001', 1, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                 {pk, prof, in, out, mkb, int(in.daysTo(out)), sh, pk, pk, pk});
    }
    // The movement to group: pk 1, profile 40, five days up to the date.
    static void stay(const QDate& out, const char* mkb, const char* sh = "")
    {
        movement(1, "40", out.addDays(-5), out, mkb, sh);
    }
    static void operations(int pk, std::initializer_list<const char*> codes)
    {
        for (const char* c : codes)
            db->exec("insert into operlist (id, nomk_id) values (?, ?)", {pk, c});
    }
    static void extras(int pk, std::initializer_list<const char*> codes)
    {
        for (const char* c : codes)
            db->exec("insert into mkb_list (id, mkb) values (?, ?)", {pk, c});
    }
    static void drug(int pk, const char* regnum, const char* scheme = "")
    {
        db->exec("insert into zno_lek_pr (id_poly, regnum, code_sh) values (?, ?, ?)", {pk, regnum, scheme});
    }
    static void polytrauma(const char* mkb, int region)
    {
        db->exec("insert into spr_ksg_politravma (mkb, obl) values (?, ?)", {mkb, region});
    }
    static void lek(int id, int count, const char* ksg)
    {
        db->exec("insert into spr_ksg_lek (id_lek, kol_vo, ksg) values (?, ?, ?)", {id, count, ksg});
    }

    // The movement as the caller's movement query shows it.
    static KsgMovement movementRow(int pk)
    {
        QSqlQuery q(db->db());
        q.prepare("select * from pacmov where pk = ?");
        q.bindValue(0, pk);
        EXPECT_TRUE(q.exec() && q.next()) << "no movement " << pk;
        return KsgMovement::fromRecord(q.record());
    }

    KsgEnvironment environment() { return KsgEnvironment(db->db(), &dialogs); }

    // The period's grouper made by the factory and run on movement pk.
    std::unique_ptr<KsgGrouper> run(const PeriodOf& p, QDate date = {}, int pk = 1, int sex = 1)
    {
        auto g = createGrouper(p.period, environment(), {QStringLiteral("001"), 1}, date.isValid() ? date : p.date,
                               sex);
        EXPECT_NE(g, nullptr) << p.name;
        if (!g)
            return g;
        g->setMovement(movementRow(pk));
        g->Execute();
        return g;
    }

    // A grouper of class G with its steps open, prepared on movement pk.
    template <class G>
    std::unique_ptr<Open<G>> open(const PeriodOf& p, int pk = 1)
    {
        auto g = std::make_unique<Open<G>>(environment(), CaseKey{QStringLiteral("001"), 1}, p.date, 1);
        g->setMovement(movementRow(pk));
        g->prepareRun();
        return g;
    }

    static TempDatabase* db;
    ScriptedUserDialogs dialogs;
};

inline TempDatabase* Ksg1921Db::db = nullptr;

} // namespace taven::test
