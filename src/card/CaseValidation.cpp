// Validation of one stored case: a fixed sequence of checks, the first that
// fails gives the code.

#include "card/CaseRoutines.h"

#include "data/Sql.h"
#include "data/DM.h"
#include "data/Dataset.h"
#include "platform/UserDialogs.h"

#include <QDateTime>

#include <algorithm>
#include <functional>
#include <limits>
#include <optional>
#include <tuple>
#include <vector>

namespace taven {

namespace {

const QDate kRules2020(2020, 1, 1);
const QDate kRefusalCheckFrom(2007, 10, 1);
const QDate kRefused6From(2006, 8, 1);
const QDate kEarliestDate(1900, 1, 1);
const QString kRefusalMes = QStringLiteral("6400001");

using sql::dateOf;
using sql::intOf;
using sql::textOf;

bool between(int n, int low, int high) { return n >= low && n <= high; }

// One movement as the dataset holds it; a field that could not be read is
// left empty.
struct Movement {
    std::optional<QVariant> prof, dateIn, dateOut, oper, mkb, metodHmp, lpu;
    qint64 key = 0;
    int position = 0;  // in the dataset's order

    static const QVariant& need(const std::optional<QVariant>& cell)
    {
        if (!cell)
            throw DataError(QStringLiteral("поле движения не найдено"));
        return *cell;
    }
};

std::optional<QVariant> cell(const Dataset& ds, const QString& name)
{
    if (!ds.hasField(name))
        return std::nullopt;
    return ds.value(name);
}

// Every movement of the dataset, in its own order; the dataset ends past its
// last row.
std::vector<Movement> readMovements(Dataset& ds)
{
    std::vector<Movement> out;
    ds.first();
    while (!ds.eof()) {
        Movement m;
        m.prof = cell(ds, QStringLiteral("PROF"));
        m.dateIn = cell(ds, QStringLiteral("DATE_IN"));
        m.dateOut = cell(ds, QStringLiteral("DATE_OUT"));
        m.oper = cell(ds, QStringLiteral("OPER"));
        m.mkb = cell(ds, QStringLiteral("MKB"));
        m.metodHmp = cell(ds, QStringLiteral("METOD_HMP"));
        m.lpu = cell(ds, QStringLiteral("LPU"));
        if (ds.hasField(QStringLiteral("PK")))
            m.key = ds.value(QStringLiteral("PK")).toLongLong();
        m.position = int(out.size());
        out.push_back(std::move(m));
        ds.next();
    }
    return out;
}

// Validation orders the movements itself, so that neither the caller's
// order nor the row it stands on changes the result: by admission, then
// discharge (a same-day stay before the longer one of that day), then key.
void orderMovements(std::vector<Movement>& movements)
{
    auto keyOf = [](const Movement& m) {
        const QDate in = m.dateIn ? dateOf(*m.dateIn) : QDate();
        const QDate out = m.dateOut ? dateOf(*m.dateOut) : QDate();
        return std::make_tuple(in.isValid() ? in.toJulianDay() : std::numeric_limits<qint64>::min(),
                               out.isValid() ? out.toJulianDay() : std::numeric_limits<qint64>::min(), m.key,
                               m.position);
    };
    std::stable_sort(movements.begin(), movements.end(),
                     [&](const Movement& a, const Movement& b) { return keyOf(a) < keyOf(b); });
}

bool hasCurrentRow(const Dataset& ds) { return ds.isActive() && (ds.isEditing() || !ds.isEmpty()); }

}  // namespace

bool nibCharactersAllowed(const QString& nib)
{
    for (const QChar c : nib) {
        const char16_t u = c.unicode();
        const bool allowed = u == u'+' || u == u'-' || u == u'.' || u == u'/' || (u >= u'0' && u <= u'9') ||
                             (u >= u'A' && u <= u'Z') || u == u'\\' || u == u'_' || (u >= u'a' && u <= u'z') ||
                             u == u'|' || (u >= 0x0410 && u <= 0x044F);
        if (!allowed)
            return false;
    }
    return true;
}

int CaseRoutines::ValidateCase(const CaseDatasets& c)
{
    const ValidationSettings settings = m_settings ? *m_settings : ValidationSettings::current();
    const QSqlDatabase db = m_dm.database();
    Dataset& p = c.pacient;

    auto val = [&p](const char* name) { return p.value(QString::fromLatin1(name)); };
    auto num = [&p](const char* name) { return intOf(p.value(QString::fromLatin1(name))); };
    auto blank = [&p](const char* name) { return FieldIsBlank(p, QString::fromLatin1(name)); };
    auto isNull = [&p](const char* name) { return FieldIsNull(p, QString::fromLatin1(name)); };
    // The out-of-region row; an empty dataset reads as nulls.
    auto ino = [&c](const char* name) {
        return hasCurrentRow(c.pacino) ? c.pacino.value(QString::fromLatin1(name)) : QVariant();
    };
    // A check whose read failure gives its own code.
    auto guarded = [](const std::function<bool()>& fails) {
        try {
            return fails();
        } catch (const std::exception&) {
            return true;
        }
    };

    std::vector<Movement> movements = readMovements(c.pacmov);
    orderMovements(movements);

    const QVariant indef = val("INDEF");
    const QVariant lpu = val("LPU");

    // 1-2
    if (!CodeInTable("PAY_TYPE", "PAYTYPE_ID", num("PAYTYPE_ID")))
        return 1;
    if (!CodeInTable("ANONYM", "ANONYM_ID", num("ANONYM_ID")))
        return 2;

    // 3: names; an anonymous case may lack them, statuses 3 and 5 need no patronymic
    if (guarded([&] {
            const int insur = num("INSUR_C");
            const bool foreign = insur == 3 || insur == 5;
            if (foreign)
                return blank("SUR_NAME") || blank("FIRST_NAME");
            return (blank("SUR_NAME") || blank("FIRST_NAME") || blank("LAST_NAME")) && num("ANONYM_ID") != 1;
        }))
        return 3;

    // 4-5: case-history number
    if (blank("NIB"))
        return 4;
    {
        const QString nib = textOf(val("NIB"));
        if (!nibCharactersAllowed(nib)) {
            m_dialogs.message(QString::fromUtf8(kBadNibMessage) + nib, MessageKind::Information);
            return 114;
        }
    }

    // 6: birth date
    if (guarded([&] {
            const QDate bdate = dateOf(val("BDATE"));
            return !bdate.isValid() || bdate > QDate::currentDate();
        }))
        return 5;
    const QDate bdate = dateOf(val("BDATE"));

    // 7-10
    if (!CodeInTable("SEX", "SEX_ID", num("SEX")))
        return 6;
    if (!CodeInTable("INSUR_C", "INSURID", num("INSUR_C")))
        return 7;
    if (!CodeInTable("SOCIUM", "SOCIUM_ID", num("SOCIUM")))
        return 8;
    if (isNull("COMPANY") || !CodeInTable("COMPANY", "COMPANY_ID", num("COMPANY")))
        return 9;

    const int insur = num("INSUR_C");

    // 11: identity document of statuses 3 and 4
    if ((insur == 3 || insur == 4) && (blank("PSERIA") || blank("PNUMBER")))
        return 11;

    // 12-14
    if (!CodeInTable("DELIVERY", "DELIVERY_ID", num("DELIVERY")))
        return 12;
    if (!CodeInTable("HOSPIT", "HOSPIT_ID", num("HOSPIT")))
        return 13;
    if (!CodeInTable("DIRECT", "DIRECT_ID", num("DIRECT_ID")))
        return 16;

    // 15: contingent
    {
        if (isNull("KONTING"))
            return 19;
        const int konting = num("KONTING");
        if (insur == 3 || insur == 5) {
            static const int allowed[] = {1, 2, 3, 4, 7, 10, 11, 12};
            if (std::find(std::begin(allowed), std::end(allowed), konting) == std::end(allowed))
                return 19;
        } else if (!between(konting, 1, 10)) {
            return 19;
        }
    }

    // 16: organisation of residence is a number
    if (!blank("LPU_HOME")) {
        bool ok = false;
        textOf(val("LPU_HOME")).trimmed().toInt(&ok);
        if (!ok)
            return 20;
    }

    // 17: refusal reason
    if (guarded([&] {
            const bool refusal = num("EFFECT") == 6 || textOf(val("OUT_MES")).trimmed() == kRefusalMes;
            const QVariant otkaz = val("OTKAZ");
            if (refusal) {
                const QDate out = dateOf(val("OUT_DATE"));
                return out.isValid() && out >= kRefusalCheckFrom && !between(intOf(otkaz), 1, 6);
            }
            return !otkaz.isNull() && intOf(otkaz) != 0;
        }))
        return 53;

    // 18: child care up to the age of 18
    if (guarded([&] {
            const QVariant prm = val("PR_M");
            return !prm.isNull() && intOf(prm) != 0 && intOf(prm) != 1;
        }))
        return 54;
    if (num("PR_M") == 1) {
        const QDate first = dateOf(sql::scalar(
            db, QStringLiteral("select min(DATE_IN) from PACMOV where INDEF = ? and LPU = ?"), {indef, lpu}));
        if (first.isValid() && first >= bdate.addMonths(216))
            return 54;
    }

    // 19: a valid KSG, unless the case is a high-tech one
    if (guarded([&] {
            const QVariant ksg = val("KSG");
            const bool otkazNull = isNull("OTKAZ");
            const bool absent = ksg.isNull() || (textOf(ksg) == QLatin1String("0") && otkazNull);
            bool highTech = false;
            for (const Movement& m : movements)
                highTech = highTech || !textOf(Movement::need(m.metodHmp)).isEmpty();
            if (highTech)
                return false;
            if (absent)
                return true;
            if (!otkazNull)
                return false;
            const QDate out = dateOf(val("OUT_DATE"));
            if (!out.isValid())
                return true;
            return !sql::run(db,
                                 QStringLiteral("select first 1 1 from SPR_KSG where KSG = ?"
                                                " and DATE_BEGIN <= ? and DATE_END >= ?"),
                                 {textOf(ksg), out, out})
                        .next();
        }))
        return 86;

    // 20: the rules from 2020 on
    const QDate latestDischarge =
        dateOf(sql::scalar(db, QStringLiteral("select max(DATE_OUT) from PACMOV where INDEF = ?"), {indef}));
    const bool rules2020 = latestDischarge.isValid() && latestDischarge >= kRules2020;
    if (rules2020) {
        // specialty of the case
        QSqlQuery q = sql::run(db, QStringLiteral("select PRVS from PACINO where INDEF = ?"), {indef});
        bool anyRow = false;
        bool bad = false;
        while (q.next()) {
            anyRow = true;
            const QVariant prvs = q.value(0);
            bad = bad || prvs.isNull() || prvs.toString().trimmed().isEmpty() ||
                  !CodeInTable("V021_SPEC", "COD_SPEC", prvs.toInt());
        }
        if (!anyRow || bad)
            return 95;
        // specialty of every movement
        q = sql::run(db, QStringLiteral("select PRVS from PACMOV where INDEF = ?"), {indef});
        while (q.next()) {
            const QVariant prvs = q.value(0);
            if (prvs.isNull() || prvs.toString().trimmed().isEmpty() ||
                !CodeInTable("V021_SPEC", "COD_SPEC", prvs.toInt()))
                return 102;
        }
        // operations within the stay
        QSqlQuery span = sql::run(
            db, QStringLiteral("select min(DATE_IN), max(DATE_OUT) from PACMOV where INDEF = ?"), {indef});
        span.next();
        const QDate firstIn = dateOf(span.value(0));
        const QDate lastOut = dateOf(span.value(1));
        q = sql::run(db,
                         QStringLiteral("select o.DATA_OPER from OPERLIST o where o.ID >= 1 and o.ID in"
                                        " (select m.OPER_LIST_ID from PACMOV m where m.INDEF = ?)"),
                         {indef});
        while (q.next()) {
            const QDate d = dateOf(q.value(0));
            if (!d.isValid() || (firstIn.isValid() && d < firstIn) || (lastOut.isValid() && d > lastOut))
                return 96;
        }
        // referral date of a planned case
        q = sql::run(db, QStringLiteral("select FORM_POM, NPR_DATE from PACIENT where INDEF = ? and LPU = ?"),
                         {indef, lpu});
        if (q.next() && !q.value(0).isNull() && q.value(0).toInt() == 3) {
            const QDate npr = dateOf(q.value(1));
            if (!npr.isValid() || npr < kEarliestDate || (firstIn.isValid() && npr > firstIn))
                return 100;
        }
    }

    // 21: the same case-history number in the same year
    if (guarded([&] {
            const int mode = settings.duplicateCheckMode;
            if (mode == 0) {
                const QDate first = dateOf(sql::scalar(
                    db, QStringLiteral("select min(DATE_IN) from PACMOV where INDEF = ?"), {indef}));
                const int year = first.isValid() ? first.year() : QDate::currentDate().year();
                return sql::run(db,
                                    QStringLiteral("select first 1 1 from PACIENT p where p.NIB = ? and p.LPU = ?"
                                                   " and p.INDEF <> ? and (select min(m.DATE_IN) from PACMOV m"
                                                   " where m.INDEF = p.INDEF) between ? and ?"),
                                    {val("NIB"), lpu, indef, QDate(year, 1, 1), QDate(year, 12, 31)})
                    .next();
            }
            if (mode == 1) {
                int year = QDate::currentDate().year();
                try {
                    QDate out = dateOf(val("OUT_DATE"));
                    if (!out.isValid())
                        out = latestDischarge;
                    if (out.isValid())
                        year = out.year();
                } catch (const std::exception&) {
                }
                return sql::run(db,
                                    QStringLiteral("select first 1 1 from PACIENT p where p.NIB = ? and p.LPU = ?"
                                                   " and p.INDEF <> ? and p.OUT_DATE between ? and ?"),
                                    {val("NIB"), lpu, indef, QDate(year, 1, 1), QDate(year, 12, 31)})
                    .next();
            }
            return false;
        }))
        return 34;

    // 22-23
    if (movements.empty())
        return 32;
    {
        const QDate firstIn = movements.front().dateIn ? dateOf(*movements.front().dateIn) : QDate();
        if (firstIn.isValid() && bdate > firstIn)
            return 41;
    }

    // 24: every movement, in admission order
    QDate previousOut;
    for (std::size_t i = 0; i < movements.size(); ++i) {
        const Movement& m = movements[i];
        if (!StrCodeInTable("PROF_ALL", "PROF", textOf(Movement::need(m.prof))))
            return 25;
        if (!m.dateIn || !m.dateOut)
            return 26;
        const QDate in = dateOf(*m.dateIn);
        const QDate out = dateOf(*m.dateOut);
        if (!in.isValid() || !out.isValid() || out < in)
            return 26;
        if (i == 0)
            previousOut = in;
        if (in != previousOut)
            return 26;
        previousOut = out;
        const int oper = intOf(Movement::need(m.oper));
        if (oper != 0 && oper != 1)
            return 40;
        const QString mkb = textOf(Movement::need(m.mkb)).trimmed();
        if (!mkb.isEmpty()) {
            bool known = false;
            try {
                known = sql::run(db, QStringLiteral("select first 1 1 from SUBITEMSMKB where trim(MKB) = ?"), {mkb})
                            .next();
            } catch (const std::exception&) {
            }
            if (!known)
                return 30;
        }
        if (i == 0 && rules2020) {
            // coupon number of a high-tech case
            const int highTech =
                sql::scalar(db, QStringLiteral("select count(*) from PACMOV where INDEF = ? and METOD_HMP > 0"),
                                {indef})
                    .toInt();
            if (highTech >= 1 && textOf(val("TAL_NUM")).trimmed().size() != 17)
                return 113;
            // disease kind of a refusal movement
            const int badRefusal =
                sql::scalar(db,
                                QStringLiteral("select count(*) from PACMOV where INDEF = ? and MESL = ?"
                                               " and (C_ZAB is null or C_ZAB not in (1, 2, 3))"),
                                {indef, kRefusalMes})
                    .toInt();
            if (badRefusal >= 1)
                return 114;
        }
    }
    const Movement& lastMovement = movements.back();
    const QDate lastOut = dateOf(*lastMovement.dateOut);

    // 25-26: a refusal is one movement of one day
    {
        const int otkaz = num("OTKAZ");
        if (otkaz > 0 && movements.size() > 1)
            return 51;
        if (otkaz > 0 && movements.size() == 1 && dateOf(*lastMovement.dateIn) != lastOut)
            return 52;
    }

    // 27
    if (guarded([&] { return !between(num("FORM_POM"), 1, 3); }))
        return 88;

    // 28: profile 99 stands alone
    if (guarded([&] {
            QSqlQuery q = sql::run(db,
                                       QStringLiteral("select count(*), sum(case when PROF = '99' then 1 else 0 end)"
                                                      " from PACMOV where INDEF = ? and LPU = ?"),
                                       {indef, Movement::need(lastMovement.lpu)});
            if (!q.next())
                return false;
            return q.value(1).toInt() > 0 && q.value(0).toInt() > 1;
        }))
        return 90;

    const int konting = num("KONTING");

    // 29: a newborn is treated within three months of birth
    if (konting == 10 && lastOut > bdate.addMonths(3))
        return 31;

    // 30: policy of an insured case
    if (insur == 1) {
        if (isNull("DOCTYPE") || num("DOCTYPE") == 0 || blank("SERIA") || blank("NUMBER"))
            return 10;
        const int directId = num("DIRECT_ID");
        if ((directId == 1 || directId == 2) && !settings.lpuDirectRefused.isEmpty() &&
            textOf(val("LPU_DIRECT")).trimmed() == settings.lpuDirectRefused)
            return 38;
    }

    // 31
    if (konting == 10 && insur == 2 && num("PASPORTTYPE") == 3)
        return 23;

    // 32: out-of-region data
    if (insur == 3 || insur == 4 || insur == 5) {
        const QString osSl = textOf(ino("OS_SL")).trimmed();
        {
            const QDate begin = dateOf(ino("P_BEGIN"));
            if (!osSl.contains(QLatin1Char('1')) && !osSl.contains(QLatin1Char('2')) &&
                (!begin.isValid() || begin <= kEarliestDate))
                return 68;
        }
        if (guarded([&] { return ino("MR").isNull() || ino("VPOLIS").isNull(); }))
            return 83;
        if (guarded([&] {
                const int v = intOf(ino("VIDPOM"));
                return !(between(v, 1, 3) || between(v, 11, 14) || between(v, 21, 24) || between(v, 31, 34));
            }))
            return 93;
        if (guarded([&] { return konting == 10 && intOf(ino("STATUS_P")) == 0; }))
            return 84;
        if (guarded([&] {
                const QVariant terr = ino("TERR");
                return terr.isNull() || !between(intOf(terr), 1, 100);
            }))
            return 56;
        if (guarded([&] {
                const QVariant kind = val("PASPORTTYPE");
                return kind.isNull() || (intOf(kind) != 1 && !between(intOf(kind), 3, 25));
            }))
            return 58;
        if (textOf(ino("COMPANY")).trimmed().isEmpty())
            return 59;
        if (guarded([&] {
                const QVariant status = ino("STATUS_P");
                return status.isNull() || !between(intOf(status), 0, 3);
            }))
            return 60;
        {
            const int status = intOf(ino("STATUS_P"));
            const bool fio = !textOf(ino("FIO")).trimmed().isEmpty();
            const QVariant weight = ino("W_P");
            const QVariant born = ino("DR_P");
            if (status == 0 && (fio || intOf(weight) > 0 || !born.isNull()))
                return 61;
            if (between(status, 1, 3) &&
                (!fio || intOf(weight) == 0 || born.isNull() || textOf(born).trimmed().isEmpty()))
                return 61;
        }
        if (guarded([&] {
                const QVariant place = val("KOD_PLACE");
                return place.isNull() || !between(intOf(place), 1, 19);
            }))
            return 62;
        if (blank("PLACE"))
            return 63;
        if (guarded([&] {
                const QVariant street = val("KOD_STREET");
                return street.isNull() || !between(intOf(street), 1, 14);
            }))
            return 64;
        if (num("KOD_STREET") != 14 && blank("STREET"))
            return 65;
        if (!osSl.isEmpty()) {
            bool bad = osSl.size() > 4;
            for (const QChar ch : osSl)
                bad = bad || ch < QLatin1Char('1') || ch > QLatin1Char('4');
            if (bad)
                return 67;
        }
    }

    // 33: referrals of status 6
    if (insur == 6) {
        const int directId = num("DIRECT_ID");
        const QString lpuDirect = textOf(val("LPU_DIRECT")).trimmed();
        if (directId >= 1 && directId <= 3) {
            bool known = false;
            try {
                known = sql::run(db,
                                     QStringLiteral("select first 1 1 from LPU_ALL where LPU = ? and TYPE1 in (1, 2)"),
                                     {lpuDirect})
                            .next();
            } catch (const std::exception&) {
            }
            if (!known)
                return 38;
            const QDate out = dateOf(val("OUT_DATE"));
            if (settings.lpuDirectRefused6.contains(lpuDirect) && out.isValid() && out >= kRefused6From)
                return 38;
        }
        if ((directId == 1 || directId == 2) && !settings.lpuDirectRefused.isEmpty() &&
            lpuDirect == settings.lpuDirectRefused)
            return 38;
    }

    return kCaseValid;
}

}  // namespace taven
