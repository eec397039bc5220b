/*
 * Writes the two grouped registry lists onto a worksheet through BlockWriter, which holds rows in
 * a ValueBlock, sends them to the sheet a block at a time, and applies queued number formats and
 * merges only once their rows are written. layOut writes the seven heading rows and then walks the
 * cases in the order given. It closes a profile group when the discharge profile changes, and a
 * section when the treating organisation changes; each new section gets a copy of the heading with
 * its second row renamed. Each GroupedLayout supplies columns, captions and a per-case writer
 * whose Totals roll up from profile to organisation to insurer, and the final figures return in
 * the RegistryHeading.
 */
#include "accounts/RegistryGroupedList.h"

#include "accounts/RegistryCells.h"
#include "platform/workbook/Worksheet.h"

#include <algorithm>
#include <tuple>
#include <vector>

namespace taven {

namespace {

using namespace registry_cells;

// The width of the block and of the heading copied for each organisation section.
constexpr int Columns = 16;
// The rows layOut writes before the first case: the title, organisation, insurer, period and kind
// lines, then the two caption rows. Each section copies exactly these.
constexpr int HeadingRows = 7;

// Rows collected in a block and written a block at a time; formats and
// merges wait for their rows to be on the sheet.
class BlockWriter {
public:
    // A block size below 1 is taken as 1, so each later put flushes the row before it.
    BlockWriter(Worksheet& sheet, int blockSize) : m_sheet(sheet), m_block(std::max(blockSize, 1), Columns) {}

    // The sheet row of the next row put.
    int nextRow() const { return m_origin + m_used; }

    int put(std::initializer_list<CellValue> values) { return put(std::vector<CellValue>(values)); }
    // Flushes only when the block is full, so the returned sheet row stays in the buffer until the
    // next flush. Example with block size 3: rows 1 to 3 fill the block, and the fourth put writes
    // them to sheet rows 1–3 and lands at block row 1, sheet row 4.
    int put(const std::vector<CellValue>& values)
    {
        if (m_used == m_block.rows())
            flush();
        ++m_used;
        int column = 0;
        for (const CellValue& v : values)
            m_block.set(m_used, ++column, v);
        return m_origin + m_used - 1;
    }
    // Only for a row still in the unflushed block, since the block row is found by its offset from
    // m_origin; putTotal calls it right after its own put.
    void set(int sheetRow, int column, const CellValue& value)
    {
        m_block.set(sheetRow - m_origin + 1, column, value);
    }
    // Applied at the next flush, and only to a cell that holds a value by then, so a blank cell
    // keeps the sheet's format.
    void format(int sheetRow, int column, const char* code) { m_formats.emplace_back(sheetRow, column, code); }
    void merge(int sheetRow, int firstColumn, int lastColumn) { m_merges.emplace_back(sheetRow, firstColumn, lastColumn); }

