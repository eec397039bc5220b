/*
 * Fills the plain registry list and the invoice of an account from inputs read through a
 * RegistryReader. Each fill function lays the sheet out in one ValueBlock sized from its row count
 * and writes it with a single setRange. It then applies money formats, merges and borders at fixed
 * offsets from the same counts, so a block size, its row arithmetic and its formatting calls must
 * change together. fillRegistryList returns a heading with the insurer sum total, and fillInvoice
 * reads the heading's insurer and period lines and recounts its bed-day total. Whether the invoice
 * splits by patient attachment is decided in readInvoiceInput, which then also reads the
 * attachment figures.
 */
#include "accounts/RegistrySheets.h"

#include "accounts/AccountTypes.h"
#include "accounts/RegistryCells.h"
#include "platform/Utility.h"
#include "platform/workbook/Worksheet.h"

#include <algorithm>

namespace taven {

namespace {

using namespace registry_cells;

// The codes that priced a case by its MES before KSG pricing took over.
bool isMesPricedCode(const QString& mes)
{
    static const QStringList codes{u("6850001"), u("6350001"), u("6350002"), u("6350003"),
                                   u("6350004"), u("6350005"), u("6780001"), u("8000001")};
    return codes.contains(mes);
}

// Kinds 1005, 1105 and 1002 always show the MES. Otherwise a case discharged on or after the
// cutoff shows its KSG, and an earlier or undated case shows the MES only for a listed code.
// Example: kind 1 before the cutoff with a listed code uses the MES column, and with any other
// code the KSG column.
bool showsMes(int kind, const RegistryCase& c)
{
    if (kind == 1005 || kind == 1105 || kind == 1002)
        return true;
    if (c.discharge.isValid() && c.discharge >= QDate(2016, 1, 1))
        return false;
    return isMesPricedCode(c.mes);
}

// Kinds 1005 and 1105 get no extended footer and never split the invoice.
bool isRefusalInsured(int kind) { return kind == 1005 || kind == 1105; }

} // namespace

// Rounds half to even at two places: 10.125 becomes 10.12 and 10.135 becomes 10.14.
Money registryMoney(Money amount) { return amount.roundedHalfToEven(2); }

// Braced in the header's member order: kind, account, working organisation, insurer name, account
// row, payee.
RegistryListHeader readRegistryListHeader(const RegistryReader& reader, int kind)
{
    return {kind, reader.scope().account, reader.scope().workingLpu, reader.companyName(), reader.account(),
            reader.payee()};
}

// Attachment sums are read only under extended rules; otherwise both totals keep their defaults.
RegistryListInput readRegistryListInput(const RegistryReader& reader, int kind, const ExtendedRegistryRules& rules)
{
    RegistryListInput in;
    static_cast<RegistryListHeader&>(in) = readRegistryListHeader(reader, kind);
    in.cases = reader.cases();
    in.extended = rules;
    if (rules.extended) {
        const auto [attached, other] = reader.attachmentSums(rules.attachmentLpus);
        in.attachedTotal = attached;
        in.otherTotal = other;
    }
    return in;
}

RegistryHeading fillRegistryList(Worksheet& sheet, const RegistryListInput& in, const RegistryProgress& progress)
{
    RegistryHeading h;
    h.insurerName = in.insurerName;
    h.periodLine = periodLine(in.accountRow);
    h.lpuLine = lpuLine(in.payee, in.workingLpu);
    // Kind 2 gets the out-of-region insurer line; every other kind names the insurer.
    h.insurerLine = in.kind == 2 ? outOfRegionInsurerLine() : insurerLine(h.insurerName);
    const QString kindText = in.kind == 2   ? u("по иногородним")
                             : in.kind == 7 ? u("по застрахованным (дополнительный)")
                                            : u("по застрахованным");
    // With no cases the sheet is left as it is, and the heading carries its lines and an untouched
    // sum.
    if (in.cases.empty())
        return h;

    const int n = static_cast<int>(in.cases.size());
    // The extended footer lines skip kinds 1005 and 1105, but the two extra block rows and their
    // merges follow the extended flag alone.
    const bool extendedFooter = in.extended.extended && !isRefusalInsured(in.kind);
    // Example with 3 cases: cases on rows 8–10, insurer total on 13, director on 14, M.P. on 15,
    // chief accountant on 16, extended lines on 17–18, so 16 or 18 rows.
    ValueBlock b(in.extended.extended ? n + 15 : n + 13, 16);
    putRegistryListTitle(b, in.kind, in.account, h.lpuLine, h.insurerLine, h.periodLine, kindText);
    b.putRow(6, {u("№ п/п"), u("полис(паспорт)"), {}, u("Профиль"), u("N ист. болезни"), u("Ф.И.О."), u("Эффект"),
                 u("ЛПУ прикр."), u("МЭС"), u("КСГ"), u("Дата"), {}, u("КД"), u("Сумма к оплате")});
    b.putRow(7, {{}, u("Серия"), u("Номер"), {}, {}, {}, {}, {}, {}, {}, u("поступл."), u("выписки")});
    // a is both the running number and the case's offset below the caption rows.
    int a = 0;
    for (const RegistryCase& c : in.cases) {
        ++a;
        // A case shows either its MES or its KSG, never both.
        const bool mes = showsMes(in.kind, c);
        const QString name = fullName(c.surname, c.firstName, c.patronymic);
        b.putRow(a + 7, {a, text(c.policySeries), text(c.policyNumber), text(c.profile), text(c.historyNumber),
                         text(name), c.effect, text(c.attachmentLpu), text(mes ? c.mes : QString()),
                         text(mes ? QString() : c.ksg), dateCell(c.admission), dateCell(c.discharge), c.bedDays,
                         moneyCell(c.sum)});
        // The insurer total adds the amounts as read, before any cell formatting.
        h.sumTotal += c.sum;
        if (progress)
            progress(a, n);
    }
    b.set(n + 10, 1, u("Итого по страховой компании:"));
    b.set(n + 10, 14, moneyCell(h.sumTotal));
    b.set(n + 11, 1, u("Руководитель"));
    b.set(n + 11, 4, in.payee ? in.payee->director : QString());
    b.set(n + 12, 7, u("М.П."));
    b.set(n + 13, 1, u("Главный бухгалтер"));
    b.set(n + 13, 4, in.payee ? in.payee->chiefAccountant : QString());
    if (extendedFooter) {
        // The line for the named organisation's own patients appears only when a name is set; the
        // other-organisations line always does.
        if (!in.extended.name.isEmpty()) {
            b.set(n + 14, 1, u("в том числе мед. помощь, оказанная пациентам прикрепленным к ГБУЗ ЮТГ \"") +
                                 in.extended.name + u("\""));
            b.set(n + 14, 14, moneyCell(in.attachedTotal));
        }
        b.set(n + 15, 1, u("в том числе мед. помощь, оказанная пациентам прикрепленным к прочим МО"));
        b.set(n + 15, 14, moneyCell(in.otherTotal));
    }

    // The text format goes on before the values, so the cells written into the formatted range
    // afterwards are taken as text.
    sheet.setColumnNumberFormat(2, 2, QStringLiteral("@"));
    sheet.setRange(1, 1, b);
    formatMoney(sheet, b, 1, {14});
    sheet.merge(CellRange::of(n + 10, 1, n + 10, 3));
    if (in.extended.extended) {
        sheet.merge(CellRange::of(n + 14, 1, n + 14, 7));
        sheet.merge(CellRange::of(n + 15, 1, n + 15, 7));
    }
    for (int row : {n + 11, n + 13}) {
        sheet.merge(CellRange::of(row, 1, row, 3));
        sheet.merge(CellRange::of(row, 4, row, 6));
    }
    // Borders cover the case rows only, 8 to n+7.
    sheet.setBorders(CellRange::of(8, 1, n + 7, 14), BorderLine::Thin);
    return h;
}

bool invoiceSplitsByAttachment(int kind, int accountType, bool extendedLpu)
{
    // Patients of other regions have no attachment here: splitting their
    // account would bill nothing.
    return extendedLpu && !isRefusalInsured(kind) && isInsuredAccountType(accountType);
}

// The account type is the account's work status, or 0 without an account. Types 3 and 5 ask for
// the rehabilitation figures, and attachment figures are read only for a split invoice.
InvoiceInput readInvoiceInput(const RegistryReader& reader, int kind, const RegistryHeading& heading,
                              bool extendedLpu)
{
    InvoiceInput in;
    in.kind = kind;
    const auto account = reader.account();
    in.accountType = account ? account->workStatus : 0;
    in.account = reader.scope().account;
    in.workingLpu = reader.scope().workingLpu;
    in.split = invoiceSplitsByAttachment(kind, in.accountType, extendedLpu);
    in.payee = reader.payee();
    in.payer = reader.payer(heading.insurerName);
    in.organisations = reader.invoiceOrganisations(in.accountType == 3 || in.accountType == 5);
    if (in.split)
        in.attachment = reader.attachmentFigures();
    return in;
}

// Rows 1–26 hold the titles, payee and payer requisites and the captions. Organisation rows start
// at 28: one per organisation, or two with the rehabilitation line for account types 3 and 5.
// heading.bedDaysTotal is reset and recounted from the organisations.
void fillInvoice(Worksheet& sheet, const InvoiceInput& in, RegistryHeading& heading)
{
    const int n = static_cast<int>(in.organisations.size());
    const bool rehab = in.accountType == 3 || in.accountType == 5;
    ValueBlock b(in.split ? 2 * n + 41 : 2 * n + 39, 16);
    const Requisites payee = in.payee.value_or(Requisites{});
    const Requisites payer = in.payer.value_or(Requisites{});

    QString title;
    QString row3a = heading.insurerLine;
    QString row3b;
    // Kinds with no case here clear the insurer line and leave the title empty, so the table title
    // is a lone ")".
    switch (in.kind) {
    case 1: title = u(" Стационар (застрахованные "); break;
    case 2:
        row3a = u("застрахованным за пределами ЮТГ");
        title = u(" Стационар (иногородние ");
        break;
    case 7: title = u(" Стационар (застрахованные (дополнительный) "); break;
    case 9:
    case 99:
    case 999: title = u(" Стационар ВМП (застрахованные "); break;
    case 1002:
        row3b = u("застрахованным за пределами ЮТГ");
        title = u(" Приемное отделение стационара (иногородние  ");
        break;
    case 1005: title = u(" Приемное отделение стационара (застрахованные  "); break;
    case 1105: title = u(" Приемное отделение стационара (застрахованные  ЗНО"); break;
    default: row3a.clear(); break;
    }
    const QString invoiceTitle = title.isEmpty() ? u(")") : title + heading.periodLine + u(")");

    b.set(1, 1, u("Счет"));
    b.set(2, 1, u("на оплату медицинских услуг, оказанных гражданам,"));
    b.putRow(3, {row3a, row3b});
    b.set(5, 1, u("№ ") + QString::number(in.account.number) + u("  от ") + dmy(in.account.date));
    b.putRow(7, {u("Наименование ЛПУ"), payee.name + u(" (код ") + in.workingLpu + u(")")});
    b.putRow(8, {u("Адрес "), payee.address});
    b.putRow(9, {u("Лицензия №"), text(payee.license), {}, u("Срок действия"),
                 u("с ") + dmy(payee.licenseBegin) + u(" по ") + dmy(payee.licenseEnd)});
    b.putRow(10, {u("ИНН"), text(payee.inn), {}, {}, u("КПП"), text(payee.kpp)});
    b.putRow(11, {u("№ р.счёта"), text(payee.account)});
    b.putRow(12, {u("Банк"), payee.bank});
    b.putRow(13, {u("БИК"), text(payee.bik)});
    b.putRow(14, {u("№ кор.счёта"), text(payee.correspondentAccount)});
    b.putRow(15, {u("№ лиц.счёта"), text(u(" ") + payee.personalAccount)});
    b.putRow(16, {u("EKC"), text(payee.ekc)});
    b.putRow(17, {u("Плательщик"), payer.name});
    b.putRow(18, {u("Адрес "), payer.address});
    b.putRow(19, {u("ИНН"), text(payer.inn), {}, {}, u("КПП"), text(payer.kpp)});
    b.putRow(20, {u("№ р.счёта"), text(payer.account)});
    b.putRow(21, {u("Банк"), payer.bank});
    b.putRow(22, {u("БИК"), text(payer.bik)});
    b.putRow(23, {u("№ кор.счёта"), text(payer.correspondentAccount)});
    b.set(24, 1, invoiceTitle);
    b.putRow(25, {u("Наименование медицинского учреждения (уровень)"), u("Объёмы медицинской помощи"), {},
                  u("Сумма (без НДС)")});
    b.putRow(26, {{}, u("Законченных случаев"), u("Койко-дней")});

    int k = 1;
    int totalCases = 0;
    Money totalSum, billed;
    int rehabCases = 0, rehabBedDays = 0;
    Money rehabSum;
    heading.bedDaysTotal = 0;
    for (const InvoiceOrganisation& o : in.organisations) {
        totalCases += o.cases;
        totalSum += o.sum;
        // A split invoice bills only the sum of patients attached elsewhere, while the case and
        // bed-day totals still count every patient.
        billed += in.split ? o.sumAttachedElsewhere : o.sum;
        const Money shown = in.split ? o.sumAttachedElsewhere : o.sum;
        // An organisation of an unknown level still gets its row, so the rows
        // add up to the total.
        const QString level = o.level >= 1 && o.level <= 3 ? u("  уровень ") + QString::number(o.level) : QString();
        b.putRow(27 + k, {o.shortName + u(" (") + o.lpu + level + u(")"), o.cases, o.bedDays, moneyCell(shown)});
        heading.bedDaysTotal += o.bedDays;
        if (rehab) {
            ++k;
            b.putRow(27 + k, {u(" в т.ч. медицинская реабилитация"), o.rehabCases, o.rehabBedDays,
                              moneyCell(o.rehabSum)});
            rehabCases += o.rehabCases;
            rehabBedDays += o.rehabBedDays;
            rehabSum += o.rehabSum;
        }
        ++k;
    }
    // The amount in words is rounded half to even first, as registryMoney does.
    const Money payable = in.split ? billed : totalSum;
    const QString words = SumInWords(registryMoney(payable));

    int lastBordered = 0;
    int wordsRow = 0;
    int directorRow = 0;
    if (!in.split) {
        // t is the last organisation row. Example: with 2 organisations and no rehabilitation, k
        // ends at 3, so t is 29, the total is on row 30, the words on 33 and the director on 36.
        const int t = 27 + (k - 1);
        b.putRow(t + 1, {u("ВСЕГО в рамках базовой программы ОМС"), totalCases, heading.bedDaysTotal,
                         moneyCell(totalSum)});
        lastBordered = t + 1;
        if (rehab) {
            b.putRow(t + 2, {u(" в т.ч. медицинская реабилитация"), rehabCases, rehabBedDays, moneyCell(rehabSum)});
            lastBordered = t + 2;
        }
        b.set(t + 4, 1, u("ВСЕГО сумма к оплате (сумма прописью)"));
        wordsRow = t + 5;
        directorRow = t + 8;
    } else {
        // The totals start after 2n rows, the room that two rows per organisation take, whether or
        // not rehabilitation lines were written. Example: with n=2 the totals fill rows 32–35, the
        // words go on 38, the director on 41 and the chief accountant on 44, inside the 45-row
        // block.
        const int t = 27 + 2 * n;
        b.putRow(t + 1, {u("ВСЕГО в рамках базовой программы ОМС"), totalCases, heading.bedDaysTotal,
                         moneyCell(billed)});
        b.putRow(t + 2, {u(" в т.ч. медицинская реабилитация"), rehabCases, rehabBedDays, moneyCell(rehabSum)});
        // After the organisation rows, however many there are.
        b.putRow(t + 3, {u("в т.ч. по подушевому нормативу финансирования с включением оплаты всех видов мед."),
                         in.attachment.ownCases, in.attachment.ownBedDays, moneyCell(Money())});
        b.putRow(t + 4, {u("в т. ч. мед. помощь, оказанная пациентам прикрепленным к прочим МО"),
                         in.attachment.elsewhereCases, in.attachment.elsewhereBedDays, moneyCell(billed)});
        // Borders end at the rehabilitation line; the two attachment lines below stay outside
        // them.
        lastBordered = t + 2;
        b.set(t + 6, 1, u("ВСЕГО сумма к оплате (сумма прописью)"));
        wordsRow = t + 7;
        directorRow = t + 10;
    }
    b.set(wordsRow, 1, words);
    b.putRow(directorRow, {u("Руководитель"), payee.director});
    b.set(directorRow + 1, 4, u("М.П."));
    b.putRow(directorRow + 3, {u("Главный бухгалтер"), payee.chiefAccountant});

    sheet.setRange(1, 1, b);
    formatMoney(sheet, b, 1, {4});
    sheet.merge(CellRange::of(wordsRow, 1, wordsRow, 5));
    // Borders run from row 28, always at least that one row, down to the last bordered total,
    // across columns 1–4.
    sheet.setBorders(CellRange::of(28, 1, std::max(28, lastBordered), 4), BorderLine::Thin);
    // The director, M.P. and chief accountant rows get columns 2–3 merged and left-aligned.
    for (int row = directorRow; row < directorRow + 4; ++row) {
        sheet.merge(CellRange::of(row, 2, row, 3));
        sheet.setAlignment(CellRange::of(row, 2, row, 3), HAlign::Left);
    }
    sheet.setAlignment(CellRange::single(directorRow + 1, 4), HAlign::Left);
    // Columns 10 to 16, into which this invoice writes nothing, are deleted last.
    sheet.deleteColumns(10, 7);
}

} // namespace taven
