#pragma once
// The registry exchange's data module: the export's reads of an account
// (RegistryExportSource), the recoders and look-ups the export and the
// import share, the organisation's account list of the package form and the
// dynamic query for statements made at run time. One per owner, on the
// program's connection; it never commits.

#include "exchange/registry/DynamicQuery.h"
#include "exchange/registry/RegistryExportSource.h"

#include <QDate>
#include <QHash>
#include <QSqlDatabase>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace taven {

class UserDialogs;

// Whether the catalogue lists the column for the table; names as the
// catalogue stores them (upper case), so a lower-case name is not found.
bool ColumnExists(const QSqlDatabase& db, const QString& table, const QString& column);

// A row of an organisation's account list.
struct LpuAccountRow {
    std::int32_t account = 0;
    QDate acDate;
    int workStatus = 0;
    QString send, lpu, comm1, version;
    QDate periodBeg, periodEnd;
};

class TxmlDM {
public:
    explicit TxmlDM(QSqlDatabase db, UserDialogs* dialogs = nullptr, std::function<void(bool busy)> busy = {});
    ~TxmlDM();

    SqlRegistryExportSource& ExportSource() { return m_source; }
    TDynamicQuery& DynamicQuery() { return m_query; }

    // The dynamic query's outcome, without its text.
    bool RunSql(const QString& sqlText, bool execute, const QVariantList& values = {}, bool waitCursor = false);
    QVariant SqlFieldValue(const QString& field) { return m_query.FieldValue(field); }

    // RECODER valid today: the output of an input, the input of an output; 0 when none.
    int RecodeOut(int recoderId, const QString& input) { return m_source.recodeOut(recoderId, input); }
    int RecodeIn(int recoderId, const QString& output);
    // COMPANY_ID of the insurer of that name (trimmed, case-folded, the
    // lowest id of equal names); 0 for an empty name or none. The table is
    // read once per module.
    int CompanyIdByName(const QString& name);
    // SMO_INO.COD of the out-of-region insurer of that name, compared alike;
    // 0 when none.
    int SmoInoCodeByName(const QString& name);
    // The bed profile of a V020 code; 0 when none.
    int ProfileByV020(const QString& v020);

    // The organisation's accounts except the emergency ones (type 4).
    std::vector<LpuAccountRow> OpenLpuAccountList(const QString& lpu);

private:
    int firstWhole(const char* text, const QVariantList& values);
    int codeByName(QHash<QString, int>& names, const char* text, const QString& name);

    QSqlDatabase m_db;
    SqlRegistryExportSource m_source;
    TDynamicQuery m_query;
    QHash<QString, int> m_companies, m_smoIno; // by name key, read on first use
};

} // namespace taven
