#pragma once
// The main window's fixture database: organisation 001 with cases without
// an account and in accounts of every root, its organisation data, and
// organisation 002 holding an account of the same number and date as one of
// 001 (tests/fixtures/app_cases.sql, one statement a line).

#include "support/TestDatabase.h"

#include <QFile>
#include <QStringList>

#include <memory>

namespace taven::test {

inline QStringList appFixtureStatements()
{
    QFile f(QStringLiteral(TAVEN_FIXTURES_DIR "/app_cases.sql"));
    QStringList out;
    if (!f.open(QIODevice::ReadOnly))
        return out;
    for (QString line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1String("--")) || line.startsWith(QLatin1String("SET "))
            || line == QLatin1String("COMMIT;"))
            continue;
        if (line.endsWith(QLatin1Char(';')))
            line.chop(1);
        out << line;
    }
    return out;
}

// A fresh database with the fixture rows, committed.
inline std::unique_ptr<TempDatabase> appFixtureDatabase()
{
    auto db = std::make_unique<TempDatabase>();
    if (!db->isValid())
        return db;
    for (const QString& s : appFixtureStatements())
        db->exec(s);
    db->connection().commitRestart();
    return db;
}

// The fixture database with `moreCases` further cases of 001 without an
// account, closed, and a kv.ini in `folder` naming it with organisation 001
// and `extraKv` after it: a program folder ready for the program's start.
// The folder is one the program has started from before: the one-time
// widening of [Up], which first backs the database up with gbak, is done
// (the fixture's columns are wide already).
inline std::unique_ptr<TempDatabase> appProgramFolder(const QString& folder, const QByteArray& extraKv = {},
                                                      int moreCases = 0)
{
    auto db = appFixtureDatabase();
    if (!db->isValid())
        return db;
    for (int i = 0; i < moreCases; ++i)
        db->exec(QStringLiteral("INSERT INTO PACIENT (LPU, INDEF, NIB, SUR_NAME, DIRECT) VALUES ('001', ?, ?, ?, 0)"),
                 {5000 + i, QStringLiteral("N%1").arg(i), QStringLiteral("Тестов%1").arg(i)});
    db->connection().close(true);
    QFile ini(folder + QStringLiteral("/kv.ini"));
    if (ini.open(QIODevice::WriteOnly))
        ini.write("[DataBase]\r\nserver_name=" + db->path().toUtf8() + "\r\n[Up]\r\nup40=0\r\n[Start]\r\nLpu=001\r\n" +
                  extraKv);
    return db;
}

} // namespace taven::test
