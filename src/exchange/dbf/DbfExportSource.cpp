#include "exchange/dbf/DbfExportSource.h"

#include "data/Sql.h"

#include <QSqlQuery>
#include <QStringList>

#include <algorithm>

namespace taven::exchange {
namespace {

#define TAVEN_DBF_NAME(c) QStringLiteral(#c),
#define TAVEN_DBF_READ(c) row.c = cell(q, i++);

QString columnList(const QStringList& names)
{
    return names.join(QStringLiteral(", "));
}

QString select(const QStringList& columns, const char* rest)
{
    return QStringLiteral("select ") + columnList(columns) + QLatin1Char(' ') + QLatin1String(rest);
}

// A null column reads as an invalid value, whatever its type.
QVariant cell(const QSqlQuery& q, int i)
{
    const QVariant v = q.value(i);
    return v.isNull() ? QVariant() : v;
}

QString idText(qint64 id)
{
    return QString::number(id);
}

class DatabaseSource final : public DbfExportSource {
public:
    explicit DatabaseSource(const QSqlDatabase& db) : m_db(db) {}

    std::vector<DbfCase> cases(qint64 indef) override
    {
        static const QString text = select({TAVEN_DBF_CASE_COLUMNS(TAVEN_DBF_NAME)}, "from PACIENT where indef = ?");
        std::vector<DbfCase> out;
        QSqlQuery& q = statement(m_cases, text).run({indef});
        while (q.next()) {
            DbfCase row;
            int i = 0;
            TAVEN_DBF_CASE_COLUMNS(TAVEN_DBF_READ)
            out.push_back(std::move(row));
        }
        return out;
    }

    std::vector<DbfMovement> movements(qint64 indef) override
    {
        static const QString text = select({TAVEN_DBF_MOVEMENT_COLUMNS(TAVEN_DBF_NAME)},
                                           "from PACMOV where indef = ? order by date_out, date_in, mesl desc");
        std::vector<DbfMovement> out;
        QSqlQuery& q = statement(m_movements, text).run({indef});
        while (q.next()) {
            DbfMovement row;
            int i = 0;
            TAVEN_DBF_MOVEMENT_COLUMNS(TAVEN_DBF_READ)
            out.push_back(std::move(row));
        }
        return out;
    }

    std::optional<DbfPacino> pacino(const QString& lpu, qint64 indef) override
    {
        static const QString text = select({TAVEN_DBF_PACINO_COLUMNS(TAVEN_DBF_NAME)},
                                           "from PACINO where lpu = ? and indef = ?");
        QSqlQuery& q = statement(m_pacino, text).run({lpu, indef});
        if (!q.next())
            return std::nullopt;
        DbfPacino row;
        int i = 0;
        TAVEN_DBF_PACINO_COLUMNS(TAVEN_DBF_READ)
        return row;
    }

    std::vector<DbfKsgMoney> ksgMoney(qint64 indef, qint64 lpu) override
    {
        std::vector<DbfKsgMoney> out;
        QSqlQuery& q = statement(m_ksgMoney, QStringLiteral("select st, money from KSG_MONEY where indef = ? and lpu = ? order by st"))
                           .run({indef, lpu});
        while (q.next())
            out.push_back({cell(q, 0), cell(q, 1)});
        return out;
    }

    std::optional<DbfOnkSl> onkSl(qint64 id) override
    {
        static const QString text = select({TAVEN_DBF_ONK_SL_COLUMNS(TAVEN_DBF_NAME)}, "from ONK_SL where id = ?");
        QSqlQuery& q = statement(m_onkSl, text).run({id});
        if (!q.next())
            return std::nullopt;
        DbfOnkSl row;
        int i = 0;
        TAVEN_DBF_ONK_SL_COLUMNS(TAVEN_DBF_READ)
        return row;
    }

    std::optional<QVariant> firstSuspicion(qint64 idPoly) override
    {
        QSqlQuery& q = statement(m_suspicion, QStringLiteral("select first 1 pod_zno from ZNO_PODOZRENIE where id_poly = ?"))
                           .run({idPoly});
        if (!q.next())
            return std::nullopt;
        return cell(q, 0);
    }

