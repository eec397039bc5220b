/*
 * Reads what the case routines need about one stored case, either from the database
 * (SqlCaseSource) or from vectors filled in by a test (MemoryCaseSource). The SQL source picks its
 * text from kStatements by the Statement value, prepares each statement on first use and keeps it.
 * Every case query is finished after reading so the kept statement can run again. Reference lists
 * and SPR_KSG are read once per source and cached, including as empty when they cannot be read.
 * Both sources compare codes through referenceCode, so trailing blanks never decide a match.
 */
#include "card/CaseSource.h"

#include <QSqlQuery>

#include <algorithm>

namespace taven {

namespace {

using sql::dateOf;
using sql::intOf;
using sql::textOf;

// Keeps a null column apart from 0: null gives nothing, any other value goes through intOf.
std::optional<int> optInt(const QVariant& v)
{
    if (v.isNull())
        return std::nullopt;
    return intOf(v);
}

// Null gives nothing, so a null KSG or birth place differs from an empty text.
std::optional<QString> optText(const QVariant& v)
{
    if (v.isNull())
        return std::nullopt;
    return v.toString();
}

// Strips trailing whitespace only, keeping leading blanks. For example "12  " becomes "12", and an
// all-blank string becomes empty.
QString rtrimmed(const QString& s)
{
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1).isSpace())
        --n;
    return s.left(n);
}

// Table, column and condition of each list: constants of the code.
struct ListSource {
    CodeList list;
    const char* sql;
};
// Each CodeList value has its own row here; hasCode finds the row by its list value, not by
// position.
constexpr ListSource kLists[] = {
    {CodeList::PaymentKind, "select PAYTYPE_ID from PAY_TYPE"},
    {CodeList::Anonymity, "select ANONYM_ID from ANONYM"},
    {CodeList::Sex, "select SEX_ID from SEX"},
    {CodeList::InsuranceStatus, "select INSURID from INSUR_C"},
    {CodeList::SocialStatus, "select SOCIUM_ID from SOCIUM"},
    {CodeList::Insurer, "select COMPANY_ID from COMPANY"},
    {CodeList::Delivery, "select DELIVERY_ID from DELIVERY"},
    {CodeList::Hospitalisation, "select HOSPIT_ID from HOSPIT"},
    {CodeList::ReferralKind, "select DIRECT_ID from DIRECT"},
    {CodeList::Profile, "select PROF from PROF_ALL"},
    {CodeList::Diagnosis, "select MKB from SUBITEMSMKB"},
    {CodeList::Specialty, "select COD_SPEC from V021_SPEC"},
    {CodeList::ReferringOrganisation, "select LPU from LPU_ALL where TYPE1 in (1, 2)"},
};

// Indexed by the Statement enum, so the order of these texts must match CaseRow …
// NumberByAdmission exactly. Inserting one out of order would run the wrong query for a call.
const char* const kStatements[] = {
    // CaseRow
    "select NIB, SUR_NAME, FIRST_NAME, LAST_NAME, BDATE, SEX, INSUR_C, SOCIUM, COMPANY, DOCTYPE, DELIVERY,"
    " HOSPIT, DIRECT_ID, KONTING, PAYTYPE_ID, ANONYM_ID, PASPORTTYPE, KOD_PLACE, KOD_STREET, EFFECT, OTKAZ, PR_M,"
    " FORM_POM, SERIA, NUMBER, PSERIA, PNUMBER, LPU_HOME, LPU_DIRECT, PLACE, STREET, OUT_MES, TAL_NUM, KSG,"
    " OUT_DATE, NPR_DATE from PACIENT where LPU = ? and INDEF = ?",
    // Movements
    "select LPU, PK, PROF, DATE_IN, DATE_OUT, MESL, MKB, VID_HMP, OPER, KDFACT, PRVS, METOD_HMP, C_ZAB,"
    " OPER_LIST_ID, ONK_SL_LIST from PACMOV where INDEF = ?",
    // OutOfRegion
    "select LPU, OS_SL, COMPANY, FIO, MR, P_BEGIN, DR_P, VPOLIS, VIDPOM, STATUS_P, TERR, W_P, PRVS"
    " from PACINO where INDEF = ?",
    // OperationDates: the bound on the list key is kept off the indexes
    // ("+ 0"), so that the case's movements lead the join; a bound the
    // optimizer takes for an index range walks every list, once per case.
    "select o.DATA_OPER from PACMOV m join OPERLIST o on o.ID = m.OPER_LIST_ID where m.INDEF = ?"
    " and m.OPER_LIST_ID + 0 >= 1",
    // Suspicion
    "select first 1 1 from PACMOV m join ZNO_PODOZRENIE z on z.ID_POLY = m.ONK_SL_LIST"
    " where m.INDEF = ? and z.POD_ZNO = 1",
    // NumberByDischarge
    "select first 1 1 from PACIENT p where p.NIB = ? and p.LPU = ? and p.INDEF <> ?"
    " and p.OUT_DATE between ? and ?",
    // NumberByAdmission
    "select first 1 1 from PACIENT p where p.NIB = ? and p.LPU = ? and p.INDEF <> ?"
    " and (select min(m.DATE_IN) from PACMOV m where m.INDEF = p.INDEF) between ? and ?",
};

}  // namespace

