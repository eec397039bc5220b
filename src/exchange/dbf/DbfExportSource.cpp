/*
 * Reads the rows the DBF export needs, either from the database or from maps filled in memory. The
 * database source keeps one sql::RowsAhead per table, each given a select whose first column is
 * the key and a function that builds its record from a row. readAhead fetches the cases,
 * movements, out-of-region rows and money parts for a set of keys, then collects the list keys
 * those movements name and fetches the lists for those keys as well. The per-case reads that
 * follow look rows up by key. Reference rows use statements prepared on first use and are cached
 * per key. The memory source answers the same calls from its public maps.
 */
#include "exchange/dbf/DbfExportSource.h"

#include "data/KeySlices.h"
#include "data/Sql.h"

#include <QSqlQuery>
#include <QStringList>

#include <algorithm>

namespace taven::exchange {
namespace {

// Expands one column entry into its name as a string literal followed by a comma, so a COLUMNS
// macro yields the select's column list in the same order as the record's members.
#define TAVEN_DBF_NAME(type, c) QStringLiteral(#c),
// Reads column i into the member named after the column, then advances i; because names and reads
// come from one COLUMNS macro, the select order and the fill order cannot drift apart.
#define TAVEN_DBF_READ(type, c) read(q.value(i++), row.c);

QString columnList(const QStringList& names)
{
    return names.join(QStringLiteral(", "));
}

// rest follows after one blank with its %1 untouched: columns {indef, lpu} and "from PACINO where
// %1" give "select indef, lpu from PACINO where %1".
QString select(const QStringList& columns, const char* rest)
{
    return QStringLiteral("select ") + columnList(columns) + QLatin1Char(' ') + QLatin1String(rest);
}

// A column into the member of its type: a null one leaves a null text (an
// empty one stays empty, not null), an invalid date or no number.
void read(const QVariant& v, QString& out)
{
    out = v.isNull() ? QString() : v.toString();
}

void read(const QVariant& v, QDate& out)
{
    out = v.isNull() ? QDate() : v.toDate();
}

void read(const QVariant& v, DbfWhole& out)
{
    out = v.isNull() ? DbfWhole() : DbfWhole(v.toLongLong());
}

void read(const QVariant& v, DbfReal& out)
{
    out = v.isNull() ? DbfReal() : DbfReal(v.toDouble());
}

void read(const QVariant& v, qint64& out)
{
    // Has no null case: toLongLong gives 0 when the value holds no number, so a null key column
    // reads as 0.
    out = v.toLongLong();
}

// The members from the current row's columns, in select order from first.
template <typename... Member>
void readColumns(const QSqlQuery& q, int first, Member&... members)
{
    // The comma fold runs left to right, so readColumns(q, 2, st, money) reads column 2 into st
    // and column 3 into money.
    int i = first;
    (read(q.value(i++), members), ...);
}

// Filling a record from the columns of the current row, in select order.
#define TAVEN_DBF_FILL(Type, COLUMNS)                                                                                  \
    void fill(Type& row, const QSqlQuery& q, int first = 0)                                                            \
    {                                                                                                                  \
        int i = first;                                                                                                 \
        COLUMNS(TAVEN_DBF_READ)                                                                                        \
    }
// Each fill reads the members in the order the macro lists them, starting at column first,
// matching a select built from the same macro after first leading columns.
TAVEN_DBF_FILL(DbfCase, TAVEN_DBF_CASE_COLUMNS)
TAVEN_DBF_FILL(DbfMovement, TAVEN_DBF_MOVEMENT_COLUMNS)
TAVEN_DBF_FILL(DbfPacino, TAVEN_DBF_PACINO_COLUMNS)
TAVEN_DBF_FILL(DbfOnkSl, TAVEN_DBF_ONK_SL_COLUMNS)
TAVEN_DBF_FILL(DbfTreatment, TAVEN_DBF_TREATMENT_COLUMNS)
TAVEN_DBF_FILL(DbfInjection, TAVEN_DBF_INJECTION_COLUMNS)
TAVEN_DBF_FILL(DbfReferral, TAVEN_DBF_REFERRAL_COLUMNS)
TAVEN_DBF_FILL(DbfOperation, TAVEN_DBF_OPERATION_COLUMNS)

void fill(DbfDiagnostic& r, const QSqlQuery& q, int first = 0) { readColumns(q, first, r.code, r.status, r.date); }
// The hand-written fills must list members in the same order as their select's columns after the
// key: DbfDiagnostic's code, status and date take id_r_m (or id_igh), status and diag_date.
void fill(DbfConsilium& r, const QSqlQuery& q, int first = 0) { readColumns(q, first, r.idCons, r.dataCons); }
void fill(DbfProtocol& r, const QSqlQuery& q, int first = 0) { readColumns(q, first, r.idProt, r.data); }
void fill(DbfMedDevice& r, const QSqlQuery& q, int first = 0)
{
    readColumns(q, first, r.dateMed, r.codeMeddev, r.numberSer);
}
void fill(DbfWorker& r, const QSqlQuery& q, int first = 0) { readColumns(q, first, r.mrN, r.prvs, r.codeMd); }
void fill(DbfService& r, const QSqlQuery& q, int first = 0) { readColumns(q, first, r.dateUsl, r.codeUsl); }
void fill(DbfMesRow& r, const QSqlQuery& q, int first = 0) { readColumns(q, first, r.kur, r.summa); }
void fill(DbfSuspicion& r, const QSqlQuery& q, int first = 0) { readColumns(q, first, r.podZno); }
// Reads one text column, for MKB_LIST's mkb after the key.
void fill(QString& r, const QSqlQuery& q, int first = 0) { readColumns(q, first, r); }

template <typename Row>
std::optional<Row> readFirst(QSqlQuery& q)
{
    // Only the first row counts; none when the query gives no row. The record is filled from
    // column 0, so the select must not begin with a key.
    if (!q.next())
        return std::nullopt;
    Row row;
    fill(row, q);
    return row;
}

// The rows read ahead by case key (the first column of each select).
struct PacinoOfLpu {
    // Stored without trailing blanks so it compares equal to the case's code after the same
    // trimming.
    QString lpu;
    DbfPacino row;
};
struct KsgMoneyOfLpu {
    // KSG_MONEY keeps this column as a number, so it is compared with moneyLpu's result.
    qint64 lpu = 0;
    DbfKsgMoney row;
};

// A row of a movement's list read ahead: the list key first, then the row.
template <typename Row>
Row listRowOf(const QSqlQuery& q)
{
    Row row;
    // Column 0 is the list key that RowsAhead groups by; the record starts at column 1.
    fill(row, q, 1);
    return row;
}

// ZNO_PODOZRENIE serves both the suspicion and the referrals.
struct SuspicionRow {
    DbfSuspicion suspicion;
    DbfReferral referral;
};

SuspicionRow suspicionRowOf(const QSqlQuery& q)
{
    SuspicionRow row;
    // pod_zno is column 1 and the referral's columns follow from column 2, so each ZNO_PODOZRENIE
    // row yields both records.
    fill(row.suspicion, q, 1);
    fill(row.referral, q, 2);
    return row;
}

// A row of an operation's lists: the list key, the operation's number, the row.
template <typename Row>
struct OfOperation {
    // The npp_oper column, which ofOperation uses to select one operation's rows within a list.
    qint64 nppOper = 0;
    Row row;
};

template <typename Row>
OfOperation<Row> operationRowOf(const QSqlQuery& q)
{
    // Column 0 is the list key, column 1 npp_oper, and the record starts at column 2.
    OfOperation<Row> row{q.value(1).toLongLong(), {}};
    fill(row.row, q, 2);
    return row;
}

template <typename Row>
std::vector<Row> ofOperation(const std::vector<OfOperation<Row>>& rows, qint64 nppOper)
{
    // A linear filter that keeps the rows' order; empty when no row has this operation number.
    std::vector<Row> out;
    for (const OfOperation<Row>& r : rows)
        if (r.nppOper == nppOper)
            out.push_back(r.row);
    return out;
}

DbfCase caseOf(const QSqlQuery& q)
{
    DbfCase row;
    // The case select has no extra key column because indef is the first case member, so the fill
    // starts at column 0.
    fill(row, q);
    return row;
}

DbfMovement movementOf(const QSqlQuery& q)
{
    DbfMovement row;
    // The movement select puts indef before the movement columns, so the fill skips column 0.
    fill(row, q, 1);
    return row;
}

// A CHAR column's blanks at the end do not count, as in the database's own comparison.
QString withoutTrailingBlanks(QString text)
{
    // Only blanks are removed, and only at the end: "123  " becomes "123", while leading blanks
    // stay.
    while (text.endsWith(u' '))
        text.chop(1);
    return text;
}

// KSG_MONEY keeps the organisation as a number; none for a code that is no number.
std::optional<qint64> moneyLpu(const CaseKey& key)
{
    bool numeric = false;
    // The code is trimmed before parsing: " 42 " gives 42, while "A12" gives none.
    const qint64 lpu = key.lpu.trimmed().toLongLong(&numeric);
    return numeric ? std::optional(lpu) : std::nullopt;
}

PacinoOfLpu pacinoOf(const QSqlQuery& q)
{
    // Column 1 is lpu, stripped of trailing blanks; the record starts at column 2.
    PacinoOfLpu row{withoutTrailingBlanks(q.value(1).toString()), {}};
    fill(row.row, q, 2);
    return row;
}

KsgMoneyOfLpu ksgMoneyOf(const QSqlQuery& q)
{
    // Column 1 is the numeric lpu; st and money follow in columns 2 and 3.
    KsgMoneyOfLpu row{q.value(1).toLongLong(), {}};
    readColumns(q, 2, row.row.st, row.row.money);
    return row;
}

// Holds one RowsAhead per table. Only the case, movement and money selects carry an order clause:
// cases by indef, movements by indef, discharge date, admission date and then MES code descending,
// and money parts by indef and article. Those are the orders the interface promises.
class DatabaseSource final : public DbfExportSource {
public:
    explicit DatabaseSource(const QSqlDatabase& db)
        : m_db(db),
          m_cases(db, select({TAVEN_DBF_CASE_COLUMNS(TAVEN_DBF_NAME)}, "from PACIENT where %1 order by indef"),
                  QStringLiteral("indef"), caseOf),
          m_movements(db,
                      select({QStringLiteral("indef"), TAVEN_DBF_MOVEMENT_COLUMNS(TAVEN_DBF_NAME)},
                             "from PACMOV where %1 order by indef, date_out, date_in, mesl desc"),
                      QStringLiteral("indef"), movementOf),
          m_pacino(db,
                   select({QStringLiteral("indef"), QStringLiteral("lpu"), TAVEN_DBF_PACINO_COLUMNS(TAVEN_DBF_NAME)},
                          "from PACINO where %1"),
                   QStringLiteral("indef"), pacinoOf),
          m_ksgMoney(db, QStringLiteral("select indef, lpu, st, money from KSG_MONEY where %1 order by indef, st"),
                     QStringLiteral("indef"), ksgMoneyOf),
          m_onkSl(db, select({QStringLiteral("id"), TAVEN_DBF_ONK_SL_COLUMNS(TAVEN_DBF_NAME)}, "from ONK_SL where %1"),
                  QStringLiteral("id"), listRowOf<DbfOnkSl>),
          m_suspicions(db,
                       select({QStringLiteral("id_poly"), QStringLiteral("pod_zno"),
                               TAVEN_DBF_REFERRAL_COLUMNS(TAVEN_DBF_NAME)},
                              "from ZNO_PODOZRENIE where %1"),
                       QStringLiteral("id_poly"), suspicionRowOf),
          m_treatments(db,
                       select({QStringLiteral("id_poly"), TAVEN_DBF_TREATMENT_COLUMNS(TAVEN_DBF_NAME)},
                              "from ZNO_LECHENIE where %1"),
                       QStringLiteral("id_poly"), listRowOf<DbfTreatment>),
          m_injections(db,
                       select({QStringLiteral("id_poly"), TAVEN_DBF_INJECTION_COLUMNS(TAVEN_DBF_NAME)},
                              "from ZNO_LEK_PR where %1"),
                       QStringLiteral("id_poly"), listRowOf<DbfInjection>),
          m_operations(db,
                       select({QStringLiteral("id"), TAVEN_DBF_OPERATION_COLUMNS(TAVEN_DBF_NAME)},
                              "from OPERLIST where %1"),
                       QStringLiteral("id"), listRowOf<DbfOperation>),
          m_medDevices(db, QStringLiteral("select id, npp_oper, date_med, code_meddev, number_ser from MED_DEV where %1"),
                       QStringLiteral("id"), operationRowOf<DbfMedDevice>),
          m_workers(db, QStringLiteral("select id, npp_oper, mr_n, prvs, code_md from MR_USL_N where %1"),
                    QStringLiteral("id"), operationRowOf<DbfWorker>),
          m_services(db, QStringLiteral("select id, npp_oper, date_usl, code_usl from OPER_USL where %1"),
                     QStringLiteral("id"), operationRowOf<DbfService>),
          m_extra(db, QStringLiteral("select id, mkb from MKB_LIST where %1"), QStringLiteral("id"), listRowOf<QString>),
          m_histology(db, QStringLiteral("select id_poly, id_r_m, status, diag_date from DIAG_RSLT_MOV where %1"),
                      QStringLiteral("id_poly"), listRowOf<DbfDiagnostic>),
          m_markers(db, QStringLiteral("select id_poly, id_igh, status, diag_date from DIAG_CODE_MOV where %1"),
                    QStringLiteral("id_poly"), listRowOf<DbfDiagnostic>),
          m_consilia(db, QStringLiteral("select id_poly, id_cons, data_cons from CONS_MOV where %1"),
                     QStringLiteral("id_poly"), listRowOf<DbfConsilium>),
          m_protocols(db, QStringLiteral("select id_poly, id_prot, data from PROT_MOV where %1"), QStringLiteral("id_poly"),
                      listRowOf<DbfProtocol>)
    {
    }

