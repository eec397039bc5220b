/*
 * Describes every dataset of the data module as constant data: each field array is built with the
 * short helpers below, each dataset entry with table, detailTable, query, liveQuery or scratch,
 * and all entries sit in kDatasets in a fixed order. Callers reach an entry through datasets() or
 * the case-insensitive find(), then ask it for its key and link lists or its opening statement.
 * For a table object, statement() assembles the select from the stored fields, the master link
 * parameters and the order. All arrays are static, so the returned spans and pointers stay valid
 * for the whole run of the program.
 */
#include "data/Catalogue.h"

#include <array>

namespace taven::catalogue {
namespace {

// Flag shorthands for the field arrays: H hides a field, R makes it required, and HR does both.
// They are passed as the flags argument of the helpers.
constexpr unsigned H = Hidden;
constexpr unsigned R = Required;
constexpr unsigned HR = Hidden | Required;

// Text is the only plain type that takes a width, the character count of the column. By default a
// field has no flags, no format and a null caption, which the header says stands for the field's
// own name.
constexpr FieldDef T(const char* n, int w, unsigned f = 0, const char* c = nullptr, const char* fmt = nullptr)
{
    return {n, FieldType::Text, w, f, c, fmt};
}
// Width stays 0 for every non-text type, since the width only counts the characters of a text
// field.
constexpr FieldDef Sm(const char* n, unsigned f = 0, const char* c = nullptr, const char* fmt = nullptr)
{
    return {n, FieldType::Small, 0, f, c, fmt};
}
constexpr FieldDef I(const char* n, unsigned f = 0, const char* c = nullptr, const char* fmt = nullptr)
{
    return {n, FieldType::Integer, 0, f, c, fmt};
}
// Real fields that show money pass "0.00" as their format, for example MESST9 of kMesall.
constexpr FieldDef Re(const char* n, unsigned f = 0, const char* c = nullptr, const char* fmt = nullptr)
{
    return {n, FieldType::Real, 0, f, c, fmt};
}
// Date fields that need an explicit display form pass "dd.mm.yyyy". The others get no format.
constexpr FieldDef D(const char* n, unsigned f = 0, const char* c = nullptr, const char* fmt = nullptr)
{
    return {n, FieldType::Date, 0, f, c, fmt};
}
// A memo has no format parameter, so its format is always null.
constexpr FieldDef M(const char* n, unsigned f = 0, const char* c = nullptr)
{
    return {n, FieldType::Memo, 0, f, c, nullptr};
}
// A calculated field gets exactly the Calculated flag, so it can be neither Hidden nor Required.
// Because stored() is false for it, statement() leaves it out of the select list.
constexpr FieldDef Calc(const char* n, FieldType t, int w, const char* c, const char* fmt = nullptr)
{
    return {n, t, w, Calculated, c, fmt};
}

// ---- case rows ----------------------------------------------------------

constexpr FieldDef kPacient[] = {
    T("LPU", 3, H), I("INDEF", H), T("NIB", 50, 0, "№ истории"), T("SUR_NAME", 60, 0, "Фамилия"),
    T("FIRST_NAME", 40, 0, "Имя"), T("LAST_NAME", 40, 0, "Отчество"), Sm("DOCTYPE", H),
    T("SERIA", 15, 0, "Серия пол."), T("NUMBER", 15, 0, "№ полиса"), Sm("COMPANY", 0, "СМО"),
    T("NDOG", 12, 0, "№ дог-ра"), T("PSERIA", 10, 0, "Серия пасп."), T("PNUMBER", 10, 0, "№ пасп."),
    Sm("SEX", 0, "Пол"), D("BDATE", 0, "Дата рожд."), Sm("PEOPLE", H), Sm("SOCIUM", 0, "Работ."),
    T("POST_IDX", 6, 0, "Индекс"), T("RAION", 150, 0, "Обл./край"), T("PLACE", 150, 0, "Нас. пункт"),
    T("STREET", 150, 0, "Улица"), T("HOME", 5, 0, "Дом"), T("ROOM", 5, 0, "Кв."), T("KORP", 5, 0, "Корп."),
    I("KOD_PLACE", H, "Код НП"), I("KOD_STREET", H, "Код ул."), Sm("DIRECT", 0, "Ошибка"),
    T("LPU_HOME", 3, 0, "ЛПУ по м. жит."), T("LPU_DIRECT", 6), Sm("DELIVERY", 0, "Доставка"),
    Sm("HOSPIT", 0, "Вид госп."), Sm("DIRECT_ID", 0, "Направлен"), Sm("DISEASEH", 0, "Срок дост."),
    Sm("INSUR_C", 0, "Страх. статус"), I("KONTING", 0, "Соц.пол-е"), Sm("PAYTYPE_ID", 0, "Оплата"),
    Sm("ANONYM_ID", 0, "Аноним."), Sm("PASPORTTYPE", H), D("DOCDATE"), T("DOCORG", 250),
    D("OUT_DATE", 0, "Дата вып-ки"), D("IN_DATE"), T("OUT_PROF", 3, 0, "Проф. вып-ки"),
    T("OUT_MES", 7, 0, "МЭС вып-ки"), T("OUT_OTDEL", 3), T("OUT_MKB", 10), I("OUT_KDFACT"),
    Sm("EFFECT", 0, "Исход"), Sm("RESULT", 0, "Результат"), I("REZOBR"), I("ISHOD"),
    I("OTKAZ", 0, "Код отказа"), I("PR_M", 0, "Уход за ребенком"), D("DATE_TR", 0, "Дата травмы"),
    I("VID_TR", 0, "Вид травмы"), Sm("FORM_POM"), D("NPR_DATE"), D("TAL_D"), D("TAL_P"), T("TAL_NUM", 20),
    T("VMP", 3), T("MES_FED", 7), T("KSG", 20), T("KSG2", 10), Re("SUMMA", 0, "Сумма "), Re("SUMMA_12", H),
    Re("SUMMAF"), I("ACCOUNT", 0, "№ счета"), D("AC_DATE", 0, "Дата счета"), I("PRIZ_ZNO"), I("OS_SLUCH"),
    I("NOVOR"), I("BIRTHWEIGHT"), Sm("PORAKTANT_A"), Sm("KANAK"), I("GERIA"), I("IMMUNO"), I("POST"),
    I("AMICROB"), I("KONS_GER"), I("REAB"), I("CRIT_SOP"), T("SHRM", 10),
};

// profname is a Lookup field and the last three are Calculated, so none of the four is stored.
// qpacmov is a query, though, so statement() returns its own SQL and this list only gives the
// captions, flags and formats.
constexpr FieldDef kPacmov[] = {
    T("LPU", 3, H), I("INDEF", H), I("PK"), I("ID"), T("PROF", 3, 0, "Проф."),
    {"profname", FieldType::Text, 50, Lookup, "Наименование", nullptr},
    D("DATE_IN", 0, "Начало леч.", "dd.mm.yyyy"), D("DATE_OUT", 0, "Оконч. леч.", "dd.mm.yyyy"),
    T("MESL", 7, 0, "МЭС"), T("MKB", 11, 0, "МКБ"), Sm("KDFACT", 0, "К/д"), Re("UKMP", 0, "УКМП"),
    T("DR_CODE", 4, 0, "Код врача"), T("KOD_SPEC", 9, H, "Код спец."), I("PRVS"), I("PROFIL"),
    T("OTDELENIE", 20), Sm("OPER", 0, "Опер."), T("NOMK_ID", 50, 0, "Код операции"), Sm("TIPE", H),
    Sm("VR", H), Sm("PERV"), I("C_ZAB"), T("SH", 10), T("VID_HMP", 15, 0, "вид ВМП"),
    I("METOD_HMP", 0, "метод ВМП"), T("HGR", 10), T("IDMODP", 10), Re("ST1", 0, "Ст. 1"), Re("ST2", 0, "Ст. 2"),
    Re("ST9", H), Re("ST10", H), Re("ST12", H), Re("ST14", H), Re("ST16", H), Re("STF1", H), Re("STF2", H),
    Re("STF9", H), Re("STF10", H), Re("STF14", H), Re("SUMMA", 0, "Сумма"), Re("SUMMA_12", H),
    I("OPER_LIST_ID"), I("MKB_LIST_ID"), I("ONK_SL_LIST"),
    Calc("OPERLISTSTR", FieldType::Text, 20, "Список операций"), Calc("MKBLISTSTR", FieldType::Text, 20, "Список мкб"),
    Calc("ONKSLSTRING", FieldType::Text, 20, nullptr),
};

// Unlike kPacient, LPU and INDEF are not hidden here.
constexpr FieldDef kPacino[] = {
    T("LPU", 3), I("INDEF"), T("COMPANY", 100), T("COMP_PLACE", 30), T("OGRN_SMO", 15, 0, "ОГРН СМО"),
    Sm("TERR"), I("TERR_REG", 0, "Терр. рег."), Sm("VPOLIS"), D("P_BEGIN", 0, "Начало полиса", "dd.mm.yyyy"),
    D("P_END", 0, "Окончание полиса", "dd.mm.yyyy"), T("WORKPL", 150), T("POST", 15),
    T("GRAJD", 3, 0, "Гражд."), T("OS_SL", 4, 0, "Особый случай"), I("STATUS_P", 0, "Статус представителя"),
    T("FIO", 80, 0, "ФИО представителя"), T("FAM_P", 100), T("IM_P", 100), T("OT_P", 100), Sm("W_P"),
    D("DR_P"), T("MR", 100), T("SNILS", 14), T("OKATOG", 11), T("OKATOP", 11), Sm("VIDPOM"), I("PROFIL"),
    I("PRVS"),
};

// ---- organisation data --------------------------------------------------

constexpr FieldDef kProfiles[] = {
    T("LPU", 3, HR), T("PROF", 3, HR), {"profname", FieldType::Text, 30, Lookup, "Профиль", nullptr},
    I("KK", 0, "Кол-во коек"), I("FK", 0, "Ф-ция койки"), I("PLKD", H), Re("SRDL", 0, "Сред. длит."),
    Re("PLANST1", H), Re("PLANST2", H), Re("PLANST9", H, "110320"), Re("PLANST10", H, "110310"),
    Re("PLANST12", H), Re("PLANST14", H, "110330"), Re("SUMMA", H, "Сумма"), Re("SUM_ZS", H),
    Sm("ENDS_COUNT", H), I("KDFACT", H), Re("KDR", H), Re("FR", H), I("ZAKAZ", 0, "Заказ"),
};

// The four Money fields are calculated per row and have width 0. Their captions repeat the
// captions of the hidden KDST columns they sit beside.
constexpr FieldDef kKur[] = {
    T("LPU", 3, HR), T("PROF", 3, HR), Sm("KUR", R, "Гр.сложн."), Re("STKD", 0, "Стр-ра к/д (%)"),
    Re("KDST1", H), Re("KDST2", H), Re("KDST9", H, "110320"), Re("KDST10", H, "110310"),
    Re("KDST14", H, "110330"), Re("KDST12", H), Re("FACT_STKD", H), Re("SUMMA", 0, "Сумма"), Re("SUMMA_12", H),
    Calc("all_st9", FieldType::Money, 0, "110320", "0.00"), Calc("all_st10", FieldType::Money, 0, "110310", "0.00"),
    Calc("all_st14", FieldType::Money, 0, "110330", "0.00"), Calc("all_all", FieldType::Money, 0, "Сумма", "0.00"),
};

// CODE is required because, together with LPU, it makes up the keys that the doctor entry posts
// by.
constexpr FieldDef kDoctor[] = {
    T("LPU", 3, HR), T("CODE", 4, R, "Код"), T("SNAME", 24, 0, "Фамилия"), T("FNAME", 16, 0, "Имя"),
    T("LNAME", 16, 0, "Отчество"),
};

// ID is hidden, yet it is the only key column that rekviz posts by.
constexpr FieldDef kRekviz[] = {
    T("LPU", 3, HR), Sm("TIPE", HR), T("NAME", 80, R, "Название"), I("ID", H), T("INN", 12, 0, "ИНН"),
    T("KPP", 15, 0, "КПП"), T("OKONH", 5, 0, "ОКОНХ"), T("OKPO", 8, 0, "ОКПО"), T("N_SCHET", 20, 0, "№ счета"),
    T("BANK", 70, 0, "Банк"), T("BIK", 9, 0, "БИК"), T("N_KSCHET", 20, 0, "№ корр. счета"),
    T("GLAV_VRACH", 30, 0, "Главврач"), T("GLAV_BUH", 30, 0, "Главбух"), T("ADDRESS", 80, 0, "Адрес"),
    T("LICENSE", 32, 0, "Лицензия"), D("LICENSE_DATEBEGIN", 0, "Начало лиц-и"),
    D("LICENSE_DATEEND", 0, "Оконч. лиц-и"), T("N_SCHET_FED", 20), T("BANK_FED", 45), T("BIK_FED", 9),
    T("N_KSCHET_FED", 100), T("N_L_SCHET", 20), T("EKC", 20),
};

// Without an orderBy, the statement of qsvod ends at its where clause.
constexpr FieldDef kSvod[] = {
    T("LPU", 3, HR), Re("ST1", H), Re("ST2", H), Re("ST9", 0, "110320"), Re("ST10", 0, "110310"), Re("ST12", H),
    Re("ST14", 0, "110330"), Re("ST3_1", H), Re("ST3_2", H), Re("SUMMA", 0, "Сумма"), Re("SUMMA_12", H),
    I("SUM_KK", H), I("SUM_PLANKD", H),
};

// ---- tariffs and general lists ------------------------------------------

constexpr FieldDef kMesall[] = {
    T("PROF", 2, HR, "Проф."), Sm("LPU_RANG", HR), T("MES", 7, R, "МЭС"), M("MESNAME", 0, "Нозология"),
    T("MKB", 200, 0, "МКБ"), Sm("STD", 0, "Ст-рт длит."), T("OPER", 2, H), Sm("KUR", 0, "Гр. курации"),
    Re("MESST1", 0, "211"), Re("MESST2", 0, "213"), Re("MESST9", 0, "340(Питание)", "0.00"),
    Re("MESST10", 0, "340 (Медик.)", "0.00"), Re("MESST12", H), Re("MESST14", 0, "310", "0.00"),
    Re("SUMMA", 0, "Тариф", "0.00"), Re("SUMMA_12", H), D("DATE_BEGIN", R, "Начало дейст."),
    D("DATE_END", R, "Конец дейст."), Re("MESSTF1", 0, "Ст. ф. 1"), Re("MESSTF2", 0, "Ст. ф. 2"),
    Re("MESSTF9", 0, "Ст. ф. 9"), Re("MESSTF10", 0, "Ст. ф. 10"), Re("MESSTF14", 0, "Ст. ф. 14"),
    Re("SUMMAF", 0, "Сумма федеральная"),
};

// The cost columns are hidden and formatted "0.00". The profile code is the single key of the prof
// entry.
constexpr FieldDef kProf[] = {
    T("PROF", 3, R, "Проф."), T("PROFNAME", 30, 0, "Наименование"), Re("ST10", H, "110310", "0.00"),
    Re("ST9", H, "110320", "0.00"), Re("ST14", H, "110330", "0.00"), Re("ST12", H), Sm("FK", 0, "Ф-ция койки"),
    Sm("OPER", 0, "Опер."),
};

// FULLNAME keeps its caption as written.
constexpr FieldDef kLpu[] = {
    T("LPU", 3, R, "Код"), Sm("LPU_RANG", H, "Ранг"), T("FULLNAME", 50, H, "Поное наименование"),
    T("SHORTNAME", 80, 0, "Краткое наименование"), Re("KK", H), Re("FOT", H), Re("ST3_1", H), Re("ST3_2", H),
    Sm("TYPE1", 0, "Тип"),
};

// None of these has a caption, so each column is headed by its name.
constexpr FieldDef kKsg[] = {
    T("KSG", 20, R), T("NAME", 200), Re("KF"), D("DATE_BEGIN"), D("DATE_END"),
};

// MKB is not flagged required even though it is the key of the mkb entry.
constexpr FieldDef kMkb[] = {T("MKB", 10, 0, "Код"), T("MKB_NAME", 254, 0, "Наименование")};

// The key is COD;DATE_BEGIN, so one code can have several rows that differ in start date. DATE_END
// is hidden.
constexpr FieldDef kDopst[] = {
    I("COD", 0, "Код"), T("NAME", 100, 0, "Наименование"), Re("ST1", 0, "211"), Re("ST2", 0, "213"),
    Re("ST9", 0, "340(Питание)"), Re("ST10", 0, "340 (Медик.)"), Re("ST14", 0, "310"), Re("SUMMA", 0, "Сумма"),
    D("DATE_BEGIN", 0, "Действуют с", "dd.mm.yyyy"), D("DATE_END", H),
};

// UPMES_ID is both the required field and the only key.
constexpr FieldDef kUpmes[] = {
    I("UPMES_ID", R, "№ п/п"), D("DATE_UP", 0, "От", "dd.mm.yyyy"), D("DATE_REAL", 0, "Выполнено", "dd.mm.yyyy"),
};

// The smo_ino entry posts by the pair COD;OGRN.
constexpr FieldDef kSmoIno[] = {
    I("COD", 0, "Регион"), T("NAME", 100, 0, "СМО"), T("OGRN", 20, 0, "ОГРН"), T("OKATO", 10, 0, "ОКАТО"),
};

// An error-type row is keyed and ordered by ERRTYPE_ID.
constexpr FieldDef kErrtype[] = {I("ERRTYPE_ID", R, "Код"), T("ERRTYPE_NAME", 100, 0, "Наименование")};
constexpr FieldDef kOksm[] = {T("KOD", 3, 0, "Код"), T("NAME11", 250, 0, "Наименование")};
// COD2 is the column the area_real query filters on.
constexpr FieldDef kArea[] = {I("CODE", R, "Код"), T("NAME", 50, 0, "Наименование"), T("COD2", 5, 0, "ОКАТО")};

// ---- lookup tables of the card and the settings dialog --------------------

constexpr FieldDef kSex[] = {Sm("SEX_ID", 0, "Код"), T("SEX_NAME", 1, 0, "Пол")};
// INSURNAME is selected but hidden; the short name is shown instead.
constexpr FieldDef kInsur[] = {
    Sm("INSURID", R, "Код"), T("INSURSHORTNAME", 32, 0, "Наименование"), T("INSURNAME", 64, H),
};
constexpr FieldDef kSocium[] = {Sm("SOCIUM_ID", 0, "Код"), T("SOCIUM_NAME", 32, 0, "Наименование")};
// TYPEK is hidden. COD_O and COD_S appear the same way in kEffect and kDoctype.
constexpr FieldDef kKonting[] = {
    Sm("CODE", R, "Код"), T("NAME", 32, 0, "Наименование"), Sm("TYPEK", H, "Тип"), I("COD_O", 0, "Иног-е"),
    I("COD_S", 0, "Застрах."),
};
constexpr FieldDef kDelivery[] = {Sm("DELIVERY_ID", R, "Код"), T("DELIVERY_NAME", 32, 0, "Наименование")};
constexpr FieldDef kHospit[] = {Sm("HOSPIT_ID", R, "Код"), T("HOSPIT_NAME", 32, 0, "Наименование")};
constexpr FieldDef kDiseaseh[] = {Sm("DISEASEHID", R, "Код"), T("DISEASEHNAME", 32, 0, "Наименование")};
constexpr FieldDef kDirected[] = {Sm("DIRECT_ID", R, "Код"), T("DIRECT_NAME", 42, 0, "Наименование")};
constexpr FieldDef kEffect[] = {
    Sm("EFFECT_ID", R, "Код"), T("EFFECT_NAME", 37, 0, "Наименование"), I("COD_O", 0, "Иног-е"),
    I("COD_S", 0, "Застрах."),
};
constexpr FieldDef kResult[] = {
    Sm("RESULTID", R, "Код"), T("RESULTNAME", 32, 0, "Наименование"), Sm("COD_INO", 0, "Признак иногор"),
};
constexpr FieldDef kPaytype[] = {Sm("PAYTYPE_ID", R, "Код"), T("PAYTYPE_NAME", 32, 0, "Наименование")};
constexpr FieldDef kAnonym[] = {Sm("ANONYM_ID", R, "Код"), T("ANONYM_NAME", 32, 0, "Значение")};
constexpr FieldDef kCompany[] = {Sm("COMPANY_ID", 0, "Код"), T("COMPANY_NAME", 80, 0, "Название")};
constexpr FieldDef kOtkaz[] = {I("OTKAZ_ID", R, "Код"), T("OTKAZ_NAME", 32, 0, "Наименование")};
constexpr FieldDef kTravma[] = {I("COD", 0, "Код"), T("NAME_T", 100, 0, "Наименование")};
// No captions, so the headers read ID and NAME.
constexpr FieldDef kFormPom[] = {I("ID", R), T("NAME", 20)};
// The name itself is the key, so a duplicate name cannot be posted as a second row. The same holds
// for kLastn.
constexpr FieldDef kFirstn[] = {T("FIRSTNAME", 50, R, "Имя"), T("SEX", 13, 0, "Пол")};
constexpr FieldDef kLastn[] = {T("LASTNAME", 50, R, "Отчество"), T("SEX", 13, 0, "Пол")};
constexpr FieldDef kDoctype[] = {
    Sm("DOCTYPE_ID", 0, "Код"), T("DOCTYPE_NAME", 100, 0, "Наименование"), T("DOCTYPE_NAMEL", 100, 0, "Полное"),
    I("COD_O", 0, "Иног."), I("COD_S", 0, "Застр."),
};
constexpr FieldDef kPunkt[] = {I("COD", 0, "Код"), T("NAME_PUNKT", 32, 0, "Наименование")};
constexpr FieldDef kStreet[] = {I("COD", 0, "Код"), T("NAME_STREET", 32, 0, "Наименование")};
constexpr FieldDef kPredst[] = {I("ID", R, "Код"), T("NAMEPRED", 32, 0, "Наименование")};
constexpr FieldDef kVidpom[] = {I("ID_VIDPOM", R), T("VIDPOM_NAME", 100), D("DATE_BEG"), D("DATE_END")};
// The only column of the area_real query. Its select filters out null, empty and "0" codes.
constexpr FieldDef kAreaReal[] = {T("COD2", 5)};
// These names match the aliases of the Q_SPR_NEW_PROFIL select (ID, PROFIL).
constexpr FieldDef kNewProfil[] = {I("ID"), T("PROFIL", 254)};
// These names match the lower-case aliases of the Q_SPR_SPEC select (code, specialty).
constexpr FieldDef kSpecialty[] = {I("code"), T("specialty", 200)};

// ---- the catalogue ------------------------------------------------------

using K = DatasetKind;

// A table object; live (the reference-book form edits most of them).
constexpr DatasetDef table(const char* name, const char* tbl, const char* keys, std::span<const FieldDef> fields = {},
                           const char* orderBy = nullptr, const char* source = nullptr)
{
    // Starts from the defaults, so kind must be overwritten: the DatasetDef default is Query.
    DatasetDef d;
    d.name = name;
    d.kind = K::Table;
    // Every table object is editable; only query and scratch entries start out read-only.
    d.live = true;
    d.table = tbl;
    d.keys = keys;
    d.fields = fields;
    d.orderBy = orderBy;
    // A null source means the data source is named after the dataset plus "source".
    d.source = source;
    return d;
}

// A table object that follows its master's current row. Each name in links becomes one condition
// of its statement.
constexpr DatasetDef detailTable(const char* name, const char* tbl, const char* keys, std::span<const FieldDef> fields,
                                 const char* master, const char* links, const char* orderBy = nullptr)
{
    // The source is not passed on, so every detail table uses the default data source name.
    DatasetDef d = table(name, tbl, keys, fields, orderBy);
    d.master = master;
    d.links = links;
    return d;
}

// A plain query has no table or keys and stays read-only. Its statement is exactly sql.
constexpr DatasetDef query(const char* name, const char* sql, std::span<const FieldDef> fields = {},
                           const char* source = nullptr)
{
    DatasetDef d;
    d.name = name;
    d.kind = K::Query;
    d.sql = sql;
    d.fields = fields;
    d.source = source;
    return d;
}

// An editable query: its rows post to tbl by the keys. When refresh is set, the rows are re-read
// after each post.
constexpr DatasetDef liveQuery(const char* name, const char* tbl, const char* keys, const char* sql,
                               std::span<const FieldDef> fields, bool refresh, const char* master = nullptr,
                               const char* links = nullptr, const char* source = nullptr)
{
    DatasetDef d = query(name, sql, fields, source);
    d.live = true;
    d.table = tbl;
    d.keys = keys;
    d.refreshAfterPost = refresh;
    d.master = master;
    d.links = links;
    return d;
}

// A scratch entry has no statement. statement() returns empty for it, and its users set the text.
constexpr DatasetDef scratch(const char* name, const char* source)
{
    DatasetDef d;
    d.name = name;
    d.kind = K::Scratch;
    d.source = source;
    return d;
}

// Used by the PACIENT entries and also by both PACINO entries.
constexpr const char* kPacientKeys = "LPU;INDEF";
// The movement key includes PROF, DATE_IN and PK, so one case can hold several movements.
constexpr const char* kPacmovKeys = "INDEF;LPU;PROF;DATE_IN;PK";

// Entries refer to their masters by name; for example, profiles follows LPUWork through the lpu
// parameter, and qkur follows profiles through lpu and prof. Since find() compares names without
// case and returns the first match, a new entry whose name equals an earlier one in any case would
// never be found. otkaz and spr_otkaz read the same table under two names. The tmp entries share
// their tables with the q entries but have no field lists and do not refresh after a post.
const DatasetDef kDatasets[] = {
    // working organisation
    query("LPUWork",
          "select l.*, k.NAME from LPU_ALL l left join KKAT k on k.KAT = l.LPU_RANG where l.LPU = :Lpu", {},
          "LPUWorlSource"),

    // case rows
    liveQuery("qPacient", "PACIENT", kPacientKeys, "select * from PACIENT", kPacient, true),
    liveQuery("qpacmov", "PACMOV", kPacmovKeys,
              "select * from PACMOV where INDEF = :INDEF order by DATE_IN, DATE_OUT, MESL desc", kPacmov, true,
              "qPacient", "INDEF"),
    liveQuery("qpacino", "PACINO", kPacientKeys, "select * from PACINO where INDEF = :INDEF", kPacino, true,
              "qPacient", "INDEF"),
    liveQuery("tmpqpacient", "PACIENT", kPacientKeys, "select * from PACIENT", {}, false, nullptr, nullptr,
              "tmpqpacientsource"),
    liveQuery("tmpqpacmov", "PACMOV", kPacmovKeys,
              "select * from PACMOV where INDEF = :indef order by DATE_OUT, DATE_IN, MESL desc", {}, false,
              "tmpqpacient", "indef"),
    liveQuery("tmpqpacino", "PACINO", kPacientKeys, "select * from PACINO where INDEF = :indef", {}, false,
              "tmpqpacient", "indef"),
    query("qFindPerson",
          "select * from PACIENT where SUR_NAME = :sur and LAST_NAME = :last and FIRST_NAME = :first"
          " and BDATE = :bdate"),

    // organisation data
    detailTable("profiles", "PROFILES", "LPU;PROF", kProfiles, "LPUWork", "lpu", "PROF"),
    detailTable("qkur", "KUR", "LPU;PROF;KUR", kKur, "profiles", "lpu;prof", "KUR"),
    detailTable("doctor", "DOCTORS", "LPU;CODE", kDoctor, "LPUWork", "lpu", "CODE"),
    detailTable("rekviz", "RECVIZ", "ID", kRekviz, "LPUWork", "lpu", "LPU, TIPE, NAME"),
    detailTable("qsvod", "SVOD", "LPU", kSvod, "LPUWork", "lpu"),

    // tariffs and general reference lists
    table("mesall", "MES_ALL_NEW", "MES;LPU_RANG;DATE_BEGIN", kMesall, "MES"),
    table("prof", "PROF_ALL", "PROF", kProf, "PROF"),
    table("lpu", "LPU_ALL", "LPU", kLpu, "LPU"),
    table("ksg", "SPR_KSG", "KSG;DATE_BEGIN", kKsg),
    table("mkb", "SUBITEMSMKB", "MKB", kMkb, nullptr, "mkbsource"),
    table("dopst", "DOP_ST", "COD;DATE_BEGIN", kDopst),
    table("upmes", "UPMES", "UPMES_ID", kUpmes),
    table("smo_ino", "SMO_INO", "COD;OGRN", kSmoIno),
    table("errtype", "ERRTYPE", "ERRTYPE_ID", kErrtype, "ERRTYPE_ID"),
    table("oksm", "OKSM", "KOD", kOksm),
    table("area", "AREA", "CODE", kArea),

    // lookup tables of the card and the settings dialog
    table("sex", "SEX", "SEX_ID", kSex),
    table("insur", "INSUR_C", "INSURID", kInsur),
    table("socium", "SOCIUM", "SOCIUM_ID", kSocium),
    table("konting", "KONTING", "CODE", kKonting),
    table("delivery", "DELIVERY", "DELIVERY_ID", kDelivery),
    table("hospit", "HOSPIT", "HOSPIT_ID", kHospit),
    table("diseaseh", "DISEASE_H", "DISEASEHID", kDiseaseh),
    table("directed", "DIRECT", "DIRECT_ID", kDirected),
    table("effect", "EFFECT", "EFFECT_ID", kEffect),
    table("result", "RESULT", "RESULTID", kResult),
    table("paytype", "PAY_TYPE", "PAYTYPE_ID", kPaytype),
    table("anonym", "ANONYM", "ANONYM_ID", kAnonym),
    table("company", "COMPANY", "COMPANY_ID", kCompany, "COMPANY_ID"),
    table("otkaz", "SPR_OTKAZ", "OTKAZ_ID", kOtkaz),
    table("spr_otkaz", "SPR_OTKAZ", "OTKAZ_ID", {}, nullptr, "Prich_otkaza_Source"),
    table("spr_travma", "SPR_TRAVMA", "COD", kTravma),
    table("spr_form_pom", "SPR_FORM_POM", "ID", kFormPom, nullptr, "spr_form_pom_source"),
    table("firstn", "FIRSTN", "FIRSTNAME", kFirstn),
    table("lastn", "LASTN", "LASTNAME", kLastn),
    table("doctype", "DOCTYPE", "DOCTYPE_ID", kDoctype),
    query("doctype2", "select * from DOCTYPEFED order by 1"),
    table("spr_punkt", "SPR_PUNKT", "COD", kPunkt),
    table("spr_street", "SPR_STREET", "COD", kStreet),
    table("predst", "SPR_PRED", "ID", kPredst),
    table("spr_vidpom", "SPR_VIDPOM", "ID_VIDPOM", kVidpom),
    table("spr_vpolis", "SPR_VPOLIS", "ID_VPOLIS", {}, nullptr, "vpolissource"),
    query("area_real", "select * from AREA where COD2 is not null and COD2 <> '' and COD2 <> '0' order by CODE",
          kAreaReal),
    query("Q_SPR_NEW_PROFIL", "select ID_PROFMP as ID, PROFMP_NAME as PROFIL from V002_PROFMP", kNewProfil,
          "DS_new_profil"),
    query("Q_SPR_SPEC", "select distinct COD_SPEC as code, SPEC_NAME as specialty from V021_SPEC", kSpecialty, "DS_SPEC"),
    query("rezobr", "select * from SPR_V009_REZOBR where FILTER_OTKAZ = 0", {}, "DS_rezobr"),
    query("ishod", "select * from SPR_V012_ISHOD where FILTER_OTKAZ = 0", {}, "DS_ishod"),

    // the lists of the reference-book form's query modes and of the pickers
    scratch("SprQuery", "SprQuerySource"),
};

// Null yields an empty list. Empty parts are dropped, so "lpu;;prof;" gives [lpu, prof]. Blanks
// around a name are not trimmed.
QStringList splitList(const char* text)
{
    if (!text)
        return {};
    return QString::fromUtf8(text).split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

}  // namespace

QStringList DatasetDef::linkFields() const { return splitList(links); }
QStringList DatasetDef::keyFields() const { return splitList(keys); }

// Example for profiles: "select LPU, PROF, KK, FK, PLKD, SRDL, … ZAKAZ from PROFILES where LPU =
// :lpu order by PROF", where the Lookup field profname is left out.
QString DatasetDef::statement() const
{
    if (kind == DatasetKind::Query)
        return QString::fromUtf8(sql);
    // Scratch entries fall here and yield an empty text.
    if (kind != DatasetKind::Table)
        return {};
    // Calculated and Lookup fields are skipped, since the table has no such columns.
    QStringList columns;
    for (const FieldDef& f : fields)
        if (f.stored())
            columns << QString::fromUtf8(f.name);
    // With no declared fields the select takes every column, as in "select * from SPR_OTKAZ" for
    // spr_otkaz.
    QString text = QStringLiteral("select ") + (columns.isEmpty() ? QStringLiteral("*") : columns.join(QStringLiteral(", ")))
        + QStringLiteral(" from ") + QString::fromUtf8(table);
    // The column is upper-cased while the parameter keeps the link's spelling. For qkur,
    // "lpu;prof" gives " where LPU = :lpu and PROF = :prof".
    const QStringList link = linkFields();
    for (int i = 0; i < link.size(); ++i)
        text += (i == 0 ? QStringLiteral(" where ") : QStringLiteral(" and ")) + link[i].toUpper() + QStringLiteral(" = :")
            + link[i];
    // orderBy is appended as written, so it can list several columns, as rekviz does with "LPU,
    // TIPE, NAME".
    if (orderBy)
        text += QStringLiteral(" order by ") + QString::fromUtf8(orderBy);
    return text;
}

// Linear and case-insensitive, returning the first match. The pointer points into the static field
// array. The result is null for an unknown name and for any entry declared without fields.
const FieldDef* DatasetDef::field(QStringView fieldName) const
{
    for (const FieldDef& f : fields)
        if (fieldName.compare(QString::fromUtf8(f.name), Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}

// The span covers kDatasets in declaration order. Masters come before the details that name them.
std::span<const DatasetDef> datasets() { return kDatasets; }

// Linear and case-insensitive over kDatasets, returning the first entry whose name matches. The
// result is null when no name matches.
const DatasetDef* find(QStringView name)
{
    for (const DatasetDef& d : kDatasets)
        if (name.compare(QString::fromUtf8(d.name), Qt::CaseInsensitive) == 0)
            return &d;
    return nullptr;
}

}  // namespace taven::catalogue
