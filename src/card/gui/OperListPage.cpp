/*
 * A list page over the current movement: a read-only grid shows the Query2 dataset, and the add,
 * delete and edit buttons each act through the MovementListsPage helper inside reportFailures.
 * Every button handler refreshes the list afterwards, also after a failure, so the grid shows what
 * was actually stored. The kind fixed at construction chooses between operations, handled by the
 * record editor, and diagnoses, handled by the ICD picker. The editor and the picker can be
 * replaced by hooks; without them they are built on the stack and shown through m_run.
 */
#include "card/gui/OperListPage.h"

#include "card/PersonPages.h"
#include "card/gui/FrmOper2022.h"
#include "data/DM.h"
#include "data/DataError.h"
#include "data/Dataset.h"
#include "data/DatasetModel.h"
#include "data/ReportFailures.h"
#include "data/gui/Spravfrm.h"
#include "platform/UserDialogs.h"
#include "platform/Utility.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace taven {

namespace {
QString l(const char* s) { return QString::fromLatin1(s); }
}  // namespace

// The page owns its list dataset, named Query2, on the data module's connection; m_run starts as
// execRunner.
OperListPage::OperListPage(TDM& dm, Dataset& pacmov, UserDialogs& dialogs, MovementListsPage::Kind kind,
                           QWidget* parent)
    : QWidget(parent), m_dm(dm), m_pacmov(pacmov), m_dialogs(dialogs), m_kind(kind), m_page(dm, pacmov, dialogs),
      m_list(std::make_unique<Dataset>(dm.connection(), l("Query2"))), m_run(execRunner())
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* tools = new QHBoxLayout;
    const auto button = [this](const char* name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(l(name));
        b->setAutoDefault(false);
        b->setFixedWidth(32);
        return b;
    };
    m_add = button("addoper", QStringLiteral("+"));
    m_delete = button("deloper", QStringLiteral("-"));
    m_edit = button("ToolButton1", QStringLiteral("..."));
    m_edit->setToolTip(QStringLiteral("РЕДАКТИРОВАНИЕ"));
    // the list kind rides on the add and delete buttons
    m_add->setProperty("Tag", int(kind));
    m_delete->setProperty("Tag", int(kind));
    // The edit button appears only for operations; editOperation checks the kind again for direct
    // calls.
    m_edit->setVisible(kind == MovementListsPage::Kind::Operations);
    tools->addWidget(m_add);
    tools->addWidget(m_delete);
    tools->addWidget(m_edit);
    tools->addStretch();
    layout->addLayout(tools);
    m_grid = new QTableView(this);
    m_grid->setObjectName(l("DBGrid1"));
    // Rows are selected whole and one at a time; the grid never edits cells.
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    layout->addWidget(m_grid);
    m_model = new DatasetModel(m_list.get(), this);
    m_model->setReadOnly(true);
    m_grid->setModel(m_model);
    // The grid's current row is mirrored into the model; an invalid index, as when the selection
    // is cleared, leaves the model's row as it was.
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, m_model,
            [this](const QModelIndex& current) {
                if (current.isValid())
                    m_model->setCurrentRow(current.row());
            });
    connect(m_add, &QPushButton::clicked, this, &OperListPage::addEntry);
    connect(m_delete, &QPushButton::clicked, this, &OperListPage::deleteEntry);
    connect(m_edit, &QPushButton::clicked, this, &OperListPage::editOperation);
    // The list is filled once here, for the movement row current in pacmov.
    refreshList();
}

OperListPage::~OperListPage() = default;

void OperListPage::refreshList()
{
    reportFailures(m_dialogs, [this] {
        // Rereads the list for the current pacmov row and the kind; a failure is reported and the
        // grid keeps what it had.
        person::refrList(*m_list, m_pacmov, int(m_kind));
        m_grid->setColumnWidth(0, 100);
    });
}

// A hook set by setEditorRunner takes precedence; otherwise a stack editor gets the same runner,
// so its own child dialogs are driven the same way, and its result is ignored because the caller
// refreshes the list.
void OperListPage::runEditor(const OperEditorStart& start)
{
    if (m_editor) {
        m_editor(start);
        return;
    }
    TfrmOPER2022 editor(m_dm, m_pacmov, m_dialogs, this);
    editor.setModalRunner(m_run);
    editor.prepare(start);
    m_run(editor);
}

QString OperListPage::pickDiagnosis()
{
    if (m_picker)
        return m_picker();
    Tspravfrm form(m_dm, m_dialogs, SpravMode::Mkb, this);
    // the form hands a code back only when a row was chosen
    m_run(form);
    // Yields an empty string when nothing was chosen; a picked code has surrounding blanks
    // removed.
    return form.picked() ? form.picked()->code.trimmed() : QString();
}

// Moves the dataset cursor to the grid's current row so that value reads that row; false with no
// current index or an empty list.
bool OperListPage::selectRow()
{
    const QModelIndex index = m_grid->currentIndex();
    if (!index.isValid() || m_list->isEmpty())
        return false;
    m_list->moveTo(index.row());
    return true;
}

void OperListPage::addEntry()
{
    // The keyboard layout is switched before any input dialog is opened.
    SwitchKeyboardLayout(l("En"));
    reportFailures(m_dialogs, [this] {
        if (m_kind == MovementListsPage::Kind::Operations)
            runEditor(m_page.prepareNewOperation());
        else
            m_page.AddMkbToList(pickDiagnosis());
    });
    refreshList();
}

void OperListPage::deleteEntry()
{
    reportFailures(m_dialogs, [this] {
        // Without a selected row nothing is deleted, yet the list is still refreshed.
        if (!selectRow())
            return;
        if (m_kind == MovementListsPage::Kind::Operations)
            m_page.delOperFromList(m_list->value(l("NPP_OPER")));
        else
            m_page.DelMkbFromList(m_list->value(l("MKB")).toString());
    });
    refreshList();
}

void OperListPage::editOperation()
{
    reportFailures(m_dialogs, [this] {
        // The diagnosis kind or a missing selection does nothing here.
        if (m_kind != MovementListsPage::Kind::Operations || !selectRow())
            return;
        runEditor(m_page.prepareEditOperation(m_list->value(l("NOMK_ID")), m_list->value(l("PROFIL")),
                                              m_list->value(l("PRVS")), m_list->value(l("NPP_OPER")),
                                              m_list->value(l("DATA_OPER"))));
    });
    refreshList();
}

}  // namespace taven
