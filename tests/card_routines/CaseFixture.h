/*
 * Sets up one temporary database for a test suite, fills it with reference rows and commits them,
 * so the per-test rollback in TearDown removes only what a test adds. Each test builds its own
 * data module, card datasets and CaseRoutines on the shared connection, all using fixed validation
 * settings and scripted user dialogs. Helpers insert a case into PACIENT and its movements into
 * PACMOV, open the card or batch datasets on that case, and read movement columns back in
 * insertion order. Free functions build a valid case row and movement rows to feed these helpers.
 */
#pragma once
// A small database for the case routines: the reference rows the checks
// look up (committed once per suite) and helpers that store a case, its
// movements and its out-of-region row (rolled back after each test).

#include "card/CaseRoutines.h"
#include "data/DM.h"
#include "data/Dataset.h"
#include "data/TDMDatasets.h"
#include "platform/ProgramState.h"
#include "platform/ScriptedUserDialogs.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QStringList>
#include <QVariantMap>

#include <memory>

namespace taven::test {

// Arguments are in day, month, year order, while QDate takes the year first. For example, d(10, 3,
// 2024) is 10 March 2024.
inline QDate d(int day, int month, int year) { return QDate(year, month, day); }

class CaseRoutinesDb : public ::testing::Test {
protected:
    // Runs once per suite. If the database is invalid, ASSERT returns early and the references are
    // never seeded.
    static void SetUpTestSuite()
    {
        m_db = std::make_unique<TempDatabase>();
        ASSERT_TRUE(m_db->isValid()) << m_db->error().toStdString();
        seedReferences();
        // Committing here keeps the reference rows after each test's rollback.
        m_db->connection().commitRestart();
    }
    static void TearDownTestSuite() { m_db.reset(); }

    void SetUp() override
    {
        // Fails each test when the suite's database could not be set up.
        ASSERT_TRUE(m_db && m_db->isValid());
        // The data module and routines use this test's `dialogs`, so messages can be read back per
        // test.
        dm = std::make_unique<TDM>(m_db->connection(), dialogs);
        sets = std::make_unique<TDMDatasets>(*dm);
        // The program state is global and outlives a test, so its flags are set again before each
        // test.
        state().BatchRunning = false;
        state().DuplicateCheckMode = 1;
        ValidationSettings s;
        s.lpuDirectRefused = QStringLiteral("033");
        s.lpuDirectRefused6 = QStringList{QStringLiteral("229"), QStringLiteral("232"), QStringLiteral("258")};
        // The same duplicate-check mode is set in the settings and in the global state.
        s.duplicateCheckMode = 1;
        routines = std::make_unique<CaseRoutines>(*dm, dialogs, s);
    }

    void TearDown() override
    {
        // Objects are destroyed in reverse order of creation. Everything built on the connection
        // is gone before the rollback.
        routines.reset();
        sets.reset();
        dm.reset();
        m_db->connection().rollbackRestart();
        state().BatchRunning = false;
    }

    static void exec(const QString& sql, const QVariantList& values = {}) { m_db->exec(sql, values); }
    static void exec(const char* sql, const QVariantList& values = {}) { exec(QString::fromUtf8(sql), values); }
    static QVariant scalar(const char* sql, const QVariantList& values = {})
    {
        return m_db->scalar(QString::fromUtf8(sql), values);
    }

    // Builds one INSERT from a column-to-value map. QVariantMap iterates its keys in sorted order,
    // and names, marks and values are appended in the same pass, so they stay aligned.
    static void insertRow(const char* table, const QVariantMap& fields)
    {
        QStringList names, marks;
        QVariantList values;
        for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
            names << it.key();
            marks << QStringLiteral("?");
            values << it.value();
        }
        exec(QStringLiteral("insert into %1 (%2) values (%3)")
                 .arg(QString::fromLatin1(table), names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
             values);
    }

