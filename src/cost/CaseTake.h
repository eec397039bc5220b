#pragma once
// Taking a case's row for the running transaction before anything of the
// case is read or written: an update of the row that changes nothing, after
// which no other user can change the case until the transaction ends, so
// what the run reads of it after the take stays as read. Every run that
// writes cases takes them in one order (takenBefore), so two runs over the
// same cases wait behind each other instead of each holding what the other
// needs. A condition repeats what the run chose the case by: a case that no
// longer meets it, as it stands when taken, is not taken.

#include "platform/CaseKey.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <memory>

namespace taven {

namespace sql {
class Statement;
}

class CaseTake {
public:
    enum Result {
        Taken,
        Held,   // another user's transaction held the row when the lock wait ran out
        Gone,   // no row of the key, or none that meets the condition
    };

    // condition: over PACIENT p, with its values; empty: the key alone.
    explicit CaseTake(QSqlDatabase db, QString condition = {}, QVariantList values = {});
    ~CaseTake();
    CaseTake(const CaseTake&) = delete;
    CaseTake& operator=(const CaseTake&) = delete;

    // A wait that ended because the other transaction committed leaves the
    // row free: it is taken once more (as it now stands), and the run goes on
    // behind the other. A failed statement throws DataError.
    Result take(const CaseKey& key);

private:
    QSqlDatabase m_db;
    QString m_text;
    QVariantList m_values;
    std::unique_ptr<sql::Statement> m_statement;
};

// A run that cannot go on past a case another user still holds: fails with
// RowLockedError naming the case.
[[noreturn]] void failCaseHeld(const QString& nib);

} // namespace taven
