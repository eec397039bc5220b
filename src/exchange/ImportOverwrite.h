#pragma once
// Why an import in overwrite mode left a stored case as it was: the case's
// row is taken before what the overwrite decides by is read, and another
// user held it, or changed it before it was taken.

#include "cost/CaseTake.h"
#include "data/DataError.h"
#include "platform/CaseKey.h"

namespace taven::exchange {

inline constexpr const char* kImportCaseHeld = "случай занят другим пользователем, не перезаписан";
inline constexpr const char* kImportCaseChanged = "случай изменён другим пользователем во время загрузки, не перезаписан";

// The stored case an overwrite is about to write, taken for the run's
// transaction and then read again by the import's own match (reread gives
// nothing once the case no longer matches), so that what the overwrite
// decides by, its account above all, stays as read until the run ends.
// A case held or changed meanwhile fails the record with its reason.
template <typename Reread>
auto takenForOverwrite(CaseTake& take, const CaseKey& key, Reread reread)
{
    switch (take.take(key)) {
    case CaseTake::Held:
        throw DataError(QString::fromUtf8(kImportCaseHeld));
    case CaseTake::Gone:
        throw DataError(QString::fromUtf8(kImportCaseChanged));
    case CaseTake::Taken:
        break;
    }
    auto again = reread();
    if (!again)
        throw DataError(QString::fromUtf8(kImportCaseChanged));
    return *again;
}

} // namespace taven::exchange
