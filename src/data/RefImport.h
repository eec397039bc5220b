#pragma once
// Reference files taken in at start: seventeen dBASE files of fixed names
// that a fund drops into the program folder, each replacing the rows of one
// reference table.
//
// A file is read as it is (its code page from its header, the file itself is
// never written). Its rows replace the table's rows in one transaction, so a
// file that cannot be read, lacks a field or holds a row the table refuses
// leaves the table as it was; a missing table is first created as the schema
// defines it. A file taken in is deleted; a file that fails stays and is tried
// again at the next start, with the reason in the update log.

#include <QList>
#include <QString>
#include <QVariant>

namespace taven {

class Connection;
class TDM;

// How a file field becomes a column value.
enum class CopyKind {
    Integer, // whole number; empty gives 0
    Text,    // as text (into a date column as a date); empty gives null
    Value,   // as it is; empty stays null
    Number,  // floating point; empty gives 0
    Date,    // date; empty stays null
};

struct ReferenceCopy {
    const char* field;   // field of the file (case does not matter)
    const char* column;  // column of the table
    CopyKind kind;
    bool optional = false;  // skipped when the file has no such field
};

struct ReferenceFile {
    const char* routine;  // name of the import routine, for the log
    int step;             // step of the start that looks for the file: 30, 36 or 41
    const char* fileName;
    const char* table;
    QList<ReferenceCopy> copies;
    const char* successMessage;  // nullptr: none
    const char* failureMessage;
    bool askFirst = false;       // "errors.dbf": ask before taking it in
};

// Rows of a reference file as the import reads them: a dBASE file of the
// fund, or a CSV file of the program's starter set.
class ReferenceRows {
public:
    virtual ~ReferenceRows() = default;
    // -1 when the file has no field of that name (case does not matter).
    virtual int fieldIndex(const QString& name) const = 0;
    virtual QString fieldName(int index) const = 0;
    // Moves to the next row; false at the end.
    virtual bool next() = 0;
    // Where the current row lies in the file, for messages.
    virtual QString position() const = 0;
    virtual QVariant value(int index) const = 0;
};

// One field of a file copied into a column of the table.
struct FieldCopy {
    QString field;
    QString column;
    CopyKind kind = CopyKind::Value;
    bool optional = false;
};

// The import itself, shared by every kind of reference file: the table's
// rows are replaced by the file's rows inside the running transaction (a
// missing table is first created as the schema defines it, and that is
// committed). A text longer than its column is cut to the column's width.
// Nothing else is committed. Throws DataError naming the row and the
// reason; the caller rolls back.
void replaceReferenceRows(Connection& connection, const QString& table, const QList<FieldCopy>& copies,
                          ReferenceRows& rows);

// The seventeen files in the order they are looked for.
const QList<ReferenceFile>& referenceFiles();
const ReferenceFile* referenceFile(const QString& fileName);

// Takes in one file: true when its rows are committed into the table and the
// file is gone. On false the transaction is rolled back, the table and the
// file are as they were, and `error` tells why. Shows nothing.
bool importReferenceFile(TDM& dm, const ReferenceFile& ref, const QString& path, QString* error = nullptr);

// The file of a name in the program folder, matched without regard to case;
// empty when there is none.
QString findReferenceFile(const QString& programDir, const QString& fileName);

// One step of the start (30, 36 or 41): every file of the step that lies in
// the program folder is taken in, with the question for "errors.dbf" and the
// success and failure messages; failures are logged with their reason.
void ImportReferenceFiles(TDM& dm, const QString& programDir, int step);

// The import routines, one per file; each takes the full path of its file.
bool ImportSprVpolis(TDM& dm, const QString& path);
bool ImportResult(TDM& dm, const QString& path);
bool ImportSprVidpom(TDM& dm, const QString& path);
bool ImportOksm(TDM& dm, const QString& path);
bool ImportDoctype(TDM& dm, const QString& path);
bool ImportEffect(TDM& dm, const QString& path);
bool ImportKonting(TDM& dm, const QString& path);
bool ImportArea(TDM& dm, const QString& path);
bool ImportSprPred(TDM& dm, const QString& path);
bool ImportSprSpec(TDM& dm, const QString& path);
bool ImportSprStreet(TDM& dm, const QString& path);
bool ImportSprPunkt(TDM& dm, const QString& path);
bool ImportErrtype(TDM& dm, const QString& path);
bool ImportMkb(TDM& dm, const QString& path);
bool ImportSprTravma(TDM& dm, const QString& path);
bool ImportSmoIno(TDM& dm, const QString& path);
bool ImportDopSt(TDM& dm, const QString& path);

} // namespace taven