    // The order matters: the loop below reads m_movements.rows, so the movements must be read
    // ahead before their list keys are gathered.
    void readAhead(std::span<const qint64> sorted) override
    {
        m_cases.readAhead(sorted);
        m_movements.readAhead(sorted);
        m_pacino.readAhead(sorted);
        m_ksgMoney.readAhead(sorted);
        // The lists the movements name, read by set too: a movement costs
        // no statements of its own. A key of 0 or none is read as 0, as the
        // writer asks for it.
        std::vector<qint64> onkLists, operLists, mkbLists;
        // Each movement of each key adds three list keys: onk_sl_list 7, no oper_list_id and
        // mkb_list_id 3 add 7, 0 and 3.
        for (const qint64 indef : sorted)
            for (const DbfMovement& m : m_movements.rows(indef)) {
                onkLists.push_back(m.onk_sl_list.value_or(0));
                operLists.push_back(m.oper_list_id.value_or(0));
                mkbLists.push_back(m.mkb_list_id.value_or(0));
            }
        // One onk_sl_list key serves as ONK_SL's id and as the id_poly of all seven other oncology
        // lists. sql::sortedKeys turns the gathered keys into the sorted set that readAhead takes.
        const std::vector<qint64> onk = sql::sortedKeys(onkLists);
        m_onkSl.readAhead(onk);
        m_suspicions.readAhead(onk);
        m_treatments.readAhead(onk);
        m_injections.readAhead(onk);
        m_histology.readAhead(onk);
        m_markers.readAhead(onk);
        m_consilia.readAhead(onk);
        m_protocols.readAhead(onk);
        // The operation-list key is OPERLIST's id and also the id of the three lists read per
        // operation.
        const std::vector<qint64> oper = sql::sortedKeys(operLists);
        m_operations.readAhead(oper);
        m_medDevices.readAhead(oper);
        m_workers.readAhead(oper);
        m_services.readAhead(oper);
        m_extra.readAhead(sql::sortedKeys(mkbLists));
    }

