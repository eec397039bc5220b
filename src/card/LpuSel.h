#pragma once
// The selection dialog without its widgets: which page a mode shows, the
// choice of the working organisation, the search in a grid with its continued
// search, the organisation list of new bank details, the doctor page and the
// pages that add a first name or a patronymic. The form (gui/LpuSelFrm.h)
// binds widgets to these routines; the person and case pages are in
// PersonPages.h.

#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <vector>

namespace taven {

class Dataset;
class TDM;
class UserDialogs;

// The modes of the selection dialog, one page each. The numbers are the ones
// its callers have always opened it with.
enum class SelectionMode : std::int32_t {
    Search = 2,                   // search in a grid of the main window
    Organisation = 19,            // the working organisation, at start and from the menu
    PayerChoice = 1000,           // the organisation of new bank details; picks its name
    Doctor = 1004,                // completes or changes a row of DOCTORS
    FirstName = 1005,             // a new first name; picks it
    FirstNameOfList = 1105,       // the same
    Patronymic = 1006,            // a new patronymic; picks it
    Address = 1100,               // the case's address
    AddressCoded = 1110,          // the same with coded place and street
    Documents = 1101,             // the case's policy and identity document
    DocumentsOutOfRegion = 1111,  // the out-of-region insurance and documents
    SpecialCase = 1112,           // the special-case marks
    Operations = 2100,            // the operation codes of the current movement
    Diagnoses = 2101,             // the further diagnoses of the current movement
};

namespace lpusel {

enum class Page { Search, LpuSelect, AddRekviz, AddDoctor, AddName, Address, Address2, Doc, Doc2, Os, OperList };
enum class Keyboard { Unchanged, Russian, English };

struct ModeDef {
    SelectionMode mode;
    Page page;
    const char* pageName;  // "lpuselect"
    const char* caption;   // null: the caption stays as it is
    int width;
    int height;
    Keyboard keyboard;
    bool centred;
};

// The page of a mode; null for a mode the dialog does not know.
const ModeDef* modeDef(SelectionMode mode);

inline constexpr const char* kWrongLpuCode = "Неверный код ЛПУ";
inline constexpr const char* kNoLpuLevel = "Уровень ЛПУ не определён";
inline constexpr const char* kSearchTypeError = "Ошибка. Возможно в параметре поиска задан не тот тип данных ";
inline constexpr const char* kFirstNameExists = "Такое имя уже существует";
inline constexpr const char* kPatronymicExists = "Такое отчество уже существует";

}  // namespace lpusel

// ---- organisation page ------------------------------------------------------------------

// What the main window does when the working organisation changes. Every
// call does nothing by default, so the dialog works before the window exists.
class OrganisationWindow {
public:
    virtual ~OrganisationWindow() = default;
    virtual bool isShown() const { return false; }
    // The six site reports of the "Документы" menu.
    virtual void setSiteReportsVisible(bool /*visible*/) {}
    // "Проверка на дубли (по срокам лечения)".
    virtual void setDuplicateCheckVisible(bool /*visible*/) {}
    // Bottom status bar: "Код " + code, short name, name.
    virtual void showOrganisation(const QString& /*code*/, const QString& /*shortName*/, const QString& /*name*/) {}
    // OrderByText and SortCaption become a single blank.
    virtual void resetCaseListSort() {}
    // The case grid's LPU column: "ЛПУ" shown, or "LPU" hidden.
    virtual void setLpuColumn(const QString& /*title*/, bool /*visible*/) {}
    virtual void rebuildAccountTree(bool /*byYear*/) {}
    // Selection handling of the account tree's root 0.
    virtual void selectRootZero() {}
};

class LpuChoice {
public:
    // Reads the starting code (Start/Lpu) and the check box (Start/Lpu_select,
    // ticked when the key is missing).
    LpuChoice(TDM& dm, UserDialogs& dialogs, OrganisationWindow* window);

    const QString& startCode() const { return m_startCode; }
    bool showAtStart() const { return m_showAtStart; }

