#include "app/Commands.h"

namespace taven {

namespace {

using T = CommandTarget;
constexpr int N = NoValue;

constexpr CommandDef view(const char* menu, const char* item, const char* caption, int tag, const char* where)
{
    return {menu, item, caption, tag, T::View, N, N, 0, nullptr, nullptr, where};
}
constexpr CommandDef own(const char* menu, const char* item, const char* caption, int tag = 0,
                         const char* shortcut = nullptr, unsigned flags = 0)
{
    return {menu, item, caption, tag, T::Own, N, N, flags, shortcut, nullptr, nullptr};
}
// A service command of the batch dialog: ActionCode and ServiceCommand are
// the tag, BatchRunning is on for the run, the case count is written after.
constexpr CommandDef service(const char* menu, const char* item, const char* caption, int tag)
{
    return {menu, item, caption, tag, T::BatchDialog, tag, tag, SetsBatchRunning | WritesCaseCount,
            nullptr, nullptr, nullptr};
}
constexpr CommandDef registry(const char* menu, const char* item, const char* caption, int tag,
                              const char* templateFile = nullptr)
{
    return {menu, item, caption, tag, T::RegistryForm, tag, N, ClosedBeforeRelease, nullptr, templateFile, nullptr};
}
constexpr CommandDef book(const char* menu, const char* item, const char* caption, int tag)
{
    return {menu, item, caption, tag, T::ReferenceBook, tag, N, RussianKeyboard, nullptr, nullptr, nullptr};
}
constexpr CommandDef work(const char* menu, const char* item, const char* caption, int tag = 0, unsigned flags = 0,
                          const char* shortcut = nullptr)
{
    return {menu, item, caption, tag, T::ItemWork, N, N, flags, shortcut, nullptr, nullptr};
}

constexpr const char* Lpu = "ЛПУ";
constexpr const char* Calc = "Расчеты";
constexpr const char* CalcAccount = "Расчеты/Формирование счета";
constexpr const char* CalcMain = "Расчеты/Формирование счета/Основной";
constexpr const char* CalcRefusal = "Расчеты/Формирование счета/Отказ от госпитализации";
constexpr const char* Docs = "Документы";
constexpr const char* DocsRegistry = "Документы/Просмотр счета и реестра";
constexpr const char* Books = "Справочники";
constexpr const char* BooksMore = "Справочники/Дополнительные справочники";
constexpr const char* BooksKsg = "Справочники/КСГ";
constexpr const char* BooksVmp = "Справочники/ВМП";
constexpr const char* Service = "Сервис";
constexpr const char* Tree = "@AccountTree";
constexpr const char* TreeRegistry = "@AccountTree/Просмотр счета и реестра";
constexpr const char* TreeForm = "@AccountTree/Сформировать счет";
constexpr const char* TreeFormMain = "@AccountTree/Сформировать счет/Основной";
constexpr const char* TreeFormRefusal = "@AccountTree/Сформировать счет/Отказ от госпитализации";
constexpr const char* Grid = "@CaseGrid";
constexpr const char* LpuTree = "@LpuTree";
constexpr const char* Tools = "@ToolBar";

const CommandDef kCommands[] = {
    // ---- ЛПУ
    view(Lpu, "BankRekviz", "Банковские реквизиты", 11, "lpu:0"),
    view(Lpu, "StrZakaz", "Страховой заказ", 12, "lpu:1"),
    view(Lpu, "TarMES", "Тарифы МЭС", 14, "lpu:2"),
    view(Lpu, "N17", "Врачи", 20, "lpu:3"),
    view(Lpu, "Pac", "Пролеченные больные", 15, "accounts"),
    service(Lpu, "Recdata", "Прием внешних данных", 16),
    service(Lpu, "Senddata", "Перенос данных во внешние файлы (DBF)", 17),
    {Lpu, "xml1", "Перенос данных во внешние файлы (xml)", 0, T::XmlExport, N, N, 0, nullptr, nullptr, nullptr},
    service(Lpu, "InSMO", "Формирование пакета для плательщика", 18),
    {Lpu, "SelectLPU", "Сменить ЛПУ", 19, T::SelectionDialog, 19, N, 0, nullptr, nullptr, nullptr},
    own(Lpu, "N21", "Выход"),

    // ---- Расчеты
    service(CalcMain, "zasr2", "Застрахованные", 5),
    service(CalcMain, "inog2", "Иногородние", 3),
    service(CalcRefusal, "N48", "Застрахованные", 1005),
    service(CalcRefusal, "N51", "Иногородние", 1003),
    work(CalcAccount, "disacc2", "Расформировать счет", 26, AccountNodeOnly),
    work(CalcAccount, "N37", "Удалить счет (с данными)", 0, AccountNodeOnly),
    work(Calc, "N56", "Пересчитать стоимость счета", 0, AccountNodeOnly | HiddenOffAccount | UsesRegistryForm),
    service(Calc, "extr2", "Архив Экстренная помощь ", 4),

    // ---- Документы
    work(DocsRegistry, "N40", "Упорядоченный по отделению, фамилии", 1,
         AccountNodeOnly | FollowsAccount | UsesRegistryForm),
    work(DocsRegistry, "N41", "Упорядоченный по отделению, № истории", 2,
         AccountNodeOnly | FollowsAccount | UsesRegistryForm),
    {Docs, "N59", "Формирование списка умерших", 50, T::BatchDialog, 50, 50, WritesCaseCount, nullptr, nullptr,
     nullptr},
    registry(Docs, "N11", "Тарифы МЭС", 32, "tarifs.xls"),
    registry(Docs, "N22", "Стоимость профильного к/д ", 106, "tarifs.xls"),
    own(Docs, "openexcel1", "Другие документы", 33),
    registry(Docs, "N0171", "Справка по детям 0-17 лет", 201, "sprav_ch.xls"),
    registry(Docs, "N71", "Справка кол-во пролеченных", 2201, "sprav_kol_prol.xlt"),
    registry(Docs, "N74", "Справка Лица старше труд-ого возраста", 2202, "sprav_kol_prol.xlt"),
    registry(Docs, "N75", "Справка Счёт", 2203, "sprav_kol_prol.xlt"),
    registry(Docs, "N88", "1. Справка по профилям", 201501),
    registry(Docs, "N90", "Справка по кол-ву пролеченных больных", 120420171, "sprav_kol_prol.xlt"),
    registry(Docs, "SH1", "SH", 21112018),
    work(Docs, "N121", "КСГ1..КСГ2"),
    registry(Docs, "N92", "МКБ и Операции", 22112018),
    work(Docs, "Rep3Days", "_3 дня_пациент_движение", 0, SiteReport),
    work(Docs, "RepOtdel", "_По отделениям", 0, SiteReport),
    work(Docs, "Rep110", "_110", 0, SiteReport),
    work(Docs, "RepAnalizN", "_Анализ работы_n", 0, SiteReport),
    work(Docs, "RepAnalizPac", "_Анализ пролеченных больных", 0, SiteReport),
    work(Docs, "RepStat", "_Статистика", 0, SiteReport),

    // ---- Справочники
    book(Books, "sprlpu", "Справочник ЛПУ", 41),
    book(Books, "spr42", "Справочник лечебных профилей", 42),
    book(Books, "spr43", "Справочник МЭС", 43),
    book(Books, "spr44", "Справочник кодов МКБ", 44),
    book(Books, "spr435", "Справочник промежутков МКБ", 435),
    book(BooksMore, "spr45", "Справочник врачей", 45),
    book(BooksMore, "spr46", "Справочник СМО", 46),
    book(BooksMore, "spr425", "Иногородние СМО", 425),
    book(BooksMore, "spr47", "Типы документов", 47),
    book(BooksMore, "spr48", "Социальный статус", 48),
    book(BooksMore, "spr49", "Пол", 49),
    book(BooksMore, "spr410", "Виды доставки", 410),
    book(BooksMore, "spr411", "Виды госпитализации", 411),
    book(BooksMore, "spr416", "Виды оплаты", 416),
    book(BooksMore, "spr417", "Виды анонимности", 417),
    book(BooksMore, "spr412", "Результат лечения", 412),
    book(BooksMore, "spr413", "Справочник имен", 413),
    book(BooksMore, "spr414", "Справочник отчеств", 414),
    book(BooksMore, "spr415", "Справочник ошибок", 415),
    book(BooksMore, "spr418", "Страховой статус", 418),
    book(BooksMore, "spr419", "Признак работающего", 419),
    book(BooksMore, "spr420", "Сроки доставки", 420),
    book(BooksMore, "spr421", "Исход лечения", 421),
    book(BooksMore, "spr422", "Кем направлен", 422),
    book(BooksMore, "spr423", "Справочник регионов", 423),
    book(BooksMore, "spr424", "Обновления МЭС", 424),
    book(BooksMore, "spr426", "Причины отказа", 426),
    book(BooksMore, "spr427", "Дополнительные нормативы расходов", 427),
    book(BooksMore, "spr428", "Справочник специальностей", 428),
    book(BooksMore, "spr429", "Справочник представителей", 429),
    book(BooksMore, "spr430", "ОКСМ", 430),
    book(BooksMore, "spr431", "Виды населенных пунктов", 431),
    book(BooksMore, "spr432", "Виды улиц", 432),
    book(BooksMore, "spr433", "Виды травм", 433),
    book(BooksMore, "spr436", "Групп ЛПУ", 436),
    book(BooksMore, "spr437", "Норматив на содержание", 437),
    book(BooksMore, "spr438", "Код операции", 438),
    book(BooksKsg, "spr439", "Справочник КСГ", 439),
    book(BooksVmp, "spr442", "Виды ВМП", 442),
    book(BooksVmp, "spr443", "Методы ВМП", 443),
    book(BooksVmp, "spr445", "Тарифы", 445),

    // ---- Сервис
    service(Service, "KDcount", "Пересчет койко-дней", 1),
    service(Service, "N27", "Проверка правильности", 2),
    service(Service, "N14", "Расчет стоимости за период", 7),
    {Service, "N54", "Проверка на дубли (по срокам лечения)", 0, T::BatchDialog, 22, N, DuplicateCheck, nullptr,
     nullptr, nullptr},
    service(Service, "N84", "Пересчет КСГ", 444),
    {Service, "N93", "перекодировка специальности", 1, T::SpecialtyRecode, N, N, 0, nullptr, nullptr, nullptr},
    service(Service, "Deldata", "Удаление данных", 6),
    work(Service, "N95", "Поиск Ошибок"),
    work(Service, "N9", "Резервное архивирование", 55),
    work(Service, "N10", "Восстановление данных из архива", 56),
    {Service, "stat", "Статистика", 57, T::Statistics, N, N, 0, nullptr, nullptr, nullptr},
    {Service, "Parambtn", "Параметры...", 58, T::SettingsDialog, 58, N, RussianKeyboard, nullptr, nullptr, nullptr},
    work(Service, "N96", "Удаление из лекарств вне лечения"),
    work(Service, "N97", "Обновить группу ВМП"),
    work(Service, "N98", "Поиск пропавших записей в счете или нет"),
    work(Service, "N99", "Убрать тип документа, если не заполнен документ"),
    work(Service, "N102", "Убарать ошибочный критерий (схему)"),

    // ---- menu bar
    own("", "N6", "Помощь"),
    own("", "Exitprogram", "Выход", 0, "Ctrl+E"),

    // ---- toolbar
    own(Tools, "Addbtn", "Добавить", 1000),
    own(Tools, "Editbtn", "Редактировать", 1001),
    own(Tools, "searchbtn", "Поиск"),
    work(Tools, "excelbtn", "Перебросить в Excel"),
    own(Tools, "delbtn", "Удалить"),
    own(Tools, "sortbtn", "Сортировка", 91),
    own(Tools, "filterbtn", "Отображать пациентов подчиненных ЛПУ"),

    // ---- pop-up menu of the account tree
    work(TreeRegistry, "N38", "Упорядоченный по отделению, фамилии", 1,
         AccountNodeOnly | FollowsAccount | UsesRegistryForm),
    work(TreeRegistry, "N39", "Упорядоченный по отделению, № истории", 2,
         AccountNodeOnly | FollowsAccount | UsesRegistryForm),
    work(Tree, "DisAccount", "Расформировать счет", 0, AccountNodeOnly),
    service(TreeFormMain, "zastracc", "Застрахованные", 5),
    service(TreeFormMain, "inogacc", "Иногородние", 3),
    service(TreeFormMain, "extracc", "Экстренная помощь", 4),
    service(TreeFormRefusal, "N47", "Застрахованные", 1005),
    service(TreeFormRefusal, "N50", "Экстренная помошь", 1004),
    work(Tree, "N57", "Пересчитать стоимость счета", 0, AccountNodeOnly | UsesRegistryForm),
    work(Tree, "N24", "Упорядочить по дате счета", 0, UsesRegistryForm),
    work(Tree, "N36", "Удалить счет (с данными)", 0, AccountNodeOnly),

    // ---- pop-up menu of the case grid
    own(Grid, "pmAdd", "Добавить запись", 1000, "Ctrl+I"),
    own(Grid, "pmEdit", "Изменить запись", 1001, "Ctrl+E"),
    own(Grid, "pmSearch", "Поиск...", 0, "Ctrl+S"),
    work(Grid, "pmExcel", "Перебросить в Excel"),
    own(Grid, "pmSort", "Упорядочить", 91),
    {Grid, "pmGridSettings", "Настройка таблицы", 58, T::SettingsDialog, 58, N, RussianKeyboard, nullptr, nullptr,
     nullptr},
    work(Grid, "pmCaseCost", "Стоимость случая"),
    work(Grid, "pmOncoExtract", "Выписка по ЗНО"),
    work(Grid, "pmClearError", "Убрать ошибку"),
    work(Grid, "pmRemoveFromAccount", "Убрать из счета"),

    // ---- pop-up menu of the organisation tree
    work(LpuTree, "pmUpdateSmo", "Обновление СМО"),
    work(LpuTree, "pmF003", "F003"),
};

} // namespace

const char* commandTargetName(CommandTarget target)
{
    switch (target) {
    case T::View: return "View";
    case T::Own: return "Own";
    case T::BatchDialog: return "BatchDialog";
    case T::RegistryForm: return "RegistryForm";
    case T::ReferenceBook: return "ReferenceBook";
    case T::SelectionDialog: return "SelectionDialog";
    case T::SettingsDialog: return "SettingsDialog";
    case T::Statistics: return "Statistics";
    case T::XmlExport: return "XmlExport";
    case T::SpecialtyRecode: return "SpecialtyRecode";
    case T::ItemWork: return "ItemWork";
    }
    return "";
}

std::span<const CommandDef> mainWindowCommands() { return kCommands; }

const CommandDef* findCommand(const QString& item)
{
    for (const CommandDef& c : kCommands)
        if (item == QLatin1String(c.item))
            return &c;
    return nullptr;
}

} // namespace taven
