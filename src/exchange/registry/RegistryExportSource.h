#pragma once
// What the registry export reads of an account: its ACCOUNT rows, its cases
// with their out-of-region rows, their movements and the lists a movement
// names. Values come as the registry's texts of the database values (a null
// is an empty text, a whole number its digits, a fractional number its
// shortest decimal form); dates of date columns as QDate (invalid for null).
//
// A list key of 0 (or null) names nothing: a movement without a key has no
// rows of that list, whatever rows were stored with 0.

#include "platform/AccountKey.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace taven {

namespace sql {
class Statement;
}

struct RegAccountRow {
    QString id, lpu, number, comm1;
    QDate date;
};

// PACINO: what the registry takes of an out-of-region case and of a
// newborn's representative.
struct RegOutOfRegion {
    QString company, ogrnSmo, vpolis, statusP, fio, wP, mr, snils, okatog, okatop;
    QDate drP;
    QString areaCod2; // AREA.COD2 of PACINO.TERR
};

struct RegCase {
    QString lpu;
    int indef = 0;
    QString nib, surName, firstName, lastName;
    QString doctype, seria, number, company, companyName, pseria, pnumber, sex, socium;
    QDate bdate;
    QString lpuHome, lpuDirect, delivery, hospit, directId, diseaseh, insurC, konting, pasporttype;
    QString rezobr, ishod, otkaz, prM, vidTr, formPom, talNum, summa, osSluch, novor, birthweight;
    QDate dateTr, nprDate, talD, talP;
    std::optional<RegOutOfRegion> pacino;
};

struct RegMovement {
    QString lpu;
    int indef = 0;
    int pk = 0;
    QString profil, prof, otdelenie, vidHmp, metodHmp, mesl, mkb, kdfact, cZab, dsOnk, sh, prvs, drCode, summa;
    QDate dateIn, dateOut;
    int operListId = 0, mkbListId = 0, onkSlList = 0;
    QString idV020;
};

struct RegReferral {
    QDate date;
    QString mo, v, metIssl, usl;
};

struct RegCouncil {
    QString idCons, dataCons; // DATA_CONS as stored (dd.mm.yyyy text)
};

struct RegOncology {
    QString ds1T, stad, onkT, onkN, onkM, mtstz, sod;
};

struct RegTreatment {
    int id = 0;
    QString tipUsl, hirTip, lekTipL, lekTipV, luchTip, pptr, kFr, wei, hei, bsa;
};

// A row of the diagnostics: a marker (DIAG_CODE_MOV: ID_IGH, STATUS) or a
// histology (DIAG_RSLT_MOV: ID_R_M, STATUS); the date as stored (text).
struct RegDiagnostic {
    bool marker = false;
    QString code;   // ID_IGH or ID_R_M
    QString status;
    QString date;
};

struct RegProtocol {
    QString id, date; // date as stored (text)
};

struct RegDrug {
    QString regnum, codeSh;
    QList<QDate> dates;
};

// A KSG of a movement with the reference rows it is priced by; kf is empty
// when SPR_KSG has no row of the KSG valid at the discharge date.
struct RegKsg {
    QString ksg, kf, kF103, koefNKsg;
    bool hasKoef = false;
};

struct RegService {
    QString nomkId, prvs, tariff; // tariff: SPR_OPER_DIALIZ.SUMMA valid at the date, empty when none
    QDate date;
};

class RegistryExportSource {
public:
    virtual ~RegistryExportSource() = default;

    // The organisations of setCodes that hold an ACCOUNT row of the account.
    virtual QStringList holders(const QStringList& setCodes, const AccountKey& account) = 0;
    // The ACCOUNT rows of the account of those organisations, by code.
    virtual std::vector<RegAccountRow> accountRows(const QStringList& organisations, const AccountKey& account) = 0;
    // Their cases, by organisation and case key.
    virtual std::vector<RegCase> cases(const QStringList& organisations, const AccountKey& account) = 0;
    // Every movement of those cases, by organisation and case key, then
    // admission, discharge, MES code descending and key.
    virtual std::vector<RegMovement> movements(const QStringList& organisations, const AccountKey& account) = 0;
    // The movements whose lists the run is about to ask for: a source may
    // read each list for all their keys at once when first asked.
    virtual void expect(const std::vector<RegMovement>& movements);
    // Runs the reads of one pair: a source whose rows can change meanwhile
    // gives them all as they stood at one moment, so that each case's sum
    // and its stays' sums agree.
    virtual void readOneState(const std::function<void()>& reads);

    virtual QStringList extraDiagnoses(int mkbListId) = 0;
    virtual std::vector<RegReferral> referrals(int onkKey) = 0;
    virtual std::optional<RegCouncil> council(int onkKey) = 0;
    virtual std::optional<RegOncology> oncology(int onkKey) = 0;
    virtual std::vector<RegTreatment> treatments(int onkKey) = 0;
    // Markers first, then histology.
    virtual std::vector<RegDiagnostic> diagnostics(int onkKey) = 0;
    virtual std::vector<RegProtocol> protocols(int onkKey) = 0;
    virtual std::vector<RegDrug> drugs(int onkKey, int treatmentId) = 0;
    // The KSGs of every movement of those cases by (case key, movement key),
    // each with the reference rows valid at the movement's discharge.
    using KsgsByMovement = QHash<QPair<int, int>, std::vector<RegKsg>>;
    virtual KsgsByMovement ksgs(const QStringList& organisations, const AccountKey& account) = 0;
    // SPR_BAZ_STAV.ZNACHENIE valid at the date; empty when none.
    virtual QString baseRate(const QDate& date) = 0;
    virtual std::vector<RegService> services(int operListId) = 0;
    // RECODER.OUTPUT_ID of the recoder and input valid today; 0 when none.
    virtual int recodeOut(int recoderId, const QString& input) = 0;
    virtual qint64 nextPackageNumber() = 0;
    // A number drawn for a pair that was not written: back to the
    // generator, when no other number was drawn after it.
    virtual void returnPackageNumber(qint64 number) = 0;
};

