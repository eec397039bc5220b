/*
 * Fixture for trying KsgCaseWalk on cases written into a temporary database per test and rolled
 * back afterwards. WalkDb writes cases, movements, operation and diagnosis lists, coefficients,
 * excluded ranges and grouping rules, and runs the walk either with the real groupers of a period
 * or through scriptedFactory. ScriptedGrouper takes its KSG from a GrouperScript keyed by the
 * movement's diagnosis and records the diagnoses and dates it was given. Because one script is
 * shared by reference across every grouper a walk makes, a test reads the whole order of grouping
 * from it after the run.
 */
#pragma once
// A database for the movement walk: cases with their movements, lists and
// reference rows written per test and rolled back after it; and a scripted
// grouper that gives each movement the KSG the test names for its
// diagnosis, so that the walk's own rules can be tried for any period.

#include "support/TestDatabase.h"

#include "ksg/KsgClasses.h"
#include "ksg/KsgError.h"
#include "ksg/Walk.h"

#include <QHash>
#include <QSqlRecord>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <utility>

// Lets gtest print a failing QString comparison as its text in quotes.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace taven::test {

using KsgPair = std::pair<QString, QString>;

inline KsgPair pairOf(const char* ksg, const char* ksg2)
{
    return {QString::fromLatin1(ksg), QString::fromLatin1(ksg2)};
}

// Prints a KsgPair as "(ksg, ksg2)" in test messages.
inline std::ostream& operator<<(std::ostream& os, const KsgPair& p)
{
    return os << "(" << p.first.toStdString() << ", " << p.second.toStdString() << ")";
}

// What the scripted groupers give and what they saw.
struct GrouperScript {
    // Keys are the trimmed diagnosis as Execute reads it; a diagnosis not listed gives "0".
    QHash<QString, QString> ksgByMkb; // KSG of a movement by its diagnosis; "0" for others
    // What Execute gives when the grouper has no movement set.
    QString wholeStayKsg = QStringLiteral("0");
    QString obstetric = QStringLiteral("0");
    bool obstetricFails = false;      // GetObstetricKsg2 cannot read the case
    // Appended by every Execute that has a movement, so it records the walk's order across all
    // groupers.
    QStringList visited;              // diagnoses in the order grouped
    // Appended once per grouper the walk makes, by the constructor.
    QList<QDate> dates;               // dates the groupers were made with
};

class ScriptedGrouper : public KsgGrouper {
public:
    ScriptedGrouper(const KsgEnvironment& env, KsgPeriod period, const CaseKey& key, const QDate& date, int sex,
                    GrouperScript& script)
        : KsgGrouper(env, key, date, sex), m_period(period), m_script(script)
    {
        m_script.dates << date;
    }

    // Without a movement the grouper stands for the whole stay; with one it trims the stored
    // diagnosis and profile, records the diagnosis and looks it up in the script. The coefficient
    // is always 0.
    void Execute() override
    {
        if (!m_hasMovement) {
            m_result = TKsg(m_script.wholeStayKsg, 0);
            return;
        }
        m_mkb = ksg::rtrimmed(m_movement.mkb.toString());
        // The diagnosis class is the first letter, or empty for an empty diagnosis.
        m_mkbClass = m_mkb.left(1);
        m_movProf = ksg::rtrimmed(m_movement.prof.toString());
        m_script.visited << m_mkb;
        m_result = TKsg(m_script.ksgByMkb.value(m_mkb, QStringLiteral("0")), 0);
    }
    QString GetObstetricKsg2() override
    {
        if (m_script.obstetricFails)
            throw KsgDataError(QStringLiteral("case unreadable"));
        return m_script.obstetric;
    }
    bool SetKSG(const QString& code) override
    {
        // Accepts a code only for periods from P012020 to P072021 in the enum's order; otherwise
        // it returns false and leaves the result as it was.
        if (m_period < KsgPeriod::P012020 || m_period > KsgPeriod::P072021)
            return false;
        m_result.Code = code;
        return true;
    }

private:
    KsgPeriod m_period;
    // Held by reference, so the script must outlive every grouper the factory makes.
    GrouperScript& m_script;
};

// Further columns of a movement.
struct More {
    QVariant m_sh, m_operList, m_mkbList, m_onk, m_kdfact;
    // A null QVariant of type QString, so mesl is written as a typed NULL unless set.
    QVariant m_mesl = QVariant(QMetaType::fromType<QString>());
    QString m_lpu = QStringLiteral("001");

    More& sh(const char* v) { m_sh = QString::fromLatin1(v); return *this; }
    More& operList(int v) { m_operList = v; return *this; }
    More& mkbList(int v) { m_mkbList = v; return *this; }
    More& onk(int v) { m_onk = v; return *this; }
    More& mesl(const char* v) { m_mesl = QString::fromLatin1(v); return *this; }
    More& lpu(const char* v) { m_lpu = QString::fromLatin1(v); return *this; }
    More& kdfact(int v) { m_kdfact = v; return *this; }
};

