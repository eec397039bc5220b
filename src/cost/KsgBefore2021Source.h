#pragma once
// What the KSG pricing of discharges before 2021 reads beyond the shared
// reference rows: the KSGs with a fixed sum or without the level
// coefficient (ksg_iskl), the tariff table of the years before 2016
// (SPR_KSG_TAR), and the service lists of repeated operations and of
// rehabilitation. A typed read port: the database implementation reads each
// table once per run, the in-memory one serves tests.

#include "cost/CostReference.h"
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
#include <vector>

namespace taven {

// ksg_iskl: a KSG priced without the level coefficient, with the fixed sum
// of the years before 2018.
struct KsgExemptRow {
    QString ksg;
    Decimal summa;
    ValidityRange valid;
};

// SPR_KSG_TAR: a part of a KSG's tariff (st 41, 42 or 43) at a normalised
// level text.
struct KsgTariffTableRow {
    QString ksg;
    QString level;
    ValidityRange valid;
    int st = 0;
    Decimal summa;
};

// The service-code lists; the table and its column are constants of the code.
enum class ServiceCodeTable {
    RepeatedService,      // ksg_odnotip: services counted when given more than once, from 2018
    RepeatedService2017,  // ksg_odnotip2017: the same before 2018
    Rehabilitation,       // spr_oper_reab: rehabilitation services
};

class KsgBefore2021Source {
public:
    virtual ~KsgBefore2021Source() = default;
    // Every row, in the order the database returns them. Failures throw DataError.
    virtual std::vector<KsgExemptRow> exemptRows() = 0;
    virtual std::vector<KsgTariffTableRow> tariffTableRows() = 0;
    virtual QStringList serviceCodes(ServiceCodeTable table) = 0;
};

class SqlKsgBefore2021Source : public KsgBefore2021Source {
public:
    explicit SqlKsgBefore2021Source(QSqlDatabase db) : m_db(std::move(db)) {}
    std::vector<KsgExemptRow> exemptRows() override;
    std::vector<KsgTariffTableRow> tariffTableRows() override;
    QStringList serviceCodes(ServiceCodeTable table) override;

private:
    QSqlDatabase m_db;
};

class MemoryKsgBefore2021Source : public KsgBefore2021Source {
public:
    std::vector<KsgExemptRow> exempt;
    std::vector<KsgTariffTableRow> tariffTable;
    std::map<ServiceCodeTable, QStringList> codes;

    std::vector<KsgExemptRow> exemptRows() override { return exempt; }
    std::vector<KsgTariffTableRow> tariffTableRows() override { return tariffTable; }
    QStringList serviceCodes(ServiceCodeTable table) override;
};

// The rows of one run, each table read from the source the first time it
// is needed. Codes compare without trailing blanks.
class KsgBefore2021Lookups {
public:
    explicit KsgBefore2021Lookups(std::shared_ptr<KsgBefore2021Source> source);

    // The ksg_iskl rows of the KSG valid at the date, in stored order.
    std::vector<const KsgExemptRow*> exempt(const QString& ksg, const QDate& date);
    // The SPR_KSG_TAR rows of the KSG and level valid at the date, in stored order.
    std::vector<const KsgTariffTableRow*> tariffTable(const QString& ksg, const QString& level, const QDate& date);
    bool listed(ServiceCodeTable table, const QString& code);

private:
    std::shared_ptr<KsgBefore2021Source> m_source;
    std::optional<std::vector<KsgExemptRow>> m_exempt;
    std::optional<std::vector<KsgTariffTableRow>> m_tariffTable;
    std::map<ServiceCodeTable, QSet<QString>> m_codes;
};

} // namespace taven