// The rows in memory, for tests: every row given belongs to the account
// when its organisation does; lists are found by their keys (never by 0).
class MemoryRegistryExportSource : public RegistryExportSource {
public:
    std::vector<RegAccountRow> accounts;
    std::vector<RegCase> caseRows;
    std::vector<RegMovement> movementRows;
    QHash<int, QStringList> diagnosisLists;
    QHash<int, std::vector<RegReferral>> referralLists;
    QHash<int, RegCouncil> councils;
    QHash<int, RegOncology> oncologyRows;
    QHash<int, std::vector<RegTreatment>> treatmentLists;
    QHash<int, std::vector<RegDiagnostic>> diagnosticLists;
    QHash<int, std::vector<RegProtocol>> protocolLists;
    QHash<QPair<int, int>, std::vector<RegDrug>> drugLists;     // (onkKey, treatment id)
    KsgsByMovement ksgLists;                                    // (indef, movement pk)
    QHash<int, std::vector<RegService>> serviceLists;
    QString rate;
    QHash<QPair<int, QString>, int> recodes;
    qint64 packageNumber = 0;

    QStringList holders(const QStringList& setCodes, const AccountKey& account) override;
    std::vector<RegAccountRow> accountRows(const QStringList& organisations, const AccountKey& account) override;
    std::vector<RegCase> cases(const QStringList& organisations, const AccountKey& account) override;
    std::vector<RegMovement> movements(const QStringList& organisations, const AccountKey& account) override;
    QStringList extraDiagnoses(int mkbListId) override;
    std::vector<RegReferral> referrals(int onkKey) override;
    std::optional<RegCouncil> council(int onkKey) override;
    std::optional<RegOncology> oncology(int onkKey) override;
    std::vector<RegTreatment> treatments(int onkKey) override;
    std::vector<RegDiagnostic> diagnostics(int onkKey) override;
    std::vector<RegProtocol> protocols(int onkKey) override;
    std::vector<RegDrug> drugs(int onkKey, int treatmentId) override;
    KsgsByMovement ksgs(const QStringList& organisations, const AccountKey& account) override;
    QString baseRate(const QDate& date) override;
    std::vector<RegService> services(int operListId) override;
    int recodeOut(int recoderId, const QString& input) override;
    qint64 nextPackageNumber() override;
    void returnPackageNumber(qint64 number) override;
};

// The database, each statement prepared once for the run (see sql::Statement).
class SqlRegistryExportSource : public RegistryExportSource {
public:
    explicit SqlRegistryExportSource(QSqlDatabase db);
    ~SqlRegistryExportSource() override;

    QStringList holders(const QStringList& setCodes, const AccountKey& account) override;
    std::vector<RegAccountRow> accountRows(const QStringList& organisations, const AccountKey& account) override;
    std::vector<RegCase> cases(const QStringList& organisations, const AccountKey& account) override;
    std::vector<RegMovement> movements(const QStringList& organisations, const AccountKey& account) override;
    void expect(const std::vector<RegMovement>& movements) override;
    // In a snapshot of the connection (OutputSnapshot); the package number
    // is drawn from the generator there as anywhere.
    void readOneState(const std::function<void()>& reads) override;
    QStringList extraDiagnoses(int mkbListId) override;
    std::vector<RegReferral> referrals(int onkKey) override;
    std::optional<RegCouncil> council(int onkKey) override;
    std::optional<RegOncology> oncology(int onkKey) override;
    std::vector<RegTreatment> treatments(int onkKey) override;
    std::vector<RegDiagnostic> diagnostics(int onkKey) override;
    std::vector<RegProtocol> protocols(int onkKey) override;
    std::vector<RegDrug> drugs(int onkKey, int treatmentId) override;
    KsgsByMovement ksgs(const QStringList& organisations, const AccountKey& account) override;
    QString baseRate(const QDate& date) override;
    std::vector<RegService> services(int operListId) override;
    int recodeOut(int recoderId, const QString& input) override;
    qint64 nextPackageNumber() override;
    void returnPackageNumber(qint64 number) override;

private:
    // The lists of the movements, read by set for the expected ones.
    struct Lists;

    enum Statement { BaseRate, Recode, StatementCount };
    sql::Statement& statement(Statement s);

    QSqlDatabase m_db;
    std::unique_ptr<Lists> m_lists;
    std::unique_ptr<sql::Statement> m_statements[StatementCount];
};

// The text of a database value as the registry writes it: empty for null,
// digits for a whole number, the shortest decimal form of a fractional one
// (a double as the database shows it, 15 significant digits).
QString registryText(const QVariant& value);

} // namespace taven
