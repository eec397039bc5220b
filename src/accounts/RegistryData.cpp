/*
 * Implements the registry reader. Each method builds one SQL text from fixed fragments plus
 * lpuCondition, binds values through accountValues or an explicit list, and maps the result
 * columns onto the typed records. Case admission and bed days come only from PACMOV rows that
 * match both the case's INDEF and its own LPU, so movements recorded elsewhere are left out. The
 * reader holds only the database handle and the scope, so its methods may be called in any order.
 * readExtendedRegistryRules stands apart from the reader and works from the settings alone.
 */
#include "accounts/RegistryData.h"

#include "accounts/AccountRegistry.h"
#include "data/Sql.h"
#include "platform/IniFile.h"
#include "platform/SettingsIni.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace taven {

namespace {

// Reads a text setting, passing the setting's declared default to readText.
QString setting(const IniFile& settings, const TextSetting& s)
{
    return settings.readText(QString::fromUtf8(s.section), QString::fromUtf8(s.key), QString::fromUtf8(s.def));
}


// Reads by column name, not by position, and trims the text.
QString field(const QSqlQuery& q, const char* name) { return sql::textOf(q.value(QString::fromLatin1(name))).trimmed(); }

// Reads by name, so it fits any query that selects RequisiteColumns; payee and payer both do.
Requisites requisitesOf(const QSqlQuery& q)
{
    Requisites r;
    r.name = field(q, "NAME");
    r.address = field(q, "ADDRESS");
    r.inn = field(q, "INN");
    r.kpp = field(q, "KPP");
    r.account = field(q, "N_SCHET");
    r.bank = field(q, "BANK");
    r.bik = field(q, "BIK");
    r.correspondentAccount = field(q, "N_KSCHET");
    r.license = field(q, "LICENSE");
    r.licenseBegin = sql::dateOf(q.value(QStringLiteral("LICENSE_DATEBEGIN")));
    r.licenseEnd = sql::dateOf(q.value(QStringLiteral("LICENSE_DATEEND")));
    r.personalAccount = field(q, "N_L_SCHET");
    r.ekc = field(q, "EKC");
    r.director = field(q, "GLAV_VRACH");
    r.chiefAccountant = field(q, "GLAV_BUH");
    return r;
}

// Must list every column name requisitesOf reads; payee and payer splice it in right after
// "select".
constexpr const char* RequisiteColumns =
    "NAME, ADDRESS, INN, KPP, N_SCHET, BANK, BIK, N_KSCHET, LICENSE, LICENSE_DATEBEGIN, LICENSE_DATEEND,"
    " N_L_SCHET, EKC, GLAV_VRACH, GLAV_BUH";

// Medical rehabilitation movements.
constexpr const char* RehabilitationMes = "6350000";

} // namespace

// AttachmentSplitLpu is a comma list with blank entries dropped: "a, ,b" gives [a, b].
// ExtendedRegistryNames is a ';' list of code=name pairs, and a pair whose code equals the working
// code sets the name. Pairs without '=' or starting with '=' are skipped, and a later match
// overwrites an earlier one. Example: "101=Main;102=Other" gives "Main" for working code 101.
ExtendedRegistryRules readExtendedRegistryRules(const IniFile& settings, const QString& workingLpu)
{
    ExtendedRegistryRules rules;
    rules.extended = IsExtendedRegistryLpu(workingLpu, settings);
    for (const QString& code : setting(settings, kv::SiteRulesAttachmentSplitLpu).split(QLatin1Char(',')))
        if (!code.trimmed().isEmpty())
            rules.attachmentLpus << code.trimmed();
    for (const QString& pair : setting(settings, kv::SiteRulesExtendedRegistryNames).split(QLatin1Char(';'))) {
        const qsizetype eq = pair.indexOf(QLatin1Char('='));
        if (eq > 0 && pair.left(eq).trimmed() == workingLpu)
            rules.name = pair.mid(eq + 1).trimmed();
    }
    return rules;
}

RegistryReader::RegistryReader(const QSqlDatabase& db, RegistryScope scope) : m_db(db), m_scope(std::move(scope)) {}

