/*
 * Builds the certificate sheet of an account registry. readCertificateGroups runs one grouped
 * query over the account's cases within the working organisation's set. fillRegistryCertificate
 * lays the resulting groups out as a numbered table under the heading lines, with a total row at
 * the end. The reader supplies the account key and the organisation codes as bound values, so the
 * placeholders in the query text must stay in the order accountValues returns them. The whole
 * table is built in a ValueBlock and written with one setRange call; borders go on before that
 * write and the money format after it.
 */
#include "accounts/RegistryCertificates.h"

#include "accounts/RegistryCells.h"
#include "data/Sql.h"
#include "platform/workbook/Worksheet.h"

#include <QSqlQuery>

namespace taven {

using namespace registry_cells;

// The inner select yields one row per case, so count(*) counts each case once. Movement figures
// come from correlated subqueries rather than a join, so a case's SUMMA is never repeated per
// movement. Cases without attachment are grouped under an empty code through coalesce.
std::vector<CertificateGroup> readCertificateGroups(const RegistryReader& reader, CertificateKind kind)
{
    // Each case once; its days (and, for visits, its amount) from its
    // movements at its own organisation.
    const QString caseSum = kind == CertificateKind::Visits
                                ? QStringLiteral("(select sum(m.SUMMA) from PACMOV m where m.INDEF = p.INDEF"
                                                 " and m.LPU = p.LPU)")
                                : QStringLiteral("p.SUMMA");
    // Placeholders come in this order: ACCOUNT and AC_DATE, then one per code from lpuCondition.
    // This is the order accountValues binds them. SS is the sum of the movements' SUMMA at the
    // case's own LPU for visits, and the case's SUMMA otherwise. SSF is the case's SUMMAF in both
    // kinds.
    QSqlQuery q = sql::run(
        reader.database(),
        QStringLiteral("select HOME, count(*), sum(DAYS), sum(SS), sum(SSF) from (select coalesce(p.LPU_HOME, '')"
                       " as HOME, (select sum(m.KDFACT) from PACMOV m where m.INDEF = p.INDEF and m.LPU = p.LPU)"
                       " as DAYS, ") +
            caseSum +
            QStringLiteral(" as SS, p.SUMMAF as SSF from PACIENT p where p.ACCOUNT = ? and p.AC_DATE = ?") +
            reader.lpuCondition("p.LPU") + QStringLiteral(") group by HOME order by HOME"),
        reader.accountValues());
    std::vector<CertificateGroup> out;
    // The columns map by position onto CertificateGroup: trimmed code, cases, days, sum, federal
    // sum.
    while (q.next())
        out.push_back({sql::textOf(q.value(0)).trimmed(), sql::intOf(q.value(1)), sql::intOf(q.value(2)),
                       sql::moneyOf(q.value(3)), sql::moneyOf(q.value(4))});
    return out;
}

void fillRegistryCertificate(Worksheet& sheet, const std::vector<CertificateGroup>& groups,
                             const RegistryHeading& heading, CertificateKind kind, bool federal,
                             const RegistryProgress& progress)
{
    // The federal and overall columns appear only on bed-day certificates; with visits, `federal`
    // has no effect.
    const bool withFederal = federal && kind == CertificateKind::BedDays;
    const int n = static_cast<int>(groups.size());
    // Rows 1–4 hold the headings, row 6 the column header, rows 8 to 7+n the groups and row 8+n
    // the total. The block is n+12 rows high, so its last four rows stay empty. Example: with 3
    // groups the data is in rows 8–10, the total in row 11, and the block spans 15 rows.
    ValueBlock b(n + 12, 16);
    b.set(1, 1, u("Справка к реестру медицинских услуг"));
    b.set(2, 1, heading.lpuLine);
    b.set(3, 1, heading.insurerLine);
    b.set(4, 1, heading.periodLine);
    b.putRow(6, {u("№ п/п"), u("Код поликлиники по месту прикрепления"), u("Число пролеч. больных"),
                 kind == CertificateKind::Visits ? u("Число посещений") : u("Число к/дней"), u("Сумма по реестру")});
    if (withFederal) {
        b.set(6, 6, u("Сумма фед."));
        b.set(6, 7, u("Общая сумма"));
    }
    // The totals add up the groups as they are written rather than being read again, so the ИТОГО
    // row always equals the column sums above it.
    CertificateGroup total;
    int row = 8;
    for (const CertificateGroup& g : groups) {
        // row - 7 gives the ordinal 1, 2, … in column 1. The attachment code is written as a text
        // cell, not as a number.
        b.putRow(row, {row - 7, text(g.attachmentLpu), g.cases, g.days, moneyCell(g.sum)});
        if (withFederal) {
            b.set(row, 6, moneyCell(g.federalSum));
            b.set(row, 7, moneyCell(g.sum + g.federalSum));
        }
        total.cases += g.cases;
        total.days += g.days;
        total.sum += g.sum;
        total.federalSum += g.federalSum;
        // Progress is reported as groups done out of n, e.g. (1, 3) after row 8.
        if (progress)
            progress(row - 7, n);
        ++row;
    }
    b.putRow(row, {u("ИТОГО"), {}, total.cases, total.days, moneyCell(total.sum)});
    if (withFederal) {
        b.set(row, 6, moneyCell(total.federalSum));
        b.set(row, 7, moneyCell(total.sum + total.federalSum));
    }
    // Borders start at row 8, so they cover the group rows and the total but not the header in row
    // 6. With no groups the range is the total row alone.
    sheet.setBorders(CellRange::of(8, 1, row, withFederal ? 7 : 5), BorderLine::Thin);
    sheet.setRange(1, 1, b);
    // Only numeric cells get the format, so the text headers in row 6 are skipped. Columns 6 and 7
    // hold no numbers unless the federal columns were written.
    formatMoney(sheet, b, 1, {5, 6, 7});
}

} // namespace taven
