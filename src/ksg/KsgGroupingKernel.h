#pragma once
// The grouping kernel: the per-movement grouper of 2024 with the switches in
// which the groupers of the other periods differ from it. A period's rules
// (KsgKernelRules) are a row of the period table (ksg/KsgPeriods.cpp), a
// dozen lines of differences over another period's, the grouper of 2023
// say:
//
//   KsgKernelRules r = rules2024();
//   r.groupingTable = ksg_tables::Grouping202301;
//   r.keepBetterDate = r.fractionsDate = QDate(2023, 1, 1);
//   r.mkb3 = KsgKernelRules::Mkb3::NotInCascades;
//   r.onkoOperLpuException = false;
//   r.schemeCascadeKeepsWhenNoRule = false;
//
// A period's grouper class takes its rules from that table; only the
// numeric groupers of 2017 and 2018 (KSGClass072017) keep an order of steps
// of their own. A period that offers SetKSG overrides it.

#include "ksg/KsgGrouper.h"

#include <QSet>

#include <span>
#include <vector>

namespace taven {

// Pseudo-diagnosis fall-backs of the therapeutic step, tried in the order
// given while no therapeutic KSG is found.
enum class KsgFallback {
    C00_C80,    // C0..C8 between C00 and C80.99: "C00-C80"
    D00_D09,    // D0..D8 between D00 and D09.99: "D00-D09"
    D00_D09_D0, // D with second character 0: "D00-D09"
    C81_C96,    // C between C81 and C96.99: "C81-C96" with the scheme
    D45_D47,    // D between D45 and D47.99: "D45-D47" with the scheme
    CClass,     // any C: "C."
    IClass,     // I0..I8: "I."
    Q20_Q28,    // Q0..Q8 between Q20 and Q28.99: "Q20-Q28", no operations
};

struct KsgKernelRules {
    // Grouping table; from laterTableFrom on (CaseDate) laterGroupingTable.
    const char* groupingTable = nullptr;
    const char* laterGroupingTable = nullptr;
    QDate laterTableFrom;

    QDate keepBetterDate; // KeepBetterKsg weighs coefficients valid on this day
    QDate fractionsDate;  // GroupByFractions weighs coefficients valid on this day
    QDate kfDate;         // GetKf reads on this day; invalid: on CaseDate

    // Age groups 1 to 7 with 7 (18 to 21 years) folded to 6; else 1 to 6.
    bool youngAdults = true;
    // The service "A25.30.014" looks a young adult with a listed diagnosis up
    // as a child for CaseDate after this day; invalid: never.
    QDate youngAdultRuleAfter;

    enum class Duration { FourClasses, ShortStay };
    Duration duration = Duration::FourClasses;
    bool durationByIDiagnosis = true;   // movements with the same I diagnosis are related
    bool durationByHaemRanges = true;   // ... and with the same D45-D47 or C81-C96 diagnosis

    // Where rules must have an empty mkb3: everywhere the 2024 steps say so,
    // everywhere but the diagnosis cascades and the single-rule operation
    // look-up, or nowhere.
    enum class Mkb3 { Tested, NotInCascades, Ignored };
    Mkb3 mkb3 = Mkb3::Tested;

    bool onkoOperLpuException = true;         // C00-C80, C97, D00-D09 operations only at OnkoOperLpu
    bool operationReadFailureShown = true;    // a failed read of the operations considered is shown, not fatal
    bool durationLookupUpperCase = false;     // the cascade's duration look-up takes the diagnosis in capitals
    bool schemeCascadeKeepsWhenNoRule = true; // last look-up of the scheme cascade: none keeps the result
    bool skipSuptSchemes = true;              // drug schemes "supt..." take no part
    bool excludeSt19038 = true;               // in GroupByOperationDiagnosis
    bool iRulesInOperationDiagnosis = true;   // "I." rules in the cascade's operation step
    bool iRulesInOperation = true;            // "I." rules in GroupByOperation
    bool st38Rule = true;                     // "st38.001" only in profile 116
    bool polytraumaFirst = false;             // GroupByPolytrauma before the diagnosis steps
    QString polytraumaCode = QStringLiteral("st29.007");
    bool secondarySchemeTest = true;          // diagnosis cascade skipped when the secondary scheme repeats the scheme KSG
    bool mergeExceptions = true;              // "st36.012" never over a result, "st19.105" never replaced
    std::vector<KsgFallback> fallbacks;
    bool congenitalHeartOperations = true;    // Q20-Q28 with the operations, whatever was found

    QSet<QString> surgicalFirst;  // R1: the surgical candidate goes first
    QSet<QString> schemeOverride; // R2: a scheme KSG replaces the result's code
    bool surgicalSt36Override = true; // surgical st36.009..011 becomes the result's code
    bool st36017Override = true;      // scheme st36.017 replaces a result st24.002

    QString obstetricKsg = QStringLiteral("st02.001"); // second KSG of a delivery case
    bool obstetricProfiles = true;                     // only movements of profiles 102, 105, 33

    // The older shapes of the steps.
    enum class SchemeCascade {
        Of2022,        // GroupByScheme from 2022 on
        SingleWithAge, // July to December 2021: exactly one rule, with the age condition
        FirstFound,    // 2019 to June 2021: the first rule found
        Of2018,        // 2018: the exact scheme, the first look-up with a rule decides
    };
    SchemeCascade schemeCascade = SchemeCascade::Of2022;
    bool schemeIgnoringCase = true;          // the later steps of the older cascades compare sh ignoring case
    bool schemeCovidCodes = true;            // "rb3cov" to "rb5cov" replace what the scheme steps found
    bool extraClassC = true;                 // a rule's mkb2 "C." matches any further C diagnosis
    bool diagnosisSecondaryFirstRow = false; // GroupByDiagnosisSecondary: the first rule decides
    bool schemeInDiagnosisSecondary = true;  // ... of those with sh = Sh
    bool operationStrictIgnoresSh = false;   // GroupByOperation's age-ordered look-up asks nothing of sh
    bool operationsToCandidateList = true;   // GroupByOperations lists every operation's KSG as found