    // Reference rows that the case checks look up, such as payment type, sex, insurer, profiles,
    // diagnoses, KSG and the organisations 001, 033 and 229.
    static void seedReferences()
    {
        exec("insert into PAY_TYPE (PAYTYPE_ID) values (1)");
        for (int i : {1, 2})
            exec("insert into ANONYM (ANONYM_ID) values (?)", {i});
        for (int i : {1, 2})
            exec("insert into SEX (SEX_ID) values (?)", {i});
        for (int i : {1, 2, 3, 4, 5, 6})
            exec("insert into INSUR_C (INSURID) values (?)", {i});
        exec("insert into SOCIUM (SOCIUM_ID) values (1)");
        exec("insert into COMPANY (COMPANY_ID, COMPANY_NAME) values (1, 'СМО')");
        exec("insert into DELIVERY (DELIVERY_ID) values (1)");
        exec("insert into HOSPIT (HOSPIT_ID) values (1)");
        for (int i : {1, 2, 3})
            exec("insert into DIRECT (DIRECT_ID) values (?)", {i});
        for (const char* p : {"12", "14", "31", "40", "90", "99", "110", "111"})
            exec("insert into PROF_ALL (PROF) values (?)", {QString::fromLatin1(p)});
        for (const char* m : {"J18.9", "C50.1", "D46.2", "I21.0"})
            exec("insert into SUBITEMSMKB (MKB) values (?)", {QString::fromLatin1(m)});
        // Two KSG rows with different validity ranges. Only the first covers dates after 7 Mar
        // 2019.
        exec("insert into SPR_KSG (KSG, DATE_BEGIN, DATE_END) values ('st12.001', ?, ?)", {d(1, 1, 2000), d(31, 12, 2030)});
        exec("insert into SPR_KSG (KSG, DATE_BEGIN, DATE_END) values ('st12.002', ?, ?)", {d(1, 1, 2018), d(7, 3, 2019)});
        exec("insert into V021_SPEC (COD_SPEC) values (76)");
        for (const char* l : {"001", "033", "229"})
            exec("insert into LPU_ALL (LPU, TYPE1) values (?, 1)", {QString::fromLatin1(l)});
    }

    // Draws the next case key from the database's GET_PACIENT_INDEF.
    static int newIndef() { return scalar("select PACIENT_INDEF from GET_PACIENT_INDEF").toInt(); }

    // A case row of organisation 001 with the given columns.
    static int insertCase(QVariantMap fields)
    {
        // INDEF is always the freshly drawn key, even if `fields` already holds one. LPU defaults
        // to 001 unless given.
        const int indef = newIndef();
        fields.insert(QStringLiteral("INDEF"), indef);
        if (!fields.contains(QStringLiteral("LPU")))
            fields.insert(QStringLiteral("LPU"), QStringLiteral("001"));
        insertRow("PACIENT", fields);
        return indef;
    }

    // A movement; the key is numbered in the order of insertion.
    static void insertMovement(int indef, QVariantMap fields)
    {
        fields.insert(QStringLiteral("INDEF"), indef);
        if (!fields.contains(QStringLiteral("LPU")))
            fields.insert(QStringLiteral("LPU"), QStringLiteral("001"));
        // The key is pre-incremented, so the first movement gets 1. The static counter is never
        // reset, so keys keep growing across the suite's tests and "order by PK" follows insertion
        // order.
        fields.insert(QStringLiteral("PK"), ++m_pk);
        insertRow("PACMOV", fields);
    }

    static QVariantMap movement(const char* prof, const QDate& in, const QDate& out, QVariantMap more = {})
    {
        more.insert(QStringLiteral("PROF"), QString::fromLatin1(prof));
        more.insert(QStringLiteral("DATE_IN"), in);
        // An invalid `out` date leaves DATE_OUT unset, which gives an open movement.
        if (out.isValid())
            more.insert(QStringLiteral("DATE_OUT"), out);
        return more;
    }

