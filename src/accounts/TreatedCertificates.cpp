/*
 * Builds the tables of the four treated-patient certificates over the ticked accounts and the
 * working set's organisations, then writes the chosen one into the template. runTreatedCertificate
 * picks the table function by mode and holds one OutputSnapshot while it queries, so all of a
 * table's figures come from one moment. It then passes the ValueBlock to writeTreatedCertificate,
 * which keeps a single template sheet. The per-organisation tables share organisationBlocks, which
 * walks the accounts in the given order and places a fixed-height block for each account and
 * organisation. PersonJoined, AgeAtDischarge and setIn are SQL text spliced into the queries, with
 * every value bound in placeholder order.
 */
#include "accounts/TreatedCertificates.h"

#include "accounts/RegistryCells.h"
#include "accounts/RegistryData.h"
#include "data/Sql.h"
#include "platform/workbook/ReportTemplates.h"
#include "platform/workbook/ReportWorkbook.h"

#include <QDate>
#include <QSqlQuery>

namespace taven {

namespace {

// Turns the UTF-8 literals, the Cyrillic captions among them, into QString.
QString u(const char* s) { return QString::fromUtf8(s); }
using registry_cells::dmy;

// A person is the surname, first name, patronymic and birth date joined; a
// null part makes the whole text null, so such a case is no person.
const char* const PersonJoined = "p.SUR_NAME || p.FIRST_NAME || p.LAST_NAME || p.BDATE";
// The same join with spaces between the parts. As with PersonJoined, any null part makes the whole
// text null, and count(distinct ...) skips nulls.
const char* const PersonSpaced = "p.SUR_NAME || ' ' || p.FIRST_NAME || ' ' || p.LAST_NAME || ' ' || p.BDATE";

// Expects one bound value per code, supplied by withCodes in the same order. The callers skip
// their query when setCodes is empty.
QString setIn(const QStringList& setCodes) { return QStringLiteral("p.LPU in (") + sql::placeholders(setCodes.size()) + u(")"); }

// Appends the set codes after the given values, so those values must be the ones bound before
// setIn's placeholders. For example, {number, date} followed by codes A and B gives [number, date,
// A, B] for "ACCOUNT = ? and AC_DATE = ? and p.LPU in (?, ?)".
QVariantList withCodes(QVariantList values, const QStringList& codes)
{
    for (const QString& c : codes)
        values << sql::text(c);
    return values;
}

// Age in full years on the discharge date: a birthday on that date counts.
const char* const AgeAtDischarge =
    "(extract(year from p.OUT_DATE) - extract(year from p.BDATE)"
    " - iif(extract(month from p.OUT_DATE) * 100 + extract(day from p.OUT_DATE)"
    " < extract(month from p.BDATE) * 100 + extract(day from p.BDATE), 1, 0))";

// The distinct organisations of an account's cases within the set, ascending.
QStringList accountOrganisations(const QSqlDatabase& db, const QStringList& setCodes, const AccountKey& a)
{
    QStringList out;
    QSqlQuery q = sql::run(db,
                           u("select distinct p.LPU from PACIENT p where p.ACCOUNT = ? and p.AC_DATE = ? and ") +
                               setIn(setCodes) + u(" order by 1"),
                           withCodes({a.number, a.date}, setCodes));
    // Each distinct LPU appears once. An account with no case in the set gives an empty list.
    while (q.next())
        out << sql::textOf(q.value(0));
    return out;
}

// The rows of the per-organisation certificates: one block per account and
// organisation at a fixed spacing; an account without cases in the set
// still takes one block.
template <typename WriteBlock>
void organisationBlocks(const QSqlDatabase& db, const QStringList& setCodes, const std::vector<AccountKey>& accounts,
                        int spacing, WriteBlock write)
{
    // Rows start at 1 and advance by spacing per block. With spacing 4, an account with
    // organisations A and B writes at rows 1 and 5, a next account without cases leaves rows 9–12
    // blank, and the one after starts at 13.
    int row = 1;
    for (const AccountKey& a : accounts) {
        // An empty set skips the query, so every account then takes one empty block.
        const QStringList lpus = setCodes.isEmpty() ? QStringList() : accountOrganisations(db, setCodes, a);
        for (const QString& lpu : lpus) {
            write(row, a, lpu);
            row += spacing;
        }
        // Keeps the one-block-per-account layout even when the account has no organisation in the
        // set.
        if (lpus.isEmpty())
            row += spacing;
    }
}

} // namespace

// Numbers and dates are appended to values in account order, two per account, matching the
// placeholders of parts. An empty alias gives unqualified column names. With no accounts the
// condition matches nothing rather than everything.
TickedAccountsCondition tickedAccountsCondition(const std::vector<AccountKey>& accounts, const QString& alias)
{
    TickedAccountsCondition c;
    if (accounts.empty()) {
        c.sql = u("1 = 0");
        return c;
    }
    const QString prefix = alias.isEmpty() ? QString() : alias + u(".");
    QStringList parts;
    for (const AccountKey& a : accounts) {
        parts << u("(%1ACCOUNT = ? and %1AC_DATE = ?)").arg(prefix);
        c.values << a.number << a.date;
    }
    c.sql = u("(") + parts.join(u(" or ")) + u(")");
    return c;
}

// These are the four modes handled here; runTreatedCertificate returns false for any other.
bool isTreatedCertificate(RegistryFormMode mode)
{
    using M = RegistryFormMode;
    return mode == M::TreatedCount || mode == M::ElderlyCount || mode == M::AccountCertificate ||
           mode == M::TreatedPatients;
}

ValueBlock treatedCountTable(const QSqlDatabase& db, const QStringList& setCodes,
                             const std::vector<AccountKey>& accounts)
{
    // A fixed two-by-two block: the caption row and the one count row.
    ValueBlock t(2, 2);
    t.putRow(1, {u("Наименование"), u("Кол-во")});
    // Stays 0 when the set is empty, because the query is then not run.
    int count = 0;
    if (!setCodes.isEmpty()) {
        const TickedAccountsCondition ticked = tickedAccountsCondition(accounts, u("p"));
        // Counts distinct persons across all ticked accounts together. A person treated under two
        // accounts, or by two organisations, counts once. Cases with a null name part or birth
        // date are not counted.
        count = sql::intOf(sql::scalar(db,
                                       u("select count(distinct %1) from PACIENT p where ").arg(u(PersonJoined)) +
                                           setIn(setCodes) + u(" and ") + ticked.sql,
                                       withCodes({}, setCodes) + ticked.values));
    }
    t.putRow(2, {u("Количество уникальных пролеченных"), count});
    return t;
}

ValueBlock elderlyTable(const QSqlDatabase& db, const QStringList& setCodes, const std::vector<AccountKey>& accounts,
                        const PensionAges& ages)
{
    // One caption row plus one row per account, in the order given. An account without qualifying
    // cases still gets a row of zeros.
    ValueBlock t(int(accounts.size()) + 1, 6);
    t.putRow(1, {u("№ счёта"), u("Дата счёта"), u("Число законченных случаев"), u("Стоимость ОМС"),
                 u("Стоимость модерн"), u("К/Д")});
    // The ages are bound: other sexes compare with null and never qualify.
    const QString qualifies = u(" and p.ACCOUNT = ? and p.AC_DATE = ? and %1 >= case p.SEX when 1 then cast(? as integer)"
                                " when 2 then cast(? as integer) end")
                                  .arg(u(AgeAtDischarge));
    // Compares the age in full years with the bound pension age. Born 10.05.2000 and discharged
    // 09.05.2061 gives 61 − 1 = 60, since 509 < 510; discharged 10.05.2061 gives 61. SEX 1
    // compares with ages.men and SEX 2 with ages.women.
    const QString where = setIn(setCodes) + qualifies;
    for (std::size_t k = 0; k < accounts.size(); ++k) {
        const AccountKey& a = accounts[k];
        int cases = 0, bedDays = 0;
        Money summa, summaf;
        if (!setCodes.isEmpty()) {
            // Bound in placeholder order: the set codes, the account number and date, then the
            // men's and women's ages for the two casts.
            const QVariantList values =
                withCodes({}, setCodes) + QVariantList{a.number, a.date, ages.men, ages.women};
            QSqlQuery q = sql::run(db, u("select count(*), sum(p.SUMMA), sum(p.SUMMAF) from PACIENT p where ") + where,
                                   values);
            if (q.next()) {
                cases = sql::intOf(q.value(0));
                summa = sql::moneyOf(q.value(1));
                summaf = sql::moneyOf(q.value(2));
            }
            // Bed days come from a separate query that joins movements on INDEF and LPU. The case
            // count and sums are taken from PACIENT alone, so movements do not multiply them.
            bedDays = sql::intOf(sql::scalar(db,
                                             u("select sum(m.KDFACT) from PACIENT p join PACMOV m on m.INDEF = p.INDEF"
                                               " and m.LPU = p.LPU where ") +
                                                 where,
                                             values));
        }
        // Money goes in as double and the account number as text.
        t.putRow(int(k) + 2, {QString::number(a.number), dmy(a.date), cases, summa.toDouble(), summaf.toDouble(), bedDays});
    }
    return t;
}

ValueBlock accountSumsTable(const QSqlDatabase& db, const QStringList& setCodes,
                            const std::vector<AccountKey>& accounts)
{
    // Sized for four rows per account and organisation, with at least one row.
    ValueBlock t(std::max(1, int(accounts.size() * setCodes.size()) * 4), 9);
    // Every movement is a row, a case without movements one row of its own.
    sql::Statement sums(db, u("select sum(m.SUMMA), sum(m.ST1), sum(m.ST2), sum(m.ST9), sum(m.ST10), sum(m.ST14),"
                              " sum(m.ST16), count(*), count(distinct %1) from PACIENT p left join PACMOV m"
                              " on m.INDEF = p.INDEF and m.LPU = p.LPU"
                              " where p.ACCOUNT = ? and p.AC_DATE = ? and p.LPU = ?")
                                .arg(u(PersonJoined)));
    // Each block holds a caption row, the column titles, one row of values, and a blank fourth row
    // left by the spacing of 4.
    organisationBlocks(db, setCodes, accounts, 4, [&](int row, const AccountKey& a, const QString& lpu) {
        t.putRow(row, {u("ЛПУ:"), lpu, u("№ счёта"), QString::number(a.number), u("Дата счёта"), dmy(a.date)});
        t.putRow(row + 1, {u("Сумма"), u("Статья 1"), u("Статья 2"), u("Статья 9"), u("Статья 10"), u("Статья 14"),
                           u("Статья 16"), u("Кол-во случаев"), u("Кол-во пролеченных")});
        // One prepared statement is reused for every block, bound with the number, the date and
        // the LPU.
        QSqlQuery& q = sums.run({a.number, a.date, sql::text(lpu)});
        if (!q.next())
            return;
        // Columns 1–7 hold the seven money sums in select order, column 8 the joined row count,
        // and column 9 the distinct persons.
        for (int c = 0; c < 7; ++c)
            t.set(row + 2, c + 1, sql::moneyOf(q.value(c)).toDouble());
        t.set(row + 2, 8, double(sql::intOf(q.value(7))));
        t.set(row + 2, 9, double(sql::intOf(q.value(8))));
    });
    return t;
}

ValueBlock treatedPatientsTable(const QSqlDatabase& db, const QStringList& setCodes,
                                const std::vector<AccountKey>& accounts)
{
    // Same sizing as accountSumsTable, although each block writes one row, spaced 3 apart.
    ValueBlock t(std::max(1, int(accounts.size() * setCodes.size()) * 4), 12);
    sql::Statement sums(db, u("select sum(p.SUMMA), count(*), count(distinct %1) from PACIENT p"
                              " where p.ACCOUNT = ? and p.AC_DATE = ? and p.LPU = ?")
                                .arg(u(PersonSpaced)));
    organisationBlocks(db, setCodes, accounts, 3, [&](int row, const AccountKey& a, const QString& lpu) {
        QSqlQuery& q = sums.run({a.number, a.date, sql::text(lpu)});
        // When no row comes back, the sum is written from a null value and both counts as 0.
        const bool any = q.next();
        t.putRow(row, {u("ЛПУ:"), lpu, u("№ счёта"), QString::number(a.number), u("Дата счёта"), dmy(a.date), u("Сумма"),
                       CellValue::text(sql::moneyOf(any ? q.value(0) : QVariant()).toText()), u("Кол-во пролеченных"),
                       any ? sql::intOf(q.value(1)) : 0, u("Кол-во уникальных случаев"),
                       any ? sql::intOf(q.value(2)) : 0});
    });
    return t;
}

// Throws WorkbookError before any writing if the template lacks a second sheet.
void writeTreatedCertificate(ReportWorkbook& book, RegistryFormMode mode, const ValueBlock& table)
{
    book.openTemplate(QString::fromLatin1(kTreatedCertificateTemplate));
    Workbook& w = book.workbook();
    if (w.sheetCount() < 2)
        throw WorkbookError(u("В шаблоне %1 меньше двух листов").arg(QString::fromLatin1(kTreatedCertificateTemplate)));
    const bool counts = mode == RegistryFormMode::TreatedCount || mode == RegistryFormMode::ElderlyCount;
    // The counts stay on the first sheet, the sums on the second; the other goes.
    const int kept = counts ? 1 : 2;
    // The table is written before the other sheet is deleted. Once sheet 1 is deleted, the sums
    // sheet becomes sheet 1, so the active sheet is 1 in both cases.
    Worksheet& sheet = w.sheet(kept);
    sheet.setRange(1, 1, table);
    sheet.setBorders(CellRange{1, 1, table.rows(), table.columns()}, counts ? BorderLine::Thin : BorderLine::None);
    w.deleteSheet(counts ? 2 : 1);
    w.setActiveSheet(1);
}

} // namespace taven

