#pragma once
// What the DBF export reads of a case: the case row, its movements, its
// out-of-region row, its money parts and the lists that hang on a movement,
// each as a typed record of the columns the writers use. A column that is
// null in the database is an invalid QVariant: the writers' rules decide
// what an empty source gives. The database implementation reads the rows of
// the cases by set ahead, prepares its statements once per run and reads each reference row (MES, doctor,
// organisation coefficients) once per key; the in-memory one feeds tests
// and benchmarks.

#include <QDate>
#include <QHash>
#include <QMultiHash>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace taven::exchange {

#define TAVEN_DBF_CASE_COLUMNS(X)                                                                                      \
    X(indef) X(lpu) X(nib) X(anonym_id) X(lpu_direct) X(delivery) X(diseaseh) X(out_prof) X(out_date) X(hospit)        \
    X(out_mes) X(effect) X(result) X(paytype_id) X(ac_date) X(account) X(direct_id) X(otkaz) X(pr_m) X(date_tr)        \
    X(vid_tr) X(ksg) X(poraktant_a) X(kanak) X(birthweight) X(form_pom) X(ksg2) X(geria) X(npr_date) X(tal_d)          \
    X(tal_p) X(tal_num) X(os_sluch) X(novor) X(rezobr) X(ishod) X(post) X(reab) X(crit_sop) X(shrm) X(insur_c) X(vmp)  \
    X(company) X(sur_name) X(first_name) X(last_name) X(bdate) X(sex) X(doctype) X(pseria) X(pnumber) X(seria)        \
    X(number) X(socium) X(konting) X(ndog) X(lpu_home) X(raion) X(place) X(street) X(home) X(room) X(post_idx)        \
    X(kod_place) X(kod_street) X(korp) X(pasporttype) X(docdate) X(docorg)

#define TAVEN_DBF_MOVEMENT_COLUMNS(X)                                                                                  \
    X(lpu) X(prof) X(date_in) X(date_out) X(mkb) X(mesl) X(kod_spec) X(nomk_id) X(oper_list_id) X(mkb_list_id)         \
    X(vid_hmp) X(metod_hmp) X(sh) X(profil) X(prvs) X(hgr) X(idmodp) X(c_zab) X(kdfact) X(ukmp) X(dr_code) X(oper)     \
    X(perv) X(onk_sl_list) X(st1) X(st2) X(st9) X(st10) X(st14) X(st16) X(stf1) X(stf2) X(stf9) X(stf10) X(stf14)

#define TAVEN_DBF_PACINO_COLUMNS(X)                                                                                    \
    X(company) X(comp_place) X(terr) X(workpl) X(fio) X(status_p) X(p_begin) X(p_end) X(grajd) X(os_sl) X(ogrn_smo)    \
    X(w_p) X(dr_p) X(fam_p) X(im_p) X(ot_p) X(mr) X(snils) X(okatog) X(okatop) X(vidpom) X(vpolis) X(profil) X(prvs)

#define TAVEN_DBF_ONK_SL_COLUMNS(X) X(ds1_t) X(stad) X(onk_t) X(onk_n) X(onk_m) X(mtstz) X(sod)

#define TAVEN_DBF_TREATMENT_COLUMNS(X)                                                                                 \
    X(id) X(tip_usl) X(hir_tip) X(lek_tip_l) X(lek_tip_v) X(luch_tip) X(pptr) X(k_fr) X(wei) X(hei) X(bsa)

#define TAVEN_DBF_INJECTION_COLUMNS(X)                                                                                 \
    X(id_onk_usl) X(regnum) X(date_inj) X(code_sh) X(cod_mark) X(ed_izm) X(dose_inj) X(method_inj) X(col_inj)

#define TAVEN_DBF_REFERRAL_COLUMNS(X) X(napr_date) X(napr_v) X(met_issl) X(napr_usl) X(napr_mo)

#define TAVEN_DBF_OPERATION_COLUMNS(X)                                                                                 \
    X(id) X(nomk_id) X(data_oper) X(pr_cons) X(usl_tip) X(hir_tip) X(lek_tip_l) X(lek_tip_v) X(luch_tip) X(profil)     \
    X(prvs) X(npp_oper)

