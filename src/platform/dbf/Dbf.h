#pragma once
// dBASE tables (the reference files and the DBF exchange set) over shapelib.
//
// Reading: fields are found by name without regard to case; character text is
// decoded by the code page named in the header's language-driver byte (866
// when the byte is 0); deleted records are skipped. The input file is only
// ever opened for reading.
//
// Writing: a new table with exactly the given field names (at most ten
// characters, case kept) and the language byte of its code page (0x26 for
// 866). A text the code page cannot hold, a value that does not fit its field
// or does not convert to the field's kind is an error, never a silent change.

#include "platform/CodePage.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <memory>
#include <stdexcept>

namespace taven::dbf {

enum class FieldType : char {
    Character = 'C',
    Numeric = 'N',
    Float = 'F', // read like Numeric
    Date = 'D',
    Logical = 'L',
};

struct Field {
    QString name;
    FieldType type = FieldType::Character;
    int width = 0;     // D is always 8 and L always 1
    int decimals = 0;  // N only
};

class DbfError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    explicit DbfError(const QString& text) : std::runtime_error(text.toStdString()) {}
    QString text() const { return QString::fromStdString(what()); }
};

// A table's file could not be written (a full disk, a size limit, a medium
// gone): nothing is wrong with the values. errorCode is the system's.
class DbfWriteError : public DbfError {
public:
    DbfWriteError(const QString& text, int errorCode) : DbfError(text), m_errorCode(errorCode) {}
    int errorCode() const { return m_errorCode; }
    // The disk (or the size a file may have) has no room left.
    bool noRoom() const;

private:
    int m_errorCode = 0;
};

// A file that holds more than its header counts (a writer that stopped
// before its last header update): which records are the table's is not known.
class DbfCountError : public DbfError {
public:
    DbfCountError(const QString& text, qint64 declared, qint64 held)
        : DbfError(text), m_declared(declared), m_held(held)
    {
    }
    qint64 declared() const { return m_declared; } // as the header says
    qint64 held() const { return m_held; }         // as the file's size says, a started record counted

private:
    qint64 m_declared;
    qint64 m_held;
};

// Language-driver bytes of the header.
inline constexpr unsigned char LanguageDriver866 = 0x26;
inline constexpr unsigned char LanguageDriver1251 = 0xC9;

unsigned char languageDriverOf(CodePage cp);

// Whether a value is a number (integer or real), as opposed to a text that
// may read as one.
bool isNumberValue(const QVariant& v);
// 0 (no mark) reads as 866; 0x26 and 0x65 are 866, 0xC9 is windows-1251. Any
// other mark is read as 866 too: reference files were always taken as 866.
CodePage codePageOfLanguageDriver(unsigned char byte);

// What a reader does with a file shorter than its header says.
enum class CutTail {
    Refuse, // the file is refused (a broken reference file never half-loads)
    Skip,   // the whole records before the cut are read; see cutRecordCount
};

// Reads one table record by record. Throws DbfError when the file is missing,
// cannot be opened or its header does not describe the file; DbfCountError
// when the file holds more than the header counts, whatever the CutTail.
class DbfReader {
public:
    explicit DbfReader(const QString& path, CutTail cut = CutTail::Refuse);
    ~DbfReader();
    DbfReader(const DbfReader&) = delete;
    DbfReader& operator=(const DbfReader&) = delete;

    const QString& path() const;
    unsigned char languageDriver() const;
    CodePage codePage() const;
    const QList<Field>& fields() const;
    int recordCount() const; // deleted records included; whole ones only
    // Records the header counts that a cut file lacks (CutTail::Skip).
    int cutRecordCount() const;

    // -1 when the table has no field of that name (case ignored).
    int fieldIndex(const QString& name) const;
    bool hasField(const QString& name) const { return fieldIndex(name) >= 0; }

    // Moves to the next record that is not deleted; false at the end.
    bool next();
    // Number of the current record counted from 0 among all records.
    int recordNumber() const;

    // Value of the current record:
    //   C  QString, trailing blanks removed
    //   N  qlonglong when it has no decimals, else double; null QVariant when blank
    //   D  QDate; null QVariant when blank
    //   L  bool; null QVariant when blank or "?"
    // Throws DbfError for an unknown field, a value that does not read as its
    // kind, or a field of a kind this layer does not read (memo and the like).
    QVariant value(const QString& name) const;
    QVariant value(int index) const;
    // True when the field holds only blanks.
    bool isBlank(const QString& name) const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// Creates a new table (an existing file is replaced) and appends records.
// Throws DbfError when the file cannot be created or a field is invalid.
class DbfWriter {
public:
    // The header's date of last change is lastModified (today when invalid).
    DbfWriter(const QString& path, const QList<Field>& fields, CodePage cp = CodePage::Ibm866,
              const QDate& lastModified = {});
    ~DbfWriter(); // closes the table
    DbfWriter(const DbfWriter&) = delete;
    DbfWriter& operator=(const DbfWriter&) = delete;

    const QList<Field>& fields() const;
    int fieldIndex(const QString& name) const;

    // One record, values in field order (fewer values leave the rest blank),
    // or by field name (case ignored; an unknown name is an error). A null or
    // invalid QVariant leaves the field blank. Conversions:
    //   C  text as it is; a number as its digits
    //   N  a number, or a text that reads as one (blank text gives blank)
    //   D  QDate/QDateTime, or a text dd.MM.yyyy or yyyyMMdd
    //   L  bool
    // Returns the number of the new record. On an error nothing is appended;
    // a file that cannot be written throws DbfWriteError.
    int appendRecord(const QVariantList& values);
    int appendRecord(const QVariantMap& valuesByName);

    // The bytes a value takes in a field (blank-padding left to the table),
    // with the conversions above; throws DbfError or CodePageError where
    // appendRecord would. Lets a caller decide what a misfit becomes.
    QByteArray encodeField(int field, const QVariant& value) const;
    // One record of values encoded by encodeField, in field order (fewer
    // leave the rest blank).
    int appendEncoded(const QList<QByteArray>& values);

    void markDeleted(int record, bool deleted = true);
    int recordCount() const;
    // Writes the header and closes the file; later calls do nothing. Throws
    // DbfWriteError when the file could not be written whole (the
    // destructor closes without telling).
    void close();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace taven::dbf
