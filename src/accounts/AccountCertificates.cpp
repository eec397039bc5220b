/*
 * Builds two certificates over the ticked accounts. The children certificate reads each account's
 * cases of the organisation set. It keeps those discharged before the 18th birthday, sums their
 * movements, and adds each case to its account's row and to the total row. It is then written into
 * a template from row 3. The profile certificate adds each working-organisation case's amount to
 * the profile of its latest movement and writes the totals to a new sheet. showingFailures wraps
 * either build, and runFirstCertificate picks which one to run.
 */
#include "accounts/AccountCertificates.h"

#include "accounts/RegistryCells.h"
#include "accounts/RegistryData.h"
#include "data/Sql.h"
#include "platform/workbook/ReportTemplates.h"
#include "platform/workbook/ReportWorkbook.h"

#include <QDate>
#include <QSqlQuery>

namespace taven {

namespace {

QString u(const char* s) { return QString::fromUtf8(s); }
using registry_cells::dmy;

// Adds every numeric field; the label is left untouched.
void add(ChildrenCertificateRow& to, const ChildrenCertificateRow& what)
{
    to.cases += what.cases;
    to.bedDays += what.bedDays;
    to.st1 += what.st1;
    to.st2 += what.st2;
    to.st9 += what.st9;
    to.st10 += what.st10;
    to.st14 += what.st14;
    to.summa += what.summa;
}

} // namespace

std::vector<ChildrenCertificateRow> readChildrenCertificate(const QSqlDatabase& db, const QStringList& setCodes,
                                                            const std::vector<AccountKey>& accounts)
{
    // One row per account, plus the total row at the back. With no set codes, the account rows
    // stay unlabelled and every row stays zero.
    std::vector<ChildrenCertificateRow> rows(accounts.size() + 1);
    rows.back().label = u("Итого");
    if (setCodes.isEmpty())
        return rows;
    // The day difference is only a coarse prefilter in SQL; the exact 18th-birthday test is done
    // below on the dates.
    const QString cases = QStringLiteral("select INDEF, LPU, BDATE, OUT_DATE from PACIENT"
                                         " where ACCOUNT = ? and AC_DATE = ? and LPU in (") +
                          sql::placeholders(setCodes.size()) +
                          QStringLiteral(") and OUT_DATE - BDATE < 6575");
    sql::Statement sums(db, QStringLiteral("select count(*), sum(KDFACT), sum(ST1), sum(ST2), sum(ST9), sum(ST10), sum(ST14),"
                                           " sum(SUMMA) from PACMOV where INDEF = ? and LPU = ?"));
    for (std::size_t k = 0; k < accounts.size(); ++k) {
        ChildrenCertificateRow& row = rows[k];
        row.label = u("№") + QString::number(accounts[k].number) + u(" от ") + dmy(accounts[k].date);
        // Binds in placeholder order: the account number, its date, then each set code.
        QVariantList values{accounts[k].number, accounts[k].date};
        for (const QString& c : setCodes)
            values << sql::text(c);
        QSqlQuery q = sql::run(db, cases, values);
        while (q.next()) {
            const QDate birth = sql::dateOf(q.value(2));
            const QDate out = sql::dateOf(q.value(3));
            // addMonths keeps to the target month's last day (29.02 -> 28.02).
            if (!birth.isValid() || !out.isValid() || out >= birth.addMonths(216))
                continue;
            ChildrenCertificateRow one;
            one.cases = 1;
            // The movement sums are prepared once and rerun per case with its INDEF and LPU.
            // Column 0, the count, is not read.
            QSqlQuery& m = sums.run({q.value(0), q.value(1)});
            if (m.next()) {
                one.bedDays = sql::intOf(m.value(1));
                one.st1 = sql::moneyOf(m.value(2));
                one.st2 = sql::moneyOf(m.value(3));
                one.st9 = sql::moneyOf(m.value(4));
                one.st10 = sql::moneyOf(m.value(5));
                one.st14 = sql::moneyOf(m.value(6));
                one.summa = sql::moneyOf(m.value(7));
            }
            add(row, one);
            add(rows.back(), one);
        }
    }
    return rows;
}

QString writeChildrenCertificate(ReportWorkbook& book, const std::vector<ChildrenCertificateRow>& rows)
{
    book.openTemplate(QString::fromUtf8(kChildrenCertificateTemplate));
    Worksheet& sheet = book.workbook().sheet(1);
    // Nine columns per row and putRow rows counted from 1, placed at A3. With two accounts plus
    // the total, the borders span rows 3 to 5.
    ValueBlock block(int(rows.size()), 9);
    for (int r = 0; r < int(rows.size()); ++r) {
        const ChildrenCertificateRow& x = rows[std::size_t(r)];
        block.putRow(r + 1, {x.label, x.cases, x.bedDays, x.st1.toDouble(), x.st2.toDouble(), x.st9.toDouble(),
                             x.st10.toDouble(), x.st14.toDouble(), x.summa.toDouble()});
    }
    sheet.setRange(3, 1, block);
    sheet.setBorders(CellRange{3, 1, int(rows.size()) + 2, 9}, BorderLine::Thin);
    return book.saveToTemp(QStringLiteral("ch_"));
}

const QStringList& certificateProfileCodes()
{
    // Built once on first call. The width pads with zeros, so 5 becomes "05" and 101 stays "101".
    static const QStringList codes = [] {
        QStringList c;
        auto range = [&c](int from, int to, int width) {
            for (int i = from; i <= to; ++i)
                c << QStringLiteral("%1").arg(i, width, 10, QLatin1Char('0'));
        };
        range(0, 8, 2);
        range(10, 33, 2);
        c << QStringLiteral("35") << QStringLiteral("40");
        range(51, 59, 2);
        range(61, 82, 2);
        c << QStringLiteral("85") << QStringLiteral("99");
        range(101, 170, 3);
        return c;
    }();
    return codes;
}

std::vector<std::optional<Money>> readProfileCertificate(const QSqlDatabase& db, const QString& workingLpu,
                                                         const std::vector<AccountKey>& accounts)
{
    const QStringList& codes = certificateProfileCodes();
    // One empty optional per code. A code stays empty until some case lands on it.
    std::vector<std::optional<Money>> totals(std::size_t(codes.size()));
    sql::Statement cases(db, QStringLiteral("select INDEF, SUMMA from PACIENT where ACCOUNT = ? and AC_DATE = ? and LPU = ?"));
    sql::Statement last(db, QStringLiteral("select PROF from PACMOV where INDEF = ? and LPU = ? and DATE_IN ="
                                           " (select max(DATE_IN) from PACMOV where INDEF = ? and LPU = ?)"));
    for (const AccountKey& a : accounts) {
        QSqlQuery& q = cases.run({a.number, a.date, sql::text(workingLpu)});
        while (q.next()) {
            QSqlQuery& m = last.run({q.value(0), sql::text(workingLpu), q.value(0), sql::text(workingLpu)});
            QString profile;
            bool found = false;
            // If several movements share the latest DATE_IN, the last row the query returns gives
            // the profile.
            while (m.next()) {
                profile = sql::textOf(m.value(0)).trimmed();
                found = true;
            }
            // The profile is compared after trimming. A case with no movement, or with a profile
            // outside the list, adds nothing.
            const qsizetype at = found ? codes.indexOf(profile) : -1;
            if (at >= 0)
                totals[std::size_t(at)] = totals[std::size_t(at)].value_or(Money()) + sql::moneyOf(q.value(1));
        }
    }
    return totals;
}

void writeProfileCertificate(ReportWorkbook& book, const std::vector<std::optional<Money>>& totals,
                             const std::vector<AccountKey>& accounts)
{
    book.openNew();
    Worksheet& sheet = book.workbook().sheet(1);
    sheet.setValue(1, 1, u("Профиль"));
    sheet.setValue(1, 2, u("Сумма"));
    const QStringList& codes = certificateProfileCodes();
    for (std::size_t i = 0; i < totals.size(); ++i) {
        if (!totals[i])
            continue;
        // Each code keeps its fixed row even when earlier codes are empty. The code is written as
        // a number, so "05" appears as 5.
        sheet.setValue(int(i) + 2, 1, codes[qsizetype(i)].toInt());
        sheet.setValue(int(i) + 2, 2, totals[i]->toDouble());
    }
    // With no accounts, the sheet keeps its default name.
    if (!accounts.empty())
        book.workbook().renameSheet(
            1, u("№ ") + QString::number(accounts.back().number) + u(" от ") + dmy(accounts.back().date));
}

} // namespace taven

