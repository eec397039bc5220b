#pragma once
// Reading a written exchange set back for the DBF export tests.

#include "exchange/dbf/DbfSetLayout.h"
#include "platform/dbf/Dbf.h"
#include "support/FileBytes.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace taven::dbftest {

// The tables the export reads.
inline const QStringList kExportTables = {
    QStringLiteral("PACIENT"),        QStringLiteral("PACMOV"),        QStringLiteral("PACINO"),
    QStringLiteral("KSG_MONEY"),      QStringLiteral("ONK_SL"),        QStringLiteral("ZNO_PODOZRENIE"),
    QStringLiteral("ZNO_LECHENIE"),   QStringLiteral("ZNO_LEK_PR"),    QStringLiteral("DIAG_RSLT_MOV"),
    QStringLiteral("DIAG_CODE_MOV"),  QStringLiteral("CONS_MOV"),      QStringLiteral("PROT_MOV"),
    QStringLiteral("OPERLIST"),       QStringLiteral("MED_DEV"),       QStringLiteral("MR_USL_N"),
    QStringLiteral("OPER_USL"),       QStringLiteral("MKB_LIST"),      QStringLiteral("MES_ALL_NEW"),
    QStringLiteral("DOCTORS"),        QStringLiteral("SPR_LPU_KOEF"),  QStringLiteral("ACCOUNT"),
};

// Every record of a table of the set, each field by its lower-case name.
inline std::vector<QVariantMap> records(const QString& folder, exchange::DbfTable table)
{
    dbf::DbfReader reader(QDir(folder).filePath(exchange::dbfFileName(table)));
    std::vector<QVariantMap> out;
    while (reader.next()) {
        QVariantMap row;
        for (int i = 0; i < reader.fields().size(); ++i)
            row.insert(reader.fields().at(i).name.toLower(), reader.value(i));
        out.push_back(row);
    }
    return out;
}

using test::fileBytes;

} // namespace taven::dbftest
