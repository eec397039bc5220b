#pragma once
// The certificate to the registry (sheet 3): the account's cases by the
// patients' attachment polyclinic, with bed days or, for refusals, visits.

#include "accounts/RegistrySheets.h"

#include <vector>

namespace taven {

class Worksheet;

struct CertificateGroup {
    QString attachmentLpu; // empty for the cases without one
    int cases = 0;
    int days = 0;          // bed days, or visits
    Money sum;
    Money federalSum;      // summaF (bed days certificate)
};

enum class CertificateKind { BedDays, Visits };

// By attachment, in ascending order. Bed days: the cases' amounts; visits:
// the movements' amounts. Throws DataError.
std::vector<CertificateGroup> readCertificateGroups(const RegistryReader& reader, CertificateKind kind);

// Writes the certificate; with `federal` (RegistryVariant 6) the federal
// and overall amounts too. Its total row adds up the rows written.
void fillRegistryCertificate(Worksheet& sheet, const std::vector<CertificateGroup>& groups,
                             const RegistryHeading& heading, CertificateKind kind, bool federal,
                             const RegistryProgress& progress = {});

} // namespace taven