    std::vector<DbfCase> cases(qint64 indef) override { return m_cases.rows(indef); }

    std::vector<DbfMovement> movements(qint64 indef) override { return m_movements.rows(indef); }

    std::optional<DbfPacino> pacino(const CaseKey& key) override
    {
        // Both sides lose their trailing blanks before comparing; the first row of this indef with
        // a matching lpu is returned, and none when no row matches.
        const QString wanted = withoutTrailingBlanks(key.lpu);
        for (const PacinoOfLpu& row : m_pacino.rows(key.indef))
            if (row.lpu == wanted)
                return row.row;
        return std::nullopt;
    }

    std::vector<DbfKsgMoney> ksgMoney(const CaseKey& key) override
    {
        std::vector<DbfKsgMoney> out;
        const std::optional<qint64> lpu = moneyLpu(key);
        // A code that is no number cannot match KSG_MONEY's numeric lpu, so the rows are not
        // searched at all.
        if (!lpu)
            return out;
        // Rows keep the select's order by article, filtered to the case's organisation.
        for (const KsgMoneyOfLpu& row : m_ksgMoney.rows(key.indef))
            if (row.lpu == *lpu)
                out.push_back(row.row);
        return out;
    }

    std::optional<DbfOnkSl> onkSl(qint64 id) override
    {
        std::vector<DbfOnkSl> rows = m_onkSl.rows(id);
        // Only the first row for an id is returned; any further rows are ignored.
        if (rows.empty())
            return std::nullopt;
        return rows.front();
    }

