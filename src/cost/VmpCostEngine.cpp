#include "cost/VmpCostEngine.h"

#include "cost/CostRounding.h"
#include "data/Sql.h"

namespace taven {

namespace {

const QString MesStandard = QStringLiteral("8000001");
const QDate TariffFrom{2021, 1, 1};
const QDate MethodWindowFrom{2017, 8, 1}, MethodWindowTo{2017, 12, 31};
const QString MethodOperation = QStringLiteral("A16.12.028");

Decimal decimalOf(const QVariant& v)
{
    return v.isNull() ? Decimal() : Decimal::fromDouble(v.toDouble());
}

struct Articles {
    Money a1, a9, a10, a14, a16;
};

Articles readArticles(QSqlQuery& q)
{
    Articles a;
    if (q.next()) {
        a.a1 = cost::roundTo2(decimalOf(q.value(0)));
        a.a9 = cost::roundTo2(decimalOf(q.value(1)));
        a.a10 = cost::roundTo2(decimalOf(q.value(2)));
        a.a14 = cost::roundTo2(decimalOf(q.value(3)));
        a.a16 = cost::roundTo2(decimalOf(q.value(4)));
    }
    return a;
}

Articles articles(const QSqlDatabase& db, const CostCaseHeader& c, const CostMovementRow* m)
{
    if (c.outMes == MesStandard) {
        QSqlQuery q = sql::run(db,
                               QStringLiteral("select messt1 + messt2, messt9, messt10, messt14, messt12 "
                                              "from mes_all_new m where m.mes = ? "
                                              "and ? between m.date_begin and m.date_end"),
                               {sql::text(c.outMes), c.outDate});
        return readArticles(q);
    }
    if (!m)
        return {};
    if (isBefore(c.outDate, TariffFrom)) {
        QSqlQuery q = sql::run(db,
                               QStringLiteral("select s.st1, s.st9, s.st10, 0, s.st16 from spr_hmp_norm s "
                                              "where ? between s.mkb1 and s.mkb2 "
                                              "and ? between s.date_begin and s.date_end and ? = s.id_metod_hmp"),
                               {sql::text(m->mkb), c.outDate, m->metodHmp});
        return readArticles(q);
    }
    QSqlQuery q = sql::run(db,
                           QStringLiteral("select tarif, 0, 0, 0, 0 from spr_gruppy_hmp s "
                                          "where ? between s.date_begin and s.date_end and ? = s.n_gr"),
                           {c.outDate, sql::text(m->hgr)});
    return readArticles(q);
}

Decimal methodCoefficient(const QSqlDatabase& db, const CostCaseHeader& c, const CostMovementRow& m)
{
    if (m.metodHmp != 498 && m.metodHmp != 499)
        return Decimal(1);
    const QDate first = sql::dateOf(sql::scalar(
        db, QStringLiteral("select min(date_in) from pacmov where indef = ? and lpu = ?"),
        {c.key.indef, sql::text(c.key.lpu)}));
    if (!first.isValid() || first < MethodWindowFrom || first > MethodWindowTo)
        return Decimal(1);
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
    return cost::round2(cost::r4(Decimal::fromMoney(article) * k));
}

} // namespace

Decimal vmpMethodCoefficient(int operations)
{
    if (operations <= 0)
        return Decimal();
    if (operations == 1)
        return Decimal::parse("0.8");
    if (operations == 2)
        return Decimal::parse("1.1");
    return Decimal::parse("1.4");
}

VmpCostResult CalcVmpCost(const QSqlDatabase& db, const CostCaseHeader& c, const QString& workingLpu,
                          const CostSiteRules& rules)
{
    const std::vector<CostMovementRow> movements = readCostMovements(db, c.key);
    const CostMovementRow* m = movements.empty() ? nullptr : &movements.front();

    Articles a = articles(db, c, m);
    VmpCostResult r;
    if (m) {
        if (c.kanak == 1 && m->metodHmp == 901 && CostSiteRules::listsNumber(rules.method901SupplementLpu, workingLpu)) {
            const QVariant st10 = sql::scalar(db,
                                              QStringLiteral("select st10 from dop_st where cod = 6 "
                                                             "and ? between date_begin and date_end"),
                                              {c.outDate});
            if (st10.isValid())
                a.a10 = cost::roundTo2(Decimal::fromMoney(a.a10) + decimalOf(st10));
        }
        r.k = methodCoefficient(db, c, *m);
    }
    r.dialysis = dialysisSum(db, c);

    // Every earlier money row goes: rows of an earlier KSG pricing no longer
    // match the new total.
    sql::exec(db, QStringLiteral("delete from ksg_money where indef = ? and lpu = ?"),
              {c.key.indef, c.key.lpu.toInt()});
    if (r.dialysis > Money())
        sql::exec(db, QStringLiteral("insert into ksg_money (indef, lpu, st, money) values (?, ?, 43, ?)"),
                  {c.key.indef, c.key.lpu.toInt(), r.dialysis.toDouble()});

    if (m) {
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
    sql::exec(db, QStringLiteral("update pacient set summa = ? where indef = ? and lpu = ?"),
              {r.total().toDouble(), c.key.indef, sql::text(c.key.lpu)});
    return r;
}

} // namespace taven
