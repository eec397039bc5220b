/*
 * Backs the two editing pages of the reference-book form. SpravRekviz saves the names and level of
 * the own organisation, or the name of a payer. SpravZakaz saves a profile's insurance order with
 * the shares of its five curation groups. Each page's setUp reads TDM's datasets and runs SQL
 * through sql::run, filling the members the form shows. The form then hands edited texts back
 * through accept, leaveShare or setShare. Saving runs inside m_dm.work, so a throw from any step
 * reaches accept's catch blocks, and only a save that returns normally signals
 * referenceData.changed().
 */
#include "data/SpravPages.h"
#include "data/Sql.h"

#include "data/DM.h"
#include "data/Sprav.h"
#include "platform/SettingsIni.h"
#include "platform/UserDialogs.h"

#include <QLocale>
#include <QSqlError>
#include <QSqlQuery>

#include <cmath>
#include <stdexcept>

namespace taven {

namespace {

// A row counts when the set is open and either holds records or is being edited, so a row under
// edit counts even while the set reports itself empty.
bool hasRow(const Dataset& ds) { return ds.isActive() && (!ds.isEmpty() || ds.isEditing()); }

// Halves to even of a non-negative or negative quotient n / d (d > 0).
std::int64_t divideHalfEven(__int128 n, __int128 d)
{
    // Division truncates toward zero, so a negative remainder is moved up by d and the quotient
    // down by one, giving the floor: -25 / 10 gives q -2, r -5, which becomes q -3, r 5.
    __int128 q = n / d;
    __int128 r = n % d;
    if (r < 0) {
        r += d;
        --q;
    }
    const __int128 twice = 2 * r;
    // Rounds up past the half, and on exactly half only when the floor is odd: 25/10 stays 2,
    // 35/10 becomes 4, and -25/10 goes from -3 to -2.
    if (twice > d || (twice == d && (q % 2 != 0)))
        ++q;
    return static_cast<std::int64_t>(q);
}

}  // namespace

// ---- bank details ----------------------------------------------------------------

SpravRekviz::SpravRekviz(TDM& dm, UserDialogs& dialogs) : m_dm(dm), m_dialogs(dialogs) {}

void SpravRekviz::setUp()
{
    Dataset& r = m_dm.sets.rekviz;
    if (!r.isActive())
        r.open();
    // With no row, TIPE reads as 0.
    m_tipe = hasRow(r) ? r.value(QStringLiteral("TIPE")).toInt() : 0;
    // Every cached field is cleared first, so a TIPE other than 0 or 1 leaves the page with empty
    // names and no levels.
    m_levels.clear();
    m_level.clear();
    m_fullName.clear();
    m_shortName.clear();
    m_oldName.clear();
    if (m_tipe == 1) {
        // A payer keeps the name it bears now, so accept can find the COMPANY rows still carrying
        // it after the name is edited.
        m_oldName = r.value(QStringLiteral("NAME")).toString();
        return;
    }
    if (m_tipe != 0)
        return;
    // The level box offers every name in KKAT, in the order the server returns them.
    QSqlQuery levels = sql::run(m_dm.database(), QStringLiteral("select NAME from KKAT"));
    while (levels.next())
        m_levels << levels.value(0).toString();
    Dataset& work = m_dm.sets.LPUWork;
    if (hasRow(work)) {
        // The current level is the KKAT name whose KAT equals the working organisation's LPU_RANG;
        // no working row or no match leaves it empty.
        QSqlQuery level = sql::run(m_dm.database(), QStringLiteral("select NAME from KKAT where KAT = ?"),
                              {work.value(QStringLiteral("LPU_RANG"))});
        if (level.next())
            m_level = level.value(0).toString();
    }
    // Names come from LPU_ALL for the LPU of the rekviz row, not from the working organisation's
    // row.
    QSqlQuery names = sql::run(m_dm.database(), QStringLiteral("select FULLNAME, SHORTNAME from LPU_ALL where LPU = ?"),
                          {r.value(QStringLiteral("LPU"))});
    if (names.next()) {
        m_fullName = names.value(0).toString();
        m_shortName = names.value(1).toString();
    }
}

bool SpravRekviz::accept(const QString& fullName, const QString& shortName, const QString& level)
{
    Dataset& r = m_dm.sets.rekviz;
    // With no row there is nothing to save, and the page closes as if saved.
    if (!hasRow(r))
        return true;
    if (m_tipe == 0) {
        // Length limits hold only for the own organisation; each refusal shows its message and
        // returns before anything is written.
        if (shortName.size() > 80) {
            m_dialogs.message(QStringLiteral("Большая длина для наименования(справочник). сократите "));
            return false;
        }
        if (fullName.size() > 128) {
            m_dialogs.message(QStringLiteral("Очень длинное полное наименование. сократите "));
            return false;
        }
    }
    try {
        // Everything in the lambda runs under m_dm.work, so an exception thrown by a query or by
        // post skips the remaining steps and reaches the catch blocks below.
        m_dm.work([&] {
            if (!r.isEditing())
                r.edit();
            const QVariant lpu = r.value(QStringLiteral("LPU"));
            if (m_tipe == 0) {
                // The typed level text is looked up by name; its KAT becomes LPU_RANG and its K
                // coefficient becomes KK.
                QSqlQuery kat = sql::run(m_dm.database(), QStringLiteral("select KAT, K from KKAT where NAME = ?"), {level});
                if (kat.next()) {
                    // std::nearbyint rounds K with the current rounding mode, which by default is
                    // to nearest with ties to even: 1.5 and 2.5 both give 2.
                    const double k = kat.value(1).toDouble();
                    sql::exec(m_dm.database(),
                        QStringLiteral("update LPU_ALL set FULLNAME = ?, SHORTNAME = ?, LPU_RANG = ?, KK = ? where LPU = ?"),
                        {fullName, shortName, kat.value(0), std::nearbyint(k), lpu});
                } else {
                    // a level typed that names no level: the organisation keeps its level
                    sql::exec(m_dm.database(), QStringLiteral("update LPU_ALL set FULLNAME = ?, SHORTNAME = ? where LPU = ?"),
                        {fullName, shortName, lpu});
                }
            } else {
                // A payer's rename reaches every COMPANY row that carried the old name; NAME is
                // read from the row under edit before post, so it is the new text.
                sql::exec(m_dm.database(), QStringLiteral("update COMPANY set COMPANY_NAME = ? where COMPANY_NAME = ?"),
                    {r.value(QStringLiteral("NAME")), m_oldName});
            }
            // The row is posted last, after the dependent table has been updated.
            r.post();
        });
        // Listeners are told only when work returned normally.
        m_dm.referenceData.changed();
    } catch (const SilentAbort&) {
        return false;
    } catch (const std::exception& e) {
        // Any other failure shows its text and keeps the page open, so the user can correct the
        // texts or cancel.
        m_dialogs.message(spravErrorText(e), MessageKind::Error);
        return false;
    }

    if (m_tipe != 0) {
        Dataset& company = m_dm.sets.company;
        if (company.isActive()) {
            // A payer's page reopens the company set, when it is open, so it shows the renamed
            // rows.
            company.close();
            company.open();
        }
        return true;
    }

    // the working organisation shows its new names and level
    Dataset& work = m_dm.sets.LPUWork;
    const QString code = workingLpuCode(m_dm);
    try {
        // The working set is reopened with its Lpu parameter so it reads the new names and level
        // back from the database.
        work.close();
        work.setParam(QStringLiteral("Lpu"), code);
        work.open();
        // The status-bar texts are set only when the reopened set has a row; otherwise they keep
        // their previous value.
        if (hasRow(work))
            m_organisationShown = QStringList{QStringLiteral("Код ") + work.value(QStringLiteral("LPU")).toString(),
                                              work.value(QStringLiteral("SHORTNAME")).toString(),
                                              QStringLiteral("Ур-нь ") + work.value(QStringLiteral("NAME")).toString()};
    } catch (const std::exception& e) {
        // A failure to reload is reported, but the save already stands, so accept still returns
        // true.
        m_dialogs.message(spravErrorText(e), MessageKind::Error);
    }
    return true;
}

void SpravRekviz::cancel()
{
    Dataset& r = m_dm.sets.rekviz;
    // Only an editing row is cancelled; a page that never began editing is left untouched.
    if (r.isEditing())
        r.cancel();
}

// ---- insurance order ---------------------------------------------------------------------

std::optional<double> readShare(const QString& text)
{
    // QLocale::c() fixes '.' as the decimal point whatever the user's locale; an empty or blank
    // text fails, and std::isfinite turns away infinities and NaN.
    bool ok = false;
    const double v = QLocale::c().toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

QString shareConversionError(const QString& text)
{
    return QStringLiteral("'%1' не является числом").arg(text);
}

// Fifteen significant digits in 'g' form drop trailing zeros and the double's noise: 100 gives
// "100", 12.5 gives "12.5", and 100.0/3 gives "33.3333333333333".
QString shareText(double share) { return QString::number(share, 'g', 15); }

QString totalText(double total, bool zeroEmpty)
{
    // std::round takes halves away from zero at the cents, so 33.333 becomes 33.33; a rounded
    // zero, including -0.0 from a tiny negative total, is the empty text or "0".
    const double rounded = std::round(total * 100.0) / 100.0;
    if (rounded == 0)
        return zeroEmpty ? QString() : QStringLiteral("0");
    // Format 'f' with 2 decimals always writes a point, so chopping zeros and then a bare point
    // never reaches the integer part: 100.00 becomes "100." and then "100", and 12.50 becomes
    // "12.5".
    QString t = QString::number(rounded, 'f', 2);
    while (t.endsWith(QLatin1Char('0')))
        t.chop(1);
    if (t.endsWith(QLatin1Char('.')))
        t.chop(1);
    // In "#.##" form the leading zero goes: 0.5 shows ".5" and -0.5 shows "-.5".
    if (zeroEmpty && t.startsWith(QLatin1String("0.")))
        t.remove(0, 1);  // "#.##" has no leading zero
    else if (zeroEmpty && t.startsWith(QLatin1String("-0.")))
        t.remove(1, 1);
    return t;
}

KurRowMoney kurRowMoney(int group, Money st9, Money st10, Money st14, Money kk, Money kSt10)
{
    // KK × K_ST10 × ST10 × (1 + (g − 1) / 10) in ten-thousandths, rounded once:
    // three factors of 1e-4 and the group factor (9 + g) / 10
    const __int128 product = __int128(kk.units()) * kSt10.units() * st10.units() * (9 + group);
    KurRowMoney m;
    m.kdst9 = st9;
    m.kdst14 = st14;
    m.kdst10 = Money::fromUnits(divideHalfEven(product, __int128(1000000000)));
    // Only kdst10 varies by group; kdst9 and kdst14 are the norms unchanged, and summa adds all
    // three.
    m.summa = m.kdst9 + m.kdst14 + m.kdst10;
    return m;
}

SpravZakaz::SpravZakaz(TDM& dm, UserDialogs& dialogs, SpravMode mode) : m_dm(dm), m_dialogs(dialogs), m_mode(mode) {}

void SpravZakaz::setUp()
{
    Dataset& plan = m_dm.sets.profiles;
    const QString lpu = workingLpuCode(m_dm);
    // The plan's current PROF, if any, selects the matching entry of the profile list, compared
    // with blanks trimmed; no match leaves m_current at -1.
    const QString planProf = hasRow(plan) ? plan.value(QStringLiteral("PROF")).toString() : QString();
    m_profiles.clear();
    m_current = -1;
    // The insurance order lists every profile; the other modes list only the profiles the working
    // organisation does not yet have in PROFILES.
    QSqlQuery q = m_mode == SpravMode::InsuranceOrder
                      ? sql::run(m_dm.database(), QStringLiteral("select PROF, PROFNAME from PROF_ALL order by PROF"))
                      : sql::run(m_dm.database(),
                            QStringLiteral("select PROF, PROFNAME from PROF_ALL p where not exists"
                                           " (select 1 from PROFILES s where s.LPU = ? and s.PROF = p.PROF)"
                                           " order by PROF"),
                            {lpu});
    while (q.next()) {
        m_profiles << Profile{q.value(0).toString(), q.value(1).toString()};
        if (!planProf.isEmpty() && m_profiles.last().code.trimmed() == planProf.trimmed())
            m_current = int(m_profiles.size()) - 1;
    }

    Dataset& kur = m_dm.sets.qkur;
    // Reopening qkur reads its rows fresh. Each row with KUR 1..5 sets that group's share text,
    // and other KUR values are skipped. Groups without a row keep the text they held, at first
    // "100" for group 1 and "0" for the rest.
    kur.close();
    kur.open();
    for (int row = 0; row < kur.recordCount(); ++row) {
        const int g = kur.valueAt(row, kur.fieldIndex(QStringLiteral("KUR"))).toInt();
        if (g >= 1 && g <= Groups)
            m_shares[g - 1] = shareText(kur.valueAt(row, kur.fieldIndex(QStringLiteral("STKD"))).toDouble());
    }
    // The opening total is formed without messages: any unreadable share leaves it empty, and a
    // zero total is empty too.
    double sum = 0;
    bool ok = true;
    for (const QString& s : m_shares) {
        const auto v = readShare(s);
        ok = ok && v.has_value();
        sum += v.value_or(0);
    }
    m_total = ok ? totalText(sum, true) : QString();
}

void SpravZakaz::setShare(int group, const QString& text)
{
    // Out-of-range groups are ignored, and unlike leaveShare this does not form the total again.
    if (group >= 1 && group <= Groups)
        m_shares[group - 1] = text;
}

void SpravZakaz::formTotal()
{
    // Sums all five shares; here a zero total shows "0", unlike the empty text that setUp gives.
    double sum = 0;
    for (const QString& s : m_shares) {
        const auto v = readShare(s);
        if (!v) {
            m_dialogs.message(shareConversionError(s), MessageKind::Error);
            return;  // the total keeps its last value
        }
        sum += *v;
    }
    m_total = totalText(sum, false);
}

bool SpravZakaz::leaveShare(int group, QString& text)
{
    // Group numbers outside 1..5 are let through with nothing stored.
    if (group < 1 || group > Groups)
        return true;
    // An empty text passes this check and is stored, so formTotal then reports it as no number and
    // the total stays as it was.
    if (!text.isEmpty() && !readShare(text)) {
        m_dialogs.message(QStringLiteral("Не верное значение"), MessageKind::Error);
        // The caller's box text is replaced as well, since text is a reference.
        text = QStringLiteral("0");
        m_shares[group - 1] = text;
        return false;
    }
    m_shares[group - 1] = text;
    formTotal();
    return true;
}

bool SpravZakaz::accept(const QString& profileCode)
{
    // The check reads m_total, the last total formed, not the boxes; an empty total fails as no
    // number.
    const auto total = readShare(m_total);
    if (!total) {
        m_dialogs.message(shareConversionError(m_total), MessageKind::Error);
        return false;
    }
    // An exact comparison works because the total text has at most two decimals: 33.33 + 33.33 +
    // 33.34 shows "100", which reads back as exactly 100.0.
    if (*total != 100.0) {
        m_dialogs.message(QStringLiteral("Сумма по структуре плана к/д должна быть 100%"), MessageKind::Error);
        return false;
    }
    try {
        m_dm.work([&] { save(profileCode); });
        m_dm.referenceData.changed();
    } catch (const std::exception& e) {
        // what the database holds after the rollback
        Dataset& plan = m_dm.sets.profiles;
        // On failure the plan's edits are dropped and the set is refreshed; a refresh error is
        // swallowed so that the message below still shows.
        if (plan.isEditing())
            plan.cancel();
        try {
            if (plan.isActive())
                plan.refresh();
        } catch (const std::exception&) {
        }
        if (!dynamic_cast<const SilentAbort*>(&e))
            m_dialogs.message(spravErrorText(e), MessageKind::Error);
        else
            m_dialogs.message(QStringLiteral("План не сохранен"), MessageKind::Error);
    }
    // qkur is reopened whether the save succeeded or not, with errors ignored, and accept returns
    // true either way, so the form closes.
    Dataset& kur = m_dm.sets.qkur;
    try {
        kur.close();
        kur.open();
    } catch (const std::exception&) {
    }
    return true;
}

void SpravZakaz::save(const QString& profileCode)
{
    Dataset& plan = m_dm.sets.profiles;
    // The plan row is posted first, with the chosen profile written into PROF when the choice is
    // enabled and not empty.
    if (plan.isEditing()) {
        if (profileEnabled() && !profileCode.isEmpty())
            plan.setValue(QStringLiteral("PROF"), profileCode);
        plan.post();
    }
    const QString lpu = workingLpuCode(m_dm);
    // KUR rows use the chosen profile when it is enabled and given, and otherwise the plan's PROF;
    // with neither, the profile is empty.
    const QString prof = profileEnabled() && !profileCode.isEmpty()
                             ? profileCode
                             : (hasRow(plan) ? plan.value(QStringLiteral("PROF")).toString() : QString());

    Money st9, st10, st14;
    // Norms and coefficients stay zero when PROF_ALL or the working set has no row, and the group
    // money then comes out zero.
    QSqlQuery norms = sql::run(m_dm.database(), QStringLiteral("select ST9, ST10, ST14 from PROF_ALL where PROF = ?"), {prof});
    if (norms.next()) {
        st9 = sql::moneyOf(norms.value(0));
        st10 = sql::moneyOf(norms.value(1));
        st14 = sql::moneyOf(norms.value(2));
    }
    Money kk, kSt10;
    Dataset& work = m_dm.sets.LPUWork;
    if (hasRow(work)) {
        kk = sql::moneyOf(work.value(QStringLiteral("KK")));
        kSt10 = sql::moneyOf(work.value(QStringLiteral("K_ST10")));
    }

    // All shares are parsed before any KUR row is written; an unreadable one throws DataError,
    // which leaves work and is caught in accept.
    std::array<double, Groups> shares{};
    for (int g = 1; g <= Groups; ++g) {
        const auto v = readShare(m_shares[g - 1]);
        if (!v)
            throw DataError(shareConversionError(m_shares[g - 1]));
        shares[g - 1] = *v;
    }

    // The KUR groups already stored for this organisation and profile decide between inserting and
    // updating.
    QList<int> existing;
    QSqlQuery rows = sql::run(m_dm.database(), QStringLiteral("select KUR from KUR where LPU = ? and PROF = ? order by KUR"),
                         {lpu, prof});
    while (rows.next())
        existing << rows.value(0).toInt();

    // With no rows, all five groups are inserted, with KDST1, KDST2 and KDST12 set to 0.
    if (existing.isEmpty()) {
        for (int g = 1; g <= Groups; ++g) {
            const KurRowMoney m = kurRowMoney(g, st9, st10, st14, kk, kSt10);
            sql::run(m_dm.database(),
                QStringLiteral("insert into KUR (LPU, PROF, KUR, STKD, KDST1, KDST2, KDST12, KDST9, KDST10, KDST14,"
                               " SUMMA) values (?, ?, ?, ?, 0, 0, 0, ?, ?, ?, ?)"),
                {lpu, prof, g, shares[g - 1], m.kdst9.toDouble(), m.kdst10.toDouble(), m.kdst14.toDouble(),
                 m.summa.toDouble()});
        }
        return;
    }
    // Otherwise only the groups already present are updated; a group of 1..5 missing from the
    // table is not added.
    for (int g : existing) {
        if (g < 1 || g > Groups)
            continue;  // no box on the page for such a group: left as it is
        const KurRowMoney m = kurRowMoney(g, st9, st10, st14, kk, kSt10);
        sql::run(m_dm.database(),
            QStringLiteral("update KUR set STKD = ?, KDST1 = 0, KDST2 = 0, KDST12 = 0, KDST9 = ?, KDST10 = ?,"
                           " KDST14 = ?, SUMMA = ? where LPU = ? and PROF = ? and KUR = ?"),
            {shares[g - 1], m.kdst9.toDouble(), m.kdst10.toDouble(), m.kdst14.toDouble(), m.summa.toDouble(), lpu,
             prof, g});
    }
}

void SpravZakaz::cancel()
{
    Dataset& plan = m_dm.sets.profiles;
    if (plan.isEditing())
        plan.cancel();
}

}  // namespace taven
