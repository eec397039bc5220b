/*
 * Wraps one connection with the export source, the dynamic query and the look-ups. The look-ups by
 * code run one statement each. The name look-ups read their whole table into a map on first use
 * and answer from it afterwards. No statement here opens or ends a transaction.
 */
#include "exchange/registry/RegistryDataModule.h"

#include "data/DMStartup.h"
#include "data/Sql.h"

#include <QSqlQuery>

namespace taven {

bool ColumnExists(const QSqlDatabase& db, const QString& table, const QString& column)
{
    return CatalogueHasColumn(db, table, column);
}

// m_db is declared first, so it is set before the source and the query are built from the same
// handle.
TxmlDM::TxmlDM(QSqlDatabase db, UserDialogs* dialogs, std::function<void(bool)> busy)
    : m_db(db), m_source(db), m_query(db, dialogs, std::move(busy))
{
}

TxmlDM::~TxmlDM() = default;

bool TxmlDM::RunSql(const QString& sqlText, bool execute, const QVariantList& values, bool waitCursor)
{
    return m_query.Run(sqlText, execute, values, waitCursor).ok;
}

int TxmlDM::firstWhole(const char* text, const QVariantList& values)
{
    return sql::intOf(sql::scalar(m_db, QString::fromLatin1(text), values));
}

int TxmlDM::RecodeIn(int recoderId, const QString& output)
{
    // An output that is no whole number, such as "12a", gives 0 without a query. Among the rows
    // valid today, the one with the latest START_DATE wins.
    bool ok = false;
    const int code = output.toInt(&ok);
    if (!ok)
        return 0;
    return firstWhole("select first 1 INPUT_ID from RECODER where RECODER_ID = ? and OUTPUT_ID = ? "
                      "and START_DATE <= current_date and (END_DATE is null or END_DATE >= current_date) "
                      "order by START_DATE desc",
                      {recoderId, code});
}

namespace {

// The form names are compared in: without surrounding blanks, case-folded.
QString nameKey(const QString& name) { return name.trimmed().toCaseFolded(); }

} // namespace

int TxmlDM::codeByName(QHash<QString, int>& names, const char* text, const QString& name)
{
    // An empty map means the table is not yet read. The empty-key entry inserted after the loop
    // keeps the map non-empty even when the table has no rows, so the table is read at most once.
    if (names.isEmpty()) {
        QSqlQuery q = sql::run(m_db, QString::fromLatin1(text));
        while (q.next()) {
            const QString key = nameKey(sql::textOf(q.value(1)));
            // Blank names are skipped, and among names equal after folding the first row wins.
            // Both callers order by code, so the lowest code stays.
            if (!key.isEmpty() && !names.contains(key))
                names.insert(key, sql::intOf(q.value(0)));
        }
        names.insert(QString(), 0); // read once, also when the table is empty
    }
    const QString key = nameKey(name);
    // An empty name is answered here as 0 and never looked up, so the empty-key entry never
    // matches.
    return key.isEmpty() ? 0 : names.value(key, 0);
}

int TxmlDM::CompanyIdByName(const QString& name)
{
    return codeByName(m_companies, "select COMPANY_ID, COMPANY_NAME from COMPANY order by COMPANY_ID", name);
}

int TxmlDM::SmoInoCodeByName(const QString& name)
{
    return codeByName(m_smoIno, "select COD, NAME from SMO_INO order by COD", name);
}

int TxmlDM::ProfileByV020(const QString& v020)
{
    bool ok = false;
    const int code = v020.toInt(&ok);
    if (!ok)
        return 0;
    // The first PROF_ID in the query's order is read as text and must be a whole number after
    // trimming, else the result is 0.
    const QVariant prof = sql::scalar(m_db, QStringLiteral("select first 1 PROF_ID from V020_RECODE where ID_V020 = ? order by PROF_ID"), {code});
    bool whole = false;
    const int value = sql::textOf(prof).trimmed().toInt(&whole);
    return whole ? value : 0;
}

std::vector<LpuAccountRow> TxmlDM::OpenLpuAccountList(const QString& lpu)
{
    std::vector<LpuAccountRow> out;
    // "WORK_STATUS is null" must be listed: a null status fails the <> 4 test, so those accounts
    // would drop out.
    QSqlQuery q = sql::run(m_db,
                           QStringLiteral("select ACCOUNT, AC_DATE, WORK_STATUS, SEND, LPU, PERIOD_BEG, PERIOD_END, COMM1, "
                                          "VERSION from ACCOUNT where LPU = ? and (WORK_STATUS is null or WORK_STATUS <> 4) "
                                          "order by AC_DATE, ACCOUNT"),
                           {sql::text(lpu)});
    while (q.next()) {
        LpuAccountRow r;
        r.account = sql::intOf(q.value(0));
        r.acDate = sql::dateOf(q.value(1));
        r.workStatus = sql::intOf(q.value(2));
        r.send = registryText(q.value(3));
        r.lpu = registryText(q.value(4));
        r.periodBeg = sql::dateOf(q.value(5));
        r.periodEnd = sql::dateOf(q.value(6));
        r.comm1 = registryText(q.value(7));
        r.version = registryText(q.value(8));
        out.push_back(std::move(r));
    }
    return out;
}

} // namespace taven