    std::vector<DbfReferral> referrals(qint64 idPoly) override
    {
        static const QString text = select({TAVEN_DBF_REFERRAL_COLUMNS(TAVEN_DBF_NAME)},
                                           "from ZNO_PODOZRENIE where id_poly = ?");
        std::vector<DbfReferral> out;
        QSqlQuery& q = statement(m_referrals, text).run({idPoly});
        while (q.next()) {
            DbfReferral row;
            int i = 0;
            TAVEN_DBF_REFERRAL_COLUMNS(TAVEN_DBF_READ)
            out.push_back(std::move(row));
        }
        return out;
    }

    std::vector<DbfTreatment> treatments(qint64 idPoly) override
    {
        static const QString text = select({TAVEN_DBF_TREATMENT_COLUMNS(TAVEN_DBF_NAME)},
                                           "from ZNO_LECHENIE where id_poly = ?");
        std::vector<DbfTreatment> out;
        QSqlQuery& q = statement(m_treatments, text).run({idPoly});
        while (q.next()) {
            DbfTreatment row;
            int i = 0;
            TAVEN_DBF_TREATMENT_COLUMNS(TAVEN_DBF_READ)
            out.push_back(std::move(row));
        }
        return out;
    }

    std::vector<DbfInjection> injections(qint64 idPoly) override
    {
        static const QString text = select({TAVEN_DBF_INJECTION_COLUMNS(TAVEN_DBF_NAME)},
                                           "from ZNO_LEK_PR where id_poly = ?");
        std::vector<DbfInjection> out;
        QSqlQuery& q = statement(m_injections, text).run({idPoly});
        while (q.next()) {
            DbfInjection row;
            int i = 0;
            TAVEN_DBF_INJECTION_COLUMNS(TAVEN_DBF_READ)
            out.push_back(std::move(row));
        }
        return out;
    }

    std::vector<DbfDiagnostic> histology(qint64 idPoly) override
    {
        return diagnostics(m_histology,
                           QStringLiteral("select id_r_m, status, diag_date from DIAG_RSLT_MOV where id_poly = ?"), idPoly);
    }

    std::vector<DbfDiagnostic> markers(qint64 idPoly) override
    {
        return diagnostics(m_markers,
                           QStringLiteral("select id_igh, status, diag_date from DIAG_CODE_MOV where id_poly = ?"), idPoly);
    }

    std::vector<DbfConsilium> consilia(qint64 idPoly) override
    {
        std::vector<DbfConsilium> out;
        QSqlQuery& q = statement(m_consilia, QStringLiteral("select id_cons, data_cons from CONS_MOV where id_poly = ?"))
                           .run({idText(idPoly)});
        while (q.next())
            out.push_back({cell(q, 0), cell(q, 1)});
        return out;
    }

    std::vector<DbfProtocol> protocols(qint64 idPoly) override
    {
        std::vector<DbfProtocol> out;
        QSqlQuery& q = statement(m_protocols, QStringLiteral("select id_prot, data from PROT_MOV where id_poly = ?"))
                           .run({idText(idPoly)});
        while (q.next())
            out.push_back({cell(q, 0), cell(q, 1)});
        return out;
    }

    std::vector<DbfOperation> operations(qint64 listId) override
    {
        static const QString text = select({TAVEN_DBF_OPERATION_COLUMNS(TAVEN_DBF_NAME)}, "from OPERLIST where id = ?");
        std::vector<DbfOperation> out;
        QSqlQuery& q = statement(m_operations, text).run({listId});
        while (q.next()) {
            DbfOperation row;
            int i = 0;
            TAVEN_DBF_OPERATION_COLUMNS(TAVEN_DBF_READ)
            out.push_back(std::move(row));
        }
        return out;
    }