// With an empty set the condition " and 1 = 0" matches no row, so queries over the set return
// nothing rather than every organisation. accountValues then binds just the two account values.
// With two codes the condition reads " and p.LPU in (?, ?)" for column "p.LPU".
QString RegistryReader::lpuCondition(const char* column) const
{
    if (m_scope.lpuCodes.isEmpty())
        return QStringLiteral(" and 1 = 0");
    return QStringLiteral(" and ") + QString::fromLatin1(column) + QStringLiteral(" in (") +
           sql::placeholders(m_scope.lpuCodes.size()) + QLatin1Char(')');
}

// Callers append lpuCondition after "ACCOUNT = ? and AC_DATE = ?", so the binding order is number,
// date, then each code as text.
QVariantList RegistryReader::accountValues() const
{
    QVariantList values{m_scope.account.number, m_scope.account.date};
    for (const QString& code : m_scope.lpuCodes)
        values << sql::text(code);
    return values;
}

// Looks the account up under the working organisation only, not the whole set. When no row matches
// it returns nullopt, and periodLine then prints an empty period.
std::optional<RegistryAccountRow> RegistryReader::account() const
{
    QSqlQuery q = sql::run(m_db,
                           QStringLiteral("select WORK_STATUS, PERIOD_BEG, PERIOD_END from ACCOUNT"
                                          " where ACCOUNT = ? and AC_DATE = ? and LPU = ?"),
                           {m_scope.account.number, m_scope.account.date, sql::text(m_scope.workingLpu)});
    if (!q.next())
        return std::nullopt;
    return RegistryAccountRow{sql::intOf(q.value(0)), sql::dateOf(q.value(1)), sql::dateOf(q.value(2))};
}

QString RegistryReader::companyName() const
{
    return sql::textOf(sql::scalar(m_db, QStringLiteral("select COMPANY_NAME from COMPANY where COMPANY_ID = ?"),
                                   {m_scope.company}))
        .trimmed();
}

// TIPE 0 marks the organisation's own row; only the first row returned is used.
std::optional<Requisites> RegistryReader::payee() const
{
    QSqlQuery q = sql::run(m_db,
                           QStringLiteral("select ") + QString::fromLatin1(RequisiteColumns) +
                               QStringLiteral(" from RECVIZ where LPU = ? and TIPE = 0"),
                           {sql::text(m_scope.workingLpu)});
    if (!q.next())
        return std::nullopt;
    return requisitesOf(q);
}

// The payer is the TIPE 1 row under the working organisation whose NAME equals the insurer's name.
// The first such row wins, and none gives nullopt.
std::optional<Requisites> RegistryReader::payer(const QString& insurerName) const
{
    QSqlQuery q = sql::run(m_db,
                           QStringLiteral("select ") + QString::fromLatin1(RequisiteColumns) +
                               QStringLiteral(" from RECVIZ where LPU = ? and TIPE = 1 and NAME = ?"),
                           {sql::text(m_scope.workingLpu), sql::text(insurerName)});
    if (!q.next())
        return std::nullopt;
    return requisitesOf(q);
}

namespace {

// Admission and bed days count the movements at the case's own organisation.
constexpr const char* RegistryCaseColumns =
    "select p.LPU, p.INDEF, p.SERIA, p.NUMBER, p.OUT_PROF, p.NIB, p.SUR_NAME, p.FIRST_NAME,"
    " p.LAST_NAME, p.EFFECT, p.LPU_HOME, p.OUT_MES, p.KSG, p.OUT_DATE, p.SUMMA,"
    " (select min(m.DATE_IN) from PACMOV m where m.INDEF = p.INDEF and m.LPU = p.LPU),"
    " (select sum(m.KDFACT) from PACMOV m where m.INDEF = p.INDEF and m.LPU = p.LPU)"
    " from PACIENT p";

// Positions follow RegistryCaseColumns; the two subquery columns come last, 15 for admission and
// 16 for bed days.
RegistryCase registryCaseOf(const QSqlQuery& q)
{
    RegistryCase c;
    c.lpu = sql::textOf(q.value(0)).trimmed();
    c.indef = sql::keyOf(q.value(1));
    c.policySeries = sql::textOf(q.value(2)).trimmed();
    c.policyNumber = sql::textOf(q.value(3)).trimmed();
    c.profile = sql::textOf(q.value(4)).trimmed();
    c.historyNumber = sql::textOf(q.value(5)).trimmed();
    c.surname = sql::textOf(q.value(6)).trimmed();
    c.firstName = sql::textOf(q.value(7)).trimmed();
    c.patronymic = sql::textOf(q.value(8)).trimmed();
    c.effect = sql::intOf(q.value(9));
    c.attachmentLpu = sql::textOf(q.value(10)).trimmed();
    c.mes = sql::textOf(q.value(11)).trimmed();
    c.ksg = sql::textOf(q.value(12)).trimmed();
    c.discharge = sql::dateOf(q.value(13));
    c.sum = sql::moneyOf(q.value(14));
    c.admission = sql::dateOf(q.value(15));
    c.bedDays = sql::intOf(q.value(16));
    return c;
}

} // namespace