    enum class Result { Close, StayOpen };
    // "Ок" (and Enter in the code edit). The code is checked with a query of
    // its own: LPUWork keeps the current organisation until the new one has
    // been found good, so a wrong code never leaves the program without one.
    Result confirm(const QString& code, bool showAtStart);
    // "Отмена": true when the program must end (the main window is not shown yet).
    bool cancelEndsProgram() const;

private:
    TDM& m_dm;
    UserDialogs& m_dialogs;
    OrganisationWindow* m_window;
    QString m_startCode;
    bool m_showAtStart = true;
};

// ---- search page ----------------------------------------------------------------------

// The grid the search page walks through, given by the caller.
class SearchGrid {
public:
    struct Column {
        QString title;
        QString field;
        bool stored = true;  // calculated and look-up columns are left out of the search
    };
    virtual ~SearchGrid() = default;
    virtual QList<Column> columns() const = 0;
    virtual int currentColumn() const { return -1; }  // index into columns()
    virtual int rowCount() const = 0;
    virtual QVariant value(int row, const QString& field) const = 0;
    virtual int currentRow() const = 0;
    virtual void setCurrentRow(int row) = 0;
    virtual void selectColumn(const QString& /*field*/) {}
    // Grid detached from its data while a continued search walks the rows.
    virtual void setDetached(bool /*detached*/) {}
};

// A SearchGrid over a dataset: every visible stored field is a column.
class DatasetSearchGrid : public SearchGrid {
public:
    explicit DatasetSearchGrid(Dataset& ds) : m_ds(ds) {}
    QList<Column> columns() const override;
    int rowCount() const override;
    QVariant value(int row, const QString& field) const override;
    int currentRow() const override;
    void setCurrentRow(int row) override;
    void setDetached(bool detached) override;

private:
    Dataset& m_ds;
};

class GridSearch {
public:
    // mesTable: positioned instead of the grid when the chosen field is MES.
    GridSearch(SearchGrid& grid, UserDialogs& dialogs, Dataset* mesTable = nullptr);

    // Columns offered in the column list (stored ones only).
    const QList<SearchGrid::Column>& columns() const { return m_columns; }
    // The grid's current column among columns(), -1 when it is not offered.
    int initialColumn() const;

    enum class Result { Found, NotFound, Error, MesPositioned, NoMore };
    // "Найти": from the first row, the first value that begins with text,
    // ignoring case; in the name columns a second try with "Е" as "Ё".
    Result find(int column, const QString& text);
    // "Искать дальше": the next match after the bookmark; at the end the grid
    // goes back to the bookmark and NoMore is told.
    Result findNext();
    int bookmark() const { return m_bookmark; }

private:
    bool matches(const QVariant& value, const QString& text) const;

    SearchGrid& m_grid;
    UserDialogs& m_dialogs;
    Dataset* m_mes;
    QList<SearchGrid::Column> m_columns;
    int m_column = -1;
    QString m_text;
    int m_bookmark = -1;
};

// ---- organisation choice for new bank details (mode 1000) ---------------------------------

// Insurers not yet among the organisation's payer details, then the
// organisation's own short name when it has no own details.
QStringList rekvizChoices(TDM& dm, const QString& lpu);

// ---- doctor page (mode 1004) ------------------------------------------------------------

// "Ок": post, commit; any failure rolls back silently. "Отмена": cancel.
void saveDoctor(TDM& dm);
void cancelDoctor(TDM& dm);

// ---- name pages (modes 1005, 1105, 1006) ------------------------------------------------

enum class NameKind { FirstName, Patronymic };
NameKind nameKindOfMode(SelectionMode mode);

// Opens the name table if needed and appends the pending row.
void prepareName(TDM& dm, NameKind kind);
// "Ок": false (the dialog stays open) when the name exists already; true
// when the name was stored.
bool confirmName(TDM& dm, UserDialogs& dialogs, NameKind kind, const QString& name, const QString& sex);
void cancelName(TDM& dm, NameKind kind);

}  // namespace taven