class WalkDb : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        m_db = std::make_unique<TempDatabase>();
        ASSERT_TRUE(m_db->isValid()) << m_db->error().toStdString();
    }
    static void TearDownTestSuite() { m_db.reset(); }
    // Each test's writes are rolled back, so the tests share one database without seeing each
    // other's rows; m_indef and m_pk keep growing across tests.
    void TearDown() override { m_db->connection().rollbackRestart(); }

    static void exec(const char* sql, const QVariantList& values = {}) { m_db->exec(QString::fromUtf8(sql), values); }

    // A case of organisation 001 with its stored KSG and KSG2.
    static int newCase(const char* ksg = "0", const char* ksg2 = "0", int sex = 1, QDate birth = QDate(1970, 3, 1))
    {
        // Case numbers come from a counter shared by all tests.
        const int indef = ++m_indef;
        exec("insert into pacient (lpu, indef, sex, bdate, ksg, ksg2) values ('001', ?, ?, ?, ?, ?)",
             {indef, sex, birth, QString::fromLatin1(ksg), QString::fromLatin1(ksg2)});
        return indef;
    }

    static void movement(int indef, const char* prof, QDate in, QDate out, const char* mkb, const More& m = More())
    {
        // kdfact defaults to the days from in to out: 1 to 10 November gives 9. An invalid out is
        // written as a typed NULL date.
        exec("insert into pacmov (lpu, indef, pk, prof, date_in, date_out, mkb, mesl, kdfact, sh, oper_list_id, "
             "mkb_list_id, onk_sl_list) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
             {m.m_lpu, indef, ++m_pk, QString::fromLatin1(prof), in,
              out.isValid() ? QVariant(out) : QVariant(QMetaType::fromType<QDate>()), QString::fromLatin1(mkb),
              m.m_mesl, m.m_kdfact.isValid() ? m.m_kdfact : QVariant(int(in.daysTo(out))), m.m_sh, m.m_operList,
              m.m_mkbList, m.m_onk});
    }
    static void operation(int list, const char* nomk)
    {
        exec("insert into operlist (id, nomk_id) values (?, ?)", {list, QString::fromLatin1(nomk)});
    }
    static void extraDiagnosis(int list, const char* mkb)
    {
        exec("insert into mkb_list (id, mkb) values (?, ?)", {list, QString::fromLatin1(mkb)});
    }
    static void kf(const char* ksg, double value, int group = 1, QDate from = QDate(2015, 1, 1),
                   QDate to = QDate(2025, 12, 31))
    {
        // The default validity spans 2015 to 2025, so a row covers every period unless a test
        // narrows it.
        exec("insert into spr_ksg (ksg, kf, ksg_group, date_begin, date_end) values (?, ?, ?, ?, ?)",
             {QString::fromLatin1(ksg), value, group, from, to});
    }
    static void excludedRange(const char* from, const char* to)
    {
        exec("insert into spr_mkb_iskl (mkb_ot, mkb_do) values (?, ?)",
             {QString::fromLatin1(from), QString::fromLatin1(to)});
    }
    // A grouping rule of a period's table (the name from ksg/KsgTables.h).
    static void rule(const char* table, const char* ksg, const char* mkb, const char* nomk = "", const char* sh = "",
                     int age = 0, const char* mkb3 = "")
    {
        // The table name is spliced into the SQL text; every other value is bound, and empty
        // strings and age 0 are written as they are.
        m_db->exec(QStringLiteral("insert into %1 (ksg, mkb, nomk_id, sh, age, mkb3) values (?, ?, ?, ?, ?, ?)")
                      .arg(QString::fromLatin1(table)),
                  {QString::fromLatin1(ksg), QString::fromLatin1(mkb), QString::fromLatin1(nomk),
                   QString::fromLatin1(sh), age, QString::fromLatin1(mkb3)});
    }

    static KsgEnvironment environment() { return KsgEnvironment(m_db->db()); }

    // The walk with the real groupers of the period.
    static KsgPair regroup(int indef, const QDate& date, KsgPeriod period, const char* ksg = "0",
                           const char* ksg2 = "0", KsgWalkCaller caller = KsgWalkCaller::Batch, int sex = 1)
    {
        KsgPair p = pairOf(ksg, ksg2);
        // The walk is given the stored pair ksg and ksg2 and the pair's two strings are returned
        // after RegroupCaseKsg has run.
        KsgCaseWalk(environment(), caller).RegroupCaseKsg({{QStringLiteral("001"), indef}, sex}, date, period, p.first,
                                                           p.second);
        return p;
    }

    // Scripted groupers for every period but None.
    static KsgGrouperFactory scriptedFactory(GrouperScript& script)
    {
        // KsgPeriod::None gets no grouper; every other period gets a ScriptedGrouper bound to the
        // one script captured by reference.
        return [&script](KsgPeriod p, const KsgEnvironment& env, const CaseKey& key, const QDate& d,
                         int sex) -> std::unique_ptr<KsgGrouper> {
            if (p == KsgPeriod::None)
                return nullptr;
            return std::make_unique<ScriptedGrouper>(env, p, key, d, sex, script);
        };
    }

    // The walk with scripted groupers.
    static KsgPair regroupScripted(GrouperScript& script, int indef, const QDate& date, KsgPeriod period,
                                   const char* ksg = "0", const char* ksg2 = "0",
                                   KsgWalkCaller caller = KsgWalkCaller::Batch)
    {
        KsgPair p = pairOf(ksg, ksg2);
        KsgCaseWalk(environment(), caller, scriptedFactory(script))
            .RegroupCaseKsg({{QStringLiteral("001"), indef}, 1}, date, period, p.first, p.second);
        return p;
    }

    static inline std::unique_ptr<TempDatabase> m_db;
    static inline int m_indef = 0;
    static inline int m_pk = 0;
};

inline const char* callerName(KsgWalkCaller c)
{
    // Any caller other than Batch is labelled "card".
    return c == KsgWalkCaller::Batch ? "batch" : "card";
}

} // namespace taven::test
