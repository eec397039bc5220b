/*
 * Runs the row-taking update, retrying once when a lock wait ended because the holder finished.
 */
#include "data/RowTake.h"

#include "data/LockWait.h"

namespace taven {

RowTake takeRow(sql::Statement& take, const QVariantList& key)
{
    for (bool again = false;; again = true) {
        try {
            // Zero rows updated means Missing.
            return take.exec(key) > 0 ? RowTake::Taken : RowTake::Missing;
        } catch (const RowLockedError& e) {
            if (again || !e.holderFinished())
                return RowTake::Held;
        }
    }
}

} // namespace taven
