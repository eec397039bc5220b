#pragma once
// Every command of the main window as data: where it stands (menu path,
// pop-up menu or toolbar), its item name, caption, tag, what it reaches, the
// mode it opens its form in and the program-wide values it sets before. The
// window builds its menus from this table and dispatches through it; forms
// that later parts of the program add are wired to a target (all reference
// books at once) or to one item (a repair command) without touching the table.

#include "card/LpuSel.h"
#include "data/SpravModes.h"

#include <QString>

#include <cstdint>
#include <span>

namespace taven {

// Modes of the forms of later parts that the main window opens; the numbers
// are the tags of the menu items that open them. The forms take their mode
// from here when they are built.
enum class BatchMode : std::int32_t {
    RecountBedDays = 1,
    CheckValidity = 2,
    AccountOutOfRegion = 3,
    AccountEmergency = 4,
    AccountInsured = 5,
    DeleteCases = 6,
    CostOfPeriod = 7,
    ImportExternalData = 16,
    ExportDbf = 17,
    PayerPackage = 18,
    CasesOutsideAccounts = 20,
    DuplicateCheck = 22,
    DeathRegister = 50,
    RegroupKsg = 444,
    RefusalAccountOutOfRegion = 1003,
    RefusalAccountEmergency = 1004,
    RefusalAccountInsured = 1005,
};

enum class RegistryMode : std::int32_t {
    AccountRegistry = 1,            // the account commands' registry workbook
    AccountDateOrder = 108,         // "Упорядочить по дате счета"
    AccountCostRecalculation = 200, // "Пересчитать стоимость счета"
    MesTariffs = 32,
    ProfileBedDayCost = 106,
    ChildrenCertificate = 201,
    TreatedCount = 2201,
    ElderlyCount = 2202,
    AccountCertificate = 2203,
    ProfileCertificate = 201501,
    TreatedPatients = 120420171,
    SchemesCertificate = 21112018,
    MkbAndOperations = 22112018,
};

enum class SettingsMode : std::int32_t {
    Settings = 58,  // "Параметры"
    Sort = 91,      // "Сортировка"
};

enum class CommandTarget {
    View,             // switches the window's own view (tab, node, page)
    Own,              // work of the main window itself (exit, help, records, filter, sort, search)
    BatchDialog,      // the batch dialog
    RegistryForm,     // the registry form
    ReferenceBook,    // the reference-book form
    SelectionDialog,  // the selection dialog
    SettingsDialog,   // the settings and sort dialog
    Statistics,       // the statistics browser
    XmlExport,        // the XML export form
    PrvsRecode,  // the specialty recode tool
    ItemWork,         // work of its own per item (account commands, backup, reports, repairs)
};

// The main window's own commands (target Own).
enum class OwnCommand {
    None,
    Exit,          // N21, Exitprogram
    Help,          // N6
    OpenDocument,  // openexcel1
    Add,           // Addbtn, pmAdd
    Edit,          // Editbtn, pmEdit
    Delete,        // delbtn
    Search,        // searchbtn, pmSearch
    Sort,          // sortbtn, pmSort
    Filter,        // filterbtn
};

// Name of a target as the window stores it on each item ("BatchDialog").
const char* commandTargetName(CommandTarget target);

enum CommandFlag : unsigned {
    SetsBatchRunning = 1u << 0,   // BatchRunning true for the run of the dialog
    WritesCaseCount = 1u << 1,    // "Кол-во записей " panel refreshed afterwards
    RussianKeyboard = 1u << 2,    // the keyboard is switched to Russian first
    AccountNodeOnly = 1u << 3,    // enabled (pop-up: shown) only on an account node
    HiddenOffAccount = 1u << 4,   // the main menu's twin is hidden off an account node
    RootZeroOnly = 1u << 5,       // pop-up item shown only on root 0
    SiteReport = 1u << 6,         // shown only for the organisation of Site/ReportLpu
    DuplicateCheck = 1u << 7,     // shown only for the organisation of Site/DupCheckLpu
    FollowsAccount = 1u << 8,     // the caption follows the selected account (registry order items)
    ClosedBeforeRelease = 1u << 9,
    UsesRegistryForm = 1u << 10,  // own work that runs the registry form: enabled only when it is there
};

inline constexpr int NoValue = -1;

struct CommandDef {
    // "ЛПУ", "Расчеты/Формирование счета/Основной"; "" for an item of the menu
    // bar itself; "@AccountTree", "@CaseGrid", "@LpuTree" for the pop-up
    // menus and "@ToolBar" for the toolbar.
    const char* menu;
    const char* item;      // object name, unique
    const char* caption;   // text (for tool buttons: the hint)
    int tag;               // the item's Tag; 0 none
    CommandTarget target;
    int mode;              // the mode the target form opens in, as the target's mode enum; NoValue: none
    int serviceCommand;    // the service command the batch dialog runs (its mode); NoValue: none
    unsigned flags;
    const char* shortcut;  // "Ctrl+E"; null none
    const char* templateFile;  // registry form: RegistryTemplatePath := ProgramDir + "reports/" + this
    const char* view;      // View: "rekviz:0".."rekviz:3" or "pacient"
    OwnCommand own;        // Own: which of the window's commands
};

std::span<const CommandDef> mainWindowCommands();
const CommandDef* findCommand(const QString& item);

} // namespace taven
