#pragma once
// Stand-ins for the KSG cost pipeline's collaborators: a grouper that gives
// each diagnosis a fixed KSG, class and profile, a case source for the
// groupers, and coefficient routines with fixed answers.

#include "cost/KsgPipeline.h"
#include "ksg/KsgTables.h"

#include <QHash>

#include <memory>

namespace taven::test {

// What the stand-in grouper gives a movement, by its diagnosis; with a
// failure, the grouper's "0" and its reason.
struct GroupedAs {
    QString ksg, mkbClass, profile;
    QString failure = {};
};

class FixedGrouper : public KsgGrouper {
public:
    FixedGrouper(const KsgEnvironment& env, const CaseKey& key, const QDate& date, int sex,
                 const QHash<QString, GroupedAs>& table)
        : KsgGrouper(env, key, date, sex), m_table(table)
    {
    }
    void Execute() override
    {
        const QString mkb = m_movement.mkb.toString();
        const GroupedAs g = m_table.value(mkb, {QStringLiteral("0"), QString(), QString()});
        m_result.Code = g.ksg;
        m_mkb = mkb;
        m_mkbClass = g.mkbClass;
        m_movProf = g.profile;
        m_foundCodes = {g.ksg};
        m_failure = g.failure;
    }

private:
    const QHash<QString, GroupedAs>& m_table;
};

// The groupers read nothing of the case.
class NoCaseData : public KsgCaseSource {
public:
    QDate birthDate(const CaseKey&) override { return {}; }
    std::vector<KsgCaseMovement> movements(const CaseKey&) override { return {}; }
    QStringList operations(int) override { return {}; }
    QStringList extraDiagnoses(int) override { return {}; }
    std::optional<int> fractions(int) override { return std::nullopt; }
    QStringList drugSchemes(int) override { return {}; }
    std::vector<std::pair<QString, int>> drugInjections(int) override { return {}; }
    std::shared_ptr<KsgCaseData> readCase(const CaseKey& key) override
    {
        return std::make_shared<KsgCaseData>(key, *this);
    }
};

// Coefficient routines with fixed answers; the short-stay coefficient is
// shortStay for every KSG that asks, and the days it was asked with are kept.
class FixedCoefficients : public KsgCaseCoefficients {
public:
    Decimal age1, age2;
    Decimal specific1{1}, specific2{1};
    Decimal shortStayKoef = Decimal::parse("0.5");
    bool severe = false;
    Decimal surgery;
    int years = 40;
    QStringList comorbidityMkb;  // diagnoses on the comorbidity list
    QStringList askedShortStay;  // "1:2" = KSG 1 asked with 2 days
    QString mainDiagnosis;       // MainMkb (2021)
    bool combinedSurgery2021 = false;

    void ageShares(CostReference&, KSGCostClass& calc, const KsgCostCase&) override
    {
        calc.AgeKoef = age1;
        calc.AgeKoefKsg2 = age2;
    }
    void specificKoefs(CostReference&, KSGCostClass& calc, const KsgCostCase&) override
    {
        calc.SpecificKoef = specific1;
        calc.SpecificKoefKsg2 = specific2;
    }
    Decimal shortStay(CostReference&, ShortStayRoutine, int nKsg, KSGCostClass&, const KsgCostCase&, int days,
                      bool) override
    {
        askedShortStay << QStringLiteral("%1:%2").arg(nKsg).arg(days);
        return shortStayKoef;
    }
    bool hasSevereComorbidity(const KsgCostCase&, const QString& letters) override
    {
        return severe && !letters.contains(QLatin1Char('E'));
    }
    Decimal combinedSurgeryKoef(CostReference&, const KsgCostCase&) override { return surgery; }
    bool isComorbidityMkb(const QString& mkb) override { return comorbidityMkb.contains(mkb); }
    int ageYears(const KsgCostCase&) override { return years; }
    QString mainMkb(KSGCostClass& calc, const KsgCostCase&) override
    {
        calc.MainMkb = mainDiagnosis;
        return mainDiagnosis;
    }
    // In 2021 the letters of a KSG exclude a diagnosis class the same way.
    bool hasSevereComorbidity2021(const KsgCostCase& c, const std::optional<QString>& letters) override
    {
        return hasSevereComorbidity(c, letters.value_or(QString()));
    }
    bool hasCombinedSurgery2021(CostReference&, const KsgCostCase&) override { return combinedSurgery2021; }
};

// The services of a pipeline over the stand-ins; the grouper table, the
// reference cache and the pipeline source stay open for the test to fill.
struct PipelineFakes {
    QHash<QString, GroupedAs> grouped;
    std::shared_ptr<KsgReferenceCache> ksgReference = std::make_shared<KsgReferenceCache>();
    std::shared_ptr<MemoryKsgPipelineSource> source = std::make_shared<MemoryKsgPipelineSource>();
    std::shared_ptr<FixedCoefficients> coefficients = std::make_shared<FixedCoefficients>();
    std::shared_ptr<NoCaseData> caseData = std::make_shared<NoCaseData>();
    std::shared_ptr<MemoryKsgBefore2021Source> before2021 = std::make_shared<MemoryKsgBefore2021Source>();

    PipelineFakes()
    {
        ksgReference->setExclusionRanges({});
        for (const char* table : {ksg_tables::Grouping012018, ksg_tables::Grouping032018, ksg_tables::Grouping012019,
                                  ksg_tables::Grouping062019, ksg_tables::Grouping012021, ksg_tables::Grouping202201,
                                  ksg_tables::Grouping202204, ksg_tables::Grouping202301,
                                  ksg_tables::Grouping202401})
            ksgReference->setGroupingTable(table, {});
    }

    // The calculator's own coefficient routines in place of the fixed ones
    // when set.
    std::shared_ptr<KsgCaseCoefficients> routines;

    std::shared_ptr<KsgPipelineServices> services(const QSqlDatabase& db = {},
                                                  std::shared_ptr<KsgPipelineSource> own = {})
    {
        KsgEnvironment env;
        env.reference = ksgReference;
        env.cases = caseData;
        env.db = db;
        const QHash<QString, GroupedAs>* table = &grouped;
        auto services = std::make_shared<KsgPipelineServices>(
            env, own ? own : source,
            routines ? routines : std::shared_ptr<KsgCaseCoefficients>(coefficients),
            [table](KsgPeriod, const KsgEnvironment& e, const CaseKey& key, const QDate& date, int sex) {
                return std::make_unique<FixedGrouper>(e, key, date, sex, *table);
            });
        services->before2021 = std::make_shared<KsgBefore2021Lookups>(before2021);
        return services;
    }

    // A st02.001 row of a period's grouping table for the diagnosis.
    void pregnancyDiagnosis(const char* table, const QString& mkb, int rows = 1)
    {
        std::vector<KsgGroupingRule> rules;
        for (int i = 0; i < rows; ++i) {
            KsgGroupingRule r;
            r.ksg = QStringLiteral("st02.001");
            r.mkb = mkb;
            rules.push_back(r);
        }
        ksgReference->setGroupingTable(table, std::move(rules));
    }
};

} // namespace taven::test
