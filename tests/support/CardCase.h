#pragma once
// The stored case in the card's own case dataset, as the case list leaves it
// for the card.

#include "data/DM.h"
#include "data/Dataset.h"

namespace taven::test {

inline void openCaseForCard(TDM& dm, int indef)
{
    Dataset& p = dm.sets.qPacient;
    p.close();
    p.setSql(QStringLiteral("select * from PACIENT where INDEF = :indef"));
    p.setParam(QStringLiteral("indef"), indef);
    p.open();
}

} // namespace taven::test
