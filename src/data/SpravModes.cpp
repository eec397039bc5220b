/*
 * Holds the reference-book modes and their statements as constant data. The builders table, query
 * and page each start a ModeDef. The composers withButtons, kind and hint take a ModeDef by value
 * and return a changed copy, so nested calls such as hint(kind(query(...))) stack settings inside
 * one kModes entry. findMode and modes expose that array. modeStatement builds the SQL of every
 * query-kind mode, and several statements are filtered by the caller's date or by today with
 * values bound by name. The operation-code and supplementary-criteria lists each choose their
 * table from a dated period array.
 */
#include "data/SpravModes.h"

namespace taven::sprav {
namespace {

using M = SpravMode;

using C = ColumnTitle;

// The titles apply to the list's columns by position, from the first column. Where no width is
// given it stays 0, which keeps the grid's own width; kMkbTitles, for example, sets the first
// column to 75.
constexpr C kMkbTitles[] = {{"МКБ", 75}, {"Наименование", 350}};
constexpr C kSpecTitles[] = {{"Код"}, {"Название"}, {"Дата начала действия"}, {"Дата окончания действия"}};
constexpr C kKoefTitles[] = {{"Код МО"},      {"Коеф. ст.1"},  {"Коеф. ст.2"},
                             {"Коеф. ст.9"},  {"Коеф. ст.10"}, {"Коеф. ст.14"},
                             {"Коеф. ст.16"}, {"Дата начала действия коэф."}, {"Дата окончания действия коэф."}};
constexpr C kMesMkbTitles[] = {{"МЭС"}, {"МКБ 1"}, {"МКБ 2"}};
constexpr C kLpuGrTitles[] = {{"ЛПУ"}, {"Статья"}, {"Группа"}, {"Дата начала действия"}, {"Дата окончания действия"}};
constexpr C kProfGrTitles[] = {{"Профиль"},
                               {"Группа"},
                               {"Норматив на 1 к/д руб."},
                               {"Дата начала действия"},
                               {"Дата окончания действия"}};
constexpr C kOperTitles[] = {{"Номеру"}, {"Описание"}};
constexpr C kKsgTitles[] = {
    {"КСГ"}, {"Имя", 500}, {"Вес"}, {"Дата начала действия", 100}, {"Дата окончания действия", 100}};
constexpr C kKsgOperTitles[] = {{"КСГ"}, {"Код операции", 100}, {"Имя КСГ", 500}, {"Вес"}};
constexpr C kKsgMkbTitles[] = {{"КСГ"}, {"Код МКБ", 100}, {"Имя КСГ", 500}, {"Вес"}};
constexpr C kVidHmpTitles[] = {
    {"Идентификатор"}, {"Наименование", 500}, {"Дата начала действия", 100}, {"Дата окончания действия", 100}};
constexpr C kHmpNormTitles[] = {
    {"Метод", 50},     {"МКБ1", 100},     {"МКБ2", 100},      {"Сумма", 100},
    {"ФОТ %", 50},     {"Медикоменты %", 50}, {"Питание %", 50}, {"Ост %", 50},
    {"Статья 1", 100}, {"Статья 9", 100}, {"Статья 10", 100}, {"Статья 16", 100},
    {"Дата начала действия", 100}, {"Дата окончания действия", 100}};
constexpr C kF003Titles[] = {
    {"КОД ЛПУ", 80}, {"Краткое имя", 250}, {"ОГРН", 100}, {"Дата начала", 80}, {"Дата окончания", 80}};
constexpr C kSchemeTitles[] = {{"КОД", 50}, {"МНН", 200}, {"Наименование", 200}, {"КОЛ-ВО ДНЕЙ ", 100}};
constexpr C kCodeNameTitles[] = {{"КОД", 50}, {"Наименование", 200}};
constexpr C kNumberNameTitles[] = {{"№", 50}, {"Наименование", 200}};

// A table mode names a dataset of the data module. The default PickRule has a null field, so such
// a mode hands nothing back unless a rule is passed.
constexpr ModeDef table(SpravMode code, const char* dataset, const char* caption, int width, PickRule pick = {})
{
    ModeDef m;
    m.code = code;
    m.kind = ModeKind::Table;
    m.dataset = dataset;
    m.caption = caption;
    m.width = width;
    m.pick = pick;
    return m;
}

// With edit false, the mode gets add and delete only (modes 413 and 414). With edit true it also
// gets the change button (mode 45).
constexpr ModeDef withButtons(ModeDef m, bool edit)
{
    m.buttons = true;
    m.editButton = edit;
    return m;
}

// A query mode has no dataset; its list comes from modeStatement. The titles span points into the
// namespace-level arrays above, which last for the whole program.
constexpr ModeDef query(SpravMode code, const char* caption, int width, std::span<const ColumnTitle> titles,
                        Keyboard keyboard = Keyboard::Unchanged, PickRule pick = {})
{
    ModeDef m;
    m.code = code;
    m.kind = ModeKind::Query;
    m.caption = caption;
    m.width = width;
    m.titles = titles;
    m.keyboard = keyboard;
    m.pick = pick;
    return m;
}

// Overrides the kind after query has set the caption, width, keyboard and pick. Modes 438, 443 and
// 444 use it to get their own set-up.
constexpr ModeDef kind(ModeDef m, ModeKind k)
{
    m.kind = k;
    return m;
}

constexpr ModeDef hint(ModeDef m, const char* field)
{
    m.hintField = field;
    return m;
}

// The MES list picks the MES field without trimming and turns on the MES rule. The grid does not
// take focus at opening, and a column click hints MESNAME.
constexpr ModeDef mesList()
{
    ModeDef m = table(M::Mes, "mesall", "Справочник МЭС", 600, {"MES", false, true});
    m.focusGrid = false;
    m.hintField = "MESNAME";
    return m;
}

// Editing pages leave the caption null and the width 0, so the form keeps its design caption and
// width.
constexpr ModeDef page(SpravMode code, ModeKind k)
{
    ModeDef m;
    m.code = code;
    m.kind = k;
    return m;
}

constexpr const char* kVmpCaption = "Справочник Видов высокотехнологичной помощи";

// Each mode code appears exactly once here, and CallerList is absent, so findMode returns null for
// it. Mode 443 has no pick field and hands nothing back, while 444 picks a trimmed ID. Modes
// 171220191 and 171220192 also keep the design caption and width.
const ModeDef kModes[] = {
    table(M::Lpu, "lpu", "Справочник ЛПУ", 350, {"LPU"}),
    table(M::Profiles, "prof", "Справочник лечебных профилей", 400, {"PROF"}),
    mesList(),
    query(M::Mkb, "Справочник кодов МКБ", 480, kMkbTitles, Keyboard::En, {"MKB", true}),
    withButtons(table(M::Doctors, "doctor", "Справочник врачей", 432, {"CODE"}), true),
    table(M::Companies, "company", "Справочник страховых компаний", 306),
    table(M::DocumentTypes, "doctype", "Справочник типов документов", 450),
    table(M::SocialStatus, "konting", "Справочник соц. положения", 450),
    table(M::Sex, "sex", "Пол", 260),
    table(M::Delivery, "delivery", "Виды доставки", 306),
    table(M::Hospitalisation, "hospit", "Виды госпитализации", 306),
    table(M::TreatmentResult, "effect", "Результат лечения", 450),
    withButtons(table(M::FirstNames, "firstn", "Справочник имен", 432), false),
    withButtons(table(M::Patronymics, "lastn", "Справочник отчеств", 432), false),
    table(M::Errors, "errtype", "Справочник ошибок", 432),
    table(M::PayTypes, "paytype", "Справочник видов оплаты", 306),
    table(M::Anonymity, "anonym", "Справочник видов анонимности", 306),
    table(M::InsuranceStatus, "insur", "Страховой статус", 306),
    table(M::Working, "socium", "Признак работающего", 306),
    table(M::DeliveryTerms, "diseaseh", "Сроки доставки", 306),
    table(M::Outcome, "result", "Исход лечения", 365),
    table(M::Directed, "directed", "Кем направлен", 306),
    table(M::Regions, "area", "Регионы", 400),
    table(M::MesUpdates, "upmes", "Обновления", 306),
    table(M::OutOfRegionInsurers, "smo_ino", "Иногородние СМО", 450, {"NAME", true}),
    table(M::RefusalReasons, "otkaz", "Причины отказа", 306),
    table(M::ExtraNorms, "dopst", "Дополнительные нормативы расходов", 700),
    query(M::Specialties, "Специальности", 400, kSpecTitles, Keyboard::Unchanged, {"COD", true}),
    table(M::Representatives, "predst", "Представители", 300),
    table(M::Oksm, "oksm", "ОКСМ", 500),
    table(M::PlaceKinds, "spr_punkt", "Виды населенных пунктов", 350),
    table(M::StreetKinds, "spr_street", "Виды улиц", 350),
    table(M::InjuryKinds, "spr_travma", "Виды травм", 350),
    query(M::LpuCoefficients, "Коэффициенты по МО", 700, kKoefTitles),
    query(M::MesMkbRanges, "Промежутки МКБ для федеральных МЭСов", 350, kMesMkbTitles),
    query(M::LpuGroups, "Группы ЛПУ", 500, kLpuGrTitles),
    query(M::UpkeepNorms, "Норматив на содержание", 600, kProfGrTitles),
    kind(query(M::OperationCodes, "Справочник кодов операций", 500, kOperTitles, Keyboard::Unchanged, {"ID", true}),
         ModeKind::OperCodes),
    query(M::Ksg, "Справочник КСГ", 900, kKsgTitles),
    query(M::KsgOperations, "Справочник связь КСГ с кодами операций", 800, kKsgOperTitles),
    query(M::KsgDiagnoses, "Справочник связь КСГ с кодами МКБ", 800, kKsgMkbTitles),
    hint(query(M::VmpKinds, kVmpCaption, 800, kVidHmpTitles, Keyboard::Unchanged, {"ID", true}), "NAME"),
    hint(kind(query(M::VmpMethods, kVmpCaption, 1100, {}), ModeKind::VmpMethods), "NAME"),
    hint(kind(query(M::VmpMethodPicker, kVmpCaption, 1100, {}, Keyboard::Unchanged, {"ID", true}), ModeKind::VmpMethods), "NAME"),
    query(M::VmpNorms, "Справочник нормативов высокотехнологичной помощи", 1100, kHmpNormTitles),
    query(M::F003, "F003", 680, kF003Titles, Keyboard::Ru, {"MCOD", true}),
    query(M::Schemes, "Дополнительные критерии и схемы лекарственной терапии", 680, kSchemeTitles, Keyboard::En,
          {"COD", true}),
    query(M::DepartmentKinds, "Типы отделений", 680, kCodeNameTitles, Keyboard::En, {"COD", true}),
    query(M::DiseaseNature, "Характер основного заболевания", 680, kCodeNameTitles, Keyboard::Unchanged, {"COD", true}),
    query(M::FederalProfiles, nullptr, 0, kNumberNameTitles, Keyboard::En, {"ID", true}),
    query(M::FederalSpecialties, nullptr, 0, kNumberNameTitles, Keyboard::En, {"CODE", true}),
    page(M::BankDetails, ModeKind::Rekviz),
    page(M::InsuranceOrder, ModeKind::Zakaz),
    page(M::NewInsuranceOrder, ModeKind::Zakaz),
    page(M::NewInsuranceOrder2, ModeKind::Zakaz),
};

// A statement with no bound values.
Statement plain(const char* sql) { return {QString::fromUtf8(sql), {}}; }

// "date_begin .. date_end contains :dt"
Statement validOn(const char* select, const char* begin, const char* end, const char* order, const QDate& date)
{
    // validOn("select X from T", "B", "E", nullptr, d) gives "select X from T where B <= :dt and E
    // >= :dt", with dt bound to d. Both ends are inclusive, and one named value serves both
    // places.
    QString sql = QString::fromUtf8(select) + QStringLiteral(" where ") + QString::fromUtf8(begin) +
                  QStringLiteral(" <= :dt and ") + QString::fromUtf8(end) + QStringLiteral(" >= :dt");
    // A null order adds no order clause; Specialties and FederalProfiles pass null.
    if (order)
        sql += QStringLiteral(" order by ") + QString::fromUtf8(order);
    return {sql, {{QStringLiteral("dt"), date}}};
}

// A list of today's rows when Mes_all is set, of every period otherwise.
Statement todayOrAll(const char* select, const char* begin, const char* end, const char* order,
                     const ModeContext& c)
{
    // When Mes_all is set, only rows valid on the workstation's date (c.today) are listed, not
    // rows valid on the caller's date.
    if (c.mesAll)
        return validOn(select, begin, end, order, c.today);
    // Otherwise the whole table is listed in order, so `order` must not be null here. The
    // temporary byte array lives until plain has copied its text.
    return plain((QByteArray(select) + " order by " + order).constData());
}

// The entries are in ascending order of `from`, and operPeriodOn depends on that. Entry 0 has a
// null date, and entry 1 starts at 1900-01-01, so entry 1 covers every ordinary date before 2018.
const OperPeriod kOperPeriods[] = {
    {"RButton2", "2016", "SPR_NOMK_OPER", QDate()},
    {"RButton1", "2017", "SPR_NOMK_OPER_032017", QDate(1900, 1, 1)},
    {"RButton3", "2018", "SPR_NOMK_OPER_012018", QDate(2018, 1, 1)},
    {"RButton4", "032018", "SPR_NOMK_OPER_032018", QDate(2018, 3, 1)},
    {"RButton5", "2019", "SPR_NOMK_OPER_012019", QDate(2019, 1, 1)},
    {"RButton6", "2021", "SPR_NOMK_OPER_012020", QDate(2020, 1, 1)},
    {"RButton2021", "2022", "SPR_NOMK_OPER_012021", QDate(2021, 1, 1)},
    {"RButton2022", "2023", "SPR_NOMK_OPER_202201", QDate(2022, 1, 1)},
    {"RButton2023", "2024", "SPR_NOMK_OPER_202301", QDate(2023, 1, 1)},
};

// One list of supplementary criteria and the first day it applies.
struct SchemePeriod {
    const char* table;
    QDate from;
    bool wholeRow;  // older lists are selected whole
};

// The entries are in ascending order. Only the first has a null date, and schemeListStatement
// always accepts it as the starting choice.
const SchemePeriod kSchemePeriods[] = {
    {"SPR_SH", QDate(), true},
    {"SPR_SH_032018", QDate(2018, 4, 1), true},
    {"SPR_SH_012020", QDate(2020, 1, 1), true},
    {"SPR_SH_012021", QDate(2021, 1, 1), true},
    {"SPR_SH_202201", QDate(2022, 1, 1), false},
    {"SPR_SH_202301", QDate(2023, 1, 1), false},
    {"SPR_SH_202401", QDate(2024, 1, 1), false},
};

}  // namespace

// A view of the static array, valid for as long as the program runs.
std::span<const ModeDef> modes() { return kModes; }

const ModeDef* findMode(SpravMode code)
{
    // A linear scan that returns the first entry with the code.
    for (const ModeDef& m : kModes)
        if (m.code == code)
            return &m;
    return nullptr;
}

Statement modeStatement(SpravMode code, const ModeContext& c)
{
    // Every query-kind mode has a case here. Table, operation-code, high-tech-method and page
    // modes fall through to the empty default.
    switch (code) {
    case M::Mkb:
        return plain("select * from SUBITEMSMKB order by MKB");
    case M::Specialties:
        // Specialties are always filtered, and by the caller's date, not by today.
        return validOn("select COD, NAMESPEC, DATE_BEGIN, DATE_END from SPR_SPEC", "DATE_BEGIN", "DATE_END", nullptr,
                       c.date);
    case M::LpuCoefficients:
        return todayOrAll("select LPU, ST1, ST2, ST9, ST10, ST14, ST16, DATE_BG, DATE_END from KOEF", "DATE_BG",
                          "DATE_END", "LPU, DATE_BG, DATE_END", c);
    case M::MesMkbRanges:
        return plain("select MES, MKB1, MKB2 from MES_MKB4 order by MES");
    case M::LpuGroups:
        return todayOrAll("select MO, ST, GR, DATE_B, DATE_E from LPU_GR", "DATE_B", "DATE_E", "MO, DATE_B, DATE_E",
                          c);
    case M::UpkeepNorms:
        return todayOrAll("select PROF, GR, MONEY, DATE_B, DATE_E, ST from PROF_GR", "DATE_B", "DATE_E",
                          "PROF, GR, DATE_B, DATE_E", c);
    case M::Ksg:
        return plain("select KSG, NAME, KF, DATE_BEGIN, DATE_END from SPR_KSG order by KSG, DATE_BEGIN, DATE_END");
    case M::KsgOperations:
        return plain("select h.KSG, h.KOD_OPER, k.NAME, k.KF from SPR_KSG_HIR h left join SPR_KSG k on k.KSG = h.KSG"
                     " order by h.KSG, k.DATE_BEGIN, k.DATE_END");
    case M::KsgDiagnoses:
        return plain("select m.KSG, m.MKB, k.NAME, k.KF from SPR_KSG_MKB m left join SPR_KSG k on k.KSG = m.KSG"
                     " order by m.KSG, k.DATE_BEGIN, k.DATE_END");
    case M::VmpKinds:
        // NAME is cut to its first 200 characters and cast to varchar(200). The newest periods
        // come first.
        return plain("select ID, cast(substring(NAME from 1 for 200) as varchar(200)) as NAME, DATE_BEGIN, DATE_END"
                     " from SPR_VID_HMP order by DATE_BEGIN desc, ID");
    case M::VmpNorms:
        return plain("select * from SPR_HMP_NORM order by ID_METOD_HMP, DATE_BEGIN");
    case M::F003:
        // Only rows whose DATE_END equals 3000-12-31 are listed; that date is bound as open_end.
        return {QStringLiteral("select MCOD, NAM_MOK, OGRN, DATE_BEGIN, DATE_END from SPR_F003"
                               " where DATE_END = :open_end order by MCOD"),
                {{QStringLiteral("open_end"), QDate(3000, 12, 31)}}};
    case M::Schemes:
        // The table is chosen by the caller's date, and the statement has no bound values.
        return {schemeListStatement(c.date), {}};
    case M::DepartmentKinds:
        return plain("select * from SPR_OTDELENIE order by COD");
    case M::DiseaseNature:
        return plain("select * from SPR_V027 order by COD");
    case M::FederalProfiles:
        return validOn("select ID_PROFMP as ID, PROFMP_NAME as PROFIL from V002_PROFMP", "DATE_BEGIN", "DATE_END",
                       nullptr, c.date);
    case M::FederalSpecialties:
        return plain("select distinct COD_SPEC as CODE, SPEC_NAME as SPEC from V021_SPEC");
    default:
        return {};
    }
}

std::span<const OperPeriod> operPeriods() { return kOperPeriods; }

int operPeriodOn(const QDate& date)
{
    // the 2016 list is never the one in force: before 2018 it is the 2017 list
    int found = 1;
    // The scan starts at 1, so the 2016 list is never returned. The last entry whose date is not
    // after `date` wins. For 2018-02-15 that is index 2, because 2018-03-01 is not yet reached;
    // for 2017-06-01 it is index 1.
    for (int i = 1; i < int(std::size(kOperPeriods)); ++i)
        if (date >= kOperPeriods[i].from)
            found = i;
    return found;
}

QString operListStatement(int period)
{
    // An index outside the array gives an empty statement. Index 3, for example, gives "select *
    // from SPR_NOMK_OPER_032018 order by ID".
    if (period < 0 || period >= int(std::size(kOperPeriods)))
        return {};
    return QStringLiteral("select * from ") + QString::fromLatin1(kOperPeriods[period].table) +
           QStringLiteral(" order by ID");
}

QString schemeListStatement(const QDate& date)
{
    const SchemePeriod* p = &kSchemePeriods[0];
    // The last entry whose date is not after `date` wins. For 2021-06-01 that is SPR_SH_012021,
    // selected whole: "select * from SPR_SH_012021 order by COD". From 2022 on, six named columns
    // are selected instead of the whole row.
    for (const SchemePeriod& s : kSchemePeriods)
        if (!s.from.isValid() || date >= s.from)
            p = &s;
    const QString columns = p->wholeRow ? QStringLiteral("*")
                                        : QStringLiteral("COD, MHH, NAME, KOL_VO_DN, DATE_BEGIN, DATE_END");
    return QStringLiteral("select ") + columns + QStringLiteral(" from ") + QString::fromLatin1(p->table) +
           QStringLiteral(" order by COD");
}

}  // namespace taven::sprav
