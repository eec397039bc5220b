#pragma once
// The payer package of one account: its archive name after the regional
// fund's naming scheme and the archive itself, every file of the export
// folder at the archive's root.

#include "platform/AccountKey.h"

#include <QDate>
#include <QString>

namespace taven::exchange {

// "№<number> от <dd.mm.yyyy>": the account as the package reports name it.
QString packageAccountText(const AccountKey& account);

// What the archive name is made of.
struct PackageNameParts {
    QString lpu;          // the working organisation's code as stored
    int packageCode = 0;  // PackageCode
    int variant = 0;      // RegistryVariant
    int kind = 0;         // RegistryKind
    qint64 insurerId = 0; // insurer of the account's first case
};

// Whose naming scheme: the payer package's, or the older package form's
// with its few differences.
enum class PackageNaming { PayerPackage, XmlTestPackage };

// The name for the day: no folder, the packed date after the last dot and
// no other extension. Empty for an invalid date.
QString packageArchiveName(const PackageNameParts& parts, const QDate& date,
                           PackageNaming naming = PackageNaming::PayerPackage);

// The name for the first day, going back from date, whose name no file in
// the folder holds yet.
QString freePackageArchiveName(const PackageNameParts& parts, const QString& packageFolder, QDate date,
                               PackageNaming naming = PackageNaming::PayerPackage);

struct PackageArchiveResult {
    bool ok = false;
    QString name;  // the archive's file name in the package folder
    QString error; // why nothing was written
};

// Zips every file of the export folder and its subfolders, without paths,
// at the strongest compression, into the package folder under the free
// name. On failure no archive is left behind.
PackageArchiveResult packPackage(const QString& packageFolder, const QString& exportFolder,
                                 const PackageNameParts& parts, const QDate& today = QDate::currentDate(),
                                 PackageNaming naming = PackageNaming::PayerPackage);

} // namespace taven::exchange
