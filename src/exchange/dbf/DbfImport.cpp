#include "exchange/dbf/DbfImport.h"

#include "card/CaseChecks.h"
#include "data/DM.h"
#include "data/DataError.h"
#include "data/ErrorListFile.h"
#include "data/Sql.h"
#include "exchange/dbf/DbfCaseImport.h"
#include "exchange/dbf/DbfImportTable.h"
#include "exchange/dbf/DbfSetLayout.h"
#include "platform/CodePage.h"
#include "platform/UserDialogs.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QSqlQuery>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <vector>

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

QString idOf(const DbfImportTable& table, int row)
{
    const std::optional<QVariant> v = table.readable(row, QStringLiteral("id_record"));
    return v ? dbfText(*v).trimmed() : QString();
}

QString fileNameOf(const DbfImportTable& table) { return QFileInfo(table.path()).fileName(); }

// The lists a movement names in hospdep, by their id in the set, with the
// case of the movement; a list that movements of two cases name has no case.
struct ListOwners {
    QHash<qint64, QString> operations, diagnoses;

    explicit ListOwners(const DbfImportTable& hospdep)
    {
        for (int row = 0; row < hospdep.size(); ++row) {
            const QString id = idOf(hospdep, row);
            const auto own = [&](QHash<qint64, QString>& lists, const char* column, bool zeroIsNone) {
                const std::optional<QVariant> v = hospdep.readable(row, QString::fromLatin1(column));
                const std::optional<qint64> list = v ? dbfWhole(*v) : std::nullopt;
                if (!list || (zeroIsNone && *list == 0))
                    return;
                const auto it = lists.constFind(*list);
                lists.insert(*list, it == lists.constEnd() || *it == id ? id : QString());
            };
            // op_list 0 names no list; mkblist 0 finds the rows with id 0.
            own(operations, "op_list", true);
            own(diagnoses, "mkblist", false);
        }
    }
};

// The case of every row of a table, in table order; empty where the row
// names none or its list is named by several cases.
std::vector<QString> rowCases(const DbfImportTable& table, DbfTable kind, const ListOwners& owners)
{
    const QHash<qint64, QString>* lists = nullptr;
    switch (kind) {
    case DbfTable::Operlist:
    case DbfTable::MedDev:
    case DbfTable::MrUslN:
    case DbfTable::OperUsl: lists = &owners.operations; break;
    case DbfTable::Mkblist: lists = &owners.diagnoses; break;
    default: break;
    }
    std::vector<QString> out;
    out.reserve(size_t(table.size()));
    for (int row = 0; row < table.size(); ++row) {
        if (!lists) {
            out.push_back(idOf(table, row));
            continue;
        }
        const std::optional<QVariant> v = table.readable(row, QStringLiteral("id"));
        const std::optional<qint64> list = v ? dbfWhole(*v) : std::nullopt;
        out.push_back(list ? lists->value(*list) : QString());
    }
    return out;
}

// What of the set does not hold together, found before any case is written:
// the cases not to write, each with its reason, and the rows no case has.
struct SetCheck {
    QHash<QString, QString> refused;  // id_record -> why the case is not written
    int cutCases = 0;                 // cases refused because a table is cut
    int lostRecords = 0;              // patinfo records beyond its cut
    QStringList cutFiles;
    QStringList strayRows;            // lines for rows of hospcard and hospdep no case has
    QString untrusted;                // a cut file whose rows do not lie case by case
};

