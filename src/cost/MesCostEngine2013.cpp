/*
 * Prices the movements of pre-2014 cases by MES rules under one of two OldMesRules records and
 * writes the articles back. For each case, OldMesCostEngine::price reads the coefficients and
 * groups once and reads every movement of the case number. It then finds the exception movements.
 * Each movement of the case's own organisation is priced by articles2013, or by articlesBefore2013
 * followed by federalArticles, then written by writeMovement and added to the result. The case row
 * gets the total, and under the older rules also summa_12 and the federal sum. The engine owns the
 * MesReference and reuses it for every case it prices.
 */
#include "cost/MesCostEngine2013.h"

#include "cost/CostRounding.h"
#include "cost/CostSettings.h"
#include "cost/MesReference.h"
#include "data/Sql.h"
#include "ksg/KsgClasses.h"
#include "platform/Decimal.h"

#include <algorithm>

namespace taven {

namespace {

using cost::roundTo2;

// Maternity supplements apply only to discharges from this date.
const QDate MaternityFrom{2007, 11, 1};
// The older rules apply the refusal step only to discharges from this date.
const QDate RefusalFrom{2007, 10, 1};
// Selects the fixed exception list by discharge date, and from it the older rules look up a
// movement that left before it only at the case date.
const QDate ExceptionListChange{2010, 2, 1};
// From this date the older rules pay federal codes by their standard instead of zeroing them.
const QDate FederalFrom{2012, 1, 1};

// Codes starting with 5 or 6 count as federal in both engines.
bool federalCode(const QString& mes)
{
    return mes.startsWith(QLatin1Char('5')) || mes.startsWith(QLatin1Char('6'));
}

// These case profiles keep a movement from ending the case in full.
bool intensiveCare(const QString& prof)
{
    return prof == QLatin1String("31") || prof == QLatin1String("110") || prof == QLatin1String("111");
}

// The case row's columns of these engines beyond the header.
struct OldMesCase {
    QString outProf;
    // True when the case's refusal column was NULL; maternity supplements require it.
    bool otkazEmpty = true;
    // prM 1 enables the maternity supplement; insurC 1 and poraktantA 1 gate exception
    // supplements.
    int prM = 0, insurC = 0, poraktantA = 0;
    QString mesFed;
};

// Taken from the case row the dispatcher read.
OldMesCase oldMesCaseOf(const CostCaseHeader& h)
{
    // The brace list fills the members in declaration order, so it must follow OldMesCase's field
    // order.
    return {h.outProf, h.otkazNull, h.row.prM, h.insurC, h.poraktantA, h.mesFed};
}

const MesStandardRow* mesRow(MesReference& ref, const QString& mes, const QDate& date)
{
    return date.isValid() ? ref.standard(mes, date) : nullptr;
}

// The coefficients of the articles; k10 of the case's own organisation when
// it is not the working one.
struct Coefficients {
    // k10 starts at 1, so a missing coefficient leaves article 10 unscaled; the others stay
    // default-constructed.
    Decimal k1, k9, k10{1}, k16;
};

// Each coefficient is read for the working organisation; if the case's own organisation differs
// after trimming, k10 is reset to 1 and read for it alone, so the working organisation's k10 never
// applies to another's case.
Coefficients coefficients(MesReference& ref, const CostCaseHeader& c, const QString& workingLpu)
{
    Coefficients k;
    // A missing coefficient leaves the target unchanged.
    const auto read = [&](const QString& lpu, int st, Decimal& target) {
        if (const std::optional<Decimal> koef = ref.coefficient(lpu, st, c.outDate))
            target = *koef;
    };
    read(workingLpu, 1, k.k1);
    read(workingLpu, 9, k.k9);
    read(workingLpu, 10, k.k10);
    read(workingLpu, 16, k.k16);
    if (c.key.lpu.trimmed() != workingLpu.trimmed()) {
        k.k10 = Decimal(1);
        read(c.key.lpu, 10, k.k10);
    }
    return k;
}

// The organisation's groups: of articles 1, 2 and 16 (2013), or the one
// group of the older rules.
struct Groups {
    // g1, g2 and g16 serve the 2013 rules, g the older ones.
    int g1 = 5, g2 = 5, g16 = 0;
    int g = 0;
};

// g1 and g2 belong to the case's own organisation and g16 to the working one, with a missing g16
// as 0; a DataError here propagates to price.
Groups groups2013(MesReference& ref, const CostCaseHeader& c, const QString& workingLpu)
{
    Groups g;
    const ArticleGroups groups = ref.articleGroups(c.key.lpu, c.outDate);
    g.g1 = groups.g1;
    g.g2 = groups.g2;
    g.g16 = ref.group(workingLpu.toInt(), 16, c.outDate).value_or(0);
    return g;
}

// The own organisation's group if it has one; otherwise 3 when the working organisation has any
// group, and 0 when neither does or a read fails.
Groups groupsBefore2013(MesReference& ref, const CostCaseHeader& c, const QString& workingLpu)
{
    Groups g;
    try {
        if (const std::optional<int> own = ref.group(c.key.lpu.toInt(), std::nullopt, c.outDate))
            g.g = *own;
        else
            g.g = ref.group(workingLpu.toInt(), std::nullopt, c.outDate) ? 3 : 0;
    } catch (const DataError&) {
        g.g = 0;
    }
    return g;
}

// The exception movement of a type: the case's latest discharged movement
// (then the latest admitted) of an exception MES code.
struct ExceptionMovement {
    QString mesl;
    QString prof;
    QDate dateIn, dateOut;
    // An empty exception never matches; otherwise the movement must agree on code, profile and
    // both dates, so an identical second movement also matches.
    bool matches(const CostMovementRow& m) const
    {
        return !mesl.trimmed().isEmpty() && m.mesl == mesl && m.prof == prof && m.dateIn == dateIn &&
               m.dateOut == dateOut;
    }
};

struct CodedMovement {
    QString code;  // as the database compares it
    ExceptionMovement movement;
    qint64 pk = 0;
};

// The movements of the case number, read once: those of the case's own
// organisation, the first admission first, are priced; every row with a code
// (the latest discharged, then the latest admitted, first; of the same dates
// the one stored first, by its key) is searched for the exceptions.
struct CaseNumberMovements {
    std::vector<CostMovementRow> own;
    std::vector<CodedMovement> byDischarge;
};

// A later date first; no date after every date, as the database orders
// NULLs in a descending order.
bool laterFirst(const QDate& a, const QDate& b)
{
    if (a.isValid() != b.isValid())
        return a.isValid();
    return a > b;
}

// Reads by indef only, so rows of every organisation come back; lpu and code are at indexes 0 and
// 1, and the movement columns start at index 2.
CaseNumberMovements readCaseNumberMovements(const QSqlDatabase& db, const CaseKey& key)
{
    QSqlQuery q = sql::run(db,
                           QStringLiteral("select lpu, mesl as code, ") + QLatin1String(CostMovementRowColumns) +
                               QStringLiteral(" from pacmov where indef = ? order by date_in, date_out, mesl desc"),
                           {key.indef});
    // Both sides are right-trimmed before comparison, so padded codes still match.
    const QString organisation = ksg::rtrimmed(key.lpu);
    CaseNumberMovements rows;
    while (q.next()) {
        const CostMovementRow m = costMovementRowOf(q, 2);
        if (!q.value(1).isNull())  // else no code to be an exception
            rows.byDischarge.push_back(
                {ksg::rtrimmed(sql::textOf(q.value(1))), {m.mesl, m.prof, m.dateIn, m.dateOut}, m.pk});
        if (ksg::rtrimmed(sql::textOf(q.value(0))) == organisation)
            rows.own.push_back(m);
    }
    // With this order the first listed code found is the case's exception movement; the SQL order
    // is kept for own, giving the first admission first.
    std::sort(rows.byDischarge.begin(), rows.byDischarge.end(), [](const CodedMovement& a, const CodedMovement& b) {
        if (a.movement.dateOut != b.movement.dateOut)
            return laterFirst(a.movement.dateOut, b.movement.dateOut);
        if (a.movement.dateIn != b.movement.dateIn)
            return laterFirst(a.movement.dateIn, b.movement.dateIn);
        return a.pk < b.pk;
    });
    return rows;
}

// Returns the first movement, in the given order, whose code the predicate accepts, or an empty
// ExceptionMovement that matches nothing.
template <typename Pred>
ExceptionMovement firstException(const std::vector<CodedMovement>& movements, Pred listed)
{
    for (const CodedMovement& m : movements)
        if (listed(m.code))
            return m.movement;
    return {};
}

ExceptionMovement exceptionOfList(const std::vector<CodedMovement>& movements, const CostCaseHeader& c)
{
    static const QStringList before2010{QStringLiteral("127200"), QStringLiteral("127201"), QStringLiteral("127202"),
                                        QStringLiteral("127203"), QStringLiteral("127204"), QStringLiteral("177224"),
                                        QStringLiteral("177225"), QStringLiteral("177226"), QStringLiteral("177227"),
                                        QStringLiteral("177228")};
    static const QStringList from2010{QStringLiteral("1270089"), QStringLiteral("1270093"), QStringLiteral("1270098"),
                                      QStringLiteral("1270163"), QStringLiteral("1770109"), QStringLiteral("1770111"),
                                      QStringLiteral("1770116"), QStringLiteral("1770184")};
    // The list is picked by the case's discharge date, with six-digit codes before
    // ExceptionListChange and seven-digit codes from it.
    const QStringList& codes = isBefore(c.outDate, ExceptionListChange) ? before2010 : from2010;
    return firstException(movements, [&](const QString& mes) { return codes.contains(mes); });
}

// The profile of a MES code: its second and third characters as a number.
int mesProfile(const QString& mes)
{
    // e.g. 1270089 gives 27; a non-numeric pair gives 0.
    return mes.mid(1, 2).toInt();
}

Decimal profileFactor(const CostMovementRow& m)
{
    return m.perv == 1 && m.prof == QLatin1String("73") ? Decimal::parse("0.8") : Decimal(1);
}

// value / std × days: a standard of no days cannot be shared out.
Decimal perDay(const Decimal& value, int std, int days, const QString& mes)
{
    // A missing or zero standard length throws DataError instead of dividing; the older rules turn
    // that into a zero movement, the 2013 rules let it leave price.
    if (std <= 0)
        throw DataError(QStringLiteral("МЭС %1: нормативный срок лечения не задан").arg(mes));
    // Computed in double and left unrounded for the caller, e.g. 1000 / 10 × 3 = 300.
    return Decimal::fromDouble(value.toDouble() / std * days);
}

struct Articles {
    // The a fields are the six territorial articles written to st1 to st16; the f fields are the
    // federal ones, set only by federalArticles.
    Money a1, a2, a9, a10, a14, a16;
    Money f1, f2, f9, f10, f14;
};

// The movement ends the case in full: its discharge, MES code and profile
// are the case's, the stay is not shortened, and the case's profile is not
// intensive care.
bool endsInFull(const CostCaseHeader& c, const OldMesCase& row, const CostMovementRow& m)
{
    return m.dateOut == c.outDate && c.outMes == m.mesl && c.effect != QLatin1String("2") && m.kdfact > 0 &&
           !intensiveCare(row.outProf) && row.outProf == m.prof;
}

// The same match as endsInFull without the stay and intensive-care checks; it picks where
// maternity's per-case part goes.
bool endingMovement(const CostCaseHeader& c, const OldMesCase& row, const CostMovementRow& m)
{
    return m.dateOut == c.outDate && c.outMes == m.mesl && row.outProf == m.prof;
}

void maternity(MesReference& ref, const CostCaseHeader& c, const OldMesCase& row, const CostMovementRow& m,
               Articles& a, bool perDayFirst)
{
    // Only maternity cases with a NULL refusal column discharged from MaternityFrom get anything,
    // and only when supplement 2 exists.
    if (!row.otkazEmpty || row.prM != 1 || isBefore(c.outDate, MaternityFrom))
        return;
    const MesSupplementRow* s = ref.supplement(2, c.outDate);
    if (!s)
        return;
    // Articles 10 and 14 of the supplement go once, to the ending movement; article 9 goes per day
    // to every movement.
    if (endingMovement(c, row, m)) {
        a.a10 = roundTo2(Decimal::fromMoney(a.a10) + s->st10);
        a.a14 = roundTo2(Decimal::fromMoney(a.a14) + s->st14);
    }
    const Decimal days(m.kdfact);
    // The older rules round the supplement alone and then add it; the 2013 rules add first and
    // round the sum, so the results can differ by rounding.
    a.a9 = perDayFirst ? a.a9 + roundTo2(s->st9 * days) : roundTo2(s->st9 * days + Decimal::fromMoney(a.a9));
}

// Article 9 becomes 0 and articles 10 and 14 take supplement 1's values, or 0 without it; articles
// 1, 2 and 16 are kept.
void refusal(MesReference& ref, const CostCaseHeader& c, Articles& a)
{
    a.a9 = Money();
    if (const MesSupplementRow* s = ref.supplement(1, c.outDate)) {
        a.a10 = roundTo2(s->st10);
        a.a14 = roundTo2(s->st14);
    } else {
        a.a10 = Money();
        a.a14 = Money();
    }
}

// Adds the supplement's article 10 to the movement's, or does nothing when the supplement is
// missing.
void addSupplement10(MesReference& ref, int code, const QDate& date, Articles& a)
{
    if (const MesSupplementRow* s = ref.supplement(code, date))
        a.a10 = roundTo2(Decimal::fromMoney(a.a10) + s->st10);
}

Articles articles2013(MesReference& ref, const CostCaseHeader& c, const OldMesCase& row,
                      const CostMovementRow& m, const Coefficients& k, const Groups& g, const OldMesContext& context,
                      const ExceptionMovement (&exceptions)[3])
{
    Articles a;
    // Case profile 99 gives every movement all-zero articles.
    if (row.outProf == QLatin1String("99"))
        return a;
    const MesStandardRow* mes = mesRow(ref, m.mesl, c.outDate);
    if (!mes)
        mes = mesRow(ref, m.mesl, m.dateOut);
    if (!mes)
        return a;
    const int d = m.kdfact;
    const int s = mes->std;
    const bool federal = federalCode(m.mesl);
    if (d >= 1) {
        if (federal) {
            // Federal codes take the standard's articles, shared by days only for a shortened stay
            // with effect 2; e.g. st1 9000, std 9 and 6 days give 6000.00.
            const bool shortened = c.effect == QLatin1String("2") && d < s;
            const auto standard = [&](const Decimal& v) { return roundTo2(shortened ? perDay(v, s, d, m.mesl) : v); };
            a.a1 = standard(mes->st1);
            a.a2 = standard(mes->st2);
            a.a9 = standard(mes->st9);
            a.a10 = standard(mes->st10);
            a.a14 = standard(mes->st14);
        } else {
            // For other codes article 9 is always per day, while articles 10 and 14 are per day
            // only for a stay below the standard.
            a.a9 = roundTo2(perDay(mes->st9, s, d, m.mesl) * k.k9);
            if (d < s) {
                a.a10 = roundTo2(perDay(mes->st10, s, d, m.mesl) * k.k10);
                a.a14 = roundTo2(perDay(mes->st14, s, d, m.mesl));
            } else {
                a.a10 = roundTo2(mes->st10 * k.k10);
                a.a14 = roundTo2(mes->st14);
            }
            const Decimal f = profileFactor(m);
            // Articles 1 and 2 come from the norms of groups g1 and g2, with days capped at the
            // standard; the last matching row of each wins.
            for (const ProfileNormRow* n : ref.profileNorms(mesProfile(m.mesl), c.outDate)) {
                const bool st1 = n->st == 1 && n->gr == g.g1, st2 = n->st == 2 && n->gr == g.g2;
                if (!st1 && !st2)
                    continue;
                const Money v = roundTo2(n->money.value_or(Decimal()) * Decimal(std::min(d, s)) * f * k.k1);
                (st1 ? a.a1 : a.a2) = v;
            }
        }
        // Article 16 applies to federal and other codes alike, from group g16's norm.
        if (const std::optional<Decimal> norm = ref.norm16(g.g16, c.outDate))
            a.a16 = roundTo2(*norm * Decimal(std::min(d, s)) * k.k16);
    }
    // A movement ending the case in full gets articles 10 and 14 whole, replacing any per-day
    // share above.
    if (endsInFull(c, row, m) && !federal) {
        a.a10 = roundTo2(mes->st10 * k.k10);
        a.a14 = roundTo2(mes->st14);
    }
    // Exception types 3 and 4 add their supplements only under service command 4 or 5, or insurC
    // 1.
    const bool insuredElsewhere = context.serviceCommand == 4 || context.serviceCommand == 5 || row.insurC == 1;
    if (exceptions[0].matches(m) && insuredElsewhere)
        addSupplement10(ref, 3, c.outDate, a);
    if (exceptions[1].matches(m) && insuredElsewhere)
        addSupplement10(ref, 4, c.outDate, a);
    // Supplement 5 also needs a service command outside this list, poraktantA 1 and the working
    // organisation listed in code5SupplementLpu.
    static const int noCode5[] = {1003, 1005, 1103, 1105};
    if (exceptions[2].matches(m) && std::find(std::begin(noCode5), std::end(noCode5), context.serviceCommand) ==
                                        std::end(noCode5) &&
        row.poraktantA == 1 && CostSiteRules::listsNumber(context.code5SupplementLpu, context.workingLpu))
        addSupplement10(ref, 5, c.outDate, a);
    maternity(ref, c, row, m, a, false);
    // The refusal step is skipped for federal codes.
    if (c.otkaz > 0 && !federal)
        refusal(ref, c, a);
    return a;
}

Articles articlesBefore2013(MesReference& ref, const CostCaseHeader& c, const OldMesCase& row,
                            const CostMovementRow& m, const Coefficients& k, const Groups& g,
                            const OldMesContext& context, const ExceptionMovement& exception)
{
    Articles a;
    const MesStandardRow* mes = mesRow(ref, m.mesl, c.outDate);
    // From ExceptionListChange on, a movement discharged before it is looked up only at the case
    // date, so a standard missing there leaves it at zero.
    const bool onlyAtCaseDate = !isBefore(c.outDate, ExceptionListChange) && m.dateOut.isValid() &&
                                m.dateOut < ExceptionListChange;
    if (!mes && !onlyAtCaseDate)
        mes = mesRow(ref, m.mesl, m.dateOut);
    if (!mes)
        return a;
    const int d = m.kdfact;
    const int s = mes->std;
    if (d > 0) {
        const Decimal f = profileFactor(m);
        a.a9 = roundTo2(perDay(mes->st9, s, d, m.mesl) * k.k9);
        // A stay longer than the standard gets articles 1 and 2 whole, otherwise per day; e.g. st1
        // 3000, std 10, 4 days, factor 1 and k1 1 give 1200.00.
        if (d > s) {
            a.a1 = roundTo2(mes->st1 * f * k.k1);
            a.a2 = roundTo2(mes->st2 * f * k.k1);
        } else {
            a.a1 = roundTo2(perDay(mes->st1, s, d, m.mesl) * f * k.k1);
            a.a2 = roundTo2(perDay(mes->st2, s, d, m.mesl) * f * k.k1);
        }
        const std::vector<const ProfileNormRow*> norms = ref.profileNorms(mesProfile(m.mesl), c.outDate);
        // Article 16 uses the first norm row of the one group g, whatever its article, and only
        // when it has money.
        const auto norm = std::find_if(norms.begin(), norms.end(), [&](const ProfileNormRow* n) { return n->gr == g.g; });
        if (norm != norms.end() && (*norm)->money)
            a.a16 = roundTo2(*(*norm)->money * Decimal(std::min(d, s)) * k.k16);
    }
    // Reached even with no days: 0 days gives 0 from the per-day share, since endsInFull needs
    // days.
    if (d > s || endsInFull(c, row, m)) {
        a.a10 = roundTo2(mes->st10 * k.k10);
        a.a14 = roundTo2(mes->st14);
    } else {
        a.a10 = roundTo2(perDay(mes->st10, s, d, m.mesl) * k.k10);
        a.a14 = roundTo2(perDay(mes->st14, s, d, m.mesl));
    }
    // Only the type-3 exception applies under the older rules.
    if (exception.matches(m) && (context.serviceCommand == 4 || context.serviceCommand == 5 || row.insurC == 1))
        addSupplement10(ref, 3, c.outDate, a);
    maternity(ref, c, row, m, a, true);
    if (!isBefore(c.outDate, RefusalFrom) && c.otkaz > 0)
        refusal(ref, c, a);
    return a;
}

// The federal and special codes of the older rules, after the movement's
// own articles.
void federalArticles(MesReference& ref, const CostCaseHeader& c, const OldMesCase& row,
                     const CostMovementRow& m, Articles& a)
{
    const auto zeroTerritorial = [&] { a.a1 = a.a2 = a.a9 = a.a10 = a.a14 = a.a16 = Money(); };
    // Codes starting with 4 lose every territorial article.
    if (m.mesl.startsWith(QLatin1Char('4')))
        zeroTerritorial();
    if (federalCode(m.mesl)) {
        const MesStandardRow* mes = mesRow(ref, m.mesl, c.outDate);
        // A missing standard is replaced by a default-constructed row.
        const MesStandardRow r = mes ? *mes : MesStandardRow();
        // Before FederalFrom federal codes keep no territorial articles; from it they take the
        // standard's values through toMoney, with article 16 at 0.
        if (isBefore(c.outDate, FederalFrom)) {
            zeroTerritorial();
        } else {
            a.a1 = r.st1.toMoney();
            a.a2 = r.st2.toMoney();
            a.a9 = r.st9.toMoney();
            a.a10 = r.st10.toMoney();
            a.a14 = r.st14.toMoney();
            a.a16 = Money();
        }
        // The federal articles are set from the standard in both periods.
        a.f1 = r.f1.toMoney();
        a.f2 = r.f2.toMoney();
        a.f9 = r.f9.toMoney();
        a.f10 = r.f10.toMoney();
        a.f14 = r.f14.toMoney();
    } else if (federalCode(row.mesFed) && !isBefore(c.outDate, FederalFrom)) {
        zeroTerritorial();
    }
}

void writeMovement(const QSqlDatabase& db, const CostCaseHeader& c, const CostMovementRow& m, const Articles& a,
                   bool federal)
{
    const Money sum = a.a1 + a.a2 + a.a9 + a.a10 + a.a14 + a.a16;
    QVariantList values{a.a1.toDouble(), a.a2.toDouble(), a.a9.toDouble(), a.a10.toDouble(), a.a14.toDouble(),
                        a.a16.toDouble(), sum.toDouble()};
    QString text = QStringLiteral("update pacmov set st1 = ?, st2 = ?, st9 = ?, st10 = ?, st14 = ?, st16 = ?, summa = ?");
    // st12 is articles 1 plus 2 and summa_12 repeats summa; values are appended in the
    // placeholders' order, so both lists must change together.
    if (federal) {
        text += QStringLiteral(", st12 = ?, stf1 = ?, stf2 = ?, stf9 = ?, stf10 = ?, stf14 = ?, summa_12 = ?");
        values << (a.a1 + a.a2).toDouble() << a.f1.toDouble() << a.f2.toDouble() << a.f9.toDouble()
               << a.f10.toDouble() << a.f14.toDouble() << sum.toDouble();
    }
    text += QStringLiteral(" where indef = ? and lpu = ? and pk = ?");
    values << c.key.indef << sql::text(c.key.lpu) << m.pk;
    sql::exec(db, text, values);
}

} // namespace

// m_reference is built on m_db, so m_db must stay declared before it.
OldMesCostEngine::OldMesCostEngine(QSqlDatabase db)
    : m_db(std::move(db)), m_reference(std::make_unique<MesReference>(m_db))
{
}

OldMesCostEngine::~OldMesCostEngine() = default;

OldMesCostResult OldMesCostEngine::price(const OldMesRules& rules, const CostCaseHeader& c,
                                         const OldMesContext& context)
{
    const QSqlDatabase& db = m_db;
    MesReference& ref = *m_reference;
    // A failed read of the coefficients or groups falls back and pricing goes on.
    Coefficients k;
    Groups g;
    try {
        k = coefficients(ref, c, context.workingLpu);
        g = rules.articlesFromStandard ? groupsBefore2013(ref, c, context.workingLpu)
                                       : groups2013(ref, c, context.workingLpu);
    } catch (const DataError&) {
        // A failure keeps k if coefficients had finished and resets the groups to 5, 5, 0 and g 0.
        g = Groups();
    }
    const OldMesCase row = oldMesCaseOf(c);
    const CaseNumberMovements movements = readCaseNumberMovements(db, c.key);
    const std::vector<CodedMovement>& byDischarge = movements.byDischarge;
    ExceptionMovement exceptions[3];
    // The fixed list fills slot 0 only; otherwise slots 0 to 2 hold the first movement of
    // exception types 3, 4 and 5.
    if (rules.fixedExceptionList)
        exceptions[0] = exceptionOfList(byDischarge, c);
    else
        for (int type = 3; type <= 5; ++type)
            exceptions[type - 3] =
                firstException(byDischarge, [&](const QString& mes) { return ref.exception(mes, type); });

    OldMesCostResult result;
    // Only the case's own organisation's movements are priced and written, in admission order.
    for (const CostMovementRow& m : movements.own) {
        Articles a;
        if (rules.articlesFromStandard) {
            try {
                // Under the older rules a DataError zeroes this movement alone, and federal
                // articles are still applied after it.
                a = articlesBefore2013(ref, c, row, m, k, g, context, exceptions[0]);
            } catch (const DataError&) {
                a = Articles();
            }
            federalArticles(ref, c, row, m, a);
        } else {
            // Under the 2013 rules a DataError leaves price.
            a = articles2013(ref, c, row, m, k, g, context, exceptions);
        }
        writeMovement(db, c, m, a, rules.federalArticles);
        OldMesMovementCost priced{m.pk, a.a1, a.a2, a.a9, a.a10, a.a14, a.a16, a.f1, a.f2, a.f9, a.f10, a.f14};
        result.total += priced.summa();
        result.federal += priced.federal();
        result.movements.push_back(priced);
    }
    // summa_12 gets the same total as summa.
    if (rules.federalArticles)
        sql::exec(db, QStringLiteral("update pacient set summa = ?, summa_12 = ?, summaf = ? where indef = ? and lpu = ?"),
                  {result.total.toDouble(), result.total.toDouble(), result.federal.toDouble(), c.key.indef,
                   sql::text(c.key.lpu)});
    else
        sql::exec(db, QStringLiteral("update pacient set summa = ? where indef = ? and lpu = ?"),
                  {result.total.toDouble(), c.key.indef, sql::text(c.key.lpu)});
    return result;
}

const OldMesRules& mesRules2013()
{
    // Fields are name, articlesFromStandard, fixedExceptionList and federalArticles; the 2013
    // rules set none of the flags.
    static const OldMesRules r{"2013", false, false, false};
    return r;
}

const OldMesRules& mesRulesBefore2013()
{
    static const OldMesRules r{"before 2013", true, true, true};
    return r;
}

// A fresh engine per call, so no reference rows are kept between cases.
OldMesCostResult CalcMesCost2013(const QSqlDatabase& db, const CostCaseHeader& c, const OldMesContext& context)
{
    return OldMesCostEngine(db).price(mesRules2013(), c, context);
}

OldMesCostResult CalcMesCostBefore2013(const QSqlDatabase& db, const CostCaseHeader& c, const OldMesContext& context)
{
    return OldMesCostEngine(db).price(mesRulesBefore2013(), c, context);
}

} // namespace taven
