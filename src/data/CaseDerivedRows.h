#pragma once
// The rows that pricing and grouping derive from a case's movements: its
// money articles (KSG_MONEY), the links of its movements to their KSG
// (PACMOV_KSG) and the coefficients its KSG were priced with (KOEF_KSG).
// They hold only for the movements they came from, so they go with them:
// when the case is deleted and when an import replaces its stays. A case
// whose stays were replaced carries no KSG money until it is priced again.
//
//   CaseDerivedRows derived(db);  // once per run: prepared on first use
//   derived.remove(indef);        // per case, in the case's savepoint

#include "data/Sql.h"

#include <QSqlDatabase>
#include <QVariant>

#include <memory>

namespace taven {

class CaseDerivedRows {
public:
    explicit CaseDerivedRows(QSqlDatabase db);
    ~CaseDerivedRows();
    CaseDerivedRows(const CaseDerivedRows&) = delete;
    CaseDerivedRows& operator=(const CaseDerivedRows&) = delete;

    // Deletes the derived rows of the case key (PACIENT.INDEF).
    void remove(const QVariant& indef);

private:
    QSqlDatabase m_db;
    std::unique_ptr<sql::Statement> m_money, m_links, m_coefficients;
};

} // namespace taven
