// Writes the built-in report templates (.xlsx) into the folder given as the
// only argument. The build runs it and embeds the files in the program.

#include <xlsxwriter.h>

#include <cstdio>
#include <initializer_list>
#include <string>

namespace {

// Handles made once per workbook by makeFormats. They belong to that workbook and are used only
// until its workbook_close.
struct Formats {
    lxw_format* title;
    lxw_format* bold;
    lxw_format* header;
    lxw_format* text;
    lxw_format* money;
    lxw_format* plain;
};

// Every format uses Arial. plain is 10 pt; title is 12 pt bold; bold is 10 pt. header is 9 pt
// bold, wrapped, centred both ways, with a thin border. text is 10 pt with format "@"; money is 10
// pt with "0.00".
Formats makeFormats(lxw_workbook* wb)
{
    // Zero-initialised, so every handle is null until it is set below.
    Formats f{};
    f.plain = workbook_add_format(wb);
    format_set_font_name(f.plain, "Arial");
    format_set_font_size(f.plain, 10);

    f.title = workbook_add_format(wb);
    format_set_font_name(f.title, "Arial");
    format_set_font_size(f.title, 12);
    format_set_bold(f.title);

    f.bold = workbook_add_format(wb);
    format_set_font_name(f.bold, "Arial");
    format_set_font_size(f.bold, 10);
    format_set_bold(f.bold);

    f.header = workbook_add_format(wb);
    format_set_font_name(f.header, "Arial");
    format_set_font_size(f.header, 9);
    format_set_bold(f.header);
    format_set_text_wrap(f.header);
    format_set_align(f.header, LXW_ALIGN_CENTER);
    format_set_align(f.header, LXW_ALIGN_VERTICAL_CENTER);
    format_set_border(f.header, LXW_BORDER_THIN);

    f.text = workbook_add_format(wb);
    format_set_font_name(f.text, "Arial");
    format_set_font_size(f.text, 10);
    // "@" is the Text number format, so a value typed into such a cell stays text, leading zeros
    // included.
    format_set_num_format(f.text, "@");

    f.money = workbook_add_format(wb);
    format_set_font_name(f.money, "Arial");
    format_set_font_size(f.money, 10);
    format_set_num_format(f.money, "0.00");
    return f;
}

// Widths go from column A on, each column with the plain format. For example {5, 8, 14} makes A 5,
// B 8 and C 14 wide.
void columns(lxw_worksheet* ws, const Formats& f, std::initializer_list<double> widths)
{
    lxw_col_t c = 0;
    for (double w : widths) {
        worksheet_set_column(ws, c, c, w, f.plain);
        ++c;
    }
}

// first and last are zero-based and inclusive; the columns get the money format.
void moneyColumns(lxw_worksheet* ws, const Formats& f, lxw_col_t first, lxw_col_t last, double width)
{
    worksheet_set_column(ws, first, last, width, f.money);
}

// Texts of one header row from column A on; nullptr leaves a bordered blank.
void headerRow(lxw_worksheet* ws, const Formats& f, lxw_row_t row, std::initializer_list<const char*> texts)
{
    lxw_col_t c = 0;
    for (const char* t : texts) {
        // A null entry still gets the header format, so the border runs unbroken under a heading
        // that spans two columns.
        if (t)
            worksheet_write_string(ws, row, c, t, f.header);
        else
            worksheet_write_blank(ws, row, c, f.header);
        ++c;
    }
}

void landscape(lxw_worksheet* ws)
{
    worksheet_set_paper(ws, 9);
    worksheet_set_landscape(ws);
    // One page wide; 0 leaves the page count down the sheet to the content.
    worksheet_fit_to_pages(ws, 1, 0);
    // Margins in inches: left, right, top, bottom.
    worksheet_set_margins(ws, 0.4, 0.4, 0.5, 0.5);
}

void portrait(lxw_worksheet* ws)
{
    worksheet_set_paper(ws, 9);
    worksheet_fit_to_pages(ws, 1, 0);
    worksheet_set_margins(ws, 0.5, 0.4, 0.5, 0.5);
}

void titleRows(lxw_worksheet* ws, const Formats& f, lxw_row_t first, lxw_row_t last)
{
    // Rows are zero-based and last is inclusive, so (0, 4) gives row 1 the title format and rows 2
    // to 5 bold.
    worksheet_set_row(ws, first, LXW_DEF_ROW_HEIGHT, f.title);
    for (lxw_row_t r = first + 1; r <= last; ++r)
        worksheet_set_row(ws, r, LXW_DEF_ROW_HEIGHT, f.bold);
}

// Registry list: heading rows 1-5, column titles in rows 6 and 7, cases from row 8.
void registryList(lxw_workbook* wb, const Formats& f, const char* name)
{
    lxw_worksheet* ws = workbook_add_worksheet(wb, name);
    columns(ws, f, {5, 8, 14, 8, 10, 32, 7, 8, 9, 9, 11, 11, 6, 12, 4, 4});
    // This call comes after columns(), so it overrides B's plain format with text while keeping
    // the width of 8.
    worksheet_set_column(ws, 1, 1, 8, f.text);
    // N is the "Сумма к оплате" column, the last of the 14 headed ones; the widths also cover O
    // and P, which have no heading.
    moneyColumns(ws, f, 13, 13, 12);
    titleRows(ws, f, 0, 4);
    headerRow(ws, f, 5, {"№ п/п", "полис(паспорт)", nullptr, "Профиль", "N ист. болезни", "Ф.И.О.", "Эффект",
                         "ЛПУ прикр.", "МЭС", "КСГ", "Дата", nullptr, "КД", "Сумма к оплате"});
    headerRow(ws, f, 6, {nullptr, "Серия", "Номер", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                         "поступл.", "выписки", nullptr, nullptr});
    // A null format changes only the height of row 6; its cells keep the header format written
    // into them.
    worksheet_set_row(ws, 5, 26, nullptr);
    // Rows 6 and 7 print again at the top of every page.
    worksheet_repeat_rows(ws, 5, 6);
    landscape(ws);
}

// The out-of-region registry from 2009: the list's layout with a spare column
// at I and three after N, which the workbook drops before the list is built.
void outOfRegionList2009(lxw_workbook* wb, const Formats& f)
{
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Реестр");
    columns(ws, f, {5, 8, 14, 8, 10, 32, 7, 8, 4, 9, 9, 11, 11, 6, 12, 4, 4, 4});
    worksheet_set_column(ws, 1, 1, 8, f.text);
    moneyColumns(ws, f, 14, 14, 12);
    titleRows(ws, f, 0, 4);
    // No texts here, only bordered blank cells for rows 6 and 7 across all 18 columns.
    for (lxw_row_t row : {5, 6})
        for (lxw_col_t c = 0; c < 18; ++c)
            worksheet_write_blank(ws, row, c, f.header);
    worksheet_set_row(ws, 5, 26, nullptr);
    worksheet_repeat_rows(ws, 5, 6);
    landscape(ws);
}

// High-tech registry list: the grouped list of sixteen columns from row 6.
void highTechList(lxw_workbook* wb, const Formats& f)
{
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Реестр");
    columns(ws, f, {5, 8, 14, 10, 10, 30, 7, 8, 8, 11, 11, 8, 7, 9, 9, 12});
    worksheet_set_column(ws, 1, 1, 8, f.text);
    // The sum sits in P, the sixteenth column.
    moneyColumns(ws, f, 15, 15, 12);
    titleRows(ws, f, 0, 4);
    headerRow(ws, f, 5, {"№ п/п", "полис(паспорт)", nullptr, "№ договора", "N ист. болезни", "Ф.И.О.", "Эффект",
                         "ЛПУ прикр.", "Проф. койки", "Дата", nullptr, "МКБ 10", "Факт к/дней", "Код вида ВМП",
                         "Метод", "Сумма к оплате"});
    headerRow(ws, f, 6, {nullptr, "Серия", "Номер", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "поступл.",
                         "выписки", nullptr, nullptr, nullptr, "Код", nullptr});
    worksheet_set_row(ws, 5, 26, nullptr);
    worksheet_repeat_rows(ws, 5, 6);
    landscape(ws);
}

void invoice(lxw_workbook* wb, const Formats& f)
{
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Счет");
    columns(ws, f, {50, 16, 14, 16, 10, 14});
    // D holds "Сумма (без НДС)" in the heading of rows 25 and 26.
    moneyColumns(ws, f, 3, 3, 16);
    // Rows 1, 2, 5 and 24 are formatted for the program to fill; row 1 is 18 high.
    worksheet_set_row(ws, 0, 18, f.title);
    worksheet_set_row(ws, 1, LXW_DEF_ROW_HEIGHT, f.bold);
    worksheet_set_row(ws, 4, LXW_DEF_ROW_HEIGHT, f.bold);
    worksheet_set_row(ws, 23, LXW_DEF_ROW_HEIGHT, f.bold);
    headerRow(ws, f, 24, {"Наименование медицинского учреждения (уровень)", "Объёмы медицинской помощи", nullptr,
                          "Сумма (без НДС)"});
    headerRow(ws, f, 25, {nullptr, "Законченных случаев", "Койко-дней", nullptr});
    portrait(ws);
}

void certificate(lxw_workbook* wb, const Formats& f)
{
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Справка к реестру");
    columns(ws, f, {6, 18, 12, 12, 14, 14, 14});
    // E to G are money, overriding the plain format columns() gave them.
    moneyColumns(ws, f, 4, 6, 14);
    titleRows(ws, f, 0, 3);
    // Row 6 is 40 high for the wrapped two-line headings.
    worksheet_set_row(ws, 5, 40, nullptr);
    headerRow(ws, f, 5, {"№ п/п", "Код поликлиники по месту прикрепления", "Число пролеч. больных", "Число к/дней",
                         "Сумма по реестру"});
    portrait(ws);
}

// Out-of-region annex; the 2009 layout begins at row 3, under the two
// marks of rows 1 and 2.
void annex(lxw_workbook* wb, const Formats& f, bool layout2009, const char* name = "Приложение")
{
    lxw_worksheet* ws = workbook_add_worksheet(wb, name);
    columns(ws, f, {5, 8, 10, 30, 20, 8, 35, 11, 5, 8, 11, 11, 14, 10});
    // The 2009 layout moves everything down two rows: title rows 3 to 6 and headings at 8 and 9,
    // against 1 to 4 and 6 and 7.
    const lxw_row_t top = layout2009 ? 2 : 0;
    if (layout2009) {
        // Both marks go in column M (index 12).
        worksheet_write_string(ws, 0, 12, "Конфиденциально", f.bold);
        worksheet_write_string(ws, 1, 12, "Экз. №", f.plain);
    }
    titleRows(ws, f, top, top + 3);
    headerRow(ws, f, top + 5, {"№ п/п", "Паспорт", nullptr, "ФИО / ФИО представителей", "СМО", "Код терр",
                               "Адрес регистрации гражданина", "Дата рождения", "Пол", "Вид мед. помощи",
                               "Дата начала лечения", "Дата окончания лечения", "Код МКБ", "Признак особый случай"});
    worksheet_set_row(ws, top + 5, 26, nullptr);
    headerRow(ws, f, top + 6, {nullptr, "серия", "номер", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                               nullptr, nullptr, nullptr, nullptr, nullptr});
    landscape(ws);
}

void mesTariffs(lxw_workbook* wb, const Formats& f)
{
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Тарифы");
    columns(ws, f, {10, 40, 20, 9, 9});
    // F to L are money: the six cost parts and "Тариф, всего".
    moneyColumns(ws, f, 5, 11, 13);
    worksheet_set_row(ws, 1, LXW_DEF_ROW_HEIGHT, f.title);
    worksheet_set_row(ws, 2, LXW_DEF_ROW_HEIGHT, f.bold);
    worksheet_set_row(ws, 3, LXW_DEF_ROW_HEIGHT, f.bold);
    headerRow(ws, f, 4, {"Код МЭС", "Нозология", "Шифр МКБ", "Стандарт в днях", "Группа курации",
                         "Тариф в части затрат на:", nullptr, nullptr, nullptr, nullptr, nullptr, "Тариф, всего"});
    headerRow(ws, f, 5, {nullptr, nullptr, nullptr, nullptr, nullptr, "Заработную плату",
                         "Начисления на заработную плату", "Продукты питания",
                         "Увеличение стоимости материальных запасов в части медикаментов, перевяз средстви мед. "
                         "инструментария",
                         "Увеличение стоимости материальных запасов в части мягкого инвентаря и обмундирования",
                         "Содержание", nullptr});
    // Row 6 is 60 high so the long wrapped cost headings fit.
    worksheet_set_row(ws, 5, 60, nullptr);
    landscape(ws);
}

void bedDayCosts(lxw_workbook* wb, const Formats& f)
{
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Профили");
    columns(ws, f, {30, 8, 12, 12, 12, 12, 12, 12});
    // Title rows 1 to 3, then two empty rows before the headings in row 6.
    titleRows(ws, f, 0, 2);
    headerRow(ws, f, 5, {"Профиль", "Группа курации", "Заработная плата", "Начисления на заработную плату",
                         "Продукты питания", "Медикаменты", "Мягкий инвентарь", "Всего"});
    landscape(ws);
}

void sumsByProfile(lxw_workbook* wb, const Formats& f)
{
    lxw_worksheet* ws = workbook_add_worksheet(wb, "По профилям");
    columns(ws, f, {7, 35, 9, 10, 9, 13, 12, 12, 12, 12, 12, 9, 9, 12, 12, 12, 12});
    headerRow(ws, f, 0, {"Код", "Профиль", "Кол-во случаев", "Кол-во историй болезни ", "Сумма к/д", "Сумма",
                         "211", "213", "340 (в части продуктов питания)", "340 (в части медикаментов)",
                         "310 (в части мягкого инвентаря)", "Среднее УКЛ", "Среднее кол-во к/д", "Средняя сумма",
                         "Средняя стоимость 1 чел-ка", "Средняя стоимость 1 к/д",
                         "Средняя стоимость 1 к/д без 211,213"});
    // Freezes row 1, so the headings stay in view while scrolling.
    worksheet_freeze_panes(ws, 1, 0);
    landscape(ws);
}

void sumsByDischarge(lxw_workbook* wb, const Formats& f)
{
    lxw_worksheet* ws = workbook_add_worksheet(wb, "По выписным");
    columns(ws, f, {7, 35, 9, 9, 13, 12, 12, 12, 12, 12, 10, 10, 9, 12});
    headerRow(ws, f, 0, {"Код", "Профиль", "Кол-во случаев", "Сумма к/д", "Сумма", "211", "213",
                         "340 (в части продуктов питания)", "340 (в части медикаментов)",
                         "310 (в части мягкого инвентаря)", "Среднее УКЛ (по всему )",
                         "Среднее УКЛ (по выписному )", "Среднее кол-во к/д", "Средняя сумма"});
    worksheet_freeze_panes(ws, 1, 0);
    landscape(ws);
}

void gridData(lxw_workbook* wb, const Formats& f)
{
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Данные");
    worksheet_set_row(ws, 0, LXW_DEF_ROW_HEIGHT, f.bold);
    worksheet_freeze_panes(ws, 1, 0);
    landscape(ws);
}

void bedDayRegistry(lxw_workbook* wb, const Formats& f)
{
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Реестр");
    columns(ws, f, {5, 10, 32, 8, 11, 11, 8, 8, 8, 10, 12, 12});
    moneyColumns(ws, f, 10, 11, 12);
    titleRows(ws, f, 0, 4);
    headerRow(ws, f, 5, {"№ п/п", "N ист. болезни", "Ф.И.О.", "Проф. койки", "Дата", nullptr, "УКМП",
                         "Факт к-дней", "К/д тариф", "МЭС", nullptr, "Сумма к оплате"});
    headerRow(ws, f, 6, {nullptr, nullptr, nullptr, nullptr, "поступл.", "выписки", nullptr, nullptr, nullptr,
                         "Код", nullptr, nullptr});
    worksheet_set_row(ws, 5, 26, nullptr);
    worksheet_repeat_rows(ws, 5, 6);
    landscape(ws);
}

void deathRegister(lxw_workbook* wb, const Formats& f)
{
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Лист1");
    columns(ws, f, {6, 18, 14, 16, 12, 10, 14, 12, 10});
    titleRows(ws, f, 0, 2);
    worksheet_set_row(ws, 4, 26, nullptr);
    headerRow(ws, f, 4, {"№ п/п", "Фамилия", "Имя", "Отчество", "Дата рождения", "Серия полиса", "Номер полиса",
                         "Дата выписки", "Диагноз"});
    worksheet_repeat_rows(ws, 4, 4);
    landscape(ws);
}

void childrenCertificate(lxw_workbook* wb, const Formats& f)
{
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Лист1");
    columns(ws, f, {24, 10, 11});
    moneyColumns(ws, f, 3, 8, 15);
    // A format of this sheet only, centred, for the merged title across A1:I1.
    lxw_format* title = workbook_add_format(wb);
    format_set_font_name(title, "Arial");
    format_set_font_size(title, 12);
    format_set_bold(title);
    format_set_align(title, LXW_ALIGN_CENTER);
    worksheet_merge_range(ws, 0, 0, 0, 8, "Справка о медицинских услугах, оказанных детям в возрасте 0-17 лет",
                          title);
    headerRow(ws, f, 1, {"№ и дата счета", "Кол-во случаев", "Проведено кд", "Заработная плата",
                         "Начисления на выплаты по оплате труда", "Продукты питания",
                         "Медикаменты, перевязочные средства и мед. инструментарий ", "Мягкий инвентарь",
                         "Сумма всего, руб."});
    worksheet_set_row(ws, 1, 52, nullptr);
    landscape(ws);
}

// The certificates of treated patients: the table goes from A1 of the first
// sheet (counts) or of the second (sums by organisation), so two plain sheets.
void treatedCertificates(lxw_workbook* wb, const Formats& f)
{
    // Two sheets alike in widths and page setup, so both tables have the same look from A1.
    for (const char* name : {"Лист1", "Лист2"}) {
        lxw_worksheet* ws = workbook_add_worksheet(wb, name);
        columns(ws, f, {34, 14, 16, 16, 16, 12, 12, 12, 16, 10, 22, 10});
        portrait(ws);
    }
}

// The cost certificate of one case: the case's cells are filled by the
// program (A11, C12, F12, E13, R9, B24, S22, B29, R29); the labels beside them.
void caseCost(lxw_workbook* wb, const Formats& f)
{
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Справка");
    // A is 14, B to P are 7, Q is 16, R is 14 and S is 12 wide.
    worksheet_set_column(ws, 0, 0, 14, f.plain);
    worksheet_set_column(ws, 1, 15, 7, f.plain);
    worksheet_set_column(ws, 16, 16, 16, f.plain);
    worksheet_set_column(ws, 17, 17, 14, f.plain);
    worksheet_set_column(ws, 18, 18, 12, f.plain);
    lxw_format* title = workbook_add_format(wb);
    format_set_font_name(title, "Arial");
    format_set_font_size(title, 12);
    format_set_bold(title);
    format_set_align(title, LXW_ALIGN_CENTER);
    // The title merges A2:S2.
    worksheet_merge_range(ws, 1, 0, 1, 18, "Справка о стоимости лечения пациента", title);
    lxw_format* right = workbook_add_format(wb);
    format_set_font_name(right, "Arial");
    format_set_font_size(right, 10);
    format_set_align(right, LXW_ALIGN_RIGHT);
    lxw_format* value = workbook_add_format(wb);
    format_set_font_name(value, "Arial");
    format_set_font_size(value, 10);
    format_set_bold(value);
    lxw_format* sum = workbook_add_format(wb);
    format_set_font_name(sum, "Arial");
    format_set_font_size(sum, 10);
    format_set_bold(sum);
    format_set_num_format(sum, "0.00");
    // Each label sits beside a blank that carries the value format, so the program's value comes
    // out bold. For example the zero-based (8, 17) blank here is R9.
    worksheet_write_string(ws, 8, 16, "Дата рождения:", right);
    worksheet_write_blank(ws, 8, 17, value);
    worksheet_write_string(ws, 9, 0, "№ истории болезни", f.plain);
    worksheet_write_blank(ws, 10, 0, value);
    worksheet_write_string(ws, 11, 0, "Лечение: с", f.plain);
    worksheet_write_blank(ws, 11, 2, value);
    worksheet_write_string(ws, 11, 4, "по", right);
    worksheet_write_blank(ws, 11, 5, value);
    worksheet_merge_range(ws, 12, 0, 12, 3, "Медицинская организация (код):", f.plain);
    worksheet_write_blank(ws, 12, 4, value);
    worksheet_write_string(ws, 21, 17, "Дата справки:", right);
    worksheet_write_blank(ws, 21, 18, value);
    worksheet_write_string(ws, 23, 0, "Пациент:", f.plain);
    worksheet_write_blank(ws, 23, 1, value);
    worksheet_write_string(ws, 28, 0, "Вид помощи:", f.plain);
    worksheet_write_string(ws, 28, 16, "Стоимость, руб.:", right);
    // R29 gets the bold "0.00" format for the cost.
    worksheet_write_blank(ws, 28, 17, sum);
    landscape(ws);
}

template <typename Build>
bool write(const std::string& dir, const char* file, Build build)
{
    const std::string path = dir + "/" + file;
    lxw_workbook_options options{};
    // With constant memory off, the library keeps every row until close. That lets a row's height
    // be set after later rows are written, as registryList does for row 6 after writing row 7.
    options.constant_memory = LXW_FALSE;
    lxw_workbook* wb = workbook_new_opt(path.c_str(), &options);
    if (!wb) {
        std::fprintf(stderr, "cannot create %s\n", path.c_str());
        return false;
    }
    lxw_doc_properties props{};
    // The field is a char*, and the library only reads the text.
    props.title = const_cast<char*>("Шаблон отчета");
    workbook_set_properties(wb, &props);
    const Formats f = makeFormats(wb);
    // Every builder adds its sheets in call order, and that order is the sheet order of the file.
    build(wb, f);
    // Close writes the file and frees the workbook with its formats. Nothing uses f after this.
    const lxw_error err = workbook_close(wb);
    if (err != LXW_NO_ERROR) {
        std::fprintf(stderr, "cannot write %s: %s\n", path.c_str(), lxw_strerror(err));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    // Exit code 2 for a wrong call, 1 when any template fails, 0 when all are written.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    bool ok = true;
    // &= carries on after a failure, so every template is still attempted and a single failure
    // makes the result 1.
    ok &= write(dir, "reportsi.xlsx", [](lxw_workbook* wb, const Formats& f) {
        registryList(wb, f, "Реестр");
        invoice(wb, f);
        certificate(wb, f);
        annex(wb, f, false);
        mesTariffs(wb, f);
        gridData(wb, f);
    });
    ok &= write(dir, "tarifs.xlsx", [](lxw_workbook* wb, const Formats& f) {
        mesTariffs(wb, f);
        bedDayCosts(wb, f);
        sumsByProfile(wb, f);
        sumsByDischarge(wb, f);
    });
    // A single sheet.
    ok &= write(dir, "reportsi_2.xlsx", [](lxw_workbook* wb, const Formats& f) { bedDayRegistry(wb, f); });
    ok &= write(dir, "reportsi_o.xlsx", [](lxw_workbook* wb, const Formats& f) {
        registryList(wb, f, "Реестр");
        invoice(wb, f);
        certificate(wb, f);
        annex(wb, f, false);
    });
    ok &= write(dir, "reg_death.xlsx", [](lxw_workbook* wb, const Formats& f) { deathRegister(wb, f); });
    ok &= write(dir, "reports_ino.xlsx", [](lxw_workbook* wb, const Formats& f) {
        registryList(wb, f, "Реестр");
        invoice(wb, f);
        annex(wb, f, true);
    });
    ok &= write(dir, "sprav_ch.xlsx", [](lxw_workbook* wb, const Formats& f) { childrenCertificate(wb, f); });
    ok &= write(dir, "sprav_kol_prol.xlsx", [](lxw_workbook* wb, const Formats& f) { treatedCertificates(wb, f); });
    // Registries that sites used to supply: a starter of each.
    for (const char* file : {"report_sod.xlsx", "report_sod_631.xlsx"})
        ok &= write(dir, file, [](lxw_workbook* wb, const Formats& f) {
            // The same three sheets under both file names.
            registryList(wb, f, "Реестр");
            invoice(wb, f);
            certificate(wb, f);
        });
    ok &= write(dir, "report_hmp.xlsx", [](lxw_workbook* wb, const Formats& f) {
        highTechList(wb, f);
        invoice(wb, f);
        certificate(wb, f);
    });
    // Sheet 4 serves the older layout that a failed 2009 build falls back to.
    ok &= write(dir, "report_ino_sod.xlsx", [](lxw_workbook* wb, const Formats& f) {
        outOfRegionList2009(wb, f);
        invoice(wb, f);
        annex(wb, f, true);
        // The fourth sheet gets its own name, because sheet names in one workbook must differ.
        annex(wb, f, false, "Приложение (до 2009)");
    });
    ok &= write(dir, "sprav_cost.xlsx", [](lxw_workbook* wb, const Formats& f) { caseCost(wb, f); });
    return ok ? 0 : 1;
}
