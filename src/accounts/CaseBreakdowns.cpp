/*
 * Builds three report workbooks from the working organisation's cases in the ticked accounts.
 * runCaseBreakdown picks the breakdown by mode. The department and profile listing reads all
 * accounts in one query and writes one workbook, whose sheet is named after the account list. The
 * scheme and diagnosis breakdowns loop over the accounts, and for each one they read, write a
 * fresh workbook, save it under temp and show it. Every write function opens a new workbook, fills
 * sheet 1 from column 2 and puts captions in row 1; the per-account sheets also put the
 * organisation, account number and date in row 2.
 */
#include "accounts/CaseBreakdowns.h"

#include "accounts/RegistryCells.h"
#include "accounts/RegistryData.h"
#include "accounts/TreatedCertificates.h"
#include "data/Sql.h"
#include "platform/workbook/ReportWorkbook.h"

#include <QSqlQuery>

#include <map>
#include <tuple>

namespace taven {

namespace {

// Turns the UTF-8 literals, including the Cyrillic captions, into QString.
QString u(const char* s) { return QString::fromUtf8(s); }
using registry_cells::dmy;

// Row 1 and the account's identification in row 2 of the per-account sheets.
void identification(Worksheet& s, std::initializer_list<const char*> captions, const QString& lpu,
                    const AccountKey& a)
{
    // Column 1 stays empty, so with n captions they fill columns 2 to n+1: 5 captions reach column
    // 6 and 9 reach column 10.
    int c = 2;
    for (const char* caption : captions)
        s.setValue(1, c++, u(caption));
    s.setValue(2, 2, CellValue::text(lpu));
    s.setValue(2, 3, a.number);
    s.setValue(2, 4, CellValue::text(dmy(a.date)));
}

} // namespace

bool isCaseBreakdown(RegistryFormMode mode)
{
    using M = RegistryFormMode;
    // Only these three modes count as breakdowns; every other registry mode gives false.
    return mode == M::ProfileAnalysis || mode == M::SchemesCertificate || mode == M::MkbAndOperations;
}

QString accountListText(const std::vector<AccountKey>& accounts)
{
    // For accounts 12 and 15 this gives "12,15,0", and with no accounts it gives just "0".
    QString text;
    for (const AccountKey& a : accounts)
        text += QString::number(a.number) + u(",");
    return text + u("0");
}

std::vector<DepartmentProfileGroup> readDepartmentProfiles(const QSqlDatabase& db, const QString& workingLpu,
                                                           const std::vector<AccountKey>& accounts)
{
    // The ticked (number, date) pairs themselves, bound: a number alone may
    // recur in accounts of other dates.
    const TickedAccountsCondition ticked = tickedAccountsCondition(accounts, u("p"));
    // The correlated subquery sums KDFACT over all of the case's movements in the same
    // organisation. The inner join on PROF_ALL drops cases whose discharge profile has no row
    // there.
    QSqlQuery q = sql::run(db,
                           u("select p.OUT_OTDEL, p.OUT_PROF, pr.PROFNAME, p.SUMMA,"
                             " (select sum(m.KDFACT) from PACMOV m where m.INDEF = p.INDEF and m.LPU = p.LPU)"
                             " from PACIENT p join PROF_ALL pr on pr.PROF = p.OUT_PROF"
                             " where p.LPU = ? and p.OUT_OTDEL is not null and p.OUT_OTDEL <> '' and ") +
                               ticked.sql,
                           QVariantList{sql::text(workingLpu)} + ticked.values);
    // The map orders its keys by department, then profile code, then name, which gives the output
    // its order without a separate sort.
    std::map<std::tuple<QString, QString, QString>, DepartmentProfileGroup> groups;
    while (q.next()) {
        const QString department = sql::textOf(q.value(0)), profile = sql::textOf(q.value(1)),
                      name = sql::textOf(q.value(2));
        DepartmentProfileGroup& g = groups[{department, profile, name}];
        g.department = department;
        g.profile = profile;
        g.profileName = name;
        ++g.cases;
        // Column 4 is the per-case bed-day sum from the subquery and column 3 is the case's own
        // SUMMA.
        g.bedDays += sql::intOf(q.value(4));
        g.summa += sql::moneyOf(q.value(3));
    }
    std::vector<DepartmentProfileGroup> out;
    out.reserve(groups.size());
    // Moving the groups out is fine because the map is dropped on return.
    for (auto& [key, g] : groups)
        out.push_back(std::move(g));
    return out;
}

void writeDepartmentProfiles(ReportWorkbook& book, const std::vector<DepartmentProfileGroup>& groups,
                             const QString& sheetName)
{
    book.openNew();
    Worksheet& s = book.workbook().sheet(1);
    int c = 2;
    for (const char* caption : {"отделение", "код профиля", "название профиля", "кол-во случаев", "койко дни", "Сумма"})
        s.setValue(1, c++, u(caption));
    int row = 2;
    for (const DepartmentProfileGroup& g : groups) {
        s.setValue(row, 2, CellValue::text(g.department));
        s.setValue(row, 3, CellValue::text(g.profile));
        s.setValue(row, 4, CellValue::text(g.profileName));
        // Cases and bed days are written as text, and only the sum is written as a number.
        s.setValue(row, 5, CellValue::text(QString::number(g.cases)));
        s.setValue(row, 6, CellValue::text(QString::number(g.bedDays)));
        s.setValue(row, 7, g.summa.toDouble());
        ++row;
    }
    // A sheet name holds 31 characters at most.
    book.workbook().renameSheet(1, sheetName.left(31));
}

std::vector<SchemeCount> readSchemes(const QSqlDatabase& db, const QString& workingLpu, const AccountKey& account)
{
    // Counts PACMOV rows, not cases, for each non-empty scheme code of the one account, in
    // ascending code order.
    QSqlQuery q = sql::run(db,
                           u("select m.SH, count(*) from PACIENT p join PACMOV m on m.INDEF = p.INDEF and m.LPU = p.LPU"
                             " where p.ACCOUNT = ? and p.AC_DATE = ? and p.LPU = ? and m.SH is not null and m.SH <> ''"
                             " group by m.SH order by m.SH"),
                           {account.number, account.date, sql::text(workingLpu)});
    std::vector<SchemeCount> out;
    while (q.next())
        out.push_back({sql::textOf(q.value(0)), sql::intOf(q.value(1))});
    return out;
}

void writeSchemes(ReportWorkbook& book, const QString& workingLpu, const AccountKey& account,
                  const std::vector<SchemeCount>& schemes)
{
    book.openNew();
    Worksheet& s = book.workbook().sheet(1);
    identification(s, {"ЛПУ", "№ Счета", "Дата счета", "кол-во случаев", "Схемы"}, workingLpu, account);
    // Data starts at row 2, so the first scheme shares row 2 with the identification cells in
    // columns 2 to 4.
    int row = 2;
    for (const SchemeCount& x : schemes) {
        s.setValue(row, 5, x.movements);
        s.setValue(row, 6, CellValue::text(x.scheme));
        ++row;
    }
}

std::vector<MovementDiagnosisRow> readMovementDiagnoses(const QSqlDatabase& db, const QString& workingLpu,
                                                        const AccountKey& account)
{
    // The left joins keep movements that have no secondary diagnosis or operation. A movement with
    // 2 list diagnoses and 3 operations comes out as 6 rows, one for each pair.
    QSqlQuery q = sql::run(db,
                           u("select p.NIB, m.PROF, m.MKB, l.MKB, o.NOMK_ID, o.DATA_OPER"
                             " from PACIENT p join PACMOV m on m.INDEF = p.INDEF and m.LPU = p.LPU"
                             " left join MKB_LIST l on l.ID = m.MKB_LIST_ID"
                             " left join OPERLIST o on o.ID = m.OPER_LIST_ID"
                             " where p.ACCOUNT = ? and p.AC_DATE = ? and p.LPU = ?"
                             " order by p.NIB, m.DATE_IN, m.PK, l.MKB, o.DATA_OPER, o.NOMK_ID"),
                           {account.number, account.date, sql::text(workingLpu)});
    std::vector<MovementDiagnosisRow> out;
    while (q.next())
        out.push_back({sql::textOf(q.value(0)), sql::textOf(q.value(1)), sql::textOf(q.value(2)),
                       sql::textOf(q.value(3)), sql::textOf(q.value(4)), sql::dateOf(q.value(5))});
    return out;
}

void writeMovementDiagnoses(ReportWorkbook& book, const QString& workingLpu, const AccountKey& account,
                            const std::vector<MovementDiagnosisRow>& rows)
{
    book.openNew();
    Worksheet& s = book.workbook().sheet(1);
    identification(s,
                   {"ЛПУ", "№ Счета", "Дата счета", "№ Истории", "Профиль", "МКБ_осн", "МКБ_втор", "Операция",
                    "Дата операции"},
                   workingLpu, account);
    int row = 2;
    for (const MovementDiagnosisRow& r : rows) {
        int c = 5;
        // Writes the five text fields to columns 5 to 9 in this order, and the operation date goes
        // to column 10.
        for (const QString* text : {&r.nib, &r.profile, &r.mkb, &r.secondaryMkb, &r.operation})
            s.setValue(row, c++, CellValue::text(*text));
        s.setValue(row, 10,
                   CellValue::text(r.operationDate.isValid() ? r.operationDate.toString(u("dd.MM.yyyy")) : QString()));
        ++row;
    }
}

} // namespace taven