#include "cost/CaseCostDispatcher.h"
#include "data/DM.h"
#include "data/OutputSnapshot.h"
#include "platform/ProgramState.h"
#include "platform/UserDialogs.h"

namespace taven {

// Returns false without building anything for a mode outside the four, or, after a warning, when
// no account is ticked.
bool runTreatedCertificate(TDM& dm, UserDialogs& dialogs, RegistryFormMode mode,
                           const std::vector<AccountKey>& accounts, const PensionAges& ages)
{
    if (!isTreatedCertificate(mode))
        return false;
    if (accounts.empty()) {
        dialogs.message(QString::fromUtf8(NoAccountTickedText), MessageKind::Warning);
        return false;
    }
    const QSqlDatabase db = dm.database();
    return showingFailures(dialogs, [&] {
        // The rows and the total row of one moment.
        const OutputSnapshot oneState(db);
        // The working set's organisation codes; an empty list leaves every count at zero.
        const QStringList set = dm.sets.BuildLpuFilters().codes;
        ValueBlock table(1, 1);
        // The default branch covers TreatedPatients, the only certificate mode left after the
        // isTreatedCertificate check.
        switch (mode) {
        case RegistryFormMode::TreatedCount: table = treatedCountTable(db, set, accounts); break;
        case RegistryFormMode::ElderlyCount: table = elderlyTable(db, set, accounts, ages); break;
        case RegistryFormMode::AccountCertificate: table = accountSumsTable(db, set, accounts); break;
        default: table = treatedPatientsTable(db, set, accounts); break;
        }
        ReportWorkbook book(state().ProgramDir, dialogs);
        writeTreatedCertificate(book, mode, table);
        book.show();
    });
}

} // namespace taven