    // The numeric groupers of 2017 and 2018 (KSGClass072017 and kin).
    bool wholeStay = false;                 // one instance groups the whole stay
    bool schemeCriterion = true;            // the movement's sh takes part
    bool surgicalOnlyWithoutScheme = false; // the surgical step only when the scheme found nothing
    bool loadsProfile = true;               // MkbClass, MovProf and Sh are filled
    bool cancerFallback = false;            // a C diagnosis that found nothing gets "130"
    bool singleAnyClassRule = false;        // cascade: the one rule without class conditions wins beside operation rules

    // The rules of 2024 (table and dates of 2024 included).
    static KsgKernelRules of2024();
};

class KsgGroupingKernel : public KsgGrouper {
public:
    void Execute() override;
    QString GetObstetricKsg2() override;

    int AgeGroup() const { return m_ageGroup; }
    int RawAgeGroup() const { return m_rawAgeGroup; }
    const QStringList& Operations() const { return m_operations; }

protected:
    using Rule = KsgGroupingRule;

    KsgGroupingKernel(const KsgEnvironment& env, KsgKernelRules rules, const CaseKey& key, const QDate& date, int sex);

    const KsgKernelRules& rules() const { return m_rules; }

    // The steps of Execute, in order; a period overrides the ones it changes.
    virtual void prepareRun();
    virtual void schemeStep();
    virtual void therapeuticStep();
    virtual void surgicalStep();
    virtual void orderCandidates();
    virtual void finalOverrides();

    // Inputs and classes.
    void LoadMovement();
    void LoadOperations();
    virtual int GetAgeGroup();
    virtual int GetDurationGroup();

    // Coefficients and the final choice.
    double GetKf(const QString& code);
    void KeepBetterKsg(const QString& code, QString& best, double& bestKf);
    void AddCandidate(const TKsg& ksg) { m_candidates.push_back(ksg); }
    int IndexOfCandidate(const QString& code) const;
    TKsg ChooseCandidate();

    // Grouping steps.
    virtual QString GroupByScheme();
    virtual QString GroupBySchemeSecondary();
    virtual QString GroupByDiagnosisSecondary();
    virtual QString GroupBySecondaryOperation(int ageGroup);
    virtual QString GroupByPolytrauma();
    virtual QString GroupByDiagnosis(int ageGroup, int durationClass);
    virtual QString GroupByDiagnosisScheme(int ageGroup, int durationClass, const QString& scheme);
    virtual QString GroupByFractions(const QDate& date);
    virtual QString GroupByOperationDiagnosis(const QString& operation, const QString& diagnosis, int ageGroup,
                                              int durationClass);
    virtual QString GroupByOperation(const QString& operation, int ageGroup, int durationClass);
    virtual QString GroupByOperations(int ageGroup, int durationClass);
    // The diagnosis cascade of both; scheme null: without a scheme.
    QString diagnosisCascade(int ageGroup, int durationClass, const QString* scheme);
    // GroupByScheme of 2019 to 2021 and of 2018.
    QString olderSchemeCascade();
    QString schemeCascadeOf2018();

    // Helpers for the steps.
    const KsgGroupingTable& table();
    const std::vector<KsgCaseMovement>& caseMovements();
    // The movement's further diagnoses; for a whole stay those of every
    // movement of the stay.
    const QStringList& extraDiagnoses();
    // The movement's operations and, for an I diagnosis, those of the case's
    // movements with the same diagnosis; a failed read is shown to the user
    // and gives none (or ends the run where the period says so).
    QStringList consideredOperations();
    // Rows of the rules of any of the codes, in stored order.
    std::vector<int> rowsWithNomkId(const QStringList& codes);
    bool extraMatch(const Rule& r, const QStringList& extras) const;
    bool mkb3Free(const Rule& r, bool cascade) const;
    QString applyCovidSchemes(const QString& found) const;
    void appendCandidate(const QString& code) { m_foundCodes << code; }
    static bool noneOrEmpty(const QString& code) { return code.isEmpty() || code == QLatin1String("0"); }
    QString therapeuticFallback(KsgFallback fallback, int ageGroup, int durationClass, bool& tried);
    // Runs f with Mkb set to a pseudo-diagnosis and puts Mkb back.
    template <typename F>
    QString withPseudoDiagnosis(const QString& pseudo, F f);

    KsgKernelRules m_rules;
    QStringList m_operations; // OperCodes without the quotes
    std::vector<TKsg> m_candidates;
    TKsg m_therapeutic;
    TKsg m_surgical;
    int m_ageGroup = 0;
    int m_rawAgeGroup = 0;
    int m_durationClass = 0;

private:
    const KsgGroupingTable* m_table = nullptr;
    std::optional<std::vector<KsgCaseMovement>> m_caseMovements;
    std::optional<QStringList> m_extraDiagnoses;
};

template <typename F>
QString KsgGroupingKernel::withPseudoDiagnosis(const QString& pseudo, F f)
{
    const QString real = m_mkb;
    m_mkb = pseudo;
    struct Restore {
        QString& field;
        QString value;
        ~Restore() { field = value; }
    } restore{m_mkb, real};
    return f();
}

} // namespace taven