#include "cost/CaseCostDispatcher.h"
#include "data/DM.h"
#include "platform/ProgramState.h"
#include "platform/UserDialogs.h"

namespace taven {

void runCaseBreakdown(TDM& dm, UserDialogs& dialogs, RegistryFormMode mode, const std::vector<AccountKey>& accounts)
{
    const QSqlDatabase db = dm.database();
    const QString lpu = workingLpuCode(dm);
    // An exception thrown inside the lambda leaves the account loop, so no workbooks are built for
    // the remaining accounts.
    showingFailures(dialogs, [&] {
        if (mode == RegistryFormMode::ProfileAnalysis) {
            ReportWorkbook book(state().ProgramDir, dialogs);
            writeDepartmentProfiles(book, readDepartmentProfiles(db, lpu, accounts), accountListText(accounts));
            book.saveToTemp(QStringLiteral("otd_"));
            book.show();
            return;
        }
        for (const AccountKey& a : accounts) {
            // Each account gets its own workbook, because every write function opens a new one and
            // fills sheet 1.
            ReportWorkbook book(state().ProgramDir, dialogs);
            // For account 7 in scheme mode the prefix is "sh_7_", then dmy's date with its dots
            // removed, then "_"; the diagnosis breakdown uses "mkb_" instead.
            const QString prefix = (mode == RegistryFormMode::SchemesCertificate ? u("sh_") : u("mkb_")) +
                                   QString::number(a.number) + u("_") + dmy(a.date).remove(QLatin1Char('.')) +
                                   u("_");
            if (mode == RegistryFormMode::SchemesCertificate)
                writeSchemes(book, lpu, a, readSchemes(db, lpu, a));
            else
                writeMovementDiagnoses(book, lpu, a, readMovementDiagnoses(db, lpu, a));
            book.saveToTemp(prefix);
            book.show();
        }
    });
}

} // namespace taven