// Sorted by LPU, profile, discharge date and NIB, the order in which the list prints the cases.
std::vector<RegistryCase> RegistryReader::cases() const
{
    QSqlQuery q = sql::run(m_db,
                           QString::fromLatin1(RegistryCaseColumns) +
                               QStringLiteral(" where p.ACCOUNT = ? and p.AC_DATE = ?") + lpuCondition("p.LPU") +
                               QStringLiteral(" order by p.LPU, p.OUT_PROF, p.OUT_DATE, p.NIB"),
                           accountValues());
    std::vector<RegistryCase> out;
    while (q.next())
        out.push_back(registryCaseOf(q));
    return out;
}

// Prepares one statement and reruns it for each key, keeping the order of refs. A key with no
// matching case is dropped, so the result can be shorter than refs. The lookup is by INDEF and LPU
// alone, without the account or set condition.
std::vector<RegistryCase> RegistryReader::casesOf(const std::vector<CaseKey>& refs) const
{
    sql::Statement one(m_db, QString::fromLatin1(RegistryCaseColumns) +
                                 QStringLiteral(" where p.INDEF = ? and p.LPU = ?"));
    std::vector<RegistryCase> out;
    for (const CaseKey& r : refs) {
        QSqlQuery& q = one.run({r.indef, sql::text(r.lpu)});
        if (q.next())
            out.push_back(registryCaseOf(q));
    }
    return out;
}

// Reads every case of the account again and totals them in memory.
std::pair<Money, Money> RegistryReader::attachmentSums(const QStringList& lpus) const
{
    return taven::attachmentSums(cases(), lpus);
}

// A case with an empty attachment counts in neither total. Example with lpus [A]: cases attached
// to A (100), B (50) and to none (20) give (100, 50).
std::pair<Money, Money> attachmentSums(const std::vector<RegistryCase>& cases, const QStringList& lpus)
{
    Money attached, other;
    for (const RegistryCase& c : cases) {
        if (c.attachmentLpu.isEmpty())
            continue;
        (lpus.contains(c.attachmentLpu) ? attached : other) += c.sum;
    }
    return {attached, other};
}