    std::optional<DbfSuspicion> firstSuspicion(qint64 idPoly) override
    {
        const std::vector<SuspicionRow> rows = m_suspicions.rows(idPoly);
        if (rows.empty())
            return std::nullopt;
        return rows.front().suspicion;
    }

    std::vector<DbfReferral> referrals(qint64 idPoly) override
    {
        std::vector<DbfReferral> out;
        // Gives one referral for every ZNO_PODOZRENIE row, including the row whose pod_zno
        // firstSuspicion returns.
        for (const SuspicionRow& row : m_suspicions.rows(idPoly))
            out.push_back(row.referral);
        return out;
    }

    std::vector<DbfTreatment> treatments(qint64 idPoly) override { return m_treatments.rows(idPoly); }

    std::vector<DbfInjection> injections(qint64 idPoly) override { return m_injections.rows(idPoly); }

    std::vector<DbfDiagnostic> histology(qint64 idPoly) override { return m_histology.rows(idPoly); }
    std::vector<DbfDiagnostic> markers(qint64 idPoly) override { return m_markers.rows(idPoly); }
    std::vector<DbfConsilium> consilia(qint64 idPoly) override { return m_consilia.rows(idPoly); }
    std::vector<DbfProtocol> protocols(qint64 idPoly) override { return m_protocols.rows(idPoly); }