    std::vector<DbfMedDevice> medDevices(qint64 listId, qint64 nppOper) override
    {
        std::vector<DbfMedDevice> out;
        QSqlQuery& q = statement(m_medDevices, QStringLiteral("select date_med, code_meddev, number_ser from MED_DEV "
                                                              "where id = ? and npp_oper = ?"))
                           .run({listId, nppOper});
        while (q.next())
            out.push_back({cell(q, 0), cell(q, 1), cell(q, 2)});
        return out;
    }

    std::vector<DbfWorker> workers(qint64 listId, qint64 nppOper) override
    {
        std::vector<DbfWorker> out;
        QSqlQuery& q = statement(m_workers, QStringLiteral("select mr_n, prvs, code_md from MR_USL_N "
                                                           "where id = ? and npp_oper = ?"))
                           .run({listId, nppOper});
        while (q.next())
            out.push_back({cell(q, 0), cell(q, 1), cell(q, 2)});
        return out;
    }

    std::vector<DbfService> services(qint64 listId, qint64 nppOper) override
    {
        std::vector<DbfService> out;
        QSqlQuery& q = statement(m_services, QStringLiteral("select date_usl, code_usl from OPER_USL "
                                                            "where id = ? and npp_oper = ?"))
                           .run({listId, nppOper});
        while (q.next())
            out.push_back({cell(q, 0), cell(q, 1)});
        return out;
    }

    std::vector<QVariant> extraDiagnoses(qint64 listId) override
    {
        std::vector<QVariant> out;
        QSqlQuery& q = statement(m_extra, QStringLiteral("select mkb from MKB_LIST where id = ?")).run({listId});
        while (q.next())
            out.push_back(cell(q, 0));
        return out;
    }

    std::optional<DbfMesRow> mes(const QString& code, const QDate& at) override
    {
        QSqlQuery& q = statement(m_mes, QStringLiteral("select first 1 kur, summa from MES_ALL_NEW "
                                                       "where mes = ? and date_begin <= ? and date_end >= ?"))
                           .run({code, at, at});
        if (!q.next())
            return std::nullopt;
        return DbfMesRow{cell(q, 0), cell(q, 1)};
    }

    std::optional<QString> doctorName(const QString& lpu, const QString& code) override
    {
        QSqlQuery& q = statement(m_doctor, QStringLiteral("select sname, fname, lname from DOCTORS where lpu = ? and code = ?"))
                           .run({lpu, code});
        if (!q.next())
            return std::nullopt;
        return sql::textOf(q.value(0)) + u' ' + sql::textOf(q.value(1)) + u' ' + sql::textOf(q.value(2));
    }

    std::vector<DbfLpuCoefficient> lpuCoefficients(const QString& lpu, const QDate& at,
                                                   const std::vector<int>& articles) override
    {
        std::vector<DbfLpuCoefficient> out;
        QSqlQuery& q = statement(m_coefficients, QStringLiteral("select st, koef from SPR_LPU_KOEF where lpu = ? "
                                                                "and date_bg <= ? and date_e >= ? and vid = 1 order by st"))
                           .run({lpu, at, at});
        while (q.next()) {
            const int st = sql::intOf(q.value(0));
            if (std::find(articles.begin(), articles.end(), st) != articles.end())
                out.push_back({st, cell(q, 1)});
        }
        return out;
    }

    std::optional<std::pair<QDate, QDate>> accountPeriod(qint64 account, const QDate& date, const QString& lpu) override
    {
        QSqlQuery& q = statement(m_account, QStringLiteral("select period_beg, period_end from ACCOUNT "
                                                           "where account = ? and ac_date = ? and lpu = ?"))
                           .run({account, date, lpu});
        if (!q.next())
            return std::nullopt;
        return std::make_pair(q.value(0).toDate(), q.value(1).toDate());
    }

private:
    sql::Statement& statement(std::unique_ptr<sql::Statement>& slot, const QString& text)
    {
        if (!slot)
            slot = std::make_unique<sql::Statement>(m_db, text);
        return *slot;
    }

