#pragma once
// The named datasets of the data module, built from the catalogue
// (Catalogue.h), with the rules of the case rows and the shared helpers
// bound to them. TDM owns one instance; other code reaches a dataset as
// dm.sets.qPacient, dm.sets.profiles ... There are no shared scratch
// queries: a routine reads and writes through the SQL helper (Sql.h) or a
// dataset of its own.

#include "data/Dataset.h"
#include "data/SharedHelpers.h"
#include "platform/SettingsIni.h"

#include <QString>
#include <QStringView>

#include <functional>
#include <optional>

namespace taven {

class TDM;

// Every dataset of the catalogue.
#define TAVEN_TDM_DATASETS(X)                                                                                        \
    X(LPUWork) X(qPacient) X(qpacmov) X(qpacino) X(tmpqpacient) X(tmpqpacmov) X(tmpqpacino) X(qFindPerson)          \
    X(profiles) X(qkur) X(doctor) X(rekviz) X(qsvod) X(mesall) X(prof) X(lpu) X(ksg) X(mkb) X(dopst) X(upmes)        \
    X(smo_ino) X(errtype) X(oksm) X(area) X(sex) X(insur) X(socium) X(konting) X(delivery) X(hospit) X(diseaseh)     \
    X(directed) X(effect) X(result) X(paytype) X(anonym) X(company) X(otkaz) X(spr_otkaz) X(spr_travma)             \
    X(spr_form_pom) X(firstn) X(lastn) X(doctype) X(doctype2) X(spr_punkt) X(spr_street) X(predst) X(spr_vidpom)     \
    X(spr_vpolis) X(area_real) X(Q_SPR_NEW_PROFIL) X(Q_SPR_SPEC) X(rezobr) X(ishod) X(SprQuery)

class TDMDatasets {
public:
    explicit TDMDatasets(TDM& dm);
    ~TDMDatasets();
    TDMDatasets(const TDMDatasets&) = delete;
    TDMDatasets& operator=(const TDMDatasets&) = delete;

#define TAVEN_DECLARE_DATASET(n) Dataset n;
    TAVEN_TDM_DATASETS(TAVEN_DECLARE_DATASET)
#undef TAVEN_DECLARE_DATASET

    // Any named dataset; null when unknown.
    Dataset* find(QStringView name);

    // ---- shared helpers ----------------------------------------------------

    // Rebuilds LpuFilter of the program state from
    // LPUWork and the included organisations of the settings.
    LpuFilters BuildLpuFilters();
    // The case list's organisation condition into PacientFilter, from
    // ShowSubLpu and the filters built last.
    void BuildPacientFilter();
    QString PolisText();
    QString AddressText();
    static void CopyFieldValue(const Field& source, const Field& target);

    // Status texts of the case list and the MES list: the last text, and a
    // receiver the main window sets to show it.
    QString caseStatus;
    QString mesName;
    std::function<void(const QString&)> onCaseStatus;
    std::function<void(const QString&)> onMesName;

    // Filter of the tariff list (ValidMesOnly and the level of LPUWork);
    // reopens mesall when it is open.
    void ApplyMesFilter();

    // ---- rules of the case rows (the handlers bound to the datasets) --------

    void qPacientNewRecord(Dataset& ds);
    void qPacientBeforeDelete(Dataset& ds);
    void tmpqpacientBeforeDelete(Dataset& ds);
    void qPacientLPUChange(Field f);
    void qpacmovNewRecord(Dataset& ds);
    void qpacmovCalcFields(Dataset& ds);
    void qpacmovPROFSetText(Field f, const QString& text);
    void qpacmovUKMPSetText(Field f, const QString& text);
    void qpacmovMESLValidate(Field f);
    void qpacmovMKBSetText(Field f, const QString& text);
    void qpacmovDATE_INSetText(Field f, const QString& text);
    void qpacmovDATE_OUTSetText(Field f, const QString& text);
    void qpacmovDATE_INChange(Field f);
    void qpacinoNewRecord(Dataset& ds);
    void profilesBeforeDelete(Dataset& ds);
    void profilesCalcFields(Dataset& ds);
    void qkurCalcFields(Dataset& ds);
    void qpacientsourceDataChange(Dataset& ds, const QString& field);
    void mesallsourceDataChange(Dataset& ds, const QString& field);

    // Deletes the rows that hang on a case: the lists of its movements (where
    // no other case's movement uses them), its money and KSG rows, its
    // out-of-region row and its movements. Called before the case row goes.
    void deleteCaseRows(const QVariant& indef);

    // The list texts of a movement (20 characters at most).
    QString OperListToStr(const QVariant& operListId);
    QString MKBListToStr(const QVariant& mkbListId);
    QString ONKListToStr(const QVariant& onkSlList);

private:
    void configure();
    QString profileName(const QVariant& prof);
    void bindRules();
    static QString siteText(const TextSetting& setting);

    TDM& m_dm;
};

}  // namespace taven
