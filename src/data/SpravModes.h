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

#include <span>

namespace taven::sprav {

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

// What a pick hands back in PickedCode.
struct PickRule {
    const char* field = nullptr;  // null: the mode hands nothing back
    bool trim = false;
    bool mesRule = false;         // the MES must suit the movement's profile (double click only)
};

struct ModeDef {
    int code = 0;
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
inline constexpr int kNoMode = 2100;  // callers that load SprQuery themselves

// The mode, or null for a code in no table.
const ModeDef* findMode(int code);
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
Statement modeStatement(int code, const ModeContext& context);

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

}  // namespace taven::sprav
