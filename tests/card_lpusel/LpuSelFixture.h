/*
 * Seeds one temporary database per suite with two organisation levels, six organisations, three
 * insurers and one first name and patronymic, and commits them so that every test starts from the
 * same data. Each test then writes a fresh kv.ini into the database folder (start organisation
 * 001, Lpu_select=0), builds a new TDM over the connection and opens LPUWork on 001. TearDown
 * drops the TDM, rolls back whatever the test left uncommitted and resets the settings object, so
 * anything a test commits it must delete itself. The helpers rewrite settings, reposition the
 * working organisation and read back its code.
 */
#pragma once
// A database with a few organisations, insurers and one case, a settings
// file in its folder, and the data module over it.

#include "data/DM.h"
#include "platform/ProgramState.h"
#include "platform/ScriptedUserDialogs.h"
#include "platform/SettingsIni.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <QFile>

#include <memory>

namespace taven::test {

class LpuSelDb : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        m_db = std::make_unique<TempDatabase>();
        ASSERT_TRUE(m_db->isValid()) << m_db->error().toStdString();
        exec("insert into KKAT (KAT, NAME) values (1, 'Первый уровень')");
        exec("insert into KKAT (KAT, NAME) values (2, 'Второй уровень')");
        // rang is a QVariant so that organisation 002 can be stored with a null level, next to 003
        // with level 0.
        const struct {
            const char* lpu;
            QVariant rang;
            const char* name;
        } lpus[] = {{"001", 1, "Больница 1"}, {"002", QVariant(), "Без уровня"}, {"003", 0, "Нулевой"},
                    {"111", 2, "Сайт"},      {"126", 1, "Дубли"},             {"0A1", 1, "Буквы"}};
        for (const auto& l : lpus)
            exec("insert into LPU_ALL (LPU, LPU_RANG, SHORTNAME) values (?, ?, ?)",
                 {QString::fromLatin1(l.lpu), l.rang, QString::fromUtf8(l.name)});
        exec("insert into COMPANY (COMPANY_ID, COMPANY_NAME) values (1, 'СОГАЗ')");
        exec("insert into COMPANY (COMPANY_ID, COMPANY_NAME) values (2, 'ИНГОССТРАХ')");
        exec("insert into COMPANY (COMPANY_ID, COMPANY_NAME) values (3, 'КАПИТАЛ')");
        exec("insert into FIRSTN (FIRSTNAME, SEX) values ('ИВАН', 'М')");
        exec("insert into LASTN (LASTNAME, SEX) values ('ИВАНОВИЧ', 'М')");
        // The commit keeps the seed data through the rollbackRestart that ends every test.
        m_db->connection().commitRestart();
    }
    static void TearDownTestSuite() { m_db.reset(); }

    void SetUp() override
    {
        ASSERT_TRUE(m_db && m_db->isValid());
        // The old file is removed first, so each test starts from the same settings text.
        QFile::remove(iniPath());
        writeIni("[Start]\r\nLpu=001\r\nLpu_select=0\r\n");
        dm = std::make_unique<TDM>(m_db->connection(), dialogs);
        openWork("001");
        // ShowSubLpu is reset because an organisation choice can switch it on.
        state().ShowSubLpu = false;
    }

    void TearDown() override
    {
        dm.reset();
        m_db->connection().rollbackRestart();
        state().SettingsIni.reset();
    }

    static QString iniPath() { return m_db->folder() + QStringLiteral("/kv.ini"); }
    static void writeIni(const char* text)
    {
        QFile f(iniPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        f.close();
        // The settings are reopened after every write, so settingsIni() reads the text just
        // written.
        openSettingsIni(m_db->folder());
    }

    void openWork(const QString& code)
    {
        Dataset& work = dm->sets.LPUWork;
        work.close();
        // LPUWork is repositioned by closing it, setting its Lpu parameter and opening it again.
        work.setParam(QStringLiteral("Lpu"), code);
        work.open();
    }
    QString workCode() const
    {
        Dataset& work = dm->sets.LPUWork;
        // Returns an empty string when LPUWork is closed or has no row, as with a code it does not
        // know.
        return work.isActive() && !work.isEmpty() ? work.value(QStringLiteral("LPU")).toString() : QString();
    }

    static void exec(const char* sql, const QVariantList& values = {}) { m_db->exec(QString::fromUtf8(sql), values); }
    static QVariant scalar(const char* sql, const QVariantList& values = {})
    {
        return m_db->scalar(QString::fromUtf8(sql), values);
    }

    // Declared inline static, so all tests in the suite share the one database.
    static inline std::unique_ptr<TempDatabase> m_db;
    ScriptedUserDialogs dialogs;
    std::unique_ptr<TDM> dm;
};

}  // namespace taven::test
