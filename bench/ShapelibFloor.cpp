/*
 * Reads dBase tables with shapelib into raw field bytes, then writes them back unchanged and times
 * only the writing. readRawTables keeps each file's field descriptors and, for each record, the
 * fixed-width bytes of every field. writeRawTables recreates each file under its own name in
 * another folder, with the same fields. It then copies the bytes in directly, without conversion.
 */
#include "ShapelibFloor.h"

#include <QDir>
#include <QElapsedTimer>

#include <shapefil.h>

#include <stdexcept>

namespace taven::bench {

std::vector<RawTable> readRawTables(const QString& folder, const QStringList& fileNames)
{
    std::vector<RawTable> out;
    for (const QString& name : fileNames) {
        RawTable t;
        t.fileName = name.toLatin1();
        const QByteArray path = QDir(folder).filePath(name).toLocal8Bit();
        DBFHandle h = DBFOpen(path.constData(), "rb");
        // A file that will not open throws, and the tables read so far are dropped along with out.
        if (!h)
            throw std::runtime_error("cannot open " + path.toStdString());
        std::vector<int> offsets;
        // Offsets start at 1 because each dBase record begins with its deletion-flag byte; each
        // field then takes width bytes.
        int offset = 1;
        for (int f = 0; f < DBFGetFieldCount(h); ++f) {
            // dBase field names hold up to 11 characters plus the terminator.
            char field[12] = {};
            int width = 0, decimals = 0;
            DBFGetFieldInfo(h, f, field, &width, &decimals);
            t.fields.push_back({QString::fromLatin1(field), static_cast<dbf::FieldType>(DBFGetNativeFieldType(h, f)),
                                width, decimals});
            offsets.push_back(offset);
            offset += width;
        }
        for (int r = 0; r < DBFGetRecordCount(h); ++r) {
            // The raw record bytes, cut into one QByteArray per field at the offsets computed
            // above.
            const char* tuple = DBFReadTuple(h, r);
            std::vector<QByteArray> values;
            for (std::size_t f = 0; f < t.fields.size(); ++f)
                values.push_back(QByteArray(tuple + offsets[f], t.fields[f].width));
            t.records.push_back(std::move(values));
        }
        DBFClose(h);
        out.push_back(std::move(t));
    }
    return out;
}

double writeRawTables(const std::vector<RawTable>& tables, const QString& folder)
{
    QElapsedTimer t;
    t.start();
    for (const RawTable& table : tables) {
        const QByteArray path = QDir(folder).filePath(QString::fromLatin1(table.fileName)).toLocal8Bit();
        DBFHandle h = DBFCreateEx(path.constData(), "LDID/38");
        for (const dbf::Field& f : table.fields)
            DBFAddNativeFieldType(h, f.name.toLatin1().constData(), static_cast<char>(f.type), f.width, f.decimals);
        for (std::size_t r = 0; r < table.records.size(); ++r)
            for (std::size_t f = 0; f < table.fields.size(); ++f)
                DBFWriteAttributeDirectly(h, static_cast<int>(r), static_cast<int>(f),
                                          const_cast<char*>(table.records[r][f].constData()));
        DBFClose(h);
    }
    // Milliseconds from creating the first file to closing the last.
    return double(t.nsecsElapsed()) / 1e6;
}

}  // namespace taven::bench
