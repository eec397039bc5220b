#include "cost/MesCostEngine.h"

#include "cost/CostRounding.h"
#include "data/Sql.h"
#include "platform/Decimal.h"

#include <QStringList>

namespace taven {

namespace {

struct FixedAmount {
    QDate from, to;
    const char* amount;
};

const FixedAmount FixedAmounts[] = {
    {{2020, 1, 1}, {2020, 2, 29}, "553.32"},  {{2020, 3, 1}, {2021, 12, 31}, "664.0"},
    {{2022, 1, 1}, {2022, 8, 31}, "705.83"},  {{2022, 9, 1}, {2022, 12, 31}, "773.59"},
    {{2023, 1, 1}, {2023, 9, 30}, "834.63"},  {{2023, 10, 1}, {2024, 12, 31}, "908.91"},
};

// The refusal tariff of article 1 from 2016.
const Money Refusal2016 = Money::fromUnits(2260700);

const QDate RefusalTariffUntil{2016, 1, 1};

bool listedMes(const QString& mes)
{
    static const QStringList codes{QStringLiteral("6850001"), QStringLiteral("6350001"), QStringLiteral("6350002"),
                                   QStringLiteral("6350003"), QStringLiteral("6350004"), QStringLiteral("6350005")};
    return codes.contains(mes);
}

Decimal decimalOf(const QVariant& v)
{
    return v.isNull() ? Decimal() : Decimal::fromDouble(v.toDouble());
}

struct MesRow {
    int std = 0;
    Decimal messt1;
};

std::optional<MesRow> mesRow(const QSqlDatabase& db, const QString& mes, const QDate& date)
{
    if (!date.isValid())
        return std::nullopt;
    QSqlQuery q = sql::run(db,
                           QStringLiteral("select std, messt1 from mes_all_new "
                                          "where mes = ? and date_begin <= ? and date_end >= ?"),
                           {sql::text(mes), date, date});
    if (!q.next())
        return std::nullopt;
    return MesRow{sql::intOf(q.value(0)), decimalOf(q.value(1))};
}

// k1 and the groups of articles 1 and 2; a failed read falls back to groups 5.
struct OrganisationRules {
    Decimal k1;
    int g1 = 5, g2 = 5;
};

OrganisationRules organisationRules(const QSqlDatabase& db, const CostCaseHeader& c, const QString& workingLpu)
{
    OrganisationRules r;
    try {
        QSqlQuery k = sql::run(db,
                               QStringLiteral("select st, koef from spr_lpu_koef k where k.lpu = ? "
                                              "and ? between k.date_bg and k.date_e and k.vid = 1 "
                                              "and st in (1, 9, 10, 16) order by k.st"),
                               {sql::text(workingLpu), c.outDate});
        while (k.next())
            if (sql::intOf(k.value(0)) == 1)
                r.k1 = decimalOf(k.value(1));
        const ArticleGroups g = articleGroups(db, c.key.lpu, c.outDate);
        r.g1 = g.g1;
        r.g2 = g.g2;
    } catch (const DataError&) {
        r.g1 = r.g2 = 5;
    }
    return r;
}

// Article 1 by the MES standard, the profile norms or the refusal tariffs.
Money ruleArticle1(const QSqlDatabase& db, const CostCaseHeader& c, const CostMovementRow& m,
                   const OrganisationRules& org, const QString& workingLpu)
{
    std::optional<MesRow> mes = mesRow(db, m.mesl, c.outDate);
    if (!mes)
        mes = mesRow(db, m.mesl, m.dateOut);
    if (!mes)
        return Money();
    if (isBefore(c.outDate, route::ListedMesUntil) && listedMes(m.mesl))
        return cost::roundTo2(mes->messt1);

    Money a1;
    if (m.kdfact < 1) {
        a1 = Money();
    } else if (m.mesl.startsWith(QLatin1Char('5')) || m.mesl.startsWith(QLatin1Char('6'))) {
        // A shortened stay with effect 2 is paid for its days; a standard of
        // no days has nothing to share out.
        if (c.effect == QLatin1String("2") && mes->std > 0 && m.kdfact < mes->std)
            a1 = cost::roundTo2(Decimal::fromDouble(mes->messt1.toDouble() / mes->std * m.kdfact));
        else
            a1 = cost::roundTo2(mes->messt1);
    } else {
        const Decimal f = m.perv == 1 && m.prof == QLatin1String("73") ? Decimal::parse("0.8") : Decimal(1);
        const int days = m.kdfact < mes->std ? m.kdfact : mes->std;
        QSqlQuery q = sql::run(db,
                               QStringLiteral("select st, money from prof_gr p where p.prof = ? "
                                              "and ((p.gr = ? and p.st = 1) or (p.gr = ? and p.st = 2)) "
                                              "and ? between p.date_b and p.date_e order by st"),
                               {m.mesl.mid(1, 2).toInt(), org.g1, org.g2, c.outDate});
        while (q.next())
            if (sql::intOf(q.value(0)) == 1)
                a1 = cost::roundTo2(decimalOf(q.value(1)) * Decimal(days) * f * org.k1);
    }

    if (c.otkaz > 0) {
        a1 = Money();
        if (isBefore(c.outDate, RefusalTariffUntil)) {
            QSqlQuery q = sql::run(db,
                                   QStringLiteral("select st, tar from spr_otkaz_st os, spr_mo_ur mr "
                                                  "where mr.ur = os.ur and mr.mo = ? "
                                                  "and ? between os.date_begin and os.date_end "
                                                  "and ? between mr.date_begin and mr.date_end"),
                                   {sql::text(workingLpu), c.outDate, c.outDate});
            while (q.next())
                if (sql::intOf(q.value(0)) == 1)
                    a1 = cost::roundTo2(decimalOf(q.value(1)));
        } else {
            a1 = Refusal2016;
        }
    }
    return a1;
}

// Article 2: the tariffs of the paid services of the whole case, by the
// level of the case's own organisation (a case of an included organisation
// is paid at its level, whichever organisation prices it).
Money article2(const QSqlDatabase& db, const CostCaseHeader& c)
{
    QSqlQuery s = sql::run(db,
                           QStringLiteral("select sum(tarif_1), sum(tarif_2) from mes_dpl g, operlist o "
                                          "where o.id in (select pc.oper_list_id from pacmov pc where pc.indef = ?) "
                                          "and g.mes = o.nomk_id and ? between date_input and date_close"),
                           {c.key.indef, c.outDate});
    Decimal tarif1, tarif2;
    if (s.next()) {
        tarif1 = decimalOf(s.value(0));
        tarif2 = decimalOf(s.value(1));
    }
    QSqlQuery l = sql::run(db,
                           QStringLiteral("select lvl_app from spr_ksg_lpu_levels where lpu = ? "
                                          "and ? between date_begin and date_end"),
                           {sql::text(c.key.lpu), c.outDate});
    if (!l.next())
        return Money();
    return (sql::intOf(l.value(0)) < 20 ? tarif1 : tarif2).toMoney();
}

} // namespace

ArticleGroups articleGroups(const QSqlDatabase& db, const QString& lpu, const QDate& date)
{
    ArticleGroups groups;
    QSqlQuery g = sql::run(db,
                           QStringLiteral("select st, gr from lpu_gr l where l.mo = ? "
                                          "and ? between l.date_b and l.date_e order by l.st"),
                           {lpu.toInt(), date});
    while (g.next()) {
        const int st = sql::intOf(g.value(0));
        if (st == 1)
            groups.g1 = sql::intOf(g.value(1));
        else if (st == 2)
            groups.g2 = sql::intOf(g.value(1));
    }
    return groups;
}

std::optional<Money> fixedArticle1(const QDate& outDate)
{
    for (const FixedAmount& f : FixedAmounts)
        if (outDate.isValid() && outDate >= f.from && outDate <= f.to)
            return Decimal::parse(f.amount).toMoney();
    return std::nullopt;
}

MesCostResult CalcMesCost(const QSqlDatabase& db, const CostCaseHeader& c, const QString& workingLpu)
{
    sql::exec(db, QStringLiteral("delete from ksg_money where indef = ? and lpu = ?"),
              {c.key.indef, c.key.lpu.toInt()});
    const OrganisationRules org = organisationRules(db, c, workingLpu);
    const std::vector<CostMovementRow> movements = readCostMovements(db, c.key);
    const std::optional<std::size_t> ending = endingMovement(movements);
    const std::optional<Money> fixed = fixedArticle1(c.outDate);

    MesCostResult result;
    for (std::size_t i = 0; i < movements.size(); ++i) {
        const CostMovementRow& m = movements[i];
        MesMovementCost priced{m.pk, Money(), Money()};
        // The case's fixed article 1 and its paid services belong to the
        // movement that ends it, once.
        if (fixed)
            priced.st1 = i == *ending ? *fixed : Money();
        else
            priced.st1 = ruleArticle1(db, c, m, org, workingLpu);
        if (i == *ending)
            priced.st2 = article2(db, c);
        sql::exec(db,
                  QStringLiteral("update pacmov set st1 = ?, st2 = ?, st9 = 0, st10 = 0, st14 = 0, st16 = 0, "
                                 "summa = ? where indef = ? and lpu = ? and pk = ?"),
                  {priced.st1.toDouble(), priced.st2.toDouble(), priced.summa().toDouble(), c.key.indef,
                   sql::text(c.key.lpu), m.pk});
        result.total += priced.summa();
        result.movements.push_back(priced);
    }
    sql::exec(db, QStringLiteral("update pacient set summa = ? where indef = ? and lpu = ?"),
              {result.total.toDouble(), c.key.indef, sql::text(c.key.lpu)});
    return result;
}

} // namespace taven