#define TAVEN_DBF_MEMBER(c) QVariant c;

struct DbfCase { TAVEN_DBF_CASE_COLUMNS(TAVEN_DBF_MEMBER) };
struct DbfMovement { TAVEN_DBF_MOVEMENT_COLUMNS(TAVEN_DBF_MEMBER) };
struct DbfPacino { TAVEN_DBF_PACINO_COLUMNS(TAVEN_DBF_MEMBER) };
struct DbfOnkSl { TAVEN_DBF_ONK_SL_COLUMNS(TAVEN_DBF_MEMBER) };
struct DbfTreatment { TAVEN_DBF_TREATMENT_COLUMNS(TAVEN_DBF_MEMBER) };
struct DbfInjection { TAVEN_DBF_INJECTION_COLUMNS(TAVEN_DBF_MEMBER) };
struct DbfReferral { TAVEN_DBF_REFERRAL_COLUMNS(TAVEN_DBF_MEMBER) };
struct DbfOperation { TAVEN_DBF_OPERATION_COLUMNS(TAVEN_DBF_MEMBER) };

// A histology or marker row: code (ID_R_M or ID_IGH), status and the
// material's date as stored (text).
struct DbfDiagnostic {
    QVariant code, status, date;
};
struct DbfConsilium {
    QVariant idCons, dataCons;
};
struct DbfProtocol {
    QVariant idProt, data;
};
struct DbfMedDevice {
    QVariant dateMed, codeMeddev, numberSer;
};
struct DbfWorker {
    QVariant mrN, prvs, codeMd;
};
struct DbfService {
    QVariant dateUsl, codeUsl;
};
struct DbfKsgMoney {
    QVariant st, money;
};
struct DbfMesRow {
    QVariant kur, summa;
};
struct DbfLpuCoefficient {
    int st = 0;
    QVariant koef;
};

// Every read throws DataError when the database fails.
class DbfExportSource {
public:
    virtual ~DbfExportSource() = default;

    // The cases, movements, out-of-region rows and money parts of these
    // keys (sorted, distinct) read by set ahead of the case-by-case reads
    // below; a key not read ahead is read alone.
    virtual void readAhead(std::span<const qint64> /*sorted*/) {}

    // The PACIENT rows with this key (of any organisation).
    virtual std::vector<DbfCase> cases(qint64 indef) = 0;
    // The PACMOV rows with this key, by discharge date, admission date, then
    // MES code descending.
    virtual std::vector<DbfMovement> movements(qint64 indef) = 0;
    virtual std::optional<DbfPacino> pacino(const QString& lpu, qint64 indef) = 0;
    // KSG_MONEY of the case by ascending article.
    virtual std::vector<DbfKsgMoney> ksgMoney(qint64 indef, qint64 lpu) = 0;

    virtual std::optional<DbfOnkSl> onkSl(qint64 id) = 0;
    // POD_ZNO of the first ZNO_PODOZRENIE row of the list; none without rows.
    virtual std::optional<QVariant> firstSuspicion(qint64 idPoly) = 0;
    virtual std::vector<DbfReferral> referrals(qint64 idPoly) = 0;
    virtual std::vector<DbfTreatment> treatments(qint64 idPoly) = 0;
    virtual std::vector<DbfInjection> injections(qint64 idPoly) = 0;
    virtual std::vector<DbfDiagnostic> histology(qint64 idPoly) = 0;
    virtual std::vector<DbfDiagnostic> markers(qint64 idPoly) = 0;
    virtual std::vector<DbfConsilium> consilia(qint64 idPoly) = 0;
    virtual std::vector<DbfProtocol> protocols(qint64 idPoly) = 0;

    virtual std::vector<DbfOperation> operations(qint64 listId) = 0;
    virtual std::vector<DbfMedDevice> medDevices(qint64 listId, qint64 nppOper) = 0;
    virtual std::vector<DbfWorker> workers(qint64 listId, qint64 nppOper) = 0;
    virtual std::vector<DbfService> services(qint64 listId, qint64 nppOper) = 0;
    virtual std::vector<QVariant> extraDiagnoses(qint64 listId) = 0;