    // Writes the used rows at m_origin, moves m_origin past them, then applies every queued format
    // and merge; an empty block still applies what is queued.
    void flush()
    {
        if (m_used > 0)
            m_sheet.setRange(m_origin, 1, m_block, m_used);
        m_origin += m_used;
        m_used = 0;
        m_block.clear();
        for (const auto& [row, column, code] : m_formats)
            if (!m_sheet.value(row, column).isEmpty())
                m_sheet.setNumberFormat(CellRange::single(row, column), QString::fromLatin1(code));
        m_formats.clear();
        for (const auto& [row, first, last] : m_merges)
            m_sheet.merge(CellRange::of(row, first, row, last));
        m_merges.clear();
    }
    // Rows written past the block (a pasted heading).
    void skip(int rows)
    {
        // Flushing first makes m_origin the true next row before it steps over the rows pasted
        // directly onto the sheet.
        flush();
        m_origin += rows;
    }

private:
    Worksheet& m_sheet;
    ValueBlock m_block;
    int m_origin = 1;
    int m_used = 0;
    // Before the flush, the sheet's cells hold no value to check or merge.
    std::vector<std::tuple<int, int, const char*>> m_formats;
    std::vector<std::tuple<int, int, int>> m_merges;
};

// Figures of one group; += folds a closed profile into its organisation, and an organisation into
// the insurer.
struct Totals {
    int bedDays = 0;
    int standards = 0;
    Money sum;
    Totals& operator+=(const Totals& o)
    {
        bedDays += o.bedDays;
        standards += o.standards;
        sum += o.sum;
        return *this;
    }
};

// What differs between the two lists.
struct GroupedLayout {
    int bedDaysColumn;
    int standardsColumn; // 0: none
    int moneyColumn;
    std::vector<CellValue> titles;
    std::vector<CellValue> subtitles;
    // Puts the case's rows and returns what they add to the totals.
    Totals (*putCase)(BlockWriter&, const GroupedCase&, int number);
};

// Writes one row per movement, or a single blank-movement row for a case with none. The case
// columns fill the first row only, while the amount repeats in column 16 on every row but counts
// once. Example: movements of 5 and 3 bed days with a sum of 1000.00 add 8 bed days and 1000.00.
Totals putHighTechCase(BlockWriter& w, const GroupedCase& c, int number)
{
    Totals t;
    t.sum = c.sum; // once per case, as the invoice bills it
    const RegistryMovement none;
    const std::size_t rows = std::max<std::size_t>(c.movements.size(), 1);
    for (std::size_t i = 0; i < rows; ++i) {
        const RegistryMovement& m = c.movements.empty() ? none : c.movements[i];
        const bool first = i == 0;
        const int row =
            w.put({first ? CellValue(number) : CellValue(), text(first ? c.policySeries : QString()),
                   text(first ? c.policyNumber : QString()), text(first ? c.contract : QString()),
                   text(first ? c.historyNumber : QString()),
                   text(first ? fullName(c.surname, c.firstName, c.patronymic) : QString()),
                   first ? CellValue(c.effect) : CellValue(), text(first ? c.attachmentLpu : QString()),
                   text(m.profile), dateCell(m.admission), dateCell(m.discharge), text(m.mkb), m.bedDays,
                   text(m.vmpKind), text(m.vmpMethod), moneyCell(c.sum)});
        w.format(row, 16, MoneyFormat);
        t.bedDays += m.bedDays;
    }
    return t;
}

// Column 11 holds the case sum on the first row and each movement's MES amount below it, and
// column 12 repeats the case sum from the second row on. Bed days and standards add up over all
// movements; the sum counts once.
Totals putBedDayTariffCase(BlockWriter& w, const GroupedCase& c, int number)
{
    Totals t;
    t.sum = c.sum; // the movements' own amounts are 0.00 for KSG cases
    const RegistryMovement none;
    const std::size_t rows = std::max<std::size_t>(c.movements.size(), 1);
    for (std::size_t i = 0; i < rows; ++i) {
        const RegistryMovement& m = c.movements.empty() ? none : c.movements[i];
        const bool first = i == 0;
        const int row = w.put({first ? CellValue(number) : CellValue(), text(first ? c.historyNumber : QString()),
                               text(first ? fullName(c.surname, c.firstName, c.patronymic) : QString()),
                               text(m.profile), dateCell(m.admission), dateCell(m.discharge), m.ukmp, m.bedDays,
                               m.standard, text(m.mes), moneyCell(first ? c.sum : m.mesAmount),
                               first ? CellValue() : moneyCell(c.sum)});
        w.format(row, 7, "0.000");
        w.format(row, 11, MoneyFormat);
        w.format(row, 12, MoneyFormat);
        if (!first) {
            w.format(row, 5, "dd.mm.yy");
            w.format(row, 6, "dd.mm.yy");
        }
        t.bedDays += m.bedDays;
        t.standards += m.standard;
    }
    return t;
}

// The label spans columns 1–4. Without totals the row carries the label only, so the profile line
// shows no figures, while the caller still folds the profile's amounts into the organisation.
void putTotal(BlockWriter& w, const GroupedLayout& layout, const char* label, const Totals* t)
{
    const int row = w.put({u(label)});
    w.merge(row, 1, 4);
    if (!t)
        return;
    w.set(row, layout.bedDaysColumn, t->bedDays);
    if (layout.standardsColumn)
        w.set(row, layout.standardsColumn, t->standards);
    w.set(row, layout.moneyColumn, moneyCell(t->sum));
    w.format(row, layout.moneyColumn, MoneyFormat);
}

// Lays the cases out; leaves the writer flushed after the insurer total.
void layOut(Worksheet& sheet, BlockWriter& w, const GroupedListInput& in, const GroupedLayout& layout,
            RegistryHeading& h, const QString& kindText, const RegistryProgress& progress)
{
    w.put({u("Реестр счетов")});
    w.put({h.lpuLine});
    w.put({h.insurerLine});
    w.put({h.periodLine});
    w.put({kindText});
    w.put(layout.titles);
    w.put(layout.subtitles);

    // Cases of the working organisation stay under the first heading. A case of any other code
    // opens a section, even when it is the first case.
    QString organisation = in.workingLpu;
    QString profile = in.cases.empty() ? QString() : in.cases.front().profile;
    Totals ofProfile, ofOrganisation, all;
    const int n = static_cast<int>(in.cases.size());
    int number = 0;
    for (const GroupedCase& c : in.cases) {
        // The open profile closes before its organisation, so its figures reach the organisation
        // total before that total is written.
        if (c.key.lpu != organisation) {
            putTotal(w, layout, "Итого по профилю", nullptr);
            ofOrganisation += ofProfile;
            ofProfile = {};
            putTotal(w, layout, "Итого по ЛПУ", &ofOrganisation);
            all += ofOrganisation;
            ofOrganisation = {};
            // Puts every pending row, format and merge on the sheet before the copy, and makes
            // nextRow the row right after them.
            w.flush();
            // The section opens with the heading again, naming its organisation.
            const int top = w.nextRow();
            sheet.copyRange(CellRange::of(1, 1, HeadingRows, Columns), top, 1);
            const auto name = in.shortNames.find(c.key.lpu);
            // Replaces the copied organisation line; an organisation with no short name shows only
            // its code.
            sheet.setValue(top + 1, 1,
                           CellValue(u("по лечению больных в учреждении: ") +
                                     (name == in.shortNames.end() ? QString() : name->second) + u(" (код ") +
                                     c.key.lpu + u(")")));
            w.skip(HeadingRows);
            organisation = c.key.lpu;
            profile = c.profile;
        } else if (c.profile != profile) {
            putTotal(w, layout, "Итого по профилю", nullptr);
            ofOrganisation += ofProfile;
            ofProfile = {};
            profile = c.profile;
        }
        // Case numbers run on across sections, and progress counts against all cases.
        ofProfile += layout.putCase(w, c, ++number);
        if (progress)
            progress(number, n);
    }
    // The last profile and organisation are still open here, and folding them in completes the
    // insurer figures and the heading's totals.
    ofOrganisation += ofProfile;
    all += ofOrganisation;
    h.sumTotal = all.sum;
    h.bedDaysTotal = all.bedDays;

    putTotal(w, layout, "Итого по профилю", nullptr);
    putTotal(w, layout, "Итого по ЛПУ", &ofOrganisation);
    putTotal(w, layout, "Итого по страховой компании", &all);
}

RegistryHeading headingOf(const GroupedListInput& in)
{
    RegistryHeading h;
    h.insurerName = in.insurerName;
    h.periodLine = periodLine(in.accountRow);
    h.lpuLine = lpuLine(in.payee, in.workingLpu);
    return h;
}

} // namespace

namespace {

// Assigns the header fields through the base-class slice, then reads short names for the
// organisation codes of these cases.
GroupedListInput groupedListInput(const RegistryReader& reader, int kind, std::vector<GroupedCase> cases)
{
    GroupedListInput in;
    static_cast<RegistryListHeader&>(in) = readRegistryListHeader(reader, kind);
    in.cases = std::move(cases);
    in.shortNames = readShortNames(reader, in.cases);
    return in;
}

} // namespace

GroupedListInput readHighTechListInput(const RegistryReader& reader, int kind, bool byHistoryNumber)
{
    return groupedListInput(reader, kind, readAccountGroupedCases(reader, byHistoryNumber));
}

GroupedListInput readBedDayTariffInput(const RegistryReader& reader, int kind, const std::vector<CaseKey>& refs)
{
    return groupedListInput(reader, kind, readSelectionGroupedCases(reader, refs));
}

RegistryHeading fillHighTechRegistryList(Worksheet& sheet, const GroupedListInput& in, int blockSize,
                                         const RegistryProgress& progress)
{
    RegistryHeading h = headingOf(in);
    // With no account row the type is 0, which matches no branch and leaves the insurer line and
    // kind text empty.
    const int type = in.accountRow ? in.accountRow->workStatus : 0;
    h.kind = type;
    QString kindText;
    if (type == 9 || type == 999) {
        h.insurerLine = insurerLine(h.insurerName);
        kindText = u("по застрахованным");
    } else if (type == 99 || type == 9999) {
        h.insurerLine = outOfRegionInsurerLine();
        kindText = u("по иногородним");
    }
    // Built on the first call: bed days go in column 13 and money in column 16, with no standards
    // column.
    static const GroupedLayout layout{
        13, 0, 16,
        {u("№ п/п"), u("полис(паспорт)"), {}, u("№ договора"), u("N ист. болезни"), u("Ф.И.О."), u("Эффект"),
         u("ЛПУ прикр."), u("Проф. койки"), u("Дата"), {}, u("МКБ 10"), u("Факт к/дней"), u("Код вида ВМП"),
         u("Метод"), u("Сумма к оплате")},
        {{}, u("Серия"), u("Номер"), {}, {}, {}, {}, {}, {}, u("поступл."), u("выписки"), {}, {}, {}, u("Код")},
        putHighTechCase};
    BlockWriter w(sheet, blockSize);
    layOut(sheet, w, in, layout, h, kindText, progress);
    // A blank row, then the signature lines under the insurer total.
    w.put({});
    const Requisites payee = in.payee.value_or(Requisites{});
    const int director = w.put({u("Руководитель"), {}, {}, payee.director});
    w.put({{}, {}, {}, {}, {}, {}, u("М.П.")});
    const int accountant = w.put({u("Главный бухгалтер"), {}, {}, payee.chiefAccountant});
    for (int row : {director, accountant}) {
        w.merge(row, 1, 3);
        w.merge(row, 4, 6);
    }
    // The last flush writes the signature rows and their merges; the deleted columns 17 and 18 are
    // ones this list never writes.
    w.flush();
    sheet.deleteColumns(17, 2);
    return h;
}

RegistryHeading fillBedDayTariffRegistry(Worksheet& sheet, const GroupedListInput& in, int blockSize,
                                         const RegistryProgress& progress)
{
    RegistryHeading h = headingOf(in);
    const QString kindText = kindHeading(in.kind, h.insurerName, h.insurerLine);
    // The totals use columns 8, 9 and 11; column 11 is where the first movement row shows the case
    // sum.
    static const GroupedLayout layout{
        8, 9, 11,
        {u("№ п/п"), u("N ист. болезни"), u("Ф.И.О."), u("Проф. койки"), u("Дата"), {}, u("УКМП"),
         u("Факт к-дней"), u("К/д тариф"), u("МЭС"), {}, u("Сумма к оплате")},
        {{}, {}, {}, {}, u("поступл."), u("выписки"), {}, {}, {}, u("Код")},
        putBedDayTariffCase};
    BlockWriter w(sheet, blockSize);
    layOut(sheet, w, in, layout, h, kindText, progress);
    w.flush();
    return h;
}

} // namespace taven
