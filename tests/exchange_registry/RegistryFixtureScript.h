#pragma once
// The fixture account's script (fixture_account.sql) run into a test
// database: all of it, or only its reference rows (a database the registry
// is imported into).

#include "support/TestDatabase.h"

#include <QFile>
#include <QStringList>

#include <gtest/gtest.h>

namespace taven::regtest {

inline const QString kRegistryTestsDir = QStringLiteral(TAVEN_SOURCE_DIR "/tests/exchange_registry/");

// The tables of the script that hold cases and accounts rather than
// reference rows.
inline bool isCaseStatement(const QString& statement)
{
    static const QStringList caseTables = {
        QStringLiteral("ACCOUNT"),      QStringLiteral("PACIENT"),     QStringLiteral("PACMOV"),
        QStringLiteral("PACMOV_KSG"),   QStringLiteral("KOEF_KSG"),    QStringLiteral("MKB_LIST"),
        QStringLiteral("OPERLIST"),     QStringLiteral("ONK_SL"),      QStringLiteral("ZNO_LECHENIE"),
        QStringLiteral("ZNO_LEK_PR"),   QStringLiteral("CONS_MOV"),    QStringLiteral("DIAG_CODE_MOV"),
        QStringLiteral("PACINO")};
    for (const QString& t : caseTables)
        if (statement.startsWith(QStringLiteral("insert into ") + t + QStringLiteral(" ")))
            return true;
    return false;
}

inline void loadFixture(test::TempDatabase& db, bool referenceOnly = false)
{
    QFile file(kRegistryTestsDir + QStringLiteral("fixture_account.sql"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    for (QString statement : text.split(u';')) {
        QStringList lines;
        for (const QString& line : statement.split(u'\n'))
            if (!line.trimmed().startsWith(QLatin1String("--")))
                lines << line;
        statement = lines.join(u'\n').trimmed();
        if (!statement.isEmpty() && !(referenceOnly && isCaseStatement(statement)))
            db.exec(statement);
    }
}

} // namespace taven::regtest