// A diagnosis loses blanks on both sides, any other code only trailing ones. For example " A01.0 "
// becomes "A01.0" as a diagnosis but " 12 " becomes " 12" as a profile.
QString referenceCode(CodeList list, const QString& code)
{
    return list == CodeList::Diagnosis ? code.trimmed() : rtrimmed(code);
}

// ---- database ------------------------------------------------------------------

SqlCaseSource::SqlCaseSource(QSqlDatabase db) : m_db(std::move(db)) {}

SqlCaseSource::~SqlCaseSource() = default;

// Prepares the statement only on first use; the same prepared statement then serves every later
// call for the source's life.
sql::Statement& SqlCaseSource::statement(Statement s)
{
    std::unique_ptr<sql::Statement>& st = m_statements[s];
    if (!st)
        st = std::make_unique<sql::Statement>(m_db, QString::fromLatin1(kStatements[s]));
    return *st;
}

std::optional<CaseRecord> SqlCaseSource::caseRecord(const CaseKey& key)
{
    // No row for the organisation and INDEF gives nothing rather than an empty record.
    QSqlQuery& q = statement(CaseRow).run({key.lpu, key.indef});
    if (!q.next()) {
        q.finish();
        return std::nullopt;
    }
    CaseRecord c;
    c.lpu = key.lpu;
    c.indef = key.indef;
    int i = 0;
    // Each call reads the next column, so the reads below must follow the select's column order.
    auto next = [&q, &i]() { return q.value(i++); };
    c.nib = textOf(next());
    c.surName = textOf(next());
    c.firstName = textOf(next());
    c.lastName = textOf(next());
    c.bdate = dateOf(next());
    // These 18 fields take SEX through FORM_POM in select order; a null column becomes nothing.
    for (std::optional<int>* f : {&c.sex, &c.insurC, &c.socium, &c.company, &c.doctype, &c.delivery, &c.hospit,
                                  &c.directId, &c.konting, &c.paytypeId, &c.anonymId, &c.pasporttype, &c.kodPlace,
                                  &c.kodStreet, &c.effect, &c.otkaz, &c.prM, &c.formPom})
        *f = optInt(next());
    // The ten text columns from SERIA to TAL_NUM follow; a null column reads as a null QString.
    for (QString* f : {&c.seria, &c.number, &c.pseria, &c.pnumber, &c.lpuHome, &c.lpuDirect, &c.place, &c.street,
                       &c.outMes, &c.talNum})
        *f = textOf(next());
    // KSG, OUT_DATE and NPR_DATE close the list: 5 + 18 + 10 + 3 = 36 columns.
    c.ksg = optText(next());
    c.outDate = dateOf(next());
    c.nprDate = dateOf(next());
    q.finish();
    return c;
}