    // The card's datasets on one case.
    CaseDatasets openCard(int indef)
    {
        // Opens the card's set of datasets on the case.
        return openCase(cardCaseDatasets(*sets), indef);
    }
    // The batch twins on one case.
    CaseDatasets openBatch(int indef)
    {
        return openCase(batchCaseDatasets(*sets), indef);
    }
    // Takes the datasets by value, points PACIENT at the one case through a bound parameter, and
    // opens it before the movement and out-of-region datasets.
    static CaseDatasets openCase(CaseDatasets c, int indef)
    {
        c.pacient.close();
        c.pacient.setSql(QStringLiteral("select * from PACIENT where INDEF = :indef"));
        c.pacient.setParam(QStringLiteral("indef"), indef);
        c.pacient.open();
        c.pacmov.open();
        c.pacino.open();
        return c;
    }

    // Movement columns of a case in the order of insertion.
    static QVariantList movementColumn(int indef, const char* column)
    {
        // Reads with a plain query on the raw database rather than through the data module's
        // datasets.
        QSqlQuery q(m_db->db());
        q.prepare(QStringLiteral("select %1 from PACMOV where INDEF = ? order by PK").arg(QString::fromLatin1(column)));
        q.addBindValue(indef);
        q.exec();
        QVariantList out;
        while (q.next())
            out << q.value(0);
        return out;
    }

    // Shared by every test of the suite: the database lives from SetUpTestSuite to
    // TearDownTestSuite.
    static inline std::unique_ptr<TempDatabase> m_db;
    static inline int m_pk = 0;
    // Created anew for each test, so messages never carry over from one test to the next.
    ScriptedUserDialogs dialogs;
    std::unique_ptr<TDM> dm;
    std::unique_ptr<TDMDatasets> sets;
    std::unique_ptr<CaseRoutines> routines;
};

// A case row of status 1 that passes validation under the rules before 2020
// with movements such as movementRow() makes.
inline QVariantMap validCaseRow(const QString& nib)
{
    // The fields a PACIENT insert needs for a status-1 case. OUT_MES 1201001 is the MES that
    // `movementRow` gives profile "12", and KSG st12.001 is valid on OUT_DATE.
    return {
        {"NIB", nib}, {"SUR_NAME", QStringLiteral("Иванов")},
        {"FIRST_NAME", QStringLiteral("Иван")}, {"LAST_NAME", QStringLiteral("Иванович")},
        {"BDATE", d(10, 5, 1980)}, {"SEX", 1}, {"INSUR_C", 1}, {"SOCIUM", 1}, {"COMPANY", 1}, {"DOCTYPE", 7},
        {"SERIA", QStringLiteral("АБ")}, {"NUMBER", QStringLiteral("1234567890")}, {"DELIVERY", 1}, {"HOSPIT", 1},
        {"DIRECT_ID", 1}, {"KONTING", 1}, {"LPU_HOME", QStringLiteral("001")}, {"LPU_DIRECT", QStringLiteral("001")},
        {"PAYTYPE_ID", 1}, {"ANONYM_ID", 2}, {"EFFECT", 1}, {"OUT_MES", QStringLiteral("1201001")},
        {"KSG", QStringLiteral("st12.001")}, {"OUT_DATE", d(8, 3, 2019)}, {"FORM_POM", 1}, {"PASPORTTYPE", 14},
    };
}

// A movement row of the profile with its MES, diagnosis and no operation.
inline QVariantMap movementRow(const char* prof, const QDate& in, const QDate& out, const char* mkb,
                               QVariantMap more = {})
{
    // The MES is the profile followed by "01001", so profile "12" gets "1201001". OPER is set to
    // 0, which marks the movement as having no operation.
    more.insert("PROF", QString::fromLatin1(prof));
    more.insert("DATE_IN", in);
    more.insert("DATE_OUT", out);
    more.insert("MESL", QString::fromLatin1(prof) + QStringLiteral("01001"));
    more.insert("MKB", QString::fromLatin1(mkb));
    more.insert("OPER", 0);
    return more;
}

// Integers of a column list, null as -1.
inline std::vector<int> ints(const QVariantList& values)
{
    // Nulls map to -1, so a column with gaps can still be compared with one vector literal.
    std::vector<int> out;
    for (const QVariant& v : values)
        out.push_back(v.isNull() ? -1 : v.toInt());
    return out;
}

}  // namespace taven::test
