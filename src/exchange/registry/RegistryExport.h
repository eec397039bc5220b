#pragma once
// An account of the database read into the registry record: the header with
// the file names, the account (SCHET) and one record per case with its
// policy, personal data, finished case and stays. The account's cases are
// those of the organisations that hold its ACCOUNT row; a case that cannot
// be written (no movements, a missing birth date, an out-of-region case
// without its PACINO row, a value in no registry form) is kept out with a
// log line naming it, and the rest of the account goes on.

#include "exchange/registry/RegistryExportSource.h"
#include "exchange/xml/XmlRecord.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>

namespace taven {

// The account handed to the export.
struct Struct_Account {
    int AccountId = -1;
    QString AccountLpu;
    AccountKey Account;
    quint8 XmlType = 0;
    int WorkStatus = 0;
};

bool IsRefusalAccount(const Struct_Account& account);
// 9, 99 give 2 (T); 103, 105, 1103, 1105 give 4 (C); any other 1 (H).
quint8 XmlFileTypeOf(int workStatus);

class RegistryExport {
public:
    // regionCode: the home region's code ([Site] RegionCode); log takes the
    // lines about cases kept out and KSG rows left out.
    RegistryExport(RegistryExportSource& source, QString regionCode, std::function<void(const QString&)> log);

    // The registry of the account; setCodes are the organisations of the
    // working set, of which those holding the account give its cases.
    // Throws RegistryValueError when the account's date is no valid date.
    Struct_XML Build(const Struct_Account& account, const QStringList& setCodes);

    // Cases kept out by the last Build, one text each.
    const QStringList& KeptOut() const { return m_keptOut; }
    // The package number the last Build drew for the file names; 0 none.
    qint64 PackageNumber() const { return m_packageNumber; }

private:
    struct CaseData;
    Struct_XML_ZAP BuildZap(const Struct_Account& account, const CaseData& data);
    Struct_XML_SL_LIST BuildSlList(const Struct_Account& account, const CaseData& data);
    Struct_XML_SL BuildSl(const Struct_Account& account, const CaseData& data, const RegMovement& m, bool first);
    Struct_XML_ONK_SL BuildOnkSl(int key);
    Struct_XML_KSG_KPG_LIST BuildKsgKpg(const CaseData& data, const RegMovement& m);
    Struct_XML_USL_LIST BuildUslList(const CaseData& data, const RegMovement& m, const QString& doctor);
    QString Regional(int zeros, const QString& code) const;
    QString Insurer(const QString& company) const;
    void Log(const QString& line);

    RegistryExportSource& m_source;
    QString m_region;
    std::function<void(const QString&)> m_log;
    QStringList m_keptOut;
    qint64 m_packageNumber = 0;
    QString m_accountLpuCode; // the LPU of the case being built
    // Read once per account.
    RegistryExportSource::KsgsByMovement m_ksgs;
    QHash<QDate, QString> m_rates;
    QHash<QPair<int, QString>, int> m_recodes;
    int RecodeOut(int recoderId, const QString& input);
};

} // namespace taven
