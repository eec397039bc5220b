/*
 * BuildCaseFilter appends each condition's text and its bound values in the same order, then joins
 * the conditions with " and ". selectCaseIds runs the result over PACIENT. The organisation
 * condition is always added, so the text is never empty.
 */
#include "accounts/BatchCaseFilter.h"

#include "data/Sql.h"

namespace taven {

CaseFilter BuildCaseFilter(const BatchFilterControls& c, const QString& workingLpu, const QStringList& setCodes,
                           const CaseFilterRules& rules)
{
    QStringList parts;
    CaseFilter f;
    // When widenMonths is above 0, only the lower bound moves. With 2 months, "C" moves two months
    // earlier, "По" stays, and cases without an out_date join too.
    if (c.byDate && rules.widenMonths > 0) {
        parts << QStringLiteral("(p.out_date between ? and ? or p.out_date is null)");
        f.values << c.from.addMonths(-rules.widenMonths) << c.to;
    } else if (c.byDate) {
        parts << QStringLiteral("p.out_date between ? and ?");
        f.values << c.from << c.to;
    }
    if (rules.payTypes && c.byPayType) {
        QVariantList ticked;
        // Index i stands for pay type i + 1, so ticks at 0 and 2 give "in (?, ?)" with 1 and 3.
        // With nothing ticked, no pay-type condition is added and all pay types pass.
        for (int i = 0; i < int(c.payTypes.size()); ++i)
            if (c.payTypes[i])
                ticked << i + 1;
        if (!ticked.isEmpty()) {
            parts << QStringLiteral("p.paytype_id in (%1)").arg(sql::placeholders(ticked.size()));
            f.values += ticked;
        }
    }
    switch (c.records) {
    case BatchFilterControls::Records::Erroneous:
        parts << (rules.erroneousSkips39 ? QStringLiteral("p.direct <> 0 and p.direct <> 39")
                                         : QStringLiteral("p.direct <> 0"));
        break;
    case BatchFilterControls::Records::Valid:
        parts << QStringLiteral("p.direct = 0");
        break;
    case BatchFilterControls::Records::All:
        break;
    }
    // NumberOnly tests the number alone. Always tests both columns, and so does UnlessTicked when
    // the box is clear. UnlessTicked with the box ticked adds nothing.
    if (rules.account == CaseFilterRules::Account::NumberOnly)
        parts << QStringLiteral("p.account is null");
    else if (rules.account == CaseFilterRules::Account::Always || !c.includeAccounts)
        parts << QStringLiteral("p.account is null and p.ac_date is null");
    // The set is used only when the box is ticked and the set is non-empty. Otherwise the working
    // organisation is taken alone.
    const QStringList lpus = c.includedLpus && !setCodes.isEmpty() ? setCodes : QStringList{workingLpu};
    parts << QStringLiteral("p.lpu in (%1)").arg(sql::placeholders(lpus.size()));
    for (const QString& lpu : lpus)
        f.values << sql::text(lpu);
    f.where = parts.join(QStringLiteral(" and "));
    return f;
}

std::vector<qint64> selectCaseIds(const QSqlDatabase& db, const CaseFilter& filter)
{
    QSqlQuery q = sql::run(db, QStringLiteral("select p.indef from pacient p where %1 order by p.indef").arg(filter.where),
                           filter.values);
    std::vector<qint64> ids;
    while (q.next())
        ids.push_back(sql::keyOf(q.value(0)));
    return ids;
}

} // namespace taven
