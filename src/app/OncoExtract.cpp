/*
 * Builds the oncology extract of one case in two steps. readOncoExtract follows the movements of
 * the case that carry an oncology list key and gathers the patient's name, suspicions, tumour
 * cases, histology, marker, consilium and protocol rows, and the treatments with their drugs into
 * an OncoExtractData, writing nothing. writeOncoExtract then opens a new workbook, puts the title
 * and name in rows 1 to 6, and lays each section out below them with a Form. The Form's running
 * row only moves forward, so each section starts where the previous one stopped. The text tables
 * map stored codes to the ticked and plain lines of the form.
 */
#include "app/OncoExtract.h"

#include "data/DM.h"
#include "data/Sql.h"
#include "platform/workbook/CellValue.h"
#include "platform/workbook/ReportWorkbook.h"

#include <array>
#include <map>
#include <set>

namespace taven {

namespace {

// Every SQL text and workbook text is a UTF-8 literal passed through here.
QString l(const char* s) { return QString::fromUtf8(s); }

// A null value gives an empty cell rather than 0, so an unrecorded stage or TNM part prints blank;
// a value of 2 gives "2".
QString textOfInt(const QVariant& v) { return v.isNull() ? QString() : QString::number(sql::intOf(v)); }

// The movements of the case that carry an oncology list.
constexpr const char* CaseMovements =
    " from pacmov m where m.lpu = ? and m.indef = ? and coalesce(m.onk_sl_list, 0) <> 0";

// The list rows keyed by text (the lists of diagnostics, consilia and
// protocols hold the list key as text).
QString listRows(const char* columns, const char* table, const char* order)
{
    // The join compares the list row's trimmed text key with the movement's key cast to text, so a
    // key stored with spaces still matches. The two ? are the case's lpu and indef, bound by the
    // caller.
    return l("select ") + l(columns) + l(" from ") + l(table)
           + l(" r join pacmov m on trim(r.id_poly) = cast(m.onk_sl_list as varchar(12))"
               " where m.lpu = ? and m.indef = ? and coalesce(m.onk_sl_list, 0) <> 0 order by ")
           + l(order);
}

// A running row from 8: next row adds one, skip a row two; columns by letter.
class Form {
public:
    explicit Form(ReportWorkbook& book) : m_book(book) {}
    // Rows 1 to 6 are written directly by writeOncoExtract, so the form starts at 8; skip() leaves
    // one blank row between blocks.
    int row = 8;
    void next() { ++row; }
    void skip() { row += 2; }
    // Column letters are turned into 1-based numbers: 'A' is 1, 'D' is 4 and 'I' is 9.
    void put(char column, const QString& text) { m_book.putCell(row, column - 'A' + 1, CellValue::text(text)); }
    void put(char column, const char* text) { put(column, l(text)); }
    void bold(char column, const char* text)
    {
        put(column, text);
        m_book.bold(row, column - 'A' + 1);
    }

private:
    ReportWorkbook& m_book;
};

// A question with a yes code and a no code: B and D when yes, when no, when
// not recorded.
struct YesNoAnswer {
    int yes, no;
    // texts[0] is used when the yes code was found last, texts[1] when the no code was, and
    // texts[2] when neither was found. The first string of each pair goes to column B and the
    // second to D.
    const char* texts[3][2];
};

// The yes/no questions under the tumour-type heading. For the first, a row with code 1 ticks the
// left text and a row with code 2 ticks the right one.
const YesNoAnswer TumourAnswers[] = {
    {1, 2, {{"v\tЭпителиальный", "НеЭпителиальный"}, {"Эпителиальный  ", "v\tНеЭпителиальный"},
            {"Эпителиальный   ", "   НеЭпителиальный"}}},
    {24, 25, {{"v\tАденокарцинома  ", "   Не аденокарцинома"}, {"Аденокарцинома ", "  v\tНе аденокарцинома"},
              {"Аденокарцинома   ", "   Не аденокарцинома"}}},
    {11, 12, {{"v\tПочечноклеточный", "Не почечноклеточный"}, {"Почечноклеточный  ", " v\tНе почечноклеточный"},
              {"Почечноклеточный    ", "   Не почечноклеточный"}}},
    {22, 23, {{"v\tЭндометриоидные  ", "   Не Эндометриоидные"}, {"Эндометриоидные  ", " v\tНе Эндометриоидные"},
              {"Эндометриоидные   ", "   Не Эндометриоидные"}}},
};
// The questions under the cell-type heading, answered in the same way as the tumour questions.
const YesNoAnswer CellAnswers[] = {
    {3, 4, {{"v\tСветлоклеточный  ", "   Не Светлоклеточный"}, {"Светлоклеточный  ", " v\tНе Светлоклеточный"},
            {"Светлоклеточный  ", "   Не Светлоклеточный"}}},
    {9, 10, {{"v\tМелкоклеточный  ", "   Немелкоклеточный"}, {"Мелкоклеточный ", "  v\tНемелкоклеточный"},
             {"Мелкоклеточный   ", " \tНемелкоклеточный"}}},
    {18, 19, {{"v\tБазальноклеточный  ", "   Не Базальноклеточный"}, {"Базальноклеточный  ", " v\tНе Базальноклеточный"},
              {"Базальноклеточный  ", "   \tНе Базальноклеточный"}}},
    {20, 21, {{"v\tПлоскоклеточный  ", "   Не Плоскоклеточный"}, {"Плоскоклеточный  ", " v\tНе Плоскоклеточный"},
              {"Плоскоклеточный  ", "  \tНе Плоскоклеточный"}}},
};
// A code that ticks only its own line; its presence among any of the histology rows is enough.
struct FlagAnswer {
    int code;
    const char* set;
    const char* unset;
};
const FlagAnswer TumourFlags[] = {
    {13, "v\tПапиллярный", "Папиллярный"},     {14, "v\tФолликулярный", "Фолликулярный"},
    {15, "v\tГюртклеточный", "Гюртклеточный"}, {16, "v\tМедуллярный", "Медуллярный"},
    {17, "v\tАнапластический", "Анапластический"},
};
// Each grade is ticked on its own, so several can be ticked at once.
const FlagAnswer Grades[] = {
    {5, "v Низкодифференцированная", "Низкодифференцированная"},
    {6, "v Умереннодифференцированная", "Умереннодифференцированная"},
    {7, "v Высокодифференцированная", "Высокодифференцированная"},
    {8, "v Не определена", "Не определена"},
};

// One row of the marker section: the line written in column for the status found under code, or
// none when the code has no row. Code 0 marks a heading, written as it stands.
struct MarkerLine {
    int code;
    char column;
    std::map<int, const char*> byStatus;
    const char* none;
};
const MarkerLine Markers[] = {
    {2, 'A', {{4, "Наличие мутаций в гене BRAF:v да      нет"}, {5, "Наличие мутаций в гене BRAF:  да    v нет"}},
     "Наличие мутаций в гене BRAF:  да    нет"},
    {3, 'A',
     {{6, "Наличие мутаций в гене c-Kit:v да     нет     не определено"},
      {7, "Наличие мутаций в гене c-Kit:  да   v нет     не определено"},
      {8, "Наличие мутаций в гене c-Kit:  да     нет   v не определено"}},
     "Наличие мутаций в гене c-Kit:  да     нет   не определено"},
    {4, 'A', {{9, "Наличие мутаций в гене RAS:v да     нет"}, {10, "Наличие мутаций в гене RAS:  да   v нет"}},
     "Наличие мутаций в гене RAS:  да   нет"},
    {5, 'A', {{11, "Наличие мутаций в гене EGFR: v да     нет"}, {12, "Наличие мутаций в гене EGFR:   да   v нет"}},
     "Наличие мутаций в гене EGFR:   да   нет"},
    {6, 'A',
     {{13, "Наличие транслокации в генах ALKили ROS1: v да     нет"},
      {14, "Наличие транслокации в генах ALKили ROS1:   да   v нет"}},
     "Наличие транслокации в генах ALKили ROS1:   да   нет"},
    {0, 'A', {}, "Уровень экспрессии белка PD-L1:"},  // heading
    {7, 'B',
     {{15, "v Повышенная экспрессия белка PD-L1    Отсутствие повышенной экспрессии белка PD-L1"},
      {16, "  Повышенная экспрессия белка PD-L1  v Отсутствие повышенной экспрессии белка PD-L1"}},
     "Повышенная экспрессия белка PD-L1   Отсутствие повышенной экспрессии белка PD-L1"},
    {8, 'A',
     {{17, "Наличие рецепторов к эстрогенам: v да     нет"}, {18, "Наличие рецепторов к эстрогенам:   да   v нет"}},
     "Наличие рецепторов к эстрогенам:   да   нет"},
    {9, 'A',
     {{19, "Наличие рецепторов к прогестерону: v да     нет"},
      {20, "Наличие рецепторов к прогестерону:   да   v нет"}},
     "Наличие рецепторов к прогестерону:   да   нет"},
    {10, 'A',
     {{21, "Индекс пролиферативной активности экспрессии Ki-67:v Высокий     Низкий"},
      {22, "Индекс пролиферативной активности экспрессии Ki-67:  Высокий   v Низкий"}},
     "Индекс пролиферативной активности экспрессии Ki-67:  Высокий   Низкий"},
    {12, 'A', {{25, "Наличие мутаций в генах BRCA: v да     нет"}, {26, "Наличие мутаций в генах BRCA:   да   v нет"}},
     "Наличие мутаций в генах BRCA:   да   нет"},
};

// A list of answers of which the one numbered `chosen` (from 1) is ticked.
struct Choice {
    const char* plain;
    const char* ticked;
};
// Each line takes a row of its own. chosen counts from 1, so 0 or a number past the list ticks
// nothing; with chosen 2 of three lines, the rows read plain, ticked, plain.
void choices(Form& f, char column, std::initializer_list<Choice> lines, int chosen)
{
    int n = 1;
    for (const Choice& c : lines) {
        f.next();
        f.put(column, n++ == chosen ? c.ticked : c.plain);
    }
}

// A treatment after a blank row: its ticked heading and its answers in B.
void treatmentAnswers(Form& f, const char* heading, std::initializer_list<Choice> lines, int chosen)
{
    // The heading goes on the row that skip lands on, after one blank row, and the answers go on
    // the rows after it.
    f.skip();
    f.put('A', heading);
    choices(f, 'B', lines, chosen);
}

void totalDose(Form& f, const QString& dose)
{
    // Written on a row of its own. The dose is the single one read for the whole case.
    f.next();
    f.put('B', "СОД");
    f.put('C', dose);
}

// A protocol code, with the line written when a row with that code exists and the line written
// when none does.
struct Protocol {
    int code;
    const char* set;
    const char* unset;
};
// Code 7 is ticked like the others: its line without the "v" hid whether
// the contraindication was recorded.
const Protocol Contraindications[] = {
    {1, "v   Противопоказания к проведению хирургического лечения",
     "Противопоказания к проведению хирургического лечения"},
    {2, "v   Противопоказания к проведению химиотерапевтического лечения",
     "Противопоказания к проведению химиотерапевтического лечения"},
    {3, "v   Противопоказания к проведению лучевой терапии", "Противопоказания к проведению лучевой терапии"},
};
// Written after the contraindications under their own heading; both lists look their codes up in
// the same map.
const Protocol Refusals[] = {
    {4, "v   Отказ от проведения хирургического лечения", "Отказ от проведения хирургического лечения"},
    {5, "v   Отказ от проведения химиотерапевтического лечения",
     "Отказ от проведения химиотерапевтического лечения"},
    {6, "v   Отказ от проведения лучевой терапии", "Отказ от проведения лучевой терапии"},
    {7, "v   Гистологическое подтверждение диагноза не показано",
     "Гистологическое подтверждение диагноза не показано"},
    {8, "v   Противопоказания к проведению гистологического исследования",
     "Противопоказания к проведению гистологического исследования"},
};

void drugList(Form& f, const OncoExtractData::Treatment& t)
{
    // A treatment without drugs writes no drug block at all, not even its heading.
    if (t.drugs.empty())
        return;
    f.skip();
    f.put('A', "Назначенные лекарственные препараты");
    f.next();
    f.put('B', "Номер схемы");
    // The scheme number shown is the treatment's own id.
    f.put('D', t.id);
    f.next();
    f.put('B', "МНН");
    f.put('D', "Режим дозирования");
    int n = 1;
    for (const auto& d : t.drugs) {
        f.next();
        // Drugs are numbered from 1 in the order the drug query returns them, by npp and then id.
        f.put('A', QString::number(n++));
        f.put('B', d.mnn);
        f.put('D', d.dosing);
    }
}

} // namespace

// Every query binds the same lpu and indef. A case with no movement carrying a list key returns
// only the name, and with no pacient row even the name stays empty.
OncoExtractData readOncoExtract(TDM& dm, const CaseKey& key)
{
    OncoExtractData d;
    const QSqlDatabase db = dm.database();
    const QVariantList bound{sql::text(key.lpu), key.indef};
    QSqlQuery q =
        sql::run(db, l("select sur_name, first_name, last_name from pacient where lpu = ? and indef = ?"), bound);
    if (q.next()) {
        d.surname = sql::textOf(q.value(0));
        d.firstName = sql::textOf(q.value(1));
        d.patronymic = sql::textOf(q.value(2));
    }
    q = sql::run(db,
                 l("select distinct z.id, m.indef, m.onk_sl_list, m.mkb, z.napr_date, z.napr_v, z.met_issl,"
                   " z.napr_usl, z.napr_mo from zno_podozrenie z join pacmov m on z.id_poly = m.onk_sl_list"
                   " where m.lpu = ? and m.indef = ? and coalesce(m.onk_sl_list, 0) <> 0 order by z.id"),
                 bound);
    // Only the diagnosis code and the direction code are kept from each suspicion row.
    while (q.next())
        d.suspicions.push_back({sql::textOf(q.value(3)), sql::intOf(q.value(5))});
    q = sql::run(db,
                 l("select m.mkb, o.ds1_t, o.stad, o.onk_t, o.onk_n, o.onk_m, o.mtstz, m.c_zab, o.sod"
                   " from onk_sl o join pacmov m on o.id = m.onk_sl_list"
                   " where m.lpu = ? and m.indef = ? and coalesce(m.onk_sl_list, 0) <> 0 order by m.date_in, o.id"),
                 bound);
    // Only the first case row in date order supplies the dose, and only when it is not null; the
    // writer prints this one dose for every radiation treatment.
    bool first = true;
    while (q.next()) {
        OncoExtractData::OncoCase c;
        c.mkb = sql::textOf(q.value(0));
        // A null category stays unset, which the writer treats differently from 0: 0 ticks the
        // first category line, while unset writes none.
        if (!q.value(1).isNull())
            c.category = sql::intOf(q.value(1));
        c.stage = textOfInt(q.value(2));
        c.t = textOfInt(q.value(3));
        c.n = textOfInt(q.value(4));
        c.m = textOfInt(q.value(5));
        c.metastases = sql::intOf(q.value(6));
        c.disease = sql::intOf(q.value(7));
        if (first && !q.value(8).isNull())
            d.dose = numberText(q.value(8).toDouble());
        first = false;
        d.cases.push_back(c);
    }
    // Rows come in the admission order of their movements. This makes the last histology row the
    // one whose date is printed, and the one that settles a repeated yes/no question.
    q = sql::run(db, listRows("r.id_r_m, r.diag_date", "diag_rslt_mov", "m.date_in"), bound);
    while (q.next())
        d.histology.push_back({sql::textOf(q.value(0)).trimmed().toInt(), sql::textOf(q.value(1)).trimmed()});
    // Codes and statuses are stored as text and converted; text that is not a number becomes 0.
    q = sql::run(db, listRows("r.id_igh, r.status", "diag_code_mov", "m.date_in"), bound);
    while (q.next())
        d.markers.push_back({sql::textOf(q.value(0)).trimmed().toInt(), sql::textOf(q.value(1)).trimmed().toInt()});
    // Consilia are ordered by movement date and then by their own npp, so the first is the one
    // whose date is printed.
    q = sql::run(db, listRows("r.id_cons, r.data_cons", "cons_mov", "m.date_in, r.npp"), bound);
    while (q.next())
        d.consilia.push_back({sql::textOf(q.value(0)).trimmed().toInt(), sql::textOf(q.value(1)).trimmed()});
    q = sql::run(db, listRows("r.id_prot, r.data", "prot_mov", "m.date_in"), bound);
    while (q.next())
        d.protocols.push_back({sql::textOf(q.value(0)).trimmed().toInt(), sql::textOf(q.value(1)).trimmed()});

    // Prepared once and run again for each treatment. The left join keeps a drug row whose
    // registry number matches no reference row, leaving its name and dosing empty.
    sql::Statement drugs(db, l("select v.mnn, v.fv from zno_lek_pr z left join spr_v011 v"
                               " on cast(v.id as varchar(100)) = trim(z.regnum)"
                               " where z.id_onk_usl = ? order by z.npp, z.id"));
    q = sql::run(db,
                 l("select l.id, l.tip_usl, l.hir_tip, l.lek_tip_l, l.lek_tip_v, l.luch_tip"
                   " from zno_lechenie l join pacmov m on l.id_poly = m.onk_sl_list"
                   " where m.lpu = ? and m.indef = ? and coalesce(m.onk_sl_list, 0) <> 0 order by m.date_in, l.id"),
                 bound);
    while (q.next()) {
        OncoExtractData::Treatment t;
        t.id = textOfInt(q.value(0));
        t.kind = sql::intOf(q.value(1));
        t.surgery = sql::intOf(q.value(2));
        t.drugLine = sql::intOf(q.value(3));
        t.drugCycle = sql::intOf(q.value(4));
        t.radiation = sql::intOf(q.value(5));
        // A treatment with a null id gets no drug lookup and therefore no drug block.
        if (!q.value(0).isNull()) {
            QSqlQuery& r = drugs.run({q.value(0)});
            while (r.next())
                t.drugs.push_back({sql::textOf(r.value(0)), sql::textOf(r.value(1))});
        }
        d.treatments.push_back(t);
    }
    return d;
}

void writeOncoExtract(ReportWorkbook& book, const OncoExtractData& d)
{
    // openNew starts a fresh book, and every cell below is written into it. The title rows are
    // merged across A to H and centred.
    book.openNew();
    book.merge(QStringLiteral("A1:H1"));
    book.putCell(1, 1, CellValue::text(l("ВЫПИСКА ОБ ОКАЗАНИИ МЕДИЦИНСКОЙ ПОМОЩИ ПАЦИЕНТАМ ")));
    book.bold(1, 1);
    book.centre(QStringLiteral("A1:H1"));
    book.merge(QStringLiteral("A2:H2"));
    book.putCell(2, 1, CellValue::text(l("С ОНКОЛОГИЧЕСКИМИ ЗАБОЛЕВАНИЯМИ")));
    book.bold(2, 1);
    book.centre(QStringLiteral("A2:H2"));
    book.merge(QStringLiteral("A4:B4"));
    book.putCell(4, 1, CellValue::text(l("Ф.И.О. пациента ")));
    book.bold(4, 1);
    book.merge(QStringLiteral("C4:H4"));
    // The name parts are joined with fixed runs of spaces; a missing part still leaves its spaces.
    book.putCell(4, 3, CellValue::text(d.surname + l("  ") + d.firstName + l("   ") + d.patronymic));
    book.putCell(6, 1, CellValue::text(l("1. ПОДОЗРЕНИЕ НА ЗЛОКАЧЕСТВЕННОЕ НОВООБРАЗОВАНИЕ:")));
    book.bold(6, 1);

    Form f(book);
    // 1. Suspicion
    for (const auto& s : d.suspicions) {
        f.bold('A', "Диагноз (по МКБ -10):");
        f.put('D', s.mkb);
        f.skip();
        f.put('A', "Направление с целью уточнения диагноза:");
        // Only directions 1 to 3 print the list, so the fourth line, which has no ticked text, is
        // never chosen. Direction 1 also changes the plain text of the second line, which is then
        // left unticked.
        if (s.direction >= 1 && s.direction <= 3)
            choices(f, 'A',
                    {{"онкологу", "v онкологу"},
                     {s.direction == 1 ? "на биопсию" : "биопсию", "v биопсию"},
                     {"на дообследование", "v на дообследование"},
                     {"для определения тактики обследования и/или лечения", ""}},
                    s.direction);
        f.skip();
    }

    // 2. Case
    f.next();
    f.bold('A', "2. СВЕДЕНИЯ О СЛУЧАЕ ЛЕЧЕНИЯ ЗЛОКАЧЕСТВЕННОГО НОВООБРАЗОВАНИЯ ");
    f.next();
    // The heading is written once, and each case puts its code in D on the current row. After the
    // first case, the code lands on the row left by the previous case's closing next().
    f.bold('A', "Диагноз (по МКБ -10):");
    for (const auto& c : d.cases) {
        f.put('D', c.mkb);
        f.next();
        f.bold('A', "Стадия заболевания:");
        f.put('C', c.stage);
        f.bold('D', "Стадия заболевания по TNM:");
        f.put('G', l("T ") + c.t + l("  "));
        f.put('H', l("N ") + c.n + l("  "));
        f.put('I', l("M ") + c.m);
        f.next();
        f.put('A', c.metastases == 1 ? "v\tНаличие отдалённых метастазов " : "Наличие отдалённых метастазов ");
        // Disease codes 2 and 3 tick one of the two words on an extra row; other codes add no row.
        if (c.disease == 2 || c.disease == 3) {
            f.next();
            f.put('A', c.disease == 2 ? "v\tвпервые  ранее" : "впервые  v ранее");
        }
        f.skip();
        f.put('A', "Категория пациента:");
        // Categories 0 to 4 print all five lines and tick the one at that index, so 1 ticks the
        // second line. An unset or other value prints none.
        if (c.category && *c.category >= 0 && *c.category <= 4) {
            static const char* lines[] = {
                "\tПервичное лечение (лечение пациента за исключением прогрессирования и рецидива)",
                "\tЛечение при рецидиве", "\tЛечение при прогрессировании)", "\tДинамическое наблюдение",
                "\tДиспансерное наблюдение (здоров / ремиссия)"};
            for (int i = 0; i < 5; ++i) {
                f.next();
                f.put('A', (i == *c.category ? l("v") : QString()) + l(lines[i]));
            }
        }
        f.next();
    }

    // Histology: each answer as the codes found set it, a later row winning.
    f.next();
    f.bold('A', "Гистология");
    f.next();
    // For each yes code, yesNo holds whether the last matching row was yes (true) or no (false); a
    // question with neither code has no entry. For example, rows with code 1 and then 2 leave
    // false, so the first question's no text is ticked.
    std::map<int, bool> yesNo;  // by yes code
    std::set<int> codes;
    for (const auto& h : d.histology) {
        codes.insert(h.code);
        for (const auto* set : {&TumourAnswers, &CellAnswers})
            for (const YesNoAnswer& a : *set) {
                if (h.code == a.yes)
                    yesNo[a.yes] = true;
                if (h.code == a.no)
                    yesNo[a.yes] = false;
            }
    }
    auto answerIndex = [&](const YesNoAnswer& a) {
        const auto it = yesNo.find(a.yes);
        // Gives the texts index: 0 for yes, 1 for no, 2 for not recorded.
        return it == yesNo.end() ? 2 : it->second ? 0 : 1;
    };
    // The heading is ticked when any tumour question was answered or any tumour flag code was
    // found.
    bool tumour = false;
    for (const YesNoAnswer& a : TumourAnswers)
        tumour = tumour || answerIndex(a) != 2;
    for (const FlagAnswer& a : TumourFlags)
        tumour = tumour || codes.count(a.code);
    f.put('A', tumour ? "v\tГистологический тип опухоли" : "Гистологический тип опухоли");
    f.put('D', "Дата взятия биопсийногоматериала: ");
    // The biopsy date is taken from the last histology row, and only when that row has one.
    if (!d.histology.empty() && !d.histology.back().date.isEmpty())
        f.put('G', d.histology.back().date);
    f.put('H', "г.");
    for (const YesNoAnswer& a : TumourAnswers) {
        f.next();
        f.put('B', a.texts[answerIndex(a)][0]);
        f.put('D', a.texts[answerIndex(a)][1]);
    }
    for (const FlagAnswer& a : TumourFlags) {
        f.next();
        f.put('B', codes.count(a.code) ? a.set : a.unset);
    }
    f.skip();
    // The cell-type heading depends only on its own yes/no questions, not on any flag codes.
    bool cells = false;
    for (const YesNoAnswer& a : CellAnswers)
        cells = cells || answerIndex(a) != 2;
    f.put('A', cells ? "v \tГистологический тип клеток:" : "Гистологический тип клеток:");
    for (const YesNoAnswer& a : CellAnswers) {
        f.next();
        f.put('B', a.texts[answerIndex(a)][0]);
        f.put('D', a.texts[answerIndex(a)][1]);
    }
    f.skip();
    // The grade heading is ticked as soon as any grade code was found.
    bool graded = false;
    for (const FlagAnswer& a : Grades)
        graded = graded || codes.count(a.code);
    f.put('A', graded ? "v\t Степень дифференцированноститкани опухоли::" : "Степень дифференцированноститкани опухоли:");
    for (const FlagAnswer& a : Grades) {
        f.next();
        f.put('B', codes.count(a.code) ? a.set : a.unset);
    }

    // Markers: the status of the first row of each code.
    f.skip();
    f.bold('A', "Иммуногистохимия / маркёры:");
    std::map<int, int> status;
    // try_emplace keeps the first status seen for each code, unlike the histology answers, where
    // the last row wins.
    for (const auto& m : d.markers)
        status.try_emplace(m.code, m.status);
    f.skip();
    f.put('A', "Уровень экспрессии белка HER2:");
    f.next();
    // Code 1 is written on its own row before the table; a status outside 1 to 3 leaves that row
    // empty.
    if (const auto it = status.find(1); it == status.end())
        f.put('B', " гиперэкспрессия   отсутствие гиперэкспрессии   не определено");
    else if (it->second == 1)
        f.put('B', " v гиперэкспрессия     отсутствие гиперэкспрессии     не определено");
    else if (it->second == 2)
        f.put('B', "   гиперэкспрессия   v отсутствие гиперэкспрессии     не определено");
    else if (it->second == 3)
        f.put('B', "   гиперэкспрессия     отсутствие гиперэкспрессии   v не определено");
    // Each table entry takes a row even when it writes nothing, so a status not listed for its
    // code leaves a blank row.
    for (const MarkerLine& m : Markers) {
        f.next();
        if (!m.code) {
            f.put(m.column, m.none);
            continue;
        }
        const auto it = status.find(m.code);
        if (it == status.end()) {
            f.put(m.column, m.none);
        } else if (const auto text = m.byStatus.find(it->second); text != m.byStatus.end()) {
            f.put(m.column, text->second);
        }
    }

    // Consilium
    f.skip();
    f.bold('A', "Проведение консилнума:");
    f.put('D', "Дата проведения консилиума:");
    // Only the date of the first consilium row is printed.
    if (!d.consilia.empty())
        f.put('H', d.consilia.front().date);
    std::set<int> consCodes;
    for (const auto& c : d.consilia)
        consCodes.insert(c.code);
    static const char* consLines[] = {"  \tопределение тактики обследования", "  \tопределение тактики лечения",
                                      "  \tизменение тактики лечения"};
    // A consilium with code 0 writes the three lines unticked, and codes 1 to 3 write them again
    // with their ticks, so a case with both gets both blocks.
    if (consCodes.count(0)) {
        for (const char* line : consLines) {
            f.next();
            f.put('B', line);
        }
        f.next();
    }
    if (consCodes.count(1) || consCodes.count(2) || consCodes.count(3)) {
        for (int i = 0; i < 3; ++i) {
            f.next();
            // Line i is ticked when code i+1 is present; codes 1 and 3 tick the first and third
            // lines.
            f.put('B', (consCodes.count(i + 1) ? l("v") : QString()) + l(consLines[i]));
        }
        f.next();
    }

    // Treatment
    f.bold('A', "Проведённое лечение:");
    // Treatments are written in the order read. Kinds 1 to 5 each have a block, and any other kind
    // writes nothing.
    for (const auto& t : d.treatments) {
        switch (t.kind) {
        case 1:
            // Surgery starts on the very next row, with no blank row before it, unlike the other
            // kinds.
            f.next();
            f.put('A', "v  \tХирургическое лечение");
            choices(f, 'B',
                    {{"Первичной опухоли, в том числе с удалением регионарных лимфатических узлов",
                      "v  Первичной опухоли, в том числе с удалением регионарных лимфатических узлов"},
                     {"Метастазов", "v  Метастазов"},
                     {"Симптоматическое/прочее", "v  Симптоматическое/прочее"},
                     {"Вып-но хирург-кое стадирование (может указываться при раке яичника вместо 1)",
                      "v  Вып-но хирурu-кое стадирование (может указываться при раке яичника вместо 1)"},
                     {"Регионарных лимфатических узлов без первичной опухоли)",
                      "v  Регионарных лимфатических узлов без первичной опухоли)"},
                     {"Криохирургия/криотерапия, лазерная деструкция, фотодинамическая терапия)",
                      "v  Криохирургия/криотерапия, лазерная деструкция, фотодинамическая терапия)"}},
                    t.surgery);
            break;
        case 2:
            treatmentAnswers(f, "v   Лекарственная противоопухолевая терапия",
                    {{"Первая линия", "v  Первая линия"},
                     {"Вторая линия", "v  Вторая линия"},
                     {"Третья линия", "v  Третья линия"},
                     {"Линия после третьей", "v  Линия после третьей"},
                     {"Неоадъювантная", "v  Неоадъювантная"},
                     {"Адъювантная", "v  Адъювантная"},
                     {"Периоперационная (до хирургического лечения)", "v  Периоперационная (до хирургического лечения)"},
                     {"Периоперационная (после хирургического лечения))",
                      "v  Периоперационная (после хирургического лечения)"}},
                    t.drugLine);
            // The row after the line answers is taken even when no cycle is recorded; a cycle of 0
            // or less writes neither the heading nor the answers.
            f.next();
            if (t.drugCycle > 0) {
                f.put('A', "Цикл лекарственной терапии");
                choices(f, 'B',
                        {{"Первый цикл", "v   Первый цикл"},
                         {"Последующие циклы линии (кроме последнего)", "v   Последующие циклы линии (кроме последнего)"},
                         {"Последний цикл линии (лечение прервано)", "v   Последний цикл линии (лечение прервано)"},
                         {"Последний цикл линии (лечение завершено)", "v   Последний цикл линии (лечение завершено)"}},
                        t.drugCycle);
            }
            drugList(f, t);
            break;
        case 3:
            treatmentAnswers(f, "v\tЛучевая терапия",
                             {{"Первичной опухоли/ ложа опухоли  ", "v  Первичной опухоли/ ложа опухоли"},
                              {"Метастазов", "v  Метастазов"},
                              {"Симптоматическая", "v   Симптоматическая"}},
                             t.radiation);
            // Radiation and chemoradiation both print the case's single dose, and only
            // chemoradiation lists drugs.
            totalDose(f, d.dose);
            break;
        case 4:
            treatmentAnswers(f, "v\tХимиолучевая терапия",
                             {{"Лучевая терапия первичной опухоли/ложа опухоли",
                               "v  Лучевая терапия первичной опухоли/ложа опухоли"},
                              {"Лучевая терапия метастазов", "v  Лучевая терапия метастазов"},
                              {"Симптоматическая лучевая терапия ", "v   Симптоматическая лучевая терапия"}},
                             t.radiation);
            totalDose(f, d.dose);
            drugList(f, t);
            break;
        case 5:
            f.skip();
            f.put('A', "v\tНеспецифическое лечение (осложнения противоопухолевой терапии,");
            f.next();
            f.put('A', "установка/замена порт системы (катетера), прочее)");
            break;
        default: break;
        }
    }

    // Contraindications and refusals: the date of the first row of each code.
    std::map<int, QString> found;
    // try_emplace keeps the date of the first protocol row for each code, in the admission order
    // of the movements.
    for (const auto& p : d.protocols)
        found.try_emplace(p.code, p.date);
    // Each entry gets a row. A found code is ticked with its date in column E, and a missing code
    // is written plain with no date.
    auto protocols = [&](const auto& list) {
        for (const Protocol& p : list) {
            f.next();
            const auto it = found.find(p.code);
            f.put('B', it != found.end() ? p.set : p.unset);
            if (it != found.end())
                f.put('E', it->second);
        }
    };
    f.skip();
    f.bold('A', "Медицинские противопоказания к оказанию медицинской помощи и дата регистрации:");
    protocols(Contraindications);
    f.skip();
    f.bold('A', "Отказ от проведения лечения и дата регистрации:");
    protocols(Refusals);
}

} // namespace taven
