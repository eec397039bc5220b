#pragma once
// The structure of treated cases: the movements of the working organisation
// discharged in a period, by the curation group of their MES in the version
// valid at discharge.

#include "platform/Money.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <array>

namespace taven {

struct CurationGroupFigures {
    int patients = 0;   // distinct cases
    int movements = 0;
    int bedDays = 0;
    Money sum, st1, st2, st9, st10, st14;
    CurationGroupFigures& operator+=(const CurationGroupFigures& o);
};

// Groups 1 to 5; throws DataError.
std::array<CurationGroupFigures, 5> readCurationStructure(const QSqlDatabase& db, const QString& lpu,
                                                          const QDate& from, const QDate& to);

// The list's row: group ("Всего" for the total), "patients / movements",
// bed days and the six sums as "0.00".
QStringList curationStructureRow(const QString& group, const CurationGroupFigures& f);

} // namespace taven