#include "cost/CaseCostDispatcher.h"
#include "data/DM.h"
#include "data/OutputSnapshot.h"
#include "platform/ProgramState.h"
#include "platform/UserDialogs.h"

namespace taven {

// Only DataError and WorkbookError are caught and shown; any other exception passes through to the
// caller.
bool showingFailures(UserDialogs& dialogs, const std::function<void()>& work)
{
    try {
        work();
        return true;
    } catch (const DataError& e) {
        dialogs.message(QString::fromUtf8(e.what()), MessageKind::Error);
    } catch (const WorkbookError& e) {
        dialogs.message(QString::fromUtf8(e.what()), MessageKind::Error);
    }
    return false;
}

bool runFirstCertificate(TDM& dm, UserDialogs& dialogs, bool profileCertificate,
                         const std::vector<AccountKey>& accounts)
{
    // With nothing ticked, the user gets a warning and no workbook is opened.
    if (accounts.empty()) {
        dialogs.message(QString::fromUtf8(NoAccountTickedText), MessageKind::Warning);
        return false;
    }
    return showingFailures(dialogs, [&] {
        // The rows and the total row of one moment.
        const OutputSnapshot oneState(dm.database());
        ReportWorkbook book(state().ProgramDir, dialogs);
        if (profileCertificate) {
            writeProfileCertificate(book, readProfileCertificate(dm.database(), workingLpuCode(dm), accounts),
                                    accounts);
            // The profile workbook is saved here under the prefix prof_, while the children
            // workbook is saved inside writeChildrenCertificate. Both returned paths are ignored.
            book.saveToTemp(QStringLiteral("prof_"));
        } else {
            writeChildrenCertificate(book, readChildrenCertificate(dm.database(), dm.sets.BuildLpuFilters().codes,
                                                                   accounts));
        }
        // Both modes show the workbook after it has been saved.
        book.show();
    });
}

} // namespace taven
