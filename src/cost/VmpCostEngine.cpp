/*
 * Prices one high-tech care case and writes the result back. price takes the case's first movement
 * and picks its articles from the MES standard, the diagnosis norms or the group tariff. It may
 * add the method-901 supplement to article 10, multiplies each article by the method coefficient
 * and rounds it, and sums the dialysis services. It then rewrites the case's ksg_money rows, the
 * movement's articles and the case total. The reference tables live in VmpReferenceRows, read on
 * first use and kept for the engine's lifetime, while the coefficient and dialysis queries run
 * again for every case.
 */
#include "cost/VmpCostEngine.h"

#include "cost/CostReference.h"
#include "cost/CostRounding.h"
#include "cost/ReferenceRows.h"
#include "data/Sql.h"
#include "ksg/KsgClasses.h"

#include <optional>
#include <vector>

namespace taven {

namespace {

using reference::firstOf;
using reference::loaded;
using reference::textKey;
using reference::decimalOf;
using reference::validityOf;

const QString MesStandard = QStringLiteral("8000001");
const QDate TariffFrom{2021, 1, 1};
const QDate MethodWindowFrom{2017, 8, 1}, MethodWindowTo{2017, 12, 31};
const QString MethodOperation = QStringLiteral("A16.12.028");

// The five articles, in the column order that every select below follows; the selects fill
// articles a table lacks with a literal 0.
struct Articles {
    Money a1, a9, a10, a14, a16;
};

Articles articlesOf(const QSqlQuery& q, int first)
{
    // Each column is rounded to cents as it is read; a NULL reads as zero.
    const auto at = [&](int i) { return cost::roundTo2(decimalOf(q.value(first + i))); };
    return {at(0), at(1), at(2), at(3), at(4)};
}

// The MES standard's articles (messt1 + messt2 is NULL when either is).
struct StandardRow {
    ValidityRange valid;
    Articles articles;
};

StandardRow standardOf(const QSqlQuery& q)
{
    // Columns 0 and 1 are the validity, so the articles start at column 2.
    return {validityOf(q, 0), articlesOf(q, 2)};
}

// spr_hmp_norm: the norm of a method for a range of diagnoses.
struct NormRow {
    std::optional<QString> mkb1, mkb2;
    std::optional<int> method;
    ValidityRange valid;
    Articles articles;

