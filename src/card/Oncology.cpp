/*
 * Holds the fixed lists of the oncology editor (histology signs, markers, contraindications,
 * consilium purposes, referral kinds and methods) and the editor that loads, edits and saves one
 * movement's oncology data. The editor's id is kept in the movement's ONK_SL_LIST; open() takes or
 * creates it and load() fills m_data from ONK_SL and the four list tables. The click methods apply
 * the tick rules to m_data, and save() writes the header, then deletes and rewrites every list,
 * all inside one m_dm.part call. Referrals and treatments are written straight to their tables
 * under the same id.
 */
#include "card/Oncology.h"

#include "data/DM.h"
#include "data/DataError.h"
#include "data/Dataset.h"
#include "data/Sql.h"
#include "platform/UserDialogs.h"

#include <algorithm>
#include <stdexcept>

namespace taven {

namespace {

// l for ASCII SQL and codes, u for the UTF-8 texts shown to the user.
QString l(const char* s) { return QString::fromLatin1(s); }
QString u(const char* s) { return QString::fromUtf8(s); }

// Referral numbers: unique within an oncology id even after deletions.
constexpr const char* kReferralGenerator = "GEN_ZNO_NAPR";
// Source of new oncology ids when a movement has none yet (ensureId).
constexpr const char* kOncologyGenerator = "GEN_ONK";

// Result codes 1 to 25 are unique across all signs, so a code alone names its sign.
constexpr onco::Choice kSign1[] = {{1, "Эпителиальный"}, {2, "Неэпителиальный"}};
constexpr onco::Choice kSign2[] = {{3, "Светлоклеточный"}, {4, "Несветлоклеточный"}};
constexpr onco::Choice kSign3[] = {{5, "Низкодифференцированная"},
                                   {6, "Умереннодифференцированная"},
                                   {7, "Высокодифференцированная"},
                                   {8, "Не определена"}};
constexpr onco::Choice kSign4[] = {{9, "Мелкоклеточный"}, {10, "Немелкоклеточный"}};
constexpr onco::Choice kSign5[] = {{11, "Почечноклеточный"}, {12, "Не почечноклеточный"}};
constexpr onco::Choice kSign6[] = {
    {13, "Папиллярный"}, {14, "Фолликулярный"}, {15, "Гюртклеточный"}, {16, "Медуллярный"}, {17, "Анапластический"}};
constexpr onco::Choice kSign7[] = {{18, "Базальноклеточный"}, {19, "Не базальноклеточный"}};
constexpr onco::Choice kSign8[] = {{20, "Плоскоклеточный"}, {21, "Не плоскоклеточный"}};
constexpr onco::Choice kSign9[] = {{22, "Эндометриоидные"}, {23, "Не эндометриоидные"}};
constexpr onco::Choice kSign10[] = {{24, "Аденокарцинома"}, {25, "Не аденокарцинома"}};

// Sign number, its results and its hint; the constructor copies the hints into m_hints.
constexpr onco::HistologySign kSigns[] = {
    {1, kSign1, "(C16;C56;C15;C18;C19;C20;C25;"},
    {2, kSign2, "C64"},
    {3, kSign3, "(C56; C54)"},
    {4, kSign4, "C34"},
    {5, kSign5, "C64"},
    {6, kSign6, "C73"},
    {7, kSign7, "C44"},
    {8, kSign8, "C44"},
    {9, kSign9, "C54"},
    {10, kSign10, "(C15; C16)"},
};

// Marker result codes 1 to 26 are unique across all markers, so a code alone names its marker.
constexpr onco::Choice kMarker1[] = {{1, "гипер-ия"}, {2, "отсут г-ии"}, {3, "Не провод"}};
constexpr onco::Choice kMarker2[] = {{4, "Да"}, {5, "Нет"}};
constexpr onco::Choice kMarker3[] = {{6, "Да"}, {7, "Нет"}, {8, "непровод"}};
constexpr onco::Choice kMarker4[] = {{9, "Да"}, {10, "Нет"}};
constexpr onco::Choice kMarker5[] = {{11, "Да"}, {12, "Нет"}};
constexpr onco::Choice kMarker6[] = {{13, "Да"}, {14, "Нет"}};
constexpr onco::Choice kMarker7[] = {{15, "пов экспр"}, {16, "Отс пов экспр"}};
constexpr onco::Choice kMarker8[] = {{17, "Да"}, {18, "Нет"}};
constexpr onco::Choice kMarker9[] = {{19, "Да"}, {20, "Нет"}};
constexpr onco::Choice kMarker10[] = {{21, "Высокий"}, {22, "Низкий"}};
constexpr onco::Choice kMarker11[] = {{23, "Да"}, {24, "Нет"}};
constexpr onco::Choice kMarker12[] = {{25, "Да"}, {26, "Нет"}};

constexpr onco::Marker kMarkers[] = {
    {1, "Уровень экспрессии белка HER2", kMarker1},
    {2, "Наличие мутаций в гене BRAF", kMarker2},
    {3, "Наличие мутаций в гене c-K.it", kMarker3},
    {4, "Наличие мутаций в гене RAS", kMarker4},
    {5, "Наличие мутаций в гене EGFR", kMarker5},
    {6, "Наличие транслокации в генах ALKили ROS1", kMarker6},
    {7, "Уровень экспрессии белка PD-L1", kMarker7},
    {8, "Наличие рецепторов к эстрогенам", kMarker8},
    {9, "Наличие рецепторов к прогестерону", kMarker9},
    {10, "Индекс пролиф активности эксп-и Ki-67", kMarker10},
    {11, "Гиперэкспрессия белка HER2", kMarker11},
    {12, "Наличие мутаций в генах BRCA", kMarker12},
};

// Codes 1 to 8; the editor keeps each at position code - 1.
constexpr onco::Choice kContraindications[] = {
    {1, "1 - Противопоказания к проведению хирургического лечения"},
    {2, "2 - Противопоказания к проведению химиотерапевтического лечения"},
    {3, "3 - Противопоказания к проведению лучевой терапии"},
    {4, "4 - Отказ от проведения хирургического лечения"},
    {5, "5 - Отказ от проведения химиотерапевтического лечения"},
    {6, "6 - Отказ от проведения лучевой терапии"},
    {7, "7 - Гистологическое подтверждение диагноза не показано"},
    {8, "8 - Противопоказания к проведению гистологического исследования"},
};
// Codes 0 to 4, used directly as indexes of m_data.purposes.
constexpr onco::Choice kPurposes[] = {
    {0, "0 - Отсутствует необходимость проведения консилиума"},
    {1, "1 - Определена тактика обследования"},
    {2, "2 - Определена тактика лечения"},
    {3, "3 - Изменена тактика лечения"},
    {4, "4 - Консилиум не проведен при наличии необходимости его проведения"},
};
// Codes 1 to 4, matching the four kind ticks that highest() turns into a code.
constexpr onco::Choice kKinds[] = {
    {1, "1 - Направление к онкологу"},
    {2, "2 - Направление на биопсию"},
    {3, "3 - Направление на дообследование"},
    {4, "4 - Напр. для определения тактики обследования и/или тактики лечения"},
};
constexpr onco::Choice kMethods[] = {
    {1, "1 - лабораторная диагностика"},
    {2, "2 - инструментальная диагностика"},
    {3, "3 - методы лучевой диагностики, за исключением дорогостоящих"},
    {4, "4 - дорогостоящие методы лучевой диагностики (КТ, МРТ, ангиография)"},
};

// The order in which the rows of the ticks are written: the date-only rows
// of the signs, and the markers' rows, follow the editor's layout. Rows are
// read back "first of each", so the order is kept.
constexpr int kSignDateOrder[] = {1, 10, 5, 9, 6, 2, 4, 7, 8, 3};
constexpr int kMarkerOrder[] = {4, 5, 6, 7, 2, 3, 8, 9, 10, 1, 12, 11};

// The sign or marker a result code belongs to; 0 for a code of none.
int signOfResult(int code)
{
    // Linear scan, e.g. code 13 gives sign 6; code 0 or 26 gives 0.
    for (const onco::HistologySign& s : kSigns)
        for (const onco::Choice& c : s.results)
            if (c.code == code)
                return s.sign;
    return 0;
}

// E.g. code 15 gives marker 7; 0 or 27 gives 0.
int markerOfResult(int code)
{
    for (const onco::Marker& m : kMarkers)
        for (const onco::Choice& c : m.results)
            if (c.code == code)
                return m.marker;
    return 0;
}

// A code of the lists' text columns. The imports leave a pending result
// blank ('') and may carry codes of no list: both read as not recorded.
std::optional<int> listCode(const QVariant& v)
{
    if (v.isNull())
        return std::nullopt;
    bool ok = false;
    // The text is trimmed before parsing: " 7 " gives 7, "" and "x" give nothing; out-of-range
    // numbers still parse and are checked by the callers.
    const int code = v.toString().trimmed().toInt(&ok);
    return ok ? std::optional<int>(code) : std::nullopt;
}

// Keeps the codes sorted and without duplicates; adding a code already present changes nothing.
void addCode(std::vector<int>& codes, int code)
{
    if (std::find(codes.begin(), codes.end(), code) == codes.end()) {
        codes.push_back(code);
        std::sort(codes.begin(), codes.end());
    }
}

void removeCode(std::vector<int>& codes, int code) { std::erase(codes, code); }

std::optional<int> optionalInt(const QVariant& v)
{
    if (v.isNull())
        return std::nullopt;
    return sql::intOf(v);
}

// An empty optional becomes a typed Int null, so the bound parameter writes NULL.
QVariant nullable(const std::optional<int>& v) { return v ? QVariant(*v) : QVariant(QMetaType(QMetaType::Int)); }

}  // namespace

namespace onco {

QString ds1tHelp()
{
    return u("0 - первичное лечение;\n1 - Лечение при рецидиве;\n2 - Лечение при прогрессировании\n"
             "3 - Динамическое наблюдение\n4 - Диспансерное наблюдение (здоров/ремиссия)\n"
             "5 - Диагностика (при отсутсвии специфического лечения)\n6 - Симптоматическое лечение");
}

// True for text made only of spaces, dots and underscores, e.g. "__.__.____", and for empty text.
bool isBlankDate(const QString& text)
{
    for (const QChar c : text)
        if (c != QLatin1Char(' ') && c != QLatin1Char('.') && c != QLatin1Char('_'))
            return false;
    return true;
}

std::optional<QDate> typedDate(const QString& text)
{
    // Text that does not form a real date in this format, e.g. "31.02.2023", gives nothing.
    const QDate date = QDate::fromString(text.trimmed(), l("dd.MM.yyyy"));
    if (!date.isValid())
        return std::nullopt;
    return date;
}

QString dateText(const QDate& date) { return date.toString(l("dd.MM.yyyy")); }

std::span<const HistologySign> histologySigns() { return kSigns; }
std::span<const Marker> markers() { return kMarkers; }
// 3 and 8 are the "not done" results of markers 1 and 3.
bool hiddenMarkerResult(int code) { return code == 3 || code == 8; }
std::span<const Choice> contraindications() { return kContraindications; }
std::span<const Choice> consiliumPurposes() { return kPurposes; }
std::span<const Choice> referralKinds() { return kKinds; }
std::span<const Choice> referralMethods() { return kMethods; }

bool Group::has(int code) const { return std::find(results.begin(), results.end(), code) != results.end(); }

std::span<const HeaderColumnInfo> headerColumns()
{
    static constexpr HeaderColumnInfo columns[] = {
        {HeaderColumn::Ds1t, "DS1_T", "Повод обращения "},
        {HeaderColumn::Stage, "STAD", "Стадия заболевания "},
        {HeaderColumn::Tumour, "ONK_T", "Tumor"},
        {HeaderColumn::Nodes, "ONK_N", "Nodus"},
        {HeaderColumn::Metastasis, "ONK_M", "Metastasis"},
        {HeaderColumn::Mtstz, "MTSTZ", "Отдалённый метастаз "},
        {HeaderColumn::Sod, "SOD", "Сум. очаговая доза "},
    };
    return columns;
}

bool infectionDiagnosis(const QString& mkb) { return mkb == l("U07.1") || mkb == l("U07.2"); }

// Treatment first for the infection diagnoses or a criterion beginning with AMT or GSH, e.g.
// "GSH12"; anything shorter than three characters opens on histology.
Page firstPage(const QString& mkb, const QString& criterion)
{
    const QString head = criterion.left(3);
    if (infectionDiagnosis(mkb) || (criterion.size() >= 3 && (head == l("AMT") || head == l("GSH"))))
        return Page::Treatment;
    return Page::Histology;
}

namespace {
// The highest ticked of four, counted from 1: ticks {yes, no, yes, no} give 3, no tick gives 0.
int highest(const std::array<bool, 4>& ticks)
{
    for (int i = 3; i >= 0; --i)
        if (ticks[i])
            return i + 1;
    return 0;
}
}  // namespace

int ReferralInput::kind() const { return highest(kinds); }
int ReferralInput::method() const { return highest(methods); }

std::span<const GridColumn> referralColumns()
{
    static constexpr GridColumn columns[] = {
        {"ID_POLY", "№Поля"},        {"ID", "№"},           {"NAPR_DATE", "Дата направления"},
        {"NAPR_V", "Вид направления "}, {"MET_ISSL", "Метод д/и"}, {"NAPR_USL", "Услуга (код)"},
        {"NAPR_MO", "Код МО"},
    };
    return columns;
}

std::span<const GridColumn> treatmentColumns()
{
    static constexpr GridColumn columns[] = {
        {"ID_POLY", "ID_поля"},    {"ID", "№"},          {"TIP_USL", "Тип услуги"},   {"HIR_TIP", "Хирург"},
        {"LEK_TIP_L", "Линия л/т"}, {"LEK_TIP_V", "Цикл л/т"}, {"LUCH_TIP", "Тип луч/тер"}, {"NESPEC_LECH", "Неспец леч"},
        {"PPTR", "ППТР"},          {"K_FR", "ФР"},        {"HEI", "РОСТ"},             {"WEI", "ВЕС"},
        {"BSA", "ПЛ-ДЬ"},
    };
    return columns;
}

QString referralSql()
{
    return l("select ID_POLY, ID, NAPR_DATE, NAPR_V, MET_ISSL, NAPR_USL, NAPR_MO, POD_ZNO from ZNO_PODOZRENIE"
             " where ID_POLY = ? order by ID");
}

QString treatmentSql()
{
    return l("select ID_POLY, ID, TIP_USL, HIR_TIP, LEK_TIP_L, LEK_TIP_V, LUCH_TIP, NESPEC_LECH, PPTR, K_FR, HEI,"
             " WEI, BSA from ZNO_LECHENIE where ID_POLY = ? order by ID");
}

}  // namespace onco

// ---- the editor ---------------------------------------------------------------------

OncologyEditor::OncologyEditor(TDM& dm, Dataset& pacmov, UserDialogs& dialogs)
    : m_dm(dm), m_pacmov(pacmov), m_dialogs(dialogs)
{
    // Sign 1's slot takes the second-line text while its own hint becomes the separate first line;
    // the other slots take their sign's hint.
    for (std::size_t i = 0; i < m_hints.size(); ++i)
        m_hints[i] = u(i == 0 ? onco::kSign1SecondLine : kSigns[i].hint);
    m_sign1FirstLine = u(kSigns[0].hint);
    // Every contraindication starts dated today, so ticking one without choosing a date still
    // stores a date.
    for (onco::Contraindication& c : m_data.contraindications)
        c.date = QDate::currentDate();
}

void OncologyEditor::ensureId()
{
    // 0 is no list as much as null is: movements holding 0 must not share rows
    const QVariant stored = m_pacmov.value(l("ONK_SL_LIST"));
    // A stored non-zero key is reused; otherwise a new id is drawn and written into the movement,
    // which is put in edit mode if needed but not posted here.
    if (!stored.isNull() && sql::keyOf(stored) != 0) {
        m_id = sql::keyOf(stored);
        return;
    }
    m_id = m_dm.nextGeneratorValue(l(kOncologyGenerator));
    if (!m_pacmov.isEditing())
        m_pacmov.edit();
    m_pacmov.setValue(l("ONK_SL_LIST"), m_id);
}

void OncologyEditor::open()
{
    // Reads the diagnosis and criterion before load(), since pick() and the page choice depend on
    // them.
    m_mkb = m_pacmov.value(l("MKB")).toString();
    m_criterion = m_pacmov.value(l("SH")).toString();
    ensureId();
    load();
}

void OncologyEditor::load()
{
    const QSqlDatabase db = m_dm.database();
    const QString key = QString::number(m_id);

    // Only the first header row; without one the header stays as it was.
    QSqlQuery h = sql::run(db, l("select first 1 DS1_T, STAD, ONK_T, ONK_N, ONK_M, MTSTZ, SOD from ONK_SL where ID = ?"),
                           {m_id});
    if (h.next()) {
        onco::Header& r = m_data.header;
        r.ds1t = optionalInt(h.value(0));
        r.stad = optionalInt(h.value(1));
        r.onkT = optionalInt(h.value(2));
        r.onkN = optionalInt(h.value(3));
        r.onkM = optionalInt(h.value(4));
        r.mtstz = optionalInt(h.value(5));
        if (!h.value(6).isNull())
            r.sod = h.value(6).toDouble();
    }

    // histology: every stored result ticked in code order (the last of a
    // sign stays), then the first row of each sign gives its date
    struct Row {
        std::optional<int> code;
        std::optional<int> group;
        QString date;
    };
    std::vector<Row> rows;
    QSqlQuery q = sql::run(db, l("select ID_R_M, STATUS, DIAG_DATE from DIAG_RSLT_MOV where ID_POLY = ?"), {key});
    while (q.next())
        rows.push_back({listCode(q.value(0)), listCode(q.value(1)), sql::textOf(q.value(2)).trimmed()});
    // Codes in ascending order, and clickSignResult keeps one result per sign, so when rows hold 5
    // and 6 (both sign 3) only 6 stays; codes outside 1 to 25 are ignored.
    for (int code = 1; code <= 25; ++code)
        if (std::any_of(rows.begin(), rows.end(), [&](const Row& r) { return r.code == code; }))
            clickSignResult(signOfResult(code), code, true);
    // The first row of each sign in query order gives its date; a blank date leaves the date tick
    // off. save() writes result rows before date-only rows, so this first row is a result row when
    // one exists.
    for (int sign = 1; sign <= 10; ++sign) {
        const auto it = std::find_if(rows.begin(), rows.end(), [&](const Row& r) { return r.group == sign; });
        if (it != rows.end() && !it->date.isEmpty()) {
            clickSignDate(sign, true);
            setSignDate(sign, sql::dateOf(it->date));
        }
    }

    rows.clear();
    // Here STATUS holds the result and ID_IGH the marker, the reverse of the histology columns.
    q = sql::run(db, l("select STATUS, ID_IGH, DIAG_DATE from DIAG_CODE_MOV where ID_POLY = ?"), {key});
    while (q.next())
        rows.push_back({listCode(q.value(0)), listCode(q.value(1)), sql::textOf(q.value(2)).trimmed()});
    for (int marker = 1; marker <= 12; ++marker) {
        const auto it = std::find_if(rows.begin(), rows.end(), [&](const Row& r) { return r.group == marker; });
        if (it == rows.end())
            continue;
        // a result of another marker or of none is not this marker's
        if (it->code && markerOfResult(*it->code) == marker)
            clickMarkerResult(marker, *it->code, true);
        if (!it->date.isEmpty()) {
            clickMarkerDate(marker, true);
            setMarkerDate(marker, sql::dateOf(it->date));
        }
    }

    // The list tables get the id as text, while ONK_SL and ZNO_PODOZRENIE get it as a number.
    q = sql::run(db, l("select ID_PROT, DATA from PROT_MOV where ID_POLY = ?"), {key});
    while (q.next()) {
        const std::optional<int> code = listCode(q.value(0));
        // Codes outside 1 to 8 are skipped.
        if (!code || *code < 1 || *code > 8)
            continue;
        // an empty date keeps the one the picker shows
        const QDate date = sql::dateOf(q.value(1));
        setContraindication(*code, true, date.isValid() ? date : m_data.contraindications[*code - 1].date);
    }

    q = sql::run(db, l("select ID_CONS, DATA_CONS from CONS_MOV where ID_POLY = ?"), {key});
    std::optional<QString> dateOnly;
    while (q.next()) {
        // A row without purpose is the date-only row written when no purpose was ticked; its date
        // wins over the purpose rows' dates.
        if (sql::textOf(q.value(0)).trimmed().isEmpty()) {
            dateOnly = sql::textOf(q.value(1));
            continue;
        }
        const std::optional<int> purpose = listCode(q.value(0));
        if (purpose && *purpose >= 0 && *purpose <= 4) {
            setPurpose(*purpose, true);
            // Each purpose row overwrites the date, so the last one read stays.
            m_data.consiliumDate = sql::textOf(q.value(1));
        }
    }
    if (dateOnly)
        m_data.consiliumDate = *dateOnly;
    if (m_data.consiliumDate.isEmpty())
        m_data.consiliumDate = l(onco::kBlankDate);

    // Suspicion follows the first referral row's POD_ZNO being 1; no row means no suspicion.
    const QVariant first = sql::scalar(db, l("select first 1 POD_ZNO from ZNO_PODOZRENIE where ID_POLY = ?"), {m_id});
    m_data.suspicion = !first.isNull() && sql::intOf(first) == 1;
}

// ---- tick rules -----------------------------------------------------------------------

void OncologyEditor::clickSignResult(int sign, int code, bool on)
{
    // sign runs from 1 to 10 and is not checked.
    onco::Group& g = m_data.signs[sign - 1];
    if (on) {
        // one result per sign
        g.results.clear();
        g.results.push_back(code);
    } else {
        removeCode(g.results, code);
    }
}

void OncologyEditor::clickSignDate(int sign, bool on)
{
    onco::Group& g = m_data.signs[sign - 1];
    g.dateTick = on;
    // Also refreshes the hints through checkProv.
    g.dateEnabled = g.anyTicked();
    checkProv();
}

void OncologyEditor::clickMarkerResult(int marker, int code, bool on)
{
    onco::Group& g = m_data.markers[marker - 1];
    // A marker may hold several results, kept sorted.
    if (on)
        addCode(g.results, code);
    else
        removeCode(g.results, code);
}

void OncologyEditor::clickMarkerDate(int marker, bool on)
{
    onco::Group& g = m_data.markers[marker - 1];
    g.dateTick = on;
    g.dateEnabled = g.anyTicked();
}

void OncologyEditor::setSignDate(int sign, const QDate& date) { m_data.signs[sign - 1].date = date; }
void OncologyEditor::setMarkerDate(int marker, const QDate& date) { m_data.markers[marker - 1].date = date; }

void OncologyEditor::setContraindication(int code, bool on, const QDate& date)
{
    m_data.contraindications[code - 1] = {on, date};
}

void OncologyEditor::setPurpose(int purpose, bool on) { m_data.purposes[purpose] = on; }
void OncologyEditor::setConsiliumDate(const QString& text) { m_data.consiliumDate = text; }

void OncologyEditor::checkProv()
{
    // Only date-ticked signs get a new hint, received or missing with sign 1 having its own
    // missing text; the others keep what they had.
    m_sign1FirstLine.clear();
    for (int sign = 1; sign <= 10; ++sign) {
        const onco::Group& g = m_data.signs[sign - 1];
        if (!g.dateTick)
            continue;
        if (!g.results.empty())
            m_hints[sign - 1] = u(onco::kResultReceived);
        else
            m_hints[sign - 1] = u(sign == 1 ? onco::kResultMissingSign1 : onco::kResultMissing);
    }
}

// ---- saving -----------------------------------------------------------------------------

bool OncologyEditor::save()
{
    // the consilium date is checked before any row goes
    const bool anyPurpose = std::any_of(m_data.purposes.begin(), m_data.purposes.end(), [](bool b) { return b; });
    // Checked only when a purpose is ticked: a blank date passes, other text must be a real date,
    // and a failure returns before anything is written.
    if (anyPurpose && !onco::isBlankDate(m_data.consiliumDate) && !onco::typedDate(m_data.consiliumDate)) {
        m_dialogs.message(u(onco::kBadConsiliumDate), MessageKind::Warning);
        return false;
    }
    try {
        // Header and lists go through one part call; a DataError from any statement is shown and
        // save() returns false.
        m_dm.part([&] {
            const QSqlDatabase db = m_dm.database();
            const onco::Header& h = m_data.header;
            // A typed Double null when no dose is set.
            const QVariant sod = h.sod ? QVariant(*h.sod) : QVariant(QMetaType(QMetaType::Double));
            // The same order serves update and insert, the id last as the where value or the ID
            // column.
            const QVariantList values{nullable(h.ds1t), nullable(h.stad), nullable(h.onkT), nullable(h.onkN),
                                      nullable(h.onkM), nullable(h.mtstz), sod, m_id};
            if (sql::exists(db, l("select first 1 1 from ONK_SL where ID = ?"), {m_id}))
                sql::exec(db,
                          l("update ONK_SL set DS1_T = ?, STAD = ?, ONK_T = ?, ONK_N = ?, ONK_M = ?, MTSTZ = ?,"
                            " SOD = ? where ID = ?"),
                          values);
            else
                sql::exec(db,
                          l("insert into ONK_SL (DS1_T, STAD, ONK_T, ONK_N, ONK_M, MTSTZ, SOD, ID)"
                            " values (?, ?, ?, ?, ?, ?, ?, ?)"),
                          values);
            writeLists();
        });
    } catch (const DataError& e) {
        m_dialogs.message(e.text(), MessageKind::Error);
        return false;
    }
    return true;
}

void OncologyEditor::writeLists()
{
    const QSqlDatabase db = m_dm.database();
    const QString key = QString::number(m_id);
    // Dates are stored as dd.MM.yyyy text, or this typed null.
    const QVariant noDate(QMetaType(QMetaType::QString));
    const auto textDate = [&](const QDate& d) { return d.isValid() ? QVariant(onco::dateText(d)) : noDate; };
    const auto code = [](int c) { return QVariant(QString::number(c)); };

    sql::exec(db, l("delete from DIAG_RSLT_MOV where ID_POLY = ?"), {key});
    sql::Statement histology(
        db, l("insert into DIAG_RSLT_MOV (ID_R_M, STATUS, ID_POLY, DIAG_DATE) values (?, ?, ?, ?)"));
    for (int result = 1; result <= 25; ++result) {
        // Never 0 here, since every code from 1 to 25 belongs to a sign; the date goes only with
        // an enabled date.
        const int sign = signOfResult(result);
        const onco::Group& g = m_data.signs[sign - 1];
        if (g.has(result))
            histology.exec({code(result), code(sign), key, g.dateEnabled ? textDate(g.date) : noDate});
    }
    // Date-only rows carry result 0 and are written after all result rows, in kSignDateOrder.
    for (int sign : kSignDateOrder) {
        const onco::Group& g = m_data.signs[sign - 1];
        if (g.dateTick && g.results.empty() && g.dateEnabled)
            histology.exec({code(0), code(sign), key, textDate(g.date)});
    }

    sql::exec(db, l("delete from DIAG_CODE_MOV where ID_POLY = ?"), {key});
    sql::Statement marker(db,
                          l("insert into DIAG_CODE_MOV (ID_IGH, STATUS, ID_POLY, DIAG_DATE) values (?, ?, ?, ?)"));
    // Markers in kMarkerOrder, then their results in ascending order, with the marker in ID_IGH
    // and the result in STATUS as load() reads them.
    for (int m : kMarkerOrder) {
        const onco::Group& g = m_data.markers[m - 1];
        for (int result : g.results)
            marker.exec({code(m), code(result), key, g.dateTick ? textDate(g.date) : noDate});
    }
    // Date-ticked markers without results get a row with result 0 after all result rows.
    for (int m : kMarkerOrder) {
        const onco::Group& g = m_data.markers[m - 1];
        if (g.dateTick && g.results.empty())
            marker.exec({code(m), code(0), key, textDate(g.date)});
    }

    sql::exec(db, l("delete from PROT_MOV where ID_POLY = ?"), {key});
    for (int c = 1; c <= 8; ++c) {
        const onco::Contraindication& p = m_data.contraindications[c - 1];
        // A ticked contraindication without a valid date stores a null date.
        if (p.ticked)
            sql::exec(db, l("insert into PROT_MOV (ID_PROT, DATA, ID_POLY) values (?, ?, ?)"),
                      {code(c), textDate(p.date), key});
    }

    sql::exec(db, l("delete from CONS_MOV where ID_POLY = ?"), {key});
    bool anyPurpose = false;
    for (int purpose = 0; purpose <= 4; ++purpose) {
        if (!m_data.purposes[purpose])
            continue;
        anyPurpose = true;
        // Every ticked purpose gets a row with the same consilium date, null when the date is
        // blank.
        const QVariant date = onco::isBlankDate(m_data.consiliumDate) ? noDate : QVariant(m_data.consiliumDate);
        sql::exec(db, l("insert into CONS_MOV (ID_CONS, STATUS, ID_POLY, DATA_CONS) values (?, '1', ?, ?)"),
                  {code(purpose), key, date});
    }
    // With no purpose ticked one row keeps the date text as typed, blank placeholder included;
    // load() reads it as the date-only row.
    if (!anyPurpose)
        sql::exec(db, l("insert into CONS_MOV (ID_POLY, DATA_CONS) values (?, ?)"),
                  {key, sql::text(m_data.consiliumDate)});
}

bool OncologyEditor::pick(onco::HeaderColumn column, int pickedId)
{
    onco::Header& h = m_data.header;
    switch (column) {
    case onco::HeaderColumn::Stage:
        h.stad = pickedId;
        break;
    case onco::HeaderColumn::Tumour:
        h.onkT = pickedId;
        break;
    case onco::HeaderColumn::Nodes:
        h.onkN = pickedId;
        break;
    case onco::HeaderColumn::Metastasis:
        h.onkM = pickedId;
        break;
    default:
        // Only the four category columns can be picked; any other throws before anything is
        // stored.
        throw std::invalid_argument("no picker for this column");
    }
    // The picked id is saved at once through save(), whose result is returned.
    ensureId();
    return save();
}

// ---- referrals and treatments -------------------------------------------------------------

bool OncologyEditor::addReferral(const onco::ReferralInput& input)
{
    // A blank date and an unreadable one are refused with different warnings, the latter showing
    // the text.
    if (onco::isBlankDate(input.dateText)) {
        m_dialogs.message(u(onco::kNoReferralDate), MessageKind::Warning);
        return false;
    }
    const std::optional<QDate> date = onco::typedDate(input.dateText);
    if (!date) {
        m_dialogs.message(u(onco::kBadReferralDate) + input.dateText, MessageKind::Warning);
        return false;
    }
    try {
        m_dm.part([&] {
            const QSqlDatabase db = m_dm.database();
            // a number from the generator, skipping one an imported row holds
            qint64 number = 0;
            // Draws from the generator until the number is not yet used for this oncology id.
            do
                number = m_dm.nextGeneratorValue(l(kReferralGenerator));
            while (sql::exists(db, l("select first 1 1 from ZNO_PODOZRENIE where ID_POLY = ? and ID = ?"),
                               {m_id, number}));
            // An empty organisation stores a typed null; otherwise the text is converted with
            // toLongLong, which gives 0 for non-numeric text.
            const QString mo = input.organisation.trimmed();
            sql::exec(db,
                      l("insert into ZNO_PODOZRENIE (ID_POLY, ID, NAPR_DATE, NAPR_V, MET_ISSL, NAPR_USL, POD_ZNO,"
                        " NAPR_MO) values (?, ?, ?, ?, ?, ?, ?, ?)"),
                      {m_id, number, *date, input.kind(), input.method(), sql::text(input.service),
                       m_data.suspicion ? 1 : 0,
                       mo.isEmpty() ? QVariant(QMetaType(QMetaType::LongLong)) : QVariant(mo.toLongLong())});
        });
    } catch (const DataError& e) {
        m_dialogs.message(e.text(), MessageKind::Error);
        return false;
    }
    return true;
}

void OncologyEditor::deleteReferral(const QVariant& referralId)
{
    // A null id does nothing; there is no confirmation, and a DataError is not caught here.
    if (referralId.isNull())
        return;
    m_dm.part([&] {
        sql::exec(m_dm.database(), l("delete from ZNO_PODOZRENIE where ID = ? and ID_POLY = ?"),
                  {referralId, m_id});
    });
}

bool OncologyEditor::deleteTreatment(const QVariant& treatmentId)
{
    if (treatmentId.isNull())
        return false;
    const QString question = u(onco::kDeleteTreatmentQuestion) + treatmentId.toString() + l("?");
    // Anything but Ok returns false without deleting.
    if (m_dialogs.question(question, DialogButton::Ok | DialogButton::Cancel, MessageKind::Information) !=
        DialogButton::Ok)
        return false;
    m_dm.part([&] {
        const QSqlDatabase db = m_dm.database();
        // The treatment's drug rows go before the treatment row itself.
        sql::exec(db, l("delete from ZNO_LEK_PR where ID_POLY = ? and ID_ONK_USL = ?"), {m_id, treatmentId});
        sql::exec(db, l("delete from ZNO_LECHENIE where ID_POLY = ? and ID = ?"), {m_id, treatmentId});
    });
    return true;
}

}  // namespace taven
