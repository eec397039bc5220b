#pragma once
// The choice among the candidate KSGs of a stay by the exception pairs of
// SPR_KSG_EXCEPTION, the same for every grouper that collects candidates.
#include "ksg/Ksg.h"
#include "ksg/KsgReference.h"

#include <QDate>
#include <vector>

namespace taven::ksg {

// Whether the KSG has exception pairs valid on the day; a failed read (the
// table is read on first use) is no.
bool hasException(KsgReferenceCache& reference, const QString& code, const QDate& date);

// Position of the last candidate with the code, or -1.
int indexOfCandidate(const std::vector<TKsg>& candidates, const QString& code);

// The first candidate, in order, without exception pairs; a candidate with
// pairs is passed over while no partner is found among the candidates. A
// partner found (at a position above 0) carries to the next candidate and
// makes the result empty. A failed read resets the candidate reached and
// gives it.
TKsg chooseCandidate(std::vector<TKsg>& candidates, KsgReferenceCache& reference, const QDate& date);

} // namespace taven::ksg
