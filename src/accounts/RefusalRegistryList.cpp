/*
 * Builds the refusal registry list. readRefusalListInput takes the header and cases from
 * RegistryReader. It sorts the cases and adds each one's contract number, UKMP and admission from
 * PACIENT and PACMOV. fillRefusalRegistryList fills the caller's RegistryHeading first, then
 * writes the title, column heads, one row per case and the insurer total.
 */
#include "accounts/RefusalRegistryList.h"

#include "accounts/RegistryCells.h"
#include "data/Sql.h"
#include "platform/workbook/Worksheet.h"

#include <QSqlQuery>

#include <algorithm>

namespace taven {

using namespace registry_cells;

RefusalListInput readRefusalListInput(const RegistryReader& reader, int kind)
{
    RefusalListInput in;
    // Only the RegistryListHeader base of the input is assigned here, and the cases are filled
    // below.
    static_cast<RegistryListHeader&>(in) = readRegistryListHeader(reader, kind);
    std::vector<RegistryCase> cases = reader.cases();
    // The stable sort keeps the reader's order among cases with the same organisation and
    // discharge.
    std::stable_sort(cases.begin(), cases.end(), [](const RegistryCase& a, const RegistryCase& b) {
        return a.lpu != b.lpu ? a.lpu < b.lpu : a.discharge < b.discharge;
    });
    sql::Statement contract(reader.database(), QStringLiteral("select NDOG from PACIENT where INDEF = ? and LPU = ?"));
    sql::Statement ukmp(reader.database(),
                        QStringLiteral("select UKMP, min(DATE_IN) from PACMOV where INDEF = ? and LPU = ?"
                                       " group by UKMP"));
    for (RegistryCase& c : cases) {
        RefusalCase r;
        QSqlQuery& q = contract.run({c.indef, sql::text(c.lpu)});
        if (q.next())
            r.contract = sql::textOf(q.value(0)).trimmed();
        // The case's first UKMP group gives the UKMP and the admission.
        QSqlQuery& g = ukmp.run({c.indef, sql::text(c.lpu)});
        // The admission is cleared first, so a case with no PACMOV rows shows no admission rather
        // than the reader's.
        c.admission = QDate();
        if (g.next()) {
            r.ukmp = g.value(0).toDouble();
            c.admission = sql::dateOf(g.value(1));
        }
        r.base = std::move(c);
        in.cases.push_back(std::move(r));
    }
    return in;
}

void fillRefusalRegistryList(Worksheet& sheet, const RefusalListInput& in, RegistryHeading& h)
{
    // The heading fields and the zeroed totals are set even for an account without cases, before
    // the early return.
    h.insurerName = in.insurerName;
    h.periodLine = periodLine(in.accountRow);
    h.lpuLine = lpuLine(in.payee, in.workingLpu);
    const QString kindText = kindHeading(in.kind, h.insurerName, h.insurerLine);
    h.sumTotal = Money();
    h.bedDaysTotal = 0;
    if (in.cases.empty())
        return;

    const int n = static_cast<int>(in.cases.size());
    // Case a goes to row a + 7. Rows n + 8 and n + 9 stay empty, and row n + 10 holds the total.
    ValueBlock b(n + 10, 16);
    putRegistryListTitle(b, in.kind, in.account, h.lpuLine, h.insurerLine, h.periodLine, kindText);
    b.putRow(6, {u("№ п/п"), u("полис(паспорт)"), {}, u("№ договора"), u("N ист. болезни"), u("Ф.И.О."), u("Эффект"),
                 u("ЛПУ прикр."), u("ЛПУ леч."), u("Дата"), {}, u("УКМП"), u("КСГ"), u("Сумма к оплате")});
    b.putRow(7, {{}, u("Серия"), u("Номер"), {}, {}, {}, {}, {}, {}, u("поступл."), u("выписки"), {}, u("КСГ")});
    int a = 0;
    for (const RefusalCase& r : in.cases) {
        const RegistryCase& c = r.base;
        ++a;
        b.putRow(a + 7, {a, text(c.policySeries), text(c.policyNumber), text(r.contract), text(c.historyNumber),
                         text(fullName(c.surname, c.firstName, c.patronymic)), c.effect, text(c.attachmentLpu),
                         text(c.lpu), dateCell(c.admission), dateCell(c.discharge), r.ukmp, text(c.ksg),
                         moneyCell(c.sum)});
        h.sumTotal += c.sum;
    }
    b.set(n + 10, 1, u("Итого по страховой компании"));
    b.set(n + 10, 14, moneyCell(h.sumTotal));
    sheet.setRange(1, 1, b);
    formatMoney(sheet, b, 1, {14});
    // UKMP to two decimals: 0.85 is not 0.9.
    sheet.setNumberFormat(CellRange::of(8, 12, n + 7, 12), QString::fromLatin1(MoneyFormat));
    sheet.merge(CellRange::of(n + 10, 1, n + 10, 3));
    sheet.setBorders(CellRange::of(8, 1, n + 7, 14), BorderLine::Thin);
}

} // namespace taven