    std::vector<DbfOperation> operations(qint64 listId) override { return m_operations.rows(listId); }

    std::vector<DbfMedDevice> medDevices(qint64 listId, qint64 nppOper) override
    {
        // The list's rows are filtered to one operation: list 5 with rows for npp_oper 1 and 2,
        // asked for 2, gives only the rows of 2.
        return ofOperation(m_medDevices.rows(listId), nppOper);
    }

    std::vector<DbfWorker> workers(qint64 listId, qint64 nppOper) override
    {
        return ofOperation(m_workers.rows(listId), nppOper);
    }

    std::vector<DbfService> services(qint64 listId, qint64 nppOper) override
    {
        return ofOperation(m_services.rows(listId), nppOper);
    }

    std::vector<QString> extraDiagnoses(qint64 listId) override { return m_extra.rows(listId); }

    // The reference rows below do not change while a set is written: each
    // is read once per key, not once per movement.
    std::optional<DbfMesRow> mes(const QString& code, const QDate& at) override
    {
        const auto key = std::make_pair(code, at);
        if (const auto it = m_mesRows.constFind(key); it != m_mesRows.constEnd())
            return *it;
        // The date is bound twice, once for each bound of the validity period; "first 1" picks a
        // single row when periods overlap. A missing row is cached as none as well.
        const std::optional<DbfMesRow> row =
            readFirst<DbfMesRow>(run(m_mes, QStringLiteral("select first 1 kur, summa from MES_ALL_NEW "
                                                           "where mes = ? and date_begin <= ? and date_end >= ?"),
                                     {code, at, at}));
        m_mesRows.insert(key, row);
        return row;
    }

    std::optional<QString> doctorName(const QString& lpu, const QString& code) override
    {
        const auto key = std::make_pair(lpu, code);
        if (const auto it = m_doctorNames.constFind(key); it != m_doctorNames.constEnd())
            return *it;
        QSqlQuery& q = run(m_doctor, QStringLiteral("select sname, fname, lname from DOCTORS where lpu = ? and code = ?"),
                           {lpu, code});
        std::optional<QString> name;
        // Only the first DOCTORS row is used, and the three parts are always joined with single
        // blanks.
        if (q.next())
            name = sql::textOf(q.value(0)) + u' ' + sql::textOf(q.value(1)) + u' ' + sql::textOf(q.value(2));
        m_doctorNames.insert(key, name);
        return name;
    }