    // The first MES_ALL_NEW row of the code valid at the date.
    virtual std::optional<DbfMesRow> mes(const QString& code, const QDate& at) = 0;
    // sname, fname and lname joined by blanks; none when there is no row.
    virtual std::optional<QString> doctorName(const QString& lpu, const QString& code) = 0;
    // spr_lpu_koef rows of vid 1 valid at the date with an article among
    // the given ones, by ascending article.
    virtual std::vector<DbfLpuCoefficient> lpuCoefficients(const QString& lpu, const QDate& at,
                                                           const std::vector<int>& articles) = 0;
    // period_beg and period_end of the organisation's ACCOUNT row.
    virtual std::optional<std::pair<QDate, QDate>> accountPeriod(qint64 account, const QDate& date,
                                                                 const QString& lpu) = 0;
};

std::unique_ptr<DbfExportSource> makeDatabaseDbfExportSource(const QSqlDatabase& db);

// Rows held in memory, found by the same keys as in the database.
class MemoryDbfExportSource : public DbfExportSource {
public:
    std::vector<DbfCase> caseRows;
    QHash<qint64, std::vector<DbfMovement>> movementRows; // already in order
    QHash<QString, DbfPacino> pacinoRows;                  // key lpu + "/" + indef
    QHash<qint64, std::vector<DbfKsgMoney>> ksgMoneyRows;  // by indef
    QHash<qint64, DbfOnkSl> onkSlRows;
    QHash<qint64, std::vector<DbfReferral>> referralRows;
    QHash<qint64, QVariant> suspicionRows;
    QHash<qint64, std::vector<DbfTreatment>> treatmentRows;
    QHash<qint64, std::vector<DbfInjection>> injectionRows;
    QHash<qint64, std::vector<DbfDiagnostic>> histologyRows, markerRows;
    QHash<qint64, std::vector<DbfConsilium>> consiliumRows;
    QHash<qint64, std::vector<DbfProtocol>> protocolRows;
    QHash<qint64, std::vector<DbfOperation>> operationRows;
    QHash<qint64, std::vector<QVariant>> extraDiagnosisRows;

    std::vector<DbfCase> cases(qint64 indef) override;
    std::vector<DbfMovement> movements(qint64 indef) override;
    std::optional<DbfPacino> pacino(const QString& lpu, qint64 indef) override;
    std::vector<DbfKsgMoney> ksgMoney(qint64 indef, qint64 lpu) override;
    std::optional<DbfOnkSl> onkSl(qint64 id) override;
    std::optional<QVariant> firstSuspicion(qint64 idPoly) override;
    std::vector<DbfReferral> referrals(qint64 idPoly) override;
    std::vector<DbfTreatment> treatments(qint64 idPoly) override;
    std::vector<DbfInjection> injections(qint64 idPoly) override;
    std::vector<DbfDiagnostic> histology(qint64 idPoly) override;
    std::vector<DbfDiagnostic> markers(qint64 idPoly) override;
    std::vector<DbfConsilium> consilia(qint64 idPoly) override;
    std::vector<DbfProtocol> protocols(qint64 idPoly) override;
    std::vector<DbfOperation> operations(qint64 listId) override;
    std::vector<DbfMedDevice> medDevices(qint64, qint64) override { return {}; }
    std::vector<DbfWorker> workers(qint64, qint64) override { return {}; }
    std::vector<DbfService> services(qint64, qint64) override { return {}; }
    std::vector<QVariant> extraDiagnoses(qint64 listId) override;
    std::optional<DbfMesRow> mes(const QString&, const QDate&) override { return std::nullopt; }
    std::optional<QString> doctorName(const QString&, const QString&) override { return std::nullopt; }
    std::vector<DbfLpuCoefficient> lpuCoefficients(const QString&, const QDate&, const std::vector<int>&) override
    {
        return {};
    }
    std::optional<std::pair<QDate, QDate>> accountPeriod(qint64, const QDate&, const QString&) override
    {
        return std::nullopt;
    }

private:
    QMultiHash<qint64, std::size_t> m_byIndef; // caseRows by key, built when they change in number
    std::size_t m_indexed = 0;
};

} // namespace taven::exchange
