#pragma once
// The operation or extra-diagnosis list page of the selection dialog (modes
// 2100 and 2101) for the card's current movement: a grid with add, delete
// and, for operations, edit. Add and edit of an operation open the
// operation record editor; add of a diagnosis opens the ICD picker (a host
// or a test may put its own in their place).

#include "card/CardLists.h"
#include "card/gui/OperChildDialogs.h"

#include <QWidget>

#include <functional>
#include <memory>

class QTableView;
class QPushButton;

namespace taven {

class DatasetModel;

class OperListPage : public QWidget {
    Q_OBJECT
public:
    // Shows the operation editor modally with these start values.
    using EditorRunner = std::function<void(const OperEditorStart&)>;
    // Shows the ICD picker modally; returns the picked code (empty: none).
    using DiagnosisPicker = std::function<QString()>;

    OperListPage(TDM& dm, Dataset& pacmov, UserDialogs& dialogs, MovementListsPage::Kind kind,
                 QWidget* parent = nullptr);
    ~OperListPage() override;

    void setEditorRunner(EditorRunner runner) { m_editor = std::move(runner); }
    void setDiagnosisPicker(DiagnosisPicker picker) { m_picker = std::move(picker); }
    // How the page's own editor and picker are shown (tests drive them).
    void setModalRunner(ModalRunner run) { m_run = run ? std::move(run) : execRunner(); }

    void refreshList();
    // "+" (addoper): a new operation through the editor, or a diagnosis from
    // the ICD picker; "-" (deloper): the current row; "..." (ToolButton1,
    // operations only): the current operation in the editor.
    void addEntry();
    void deleteEntry();
    void editOperation();

    Dataset& list() { return *m_list; }
    QTableView* grid() const { return m_grid; }
    QPushButton* addButton() const { return m_add; }
    QPushButton* deleteButton() const { return m_delete; }
    QPushButton* editButton() const { return m_edit; }

private:
    bool selectRow();
    void runEditor(const OperEditorStart& start);
    QString pickDiagnosis();

    TDM& m_dm;
    Dataset& m_pacmov;
    UserDialogs& m_dialogs;
    MovementListsPage::Kind m_kind;
    MovementListsPage m_page;
    std::unique_ptr<Dataset> m_list;
    DatasetModel* m_model = nullptr;
    QTableView* m_grid = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_edit = nullptr;
    EditorRunner m_editor;
    DiagnosisPicker m_picker;
    ModalRunner m_run;
};

}  // namespace taven
