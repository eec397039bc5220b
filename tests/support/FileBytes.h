#pragma once
// A file's bytes as they are on disk; empty when it cannot be read.

#include <QByteArray>
#include <QFile>
#include <QString>

namespace taven::test {

inline QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace taven::test
