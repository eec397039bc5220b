#pragma once
// A new database per test with the working organisation 001 open, the data
// module on it and scripted dialogs; helpers to seed rows and to open a
// reference book in a mode.

#include "data/DM.h"
#include "data/Sprav.h"
#include "platform/ProgramState.h"
#include "platform/ScriptedUserDialogs.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <memory>

namespace taven::test {

class SpravTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(db.isValid()) << db.error().toStdString();
        dm = std::make_unique<TDM>(db.connection(), dialogs);
        ProgramState& s = state();
        s.ValidMesOnly = true;
        s.ProgramDir = db.folder() + QStringLiteral("/");
        exec("insert into KKAT (KAT, NAME, K) values (1, 'Первый уровень', 1.1)");
        exec("insert into KKAT (KAT, NAME, K) values (2, 'Второй уровень', 2.6)");
        exec("insert into LPU_ALL (LPU, LPU_RANG, FULLNAME, SHORTNAME, KK, K_ST10) values"
             " ('001', 1, 'Больница номер один', 'Больница 1', 1.1, 1.05)");
        exec("insert into LPU_ALL (LPU, LPU_RANG, SHORTNAME) values ('125', 2, 'Больница 125')");
        openWorking();
    }

    void TearDown() override { dm.reset(); }

    void exec(const QString& sql, const QVariantList& values = {}) { db.exec(sql, values); }
    void exec(const char* sql, const QVariantList& values = {}) { exec(QString::fromUtf8(sql), values); }
    QVariant scalar(const QString& sql, const QVariantList& values = {}) { return db.scalar(sql, values); }
    QVariant scalar(const char* sql, const QVariantList& values = {}) { return scalar(QString::fromUtf8(sql), values); }

    void openWorking()
    {
        Dataset& work = dm->sets.LPUWork;
        work.close();
        work.setParam(QStringLiteral("Lpu"), QStringLiteral("001"));
        work.open();
    }

    // The current case with one movement (profile, discharge date, kind of
    // high-tech care, diagnosis).
    void openMovement(const QString& prof, const QDate& out, const QString& vid = {}, const QString& mkb = {})
    {
        exec("insert into PACIENT (LPU, INDEF, SUR_NAME, DIRECT) values ('001', 1, 'Иванов', 0)");
        exec("insert into PACMOV (LPU, INDEF, PK, PROF, DATE_IN, DATE_OUT, VID_HMP, MKB) values"
             " ('001', 1, 1, ?, ?, ?, ?, ?)",
             {prof, out.addDays(-5), out, vid.isEmpty() ? QVariant() : QVariant(vid),
              mkb.isEmpty() ? QVariant() : QVariant(mkb)});
        Dataset& p = dm->sets.qPacient;
        p.close();
        p.setSql(QStringLiteral("select * from PACIENT where INDEF = 1"));
        p.open();
        dm->sets.qpacmov.open();
    }

    SpravOptions options(const QDate& date = QDate()) const
    {
        SpravOptions o;
        o.date = date;
        o.today = today;
        o.programDir = db.folder();
        return o;
    }

    // The book in a mode given by its number, as callers have always used it.
    std::unique_ptr<SpravBook> open(int mode, const QDate& date = QDate())
    {
        auto book = std::make_unique<SpravBook>(*dm, dialogs, SpravMode(mode), options(date));
        book->setUp();
        return book;
    }

    // The code a pick hands back; "<refused>" when the form stays open.
    static QString pickedCode(SpravBook& book, SpravBook::PickBy by = SpravBook::PickBy::DoubleClick)
    {
        const std::optional<SpravPick> pick = book.pick(by);
        return pick ? pick->code : QStringLiteral("<refused>");
    }

    // Moves the book's list to the row whose field holds the value.
    static void go(SpravBook& book, const char* field, const QVariant& value)
    {
        ASSERT_NE(book.dataset(), nullptr);
        ASSERT_TRUE(book.dataset()->locate(QString::fromUtf8(field), value)) << field;
    }

    TempDatabase db;
    ScriptedUserDialogs dialogs;
    std::unique_ptr<TDM> dm;
    QDate today{2025, 6, 15};
};

}  // namespace taven::test
