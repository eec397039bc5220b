#pragma once
// The modes of the reference-book form as data: for each mode number the
// page it shows, the list (a table of the data module or a statement run in
// SprQuery), caption, width, column titles, the keyboard layout it wants,
// and what a pick hands back. The form and SpravBook read this table; no
// mode is special-cased elsewhere except the operation codes (438), the
// high-tech methods (443, 444) and the editing pages.

#include <QDate>
#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <span>

namespace taven {

// The modes of the reference-book form. The numbers are the ones the menu
// items carry as their tags and the pickers have always been opened with.
enum class SpravMode : std::int32_t {
    // lists of the data module's tables, edited in place
    Lpu = 41,               // LPU_ALL; picks an organisation code
    Profiles = 42,          // PROF_ALL; picks a profile code
    Mes = 43,               // MES_ALL_NEW; picks a MES code
    Doctors = 45,           // DOCTORS of the working organisation, with add, change and delete
    Companies = 46,
    DocumentTypes = 47,
    SocialStatus = 48,
    Sex = 49,
    Delivery = 410,
    Hospitalisation = 411,
    TreatmentResult = 412,
    FirstNames = 413,       // with add and delete
    Patronymics = 414,      // with add and delete
    Errors = 415,
    PayTypes = 416,
    Anonymity = 417,
    InsuranceStatus = 418,
    Working = 419,
    DeliveryTerms = 420,
    Outcome = 421,
    Directed = 422,
    Regions = 423,
    MesUpdates = 424,
    OutOfRegionInsurers = 425,  // SMO_INO; picks an insurer's name
    RefusalReasons = 426,
    ExtraNorms = 427,
    Representatives = 429,
    Oksm = 430,
    PlaceKinds = 431,
    StreetKinds = 432,
    InjuryKinds = 433,
    // lists read by a statement, read-only
    Mkb = 44,                   // SUBITEMSMKB; picks an ICD code
    Specialties = 428,          // picks a specialty code
    LpuCoefficients = 434,
    MesMkbRanges = 435,
    LpuGroups = 436,
    UpkeepNorms = 437,
    OperationCodes = 438,       // the operation codes of a period, with period buttons; picks a code
    Ksg = 439,
    KsgOperations = 440,
    KsgDiagnoses = 441,
    VmpKinds = 442,             // picks a high-tech care kind
    VmpMethods = 443,           // every high-tech method
    VmpMethodPicker = 444,      // the methods of the current movement; picks a method with its group and model
    VmpNorms = 445,
    F003 = 2122020,             // picks an organisation of the federal register
    Schemes = 11012018,         // supplementary criteria of the period; picks a code
    DepartmentKinds = 12042018,
    DiseaseNature = 29102018,
    FederalProfiles = 171220191,
    FederalSpecialties = 171220192,
    // editing pages
    BankDetails = 1001,
    InsuranceOrder = 1002,      // the plan of the current profile
    NewInsuranceOrder = 1003,   // a new plan
    NewInsuranceOrder2 = 1103,  // a new plan, as 1003
    // no list of its own: the caller loads SprQuery and binds it
    CallerList = 2100,
};

namespace sprav {

enum class ModeKind {
    Table,       // a table object of the data module, edited in place
    Query,       // a statement in SprQuery, read-only
    OperCodes,   // 438: operation codes of a period, with period buttons
    VmpMethods,  // 443, 444: high-tech methods of the movement
    Rekviz,      // 1001: bank details page
    Zakaz,       // 1002, 1003, 1103: insurance order page
};

enum class Keyboard { Unchanged, Ru, En };

struct ColumnTitle {
    const char* title = nullptr;
    int width = 0;  // 0: the grid's own width
};

// What a pick hands back as its code.
struct PickRule {
    const char* field = nullptr;  // null: the mode hands nothing back
    bool trim = false;
    bool mesRule = false;         // the MES must suit the movement's profile (double click only)
};

struct ModeDef {
    SpravMode code = SpravMode::CallerList;
    ModeKind kind = ModeKind::Table;
    const char* dataset = nullptr;  // table modes: name of the data module's dataset
    const char* caption = nullptr;  // null: the form keeps its design caption
    int width = 0;                  // 0: the design width
    Keyboard keyboard = Keyboard::Unchanged;
    std::span<const ColumnTitle> titles{};
    PickRule pick{};
    bool buttons = false;     // "Добавить", "Изменить", "Удалить" under the list
    bool editButton = false;  // "Изменить" among them
    bool focusGrid = true;    // table modes: the grid has the focus at opening
    const char* hintField = nullptr;  // column whose click shows this field of the row as a hint
};

// Design values of the form.
inline constexpr int kDesignWidth = 937;
inline constexpr int kDesignHeight = 576;
inline constexpr int kListHeight = 400;
inline constexpr const char* kDesignCaption = "spravfrm";

// The mode, or null for a code in no table.
const ModeDef* findMode(SpravMode code);
std::span<const ModeDef> modes();

// A statement with its bound values.
struct Statement {
    QString sql;
    QVariantMap values;  // by parameter name
};

// What the statements of the query modes depend on.
struct ModeContext {
    QDate date;          // the caller's date: validity of specialties and profiles, period of the lists
    QDate today;         // the workstation's date
    bool mesAll = true;  // kv.ini Constants/Mes_all: coefficient and group lists of today only
};

// Statement of a query mode (Query kind); empty for any other mode.
Statement modeStatement(SpravMode code, const ModeContext& context);

// ---- operation codes (438) ------------------------------------------------

struct OperPeriod {
    const char* button;   // name of the period button
    const char* caption;  // its caption
    const char* table;    // the list it loads
    QDate from;           // first day the list is in force (null: before every other)
};

// The nine period buttons in their order on the tool bar.
std::span<const OperPeriod> operPeriods();
// Index into operPeriods() of the list in force on the date.
int operPeriodOn(const QDate& date);
// All rows of a period's list by id.
QString operListStatement(int period);

// ---- supplementary criteria (11012018) -------------------------------------

// The list of the period in force on the date.
QString schemeListStatement(const QDate& date);

}  // namespace sprav
}  // namespace taven
