#pragma once
// What the DBF export reads of a case: the case row, its movements, its
// out-of-region row, its money parts and the lists that hang on a movement,
// each as a record of the columns the writers use, every member of its
// column's type; the writers' rules decide what a null column gives. The
// database implementation reads the rows of the cases by set ahead, prepares
// its statements once per run and reads each reference row (MES, doctor,
// organisation coefficients) once per key; the in-memory one feeds tests
// and benchmarks.

#include "platform/CaseKey.h"

#include <QDate>
#include <QHash>
#include <QMultiHash>
#include <QSqlDatabase>
#include <QString>

#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace taven::exchange {

// A whole-number column (SMALLINT, INTEGER): none for null.
using DbfWhole = std::optional<qint64>;
// A DOUBLE PRECISION column (amounts, coefficients, doses): none for null.
using DbfReal = std::optional<double>;

// The columns of each record: the member's type and the column's name. Text
// columns are QString (null for null, so that an empty text stays apart from
// a missing one), dates QDate (invalid for null).
#define TAVEN_DBF_CASE_COLUMNS(X)                                                                                      \
    X(qint64, indef) X(QString, lpu) X(QString, nib) X(DbfWhole, anonym_id) X(QString, lpu_direct)                    \
    X(DbfWhole, delivery) X(DbfWhole, diseaseh) X(QString, out_prof) X(QDate, out_date) X(DbfWhole, hospit)           \
    X(QString, out_mes) X(DbfWhole, effect) X(DbfWhole, result) X(DbfWhole, paytype_id) X(QDate, ac_date)             \
    X(DbfWhole, account) X(DbfWhole, direct_id) X(DbfWhole, otkaz) X(DbfWhole, pr_m) X(QDate, date_tr)                \
    X(DbfWhole, vid_tr) X(QString, ksg) X(DbfWhole, poraktant_a) X(DbfWhole, kanak) X(DbfWhole, birthweight)          \
    X(DbfWhole, form_pom) X(QString, ksg2) X(DbfWhole, geria) X(QDate, npr_date) X(QDate, tal_d) X(QDate, tal_p)      \
    X(QString, tal_num) X(DbfWhole, os_sluch) X(DbfWhole, novor) X(DbfWhole, rezobr) X(DbfWhole, ishod)               \
    X(DbfWhole, post) X(DbfWhole, reab) X(DbfWhole, crit_sop) X(QString, shrm) X(DbfWhole, insur_c) X(QString, vmp)   \
    X(DbfWhole, company) X(QString, sur_name) X(QString, first_name) X(QString, last_name) X(QDate, bdate)            \
    X(DbfWhole, sex) X(DbfWhole, doctype) X(QString, pseria) X(QString, pnumber) X(QString, seria) X(QString, number) \
    X(DbfWhole, socium) X(DbfWhole, konting) X(QString, ndog) X(QString, lpu_home) X(QString, raion)                  \
    X(QString, place) X(QString, street) X(QString, home) X(QString, room) X(QString, post_idx)                       \
    X(DbfWhole, kod_place) X(DbfWhole, kod_street) X(QString, korp) X(DbfWhole, pasporttype) X(QDate, docdate)        \
    X(QString, docorg)

#define TAVEN_DBF_MOVEMENT_COLUMNS(X)                                                                                  \
    X(QString, lpu) X(QString, prof) X(QDate, date_in) X(QDate, date_out) X(QString, mkb) X(QString, mesl)            \
    X(QString, kod_spec) X(QString, nomk_id) X(DbfWhole, oper_list_id) X(DbfWhole, mkb_list_id) X(QString, vid_hmp)   \
    X(DbfWhole, metod_hmp) X(QString, sh) X(DbfWhole, profil) X(DbfWhole, prvs) X(QString, hgr) X(QString, idmodp)    \
    X(DbfWhole, c_zab) X(DbfWhole, kdfact) X(DbfReal, ukmp) X(QString, dr_code) X(DbfWhole, oper) X(DbfWhole, perv)   \
    X(DbfWhole, onk_sl_list) X(DbfReal, st1) X(DbfReal, st2) X(DbfReal, st9) X(DbfReal, st10) X(DbfReal, st14)        \
    X(DbfReal, st16) X(DbfReal, stf1) X(DbfReal, stf2) X(DbfReal, stf9) X(DbfReal, stf10) X(DbfReal, stf14)

#define TAVEN_DBF_PACINO_COLUMNS(X)                                                                                    \
    X(QString, company) X(QString, comp_place) X(DbfWhole, terr) X(QString, workpl) X(QString, fio)                   \
    X(DbfWhole, status_p) X(QDate, p_begin) X(QDate, p_end) X(QString, grajd) X(QString, os_sl) X(QString, ogrn_smo)  \
    X(DbfWhole, w_p) X(QDate, dr_p) X(QString, fam_p) X(QString, im_p) X(QString, ot_p) X(QString, mr)                \
    X(QString, snils) X(QString, okatog) X(QString, okatop) X(DbfWhole, vidpom) X(DbfWhole, vpolis)                   \
    X(DbfWhole, profil) X(DbfWhole, prvs)

#define TAVEN_DBF_ONK_SL_COLUMNS(X)                                                                                    \
    X(DbfWhole, ds1_t) X(DbfWhole, stad) X(DbfWhole, onk_t) X(DbfWhole, onk_n) X(DbfWhole, onk_m) X(DbfWhole, mtstz)  \
    X(DbfReal, sod)