// The inner join drops cases with no movements at their own organisation, so only organisations
// with at least one such movement appear. Their bed days are the sum over those movements.
std::vector<InvoiceOrganisation> RegistryReader::invoiceOrganisations(bool withRehabilitation) const
{
    // The organisations whose cases of the account have movements there, with
    // the bed days of those movements.
    QSqlQuery groups = sql::run(m_db,
                                QStringLiteral("select p.LPU, sum(m.KDFACT) from PACIENT p join PACMOV m"
                                               " on m.INDEF = p.INDEF and m.LPU = p.LPU"
                                               " where p.ACCOUNT = ? and p.AC_DATE = ?") +
                                    lpuCondition("p.LPU") + QStringLiteral(" group by p.LPU order by p.LPU"),
                                accountValues());
    std::vector<InvoiceOrganisation> out;
    while (groups.next()) {
        InvoiceOrganisation o;
        o.lpu = sql::textOf(groups.value(0)).trimmed();
        o.bedDays = sql::intOf(groups.value(1));
        out.push_back(o);
    }
    // The follow-up queries bind the account and this one code only, since every organisation in
    // the list already came from the set.
    const QVariantList key{m_scope.account.number, m_scope.account.date};
    for (InvoiceOrganisation& o : out) {
        const QVariantList values = key + QVariantList{sql::text(o.lpu)};
        // This counts every case of the organisation in the account, with or without movements.
        // sumAttachedElsewhere takes SUMMA where LPU_HOME differs from LPU. A null LPU_HOME makes
        // that comparison unknown in SQL, so such a case adds 0.
        QSqlQuery sums = sql::run(m_db,
                                  QStringLiteral("select count(*), sum(SUMMA),"
                                                 " sum(case when LPU_HOME <> LPU then SUMMA else 0 end)"
                                                 " from PACIENT where ACCOUNT = ? and AC_DATE = ? and LPU = ?"),
                                  values);
        if (sums.next()) {
            o.cases = sql::intOf(sums.value(0));
            o.sum = sql::moneyOf(sums.value(1));
            o.sumAttachedElsewhere = sql::moneyOf(sums.value(2));
        }
        // Level and short name keep 0 and empty when the code has no LPU_ALL row.
        QSqlQuery lpu = sql::run(m_db, QStringLiteral("select LPU_RANG, SHORTNAME from LPU_ALL where LPU = ?"),
                                 {sql::text(o.lpu)});
        if (lpu.next()) {
            o.level = sql::intOf(lpu.value(0));
            o.shortName = sql::textOf(lpu.value(1)).trimmed();
        }
        // Without rehabilitation the rehab fields keep their zero defaults.
        if (!withRehabilitation)
            continue;
        // Each case once, however many rehabilitation movements it has.
        QSqlQuery rehab = sql::run(
            m_db,
            QStringLiteral("select count(*), sum(p.SUMMA), sum((select sum(m.KDFACT) from PACMOV m"
                           " where m.INDEF = p.INDEF and m.LPU = p.LPU and m.MESL = ?))"
                           " from PACIENT p where p.ACCOUNT = ? and p.AC_DATE = ? and p.LPU = ?"
                           " and exists (select 1 from PACMOV m where m.INDEF = p.INDEF and m.LPU = p.LPU"
                           " and m.MESL = ?)"),
            QVariantList{QString::fromLatin1(RehabilitationMes)} + values +
                QVariantList{QString::fromLatin1(RehabilitationMes)});
        // The bindings above follow the placeholder order: the MES code for the inner sum, then
        // account number, date and organisation, then the MES code again for the exists test.
        if (rehab.next()) {
            o.rehabCases = sql::intOf(rehab.value(0));
            o.rehabSum = sql::moneyOf(rehab.value(1));
            o.rehabBedDays = sql::intOf(rehab.value(2));
        }
    }
    return out;
}

// Only cases joined to movements at their own organisation count. count(distinct INDEF) counts
// each case once, while sum(KDFACT) adds every movement. Rows with a null or empty LPU_HOME are
// excluded, so cases without attachment fall in neither total.
AttachmentFigures RegistryReader::attachmentFigures() const
{
    AttachmentFigures f;
    QSqlQuery q = sql::run(
        m_db,
        QStringLiteral("select p.LPU_HOME, count(distinct p.INDEF), sum(m.KDFACT) from PACIENT p join PACMOV m"
                       " on m.INDEF = p.INDEF and m.LPU = p.LPU where p.ACCOUNT = ? and p.AC_DATE = ?") +
            lpuCondition("p.LPU") +
            QStringLiteral(" and p.LPU_HOME is not null and p.LPU_HOME <> '' group by p.LPU_HOME"),
        accountValues());
    while (q.next()) {
        // Only an attachment equal to the working code counts as own; any other code, even another
        // member of the set, goes to the elsewhere totals.
        const bool own = sql::textOf(q.value(0)).trimmed() == m_scope.workingLpu;
        (own ? f.ownCases : f.elsewhereCases) += sql::intOf(q.value(1));
        (own ? f.ownBedDays : f.elsewhereBedDays) += sql::intOf(q.value(2));
    }
    return f;
}

// "first 1" takes the top row of the given order. Sorting by NIB or by surname picks the case
// printed first in the matching list layout, so the headings name that case's insurer.
int RegistryReader::firstCaseCompany(bool byHistoryNumber) const
{
    return sql::intOf(sql::scalar(m_db,
                                  QStringLiteral("select first 1 p.COMPANY from PACIENT p"
                                                 " where p.ACCOUNT = ? and p.AC_DATE = ?") +
                                      lpuCondition("p.LPU") +
                                      (byHistoryNumber ? QStringLiteral(" order by p.LPU, p.OUT_PROF, p.NIB")
                                                       : QStringLiteral(" order by p.LPU, p.OUT_PROF, p.SUR_NAME")),
                                  accountValues()));
}

} // namespace taven
