#pragma once
// The annex of an out-of-region account: one row per case with what the
// payer needs to identify the patient. Two layouts: before the period
// ending 01.06.2009 (with the special-case flags worked out here) and from
// it (the flags as stored).

#include "accounts/RegistrySheets.h"

#include <vector>

namespace taven {

class Worksheet;

struct AnnexCase {
    QString passportSeries, passportNumber; // PSERIA, PNUMBER
    QString surname, firstName, patronymic;
    QString representative;                 // PACINO.fio
    QString company, companyPlace;          // PACINO.company, comp_place
    QString territory;                      // PACINO.terr
    QString postIndex, place, district, street, home, building, room;
    QDate birthDate;
    int sex = 0;
    int delivery = 0;
    QString policySeries, policyNumber;     // seria, number
    int passportType = 0;
    int contingent = 0;                     // konting
    QString specialCase;                    // PACINO.os_sl
    QDate treatmentBegin;                   // date_in of the first movement
    QDate treatmentEnd;                     // date_out of the last movement
    QStringList diagnoses;                  // MKB of each movement, in order
};

struct AnnexInput {
    AccountKey account;
    QString lpuLine;
    QString periodLine;
    std::optional<Requisites> payee;
    std::vector<AnnexCase> cases;
};

// The account's cases by organisation, discharge profile, then surname or
// case-history number. Throws DataError.
std::vector<AnnexCase> readAnnexCases(const RegistryReader& reader, bool byHistoryNumber);

enum class AnnexLayout { Before2009, From2009 };

// "1,4"-style flags of the older layout.
QString annexSpecialCaseFlags(const AnnexCase& c);
QString annexAddress(const AnnexCase& c, AnnexLayout layout);

void fillOutOfRegionAnnex(Worksheet& sheet, const AnnexInput& in, AnnexLayout layout,
                          const RegistryProgress& progress = {});

} // namespace taven
