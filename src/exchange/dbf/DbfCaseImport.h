#pragma once
// One patinfo record of a DBF exchange set into one case: matching against
// the stored cases by the import mode, the case row, its movements with
// their operation, extra-diagnosis and oncology lists, the passport type and
// the out-of-region row. Each record goes in inside a savepoint: a record
// that fails, in any of its movements too, leaves nothing behind (a stored
// case it would overwrite stays as it was) and is listed with the file,
// record and field that failed. A stored case is overwritten only once its
// row is taken and it still matches in no account; otherwise it is listed.

#include "exchange/dbf/DbfImport.h"
#include "exchange/dbf/DbfImportTable.h"
#include "exchange/dbf/DbfSetLayout.h"

#include <map>
#include <memory>
#include <optional>

namespace taven::exchange {

// The tables of the set that were found and read.
struct DbfImportSet {
    std::map<DbfTable, std::unique_ptr<DbfImportTable>> tables;
    // Null when the table is not in the set.
    const DbfImportTable* table(DbfTable t) const
    {
        const auto it = tables.find(t);
        return it == tables.end() ? nullptr : it->second.get();
    }
};

// The run's error list as the case import writes it.
class DbfImportLog {
public:
    virtual ~DbfImportLog() = default;
    virtual void line(const QString& text) = 0;   // a note
    virtual void failed(const QString& text) = 0; // a failure: counted
};

// The value of a case row column by a rule of the import; public for the tests.
// Insurer (COMPANY) from patinfo.smo; nothing given reads as empty.
int dbfInsurerCode(const std::optional<QVariant>& smo, const QString& regionCode);
// Referring organisation (LPU_DIRECT) from the trimmed lpu_send; null for a
// length the set does not use.
QVariant dbfReferringLpu(const QString& lpuSend, const QString& regionCode);
// Passport type after the movements.
int dbfPassportType(int pasTyp);
// The error list's line of a record that was not written, with why.
QString dbfFailureLine(const QString& idRecord, const QString& why);

class DbfCaseImport {
public:
    DbfCaseImport(TDM& dm, const DbfImportSet& set, const DbfImportRequest& request, DbfImportLog& log);
    ~DbfCaseImport();
    DbfCaseImport(const DbfCaseImport&) = delete;
    DbfCaseImport& operator=(const DbfCaseImport&) = delete;

    // The case written for the record; nothing when it was skipped or failed.
    std::optional<DbfImportedCase> importRecord(int patinfoRow);
    // Whether the last case numbered an operation list (the run commits then).
    bool takeCommitRequest();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace taven::exchange
