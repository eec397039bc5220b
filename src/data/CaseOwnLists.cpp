#include "data/CaseOwnLists.h"

#include <QSet>
#include <QSqlQuery>

namespace taven {

namespace {

// Per kind of list: the keys the case's movements alone point at (each look
// for another case's movement goes by the index on the list column), and
// the deletion of a list by its key.
struct ListKind {
    const char* ownKeys;
    const char* remove;
};
constexpr ListKind kListKinds[CaseOwnLists::kKinds] = {
    {"select distinct m.MKB_LIST_ID from PACMOV m where m.LPU = ? and m.INDEF = ? and m.MKB_LIST_ID <> 0 and "
     "not exists (select 1 from PACMOV o where o.MKB_LIST_ID = m.MKB_LIST_ID and (o.LPU <> m.LPU or o.INDEF <> "
     "m.INDEF))",
     "delete from MKB_LIST where ID = ?"},
    {"select distinct m.OPER_LIST_ID from PACMOV m where m.LPU = ? and m.INDEF = ? and m.OPER_LIST_ID <> 0 and "
     "not exists (select 1 from PACMOV o where o.OPER_LIST_ID = m.OPER_LIST_ID and (o.LPU <> m.LPU or o.INDEF <> "
     "m.INDEF))",
     "delete from OPERLIST where ID = ?"},
};

} // namespace

CaseOwnLists::CaseOwnLists(QSqlDatabase db) : m_db(std::move(db)) {}

CaseOwnLists::~CaseOwnLists() = default;

void CaseOwnLists::remove(const CaseKey& key)
{
    // All keys are read before the first deletion.
    QSet<qint64> keys[kKinds];
    for (int k = 0; k < kKinds; ++k) {
        QSqlQuery& q = sql::prepareOnce(m_ownKeys[k], m_db, kListKinds[k].ownKeys).run({sql::text(key.lpu), key.indef});
        while (q.next())
            keys[k].insert(sql::keyOf(q.value(0)));
        q.finish();
    }
    for (int k = 0; k < kKinds; ++k)
        for (qint64 list : std::as_const(keys[k]))
            sql::prepareOnce(m_remove[k], m_db, kListKinds[k].remove).exec({list});
}

} // namespace taven
