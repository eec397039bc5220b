#include "ksg/Walk.h"

#include "data/Dataset.h"
#include "ksg/KsgClasses.h"
#include "ksg/KsgError.h"
#include "ksg/KsgSqlHelpers.h"
#include "ksg/Walk2019_2021.h"

#include <QDateTime>
#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <vector>

namespace taven {

namespace {

const QString kNone = QStringLiteral("0");
const QString kNotBeds = QStringLiteral("90"); // profile 90 takes no part in grouping

using P = KsgPeriod;
using ksg::codeRun;
using ksg::setOf;

bool isWholeStay(P p)
{
    return p == P::Legacy || p == P::P2015 || p == P::P052015 || p == P::P012017 || p == P::P032017;
}

// Periods are declared in the order of time.
bool between(P p, P from, P to)
{
    return p >= from && p <= to;
}

bool isDelivery(P p, const QString& code)
{
    if (between(p, P::P012017, P::P032018))
        return code == QLatin1String("4") || code == QLatin1String("5");
    return code == QLatin1String("st02.003") || code == QLatin1String("st02.004");
}

const QStringList& rehabSubCodes()
{
    static const QStringList codes = {"st37.001.1", "st37.002.1", "st37.003.1",
                                      "st37.001.2", "st37.002.2", "st37.003.2"};
    return codes;
}

const QSet<QString>& rehabilitation2018()
{
    static const QSet<QString> codes = [] {
        QSet<QString> s;
        for (int n = 325; n <= 342; ++n)
            if (n < 332 || n > 334)
                s.insert(QString::number(n));
        return s;
    }();
    return codes;
}

// Lists of the batch walk from 2022 on: rehabilitation KSGs and scheme codes
// that keep a leading movement, or a movement, out of the first list.
const QSet<QString>& batchRehabilitation(P p)
{
    static const QSet<QString> of2019 = walk2019_2021::rehabilitationKsgs2019();
    static const QSet<QString> ofApril2022 = of2019 + setOf(rehabSubCodes());
    static const QSet<QString> of2023 = ofApril2022 + setOf(codeRun(QStringLiteral("st37."), 24, 26));
    if (p == P::P202201)
        return of2019;
    return p == P::P202204 ? ofApril2022 : of2023;
}

const QSet<QString>& batchSchemeLeading()
{
    static const QSet<QString> codes = setOf(codeRun(QStringLiteral("st36."), 13, 15) +
                                             codeRun(QStringLiteral("st36."), 9, 11));
    return codes;
}

const QSet<QString>& batchSchemeMovement()
{
    static const QSet<QString> codes = batchSchemeLeading() + QSet<QString>{QStringLiteral("st36.016")};
    return codes;
}

// Lists of the card's save from 2022 on.
const QSet<QString>& cardRehabilitation(P p)
{
    static const QSet<QString> of2022 = setOf(codeRun(QStringLiteral("st37."), 1, 23) +
                                              codeRun(QStringLiteral("st36."), 13, 16));
    static const QSet<QString> ofApril2022 = of2022 + setOf(rehabSubCodes());
    static const QSet<QString> of2023 = ofApril2022 + setOf(codeRun(QStringLiteral("st37."), 24, 26));
    if (p == P::P202201)
        return of2022;
    return p == P::P202204 ? ofApril2022 : of2023;
}

const QSet<QString>& schemeOnlyCodes()
{
    static const QSet<QString> codes = setOf(codeRun(QStringLiteral("st36."), 13, 16));
    return codes;
}

const QSet<QString>& pairedTherapyCodes()
{
    static const QSet<QString> codes = setOf(codeRun(QStringLiteral("st36."), 9, 11));
    return codes;
}

bool exists(const QSqlDatabase& db, const QString& sql, const QVariantList& values)
{
    QSqlQuery q(db);
    ksg::runSql(q, sql, values);
    return q.next();
}

// The movements of the case that take part, in the period's order.
std::vector<QSqlRecord> caseMovements(const QSqlDatabase& db, const KsgWalkCase& c, P p)
{
    QString sql = QStringLiteral("select * from pacmov where indef = ? and lpu = ? and prof <> ?");
    if (between(p, P::P012018, P::P012021))
        sql += QStringLiteral(" order by date_out desc, date_in desc, prof");
    else if (p >= P::P072021)
        sql += QStringLiteral(" order by date_out, date_in, mesl desc");
    QSqlQuery q(db);
    ksg::runSql(q, sql, {c.indef, c.lpu, kNotBeds});
    std::vector<QSqlRecord> rows;
    while (q.next())
        rows.push_back(q.record());
    // From July 2021 on the walk starts at the latest discharge, the end of
    // the ascending order.
    if (p >= P::P072021)
        std::reverse(rows.begin(), rows.end());
    return rows;
}

// COVID-19 sub-codes as the card's save adds them (March to December 2020).
// They differ from the batch's (Walk2019_2021) in two points: the tests that
// give ".1" also know the scheme "PCR+Prpn", and on the second list after the
// walk "st12.013" and "st12.013.0" bring one code, not two.
QStringList cardCovidSubCodes(const QSqlDatabase& db, int indef, const QString& b, bool afterWalk)
{
    if (!walk2019_2021::covidBaseCodes().contains(b))
        return {};
    auto u07 = [&] {
        return exists(db,
                      QStringLiteral("select first 1 1 from pacmov p join mkb_list l on l.id = p.mkb_list_id "
                                     "where p.indef = ? and p.prof <> ? and l.mkb in (?, ?)"),
                      {indef, kNotBeds, QStringLiteral("U07.1"), QStringLiteral("U07.2")});
    };
    auto shPresent = [&](const QStringList& schemes) {
        QVariantList values{indef, kNotBeds};
        for (const QString& s : schemes)
            values << s;
        return exists(db,
                      QStringLiteral("select first 1 1 from pacmov where indef = ? and prof <> ? and sh in (%1)")
                          .arg(ksg::placeholders(schemes.size())),
                      values);
    };
    auto byTests = [&](const QString& code) {
        if (shPresent({QStringLiteral("PCR3"), QStringLiteral("Prpn"), QStringLiteral("PCR+Prpn"),
                       QStringLiteral("PCR1+Prpn"), QStringLiteral("PCR2+Prpn")}))
            return code + QStringLiteral(".1");
        if (shPresent({QStringLiteral("PCR1KT/R")}))
            return code + QStringLiteral(".2");
        return code + QStringLiteral(".3");
    };

    if (b == QLatin1String("st12.013") || b == QLatin1String("st12.013.0")) {
        const QString withU07 = b == QLatin1String("st12.013") ? QStringLiteral("st12.013.2")
                                                               : QStringLiteral("st12.013.1");
        const bool u = u07();
        if (afterWalk)
            return {u ? withU07 : QStringLiteral("st12.013.3")};
        return u ? QStringList{QStringLiteral("st12.013.3"), withU07} : QStringList{QStringLiteral("st12.013.3")};
    }
    if (b == QLatin1String("st23.004"))
        return {u07() ? QStringLiteral("st23.004.1") : QStringLiteral("st23.004.2")};
    if (b == QLatin1String("st36.004"))
        return {shPresent({QStringLiteral("PCR")}) ? QStringLiteral("st36.004.1") : QStringLiteral("st36.004.2")};
    const QString code = b.left(8); // st12.008 or st12.009
    if (b.endsWith(QLatin1String(".0")))
        return {byTests(code)};
    return {u07() ? byTests(code) : code + QStringLiteral(".4")};
}

} // namespace

// ---------------------------------------------------------------- helpers

QString ChooseBestKsg(const QSqlDatabase& db, const QStringList& codes, const std::optional<QDate>& date,
                      KsgBaseCodes filter)
{
    QStringList listed = codes;
    listed << kNone;
    listed.removeDuplicates();
    QVariantList values;
    for (const QString& code : listed) {
        const bool isBase = walk2019_2021::covidBaseCodes().contains(code);
        if ((filter == KsgBaseCodes::Only && !isBase) || (filter == KsgBaseCodes::Without && isBase))
            continue;
        values << code;
    }
    if (values.isEmpty())
        return kNone;
    QString sql =
        QStringLiteral("select first 1 ksg from spr_ksg where ksg in (%1)").arg(ksg::placeholders(values.size()));
    if (date) {
        // Whole days at both ends, so that a bound stored with a time of day
        // still holds its last day.
        sql += QStringLiteral(" and cast(date_begin as date) <= ? and cast(date_end as date) >= ?");
        values << *date << *date;
    }
    sql += QStringLiteral(" order by kf desc nulls last, ksg_group nulls last");
    QSqlQuery q(db);
    ksg::runSql(q, sql, values);
    // No valid code gives "0": an empty KSG would fail the case's validation.
    return q.next() ? ksg::rtrimmed(q.value(0).toString()) : kNone;
}

QDate ksgDateOf(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return {};
    switch (value.metaType().id()) {
    case QMetaType::QDate: return value.toDate();
    case QMetaType::QDateTime: return value.toDateTime().date();
    default: break;
    }
    const QString text = value.toString().trimmed();
    QDate d = QDate::fromString(text.left(10), QStringLiteral("dd.MM.yyyy"));
    if (!d.isValid())
        d = QDate::fromString(text.left(10), Qt::ISODate);
    return d;
}

// ---------------------------------------------------------------- the walk

struct KsgCaseWalk::State {
    QString leadingClass, leadingProfile, leadingKsg;
    bool excluded = false;
    QStringList first, second;
    QString obstetric = kNone;
    int walked = 0;
};

KsgCaseWalk::KsgCaseWalk(KsgEnvironment env, KsgWalkCaller caller, KsgGrouperFactory factory)
    : env_(std::move(env)), caller_(caller), factory_(std::move(factory))
{
    if (!factory_)
        factory_ = createGrouper;
}

const QSqlDatabase& KsgCaseWalk::db() const
{
    if (!env_.db.isValid())
        throw KsgDataError(QStringLiteral("No database for the movement walk"));
    return env_.db;
}

std::unique_ptr<KsgGrouper> KsgCaseWalk::makeGrouper(KsgPeriod period, const KsgWalkCase& c, const QDate& date) const
{
    return factory_(period, env_, c.lpu, c.indef, date, c.sex);
}

void KsgCaseWalk::RegroupCaseKsg(const KsgWalkCase& c, const QDate& date, KsgPeriod period, QString& ksg,
                                 QString& ksg2)
{
    // Work on copies, so that a failure leaves the case's values alone.
    QString k = ksg;
    QString k2 = ksg2;
    // A period whose grouper this build lacks is treated like one without.
    if (period != P::None && !makeGrouper(period, c, date))
        period = P::None;

    if (period == P::None) {
        promote(k, k2);
    } else if (isWholeStay(period)) {
        wholeStay(c, date, period, k, k2);
    } else {
        walkMovements(c, date, period, k, k2);
    }
    ksg = k;
    ksg2 = k2;
}

void KsgCaseWalk::RegroupCaseKsg(Dataset& pacient, const QDate& date, KsgPeriod period)
{
    const KsgWalkCase c{pacient.value(QStringLiteral("INDEF")).toInt(),
                        pacient.value(QStringLiteral("LPU")).toString(),
                        pacient.value(QStringLiteral("SEX")).toInt()};
    const QString oldKsg = pacient.value(QStringLiteral("KSG")).toString();
    const QString oldKsg2 = pacient.value(QStringLiteral("KSG2")).toString();
    QString ksg = oldKsg;
    QString ksg2 = oldKsg2;
    RegroupCaseKsg(c, date, period, ksg, ksg2);
    if (ksg == oldKsg && ksg2 == oldKsg2)
        return;
    if (!pacient.isEditing())
        pacient.edit();
    pacient.setValue(QStringLiteral("KSG"), ksg);
    pacient.setValue(QStringLiteral("KSG2"), ksg2);
}

void KsgCaseWalk::wholeStay(const KsgWalkCase& c, const QDate& date, KsgPeriod period, QString& ksg, QString& ksg2)
{
    {
        std::unique_ptr<KsgGrouper> g = makeGrouper(period, c, date);
        g->Execute();
        ksg = g->GetKSG();
        // The card's save gives a whole stay of 2017 its delivery second KSG
        // or "0"; the batch leaves KSG2 as it is.
        if (caller_ == KsgWalkCaller::Card && (period == P::P012017 || period == P::P032017))
            ksg2 = isDelivery(period, ksg) ? g->GetObstetricKsg2() : kNone;
    }
    if (period != P::Legacy)
        promote(ksg, ksg2);
}

void KsgCaseWalk::walkMovements(const KsgWalkCase& c, const QDate& date, KsgPeriod period, QString& ksg,
                                QString& ksg2)
{
    if (period >= P::P202204)
        promote(ksg, ksg2);
    State s;
    for (const QSqlRecord& row : caseMovements(db(), c, period))
        visit(s, c, date, period, row);
    finalChoice(s, c, date, period, ksg, ksg2);
    promote(ksg, ksg2);
}

void KsgCaseWalk::visit(State& s, const KsgWalkCase& c, const QDate& date, KsgPeriod period, const QSqlRecord& row)
{
    std::unique_ptr<KsgGrouper> g = makeGrouper(period, c, date);
    const KsgMovement movement = KsgMovement::fromRecord(row);
    g->setMovement(movement);
    g->Execute();
    ++s.walked;

    walk2019_2021::applyDrugSchemeRule(*g, period, db(), movement.onkSlList);
    // The card's drug-scheme rule of March to December 2020 also ends in
    // "st36.003.018"; the batch's does so from 2021 on only.
    if (caller_ == KsgWalkCaller::Card && period == P::P042020 && g->GetKSG() == QLatin1String("st36.003"))
        g->SetKSG(QStringLiteral("st36.003.018"));

    const QString code = g->GetKSG();
    const QString mkbClass = g->MkbClass();
    const QString movProf = g->MovProf();

    if (period == P::P072017) {
        s.first << code; // no leading movement: every KSG is a first-KSG candidate
    } else {
        if (s.leadingClass.isEmpty())
            s.excluded = inExclusionRange(row.value(QStringLiteral("mkb")));
        if (s.leadingClass.isEmpty() && s.leadingProfile.isEmpty() && !mkbClass.isEmpty() && !movProf.isEmpty() &&
            movProf != kNotBeds && !s.excluded) {
            s.leadingClass = mkbClass;
            s.leadingProfile = movProf;
            s.leadingKsg = code;
        }
        if (movProf != kNotBeds)
            (goesToFirstList(s, period, code, movProf, mkbClass) ? s.first : s.second) << code;
    }

    if (isDelivery(period, code))
        s.obstetric = g->GetObstetricKsg2();
    if (period == P::P042020)
        covidSubCodes(c, s.first, false);
}

bool KsgCaseWalk::goesToFirstList(const State& s, KsgPeriod period, const QString& code, const QString& movProf,
                                  const QString& mkbClass) const
{
    const bool sameProfile = movProf == s.leadingProfile;
    const bool sameClass = mkbClass == s.leadingClass;
    if (period == P::P012018 || period == P::P032018)
        return sameProfile || (sameClass && !rehabilitation2018().contains(s.leadingKsg)) || s.excluded;
    if (period < P::P202201)
        return walk2019_2021::goesToFirstList(movProf, mkbClass, s.leadingProfile, s.leadingClass, s.leadingKsg,
                                              s.excluded);
    if (caller_ == KsgWalkCaller::Batch)
        return ((sameProfile || sameClass) && !batchRehabilitation(period).contains(s.leadingKsg) &&
                !batchSchemeLeading().contains(s.leadingKsg) && !batchSchemeMovement().contains(code)) ||
               s.excluded;
    // The card's rules: its rehabilitation sets hold st37.008 to st37.010 and
    // st36.013 to st36.015 too, the paired therapy codes count from April
    // 2022 on, and a movement with the leading movement's own KSG (the
    // leading one itself among them) always joins the first list.
    const bool paired = period != P::P202201;
    return ((sameProfile || sameClass) && !cardRehabilitation(period).contains(s.leadingKsg) &&
            !(paired && pairedTherapyCodes().contains(s.leadingKsg)) && !schemeOnlyCodes().contains(code) &&
            !(paired && pairedTherapyCodes().contains(code))) ||
           s.excluded || code == s.leadingKsg;
}

void KsgCaseWalk::covidSubCodes(const KsgWalkCase& c, QStringList& list, bool afterWalk) const
{
    if (caller_ == KsgWalkCaller::Batch) {
        walk2019_2021::appendCovidSubCodes(db(), c.indef, list);
        return;
    }
    const QString base = walk2019_2021::chooseBestKsg(db(), list, std::nullopt, walk2019_2021::BaseCodes::Only);
    list += cardCovidSubCodes(db(), c.indef, base, afterWalk);
}

void KsgCaseWalk::finalChoice(State& s, const KsgWalkCase& c, const QDate& date, KsgPeriod period, QString& ksg,
                              QString& ksg2) const
{
    const bool batch = caller_ == KsgWalkCaller::Batch;
    const KsgBaseCodes filter = period == P::P042020 ? KsgBaseCodes::Without : KsgBaseCodes::Any;
    auto best = [&](const QStringList& list) { return ChooseBestKsg(db(), list, date, filter); };

    if (period == P::P072017) {
        ksg = best(s.first); // also for an empty list
        ksg2 = isDelivery(period, ksg) ? s.obstetric : kNone;
        return;
    }

    QString top;
    if (!s.first.isEmpty()) {
        ksg = best(s.first);
        top = ksg;
    }
    const bool delivery = isDelivery(period, ksg);

    if (between(period, P::P012018, P::P012020)) {
        if (batch) {
            if (delivery) {
                ksg2 = s.obstetric;
            } else if (!s.second.isEmpty()) {
                // January to March 2018 keeps a second KSG equal to the KSG.
                const QString second = best(s.second);
                ksg2 = period == P::P012018 || second != ksg ? second : kNone;
            } else {
                ksg2 = kNone;
            }
            return;
        }
        // The card: in January to March 2018 only a delivery second KSG other
        // than "0" counts; no period before March 2020 compares the second
        // KSG with the KSG.
        const bool byDelivery = period == P::P012018 ? delivery && s.obstetric != kNone : delivery;
        if (byDelivery)
            ksg2 = s.obstetric;
        else
            ksg2 = s.second.isEmpty() ? kNone : best(s.second);
        return;
    }

    // From March 2020 on. The card takes the delivery second KSG only when
    // there is one; the batch also takes a "0".
    if (delivery && (batch || s.obstetric != kNone)) {
        ksg2 = s.obstetric;
        return;
    }
    if (period == P::P042020)
        covidSubCodes(c, s.second, true);
    if (!s.second.isEmpty()) {
        const QString second = best(s.second);
        ksg2 = second == ksg ? kNone : second;
        return;
    }
    // The card from 2021 on: a paired therapy KSG of a stay of several
    // movements takes the best other code of the first list as its second.
    if (!batch && period >= P::P012021 && s.walked > 1 && pairedTherapyCodes().contains(top)) {
        QStringList others = s.first;
        others.removeAll(top);
        const QString other = best(others);
        ksg2 = other == ksg ? kNone : other;
        return;
    }
    oncologyOperationRule(c, ksg, ksg2);
}

void KsgCaseWalk::oncologyOperationRule(const KsgWalkCase& c, QString& ksg, QString& ksg2) const
{
    if (ksg == QLatin1String("st19.038")) {
        ksg2 = kNone;
        return;
    }
    const bool operated =
        exists(db(),
               QStringLiteral("select first 1 1 from pacmov m join operlist o on o.id = m.oper_list_id "
                              "where m.indef = ? and m.prof <> ? and m.mkb between ? and ? and o.nomk_id = ?"),
               {c.indef, kNotBeds, QStringLiteral("C00"), QStringLiteral("D09.99"), QStringLiteral("A11.12.001.002")});
    if (!operated) {
        ksg2 = kNone;
    } else if (ksg == QLatin1String("st36.012")) {
        ksg = QStringLiteral("st19.038");
        ksg2 = kNone;
    } else {
        ksg2 = QStringLiteral("st19.038");
    }
}

void KsgCaseWalk::promote(QString& ksg, QString& ksg2) const
{
    // The batch moves a second KSG into an empty ("0") KSG; the card does not.
    // An empty second KSG is no KSG and stays where it is.
    if (caller_ != KsgWalkCaller::Batch)
        return;
    if (ksg == kNone && !ksg2.isEmpty() && ksg2 != kNone) {
        ksg = ksg2;
        ksg2 = kNone;
    }
}

bool KsgCaseWalk::inExclusionRange(const QVariant& mkb) const
{
    if (!mkb.isValid() || mkb.isNull())
        return false;
    return exists(db(),
                  QStringLiteral("select first 1 1 from spr_mkb_iskl where cast(? as varchar(20)) between mkb_ot and "
                                 "mkb_do"),
                  {mkb.toString()});
}

void RegroupCaseKsg(const KsgEnvironment& env, const KsgWalkCase& c, const QDate& date, KsgPeriod period,
                    QString& ksg, QString& ksg2, KsgWalkCaller caller)
{
    KsgCaseWalk(env, caller).RegroupCaseKsg(c, date, period, ksg, ksg2);
}

} // namespace taven
