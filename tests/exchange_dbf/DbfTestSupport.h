#pragma once
// Reading a written exchange set back for the DBF export tests.

#include "exchange/dbf/DbfSetLayout.h"
#include "platform/dbf/Dbf.h"

#include <QDir>
#include <QFile>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace taven::dbftest {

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

inline QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace taven::dbftest