// WEI and BSA are text columns.
#define TAVEN_DBF_TREATMENT_COLUMNS(X)                                                                                 \
    X(DbfWhole, id) X(DbfWhole, tip_usl) X(DbfWhole, hir_tip) X(DbfWhole, lek_tip_l) X(DbfWhole, lek_tip_v)           \
    X(DbfWhole, luch_tip) X(DbfWhole, pptr) X(DbfWhole, k_fr) X(QString, wei) X(DbfWhole, hei) X(QString, bsa)

#define TAVEN_DBF_INJECTION_COLUMNS(X)                                                                                 \
    X(DbfWhole, id_onk_usl) X(QString, regnum) X(QDate, date_inj) X(QString, code_sh) X(QString, cod_mark)            \
    X(QString, ed_izm) X(DbfReal, dose_inj) X(QString, method_inj) X(DbfWhole, col_inj)

#define TAVEN_DBF_REFERRAL_COLUMNS(X)                                                                                  \
    X(QDate, napr_date) X(DbfWhole, napr_v) X(DbfWhole, met_issl) X(QString, napr_usl) X(DbfWhole, napr_mo)

#define TAVEN_DBF_OPERATION_COLUMNS(X)                                                                                 \
    X(DbfWhole, id) X(QString, nomk_id) X(QDate, data_oper) X(DbfWhole, pr_cons) X(DbfWhole, usl_tip)                 \
    X(DbfWhole, hir_tip) X(DbfWhole, lek_tip_l) X(DbfWhole, lek_tip_v) X(DbfWhole, luch_tip) X(DbfWhole, profil)      \
    X(DbfWhole, prvs) X(DbfWhole, npp_oper)

#define TAVEN_DBF_MEMBER(type, c) type c{};

struct DbfCase { TAVEN_DBF_CASE_COLUMNS(TAVEN_DBF_MEMBER) };
// The key of a case row as read.
inline CaseKey dbfCaseKey(const DbfCase& c) { return {c.lpu, int(c.indef)}; }
struct DbfMovement { TAVEN_DBF_MOVEMENT_COLUMNS(TAVEN_DBF_MEMBER) };
struct DbfPacino { TAVEN_DBF_PACINO_COLUMNS(TAVEN_DBF_MEMBER) };
struct DbfOnkSl { TAVEN_DBF_ONK_SL_COLUMNS(TAVEN_DBF_MEMBER) };
struct DbfTreatment { TAVEN_DBF_TREATMENT_COLUMNS(TAVEN_DBF_MEMBER) };
struct DbfInjection { TAVEN_DBF_INJECTION_COLUMNS(TAVEN_DBF_MEMBER) };
struct DbfReferral { TAVEN_DBF_REFERRAL_COLUMNS(TAVEN_DBF_MEMBER) };
struct DbfOperation { TAVEN_DBF_OPERATION_COLUMNS(TAVEN_DBF_MEMBER) };

// A histology or marker row: code (ID_R_M or ID_IGH), status and the
// material's date, all kept as text.
struct DbfDiagnostic {
    QString code, status, date;
};
// The date is kept as text.
struct DbfConsilium {
    QString idCons, dataCons;
};
// The date is kept as text.
struct DbfProtocol {
    QString idProt, data;
};
struct DbfMedDevice {
    QDate dateMed;
    DbfWhole codeMeddev;
    QString numberSer;
};
struct DbfWorker {
    DbfWhole mrN, prvs;
    QString codeMd;
};
struct DbfService {
    QDate dateUsl;
    QString codeUsl;
};
struct DbfKsgMoney {
    DbfWhole st;
    DbfReal money;
};
struct DbfMesRow {
    DbfWhole kur;
    DbfReal summa;
};
struct DbfLpuCoefficient {
    int st = 0;
    DbfReal koef;
};
// The mark of suspicion of a referral list's first row.
struct DbfSuspicion {
    DbfWhole podZno;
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
    virtual std::optional<DbfPacino> pacino(const CaseKey& key) = 0;
    // KSG_MONEY of the case by ascending article. The money parts are kept
    // under the organisation's number: a code that is no number (logged
    // with hospcard) has none.
    virtual std::vector<DbfKsgMoney> ksgMoney(const CaseKey& key) = 0;

    virtual std::optional<DbfOnkSl> onkSl(qint64 id) = 0;
    // The first ZNO_PODOZRENIE row of the list; none without rows.
    virtual std::optional<DbfSuspicion> firstSuspicion(qint64 idPoly) = 0;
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
    virtual std::vector<QString> extraDiagnoses(qint64 listId) = 0;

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
    QHash<qint64, DbfSuspicion> suspicionRows;
    QHash<qint64, std::vector<DbfTreatment>> treatmentRows;
    QHash<qint64, std::vector<DbfInjection>> injectionRows;
    QHash<qint64, std::vector<DbfDiagnostic>> histologyRows, markerRows;
    QHash<qint64, std::vector<DbfConsilium>> consiliumRows;
    QHash<qint64, std::vector<DbfProtocol>> protocolRows;
    QHash<qint64, std::vector<DbfOperation>> operationRows;
    QHash<qint64, std::vector<QString>> extraDiagnosisRows;

    std::vector<DbfCase> cases(qint64 indef) override;
    std::vector<DbfMovement> movements(qint64 indef) override;
    std::optional<DbfPacino> pacino(const CaseKey& key) override;
    std::vector<DbfKsgMoney> ksgMoney(const CaseKey& key) override;
    std::optional<DbfOnkSl> onkSl(qint64 id) override;
    std::optional<DbfSuspicion> firstSuspicion(qint64 idPoly) override;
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
    std::vector<QString> extraDiagnoses(qint64 listId) override;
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
