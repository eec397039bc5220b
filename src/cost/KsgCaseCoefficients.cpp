/*
 * Adapts the calculator's routines to the KsgCaseCoefficients port, so a pipeline reaches them
 * through a shared pointer. Each method hands the routines the case's latest discharge date where
 * one is needed. The member routines leave their results in fields of the calculator, so the
 * caller must pass the same calculator it later reads AgeKoef, SpecificKoef and the like from.
 * Only shortStay and mainMkb read such a field back and return it.
 */
#include "cost/KsgCaseCoefficients.h"

#include <stdexcept>

namespace taven {

namespace {

// A case with no latest discharge yields a null QDate, which the routines receive as it is.
QDate latestOf(const KsgCostCase& c)
{
    return c.discharge.latest.value_or(QDate());
}

// The calculator's routines, called as the pipelines from 2021 call them.
class CalculatorCoefficients : public KsgCaseCoefficients {
public:
    void ageShares(CostReference& reference, KSGCostClass& calculator, const KsgCostCase& c) override
    {
        // One call covers both KSGs: KSG 1 from the case's ksg1, KSG 2 from c.ksg2().
        calculator.GetAgeKoef(reference, c, c.ksg1, latestOf(c));
        calculator.GetAgeKoefKsg2(reference, c, c.ksg2(), latestOf(c));
    }

    void specificKoefs(CostReference&, KSGCostClass& calculator, const KsgCostCase& c) override
    {
        calculator.GetSpecificKoef(c.ksg1, latestOf(c));
        calculator.GetSpecificKoefKsg2(c.ksg2(), latestOf(c));
    }

    Decimal shortStay(CostReference& reference, ShortStayRoutine routine, int nKsg, KSGCostClass& calculator,
                      const KsgCostCase& c, int days, bool surgical) override
    {
        const QDate date = latestOf(c);
        // The routines take the surgical flag as an integer: 1 for surgical, 0 otherwise.
        const int flag = surgical ? 1 : 0;
        // Any nKsg other than 1 selects the KSG 2 routine and the KSG 2 field, so 0 and 2 alike
        // price KSG 2.
        const bool first = nKsg == 1;
        switch (routine) {
        case ShortStayRoutine::ShortStay2021:
            first ? calculator.GetShortStayKoef2021(c.ksg1, days, date, flag)
                  : calculator.GetShortStayKoef2021Ksg2(c.ksg2(), days, date, flag);
            break;
        // From 2023 the KSG 1 routine also gets the case's result code rezobr, and its KSG 2
        // variant gets the KSG 1 code instead; the 2021 pair takes no reference at all.
        case ShortStayRoutine::ShortStay2024:
            first ? calculator.GetShortStayKoef2024(reference, c.ksg1, days, date, flag, c.rezobr)
                  : calculator.GetShortStayKoef2024Ksg2(reference, c.ksg2(), days, date, flag, c.ksg1);
            break;
        case ShortStayRoutine::ShortStay2023:
            first ? calculator.GetShortStayKoef2023(reference, c.ksg1, days, date, flag, c.rezobr)
                  : calculator.GetShortStayKoef2023Ksg2(reference, c.ksg2(), days, date, flag, c.ksg1);
            break;
        case ShortStayRoutine::ShortStay2022:
            first ? calculator.GetShortStayKoef2022(reference, c.ksg1, days, date, flag)
                  : calculator.GetShortStayKoef2022Ksg2(reference, c.ksg2(), days, date, flag);
            break;
        }
        // Reads the field the chosen routine has just set; the field depends only on the KSG
        // number, not on the period.
        return first ? calculator.ShortStayKoef : calculator.ShortStayKoefKsg2;
    }

    bool hasSevereComorbidity(const KsgCostCase& c, const QString& excludedLetters) override
    {
        return KSGCostClass::HasSevereComorbidity(c, excludedLetters);
    }

    Decimal combinedSurgeryKoef(CostReference& reference, const KsgCostCase& c) override
    {
        return KSGCostClass::GetCombinedSurgeryKoef(reference, c);
    }

    // IsComorbidityMkb returns 0 for a listed code, so 0 maps to true.
    bool isComorbidityMkb(const QString& mkb) override { return KSGCostClass::IsComorbidityMkb(mkb) == 0; }

    // An age the calculator cannot work out comes back as 0 years.
    int ageYears(const KsgCostCase& c) override { return KSGCostClass::GetAgeYears(c).value_or(0); }

    QString mainMkb(KSGCostClass& calculator, const KsgCostCase& c) override
    {
        calculator.GetMainMkb(c);
        return calculator.MainMkb;
    }

    bool hasSevereComorbidity2021(const KsgCostCase& c, const std::optional<QString>& excludedLetters) override
    {
        // With letters the 042021 variant runs; without them the 012021 one runs.
        return excludedLetters ? KSGCostClass::HasSevereComorbidity042021(c, *excludedLetters)
                               : KSGCostClass::HasSevereComorbidity012021(c);
    }

    bool hasCombinedSurgery2021(CostReference& reference, const KsgCostCase& c) override
    {
        return KSGCostClass::HasCombinedSurgery2021(reference, c);
    }
};

} // namespace

std::shared_ptr<KsgCaseCoefficients> calculatorCoefficients()
{
    return std::make_shared<CalculatorCoefficients>();
}

} // namespace taven