    std::vector<DbfLpuCoefficient> lpuCoefficients(const QString& lpu, const QDate& at,
                                                   const std::vector<int>& articles) override
    {
        // The cache holds every vid 1 article for the organisation and date, so calls with
        // different article lists share one read.
        const auto key = std::make_pair(lpu, at);
        auto it = m_coefficientRows.constFind(key);
        if (it == m_coefficientRows.constEnd()) {
            std::vector<DbfLpuCoefficient> rows;
            QSqlQuery& q = run(m_coefficients, QStringLiteral("select st, koef from SPR_LPU_KOEF where lpu = ? "
                                                              "and date_bg <= ? and date_e >= ? and vid = 1 order by st"),
                               {lpu, at, at});
            while (q.next()) {
                // st goes through sql::intOf, and koef goes through read, so a null koef gives
                // none.
                DbfLpuCoefficient row{sql::intOf(q.value(0)), {}};
                readColumns(q, 1, row.koef);
                rows.push_back(row);
            }
            // insert returns an iterator to the new entry, so the filter below runs the same way
            // on a first read and on a cached one.
            it = m_coefficientRows.insert(key, std::move(rows));
        }
        std::vector<DbfLpuCoefficient> out;
        // Keeps the cached ascending order: cached articles 1, 2 and 5 asked with {2, 5, 9} give 2
        // and 5.
        for (const DbfLpuCoefficient& row : *it)
            if (std::find(articles.begin(), articles.end(), row.st) != articles.end())
                out.push_back(row);
        return out;
    }

    std::optional<std::pair<QDate, QDate>> accountPeriod(qint64 account, const QDate& date, const QString& lpu) override
    {
        // Not cached: every call runs the statement, and only the first row is used.
        QSqlQuery& q = run(m_account, QStringLiteral("select period_beg, period_end from ACCOUNT "
                                                     "where account = ? and ac_date = ? and lpu = ?"),
                           {account, date, lpu});
        if (!q.next())
            return std::nullopt;
        // A null period column gives an invalid date.
        return std::make_pair(q.value(0).toDate(), q.value(1).toDate());
    }

private:
    QSqlQuery& run(std::unique_ptr<sql::Statement>& slot, const QString& text, const QVariantList& values)
    {
        // The statement is prepared from text only on the slot's first use; later calls reuse it
        // and ignore text.
        if (!slot)
            slot = std::make_unique<sql::Statement>(m_db, text);
        return slot->run(values);
    }