    std::vector<DbfDiagnostic> diagnostics(std::unique_ptr<sql::Statement>& slot, const QString& text, qint64 idPoly)
    {
        std::vector<DbfDiagnostic> out;
        QSqlQuery& q = statement(slot, text).run({idText(idPoly)});
        while (q.next())
            out.push_back({cell(q, 0), cell(q, 1), cell(q, 2)});
        return out;
    }

    QSqlDatabase m_db;
    std::unique_ptr<sql::Statement> m_cases, m_movements, m_pacino, m_ksgMoney, m_onkSl, m_suspicion, m_referrals,
        m_treatments, m_injections, m_histology, m_markers, m_consilia, m_protocols, m_operations, m_medDevices,
        m_workers, m_services, m_extra, m_mes, m_doctor, m_coefficients, m_account;
};

template <typename T>
std::vector<T> rowsOf(const QHash<qint64, std::vector<T>>& map, qint64 key)
{
    return map.value(key);
}

} // namespace

std::unique_ptr<DbfExportSource> makeDatabaseDbfExportSource(const QSqlDatabase& db)
{
    return std::make_unique<DatabaseSource>(db);
}

std::vector<DbfCase> MemoryDbfExportSource::cases(qint64 indef)
{
    if (m_indexed != caseRows.size()) {
        m_byIndef.clear();
        for (std::size_t i = 0; i < caseRows.size(); ++i)
            m_byIndef.insert(caseRows[i].indef.toLongLong(), i);
        m_indexed = caseRows.size();
    }
    std::vector<DbfCase> out;
    for (auto it = m_byIndef.constFind(indef); it != m_byIndef.cend() && it.key() == indef; ++it)
        out.push_back(caseRows[*it]);
    return out;
}

std::vector<DbfMovement> MemoryDbfExportSource::movements(qint64 indef) { return rowsOf(movementRows, indef); }

std::optional<DbfPacino> MemoryDbfExportSource::pacino(const QString& lpu, qint64 indef)
{
    const auto it = pacinoRows.constFind(lpu + u'/' + QString::number(indef));
    if (it == pacinoRows.cend())
        return std::nullopt;
    return *it;
}

std::vector<DbfKsgMoney> MemoryDbfExportSource::ksgMoney(qint64 indef, qint64) { return rowsOf(ksgMoneyRows, indef); }

std::optional<DbfOnkSl> MemoryDbfExportSource::onkSl(qint64 id)
{
    const auto it = onkSlRows.constFind(id);
    if (it == onkSlRows.cend())
        return std::nullopt;
    return *it;
}

std::optional<QVariant> MemoryDbfExportSource::firstSuspicion(qint64 idPoly)
{
    const auto it = suspicionRows.constFind(idPoly);
    if (it == suspicionRows.cend())
        return std::nullopt;
    return *it;
}

std::vector<DbfReferral> MemoryDbfExportSource::referrals(qint64 idPoly) { return rowsOf(referralRows, idPoly); }
std::vector<DbfTreatment> MemoryDbfExportSource::treatments(qint64 idPoly) { return rowsOf(treatmentRows, idPoly); }
std::vector<DbfInjection> MemoryDbfExportSource::injections(qint64 idPoly) { return rowsOf(injectionRows, idPoly); }
std::vector<DbfDiagnostic> MemoryDbfExportSource::histology(qint64 idPoly) { return rowsOf(histologyRows, idPoly); }
std::vector<DbfDiagnostic> MemoryDbfExportSource::markers(qint64 idPoly) { return rowsOf(markerRows, idPoly); }
std::vector<DbfConsilium> MemoryDbfExportSource::consilia(qint64 idPoly) { return rowsOf(consiliumRows, idPoly); }
std::vector<DbfProtocol> MemoryDbfExportSource::protocols(qint64 idPoly) { return rowsOf(protocolRows, idPoly); }
std::vector<DbfOperation> MemoryDbfExportSource::operations(qint64 listId) { return rowsOf(operationRows, listId); }
std::vector<QVariant> MemoryDbfExportSource::extraDiagnoses(qint64 listId) { return rowsOf(extraDiagnosisRows, listId); }

} // namespace taven::exchange