std::vector<CaseMovement> SqlCaseSource::movements(int indef)
{
    QSqlQuery& q = statement(Movements).run({indef});
    std::vector<CaseMovement> rows;
    while (q.next()) {
        CaseMovement m;
        m.indef = indef;
        m.lpu = textOf(q.value(0));
        m.pk = sql::keyOf(q.value(1));
        m.prof = textOf(q.value(2));
        m.dateIn = dateOf(q.value(3));
        m.dateOut = dateOf(q.value(4));
        m.mesl = textOf(q.value(5));
        m.mkb = textOf(q.value(6));
        m.vidHmp = textOf(q.value(7));
        m.oper = optInt(q.value(8));
        m.kdfact = optInt(q.value(9));
        m.prvs = optInt(q.value(10));
        m.metodHmp = optInt(q.value(11));
        m.cZab = optInt(q.value(12));
        // A null list key reads as 0, which matches no operation or suspicion row.
        m.operListId = intOf(q.value(13));
        m.onkSlList = intOf(q.value(14));
        rows.push_back(std::move(m));
    }
    q.finish();
    return rows;
}

std::optional<CaseOutOfRegion> SqlCaseSource::outOfRegion(int indef)
{
    QSqlQuery& q = statement(OutOfRegion).run({indef});
    if (!q.next()) {
        q.finish();
        return std::nullopt;
    }
    CaseOutOfRegion r;
    r.indef = indef;
    r.lpu = textOf(q.value(0));
    r.osSl = textOf(q.value(1));
    r.company = textOf(q.value(2));
    r.fio = textOf(q.value(3));
    r.mr = optText(q.value(4));
    r.pBegin = dateOf(q.value(5));
    r.drP = dateOf(q.value(6));
    r.vpolis = optInt(q.value(7));
    r.vidpom = optInt(q.value(8));
    r.statusP = optInt(q.value(9));
    r.terr = optInt(q.value(10));
    r.wP = optInt(q.value(11));
    r.prvs = optInt(q.value(12));
    q.finish();
    return r;
}

// A movement without a list (key 0) contributes nothing, because the query keeps only list keys of
// 1 or more.
std::vector<QDate> SqlCaseSource::operationDates(int indef)
{
    QSqlQuery& q = statement(OperationDates).run({indef});
    std::vector<QDate> dates;
    while (q.next())
        dates.push_back(dateOf(q.value(0)));
    q.finish();
    return dates;
}

bool SqlCaseSource::suspicionReferral(int indef)
{
    // The query yields a row of 1 at most, so any row at all means a suspicion referral.
    return !statement(Suspicion).scalar({indef}).isNull();
}

bool SqlCaseSource::numberUsedInYear(const QString& nib, const CaseKey& key, DuplicateBasis basis, int year)
{
    const Statement s = basis == DuplicateBasis::Discharge ? NumberByDischarge : NumberByAdmission;
    // The year runs from 1 January to 31 December inclusive. For example, year 2024 counts a case
    // discharged on 2024-12-31 but not one discharged on 2025-01-01. The case's own INDEF is
    // excluded.
    return !statement(s).scalar({nib, key.lpu, key.indef, QDate(year, 1, 1), QDate(year, 12, 31)}).isNull();
}

bool SqlCaseSource::hasCode(CodeList list, const QString& code)
{
    auto it = m_codes.find(int(list));
    if (it == m_codes.end()) {
        QSet<QString> codes;
        // Every CodeList value has a row in kLists, so the search always finds one.
        const auto* source =
            std::find_if(std::begin(kLists), std::end(kLists), [list](const ListSource& s) { return s.list == list; });
        try {
            QSqlQuery q = sql::run(m_db, QString::fromLatin1(source->sql));
            while (q.next())
                if (!q.value(0).isNull())
                    codes.insert(referenceCode(list, q.value(0).toString()));
        } catch (const DataError&) {
            // a list that cannot be read holds no code: its check fails
            codes.clear();
        }
        // The set is cached even when empty, so an unreadable list is not read again and its
        // checks keep failing.
        it = m_codes.insert(int(list), codes);
    }
    return it->contains(referenceCode(list, code));
}