SetCheck checkSet(const DbfImportSet& set)
{
    SetCheck out;
    const DbfImportTable& patinfo = *set.table(DbfTable::Patinfo);
    const DbfImportTable& hospcard = *set.table(DbfTable::Hospcard);
    const DbfImportTable& hospdep = *set.table(DbfTable::Hospdep);
    // The set's cases in the order of their patinfo records.
    QStringList order;
    QHash<QString, QList<int>> records;
    QHash<QString, int> position;
    for (int row = 0; row < patinfo.size(); ++row) {
        const QString id = idOf(patinfo, row);
        if (!position.contains(id)) {
            position.insert(id, int(order.size()));
            order << id;
        }
        records[id] << patinfo.recordNumber(row);
    }
    // Two records of one case: the second would overwrite the first.
    for (auto it = records.cbegin(); it != records.cend(); ++it)
        if (it->size() > 1) {
            QStringList numbers;
            for (int n : *it)
                numbers << QString::number(n);
            out.refused.insert(it.key(), QStringLiteral("в patinfo.dbf несколько записей этого случая (записи %1), "
                                                        "ни одна не загружена")
                                             .arg(numbers.join(QStringLiteral(", "))));
        }
    const QString patinfoCut =
        patinfo.cutRecords() > 0 ? QStringLiteral(" (файл patinfo.dbf обрезан)") : QString();
    QHash<QString, int> rowsOfCase[2];
    const DbfImportTable* rowTables[2] = {&hospcard, &hospdep};
    for (int k = 0; k < 2; ++k)
        for (int row = 0; row < rowTables[k]->size(); ++row) {
            const QString id = idOf(*rowTables[k], row);
            ++rowsOfCase[k][id];
            if (!records.contains(id))
                out.strayRows << QStringLiteral("Файл %1, запись %2: случая id_record %3 нет в patinfo.dbf, "
                                                "строка не загружена%4")
                                     .arg(fileNameOf(*rowTables[k]))
                                     .arg(rowTables[k]->recordNumber(row))
                                     .arg(id, patinfoCut);
        }

    // The rows beyond a cut have no known case. Where each case's rows lie
    // together and in the order of the cases, as the export writes them,
    // they can belong only to the case of the last whole row or to a case
    // after it: those are not written. Where they do not, any case may have
    // lost rows.
    const auto refuseCut = [&](const QString& id, const DbfImportTable& table) {
        if (out.refused.contains(id))
            return;
        out.refused.insert(id, QStringLiteral("файл %1 обрезан, строки случая могли быть потеряны; случай не загружен")
                                   .arg(fileNameOf(table)));
        ++out.cutCases;
    };
    const ListOwners owners(hospdep);
    std::vector<DbfTable> kinds{DbfTable::Patinfo, DbfTable::Hospcard, DbfTable::Hospdep};
    kinds.insert(kinds.end(), kOptionalTables.begin(), kOptionalTables.end());
    for (DbfTable kind : kinds) {
        const DbfImportTable* data = set.table(kind);
        if (!data || data->cutRecords() == 0)
            continue;
        const DbfImportTable& table = *data;
        out.cutFiles << fileNameOf(table);
        int from = 0; // the first case in order that may have lost rows
        if (kind == DbfTable::Patinfo) {
            // Its own order: the cases after its last whole record went with
            // the cut, unread.
            out.lostRecords = table.cutRecords();
            from = int(order.size());
            if (table.size() > 0)
                refuseCut(idOf(table, table.size() - 1), table);
        } else {
            QSet<QString> seen;
            QString last;
            int lastPosition = -1;
            for (const QString& id : rowCases(table, kind, owners)) {
                const auto at = position.constFind(id);
                if (at == position.constEnd() || id == last)
                    continue;
                if (seen.contains(id) || *at < lastPosition) {
                    out.untrusted = fileNameOf(table);
                    return out;
                }
                seen.insert(id);
                last = id;
                lastPosition = *at;
            }
            from = std::max(0, lastPosition);
        }
        for (int i = from; i < order.size(); ++i)
            refuseCut(order.at(i), table);
        // A required table's case without a single row lost them all.
        for (int k = 0; k < 2; ++k)
            if (&table == rowTables[k])
                for (const QString& id : order)
                    if (!rowsOfCase[k].contains(id))
                        refuseCut(id, table);
    }
    return out;
}

// The cases of the organisations that an earlier run left at 500.
std::vector<DbfImportedCase> leftUnchecked(TDM& dm, const QStringList& organisations)
{
    std::vector<DbfImportedCase> out;
    if (organisations.isEmpty())
        return out;
    QSqlQuery q = sql::run(dm.database(),
                           QStringLiteral("select LPU, INDEF, NIB from PACIENT where DIRECT = ? and LPU in (%1) "
                                          "order by LPU, INDEF")
                               .arg(sql::placeholders(organisations.size())),
                           QVariantList{kCodeImportedUnchecked} + QVariantList(organisations.cbegin(), organisations.cend()));
    while (q.next())
        out.push_back({sql::textOf(q.value(0)).trimmed(), sql::keyOf(q.value(1)), sql::textOf(q.value(2)).trimmed()});
    return out;
}

