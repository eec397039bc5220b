#pragma once
// A row taken before a write that decides by what is stored: a no-op update
// by key holds the row for the running transaction, so that what is read
// after it stays as read until the transaction ends, and a row another user
// holds is known as such instead of being written over.
//
//   sql::Statement take(db, "update PACIENT set INDEF = INDEF where LPU = ? and INDEF = ?");
//   if (takeRow(take, {sql::text(lpu), indef}) != RowTake::Taken) ... // listed, not written

#include "data/Sql.h"

#include <QVariantList>

namespace taven {

enum class RowTake {
    Taken,
    Held,    // another transaction holds it still
    Missing, // no row of that key (deleted meanwhile)
};

// Runs the take statement with the key. A wait that ended because the other
// transaction committed leaves the row free: it is taken once more, and what
// is read after it is what the other committed.
RowTake takeRow(sql::Statement& take, const QVariantList& key);

} // namespace taven
