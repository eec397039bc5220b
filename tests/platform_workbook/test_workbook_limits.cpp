// A template is read with limits: an entry that claims to unpack to far more
// than a book holds, and entry names that lead out of the book, are refused
// with a message naming the template, before anything is read into memory.

#include "platform/workbook/Workbook.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <zip.h>

using namespace taven;

namespace {

class WorkbookLimits : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        file = dir.filePath(QStringLiteral("shablon.xlsx"));
        Workbook::createNew(1).save(file);
    }

    // The book with one more entry of the given name.
    void addEntry(const char* name)
    {
        int err = 0;
        zip_t* z = zip_open(QFile::encodeName(file).constData(), 0, &err);
        ASSERT_NE(z, nullptr);
        static const char text[] = "<x/>";
        zip_source_t* src = zip_source_buffer(z, text, sizeof text - 1, 0);
        ASSERT_GE(zip_file_add(z, name, src, ZIP_FL_ENC_UTF_8), 0) << name;
        ASSERT_EQ(zip_close(z), 0);
    }

    // The refusal that opening the book gives.
    QString refusal() const
    {
        try {
            Workbook::open(file);
        } catch (const WorkbookError& e) {
            return e.text();
        }
        return QStringLiteral("opened");
    }

    QTemporaryDir dir;
    QString file;
};

TEST_F(WorkbookLimits, AnEntryThatUnpacksToGigabytesIsRefusedUnread)
{
    // The central directory of a bomb tells the truth: 1.5 GB out of a
    // small archive. Here the sheet claims it.
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray bytes = f.readAll();
    f.close();
    const QByteArray sheet = "xl/worksheets/sheet1.xml";
    qsizetype at = -1;
    for (qsizetype p = bytes.indexOf("PK\x01\x02"); p >= 0; p = bytes.indexOf("PK\x01\x02", p + 4))
        if (bytes.mid(p + 46, sheet.size()) == sheet)
            at = p;
    ASSERT_GE(at, 0);
    const quint32 claimed = 1536u * 1024 * 1024;
    for (int i = 0; i < 4; ++i)
        bytes[at + 24 + i] = char((claimed >> (8 * i)) & 0xff);  // uncompressed size, little-endian
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();

    EXPECT_EQ(refusal(), QStringLiteral("Книга Excel %1 не открыта: часть «xl/worksheets/sheet1.xml» "
                                        "распаковывается больше допустимого размера")
                             .arg(QDir::toNativeSeparators(file)));
}

TEST_F(WorkbookLimits, EntryNamesOutsideTheBookAreRefused)
{
    for (const char* name : {"../outside.xml", "xl/../../outside.xml", "/root.xml", "..\\outside.xml",
                             "C:/outside.xml"}) {
        SetUp();
        addEntry(name);
        EXPECT_EQ(refusal(), QStringLiteral("Книга Excel %1 не открыта: часть «%2» лежит вне книги")
                                 .arg(QDir::toNativeSeparators(file), QString::fromUtf8(name)));
    }
    // a name that comes back into the book is one of its own
    SetUp();
    addEntry("xl/media/../extra.xml");
    EXPECT_EQ(refusal(), QStringLiteral("opened"));
}

}  // namespace