// The run's error list with its counters.
class RunLog : public DbfImportLog, public DbfImportPassLog {
public:
    RunLog(const QString& path, DbfImportResult& result, const DbfImportProgress& progress, UserDialogs& dialogs)
        : m_list(path), m_result(result), m_progress(progress), m_dialogs(dialogs)
    {
    }
    ErrorListFile& list() { return m_list; }

    void line(const QString& text) override { m_list.add(encodableText(text, CodePage::Windows1251)); }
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
    // A table that holds more than its header counts, required or not,
    // leaves the set unread: its last records may be any case's.
    const auto overcounted = [&](const QString& path, const dbf::DbfCountError& e) {
        result.status = DbfImportResult::Status::Refused;
        dialogs.message(QString::fromUtf8(kDbfImportCountRefused)
                            .arg(QFileInfo(path).fileName())
                            .arg(e.declared())
                            .arg(e.held()),
                        MessageKind::Error);
        return result;
    };
    for (const auto& [table, message] : required) {
        try {
            set.tables[table] = std::make_unique<DbfImportTable>(pathOf(table));
        } catch (const dbf::DbfCountError& e) {
            return overcounted(pathOf(table), e);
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
        } catch (const dbf::DbfCountError& e) {
            return overcounted(path, e);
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

    const DbfImportTable& patinfo = *set.table(DbfTable::Patinfo);
    const SetCheck check = checkSet(set);
    if (!check.untrusted.isEmpty()) {
        result.status = DbfImportResult::Status::Refused;
        dialogs.message(QString::fromUtf8(kDbfImportSetRefused).arg(check.untrusted), MessageKind::Error);
        return result;
    }
    result.status = DbfImportResult::Status::Completed;
    result.cutCases = check.cutCases;
    result.lostRecords = check.lostRecords;
    QStringList organisations = request.organisations;
    for (int row = 0; row < patinfo.size(); ++row)
        organisations << idOf(patinfo, row).mid(1, 3);
    organisations.removeDuplicates();
    organisations.removeAll(QString());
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
        // Taken before this run marks its own cases.
        const std::vector<DbfImportedCase> earlier = leftUnchecked(dm, organisations);
        result.leftUnchecked = int(earlier.size());
        if (!earlier.empty())
            log->line(QStringLiteral("Случаев, не проверенных прерванной загрузкой (DIRECT 500): %1; "
                                     "проверяются в этой загрузке")
                          .arg(earlier.size()));
        for (const QString& note : notes)
            log->failed(note);
        for (const QString& stray : check.strayRows)
            log->failed(stray);
        DbfCaseImport import(dm, set, request, *log);
        QSet<QString> named;
        dm.work([&] {
            for (int row = 0; row < patinfo.size(); ++row) {
                const QString id = idOf(patinfo, row);
                if (const auto refused = check.refused.constFind(id); refused != check.refused.constEnd()) {
                    if (!named.contains(id)) {
                        named.insert(id);
                        log->failed(dbfFailureLine(id, *refused));
                    }
                } else if (const std::optional<DbfImportedCase> c = import.importRecord(row)) {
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
        if (passes) {
            std::vector<DbfImportedCase> toCheck = earlier;
            toCheck.insert(toCheck.end(), result.cases.begin(), result.cases.end());
            passes(toCheck, *log);
        }
    } catch (const DataError& e) {
        // The list cannot be written or a statement outside the cases failed:
        // what was committed stays, the rest was rolled back.
        result.status = DbfImportResult::Status::Stopped;
        if (log)
            log->list().finish();
        dialogs.message(e.text(), MessageKind::Error);
        return result;
    }
    // What the cuts cost, said at the end and not only in the list.
    QString cuts;
    if (check.cutCases > 0)
        cuts += QStringLiteral("\nФайлы набора обрезаны (%1): не загружено случаев: %2, они названы в списке ошибок")
                    .arg(check.cutFiles.join(QStringLiteral(", ")))
                    .arg(check.cutCases);
    if (check.lostRecords > 0)
        cuts += QStringLiteral("\nЗаписей patinfo.dbf за обрезом не прочитано: %1, их случаи не загружены")
                    .arg(check.lostRecords);
    dialogs.message(QString::fromUtf8(kDbfImportDone) + cuts);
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
