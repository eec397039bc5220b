#pragma once
// The calculator of one priced case and the typed inputs of a pipeline.
//
// KSGCostClass holds what the coefficient routines compute for the case and
// the pipeline combines; one is made per priced case and dropped with it, so
// nothing passes from one case to the next. Its members keep the names the
// pricing rules give them. Organisation rules read CaseLpu, the organisation
// of the case (never the working organisation).

#include "cost/CareLevel.h"
#include "cost/CostCaseSource.h"
#include "cost/CostReference.h"
#include "cost/KsgCostTypes.h"
#include "cost/KsgTariff.h"
#include "platform/CaseKey.h"
#include "platform/Decimal.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace taven {

// One case as the engine hands it to a pipeline.
struct KsgCostCase {
    CaseKey key;             // the organisation trimmed
    QString ksg1;            // the stored KSG the engine was called with
    int rezobr = 0;
    CostCaseRow row;         // the PACIENT row; KSG 2 is row.ksg2
    std::vector<CostMovement> movements;  // every movement of the case key, any organisation and profile
    CaseDischarge discharge; // latest discharge and total days, profile 90 left out
    std::vector<CaseListRow> diagnosisLists;  // MKB_LIST rows the movements refer to
    std::vector<CaseListRow> serviceLists;    // OPERLIST rows the movements refer to

    const QString& ksg2() const { return row.ksg2; }
};

// The share a kind of service pair or repeated service adds to the KSLP from
// 2022 (oper_hir2022 and ksg_odnotip2022 states): 1: 0.05, 2: 0.47,
// 3: 1.16, 4: 2.07, 5: 3.49; any other state adds nothing.
Decimal kslpStateShare(int state);

// The calculator of one case. The coefficient routines keep the names of the
// pricing rules; each reads the case as the engine read it (KsgCostCase) and
// the run's reference rows, and sets its own member or answers. Reference
// dates are the pipeline's (the latest discharge, or the case's discharge
// before 2021).
struct KSGCostClass {
    explicit KSGCostClass(QString caseLpu) : CaseLpu(std::move(caseLpu)) {}

    void SetIndef(int indef) { Indef = indef; }
    void setCareLevels(const CareLevels& levels);
    // KfText (when the KSG has an SPR_KSG row) and LevelKoefText, or their
    // KSG-2 twins for nKsg 2.
    void setTariffTexts(int nKsg, const KsgTariff& tariff);
    // The KOEF_KSG record of KSG 1 or 2 with what the calculator holds: the
    // texts, specific, age, reanimation and short-stay coefficients and the
    // KSG-combination coefficient. The pipeline adds the columns of its era.
    KoefKsgRecord koefRecord(int nKsg, const QString& ksg) const;
    // The same with the case-level columns of the pipeline; the interrupted
    // coefficient goes to the record of KSG 1 only.
    struct CaseLevelKoefs {
        Decimal interrupted, kskp, repeated, comorbidity, surgery, geriatric, prm;
    };
    KoefKsgRecord koefRecord(int nKsg, const QString& ksg, const CaseLevelKoefs& k) const;

    // --- Age and intensive care (CostAgeKoef.cpp) ---

    // Full years of the patient at PACIENT.out_date; none when the birth
    // date or the discharge date is missing.
    static std::optional<int> GetAgeYears(const KsgCostCase& c);
    // AgeKoef for KSG 1 / AgeKoefKsg2 for KSG 2 by the age rules of the
    // reference date: before 2022 a factor of the tariff (1.0 when it does
    // not apply), from 2022 the age share of the KSLP (0 when it does not
    // apply). A case without a birth date gets no age coefficient and a line
    // in LogLines.
    void GetAgeKoef(CostReference& reference, const KsgCostCase& c, const QString& ksg, const QDate& date);
    void GetAgeKoefKsg2(CostReference& reference, const KsgCostCase& c, const QString& ksg, const QDate& date);
    // Bed days (kdfact) of the case's own movements in the intensive-care
    // profiles 31, 110 and 111; 0 when none or negative.
    static int GetReanimationDays(const KsgCostCase& c);
    // ReanimationKoef from the case's intensive-care days; the Ksg1 / Ksg2
    // twins from the days the pipeline attributed to that KSG. 1.0 without
    // a row.
    void GetReanimationKoef(CostReference& reference, const KsgCostCase& c, const QDate& date);
    void GetReanimationKoefKsg1(CostReference& reference, int days, const QDate& date);
    void GetReanimationKoefKsg2(CostReference& reference, int days, const QDate& date);

    // --- Specific coefficients (CostKsgKoefTable.cpp) ---

