#pragma once
// The reference-book form without its widgets: what a mode shows (list,
// caption, width, column titles), the picks that hand a code back, the MES
// rule, the high-tech method list with its fallback steps and reference
// update, the operation-code periods, the search, the list buttons of
// doctors and names, and the copy of the list to a workbook. The form
// (gui/Spravfrm.h) binds widgets to one SpravBook, made for one mode.

#include "data/SpravModes.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>

class QObject;

namespace taven {

class Dataset;
class TDM;
class UserDialogs;

struct SpravOptions {
    // The caller's date (the discharge date of the movement being filled):
    // the operation-code period, the period of the supplementary criteria and
    // the validity of specialties and federal profiles. Null: today.
    QDate date;
    // Program folder with the sql and reports folders; empty: ProgramDir of the state.
    QString programDir;
    // Scripts of the high-tech reference update by resource name; nothing
    // when there is no such resource. Unset: the program's own resources.
    std::function<std::optional<QByteArray>(const QString& name)> resource;
    // The workstation's date (tests fix it); null: the system date.
    QDate today;
};

// The text of a failure for an error box.
QString spravErrorText(const std::exception& e);

// What a pick hands back: the code of the picked row (empty in a mode that
// hands nothing back, or on an empty list) and, in the high-tech method
// picker, the method's group and patient model.
struct SpravPick {
    QString code;
    QString vmpGroup;
    QString vmpModel;
};

// The selection dialog's pages that complete a row added under the list or
// change the current doctor; the values are that dialog's modes.
enum class RowDialog : std::int32_t { Doctor = 1004, FirstName = 1005, Patronymic = 1006 };

enum class SpravPage { List, Rekviz, Zakaz };

struct SpravColumn {
    int field = -1;  // index into the list's fields
    QString title;
    int width = 0;   // 0: the grid's own
};

namespace sprav {
// Questions of the high-tech method list when a step finds nothing.
extern const char* const kVmpQuestionKind;
extern const char* const kVmpQuestionBook;
extern const char* const kVmpQuestionUpdate;
extern const char* const kMesRuleMessage;
// The update scripts: resource name and file of sql/insert, in order.
struct VmpScript {
    const char* resource;
    const char* file;
};
std::span<const VmpScript> vmpScripts();
QString resourceNotFound(const QString& name);  // "Resource RC_HMP not found"
}  // namespace sprav

class SpravBook {
public:
    SpravBook(TDM& dm, UserDialogs& dialogs, SpravMode mode, SpravOptions options = {});

    // The mode's own set-up. Throws (DataError or another std::exception)
    // when a step fails; what was done until then stays, so the form still
    // opens with it.
    void setUp();
    // Closing: a row left in editing is posted (refused: cancelled and told)
    // and the MES table is closed, in every mode.
    void finish();

    SpravMode mode() const { return m_mode; }
    const sprav::ModeDef* def() const { return m_def; }
    SpravPage page() const;
    QString caption() const { return m_caption; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    sprav::Keyboard keyboard() const;
    bool showButtons() const { return m_def && m_def->buttons; }
    bool showEditButton() const { return m_def && m_def->editButton; }
    // The grid has the focus at opening (table modes but the MES list).
    bool focusGrid() const;
    // Table modes edit the reference table in place.
    bool editable() const;

    // The list on the grid; null: none.
    Dataset* dataset() const { return m_dataset; }
    // Visible fields of the list with their titles.
    QList<SpravColumn> columns() const;
    QString columnTitle(int column) const;
    // "   Поиск по " + the column's title + "  ".
    QString searchCaption(int column) const;
    static QString searchCaptionFor(const QString& title);

    // Second use: the caller has given SprQuery a statement of its own and
    // opened it; the grid shows it under titles the caller sets.
    void showSprQuery();
    void setColumnTitle(int column, const QString& title, int width = 0);

    // ---- picks -------------------------------------------------------------
    enum class PickBy { DoubleClick, Enter };
    // The current row's code; nothing when the MES rule refuses and the
    // form stays open.
    std::optional<SpravPick> pick(PickBy by);
    // The high-tech method of the current row as the pick would hand it.
    QString rowVmpGroup() const;
    QString rowVmpModel() const;

    // The hint of a click on a column of the current row; empty: none.
    QString hintFor(int column) const;

    // ---- search --------------------------------------------------------------
    // Moves to the first row whose value in the column begins with the text
    // (letter case ignored); false, and nothing moves, when none does or the
    // text cannot be compared with the column.
    bool search(int column, const QString& text);

    // ---- operation codes (438) -----------------------------------------------
    // Period buttons shown, as indexes of sprav::operPeriods(); the one marked.
    QList<int> operButtons() const { return m_operButtons; }
    int operSelected() const { return m_operSelected; }
    // Loads a period's list under the table's own column names.
    void selectOperPeriod(int period);

    // ---- high-tech methods (443, 444) ----------------------------------------
    bool vmpJoined() const;  // the layout with group and patient model
    // Writes the scripts from the resources into sql/insert and runs the
    // folder in the running transaction.
    void updateVmpReference();

    // ---- buttons under the list (45, 413, 414) -------------------------------
    // Appends the new row; the selection dialog's page that completes it
    // (nothing in a mode without the buttons).
    std::optional<RowDialog> addRow();
    // The selection dialog's page for changing the current doctor.
    static RowDialog editDialog() { return RowDialog::Doctor; }
    // Asks, deletes the current row and commits.
    void deleteRow();

    // ---- copy to a workbook ------------------------------------------------
    // The command of the grid's pop-up menu. gridFocused: the grid has the
    // focus. Returns the saved workbook, empty when nothing was copied. The
    // form stays in its mode.
    QString copyToWorkbook(bool gridFocused);

    QString programDir() const;
    QDate today() const;

private:
    void setUpTable();
    void setUpQuery();
    void setUpOperCodes();
    void setUpVmp();
    void openSprQuery(const QString& sql, const QVariantMap& values = {});
    bool runVmpQuery(int step);  // true when rows were found
    QString pickedValue() const;
    bool mesRuleRefuses();
    void setTitles(std::span<const sprav::ColumnTitle> titles);

    TDM& m_dm;
    UserDialogs& m_dialogs;
    SpravMode m_mode;
    const sprav::ModeDef* m_def;
    SpravOptions m_options;
    Dataset* m_dataset = nullptr;
    QString m_caption;
    int m_width;
    int m_height;
    QList<QPair<QString, int>> m_titles;  // by column from the first
    QList<int> m_operButtons;
    int m_operSelected = -1;
    QDate m_vmpDate;
    QString m_vmpKind;
    QString m_vmpMkb;
};

}  // namespace taven
