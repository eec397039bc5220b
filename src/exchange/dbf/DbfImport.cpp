#include "exchange/dbf/DbfImport.h"

#include "data/DM.h"
#include "data/DataError.h"
#include "data/ErrorListFile.h"
#include "data/Sql.h"
#include "exchange/dbf/DbfCaseImport.h"
#include "exchange/dbf/DbfImportTable.h"
#include "exchange/dbf/DbfSetLayout.h"
#include "platform/UserDialogs.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <array>
#include <memory>
#include <optional>

namespace taven::exchange {

namespace {

// The columns that prove a required table's layout; several are not read.
constexpr std::array kPatinfoRequired{
    "id_record", "surname", "first_name", "sec_name", "birthday", "sex", "doc_type", "doc_s", "doc_n",
    "policy_s", "policy_n", "job_status", "estab_type", "estab_name", "social_c", "insur_c", "smo",
    "contract_n", "invalid_t", "invalid_g", "lpu_base", "area_c", "region_c", "place", "place_c", "place_t",
    "street", "street_c", "street_t", "house_n", "house_l", "flat_n", "flat_l", "post_index", "update_d",
};
static_assert(kPatinfoRequired.size() == 35);

constexpr std::array kHospcardRequired{
    "id_record", "care_type", "lpu", "doc_med", "anonym", "lpu_send", "hosp_extr", "disease_h", "arrival_d",
    "base_prof", "bed_prof", "leave_d", "repeat", "ds_final", "mes_final", "effect", "result", "pay_type",
    "account_d", "account_n", "defect",
};
static_assert(kHospcardRequired.size() == 21);

constexpr std::array kHospdepRequired{
    "id_record", "base_prof", "bed_prof", "arriv_d", "arriv_h", "leave_d", "ds_mkb",
    "mes", "group_cur", "tariff_c", "ukmp", "doctor_c", "doctor", "oper",
};
static_assert(kHospdepRequired.size() == 14);

template <std::size_t N>
bool hasColumns(const DbfImportTable& table, const std::array<const char*, N>& columns)
{
    for (const char* c : columns)
        if (!table.has(QString::fromLatin1(c)))
            return false;
    return true;
}

// The optional tables in the order they are opened.
constexpr std::array kOptionalTables{
    DbfTable::Operlist, DbfTable::MedDev, DbfTable::MrUslN, DbfTable::OperUsl, DbfTable::BDiag, DbfTable::Napr,
    DbfTable::BProt,    DbfTable::Cons,   DbfTable::OnkUsl, DbfTable::LekPr,   DbfTable::Mkblist,
};

QString stamp(const QDateTime& t)
{
    return t.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
}

// The run's error list with its counters.
class RunLog : public DbfImportLog, public DbfImportPassLog {
public:
    RunLog(const QString& path, DbfImportResult& result, const DbfImportProgress& progress, UserDialogs& dialogs)
        : m_list(path), m_result(result), m_progress(progress), m_dialogs(dialogs)
    {
    }
    ErrorListFile& list() { return m_list; }