    // SpecificKoef / SpecificKoefKsg2 from the table of specific
    // coefficients by KSG code and date: 1.0 for an unlisted code inside the
    // table's years; before them unchanged; after them 1.0.
    void GetSpecificKoef(const QString& ksg, const QDate& date);
    void GetSpecificKoefKsg2(const QString& ksg, const QDate& date);

    // --- Short stay (CostShortStayKoef.cpp) ---
    // ShortStayKoef (KSG 1) / ShortStayKoefKsg2 (KSG 2). From 2021 the
    // pipeline calls them only for three bed days or less; `days` is used
    // only before 2021. Only surgical == 1 counts as surgical. A failed read
    // of a ksg_short table throws DataError.

    void GetShortStayKoef2024(CostReference& reference, const QString& ksg, int days, const QDate& date,
                              int surgical, int rezobr);
    void GetShortStayKoef2024Ksg2(CostReference& reference, const QString& ksg2, int days, const QDate& date,
                                  int surgical, const QString& ksg1);
    void GetShortStayKoef2023(CostReference& reference, const QString& ksg, int days, const QDate& date,
                              int surgical, int rezobr);
    void GetShortStayKoef2023Ksg2(CostReference& reference, const QString& ksg2, int days, const QDate& date,
                                  int surgical, const QString& ksg1);
    void GetShortStayKoef2022(CostReference& reference, const QString& ksg, int days, const QDate& date,
                              int surgical);
    void GetShortStayKoef2022Ksg2(CostReference& reference, const QString& ksg2, int days, const QDate& date,
                                  int surgical);
    void GetShortStayKoef2021(const QString& ksg, int days, const QDate& date, int surgical);
    void GetShortStayKoef2021Ksg2(const QString& ksg2, int days, const QDate& date, int surgical);
    void GetShortStayKoef2020(const QString& ksg, int days, const QDate& date, int surgical);
    void GetShortStayKoef2020Ksg2(const QString& ksg2, int days, const QDate& date, int surgical);

    // --- Case look-ups for the case-level coefficients (CostCaseLookups.cpp) ---

    // MainMkb: the diagnosis of the case's last movement (profile 90 left
    // out; latest discharge, then latest admission, then the greatest code);
    // empty without one.
    void GetMainMkb(const KsgCostCase& c);
    // An accompanying diagnosis of the case (lists of movements outside
    // profile 90, any organisation) on the period's severe-comorbidity list.
    // The two with excluded letters skip a diagnosis whose first letter is in
    // `excludedLetters`.
    static bool HasSevereComorbidity2017(const KsgCostCase& c);
    static bool HasSevereComorbidity2018(const KsgCostCase& c);
    static bool HasSevereComorbidity012021(const KsgCostCase& c);
    static bool HasSevereComorbidity042021(const KsgCostCase& c, const QString& excludedLetters);
    static bool HasSevereComorbidity(const KsgCostCase& c, const QString& excludedLetters);
    // A pair of the period's table of combined operations among the service
    // codes of the case's own movements (profile 90 left out).
    static bool HasCombinedSurgery2017(CostReference& reference, const KsgCostCase& c);
    static bool HasCombinedSurgery2020(CostReference& reference, const KsgCostCase& c);
    static bool HasCombinedSurgery2021(CostReference& reference, const KsgCostCase& c);
    // From 2022: the sum over the kinds of pair found in oper_hir2022, each
    // kind once (1: 0.05, 2: 0.47, 3: 1.16, 4: 2.07, 5: 3.49); 0 without one.
    static Decimal GetCombinedSurgeryKoef(CostReference& reference, const KsgCostCase& c);
    // 0 when the diagnosis code is on the comorbidity list (by code prefix),
    // 1 when it is not or is empty.
    static int IsComorbidityMkb(const QString& mkb);

    int Indef = 0;
    QString CareLevel;
    QString CaseLpu;
    QString MainMkb;
    Decimal AgeKoef{1};
    Decimal AgeKoefKsg2;
    Decimal ReanimationKoef{1};
    Decimal ReanimationKoefKsg1;
    Decimal ReanimationKoefKsg2;
    Decimal SpecificKoef{1};
    Decimal SpecificKoefKsg2;
    Decimal ShortStayKoef;
    Decimal ShortStayKoefKsg2;
    QString CareLevelKsg2;
    QString KfText;
    QString KfTextKsg2;
    QString LevelKoefText;
    QString LevelKoefTextKsg2;
    // The KSG-combination coefficient of the case (1, or 1.5 by the
    // combination rule of the periods that have one).
    Decimal KsgComboKoef{1};
    // Lines for the run's log about this case (the pipeline hands them on
    // in KsgCostPricing::log).
    QStringList LogLines;
};

} // namespace taven
