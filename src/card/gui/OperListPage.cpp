#include "card/gui/OperListPage.h"

#include "data/DM.h"
#include "data/DataError.h"
#include "data/Dataset.h"
#include "data/gui/DatasetModel.h"
#include "platform/ProgramState.h"
#include "platform/UserDialogs.h"

#include <QHeaderView>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace taven {

namespace {
QString l(const char* s) { return QString::fromLatin1(s); }
}  // namespace

OperListPage::OperListPage(TDM& dm, Dataset& pacmov, UserDialogs& dialogs, MovementListsPage::Kind kind,
                           QWidget* parent)
    : QWidget(parent), m_dm(dm), m_pacmov(pacmov), m_dialogs(dialogs), m_kind(kind), m_page(dm, pacmov, dialogs),
      m_list(std::make_unique<Dataset>(dm.connection(), l("Query2")))
{
    m_list->setSql(MovementListsPage::listSql(kind));
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QToolBar(this);
    auto* add = new QToolButton(bar);
    add->setObjectName(l("addoper"));
    add->setText(QStringLiteral("+"));
    auto* del = new QToolButton(bar);
    del->setObjectName(l("deloper"));
    del->setText(QStringLiteral("-"));
    m_edit = new QToolButton(bar);
    m_edit->setObjectName(l("ToolButton1"));
    m_edit->setToolTip(QStringLiteral("РЕДАКТИРОВАНИЕ"));
    m_edit->setText(QStringLiteral("…"));
    bar->addWidget(add);
    bar->addWidget(del);
    bar->addWidget(m_edit)->setVisible(kind == MovementListsPage::Kind::Operations);
    layout->addWidget(bar);
    m_grid = new QTableView(this);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    layout->addWidget(m_grid);
    m_model = new DatasetModel(m_list.get(), this);
    m_grid->setModel(m_model);
    connect(add, &QToolButton::clicked, this, &OperListPage::addoperClick);
    connect(del, &QToolButton::clicked, this, &OperListPage::deloperClick);
    connect(m_edit, &QToolButton::clicked, this, &OperListPage::ToolButton1Click);
    refreshList();
}

OperListPage::~OperListPage() = default;

void OperListPage::refreshList()
{
    try {
        m_list->close();
        m_list->setParam(l("id"), m_page.listId(m_kind));
        m_list->open();
        if (m_kind == MovementListsPage::Kind::Operations) {
            m_list->setFieldCaption(l("NOMK_ID"), QStringLiteral("Операция"));
            m_list->setFieldCaption(l("DATA_OPER"), QStringLiteral("Дата операции"));
            m_list->setFieldCaption(l("PROFIL"), QStringLiteral("профиль"));
            m_list->setFieldCaption(l("PRVS"), QStringLiteral("Cпециальность"));
        } else {
            m_list->setFieldCaption(l("MKB"), QStringLiteral("МКБ"));
        }
    } catch (const DataError& e) {
        m_dialogs.message(e.text(), MessageKind::Error);
    }
}

bool OperListPage::selectRow()
{
    const QModelIndex index = m_grid->currentIndex();
    if (!index.isValid() || m_list->isEmpty())
        return false;
    m_list->moveTo(index.row());
    return true;
}

void OperListPage::addoperClick()
{
    if (m_kind == MovementListsPage::Kind::Operations) {
        ActionCodeScope keep(438);
        const OperEditorStart start = m_page.prepareNewOperation();
        if (m_editor)
            m_editor(start);
    } else {
        QString code;
        {
            ActionCodeScope keep(44);
            if (m_picker)
                code = m_picker();
        }
        m_page.AddMkbToList(code);
    }
    refreshList();
}

void OperListPage::deloperClick()
{
    if (!selectRow())
        return;
    try {
        if (m_kind == MovementListsPage::Kind::Operations)
            m_page.delOperFromList(m_list->value(l("NPP_OPER")));
        else
            m_page.DelMkbFromList(m_list->value(l("MKB")).toString());
    } catch (const DataError& e) {
        m_dialogs.message(e.text(), MessageKind::Error);
    }
    refreshList();
}

void OperListPage::ToolButton1Click()
{
    if (m_kind != MovementListsPage::Kind::Operations || !selectRow())
        return;
    const OperEditorStart start =
        m_page.prepareEditOperation(m_list->value(l("NOMK_ID")), m_list->value(l("PROFIL")),
                                    m_list->value(l("PRVS")), m_list->value(l("NPP_OPER")),
                                    m_list->value(l("DATA_OPER")));
    if (m_editor)
        m_editor(start);
    refreshList();
}

}  // namespace taven