    void line(const QString& text) override { m_list.add(text, QStringLiteral("?")); }
    void failed(const QString& text) override
    {
        ++m_result.errorCount;
        line(text);
    }
    void validated(const DbfImportedCase&) override { ++m_result.importCount; }
    void validationFailed(const DbfImportedCase& c) override
    {
        ++m_result.errorCount;
        try {
            line(QString::fromUtf8(kDbfImportValidationFailed) + QString::number(c.indef));
        } catch (const DataError&) {
            // The pass goes on; the user learns which one it was.
            m_dialogs.message(QString::fromUtf8(kDbfImportLineNotWritten) + QString::number(m_result.importCount),
                              MessageKind::Error);
        }
    }
    void recountFailed(const DbfImportedCase& c) override
    {
        failed(QString::fromUtf8(kDbfImportRecountFailed) + c.nib);
    }
    void progress(int position, int maximum) override
    {
        if (m_progress)
            m_progress(position, maximum);
    }

private:
    ErrorListFile m_list;
    DbfImportResult& m_result;
    const DbfImportProgress& m_progress;
    UserDialogs& m_dialogs;
};

} // namespace

DbfImportResult importDbfSet(TDM& dm, UserDialogs& dialogs, const DbfImportRequest& request,
                             const DbfImportPasses& passes, const DbfImportProgress& progress)
{
    DbfImportResult result;
    const QDir dir(request.folder);
    // File names are matched without regard to letter case.
    QHash<QString, QString> files;
    for (const QFileInfo& f : dir.entryInfoList(QDir::Files))
        files.insert(f.fileName().toLower(), f.filePath());
    const auto pathOf = [&](DbfTable t) { return files.value(dbfFileName(t).toLower()); };

    QString missing;
    for (DbfTable t : {DbfTable::Hospcard, DbfTable::Patinfo, DbfTable::Hospdep})
        if (pathOf(t).isEmpty())
            missing += QStringLiteral("  ") + QDir::toNativeSeparators(dir.filePath(dbfFileName(t)));
    if (!missing.isEmpty()) {
        dialogs.message(QString::fromUtf8(kDbfImportMissingFiles) + missing, MessageKind::Error);
        return result;
    }

    DbfImportSet set;
    const auto badStructure = [&](const char* message, const QString& why = {}) {
        result.status = DbfImportResult::Status::BadStructure;
        dialogs.message(QString::fromUtf8(message) + (why.isEmpty() ? QString() : QStringLiteral("\n") + why),
                        MessageKind::Error);
        return result;
    };
    const std::pair<DbfTable, const char*> required[] = {
        {DbfTable::Patinfo, kDbfImportBadPatinfo},
        {DbfTable::Hospcard, kDbfImportBadHospcard},
        {DbfTable::Hospdep, kDbfImportBadHospdep},
    };
    for (const auto& [table, message] : required) {
        try {
            set.tables[table] = std::make_unique<DbfImportTable>(pathOf(table));
        } catch (const dbf::DbfError& e) {
            return badStructure(message, e.text());
        }
    }
    // What the list gets once it is open: tables that could not be read or
    // were cut short.
    QStringList notes;
    for (DbfTable t : kOptionalTables) {
        const QString path = pathOf(t);
        if (path.isEmpty())
            continue;
        try {
            set.tables[t] = std::make_unique<DbfImportTable>(path);
        } catch (const dbf::DbfError& e) {
            notes << e.text();
        }
    }
    if (!hasColumns(*set.table(DbfTable::Patinfo), kPatinfoRequired))
        return badStructure(kDbfImportBadPatinfo);
    if (!hasColumns(*set.table(DbfTable::Hospcard), kHospcardRequired))
        return badStructure(kDbfImportBadHospcard);
    if (!hasColumns(*set.table(DbfTable::Hospdep), kHospdepRequired))
        return badStructure(kDbfImportBadHospdep);
    for (const auto& [table, data] : set.tables)
        if (data->cutRecords() > 0)
            notes << QStringLiteral("Файл %1 обрезан: записи с %2 по %3 не прочитаны")
                         .arg(data->path())
                         .arg(data->declaredRecords() - data->cutRecords() + 1)
                         .arg(data->declaredRecords());

    result.status = DbfImportResult::Status::Completed;
    const DbfImportTable& patinfo = *set.table(DbfTable::Patinfo);
    const int maximum = 3 * patinfo.size();
    int position = 0;
    if (progress)
        progress(0, maximum);
    const QString listPath =
        errorListPath(QString::fromLatin1(kDbfImportErrorListPrefix), request.errorListFolder, request.now.date());
    std::optional<RunLog> log;
    try {
        log.emplace(listPath, result, progress, dialogs);
        log->line(QString::fromUtf8(kDbfImportStarted) + stamp(request.now));
        for (const QString& note : notes)
            log->failed(note);
        DbfCaseImport import(dm, set, request, *log);
        dm.work([&] {
            for (int row = 0; row < patinfo.size(); ++row) {
                if (const std::optional<DbfImportedCase> c = import.importRecord(row)) {
                    result.cases.push_back(*c);
                    // A case that numbered an operation list is committed
                    // with it, as soon as it is whole.
                    if (import.takeCommitRequest())
                        dm.commitRestart();
                }
                ++result.importCount;
                if (progress)
                    progress(++position, maximum);
            }
        });
        log->line(QString::fromUtf8(kDbfImportProcessed) + QString::number(result.importCount));
        log->line(QString::fromUtf8(kDbfImportFinished) + stamp(QDateTime::currentDateTime()));
        if (passes)
            passes(result.cases, *log);
    } catch (const DataError& e) {
        // The list cannot be written or a statement outside the cases failed:
        // what was committed stays, the rest was rolled back.
        result.status = DbfImportResult::Status::Stopped;
        if (log)
            log->list().finish();
        dialogs.message(e.text(), MessageKind::Error);
        return result;
    }
    dialogs.message(QString::fromUtf8(kDbfImportDone));
    if (result.errorCount == 0) {
        log->list().discard();
    } else {
        log->list().finish();
        result.errorList = listPath;
        dialogs.message(QString::fromUtf8(kDbfImportErrorListMessage)
                        + request.now.date().toString(QStringLiteral("ddMMyy")));
    }
    return result;
}

} // namespace taven::exchange
