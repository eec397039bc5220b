// The main window's account tree: its nodes, the selection that opens an
// account's cases, and the count of the cases shown.

#include "app/gui/Tmainfrm.h"
#include "app/gui/MainWindowParts.h"

#include "app/CaseList.h"
#include "app/gui/AccountNode.h"
#include "app/gui/CaseListModel.h"
#include "app/gui/DataGrid.h"
#include "app/gui/PanelBar.h"
#include "data/DM.h"
#include "data/DataError.h"
#include "data/Sql.h"
#include "platform/ProgramState.h"
#include "platform/SettingsIni.h"
#include "platform/UserDialogs.h"
#include "platform/Utility.h"

#include <QEvent>
#include <QTimer>
#include <QTreeWidget>

#include <utility>

namespace taven {

// ---- account tree ----------------------------------------------------------------------

QString Tmainfrm::workingLpu() const
{
    // Yields an empty string when LPUWork is closed or has no rows, so callers never read a field
    // of an empty dataset; otherwise the current row's LPU with surrounding spaces trimmed.
    Dataset& work = m_dm.sets.LPUWork;
    if (!work.isActive() || work.isEmpty())
        return QString();
    return work.value(QStringLiteral("LPU")).toString().trimmed();
}

// showAccountTree stores each AccountNode as a QObject* under Qt::UserRole in column 0. A null
// item, or an item without that data, gives nullptr, and so does an object that is not an
// AccountNode.
AccountNode* Tmainfrm::nodeOf(QTreeWidgetItem* item) const
{
    return item ? qobject_cast<AccountNode*>(item->data(0, Qt::UserRole).value<QObject*>()) : nullptr;
}

void Tmainfrm::selectRootZero()
{
    // Top-level item 0 is the node of cases without an account. setCurrentItem is called only when
    // it is not already current.
    QTreeWidgetItem* root = m_accountTree->topLevelItem(0);
    if (m_accountTree->currentItem() != root)
        m_accountTree->setCurrentItem(root);
}

void Tmainfrm::clearAccountNodes()
{
    // Only top-level items 1 to 3 get children from showAccountTree, so item 0 is left as it is.
    for (int r = 1; r <= 3; ++r) {
        QTreeWidgetItem* root = m_accountTree->topLevelItem(r);
        // Held in a std::function so that the lambda can call itself for nested levels.
        std::function<void(QTreeWidgetItem*)> drop = [&](QTreeWidgetItem* item) {
            while (item->childCount() > 0) {
                QTreeWidgetItem* child = item->child(0);
                drop(child);  // a year node's children first
                AccountNode* node = nodeOf(child);
                // When the node being dropped is the current one, m_currentAccountNode falls back
                // to m_rootZero, so it never points at a deleted node.
                if (node && m_currentAccountNode == node)
                    m_currentAccountNode = m_rootZero;
                // The AccountNode is an object apart from its tree item, so it is deleted
                // explicitly before the item itself.
                delete node;
                // takeChild(0) detaches the first child, so the while loop moves on to the next
                // one; deleting the detached item frees it.
                delete item->takeChild(0);
            }
        };
        drop(root);
    }
}

void Tmainfrm::showAccountTree(const AccountTreeRoots& roots)
{
    // Depth first: each AccountTreeNode gets a tree item, plus an AccountNode that points back at
    // that item, before its own children are added under it.
    std::function<void(QTreeWidgetItem*, const AccountTreeNode&)> add = [&](QTreeWidgetItem* parent,
                                                                              const AccountTreeNode& n) {
        auto* item = new QTreeWidgetItem(parent, QStringList(n.text));
        auto* node = new AccountNode(n, item, m_accountTree);
        // This is the link that nodeOf reads back.
        item->setData(0, Qt::UserRole, QVariant::fromValue<QObject*>(node));
        item->setToolTip(0, n.text);
        for (const AccountTreeNode& child : n.children)
            add(item, child);
    };
    // Children of roots[1..3] go under top-level items 1..3; anything in roots[0] is not shown.
    for (int r = 1; r <= 3; ++r)
        for (const AccountTreeNode& child : roots[size_t(r)].children)
            add(m_accountTree->topLevelItem(r), child);
    // Every item under roots 2, 3 and 1 ends up collapsed. Children are collapsed before their
    // parent.
    for (int r : {2, 3, 1}) {
        QTreeWidgetItem* root = m_accountTree->topLevelItem(r);
        std::function<void(QTreeWidgetItem*)> collapse = [&](QTreeWidgetItem* item) {
            for (int i = 0; i < item->childCount(); ++i)
                collapse(item->child(i));
            item->setExpanded(false);
        };
        collapse(root);
    }
}

void Tmainfrm::FillAccountTree() { buildAccountTree(false); }

void Tmainfrm::FillAccountTreeByYear() { buildAccountTree(true); }

void Tmainfrm::buildAccountTree(bool byYear)
{
    // Moves the current item off the account nodes before clearAccountNodes deletes them.
    selectRootZero();
    clearAccountNodes();
    AccountTreeRoots roots = emptyAccountTree();
    // Without a settings file the order is 0.
    const int order = settingsOrNull() ? settingsIni().read(kv::ConstansOrdertree) : 0;
    // After a DataError the message is shown, and the tree still shows whatever the fill put into
    // roots before it failed.
    try {
        if (byYear)
            taven::fillAccountTreeByYear(m_dm.database(), workingLpu(), order, roots);
        else
            taven::fillAccountTree(m_dm.database(), workingLpu(), order, roots);
    } catch (const DataError& e) {
        m_dialogs.message(e.text(), MessageKind::Error);
    }
    showAccountTree(roots);
    m_accountTreeByYear = byYear;
}

void Tmainfrm::rebuildAccountTree()
{
    // Whether the tree is grouped by year comes from the CardAccountTree setting; without a
    // settings file it is false.
    fillAccountTree(settingsOrNull() ? settingsIni().read(kv::CardAccountTree) : false);
}

void Tmainfrm::setRegistryCaptions(const QString& surname, const QString& history)
{
    // the order items: tag 1 by surname, tag 2 by case-history number
    for (const CommandDef& c : mainWindowCommands())
        if (c.flags & FollowsAccount)
            m_commandActions.at(&c)->setText(c.tag == 1 ? surname : history);
}

void Tmainfrm::setAccountItemsState(bool onAccount, bool onRootZero)
{
    // Stored as properties because refreshCommandStates reads them back from there.
    setProperty("onAccountNode", onAccount);
    setProperty("onRootZero", onRootZero);
    refreshCommandStates();
}

void Tmainfrm::openCaseList(const QString& sql, const std::optional<AccountKey>& account)
{
    m_caseModel->open(sql, account);
}

void Tmainfrm::AccountTreeChange(QTreeWidgetItem* item)
{
    AccountNode* node = nodeOf(item);
    if (!node)
        return;
    ProgramState& st = state();
    // 1. the account items off until an account node says otherwise
    setAccountItemsState(false, false);
    try {
        if (node->isRootZero()) {
            m_currentAccountNode = node;
            m_pacStatus->setText(1, QString());
            st.PacientListSql = casesWithoutAccountSql(st.PacientFilter);
            setAccountItemsState(false, true);
            // Root 0 opens its list without an account key, and the insurer field of the status
            // bar is cleared.
            openCaseList(st.PacientListSql + OrderByText, std::nullopt);
        } else if (node->isAccount()) {
            setAccountItemsState(true, false);
            st.PacientListSql = casesOfAccountSql(st.PacientFilter);
            // The list is opened before m_currentAccountNode and CurrentAccount change. If the
            // open throws, both keep their previous values.
            openCaseList(st.PacientListSql + OrderByText, node->data.Account);
            m_currentAccountNode = node;
            st.CurrentAccount = node->data.Account;
            const QString lpu = workingLpu();
            const int type = storedAccountType(m_dm.database(), lpu, node->data.Account, node->data.WorkStatus);
            SettingsFile* ini = settingsOrNull();
            // Without a settings file, the organisation range passed to registryChoice falls back
            // to the literals 600 and 657.
            const RegistryChoice choice = registryChoice(
                node->root, type, item->text(0), lpu.toInt(), ini ? ini->read(kv::SiteAddRegistryLpuMin) : 600,
                ini ? ini->read(kv::SiteAddRegistryLpuMax) : 657);
            st.RegistryKind = choice.kind;
            st.RegistryVariant = choice.variant;
            setRegistryCaptions(choice.surnameCaption, choice.historyCaption);
            // showInsurer reads the first row of the list opened just above, so it must come after
            // openCaseList.
            showInsurer();
        }
    } catch (const DataError& e) {
        m_dialogs.message(e.text(), MessageKind::Error);
    }
    // These run even after a DataError, so the count, the buttons and the sort caption always
    // match the list that is actually open.
    writeCaseCount();
    UpdateToolButtons();
    m_peopleStatus->setText(1, QStringLiteral("Упоряд-е: ") + SortCaption);
}

void Tmainfrm::showInsurer()
{
    // The name stays empty when the list has no rows or the first row has a null COMPANY. Status
    // field 1 is then cleared.
    QString name;
    if (m_caseModel->rowCount() > 0) {
        const QVariant company = m_caseModel->value(0, QStringLiteral("COMPANY"));
        if (!company.isNull())
            name = sql::textOf(
                sql::scalar(m_dm.database(), QStringLiteral("select COMPANY_NAME from COMPANY where COMPANY_ID = ?"), {company}));
    }
    m_pacStatus->setText(1, name);
}

void Tmainfrm::writeCaseCount()
{
    // Each call bumps m_countRequest. A count queued by an earlier call then sees a different
    // number and does nothing.
    const int request = ++m_countRequest;
    // A count the list already knows is shown at once, with no deferred query.
    if (const std::optional<int> known = m_caseModel->list().knownCount()) {
        m_peopleStatus->setText(0, QStringLiteral("Кол-во записей ") + QString::number(*known));
        return;
    }
    // The list is on screen before its rows are counted: the count follows
    // as soon as the window is idle, unless another list came first.
    m_peopleStatus->setText(0, QStringLiteral("Кол-во записей"));
    // A zero-delay timer runs the lambda once the event loop has handled the events already
    // waiting, and only while this window exists.
    QTimer::singleShot(0, this, [this, request] { countCases(request); });
}

void Tmainfrm::countCases(int request)
{
    // Stale requests, and lists that were closed in the meantime, are dropped.
    if (request != m_countRequest || !m_caseModel->isOpen())
        return;
    // A window on its way to the screen shows itself first: the count of a
    // large list would hold up its first paint.
    if (isVisible() && !m_painted) {
        // event() reschedules this request after the first paint.
        m_countAfterPaint = request;
        return;
    }
    int count = 0;
    try {
        // If totalCount throws a DataError, the count falls back to rowCount, which covers only
        // the rows loaded so far.
        count = m_caseModel->list().totalCount();
    } catch (const DataError&) {
        count = m_caseModel->rowCount();
    }
    m_peopleStatus->setText(0, QStringLiteral("Кол-во записей ") + QString::number(count));
}

bool Tmainfrm::event(QEvent* event)
{
    // The base class handles the event first, and its result is returned unchanged.
    const bool handled = QMainWindow::event(event);
    if (event->type() == QEvent::Paint && !m_painted) {
        m_painted = true;
        // std::exchange reads the deferred request and resets it to 0 in one step, so it is
        // rescheduled only once; 0 marks that no count is waiting.
        if (const int request = std::exchange(m_countAfterPaint, 0))
            QTimer::singleShot(0, this, [this, request] { countCases(request); });
    }
    return handled;
}

Tmainfrm::CaseListPlace Tmainfrm::caseListPlace() const
{
    const QModelIndex current = m_pacientGrid->currentIndex();
    CaseListPlace place;
    // Without a current index the place is row 0, column 0. The key stays null when qPacient is
    // closed or has no rows.
    place.row = current.isValid() ? current.row() : 0;
    place.column = current.isValid() ? current.column() : 0;
    if (m_dm.sets.qPacient.isActive() && !m_dm.sets.qPacient.isEmpty())
        place.key = m_dm.sets.qPacient.value(QStringLiteral("INDEF"));
    return place;
}

void Tmainfrm::reloadCaseList() { reloadCaseListAt(caseListPlace()); }

void Tmainfrm::reloadCaseListAt(const CaseListPlace& place)
{
    // There is nothing to reload when the list is not open and was never given any SQL.
    if (!m_caseModel->isOpen() && m_caseModel->list().sql().isEmpty())
        return;
    // runCommand compares this counter before and after a batch dialog, to see whether the dialog
    // already reloaded the list.
    ++m_caseListLoads;
    int found = -1;
    try {
        found = m_caseModel->reopen(place.key, place.row + 1);
    } catch (const DataError& e) {
        m_dialogs.message(e.text(), MessageKind::Error);
    }
    m_forceCaseSync = true;  // the case itself may have changed too
    // When the key is not found, the old row is clamped into the new list. For example, place.row
    // 7 with 5 rows gives target 4; an empty list gives -1 and no cursor is set.
    const int target = found >= 0 ? found : qMin(place.row, m_caseModel->rowCount() - 1);
    if (target >= 0)
        m_pacientGrid->setCurrentIndex(m_caseModel->index(target, qMax(0, place.column)));
    scheduleCaseSync();
    writeCaseCount();
    UpdateToolButtons();
}

const AccountNode* Tmainfrm::currentAccount() const
{
    const AccountNode* node = nodeOf(m_accountTree->currentItem());
    return node && node->isAccount() ? node : nullptr;
}

void Tmainfrm::showCasesWithoutAccount()
{
    QTreeWidgetItem* root = m_accountTree->topLevelItem(0);
    // Read before the rebuild, because selectRootZero does nothing when root 0 is already current,
    // and then the list would not be read again.
    const bool onRoot = m_accountTree->currentItem() == root;
    rebuildAccountTree();  // selects root 0 on its way, which reads its list
    if (onRoot)
        AccountTreeChange(root);
}

} // namespace taven
