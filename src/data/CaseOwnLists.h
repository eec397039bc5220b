#pragma once
// The operation and further-diagnosis lists of a case's stays that go when
// an import replaces the stays: those that no stay of another case points
// at. A list that a stay of another case shares (an older database may hold
// one) keeps its rows for that case.
//
//   CaseOwnLists lists(db);        // once per run: prepared on first use
//   lists.remove({lpu, indef});    // per case, in the case's savepoint, before its stays go

#include "data/Sql.h"
#include "platform/CaseKey.h"

#include <QSqlDatabase>

#include <memory>

namespace taven {

class CaseOwnLists {
public:
    explicit CaseOwnLists(QSqlDatabase db);
    ~CaseOwnLists();
    CaseOwnLists(const CaseOwnLists&) = delete;
    CaseOwnLists& operator=(const CaseOwnLists&) = delete;

    // Deletes the MKB_LIST and OPERLIST rows of the lists that the case's
    // movements alone point at.
    void remove(const CaseKey& key);

    static constexpr int kKinds = 2;  // diagnosis lists, operation lists

private:
    QSqlDatabase m_db;
    std::unique_ptr<sql::Statement> m_ownKeys[kKinds], m_remove[kKinds];
};

} // namespace taven
