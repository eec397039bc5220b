#pragma once
// What the KSG cost pipelines read beyond the case row and its movements:
// the services of the case's movements, its drug-therapy schemes, and the
// reference lists of the pipelines (repeated-operation kinds, surgical KSGs,
// dialysis prices). A typed read port: the database implementation prepares
// each statement once per run; the in-memory one serves tests. Reference
// lists are read once per run (KsgPipelineLookups).

#include "cost/CostReference.h"
#include "cost/KsgPipelineRules.h"
#include "data/KeySlices.h"
#include "platform/CaseKey.h"
#include "platform/Decimal.h"

#include <QDate>
#include <QHash>
#include <QSet>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace taven {

namespace sql {
class Statement;
}

// An OPERLIST row of one of the case's service lists.
struct CaseService {
    int listId = 0;  // OPERLIST.ID, the key PACMOV.oper_list_id holds
    QString code;    // NOMK_ID
    QDate date;      // DATA_OPER, invalid when NULL
};

// spr_oper_dializ: the price of a dialysis service.
struct DialysisPrice {
    QString code;
    Decimal summa;
    ValidityRange valid;
};

// The injections of a case's drug scheme against the scheme's number of
// days (2021): complete when every day has had its injection.
struct ChemoCount {
    int injectionDays = 0;  // distinct date_inj of the scheme's listed drugs
    int schemeDays = 0;     // the scheme's kol_vo_dn, 0 without a row
    bool complete() const { return injectionDays >= schemeDays; }
};

class KsgPipelineSource {
public:
    virtual ~KsgPipelineSource() = default;

    // The cases about to be priced (case keys): a source may read their
    // services and schemes by set now, instead of what it read ahead before.
    // A failed read throws DataError.
    virtual void readAhead(std::span<const qint64> keys) { (void)keys; }

    // The rows of every service list named by a movement of the case key
    // (any organisation and profile), each list once. Failures throw DataError.
    virtual std::vector<CaseService> services(int indef) = 0;
    // The drug-therapy scheme codes of the case's movements (ZNO_LEK_PR.CODE_SH).
    virtual QStringList drugSchemes(int indef) = 0;
    // The case's (key and organisation) injections of the drugs the scheme
    // lists (spr_n021) on movements of that scheme, against the scheme's
    // days (spr_sh_012021).
    virtual ChemoCount chemoCount(const CaseKey& key, const QString& scheme) = 0;
    // The distinct injection days of each drug (regnum) of the case.
    virtual std::vector<std::pair<QString, int>> drugDays(const CaseKey& key) = 0;

    // Reference lists.
    virtual std::vector<std::pair<QString, int>> repeatKinds() = 0;  // ksg_odnotip2022: code, state
    virtual QStringList sameTypeServices() = 0;                       // ksg_odnotip: codes
    virtual QStringList surgicalKsgs(SurgicalTable table) = 0;
    virtual std::vector<DialysisPrice> dialysisPrices() = 0;
};

class SqlKsgPipelineSource : public KsgPipelineSource {
public:
    explicit SqlKsgPipelineSource(QSqlDatabase db);
    ~SqlKsgPipelineSource() override;

    void readAhead(std::span<const qint64> keys) override;
    std::vector<CaseService> services(int indef) override;
    QStringList drugSchemes(int indef) override;
    ChemoCount chemoCount(const CaseKey& key, const QString& scheme) override;
    std::vector<std::pair<QString, int>> drugDays(const CaseKey& key) override;
    std::vector<std::pair<QString, int>> repeatKinds() override;
    QStringList sameTypeServices() override;
    QStringList surgicalKsgs(SurgicalTable table) override;
    std::vector<DialysisPrice> dialysisPrices() override;

private:
    QSqlDatabase m_db;
    sql::RowsAhead<CaseService> m_services;
    sql::RowsAhead<QVariant> m_schemes;
    std::unique_ptr<sql::Statement> m_chemoCount, m_drugDays;
};

class MemoryKsgPipelineSource : public KsgPipelineSource {
public:
    QHash<int, std::vector<CaseService>> caseServices;  // by case key
    QHash<int, QStringList> caseSchemes;
    QHash<QString, ChemoCount> chemo;  // by scheme, for every case
    QHash<int, std::vector<std::pair<QString, int>>> caseDrugDays;
    std::vector<std::pair<QString, int>> repeat;
    QStringList sameType;
    std::map<SurgicalTable, QStringList> surgical;
    std::vector<DialysisPrice> dialysis;

    std::vector<CaseService> services(int indef) override { return caseServices.value(indef); }
    QStringList drugSchemes(int indef) override { return caseSchemes.value(indef); }
    ChemoCount chemoCount(const CaseKey&, const QString& scheme) override { return chemo.value(scheme); }
    std::vector<std::pair<QString, int>> drugDays(const CaseKey& key) override
    {
        return caseDrugDays.value(key.indef);
    }
    std::vector<std::pair<QString, int>> repeatKinds() override { return repeat; }
    QStringList sameTypeServices() override { return sameType; }
    QStringList surgicalKsgs(SurgicalTable table) override;
    std::vector<DialysisPrice> dialysisPrices() override { return dialysis; }
};

// The reference lists of one run, each read from the source once.
class KsgPipelineLookups {
public:
    explicit KsgPipelineLookups(std::shared_ptr<KsgPipelineSource> source);

    KsgPipelineSource& source() { return *m_source; }
    // The distinct kinds (states) of a repeated-operation code.
    QSet<int> repeatKinds(const QString& code);
    // Whether the service code is counted for same-type operations (2021).
    bool sameType(const QString& code);
    bool surgical(SurgicalTable table, const QString& ksg);
    // The prices of a dialysis code valid at the date.
    std::vector<Decimal> dialysisPrices(const QString& code, const QDate& date);

private:
    std::shared_ptr<KsgPipelineSource> m_source;
    std::optional<QHash<QString, QSet<int>>> m_repeat;
    std::optional<QSet<QString>> m_sameType;
    std::map<SurgicalTable, QSet<QString>> m_surgical;
    std::optional<QHash<QString, std::vector<DialysisPrice>>> m_dialysis;
};

} // namespace taven
