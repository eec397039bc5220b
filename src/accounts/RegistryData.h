#pragma once
// What the registry list and the invoice of one account print, as typed
// records, and the reader that takes them from the database. The sheet
// builders see only these records.

#include "platform/AccountKey.h"
#include "platform/CaseKey.h"
#include "platform/Money.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace taven {

class IniFile;


// One case of the registry list.
struct RegistryCase {
    QString lpu;
    qint64 indef = 0;
    QString policySeries;
    QString policyNumber;
    QString profile;     // out_prof
    QString historyNumber; // nib
    QString surname, firstName, patronymic;
    int effect = 0;
    QString attachmentLpu; // lpu_home; empty when none
    QString mes;         // out_mes
    QString ksg;
    QDate admission;     // earliest date_in at the case's own organisation
    QDate discharge;     // out_date
    int bedDays = 0;     // kdfact at the case's own organisation
    Money sum;           // SUMMA
};

// A RECVIZ row: the organisation's own (tipe 0) or a payer's (tipe 1).
struct Requisites {
    QString name, address, inn, kpp, account, bank, bik, correspondentAccount;
    QString license;
    QDate licenseBegin, licenseEnd;
    QString personalAccount; // n_l_schet
    QString ekc;
    QString director, chiefAccountant; // glav_vrach, glav_buh
};

// One organisation's line (and rehabilitation line) of the invoice.
struct InvoiceOrganisation {
    QString lpu;
    QString shortName;
    int level = 0;         // lpu_rang
    int cases = 0;
    int bedDays = 0;
    Money sum;
    Money sumAttachedElsewhere; // patients attached to another organisation
    int rehabCases = 0;
    int rehabBedDays = 0;
    Money rehabSum;
};

// Cases and bed days of the patients attached to the working organisation
// and of those attached elsewhere (a case without attachment is in neither).
struct AttachmentFigures {
    int ownCases = 0;
    int ownBedDays = 0;
    int elsewhereCases = 0;
    int elsewhereBedDays = 0;
};

struct RegistryAccountRow {
    int workStatus = 0;
    QDate periodBegin, periodEnd;
};

// The account and organisation settings a registry workbook is printed for.
struct RegistryScope {
    AccountKey account;
    QString workingLpu;
    QStringList lpuCodes; // the working organisation's set
    int company = 0;      // insurer of the headings
};

// The site rules of the extended registry layout.
struct ExtendedRegistryRules {
    bool extended = false;        // the working organisation has the layout
    QStringList attachmentLpus;   // AttachmentSplitLpu
    QString name;                 // ExtendedRegistryNames' name of the working organisation
};
ExtendedRegistryRules readExtendedRegistryRules(const IniFile& settings, const QString& workingLpu);

// Sum of SUMMA over the cases attached to one of `lpus`, and over those
// attached to none of them (cases without attachment in neither).
std::pair<Money, Money> attachmentSums(const std::vector<RegistryCase>& cases, const QStringList& lpus);

// Reads with bound values only; every failure is a DataError.
class RegistryReader {
public:
    RegistryReader(const QSqlDatabase& db, RegistryScope scope);

    const RegistryScope& scope() const { return m_scope; }
    std::optional<RegistryAccountRow> account() const;
    QString companyName() const;
    std::optional<Requisites> payee() const;
    std::optional<Requisites> payer(const QString& insurerName) const;
    // Ordered by organisation, profile, discharge and case-history number.
    std::vector<RegistryCase> cases() const;
    // Sum of SUMMA over the cases attached to one of `lpus`, and over those
    // attached to none of them (cases without attachment in neither).
    std::pair<Money, Money> attachmentSums(const QStringList& lpus) const;
    // The organisations of the account's cases with movements there, by code.
    std::vector<InvoiceOrganisation> invoiceOrganisations(bool withRehabilitation) const;
    AttachmentFigures attachmentFigures() const;
    // The insurer of the account's first case in the registry's order:
    // organisation, profile, then surname or case-history number; 0 for none.
    int firstCaseCompany(bool byHistoryNumber) const;
    // The cases of a statistics selection in its order, as the list prints them.
    std::vector<RegistryCase> casesOf(const std::vector<CaseKey>& refs) const;

    const QSqlDatabase& database() const { return m_db; }
    // " and <column> in (?, ...)" over the working organisation's set.
    QString lpuCondition(const char* column) const;
    // The account number and date, then the set's codes.
    QVariantList accountValues() const;

private:

    QSqlDatabase m_db;
    RegistryScope m_scope;
};

} // namespace taven
