#pragma once
// The reference rows pricing reads, loaded once per run and looked up by
// their validity dates (both ends included; a row without a date is never
// valid). A source gives the rows: the database one reads each table once,
// on first use; the in-memory one serves tests.
//
//   CostReference ref(std::make_shared<SqlCostReferenceSource>(db));
//   if (const KsgKfRow* row = ref.kf("st02.001", discharge)) ... row->kf ...

#include "platform/Decimal.h"

#include <QDate>
#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace taven {

namespace sql {
class Statement;
}

// A row valid from begin to end, both included.
struct ValidityRange {
    QDate begin, end;
    bool contains(const QDate& date) const
    {
        return begin.isValid() && end.isValid() && date.isValid() && begin <= date && date <= end;
    }
};

// SPR_KSG: the coefficient of a KSG. kfText is the coefficient as the
// stored number reads as text ("1.5", "0.89"); kf is that text's exact value.
struct KsgKfRow {
    QString ksg;
    Decimal kf;
    QString kfText;
    ValidityRange valid;
};

// SPR_KSG_DOLY: the share of a KSG's tariff that the coefficients apply to.
struct KsgShareRow {
    QString ksg;
    Decimal doly;
    ValidityRange valid;
};

// spr_ksg_lpu_levels: the level texts of an organisation, as stored.
struct LpuLevelRow {
    QString lpu;
    ValidityRange valid;
    QString lvl, lvlAkush, lvlCovid, lvlZno;
    std::optional<int> lvlApp;
};

// spr_ksg_lpu_levels_prof: the level of an organisation for one bed profile.
struct LpuProfileLevelRow {
    QString lpu;
    QString prof;
    ValidityRange valid;
    QString lvl;
};

// The code lists of KSGs that the rules read from the database; the table
// and its column are constants of the code.
enum class CostCodeTable {
    KsgIskl2022,  // ksg_ISKL2022: KSGs priced without the level coefficient in 2022
    KsgIskl2023,  // ksg_ISKL2023: the same from 2023
    KsgShort2022, // ksg_short2022: KSGs paid in full after a short stay in 2022
    KsgShort2023, // ksg_short2023: the same in 2023
    KsgShort2024, // ksg_short2024: the same from 2024
};
const char* costCodeTableName(CostCodeTable table);

// SPR_KSG_KOEF_AGE (ages in full years) and SPR_KSG_KOEF_REANIMAT (bed days
// in intensive care): a coefficient for a range of counts, both ends
// included; a range with a missing end never matches.
struct CountKoefRow {
    std::optional<int> from, to;
    Decimal koef;
    ValidityRange valid;
    bool covers(int count) const { return from && to && *from <= count && count <= *to; }
};

// The tables of combined operations, one row per pair of service codes;
// the table and its columns are constants of the code.
enum class SurgeryPairTable {
    OperHir,      // oper_hir: 2017 to 2019
    OperHir2020,  // oper_hir2020
    OperHir2021,  // oper_hir2021
    OperHir2022,  // oper_hir2022, with the kind of pair (state) 1 to 5
};

struct SurgeryPairRow {
    QString oper1, oper2;
    int state = 0;  // oper_hir2022 only; NULL reads as 0
};

class CostReferenceSource {
public:
    virtual ~CostReferenceSource() = default;

    // Every row of the table, in the order the database returns them.
    // Failures throw DataError with the database's text.
    virtual std::vector<KsgKfRow> ksgRows() = 0;
    virtual std::vector<KsgShareRow> shareRows() = 0;
    virtual std::vector<LpuLevelRow> levelRows() = 0;
    virtual std::vector<LpuProfileLevelRow> profileLevelRows() = 0;
    virtual QStringList codes(CostCodeTable table) = 0;
    virtual std::vector<CountKoefRow> ageRows() = 0;
    virtual std::vector<CountKoefRow> reanimationRows() = 0;
    virtual std::vector<SurgeryPairRow> surgeryPairs(SurgeryPairTable table) = 0;
};

class SqlCostReferenceSource : public CostReferenceSource {
public:
    explicit SqlCostReferenceSource(QSqlDatabase db);

