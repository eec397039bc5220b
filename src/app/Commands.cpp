/*
 * Holds the main window's fixed command table and the lookups over it. Each entry is a CommandDef
 * aggregate built by position: menu path, item name, caption, tag, target, two mode values, flags,
 * shortcut, template file, view location and own command. Small constexpr builders fill in the
 * positions each kind of target needs with fixed values. Entries that fit no builder are written
 * out in braces. The table is a static array, so the span and pointers handed out stay valid for
 * the whole program, and findCommand searches it in table order.
 */
#include "app/Commands.h"

namespace taven {

namespace {

using T = CommandTarget;
using B = BatchMode;
using R = RegistryMode;
using S = SpravMode;
// Marks a mode position a command does not use.
constexpr int N = NoValue;

// A view command: only its tag and the place it opens are set, with no modes, flags or shortcut.
constexpr CommandDef view(const char* menu, const char* item, const char* caption, int tag, const char* where)
{
    return {menu, item, caption, tag, T::View, N, N, 0, nullptr, nullptr, where, OwnCommand::None};
}
// A command of the Own target, told apart by its OwnCommand value; tag, shortcut and flags are
// optional.
constexpr CommandDef own(const char* menu, const char* item, const char* caption, OwnCommand command, int tag = 0,
                         const char* shortcut = nullptr, unsigned flags = 0)
{
    return {menu, item, caption, tag, T::Own, N, N, flags, shortcut, nullptr, nullptr, command};
}
// A service command of the batch dialog: its mode and service command are
// the tag, BatchRunning is on for the run, the case count is written after.
constexpr CommandDef service(const char* menu, const char* item, const char* caption, BatchMode mode)
{
    // Example: B::RecountBedDays gives one integer as tag, mode and service command, with the
    // BatchRunning and case-count flags set.
    const int tag = int(mode);
    return {menu, item, caption, tag, T::BatchDialog, tag, tag, SetsBatchRunning | WritesCaseCount,
            nullptr, nullptr, nullptr, OwnCommand::None};
}
// A registry form command: the mode goes to the tag and the first mode position only, the form is
// flagged to close before release, and an optional template workbook name is kept.
constexpr CommandDef registry(const char* menu, const char* item, const char* caption, RegistryMode mode,
                              const char* templateFile = nullptr)
{
    const int tag = int(mode);
    return {menu,    item,         caption, tag, T::RegistryForm, tag, N, ClosedBeforeRelease,
            nullptr, templateFile, nullptr, OwnCommand::None};
}
// A reference book opens on its mode with the Russian keyboard flag.
constexpr CommandDef book(const char* menu, const char* item, const char* caption, SpravMode mode)
{
    const int tag = int(mode);
    return {menu, item, caption, tag, T::ReferenceBook, tag, N, RussianKeyboard, nullptr, nullptr, nullptr,
            OwnCommand::None};
}
// Every settings command carries the settings mode as its tag and mode, whatever its caption.
constexpr CommandDef settings(const char* menu, const char* item, const char* caption)
{
    const int tag = int(SettingsMode::Settings);
    return {menu, item, caption, tag, T::SettingsDialog, tag, N, RussianKeyboard, nullptr, nullptr, nullptr,
            OwnCommand::None};
}
// A command of the ItemWork target with no modes; tag, flags and shortcut are optional.
constexpr CommandDef work(const char* menu, const char* item, const char* caption, int tag = 0, unsigned flags = 0,
                          const char* shortcut = nullptr)
{
    return {menu, item, caption, tag, T::ItemWork, N, N, flags, shortcut, nullptr, nullptr, OwnCommand::None};
}

// Menu paths are slash-separated levels of nested submenus.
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
// Paths starting with @ name pop-up menus and the toolbar rather than the menu bar, as the table's
// section headings show.
constexpr const char* Tree = "@AccountTree";
constexpr const char* TreeRegistry = "@AccountTree/Просмотр счета и реестра";
constexpr const char* TreeForm = "@AccountTree/Сформировать счет";
constexpr const char* TreeFormMain = "@AccountTree/Сформировать счет/Основной";
constexpr const char* TreeFormRefusal = "@AccountTree/Сформировать счет/Отказ от госпитализации";
constexpr const char* Grid = "@CaseGrid";
constexpr const char* LpuTree = "@LpuTree";
constexpr const char* Tools = "@ToolBar";

// Item names identify entries for findCommand, which returns the first match. An action offered in
// two menus is therefore listed twice under different item names, as with zasr2 and zastracc for
// the insured account or N21 and Exitprogram for exit. The entries in braces are those no builder
// fits: the XML export, the organisation selection dialog and the death register (its own tag and
// service command, with a case count but no BatchRunning). The rest are the duplicate check (tag
// 0, no service command, its own flag), the specialty recode and statistics.
const CommandDef kCommands[] = {
    // ---- ЛПУ
    view(Lpu, "BankRekviz", "Банковские реквизиты", 11, "lpu:0"),
    view(Lpu, "StrZakaz", "Страховой заказ", 12, "lpu:1"),
    view(Lpu, "TarMES", "Тарифы МЭС", 14, "lpu:2"),
    view(Lpu, "N17", "Врачи", 20, "lpu:3"),
    view(Lpu, "Pac", "Пролеченные больные", 15, "accounts"),
    service(Lpu, "Recdata", "Прием внешних данных", B::ImportExternalData),
    service(Lpu, "Senddata", "Перенос данных во внешние файлы (DBF)", B::ExportDbf),
    {Lpu, "xml1", "Перенос данных во внешние файлы (xml)", 0, T::XmlExport, N, N, 0, nullptr, nullptr, nullptr,
     OwnCommand::None},
    work(Lpu, "fXML", "Пакет XML: формирование, просмотр, импорт"),
    service(Lpu, "InSMO", "Формирование пакета для плательщика", B::PayerPackage),
    {Lpu, "SelectLPU", "Сменить ЛПУ", 19, T::SelectionDialog, int(SelectionMode::Organisation), N, 0, nullptr, nullptr,
     nullptr, OwnCommand::None},
    own(Lpu, "N21", "Выход", OwnCommand::Exit),

    // ---- Расчеты
    service(CalcMain, "zasr2", "Застрахованные", B::AccountInsured),
    service(CalcMain, "inog2", "Иногородние", B::AccountOutOfRegion),
    service(CalcRefusal, "N48", "Застрахованные", B::RefusalAccountInsured),
    service(CalcRefusal, "N51", "Иногородние", B::RefusalAccountOutOfRegion),
    work(CalcAccount, "disacc2", "Расформировать счет", 26, AccountNodeOnly),
    work(CalcAccount, "N37", "Удалить счет (с данными)", 0, AccountNodeOnly),
    work(Calc, "N56", "Пересчитать стоимость счета", 0, AccountNodeOnly | HiddenOffAccount | UsesRegistryForm),
    service(Calc, "extr2", "Архив Экстренная помощь ", B::AccountEmergency),

    // ---- Документы
    work(DocsRegistry, "N40", "Упорядоченный по отделению, фамилии", 1,
         AccountNodeOnly | FollowsAccount | UsesRegistryForm),
    work(DocsRegistry, "N41", "Упорядоченный по отделению, № истории", 2,
         AccountNodeOnly | FollowsAccount | UsesRegistryForm),
    {Docs, "N59", "Формирование списка умерших", 50, T::BatchDialog, int(B::DeathRegister), 50, WritesCaseCount,
     nullptr, nullptr, nullptr, OwnCommand::None},
    registry(Docs, "N11", "Тарифы МЭС", R::MesTariffs, "tarifs.xlsx"),
    registry(Docs, "N22", "Стоимость профильного к/д ", R::ProfileBedDayCost, "tarifs.xlsx"),
    own(Docs, "openexcel1", "Другие документы", OwnCommand::OpenDocument, 33),
    registry(Docs, "N0171", "Справка по детям 0-17 лет", R::ChildrenCertificate, "sprav_ch.xlsx"),
    registry(Docs, "N71", "Справка кол-во пролеченных", R::TreatedCount, "sprav_kol_prol.xlsx"),
    registry(Docs, "N74", "Справка Лица старше труд-ого возраста", R::ElderlyCount, "sprav_kol_prol.xlsx"),
    registry(Docs, "N75", "Справка Счёт", R::AccountCertificate, "sprav_kol_prol.xlsx"),
    registry(Docs, "N88", "1. Справка по профилям", R::ProfileCertificate),
    registry(Docs, "N90", "Справка по кол-ву пролеченных больных", R::TreatedPatients, "sprav_kol_prol.xlsx"),
    registry(Docs, "SH1", "SH", R::SchemesCertificate),
    work(Docs, "N121", "КСГ1..КСГ2"),
    registry(Docs, "N92", "МКБ и Операции", R::MkbAndOperations),
    work(Docs, "Rep3Days", "_3 дня_пациент_движение", 0, SiteReport),
    work(Docs, "RepOtdel", "_По отделениям", 0, SiteReport),
    work(Docs, "Rep110", "_110", 0, SiteReport),
    work(Docs, "RepAnalizN", "_Анализ работы_n", 0, SiteReport),
    work(Docs, "RepAnalizPac", "_Анализ пролеченных больных", 0, SiteReport),
    work(Docs, "RepStat", "_Статистика", 0, SiteReport),

    // ---- Справочники
    book(Books, "sprlpu", "Справочник ЛПУ", S::Lpu),
    book(Books, "spr42", "Справочник лечебных профилей", S::Profiles),
    book(Books, "spr43", "Справочник МЭС", S::Mes),
    book(Books, "spr44", "Справочник кодов МКБ", S::Mkb),
    book(Books, "spr435", "Справочник промежутков МКБ", S::MesMkbRanges),
    book(BooksMore, "spr45", "Справочник врачей", S::Doctors),
    book(BooksMore, "spr46", "Справочник СМО", S::Companies),
    book(BooksMore, "spr425", "Иногородние СМО", S::OutOfRegionInsurers),
    book(BooksMore, "spr47", "Типы документов", S::DocumentTypes),
    book(BooksMore, "spr48", "Социальный статус", S::SocialStatus),
    book(BooksMore, "spr49", "Пол", S::Sex),
    book(BooksMore, "spr410", "Виды доставки", S::Delivery),
    book(BooksMore, "spr411", "Виды госпитализации", S::Hospitalisation),
    book(BooksMore, "spr416", "Виды оплаты", S::PayTypes),
    book(BooksMore, "spr417", "Виды анонимности", S::Anonymity),
    book(BooksMore, "spr412", "Результат лечения", S::TreatmentResult),
    book(BooksMore, "spr413", "Справочник имен", S::FirstNames),
    book(BooksMore, "spr414", "Справочник отчеств", S::Patronymics),
    book(BooksMore, "spr415", "Справочник ошибок", S::Errors),
    book(BooksMore, "spr418", "Страховой статус", S::InsuranceStatus),
    book(BooksMore, "spr419", "Признак работающего", S::Working),
    book(BooksMore, "spr420", "Сроки доставки", S::DeliveryTerms),
    book(BooksMore, "spr421", "Исход лечения", S::Outcome),
    book(BooksMore, "spr422", "Кем направлен", S::Directed),
    book(BooksMore, "spr423", "Справочник регионов", S::Regions),
    book(BooksMore, "spr424", "Обновления МЭС", S::MesUpdates),
    book(BooksMore, "spr426", "Причины отказа", S::RefusalReasons),
    book(BooksMore, "spr427", "Дополнительные нормативы расходов", S::ExtraNorms),
    book(BooksMore, "spr428", "Справочник специальностей", S::Specialties),
    book(BooksMore, "spr429", "Справочник представителей", S::Representatives),
    book(BooksMore, "spr430", "ОКСМ", S::Oksm),
    book(BooksMore, "spr431", "Виды населенных пунктов", S::PlaceKinds),
    book(BooksMore, "spr432", "Виды улиц", S::StreetKinds),
    book(BooksMore, "spr433", "Виды травм", S::InjuryKinds),
    book(BooksMore, "spr436", "Групп ЛПУ", S::LpuGroups),
    book(BooksMore, "spr437", "Норматив на содержание", S::UpkeepNorms),
    book(BooksMore, "spr438", "Код операции", S::OperationCodes),
    book(BooksKsg, "spr439", "Справочник КСГ", S::Ksg),
    book(BooksVmp, "spr442", "Виды ВМП", S::VmpKinds),
    book(BooksVmp, "spr443", "Методы ВМП", S::VmpMethods),
    book(BooksVmp, "spr445", "Тарифы", S::VmpNorms),

    // ---- Сервис
    service(Service, "KDcount", "Пересчет койко-дней", B::RecountBedDays),
    service(Service, "N27", "Проверка правильности", B::CheckValidity),
    service(Service, "N14", "Расчет стоимости за период", B::CostOfPeriod),
    {Service, "N54", "Проверка на дубли (по срокам лечения)", 0, T::BatchDialog, int(B::DuplicateCheck), N,
     DuplicateCheck, nullptr, nullptr, nullptr, OwnCommand::None},
    service(Service, "N84", "Пересчет КСГ", B::RegroupKsg),
    {Service, "N93", "перекодировка специальности", 1, T::PrvsRecode, N, N, 0, nullptr, nullptr, nullptr,
     OwnCommand::None},
    service(Service, "Deldata", "Удаление данных", B::DeleteCases),
    work(Service, "N95", "Поиск Ошибок"),
    work(Service, "N9", "Резервное архивирование", 55),
    work(Service, "N10", "Восстановление данных из архива", 56),
    {Service, "stat", "Статистика", 57, T::Statistics, N, N, 0, nullptr, nullptr, nullptr, OwnCommand::None},
    settings(Service, "Parambtn", "Параметры..."),
    work(Service, "N96", "Удаление из лекарств вне лечения"),
    work(Service, "N97", "Обновить группу ВМП"),
    work(Service, "N98", "Поиск пропавших записей в счете или нет"),
    work(Service, "N99", "Убрать тип документа, если не заполнен документ"),
    work(Service, "N102", "Убарать ошибочный критерий (схему)"),

    // ---- menu bar
    own("", "N6", "Помощь", OwnCommand::Help),
    own("", "Exitprogram", "Выход", OwnCommand::Exit, 0, "Ctrl+E"),

    // ---- toolbar
    own(Tools, "Addbtn", "Добавить", OwnCommand::Add, 1000),
    own(Tools, "Editbtn", "Редактировать", OwnCommand::Edit, 1001),
    own(Tools, "searchbtn", "Поиск", OwnCommand::Search),
    work(Tools, "excelbtn", "Перебросить в Excel"),
    own(Tools, "delbtn", "Удалить", OwnCommand::Delete),
    own(Tools, "sortbtn", "Сортировка", OwnCommand::Sort, int(SettingsMode::Sort)),
    own(Tools, "filterbtn", "Отображать пациентов подчиненных ЛПУ", OwnCommand::Filter),

    // ---- pop-up menu of the account tree
    work(TreeRegistry, "N38", "Упорядоченный по отделению, фамилии", 1,
         AccountNodeOnly | FollowsAccount | UsesRegistryForm),
    work(TreeRegistry, "N39", "Упорядоченный по отделению, № истории", 2,
         AccountNodeOnly | FollowsAccount | UsesRegistryForm),
    work(Tree, "DisAccount", "Расформировать счет", 0, AccountNodeOnly),
    service(TreeFormMain, "zastracc", "Застрахованные", B::AccountInsured),
    service(TreeFormMain, "inogacc", "Иногородние", B::AccountOutOfRegion),
    service(TreeFormMain, "extracc", "Экстренная помощь", B::AccountEmergency),
    service(TreeFormRefusal, "N47", "Застрахованные", B::RefusalAccountInsured),
    service(TreeFormRefusal, "N50", "Экстренная помошь", B::RefusalAccountEmergency),
    work(Tree, "N57", "Пересчитать стоимость счета", 0, AccountNodeOnly | UsesRegistryForm),
    work(Tree, "N24", "Упорядочить по дате счета", 0, UsesRegistryForm),
    work(Tree, "N36", "Удалить счет (с данными)", 0, AccountNodeOnly),

    // ---- pop-up menu of the case grid
    own(Grid, "pmAdd", "Добавить запись", OwnCommand::Add, 1000, "Ctrl+I"),
    own(Grid, "pmEdit", "Изменить запись", OwnCommand::Edit, 1001, "Ctrl+E"),
    own(Grid, "pmSearch", "Поиск...", OwnCommand::Search, 0, "Ctrl+S"),
    work(Grid, "pmExcel", "Перебросить в Excel"),
    own(Grid, "pmSort", "Упорядочить", OwnCommand::Sort, int(SettingsMode::Sort)),
    settings(Grid, "pmGridSettings", "Настройка таблицы"),
    work(Grid, "pmCaseCost", "Стоимость случая"),
    work(Grid, "pmOncoExtract", "Выписка по ЗНО"),
    work(Grid, "pmClearError", "Убрать ошибку"),
    work(Grid, "pmRemoveFromAccount", "Убрать из счета"),

    // ---- pop-up menu of the organisation tree
    work(LpuTree, "pmUpdateSmo", "Обновление СМО"),
    work(LpuTree, "pmF003", "F003"),
};

} // namespace

// Every enumerator has a case; a value outside them falls through to the empty string.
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
    case T::PrvsRecode: return "PrvsRecode";
    case T::ItemWork: return "ItemWork";
    }
    return "";
}

// The span covers the whole static array.
std::span<const CommandDef> mainWindowCommands() { return kCommands; }

// Linear search by item name in table order, returning null when no entry has that name; names are
// compared as Latin-1, which the table's ASCII item names fit.
const CommandDef* findCommand(const QString& item)
{
    for (const CommandDef& c : kCommands)
        if (item == QLatin1String(c.item))
            return &c;
    return nullptr;
}

} // namespace taven
