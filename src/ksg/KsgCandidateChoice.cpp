/*
 * Chooses one KSG from an ordered candidate list by the exception rows of the reference cache,
 * through hasException and indexOfCandidate.
 */
#include "ksg/KsgCandidateChoice.h"

#include "ksg/KsgError.h"

namespace taven::ksg {

bool hasException(KsgReferenceCache& reference, const QString& code, const QDate& date)
{
    try {
        return !reference.exceptions().rowsAt(code, date).empty();
    } catch (const KsgDataError&) {
        return false;
    }
}

int indexOfCandidate(const std::vector<TKsg>& candidates, const QString& code)
{
    // Searches from the end, so with duplicates the last position is given.
    for (int i = static_cast<int>(candidates.size()) - 1; i >= 0; --i)
        if (candidates[static_cast<size_t>(i)].Code == code)
            return i;
    return -1;
}

TKsg chooseCandidate(std::vector<TKsg>& candidates, KsgReferenceCache& reference, const QDate& date)
{
    // p, the position of a partner found, carries from one candidate to the
    // next; a partner at position 0 does not count as found.
    int i = 0;
    int p = 0;
    TKsg* c = nullptr;
    try {
        // Candidates [A paired with B, B without pairs]: B is found at 1, p is 1, and B is given;
        // if A's partner is absent, p is -1 and A is given.
        while (i < static_cast<int>(candidates.size()) && p != -1) {
            c = &candidates[static_cast<size_t>(i)];
            if (!hasException(reference, c->Code, date)) {
                p = 0;
                break;
            }
            // Once a partner is found, later candidates with pairs are skipped unlooked-at until
            // one without pairs resets p.
            if (p < 1)
                for (const KsgExceptionRow* row : reference.exceptions().rowsAt(c->Code, date)) {
                    p = indexOfCandidate(candidates, row->ksgNomk);
                    if (p >= 1)
                        break;
                }
            ++i;
        }
    } catch (const KsgDataError&) {
        // The candidate reached is reset to "0" in the list itself and given; an empty list gives
        // an empty KSG.
        if (!c)
            return TKsg();
        c->Reset();
        return *c;
    }
    // An empty list, or candidates all with pairs after a partner was found, gives an empty KSG.
    if (!c || p >= 1)
        return TKsg();
    return *c;
}

} // namespace taven::ksg