    // Kept for the statements that run prepares on first use.
    QSqlDatabase m_db;
    // The three caches below are filled by mes, doctorName and lpuCoefficients and are never
    // cleared while the source lives.
    QHash<std::pair<QString, QDate>, std::optional<DbfMesRow>> m_mesRows;
    QHash<std::pair<QString, QString>, std::optional<QString>> m_doctorNames;
    QHash<std::pair<QString, QDate>, std::vector<DbfLpuCoefficient>> m_coefficientRows;
    sql::RowsAhead<DbfCase> m_cases;
    sql::RowsAhead<DbfMovement> m_movements;
    sql::RowsAhead<PacinoOfLpu> m_pacino;
    sql::RowsAhead<KsgMoneyOfLpu> m_ksgMoney;
    sql::RowsAhead<DbfOnkSl> m_onkSl;
    sql::RowsAhead<SuspicionRow> m_suspicions;
    sql::RowsAhead<DbfTreatment> m_treatments;
    sql::RowsAhead<DbfInjection> m_injections;
    sql::RowsAhead<DbfOperation> m_operations;
    sql::RowsAhead<OfOperation<DbfMedDevice>> m_medDevices;
    sql::RowsAhead<OfOperation<DbfWorker>> m_workers;
    sql::RowsAhead<OfOperation<DbfService>> m_services;
    sql::RowsAhead<QString> m_extra;
    // The older oncology lists keep their key as text.
    sql::RowsAhead<DbfDiagnostic, sql::TextKeyStatement> m_histology, m_markers;
    sql::RowsAhead<DbfConsilium, sql::TextKeyStatement> m_consilia;
    sql::RowsAhead<DbfProtocol, sql::TextKeyStatement> m_protocols;
    // Created by run on first use, each for a single fixed statement text.
    std::unique_ptr<sql::Statement> m_mes, m_doctor, m_coefficients, m_account;
};

template <typename T>
std::vector<T> rowsOf(const QHash<qint64, std::vector<T>>& map, qint64 key)
{
    // QHash::value gives an empty vector for a key that is not present.
    return map.value(key);
}

} // namespace

std::unique_ptr<DbfExportSource> makeDatabaseDbfExportSource(const QSqlDatabase& db)
{
    return std::make_unique<DatabaseSource>(db);
}

std::vector<DbfCase> MemoryDbfExportSource::cases(qint64 indef)
{
    // The index is rebuilt only when caseRows changes in number; an edit that keeps the count
    // reuses the existing index.
    if (m_indexed != caseRows.size()) {
        m_byIndef.clear();
        for (std::size_t i = 0; i < caseRows.size(); ++i)
            m_byIndef.insert(caseRows[i].indef, i);
        m_indexed = caseRows.size();
    }
    std::vector<DbfCase> out;
    // Collects every index stored under indef and stops at the first entry with another key; the
    // result is empty when indef is absent.
    for (auto it = m_byIndef.constFind(indef); it != m_byIndef.cend() && it.key() == indef; ++it)
        out.push_back(caseRows[*it]);
    return out;
}

std::vector<DbfMovement> MemoryDbfExportSource::movements(qint64 indef) { return rowsOf(movementRows, indef); }

std::optional<DbfPacino> MemoryDbfExportSource::pacino(const CaseKey& key)
{
    // The key text is lpu, a slash and indef, such as "12/345" for lpu "12" and indef 345; unlike
    // the database, no blanks are trimmed here.
    const auto it = pacinoRows.constFind(key.lpu + u'/' + QString::number(key.indef));
    if (it == pacinoRows.cend())
        return std::nullopt;
    return *it;
}

std::vector<DbfKsgMoney> MemoryDbfExportSource::ksgMoney(const CaseKey& key)
{
    // As in the database, a code that is no number gives no rows; otherwise the rows stored under
    // indef are returned without filtering by organisation.
    return moneyLpu(key) ? rowsOf(ksgMoneyRows, qint64(key.indef)) : std::vector<DbfKsgMoney>();
}

std::optional<DbfOnkSl> MemoryDbfExportSource::onkSl(qint64 id)
{
    // The map holds one ONK_SL row per id, where the database may hold several.
    const auto it = onkSlRows.constFind(id);
    if (it == onkSlRows.cend())
        return std::nullopt;
    return *it;
}

std::optional<DbfSuspicion> MemoryDbfExportSource::firstSuspicion(qint64 idPoly)
{
    // The map holds the suspicion directly, apart from referralRows, where the database derives
    // both from the same rows.
    const auto it = suspicionRows.constFind(idPoly);
    if (it == suspicionRows.cend())
        return std::nullopt;
    return *it;
}

// Each list comes back in its stored order, or empty for an unknown key.
std::vector<DbfReferral> MemoryDbfExportSource::referrals(qint64 idPoly) { return rowsOf(referralRows, idPoly); }
std::vector<DbfTreatment> MemoryDbfExportSource::treatments(qint64 idPoly) { return rowsOf(treatmentRows, idPoly); }
std::vector<DbfInjection> MemoryDbfExportSource::injections(qint64 idPoly) { return rowsOf(injectionRows, idPoly); }
std::vector<DbfDiagnostic> MemoryDbfExportSource::histology(qint64 idPoly) { return rowsOf(histologyRows, idPoly); }
std::vector<DbfDiagnostic> MemoryDbfExportSource::markers(qint64 idPoly) { return rowsOf(markerRows, idPoly); }
std::vector<DbfConsilium> MemoryDbfExportSource::consilia(qint64 idPoly) { return rowsOf(consiliumRows, idPoly); }
std::vector<DbfProtocol> MemoryDbfExportSource::protocols(qint64 idPoly) { return rowsOf(protocolRows, idPoly); }
std::vector<DbfOperation> MemoryDbfExportSource::operations(qint64 listId) { return rowsOf(operationRows, listId); }
std::vector<QString> MemoryDbfExportSource::extraDiagnoses(qint64 listId) { return rowsOf(extraDiagnosisRows, listId); }

} // namespace taven::exchange
