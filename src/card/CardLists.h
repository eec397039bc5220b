#pragma once
// The movement grid of the case card and the operation and extra-diagnosis
// lists of a movement, without widgets: adding and deleting a movement (with
// the rows of its lists), the grid's key rules and pickers, and the list page
// of the selection dialog (modes 2100 and 2101). The forms in gui/ bind
// widgets to these routines.

#include "data/SpravModes.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace taven {

class Dataset;
class TDM;
class UserDialogs;

namespace cardlists {

inline constexpr const char* kMovementIncomplete = "Не заполнены обязательные поля в движении пациента";
inline constexpr const char* kDeleteMovementQuestion = "Удалить движение пациента вместе с его операциями, диагнозами и онкологией?";
inline constexpr const char* kDuplicateRow = "Дубль записи";
inline constexpr const char* kEnterNomenclature = "Введите номеклатуру";

// Fields of the grid in the order Enter walks them.
QString nextEnterField(const QString& field);

// The reference-book mode the F1 picker opens for a grid column; nullopt for
// a column without a picker.
std::optional<SpravMode> pickerMode(const QString& field);

// The Delete key deletes the movement only while the setting del of section
// constans is 0; otherwise the grid handles the key itself.
bool deleteKeyDeletesMovement(int delSetting);

// Every value of a row of the dataset (the pending values of the row being
// edited); empty for a row that is not there. Two such lists are the same
// when each value is, a null of any type being the same as another null.
QVariantList rowValues(const Dataset& ds, int row);
bool sameValues(const QVariantList& a, const QVariantList& b);

}  // namespace cardlists

// Movements of the case card over qpacmov.
class MovementList {
public:
    MovementList(TDM& dm, Dataset& pacmov, UserDialogs& dialogs);

    // Posts a pending row (reopening the dataset in its sort order), then
    // appends a movement with a fresh ID and oncology list key. On failure
    // the user is told the movement is incomplete and no row is added.
    bool addMovement();

    // Cancels the movement appended last when it is still being added and
    // holds nothing typed since; false (and nothing done) otherwise.
    bool dropUntouchedNewRow();

    // Asks first; then deletes the current movement together with the rows
    // of its operation, diagnosis and oncology lists (keys that another
    // movement shares are left alone). All or nothing.
    bool deleteMovement();

    // Writes a picked code into the movement for the focused column (a blank
    // code changes nothing). For METOD_HMP the group and model go to HGR and
    // IDMODP.
    void applyPick(const QString& field, const QString& code, const QString& vmpGroup = {},
                   const QString& vmpModel = {});

private:
    void deleteChildRows();

    TDM& m_dm;
    Dataset& m_pacmov;
    UserDialogs& m_dialogs;
    QVariantList m_appended;  // the new row as addMovement() left it
};

// Program-wide values the list page hands to the operation editor.
struct OperContext {
    QString OperEditMode;  // "UPDATE" or empty
    QString OperListId;
    QString OperNpp;       // "0" for a new record
};
OperContext& operContext();

// What the operation editor is filled with before it is shown.
struct OperEditorStart {
    QString nomenclature;  // eOPER
    QString profile;       // Edit3
    QString specialty;     // Edit4
    QDate date;            // calendar, month list and year box
};

// The list page of the selection dialog for the current movement.
class MovementListsPage {
public:
    enum class Kind { Operations = 1, Diagnoses = 2 };

    MovementListsPage(TDM& dm, Dataset& pacmov, UserDialogs& dialogs);

    // The page's select and its bound list id (the movement's key, 0 when none).
    QVariant listId(Kind kind) const;

    // Prepares operContext() and returns the editor's start values.
    OperEditorStart prepareNewOperation();
    // From the selected row's values (NOMK_ID, PROFIL, PRVS, NPP_OPER, DATA_OPER).
    OperEditorStart prepareEditOperation(const QVariant& nomk, const QVariant& profil, const QVariant& prvs,
                                         const QVariant& npp, const QVariant& dataOper);

    // Adds a picked diagnosis to the movement's list; a blank code adds
    // nothing. Returns true when a row was added; failures are reported.
    bool AddMkbToList(const QString& code);
    // Deletes the operation row with this number (0 does nothing).
    void delOperFromList(const QVariant& nppOper);
    // Deletes the diagnosis from the list; an emptied list leaves the movement.
    void DelMkbFromList(const QString& mkb);

private:
    // The id of a new diagnosis list: one that no import and no other clerk
    // can be handed as well.
    qint64 newDiagnosisListId();

    TDM& m_dm;
    Dataset& m_pacmov;
    UserDialogs& m_dialogs;
};

}  // namespace taven
