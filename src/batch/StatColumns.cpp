/*
 * Holds the two fixed column tables of the browser's grids and applies them to a dataset's field
 * definitions. Each entry gives the column name, its caption, whether the grid hides it by
 * default, and how a criterion's value is bound. applyStatColumns first replaces the dataset's
 * field definitions with a table and then hides what the kv.ini section names, so the ini can hide
 * more columns but cannot show one the table hides. isUserFacingCaption judges captions by their
 * first character alone.
 */
#include "batch/StatColumns.h"

#include "data/Dataset.h"
#include "platform/SettingsIni.h"

namespace taven {

namespace {

// One-letter aliases keep each table entry on one line.
constexpr ValueKind T = ValueKind::Text;
constexpr ValueKind D = ValueKind::Date;
constexpr ValueKind N = ValueKind::Number;

// Entry order is grid order. findStatColumn returns the first match, so names must stay unique
// within a table. Empty captions and Latin ones such as "Summa_12" fail isUserFacingCaption, so
// those columns are not offered for criteria.
constexpr StatColumn CaseColumns[] = {
    {"LPU", "", true, T},
    {"INDEF", "", true, N},
    {"NIB", "№ истории", false, T},
    {"SUR_NAME", "Фамилия", false, T},
    {"FIRST_NAME", "Имя", false, T},
    {"LAST_NAME", "Отчество", false, T},
    {"DOCTYPE", "", true, N},
    {"SERIA", "Серия пол.", false, T},
    {"NUMBER", "№ полиса", false, T},
    {"COMPANY", "СМО", false, N},
    {"NDOG", "№ дог-ра", false, T},
    {"PSERIA", "Серия пасп.", false, T},
    {"PNUMBER", "№ пасп.", false, T},
    {"SEX", "Пол", false, N},
    {"BDATE", "Дата рожд.", false, D},
    {"PEOPLE", "", true, N},
    {"SOCIUM", "Работ.", false, N},
    {"POST_IDX", "Индекс", false, T},
    {"RAION", "Обл/край", false, T},
    {"PLACE", "Нас. пункт", false, T},
    {"STREET", "Улица", false, T},
    {"HOME", "Дом", false, T},
    {"KORP", "Корп.", false, T},
    {"ROOM", "Кв.", false, T},
    {"DIRECT", "Ошибка", false, N},
    {"LPU_DIRECT", "Направ. ЛПУ", false, T},
    {"LPU_HOME", "ЛПУ по м. жит.", false, T},
    {"DELIVERY", "Доставка", false, N},
    {"HOSPIT", "Вид госп.", false, N},
    {"OUT_DATE", "Дата вып-ки", false, D},
    {"OUT_PROF", "Проф. вып-ки", false, T},
    {"OUT_MES", "МЭС вып-ки", false, T},
    {"EFFECT", "Исход", false, N},
    {"SUMMA", "Сумма осн.", false, N},
    {"SUMMA_12", "Summa_12", true, N},
    {"ACCOUNT", "№ счета", false, N},
    {"AC_DATE", "Дата счета", false, D},
    {"KONTING", "Соц.пол-е", false, N},
    {"INSUR_C", "Страх. статус", false, N},
    {"RESULT", "Результат", false, N},
    {"DISEASEH", "Срок дост.", false, N},
    {"PAYTYPE_ID", "Оплата", false, N},
    {"ANONYM_ID", "Аноним.", false, N},
    {"DIRECT_ID", "Направлен", false, N},
    {"PASPORTTYPE", "", true, N},
    {"OTKAZ", "Код отказа", false, N},
    {"PR_M", "Уход за ребенком", false, N},
    {"KOD_PLACE", "Код пункта", false, N},
    {"KOD_STREET", "Код улицы", false, N},
    {"DATE_TR", "Дата травмы", false, D},
    {"VID_TR", "Вид травмы", false, N},
    {"SUMMAF", "Сумма фед", false, N},
    {"MES_FED", "МЭС фед", false, T},
    {"PORAKTANT_A", "", false, N},
    {"BIRTHWEIGHT", "", false, N},
    {"FORM_POM", "", false, N},
    {"KANAK", "", false, N},
    {"KSG", "КСГ", false, T},
    {"KSG2", "", false, T},
    {"NPR_DATE", "", false, D},
    {"TAL_D", "", false, D},
    {"TAL_P", "", false, D},
    {"TAL_NUM", "", false, T},
    {"IN_DATE", "Дата начала лечения", false, D},
    {"OUT_KDFACT", "Койко-дни", false, N},
    {"OUT_MKB", "МКБ", false, T},
};

// PROFNAME is the profile's name, looked up by PROF; it is no PACMOV column.
constexpr StatColumn MovementColumns[] = {
    {"LPU", "", true, T},
    {"INDEF", "", true, N},
    {"PROFNAME", "Профиль", false, T},
    {"MESL", "МЭС", false, T},
    {"PROF", "Проф.", true, T},
    {"DATE_IN", "Начало", false, D},
    {"DATE_OUT", "Окончание", false, D},
    {"MKB", "МКБ", false, T},
    {"KDFACT", "К/д", false, N},
    {"TIPE", "", true, N},
    {"UKMP", "УКМП", false, N},
    {"DR_CODE", "Код врача", false, T},
    {"OPER", "Опер", false, N},
    {"VR", "", true, N},
    {"ST1", "Ст 1", false, N},
    {"ST2", "Ст 2", false, N},
    {"ST9", "Ст 9", false, N},
    {"ST10", "Ст 10", false, N},
    {"ST12", "", true, N},
    {"ST14", "Ст 14", false, N},
    {"ST16", "", false, N},
    {"SUMMA", "Сумма", false, N},
    {"SUMMA_12", "", true, N},
    {"KOD_SPEC", "Код спец.", false, T},
    {"STF1", "ст1", false, N},
    {"STF2", "ст2", false, N},
    {"STF9", "ст9", false, N},
    {"STF10", "ст10", false, N},
    {"STF14", "ст14", false, N},
    {"VID_HMP", "", false, T},
    {"METOD_HMP", "", false, N},
};

} // namespace

// The spans view static arrays, so pointers from findStatColumn stay valid for the program's
// lifetime.
std::span<const StatColumn> statCaseColumns() { return CaseColumns; }
std::span<const StatColumn> statMovementColumns() { return MovementColumns; }

// A linear, case-insensitive search: "nib" finds NIB.
const StatColumn* findStatColumn(std::span<const StatColumn> columns, const QString& name)
{
    for (const StatColumn& c : columns)
        if (name.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

void applyStatColumns(Dataset& dataset, std::span<const StatColumn> columns, const IniFile& ini,
                      const QString& section)
{
    // Cleared first so that a second call does not declare the fields twice.
    dataset.clearFieldDefs();
    for (const StatColumn& c : columns) {
        FieldDef def;
        def.name = QLatin1String(c.name);
        // Captions are UTF-8 literals (Cyrillic); names are plain Latin.
        def.caption = QString::fromUtf8(c.caption);
        def.visible = !c.hidden;
        // PROFNAME has no PACMOV column, so it is declared as a calculated string left out of
        // updates.
        if (def.name == QLatin1String("PROFNAME")) {
            def.calculated = true;
            def.type = QMetaType::QString;
            def.inUpdate = false;
        }
        dataset.declareField(def);
    }
    // Keys naming no column of the table are skipped. Field names are upper case, so the key is
    // upper-cased and "nib" hides NIB. This loop only hides columns and never shows one.
    for (const QString& key : kv::hiddenColumns(ini, section))
        if (findStatColumn(columns, key))
            dataset.setFieldVisible(key.toUpper(), false);
}

// Example: "№ истории" and "Фамилия" pass, "" and "Summa_12" fail, and "1ст" passes only with
// digitsToo, which accepts any Unicode digit.
bool isUserFacingCaption(const QString& caption, bool digitsToo)
{
    if (caption.isEmpty())
        return false;
    const QChar c = caption.front();
    if (c == QChar(0x2116))  // №
        return true;
    if (digitsToo && c.isDigit())
        return true;
    // А..я of windows-1251, Ё and ё lying outside it
    return c.unicode() >= 0x0410 && c.unicode() <= 0x044F;
}

} // namespace taven
