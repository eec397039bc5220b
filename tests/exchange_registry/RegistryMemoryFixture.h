/*
 * Builds what an in-memory export reads: an account header with a chosen work status and file
 * type, a filled-in case and a movement keyed by indef, and a source that already holds the
 * account row. Tests push the cases and movements built here into that source's rows, pairing them
 * by indef.
 */
#pragma once
// An account in memory for the export tests: organisation 123 of region 63,
// account 7 of 15.01.2025, with cases added one by one.

#include "exchange/registry/RegistryExport.h"
#include "exchange/registry/RegistryExportSource.h"

#include <QStringList>

namespace taven::regtest {

inline const QString kRegion = QStringLiteral("63");
inline const QString kLpu = QStringLiteral("123");

// The file type is taken as given and not derived from the work status, so a test can pair any
// status with any type, XmlFileTypeNone included.
inline Struct_Account accountOf(int workStatus, quint8 type)
{
    Struct_Account a;
    a.AccountLpu = kLpu;
    a.Account = AccountKey{7, QDate(2025, 1, 15)};
    a.WorkStatus = workStatus;
    a.XmlType = type;
    return a;
}

inline RegCase plainCase(int indef)
{
    RegCase c;
    c.lpu = kLpu;
    c.indef = indef;
    // The NIB follows the indef: indef 2 gives "2/25".
    c.nib = QStringLiteral("%1/25").arg(indef);
    c.surName = QStringLiteral("Иванов");
    c.firstName = QStringLiteral("Иван");
    c.lastName = QStringLiteral("Иванович");
    c.doctype = QStringLiteral("6");
    c.seria = QString();
    c.number = QStringLiteral("6350000000000001");
    c.company = QStringLiteral("2");
    c.companyName = QStringLiteral("СК Здоровье");
    c.sex = QStringLiteral("1");
    c.bdate = QDate(1960, 5, 4);
    c.insurC = QStringLiteral("1");
    c.pasporttype = QStringLiteral("1");
    c.pseria = QStringLiteral("3604");
    c.pnumber = QStringLiteral("123456");
    c.formPom = QStringLiteral("1");
    c.rezobr = QStringLiteral("101");
    c.ishod = QStringLiteral("101");
    c.summa = QStringLiteral("1234.1");
    c.novor = QStringLiteral("0");
    return c;
}

inline RegMovement plainMovement(int indef, int pk, QDate in, QDate out)
{
    RegMovement m;
    m.lpu = kLpu;
    m.indef = indef;
    m.pk = pk;
    m.profil = QStringLiteral("97");
    m.prof = QStringLiteral("12");
    m.otdelenie = QStringLiteral("01");
    m.mesl = QStringLiteral("1234567");
    m.mkb = QStringLiteral("I20.0");
    // The days between the dates: 1 to 5 December gives "4", and an out date before the in date
    // gives a negative count.
    m.kdfact = QString::number(in.daysTo(out));
    m.prvs = QStringLiteral("76");
    m.drCode = QStringLiteral("101");
    m.summa = QStringLiteral("1234.1");
    m.dateIn = in;
    m.dateOut = out;
    return m;
}

// The account row of organisation 123 and a source holding it.
inline MemoryRegistryExportSource sourceWithAccount()
{
    MemoryRegistryExportSource s;
    s.accounts.push_back({QStringLiteral("55"), kLpu, QStringLiteral("7"), QStringLiteral("январь"), QDate(2025, 1, 15)});
    return s;
}

} // namespace taven::regtest