bool SqlCaseSource::ksgValidOn(const QString& ksg, const QDate& date)
{
    // SPR_KSG is read into the multimap once, keyed by KSG without trailing blanks. One KSG may
    // have several periods.
    if (!m_ksg) {
        m_ksg.emplace();
        try {
            QSqlQuery q = sql::run(m_db, QStringLiteral("select KSG, DATE_BEGIN, DATE_END from SPR_KSG"));
            while (q.next())
                m_ksg->emplace(rtrimmed(textOf(q.value(0))), KsgPeriod{dateOf(q.value(1)), dateOf(q.value(2))});
        } catch (const DataError&) {
            m_ksg->clear();
        }
    }
    const auto [from, to] = m_ksg->equal_range(rtrimmed(ksg));
    // The date must fall inside a period that has both ends, bounds included. For example, a
    // period 2023-01-01…2023-12-31 accepts 2023-12-31, and a period with a null end accepts
    // nothing.
    for (auto it = from; it != to; ++it)
        if (it->second.begin.isValid() && it->second.end.isValid() && it->second.begin <= date &&
            date <= it->second.end)
            return true;
    return false;
}

// ---- memory ----------------------------------------------------------------------

std::optional<CaseRecord> MemoryCaseSource::caseRecord(const CaseKey& key)
{
    for (const CaseRecord& c : cases)
        if (c.indef == key.indef && c.lpu == key.lpu)
            return c;
    return std::nullopt;
}

std::vector<CaseMovement> MemoryCaseSource::movements(int indef)
{
    std::vector<CaseMovement> out;
    std::copy_if(movementRows.begin(), movementRows.end(), std::back_inserter(out),
                 [indef](const CaseMovement& m) { return m.indef == indef; });
    return out;
}

std::optional<CaseOutOfRegion> MemoryCaseSource::outOfRegion(int indef)
{
    for (const CaseOutOfRegion& r : outOfRegionRows)
        if (r.indef == indef)
            return r;
    return std::nullopt;
}

std::vector<QDate> MemoryCaseSource::operationDates(int indef)
{
    std::vector<QDate> out;
    // Mirrors the SQL join. A list key below 1 is skipped, and a date appears once for each
    // movement that shares its list.
    for (const CaseMovement& m : movements(indef))
        for (const OperationRow& o : operations)
            if (o.listId >= 1 && o.listId == m.operListId)
                out.push_back(o.date);
    return out;
}

bool MemoryCaseSource::suspicionReferral(int indef)
{
    const std::vector<CaseMovement> rows = movements(indef);
    // suspicionLists stands for the ZNO_PODOZRENIE keys with POD_ZNO 1.
    return std::any_of(rows.begin(), rows.end(),
                       [this](const CaseMovement& m) { return suspicionLists.contains(m.onkSlList); });
}

bool MemoryCaseSource::numberUsedInYear(const QString& nib, const CaseKey& key, DuplicateBasis basis, int year)
{
    for (const CaseRecord& c : cases) {
        // Compares numbers without trailing blanks and skips the case itself and other
        // organisations.
        if (c.indef == key.indef || c.lpu != key.lpu || rtrimmed(c.nib) != rtrimmed(nib))
            continue;
        QDate date = c.outDate;
        // The first admission is the earliest valid DATE_IN of the other case. A case with no
        // valid date in either basis never counts.
        if (basis == DuplicateBasis::FirstAdmission) {
            date = QDate();
            for (const CaseMovement& m : movements(c.indef))
                if (m.dateIn.isValid() && (!date.isValid() || m.dateIn < date))
                    date = m.dateIn;
        }
        if (date.isValid() && date.year() == year)
            return true;
    }
    return false;
}

bool MemoryCaseSource::hasCode(CodeList list, const QString& code)
{
    // A list that was never filled gives an empty set, so its check fails like an unreadable SQL
    // list.
    for (const QString& stored : codes.value(int(list)))
        if (referenceCode(list, stored) == referenceCode(list, code))
            return true;
    return false;
}

bool MemoryCaseSource::ksgValidOn(const QString& ksg, const QDate& date)
{
    // The linear form of the SQL source's check. Any matching row with both ends valid and the
    // date inside, bounds included, is enough.
    return std::any_of(ksgRows.begin(), ksgRows.end(), [&](const KsgRow& r) {
        return rtrimmed(r.ksg) == rtrimmed(ksg) && r.begin.isValid() && r.end.isValid() && r.begin <= date &&
               date <= r.end;
    });
}

}  // namespace taven
