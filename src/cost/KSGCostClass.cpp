/*
 * Fills the calculator of one case from its care levels and tariff texts, and copies its
 * coefficients into KOEF_KSG records. Every method picks the KSG-1 members for nKsg 1 and the
 * KSG-2 twins for any other value.
 */
#include "cost/KSGCostClass.h"

namespace taven {

void KSGCostClass::setCareLevels(const CareLevels& levels)
{
    CareLevel = levels.ksg1;
    CareLevelKsg2 = levels.ksg2;
}

void KSGCostClass::setTariffTexts(int nKsg, const KsgTariff& tariff)
{
    QString& kf = nKsg == 1 ? KfText : KfTextKsg2;
    // Without an SPR_KSG row the earlier KfText stays, while the level text is always overwritten,
    // even with an empty one.
    if (tariff.kfFound)
        kf = tariff.kfText;
    (nKsg == 1 ? LevelKoefText : LevelKoefTextKsg2) = tariff.levelKoefText;
}

KoefKsgRecord KSGCostClass::koefRecord(int nKsg, const QString& ksg) const
{
    const bool first = nKsg == 1;
    KoefKsgRecord r;
    r.nKsg = nKsg;
    r.ksg = ksg;
    r.levelKoef = first ? LevelKoefText : LevelKoefTextKsg2;
    r.kf = first ? KfText : KfTextKsg2;
    r.specific = first ? SpecificKoef : SpecificKoefKsg2;
    r.age = first ? AgeKoef : AgeKoefKsg2;
    r.reanimation = first ? ReanimationKoefKsg1 : ReanimationKoefKsg2;
    r.shortStay = first ? ShortStayKoef : ShortStayKoefKsg2;
    // The combination coefficient belongs to the whole case, so both records carry the same value.
    r.combination = KsgComboKoef;
    return r;
}

KoefKsgRecord KSGCostClass::koefRecord(int nKsg, const QString& ksg, const CaseLevelKoefs& k) const
{
    KoefKsgRecord r = koefRecord(nKsg, ksg);
    // The KSG-2 record keeps the interrupted value that KoefKsgRecord starts with.
    if (nKsg == 1)
        r.interrupted = k.interrupted;
    r.kskp = k.kskp;
    r.repeated = k.repeated;
    r.comorbidity = k.comorbidity;
    r.surgery = k.surgery;
    r.geriatric = k.geriatric;
    r.prm = k.prm;
    return r;
}

} // namespace taven