    // Bounds are compared as text: with mkb1 "C00" and mkb2 "C97", "C50.1" serves but "C97.1" does
    // not, since it sorts after "C97". A NULL bound or method never serves.
    bool serves(const QString& mkb, int metod, const QDate& date) const
    {
        const QString code = ksg::rtrimmed(mkb);
        return mkb1 && mkb2 && method == metod && valid.contains(date) && *mkb1 <= code && code <= *mkb2;
    }
};

NormRow normOf(const QSqlQuery& q)
{
    // A NULL method stays empty, so that row serves no movement.
    return {textKey(q.value(0)), textKey(q.value(1)),
            q.value(2).isNull() ? std::nullopt : std::optional<int>(sql::intOf(q.value(2))), validityOf(q, 3),
            articlesOf(q, 5)};
}

// spr_gruppy_hmp: the tariff of a group.
struct GroupRow {
    std::optional<QString> group;
    ValidityRange valid;
    Articles articles;
};

GroupRow groupOf(const QSqlQuery& q)
{
    return {textKey(q.value(0)), validityOf(q, 1), articlesOf(q, 3)};
}

// dop_st, code 6: the supplement to article 10 of method 901.
struct SupplementRow {
    ValidityRange valid;
    // Kept raw; decimalOf at the point of use turns a NULL into an addition of zero.
    QVariant st10;
};

SupplementRow supplementOf(const QSqlQuery& q)
{
    return {validityOf(q, 0), q.value(2)};
}

} // namespace

// The reference rows of a run, each table read on first use.
struct VmpReferenceRows {
    // Each table is read once per engine; the standard table holds only rows of MesStandard, since
    // its select binds that code.
    std::optional<std::vector<StandardRow>> standard;
    std::optional<std::vector<NormRow>> norms;
    std::optional<std::vector<GroupRow>> groups;
    std::optional<std::vector<SupplementRow>> supplements;
};

namespace {

Articles articles(const QSqlDatabase& db, VmpReferenceRows& ref, const CostCaseHeader& c, const CostMovementRow* m)
{
    // Every table is matched against the case's outDate.
    const auto valid = [&](const auto& r) { return r.valid.contains(c.outDate); };
    // A case of the MES standard is priced from the standard alone, even without a movement.
    if (c.outMes == MesStandard) {
        const auto& rows = loaded(ref.standard, db,
                                  "select date_begin, date_end, messt1 + messt2, messt9, messt10, messt14, messt12 "
                                  "from mes_all_new where mes = ?",
                                  {sql::text(MesStandard)}, standardOf);
        const StandardRow* r = firstOf(rows, valid);
        return r ? r->articles : Articles{};
    }
    // Any other case needs a movement; without one, all articles are zero.
    if (!m)
        return {};
    if (isBefore(c.outDate, TariffFrom)) {
        // The norms select fills a1, a9 and a10, then 0 for a14 and st16 for a16.
        const auto& rows = loaded(ref.norms, db,
                                  "select mkb1, mkb2, id_metod_hmp, date_begin, date_end, st1, st9, st10, 0, st16 "
                                  "from spr_hmp_norm",
                                  {}, normOf);
        const NormRow* r =
            firstOf(rows, [&](const NormRow& n) { return n.serves(m->mkb, m->metodHmp, c.outDate); });
        return r ? r->articles : Articles{};
    }
    // The group tariff fills only a1; the four trailing zeros keep articlesOf's five-column
    // layout.
    const auto& rows =
        loaded(ref.groups, db, "select n_gr, date_begin, date_end, tarif, 0, 0, 0, 0 from spr_gruppy_hmp", {}, groupOf);
    const QString group = ksg::rtrimmed(m->hgr);
    const GroupRow* r =
        firstOf(rows, [&](const GroupRow& g) { return g.group == group && valid(g); });
    return r ? r->articles : Articles{};
}

Decimal methodCoefficient(const QSqlDatabase& db, const CostCaseHeader& c, const CostMovementRow& m)
{
    // Only methods 498 and 499 can get a coefficient other than 1.
    if (m.metodHmp != 498 && m.metodHmp != 499)
        return Decimal(1);
    const QDate first = sql::dateOf(sql::scalar(
        db, QStringLiteral("select min(date_in) from pacmov where indef = ? and lpu = ?"),
        {c.key.indef, sql::text(c.key.lpu)}));
    // No first admission, or one outside the window, keeps 1.
    if (!first.isValid() || first < MethodWindowFrom || first > MethodWindowTo)
        return Decimal(1);
    // Counts the MethodOperation operations linked to the case's movements at this organisation
    // whose profile is not '90'.
    const int count = sql::intOf(sql::scalar(
        db,
        QStringLiteral("select count(*) from operlist o where nomk_id = ? and o.id in "
                       "(select pc.oper_list_id from pacmov pc where pc.indef = ? and pc.lpu = ? and pc.prof <> '90')"),
        {sql::text(MethodOperation), c.key.indef, sql::text(c.key.lpu)}));
    return vmpMethodCoefficient(count);
}

// Every dialysis service of the case key times its price at its date.
Money dialysisSum(const QSqlDatabase& db, const CostCaseHeader& c)
{
    // One row per operation whose date lies inside a price's validity; an operation that matches
    // two price rows adds both.
    QSqlQuery q = sql::run(db,
                           QStringLiteral("select d.summa from pacmov p "
                                          "join operlist o on p.oper_list_id = o.id "
                                          "join spr_oper_dializ d on d.cod = o.nomk_id "
                                          "and o.data_oper between d.date_begin and d.date_end "
                                          "where p.indef = ?"),
                           {c.key.indef});
    Money sum;
    while (q.next())
        sum += decimalOf(q.value(0)).toMoney();
    return sum;
}

// The money part of one article: the product as four-decimal money, then
// to the cent by "0.00".
Money part(Money article, const Decimal& k)
{
    // Example: an article of 1234.56 times 0.8 is 987.648, kept as 987.6480 and then rounded to
    // 987.65.
    return cost::round2(cost::r4(Decimal::fromMoney(article) * k));
}

} // namespace

Decimal vmpMethodCoefficient(int operations)
{
    // Zero or fewer operations give a zero coefficient, which zeroes every article of the
    // movement; three or more give 1.4.
    if (operations <= 0)
        return Decimal();
    if (operations == 1)
        return Decimal::parse("0.8");
    if (operations == 2)
        return Decimal::parse("1.1");
    return Decimal::parse("1.4");
}

// m_reference starts empty; each table is read when the first case needs it.
VmpCostEngine::VmpCostEngine(QSqlDatabase db, QString workingLpu, CostSiteRules rules)
    : m_db(std::move(db)), m_workingLpu(std::move(workingLpu)), m_rules(std::move(rules)),
      m_reference(std::make_unique<VmpReferenceRows>())
{
}

VmpCostEngine::~VmpCostEngine() = default;

VmpCostResult CalcVmpCost(const QSqlDatabase& db, const CostCaseHeader& c, const QString& workingLpu,
                          const CostSiteRules& rules)
{
    // A fresh engine per call, so its reference tables are read again for each case.
    return VmpCostEngine(db, workingLpu, rules).price(c);
}

VmpCostResult VmpCostEngine::price(const CostCaseHeader& c)
{
    const QSqlDatabase& db = m_db;
    const std::vector<CostMovementRow> movements = readCostMovements(db, c.key);
    // Only the first movement is priced; without one, r.movementPk stays 0.
    const CostMovementRow* m = movements.empty() ? nullptr : &movements.front();

    Articles a = articles(db, *m_reference, c, m);
    VmpCostResult r;
    if (m) {
        // The supplement is added before the coefficient is applied, so part scales it along with
        // the rest of article 10.
        if (c.kanak == 1 && m->metodHmp == 901 &&
            CostSiteRules::listsNumber(m_rules.method901SupplementLpu, m_workingLpu)) {
            const auto& rows = loaded(m_reference->supplements, db,
                                      "select date_begin, date_end, st10 from dop_st where cod = 6", {}, supplementOf);
            if (const SupplementRow* s = firstOf(
                    rows, [&](const SupplementRow& row) { return row.valid.contains(c.outDate); }))
                a.a10 = cost::roundTo2(Decimal::fromMoney(a.a10) + decimalOf(s->st10));
        }
        // Without a movement, r.k keeps its default of 1.
        r.k = methodCoefficient(db, c, *m);
    }
    // Dialysis is summed even without a movement, so such a case's total is the dialysis alone.
    r.dialysis = dialysisSum(db, c);

    // Every earlier money row goes: rows of an earlier KSG pricing no longer
    // match the new total.
    sql::exec(db, QStringLiteral("delete from ksg_money where indef = ? and lpu = ?"),
              {c.key.indef, c.key.lpu.toInt()});
    // Only a positive sum gets a row; with zero, the case is left with no ksg_money row at all.
    if (r.dialysis > Money())
        sql::exec(db, QStringLiteral("insert into ksg_money (indef, lpu, st, money) values (?, ?, 43, ?)"),
                  {c.key.indef, c.key.lpu.toInt(), r.dialysis.toDouble()});

    if (m) {
        // st2 is written as 0 below: article 2 gets no part of its own, and for the standard it is
        // already inside a1 as messt1 + messt2.
        r.movementPk = m->pk;
        r.st1 = part(a.a1, r.k);
        r.st9 = part(a.a9, r.k);
        r.st10 = part(a.a10, r.k);
        r.st14 = part(a.a14, r.k);
        r.st16 = part(a.a16, r.k);
        // The sum of the rounded articles, so that the articles add up to it.
        sql::exec(db,
                  QStringLiteral("update pacmov set st1 = ?, st2 = 0, st9 = ?, st10 = ?, st14 = ?, st16 = ?, "
                                 "summa = ? where indef = ? and lpu = ? and pk = ?"),
                  {r.st1.toDouble(), r.st9.toDouble(), r.st10.toDouble(), r.st14.toDouble(), r.st16.toDouble(),
                   r.movementSumma().toDouble(), c.key.indef, sql::text(c.key.lpu), m->pk});
    }
    // The total includes dialysis, so it exceeds the movement's summa by r.dialysis.
    sql::exec(db, QStringLiteral("update pacient set summa = ? where indef = ? and lpu = ?"),
              {r.total().toDouble(), c.key.indef, sql::text(c.key.lpu)});
    return r;
}

} // namespace taven
