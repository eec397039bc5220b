/*
 * Prices one case's movements by MES tariffs and writes the results back. It first deletes the
 * case's ksg_money rows, then reads the organisation's k1 and article groups, the case's movements
 * and the movement that ends the case. Each movement then gets an article 1, and the ending
 * movement alone also gets an article 2. Article 1 is a fixed per-case amount when the discharge
 * date falls in a listed period, otherwise it comes from ruleArticle1. Each movement's row gets
 * st1, st2 and summa, with st9, st10, st14 and st16 zeroed, and the case row's summa gets the
 * total.
 */
#include "cost/MesCostEngine.h"

#include "cost/CostRounding.h"
#include "cost/MesReference.h"
#include "data/Sql.h"
#include "platform/Decimal.h"

#include <QStringList>

namespace taven {

namespace {

// One dated period with its fixed article-1 amount; both bounds are inclusive, and the amount is
// kept as text and parsed by Decimal on use.
struct FixedAmount {
    QDate from, to;
    const char* amount;
};

// The periods run back to back without overlap, so a date matches at most one; e.g. a discharge on
// 2022-09-15 falls in the fourth row and gives 773.59, while any date before 2020 or after 2024
// matches none.
const FixedAmount FixedAmounts[] = {
    {{2020, 1, 1}, {2020, 2, 29}, "553.32"},  {{2020, 3, 1}, {2021, 12, 31}, "664.0"},
    {{2022, 1, 1}, {2022, 8, 31}, "705.83"},  {{2022, 9, 1}, {2022, 12, 31}, "773.59"},
    {{2023, 1, 1}, {2023, 9, 30}, "834.63"},  {{2023, 10, 1}, {2024, 12, 31}, "908.91"},
};

// The refusal tariff of article 1 from 2016.
const Money Refusal2016 = Money::fromUnits(2260700);

// Cases discharged before this date take the working organisation's refusal tariff; later ones
// take Refusal2016.
const QDate RefusalTariffUntil{2016, 1, 1};

bool listedMes(const QString& mes)
{
    // Matched whole and case-sensitively against the movement's code as stored, so a code with
    // trailing spaces does not match.
    static const QStringList codes{QStringLiteral("6850001"), QStringLiteral("6350001"), QStringLiteral("6350002"),
                                   QStringLiteral("6350003"), QStringLiteral("6350004"), QStringLiteral("6350005")};
    return codes.contains(mes);
}

// No lookup is made for an invalid date, so callers can try the case's discharge date and then the
// movement's without checking either.
const MesStandardRow* mesRow(MesReference& ref, const QString& mes, const QDate& date)
{
    return date.isValid() ? ref.standard(mes, date) : nullptr;
}

// k1 and the groups of articles 1 and 2; a failed read falls back to groups 5.
struct OrganisationRules {
    // Left as default-constructed when the working organisation has no k1 coefficient.
    Decimal k1;
    int g1 = 5, g2 = 5;
};

// k1 is read for the working organisation but the groups for the case's own one; a DataError from
// either read resets both groups to 5 and keeps any k1 already read, while other exceptions pass
// through.
OrganisationRules organisationRules(MesReference& ref, const CostCaseHeader& c, const QString& workingLpu)
{
    OrganisationRules r;
    try {
        if (const std::optional<Decimal> k1 = ref.coefficient(workingLpu, 1, c.outDate))
            r.k1 = *k1;
        const ArticleGroups g = ref.articleGroups(c.key.lpu, c.outDate);
        r.g1 = g.g1;
        r.g2 = g.g2;
    } catch (const DataError&) {
        r.g1 = r.g2 = 5;
    }
    return r;
}

// Article 1 by the MES standard, the profile norms or the refusal tariffs.
Money ruleArticle1(MesReference& ref, const CostCaseHeader& c, const CostMovementRow& m,
                   const OrganisationRules& org, const QString& workingLpu)
{
    // The standard is looked up at the case's discharge date first, then at the movement's own;
    // with neither, article 1 is 0 and no refusal is applied.
    const MesStandardRow* mes = mesRow(ref, m.mesl, c.outDate);
    if (!mes)
        mes = mesRow(ref, m.mesl, m.dateOut);
    if (!mes)
        return Money();
    // Listed codes of cases discharged before route::ListedMesUntil take st1 whole and return at
    // once, skipping days, groups and the refusal step.
    if (isBefore(c.outDate, route::ListedMesUntil) && listedMes(m.mesl))
        return cost::roundTo2(mes->st1);

    Money a1;
    // No actual days gives no article 1, though a refusal below can still set one; e.g. for a code
    // starting with 5, st1 10000.00, std 10, kdfact 4 and effect 2 give 10000 / 10 × 4 = 4000.00.
    if (m.kdfact < 1) {
        a1 = Money();
    } else if (m.mesl.startsWith(QLatin1Char('5')) || m.mesl.startsWith(QLatin1Char('6'))) {
        // A shortened stay with effect 2 is paid for its days; a standard of
        // no days has nothing to share out.
        if (c.effect == QLatin1String("2") && mes->std > 0 && m.kdfact < mes->std)
            a1 = cost::roundTo2(Decimal::fromDouble(mes->st1.toDouble() / mes->std * m.kdfact));
        else
            a1 = cost::roundTo2(mes->st1);
    } else {
        // Other codes use the profile norm of article 1 for group g1, times the days capped at the
        // standard, times 0.8 for perv 1 with profile 73, times k1; e.g. norm 500, kdfact 12, std
        // 10, k1 1.1 gives 5500.00. If several rows match the last wins, and if none match article
        // 1 stays 0.
        const Decimal f = m.perv == 1 && m.prof == QLatin1String("73") ? Decimal::parse("0.8") : Decimal(1);
        const int days = m.kdfact < mes->std ? m.kdfact : mes->std;
        for (const ProfileNormRow* n : ref.profileNorms(m.mesl.mid(1, 2).toInt(), c.outDate))
            if (n->st == 1 && n->gr == org.g1)
                a1 = cost::roundTo2(n->money.value_or(Decimal()) * Decimal(days) * f * org.k1);
    }

    // A refusal overrides everything above; before RefusalTariffUntil a missing tariff leaves
    // article 1 at 0.
    if (c.otkaz > 0) {
        a1 = Money();
        if (isBefore(c.outDate, RefusalTariffUntil)) {
            if (const std::optional<Decimal> tariff = ref.refusalTariff(workingLpu, c.outDate))
                a1 = cost::roundTo2(*tariff);
        } else {
            a1 = Refusal2016;
        }
    }
    return a1;
}

// Article 2: the tariffs of the paid services of the whole case, by the
// level of the case's own organisation (a case of an included organisation
// is paid at its level, whichever organisation prices it).
Money article2(const QSqlDatabase& db, MesReference& ref, const CostCaseHeader& c)
{
    // The subquery filters pacmov by indef only, so services of every movement under the case
    // number are collected, whatever the organisation.
    QSqlQuery s = sql::run(db,
                           QStringLiteral("select o.nomk_id from operlist o "
                                          "where o.id in (select pc.oper_list_id from pacmov pc where pc.indef = ?)"),
                           {c.key.indef});
    // Both tariff columns are summed over every service row; the level decides which sum is paid.
    Decimal tarif1, tarif2;
    while (s.next()) {
        const auto [t1, t2] = ref.serviceTariffs(sql::textOf(s.value(0)), c.outDate);
        tarif1 = tarif1 + t1;
        tarif2 = tarif2 + t2;
    }
    // With no level there is no article 2, even when services were found; a level below 20 takes
    // the first sum, and 20 or above takes the second.
    const std::optional<int> level = ref.serviceLevel(c.key.lpu, c.outDate);
    if (!level)
        return Money();
    return (*level < 20 ? tarif1 : tarif2).toMoney();
}

} // namespace

// An invalid date matches no period.
std::optional<Money> fixedArticle1(const QDate& outDate)
{
    for (const FixedAmount& f : FixedAmounts)
        if (outDate.isValid() && outDate >= f.from && outDate <= f.to)
            return Decimal::parse(f.amount).toMoney();
    return std::nullopt;
}

// m_reference is built on m_db, which relies on m_db being declared, and so initialised, before
// it.
MesCostEngine::MesCostEngine(QSqlDatabase db, QString workingLpu)
    : m_db(std::move(db)), m_workingLpu(std::move(workingLpu)), m_reference(std::make_unique<MesReference>(m_db))
{
}

MesCostEngine::~MesCostEngine() = default;

// The engine is built per call, so its reference rows serve this one case only.
MesCostResult CalcMesCost(const QSqlDatabase& db, const CostCaseHeader& c, const QString& workingLpu)
{
    return MesCostEngine(db, workingLpu).price(c);
}

MesCostResult MesCostEngine::price(const CostCaseHeader& c)
{
    const QSqlDatabase& db = m_db;
    // The KSG rows go first, so a case priced here keeps no KSG money even if pricing below
    // throws; the caller's unit decides what stays.
    sql::exec(db, QStringLiteral("delete from ksg_money where indef = ? and lpu = ?"),
              {c.key.indef, c.key.lpu.toInt()});
    const OrganisationRules org = organisationRules(*m_reference, c, m_workingLpu);
    const std::vector<CostMovementRow> movements = readCostMovements(db, c.key);
    // The fixed amount and article 2 are given to this movement alone.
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
            priced.st1 = ruleArticle1(*m_reference, c, m, org, m_workingLpu);
        if (i == *ending)
            priced.st2 = article2(db, *m_reference, c);
        // Every movement is rewritten, so articles 9, 10, 14 and 16 left from earlier pricing are
        // cleared even when this movement is priced at 0.
        sql::exec(db,
                  QStringLiteral("update pacmov set st1 = ?, st2 = ?, st9 = 0, st10 = 0, st14 = 0, st16 = 0, "
                                 "summa = ? where indef = ? and lpu = ? and pk = ?"),
                  {priced.st1.toDouble(), priced.st2.toDouble(), priced.summa().toDouble(), c.key.indef,
                   sql::text(c.key.lpu), m.pk});
        result.total += priced.summa();
        result.movements.push_back(priced);
    }
    // The case total is the sum of every movement's st1 + st2.
    sql::exec(db, QStringLiteral("update pacient set summa = ? where indef = ? and lpu = ?"),
              {result.total.toDouble(), c.key.indef, sql::text(c.key.lpu)});
    return result;
}

} // namespace taven
