/*
 * Builds the fixtures the start-up tests share: a fixture reader, an older-shape script made by
 * appending a fixture to the current schema script, seeded rows, a once-per-program description of
 * a fresh database's structure, and StartupEnvironment. The environment makes its database from a
 * script, writes kv.ini into its own temporary folder, then builds the settings file and the data
 * module over that database's connection with scripted dialogs. Every startup() it hands out
 * shares that data module and settings. reconnect() rebuilds the data module on a reopened
 * connection, and dump() turns every table and generator into sorted text that two states can be
 * compared by.
 */
#pragma once
// Helpers of the start-up tests: a program folder with its kv.ini, a
// database of the older shape with a few rows, and a dump of a whole
// database.

#include "data/DM.h"
#include "data/SchemaCheck.h"
#include "data/SqlScript.h"
#include "data/Startup.h"
#include "platform/ProgramState.h"
#include "platform/ScriptedUserDialogs.h"
#include "platform/SettingsIni.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTextStream>

#include <memory>

namespace taven::test {

// Looks the file up under the compile-time fixtures folder; a file that cannot be opened yields an
// empty string, not an error.
inline QString readFixture(const QString& name)
{
    // The macro is a string literal, so it joins the "/" literal at compile time.
    QFile f(QStringLiteral(TAVEN_FIXTURES_DIR "/") + name);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

inline QString oldShapeScript()
{
    // The fixture's statements run after the whole current schema script; the newline keeps the
    // last statement of one from running into the first of the other.
    return schemaScript() + QStringLiteral("\n") + readFixture(QStringLiteral("startup_old_shape.sql"));
}

// The rows an older installation holds in the tables the start touches.
inline void seedOldRows(TempDatabase& db)
{
    // The interrupted-start tests count on these exact rows: two ACCOUNT rows and three PACMOV
    // rows to number, and PACMOV rows whose OPER_LIST_ID is null while NOMK_ID holds a listed
    // code, '0', or a code not in SPR_NOMK_OPER. The third PACIENT row leaves DIRECT and EFFECT
    // unset.
    const char* statements[] = {
        "INSERT INTO KKAT (KAT, NAME, K) VALUES (1, 'Первый', 1)",
        "INSERT INTO KKAT (KAT, NAME, K) VALUES (2, 'Второй', 1)",
        "INSERT INTO KKAT (KAT, NAME, K) VALUES (3, 'Третий', 1)",
        "INSERT INTO LPU_ALL (LPU, LPU_RANG, FULLNAME, SHORTNAME, TYPE1) VALUES ('001', 1, 'Больница один', 'Б1', 1)",
        "INSERT INTO LPU_ALL (LPU, LPU_RANG, FULLNAME, SHORTNAME, TYPE1) VALUES ('111', 2, 'Больница сто', 'Б111', 1)",
        "INSERT INTO LPU_ALL (LPU, LPU_RANG, FULLNAME, SHORTNAME, TYPE1) VALUES ('104', 1, 'Больница 104', 'Б104', 2)",
        "INSERT INTO LPU_ALL (LPU, LPU_RANG, FULLNAME, SHORTNAME, TYPE1) VALUES ('372', 1, 'Больница 372', 'Б372', NULL)",
        "INSERT INTO COMPANY (COMPANY_ID, COMPANY_NAME) VALUES (0, 'лунда ютг')",
        "INSERT INTO COMPANY (COMPANY_ID, COMPANY_NAME) VALUES (1, 'СОГАЗ')",
        "INSERT INTO RECVIZ (LPU, TIPE, NAME, LICENSE, BANK) VALUES ('001', 0, 'Больница один', 'Л-1', 'Банк')",
        "INSERT INTO PROFILES (LPU, PROF, KK) VALUES ('001', '1', 30)",
        "INSERT INTO PACIENT (LPU, INDEF, NIB, SUR_NAME, OUT_DATE, PASPORTTYPE, KSG, ACCOUNT, AC_DATE, DIRECT, "
        "EFFECT) VALUES ('001', 1, 'A1', 'Иванов', '2022-03-01', 10, NULL, NULL, NULL, 0, 6)",
        "INSERT INTO PACIENT (LPU, INDEF, NIB, SUR_NAME, OUT_DATE, PASPORTTYPE, KSG, ACCOUNT, AC_DATE, DIRECT, "
        "EFFECT) VALUES ('001', 2, 'A2', 'Петров', '2021-12-31', 10, 5, 7, '2022-01-10', 0, 6)",
        "INSERT INTO PACIENT (LPU, INDEF, NIB, SUR_NAME, OUT_DATE, PASPORTTYPE, KSG, ACCOUNT, AC_DATE) "
        "VALUES ('001', 3, 'A3', 'Сидоров', '2022-06-01', 6, NULL, 7, '2022-01-10')",
        "INSERT INTO PACMOV (LPU, INDEF, PROF, DATE_IN, DATE_OUT, NOMK_ID, OPER_LIST_ID) "
        "VALUES ('001', 1, '1', '2022-02-20', '2022-02-25', 'A16.1', NULL)",
        "INSERT INTO PACMOV (LPU, INDEF, PROF, DATE_IN, DATE_OUT, NOMK_ID, OPER_LIST_ID) "
        "VALUES ('001', 1, '2', '2022-02-25', '2022-03-01', '0', NULL)",
        "INSERT INTO PACMOV (LPU, INDEF, PROF, DATE_IN, DATE_OUT, NOMK_ID, OPER_LIST_ID) "
        "VALUES ('001', 2, '1', '2021-12-01', '2021-12-31', 'X99', NULL)",
        "INSERT INTO SPR_NOMK_OPER (ID, NAME) VALUES ('A16.1', 'Операция')",
        "INSERT INTO PACINO (LPU, INDEF, COMPANY, WORKPL) VALUES ('001', 1, 'СОГАЗ-Мед', 'Завод')",
        "INSERT INTO ACCOUNT (ACCOUNT, AC_DATE, LPU, WORK_STATUS) VALUES (7, '2022-01-10', '001', 5)",
        "INSERT INTO ACCOUNT (ACCOUNT, AC_DATE, LPU, WORK_STATUS) VALUES (8, '2022-02-10', '001', 3)",
        "INSERT INTO OPERLIST (ID, NOMK_ID) VALUES (25, 'A16.2')",
        "INSERT INTO OPERLIST (ID, NOMK_ID) VALUES (3, 'A16.3')",
        "INSERT INTO MKB_LIST (ID, MKB) VALUES (7, 'I10')",
        "INSERT INTO CONS_MOV (ID_CONS, STATUS, ID_POLY) VALUES ('1', '0', '5')",
        "INSERT INTO DIAG_RSLT_MOV (ID_R_M, STATUS, ID_POLY) VALUES ('1', '1', '5')",
        "INSERT INTO ZNO_PODOZRENIE (ID_POLY, NPP, NPPD, ID, NAPR_DATE, NAPR_V, MET_ISSL, NAPR_USL) "
        "VALUES (5, 1, 1, 1, '2022-02-21', 1, 1, 'A01')",
        "INSERT INTO ZNO_LECHENIE (ID_POLY, ID_ONK_USL, TIP_USL) VALUES (5, 3, 1)",
        "INSERT INTO ZNO_LEK_PR (ID_POLY, ID_ONK_USL, ID, DATE_INJ, REGNUM, CODE_SH) "
        "VALUES (5, 3, 1, '2022-02-22', 'R1', 'sh1')",
        "INSERT INTO PACMOV_KSG (INDEF, ID_PACMOV, N_KSG, KSG) VALUES (1, 1, 1, 'st01.001')",
        "INSERT INTO FIRSTN (FIRSTNAME, SEX) VALUES ('Иван', 'М')",
        "INSERT INTO LASTN (LASTNAME, SEX) VALUES ('Иванович', 'М')",
    };
    for (const char* sql : statements)
        db.exec(QString::fromUtf8(sql));
    // Commits the inserts so the start that follows sees them.
    db.connection().commitRestart();
}

// The structure of a new database, described; read once per test program.
inline const QStringList& currentStructure()
{
    // A function-local static is built once, on first call, even across tests. If the fresh
    // database cannot be made, an empty list is kept, and every later comparison with it then
    // fails.
    static const QStringList lines = [] {
        TempDatabase fresh;
        return fresh.isValid() ? SchemaSnapshot::read(fresh.db()).describe() : QStringList();
    }();
    return lines;
}

// A program folder with kv.ini and a database beside it, opened with the
// data module on a scripted user.
class StartupEnvironment {
public:
    // folder is declared first, so it exists before db is built. If db is invalid the constructor
    // returns early and leaves settings and dm null, so callers must check isValid() before
    // startup(), run() or reconnect(), which dereference them.
    explicit StartupEnvironment(const QString& script, const QString& ini = QString())
        : db(script)
    {
        if (!db.isValid())
            return;
        QFile f(folder.filePath(QStringLiteral("kv.ini")));
        if (f.open(QIODevice::WriteOnly)) {
            f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);  // private before the password goes in
            QTextStream out(&f);
            // Lpu=001 matches the LPU of the seeded rows.
            out << "[Start]\nLpu=001\n[DataBase]\nserver_name=" << db.databaseName() << "\n";
            if (db.onServer())  // the program's own safe form: a private kv.ini
                out << "user_name=" << db.login().user << "\npassword=" << db.login().password << "\n";
            // Extra text lands after the [DataBase] keys, so lines without their own section
            // header belong to [DataBase].
            out << ini;
        }
        // Closed before SettingsFile opens the same path, so it reads the written contents.
        f.close();
        settings = std::make_unique<SettingsFile>(f.fileName());
        dm = std::make_unique<TDM>(db.connection(), dialogs);
    }

    bool isValid() const { return db.isValid(); }
    // Ends with a slash, because the start takes the folder as a prefix to append file names to.
    QString programDir() const { return folder.path() + QLatin1Char('/'); }

    std::unique_ptr<DataModuleStartup> startup()
    {
        // Each call makes a new start over the same data module and settings, so the starts of one
        // test share one connection and one kv.ini.
        auto s = std::make_unique<DataModuleStartup>(*dm, *settings, programDir());
        if (backupStandsIn)
            s->hooks.backupDatabase = [](const QString&) { return QString(); };
        return s;
    }

    // The backups a start makes with gbak (before a change of structure, and
    // the one-time widening's) count as made without running gbak: for tests
    // of other things than the backup, which the upgrade tests cover.
    bool backupStandsIn = false;

    StartupResult run()
    {
        auto s = startup();
        // The start object is destroyed on return; only its result is kept.
        return s->run();
    }

    // Reads the database afresh on every call.
    SchemaSnapshot snapshot() { return SchemaSnapshot::read(db.db()); }

    // As after the program was killed: the open transaction is lost and the
    // next start opens the database anew.
    bool reconnect()
    {
        // The data module is released before its connection closes, and a new one is built on the
        // reopened connection. If the reopen fails, dm stays null.
        dm.reset();
        db.connection().close(false);
        if (!db.connection().open(db.login()))
            return false;
        dm = std::make_unique<TDM>(db.connection(), dialogs);
        return true;
    }

    // Every table's rows (sorted) and every generator's value.
    QStringList dump()
    {
        QStringList lines;
        const SchemaSnapshot s = snapshot();
        // Tables come in the snapshot's order. Inside each table, the fields of a row and then the
        // rows themselves are sorted, so neither column order nor row order changes the dump. A
        // row reads like "ACCOUNT:AC_DATE=…|ACCOUNT=7|LPU=001|…".
        for (const QString& table : s.tableNames()) {
            QSqlQuery q(db.db());
            q.exec(QStringLiteral("SELECT * FROM %1").arg(table));
            QStringList rows;
            while (q.next()) {
                QStringList values;
                for (int i = 0; i < q.record().count(); ++i)
                    values << q.record().fieldName(i) + QLatin1Char('=') +
                                  (q.isNull(i) ? QStringLiteral("null") : q.value(i).toString());
                values.sort();
                rows << table + QLatin1Char(':') + values.join(QLatin1Char('|'));
            }
            rows.sort();
            lines << rows;
        }
        QSqlQuery g(db.db());
        // Only user generators, those whose system flag is 0 or null. TRIM strips the padding of
        // the fixed-width name column.
        g.exec(QStringLiteral("SELECT TRIM(RDB$GENERATOR_NAME) FROM RDB$GENERATORS "
                              "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"));
        QStringList generators;
        while (g.next())
            generators << g.value(0).toString();
        // GEN_ID with step 0 reads each generator's value without advancing it.
        for (const QString& name : generators)
            lines << name + QLatin1Char('=') + db.scalar(QStringLiteral("SELECT GEN_ID(%1, 0) FROM RDB$DATABASE").arg(name)).toString();
        return lines;
    }

    // Members are built in this order and destroyed in reverse. So dm goes before settings,
    // dialogs and db, and the folder holding kv.ini goes last.
    QTemporaryDir folder;
    TempDatabase db;
    ScriptedUserDialogs dialogs;
    std::unique_ptr<SettingsFile> settings;
    std::unique_ptr<TDM> dm;
};

} // namespace taven::test