    std::vector<KsgKfRow> ksgRows() override;
    std::vector<KsgShareRow> shareRows() override;
    std::vector<LpuLevelRow> levelRows() override;
    std::vector<LpuProfileLevelRow> profileLevelRows() override;
    QStringList codes(CostCodeTable table) override;
    std::vector<CountKoefRow> ageRows() override;
    std::vector<CountKoefRow> reanimationRows() override;
    std::vector<SurgeryPairRow> surgeryPairs(SurgeryPairTable table) override;

private:
    QSqlDatabase m_db;
};

// Rows given by the test.
class MemoryCostReferenceSource : public CostReferenceSource {
public:
    std::vector<KsgKfRow> ksg;
    std::vector<KsgShareRow> shares;
    std::vector<LpuLevelRow> levels;
    std::vector<LpuProfileLevelRow> profileLevels;
    std::map<CostCodeTable, QStringList> lists;
    std::vector<CountKoefRow> ages;
    std::vector<CountKoefRow> reanimation;
    std::map<SurgeryPairTable, std::vector<SurgeryPairRow>> pairs;

    // Adds an SPR_KSG row from the coefficient's text.
    void addKf(const QString& ksg, const char* kf, const QDate& begin, const QDate& end);
    // Adds a spr_ksg_lpu_levels row with the level texts as stored.
    void addLevel(const QString& lpu, const QDate& begin, const QDate& end, const QString& lvl,
                  const QString& akush = {}, const QString& covid = {}, const QString& zno = {});
    // Adds an SPR_KSG_KOEF_AGE or SPR_KSG_KOEF_REANIMAT row.
    void addAge(int from, int to, const char* koef, const QDate& begin, const QDate& end);
    void addReanimation(int from, int to, const char* koef, const QDate& begin, const QDate& end);

    std::vector<KsgKfRow> ksgRows() override { return ksg; }
    std::vector<KsgShareRow> shareRows() override { return shares; }
    std::vector<LpuLevelRow> levelRows() override { return levels; }
    std::vector<LpuProfileLevelRow> profileLevelRows() override { return profileLevels; }
    QStringList codes(CostCodeTable table) override;
    std::vector<CountKoefRow> ageRows() override { return ages; }
    std::vector<CountKoefRow> reanimationRows() override { return reanimation; }
    std::vector<SurgeryPairRow> surgeryPairs(SurgeryPairTable table) override;
};

// The looked-up reference of one run. Each table is read from the source the
// first time it is needed, so a run never reads a table its cases do not use.
// Codes and organisations compare without trailing blanks.
class CostReference {
public:
    explicit CostReference(std::shared_ptr<CostReferenceSource> source);
    ~CostReference();
    CostReference(const CostReference&) = delete;
    CostReference& operator=(const CostReference&) = delete;

    // The first row of the code valid at the date; null when none.
    const KsgKfRow* kf(const QString& ksg, const QDate& date);
    const KsgShareRow* share(const QString& ksg, const QDate& date);
    const LpuLevelRow* level(const QString& lpu, const QDate& date);
    const LpuProfileLevelRow* profileLevel(const QString& lpu, const QString& prof, const QDate& date);
    // Whether SPR_KSG (spr_ksg_lpu_levels) holds any row valid at the date.
    bool anyKf(const QDate& date);
    bool anyLevel(const QDate& date);
    bool listed(CostCodeTable table, const QString& code);
    // The first SPR_KSG_KOEF_AGE row valid at the date whose ages cover
    // `age`; null when none.
    const CountKoefRow* ageRow(int age, const QDate& date);
    // The same in SPR_KSG_KOEF_REANIMAT for a count of intensive-care days.
    const CountKoefRow* reanimationRow(int days, const QDate& date);
    // The pairs of a table of combined operations, codes without trailing
    // blanks.
    const std::vector<SurgeryPairRow>& surgeryPairs(SurgeryPairTable table);

private:
    struct Tables;
    std::shared_ptr<CostReferenceSource> m_source;
    std::unique_ptr<Tables> m_tables;
};

} // namespace taven
