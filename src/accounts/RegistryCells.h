#pragma once
// Cell values and heading lines shared by the registry workbook's sheets:
// money to the cent under "0.00", dates as dates, identifiers as text.

#include "accounts/RegistryData.h"
#include "platform/workbook/Worksheet.h"

#include <QDate>
#include <QString>

#include <initializer_list>

namespace taven {

namespace registry_cells {

inline constexpr const char* MoneyFormat = "0.00";

inline QString u(const char* s) { return QString::fromUtf8(s); }

inline QString dmy(const QDate& d) { return d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy")) : QString(); }

inline CellValue dateCell(const QDate& d) { return d.isValid() ? CellValue(d) : CellValue(); }

// To the cent, a half to the even neighbour.
inline CellValue moneyCell(Money m) { return CellValue(m.roundedHalfToEven(2).toDouble()); }

inline CellValue text(const QString& s) { return CellValue::text(s); }

inline QString fullName(const QString& surname, const QString& firstName, const QString& patronymic)
{
    return QStringList{surname, firstName, patronymic}.join(QLatin1Char(' '));
}

// "за период с ... по ..."; empty without the account row.
inline QString periodLine(const std::optional<RegistryAccountRow>& account)
{
    return account ? u("за период с ") + dmy(account->periodBegin) + u(" по ") + dmy(account->periodEnd) : QString();
}

// The working organisation's line; name and code empty without its requisites.
inline QString lpuLine(const std::optional<Requisites>& payee, const QString& workingLpu)
{
    return u("по лечению больных в учреждении: ") + (payee ? payee->name : QString()) + u(" (код ") +
           (payee ? workingLpu : QString()) + u(")");
}

inline QString insurerLine(const QString& insurerName)
{
    return u("застрахованных страховой компанией: ") + insurerName;
}
inline QString outOfRegionInsurerLine() { return u("застрахованных страховой компанией: за пределами ЮТГ "); }

// Rows 1 to 5 of a registry list: the title (with the account for the
// out-of-region kind 2), the organisation, insurer and period lines, the
// kind text.
inline void putRegistryListTitle(ValueBlock& b, int kind, const AccountKey& account, const QString& lpu,
                                 const QString& insurer, const QString& period, const QString& kindText)
{
    b.set(1, 1, kind == 2 ? u("Реестр счетов (счет № ") + QString::number(account.number) + u(" от ") +
                                dmy(account.date) + u(")")
                          : u("Реестр счетов"));
    b.set(2, 1, lpu);
    b.set(3, 1, insurer);
    b.set(4, 1, period);
    b.set(5, 1, kindText);
}

// The insurer line and kind text of kinds 1, 2, 3 and 7; any other kind
// keeps the insurer line and gets no kind text.
inline QString kindHeading(int kind, const QString& insurerName, QString& insurer)
{
    switch (kind) {
    case 1:
    case 3:
    case 7:
        insurer = insurerLine(insurerName);
        return kind == 7 ? u("по застрахованным (дополнительный)") : u("по застрахованным");
    case 2:
        insurer = outOfRegionInsurerLine();
        return u("по иногородним");
    default: return {};
    }
}

// Formats the money cells of a block written at (top, 1): every numeric cell
// in the given columns.
inline void formatMoney(Worksheet& sheet, const ValueBlock& block, int top, std::initializer_list<int> columns)
{
    for (int r = 1; r <= block.rows(); ++r)
        for (int c : columns)
            if (block.at(r, c).kind() == CellValue::Kind::Number)
                sheet.setNumberFormat(CellRange::single(top + r - 1, c), QString::fromLatin1(MoneyFormat));
}

} // namespace registry_cells

} // namespace taven
