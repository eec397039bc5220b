// The main window's commands: the menus and tool buttons of the command
// table, their states, and the work behind them.

#include "app/gui/Tmainfrm.h"
#include "app/gui/MainWindowParts.h"

#include "app/CaseList.h"
#include "app/gui/AccountNode.h"
#include "app/gui/CaseListModel.h"
#include "app/gui/DataGrid.h"
#include "data/DM.h"
#include "data/DataError.h"
#include "data/DatasetModel.h"
#include "data/Sql.h"
#include "data/SpravGridCopy.h"
#include "platform/Help.h"
#include "platform/ProgramState.h"
#include "platform/RunInProgress.h"
#include "platform/SettingsIni.h"
#include "platform/UserDialogs.h"
#include "platform/Utility.h"

#include <QAbstractProxyModel>
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QToolBar>
#include <QTreeWidget>

#include <functional>
#include <utility>

namespace taven {

// Menus are cached by path. For example, "Документы/Просмотр счета и реестра" first finds or
// creates "Документы" on the menu bar, then adds the submenu to it.
QMenu* Tmainfrm::menuOfPath(const QString& path)
{
    if (auto it = m_menus.find(path); it != m_menus.end())
        return it->second;
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    QMenu* menu = nullptr;
    if (slash < 0) {
        // A top-level path starting with '@' becomes a pop-up menu that is not on the menu bar.
        if (path.startsWith(QLatin1Char('@'))) {
            menu = new QMenu(this);
        } else {
            menu = menuBar()->addMenu(path);
        }
    } else {
        QMenu* parentMenu = menuOfPath(path.left(slash));
        menu = parentMenu->addMenu(path.mid(slash + 1));
    }
    // Both the menu and its action are named after the full path.
    menu->setObjectName(QStringLiteral("menu:") + path);
    menu->menuAction()->setObjectName(QStringLiteral("menu:") + path);
    m_menus[path] = menu;
    return menu;
}

void Tmainfrm::buildCommands()
{
    // the menu bar in its order, the pop-ups, then the items
    for (const char* top : {"ЛПУ", "Расчеты", "Документы", "Справочники", "Сервис"})
        menuOfPath(QString::fromUtf8(top));
    // The pop-ups are created before the loop over commands, so their items land in menus that
    // already exist.
    m_accountMenu = menuOfPath(QStringLiteral("@AccountTree"));
    m_caseGridMenu = menuOfPath(QStringLiteral("@CaseGrid"));
    m_lpuTreeMenu = menuOfPath(QStringLiteral("@LpuTree"));

    QStyle* st = style();
    // Maps toolbar items to a standard icon and an icon text. Toolbar items that are not listed
    // keep only their caption.
    const std::map<QString, std::pair<QStyle::StandardPixmap, QString>> toolLooks = {
        {QStringLiteral("Addbtn"), {QStyle::SP_FileIcon, QStringLiteral("Добавить")}},
        {QStringLiteral("Editbtn"), {QStyle::SP_FileDialogDetailedView, QStringLiteral("Изменить")}},
        {QStringLiteral("searchbtn"), {QStyle::SP_FileDialogContentsView, QStringLiteral("Поиск")}},
        {QStringLiteral("excelbtn"), {QStyle::SP_DialogSaveButton, QStringLiteral("Excel")}},
        {QStringLiteral("delbtn"), {QStyle::SP_TrashIcon, QStringLiteral("Удалить")}},
        {QStringLiteral("sortbtn"), {QStyle::SP_ArrowDown, QStringLiteral("Сортировка")}},
        {QStringLiteral("filterbtn"), {QStyle::SP_FileDialogListView, QStringLiteral("Фильтр")}},
    };

    // One QAction per table entry. An empty menu puts it straight on the menu bar, "@ToolBar" puts
    // it on the toolbar, and any other path puts it in that menu.
    for (const CommandDef& c : mainWindowCommands()) {
        const QString menuPath = QString::fromUtf8(c.menu);
        const QString item = QString::fromLatin1(c.item);
        auto* a = new QAction(QString::fromUtf8(c.caption), this);
        a->setObjectName(item);
        a->setProperty("tag", c.tag);
        // tag, target and menuPath are kept as properties on the action itself.
        a->setProperty("target", QString::fromLatin1(commandTargetName(c.target)));
        a->setProperty("menuPath", menuPath);
        if (menuPath.isEmpty()) {
            menuBar()->addAction(a);
        } else if (menuPath == QLatin1String("@ToolBar")) {
            const auto look = toolLooks.find(item);
            if (look != toolLooks.end()) {
                a->setIcon(st->standardIcon(look->second.first));
                a->setIconText(look->second.second);
            }
            a->setToolTip(QString::fromUtf8(c.caption));
            // A separator goes right before the sort button, so sort and filter form their own
            // group.
            if (c.own == OwnCommand::Sort)
                m_toolBar->addSeparator();
            m_toolBar->addAction(a);
            // EnableToolButtons and UpdateToolButtons use these pointers without null checks. The
            // table therefore needs a toolbar entry for each of them, and for the Excel item.
            switch (c.own) {
            case OwnCommand::Add: m_tools.add = a; break;
            case OwnCommand::Edit: m_tools.edit = a; break;
            case OwnCommand::Delete: m_tools.remove = a; break;
            case OwnCommand::Search: m_tools.search = a; break;
            case OwnCommand::Sort: m_tools.sort = a; break;
            case OwnCommand::Filter: m_tools.filter = a; break;
            default:
                // Among toolbar entries with no own command, the ItemWork one becomes the Excel
                // button.
                if (c.target == CommandTarget::ItemWork)
                    m_tools.excel = a;
                break;
            }
        } else {
            menuOfPath(menuPath)->addAction(a);
            // The case-grid pop-up's Add and Edit entries are kept apart, because
            // UpdateToolButtons enables them by rules of their own.
            if (menuPath == QLatin1String("@CaseGrid") && c.own == OwnCommand::Add)
                m_tools.caseAdd = a;
            else if (menuPath == QLatin1String("@CaseGrid") && c.own == OwnCommand::Edit)
                m_tools.caseEdit = a;
        }
        if (c.flags & DuplicateCheck)
            m_tools.duplicateCheck = a;
        if (c.shortcut) {
            a->setShortcut(QKeySequence(QString::fromLatin1(c.shortcut)));
            // Case-grid shortcuts are added to the grid widget, which a WidgetWithChildrenShortcut
            // context needs in order to fire.
            if (menuPath == QLatin1String("@CaseGrid")) {
                // the case grid's keys act while the grid has the focus
                a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
                m_pacientGrid->addAction(a);
            } else {
                // "Выход" on the menu bar: the key works on the menu item only,
                // never from anywhere in the window
                a->setShortcutContext(Qt::WidgetShortcut);
            }
        }
        if (c.flags & SiteReport)
            a->setVisible(false);  // until the window is shown for the site's organisation
        // The lambda keeps a pointer to the table entry, and m_commandActions is keyed by that
        // same address.
        const CommandDef* def = &c;
        connect(a, &QAction::triggered, this, [this, def] { runCommand(*def); });
        m_actions[item] = a;
        m_commandActions[&c] = a;
    }
    // The initial tooltip matches the current ShowSubLpu state; switchFilter updates it later.
    m_tools.filter->setToolTip(caseFilterHint(state().ShowSubLpu));
}

QAction* Tmainfrm::action(const QString& item) const
{
    const auto it = m_actions.find(item);
    // An unknown item name gives nullptr.
    return it == m_actions.end() ? nullptr : it->second;
}

// ---- command states --------------------------------------------------------------------------

void Tmainfrm::EnableToolButtons(bool on)
{
    // UpdateToolButtons first turns all five on with this, then sets each one by its own rule.
    for (QAction* a : {m_tools.add, m_tools.edit, m_tools.remove, m_tools.sort, m_tools.filter})
        a->setEnabled(on);
}

bool Tmainfrm::addAvailable() const
{
    // On the accounts page only the case card is needed.
    if (currentTab() == LeftTab::Accounts)
        return bool(m_openers.caseCard);
    // Node 0 needs both the selection dialog and the reference book, node 1 the reference book,
    // node 3 the selection dialog. Any other index, including 2 and -1, allows no add.
    switch (lpuNodeIndex()) {
    case 0:
        return m_openers.selectionDialog && m_openers.referenceBook;
    case 1:
        return bool(m_openers.referenceBook);
    case 3:
        return bool(m_openers.selectionDialog);
    default:
        return false;
    }
}

bool Tmainfrm::editAvailable() const
{
    if (currentTab() == LeftTab::Accounts)
        return bool(m_openers.caseCard);
    // For editing, nodes 0 and 1 both need only the reference book.
    switch (lpuNodeIndex()) {
    case 0:
    case 1:
        return bool(m_openers.referenceBook);
    case 3:
        return bool(m_openers.selectionDialog);
    default:
        return false;
    }
}

void Tmainfrm::UpdateToolButtons()
{
    const bool rootZero = m_accountTree->currentItem() == m_accountTree->topLevelItem(0);
    const int node = lpuNodeIndex();
    // A negative node index is treated as node 0 when looking up toolButtonStates; addAvailable
    // and editAvailable still see the raw index.
    const ToolButtonStates s = toolButtonStates(currentTab(), m_caseModel->rowCount() == 0, rootZero,
                                                LpuNode(node < 0 ? 0 : node));
    EnableToolButtons(true);
    m_tools.add->setEnabled(s.add && addAvailable());
    m_tools.edit->setEnabled(s.edit && editAvailable());
    m_tools.remove->setEnabled(s.del);
    m_tools.sort->setEnabled(s.sort && bool(m_openers.settingsDialog));
    m_tools.sort->setVisible(s.sortVisible);
    m_tools.filter->setEnabled(s.filter);
    m_tools.search->setEnabled(s.search && bool(m_openers.selectionDialog));
    // Excel needs both the state flag and an itemWork entry under "excelbtn".
    m_tools.excel->setEnabled(s.excel && m_openers.itemWork.count(QStringLiteral("excelbtn")));
    // the case grid's own items follow the case page
    const bool card = bool(m_openers.caseCard);
    const bool listEmpty = m_caseModel->rowCount() == 0;
    // Cases are added only on root 0, and edited only when the list has rows.
    m_tools.caseAdd->setEnabled(card && rootZero);
    m_tools.caseEdit->setEnabled(card && !listEmpty);
}

bool Tmainfrm::commandAvailable(const CommandDef& c) const
{
    const QString item = QString::fromLatin1(c.item);
    switch (c.target) {
    case CommandTarget::View:
        return true;
    case CommandTarget::Own:
        switch (c.own) {
        case OwnCommand::Search: return bool(m_openers.selectionDialog);
        case OwnCommand::Sort: return bool(m_openers.settingsDialog);
        case OwnCommand::Add: return addAvailable();
        case OwnCommand::Edit: return editAvailable();
        default: return true;
        }
    case CommandTarget::BatchDialog:
        // A batch or registry command also asks its optional predicate with its mode. A missing
        // predicate means the command is allowed.
        return bool(m_openers.batchDialog) &&
               (!m_openers.batchDialogRuns || m_openers.batchDialogRuns(BatchMode(c.mode)));
    case CommandTarget::RegistryForm:
        return bool(m_openers.registryForm) &&
               (!m_openers.registryFormBuilds || m_openers.registryFormBuilds(RegistryMode(c.mode)));
    case CommandTarget::ReferenceBook:
        return bool(m_openers.referenceBook);
    case CommandTarget::SelectionDialog:
        return bool(m_openers.selectionDialog);
    case CommandTarget::SettingsDialog:
        return bool(m_openers.settingsDialog);
    case CommandTarget::Statistics:
        return bool(m_openers.statistics);
    case CommandTarget::XmlExport:
        return bool(m_openers.xmlExport);
    case CommandTarget::PrvsRecode:
        return bool(m_openers.specialtyRecode);
    case CommandTarget::ItemWork: {
        // An ItemWork command marked UsesRegistryForm also needs the registry form opener. The
        // item must be in itemWork with a callable function.
        if ((c.flags & UsesRegistryForm) && !m_openers.registryForm)
            return false;
        const auto it = m_openers.itemWork.find(item);
        return it != m_openers.itemWork.end() && bool(it->second);
    }
    }
    // Reached only by a target value outside the listed cases.
    return false;
}

void Tmainfrm::refreshCommandStates()
{
    // Set by setAccountItemsState just before it calls this.
    const bool onAccount = property("onAccountNode").toBool();
    const bool onRootZero = property("onRootZero").toBool();
    for (const CommandDef& c : mainWindowCommands()) {
        QAction* a = m_commandActions.at(&c);
        // The prefix test matches the account-tree pop-up and its submenus as well.
        const bool popup = QLatin1String(c.menu).startsWith(QLatin1String("@AccountTree"));
        bool enabled = commandAvailable(c);
        // AccountNodeOnly disables an entry away from account nodes, and in the account pop-up it
        // also hides it. HiddenOffAccount only hides, wherever the entry sits, and leaves it
        // enabled.
        if (c.flags & AccountNodeOnly) {
            enabled = enabled && onAccount;
            if (popup)
                a->setVisible(onAccount);
        }
        if (c.flags & HiddenOffAccount)
            a->setVisible(onAccount);
        a->setEnabled(enabled);
    }
    // a submenu opens only when something in it can be run
    for (auto it = m_menus.rbegin(); it != m_menus.rend(); ++it) {
        // m_menus is walked from its last path down. Any path sorts after its own prefix, so every
        // submenu is visited before its parent and its menuAction state is already set. Top-level
        // menus are skipped and stay enabled.
        if (!it->first.contains(QLatin1Char('/')))
            continue;
        bool any = false;
        // A submenu's menuAction is one of its parent's actions, so a parent counts as usable only
        // when some submenu is usable.
        for (QAction* a : it->second->actions())
            any = any || (a->isVisible() && a->isEnabled() && !a->isSeparator());
        it->second->menuAction()->setEnabled(any);
    }
    // The invoicing submenu of the pop-up is shown only on root 0, and the viewing submenu only on
    // account nodes.
    if (QMenu* m = m_menus[QStringLiteral("@AccountTree/Сформировать счет")])
        m->menuAction()->setVisible(onRootZero);
    if (QMenu* m = m_menus[QStringLiteral("@AccountTree/Просмотр счета и реестра")])
        m->menuAction()->setVisible(onAccount);
    // The menu-bar copy stays visible but is enabled only on an account node, and only if the loop
    // above left it enabled.
    if (QMenu* m = m_menus[QStringLiteral("Документы/Просмотр счета и реестра")])
        m->menuAction()->setEnabled(onAccount && m->menuAction()->isEnabled());
    UpdateToolButtons();
}

void Tmainfrm::showSiteReports()
{
    const QString lpu = workingLpu();
    SettingsFile* ini = settingsOrNull();
    // Without a settings file the key's default is used. Reports are shown only when the working
    // organisation is non-empty and equals that value.
    const QString reportLpu = ini ? ini->read(kv::SiteReportLpu) : QString::fromUtf8(kv::SiteReportLpu.def);
    setSiteReportsVisible(!lpu.isEmpty() && lpu == reportLpu);
}

void Tmainfrm::setSiteReportsVisible(bool shown)
{
    for (const CommandDef& c : mainWindowCommands())
        if (c.flags & SiteReport)
            m_commandActions.at(&c)->setVisible(shown);
}

// ---- commands ---------------------------------------------------------------------------------

namespace {

// The item commands that only read or show (reports, workbooks, the XML
// package form's window, whose runs ask for themselves): free while a run
// lasts. Any other item writes, commits or rolls back.
bool itemOnlyReads(const QString& item)
{
    // Item names whose work only reads; itemOnlyReads is a plain membership test.
    static const QStringList readers = {
        QStringLiteral("fXML"),     QStringLiteral("N38"),          QStringLiteral("N39"),
        QStringLiteral("N40"),      QStringLiteral("N41"),          QStringLiteral("N24"),
        QStringLiteral("N121"),     QStringLiteral("Rep3Days"),     QStringLiteral("RepOtdel"),
        QStringLiteral("Rep110"),   QStringLiteral("RepAnalizN"),   QStringLiteral("RepAnalizPac"),
        QStringLiteral("RepStat"),  QStringLiteral("excelbtn"),     QStringLiteral("pmExcel"),
        QStringLiteral("pmCaseCost"), QStringLiteral("pmOncoExtract"), QStringLiteral("N95"),
    };
    return readers.contains(item);
}

// Whether a command stays free while a run lasts. The others would work in
// the run's transaction (a card's Cancel rolls it back, a repair's commit
// keeps half of it) or start a run of their own.
bool onlyReads(const CommandDef& c)
{
    switch (c.target) {
    case CommandTarget::View:
    case CommandTarget::RegistryForm:  // tariff lists and certificates
    case CommandTarget::Statistics:
    case CommandTarget::XmlExport:     // packages of what is stored, no writing
        return true;
    case CommandTarget::Own:
        // Among own commands only Help, OpenDocument, Search, Sort and Filter are free. Add, Edit,
        // Delete and Exit are not.
        return c.own == OwnCommand::Help || c.own == OwnCommand::OpenDocument || c.own == OwnCommand::Search ||
               c.own == OwnCommand::Sort || c.own == OwnCommand::Filter;
    case CommandTarget::ItemWork:
        return itemOnlyReads(QString::fromLatin1(c.item));
    case CommandTarget::BatchDialog:
    case CommandTarget::ReferenceBook:
    case CommandTarget::SelectionDialog:
    case CommandTarget::SettingsDialog:
    case CommandTarget::PrvsRecode:
        return false;
    }
    return false;
}

} // namespace

void Tmainfrm::runCommand(const CommandDef& c)
{
    // Availability is checked again here, so an opener is called only when commandAvailable found
    // it set.
    if (!commandAvailable(c))
        return;
    // Only commands that write are checked against a run in progress.
    if (!onlyReads(c) && refusedWhileRunning(m_dialogs))
        return;
    ProgramState& st = state();
    const QString item = QString::fromLatin1(c.item);
    switch (c.target) {
    case CommandTarget::View:
        showView(QString::fromLatin1(c.view));
        return;
    case CommandTarget::Own:
        switch (c.own) {
        case OwnCommand::Exit: close(); break;
        case OwnCommand::Help: openHelp(); break;
        case OwnCommand::OpenDocument: openDocument(); break;
        case OwnCommand::Add: addRecord(); break;
        case OwnCommand::Edit: editRecord(); break;
        case OwnCommand::Delete: deleteRecord(); break;
        case OwnCommand::Search: searchGrid(); break;
        case OwnCommand::Sort: sortCaseList(); break;
        case OwnCommand::Filter: switchFilter(); break;
        case OwnCommand::None: break;
        }
        return;
    case CommandTarget::BatchDialog: {
        if (c.serviceCommand != NoValue) {
            // A service command closes tmpqpacient and records its code in LastServiceCommand
            // before the dialog opens.
            m_dm.sets.tmpqpacient.close();
            st.LastServiceCommand = c.serviceCommand;
        }
        if (c.flags & SetsBatchRunning)
            st.BatchRunning = true;
        // Compared after the dialog, to see whether a run inside it already went through
        // reloadCaseListAt.
        const int loadsBefore = m_caseListLoads;
        guarded([&] { m_openers.batchDialog(BatchMode(c.mode)); });
        if (c.flags & SetsBatchRunning)
            st.BatchRunning = false;
        // A run in the dialog has reloaded the list already; once is enough.
        if ((c.flags & WritesCaseCount) && m_caseListLoads == loadsBefore)
            reloadCaseList();
        return;
    }
    case CommandTarget::RegistryForm:
        // The template path is ProgramDir followed by "reports/" and the entry's file name.
        if (c.templateFile)
            st.RegistryTemplatePath = st.ProgramDir + QStringLiteral("reports/") + QString::fromLatin1(c.templateFile);
        guarded([&] { m_openers.registryForm(RegistryMode(c.mode)); });
        return;
    case CommandTarget::ReferenceBook:
        SwitchKeyboardLayout(QStringLiteral("Ru"));
        guarded([&] { m_openers.referenceBook(SpravMode(c.mode)); });
        return;
    case CommandTarget::SelectionDialog:
        guarded([&] { m_openers.selectionDialog(SelectionMode(c.mode)); });
        return;
    case CommandTarget::SettingsDialog:
        SwitchKeyboardLayout(QStringLiteral("Ru"));
        guarded([&] { m_openers.settingsDialog(SettingsMode(c.mode)); });
        return;
    case CommandTarget::Statistics:
        guarded([&] { m_openers.statistics(); });
        return;
    case CommandTarget::XmlExport:
        guarded([&] { m_openers.xmlExport(); });
        return;
    case CommandTarget::PrvsRecode:
        guarded([&] { m_openers.specialtyRecode(); });
        return;
    case CommandTarget::ItemWork:
        // Reading items run as they are. Any other item runs inside a RunMark that lasts until the
        // end of its block, so the run covers the whole call.
        if (itemOnlyReads(item)) {
            guarded([&] { m_openers.itemWork[item](); });
        } else {
            // the item's work is the program's run while it lasts
            const RunMark run(commandRunName(QString::fromUtf8(c.caption)));
            guarded([&] { m_openers.itemWork[item](); });
        }
        return;
    }
}

// Добавить and Изменить: on the accounts page a case, after whose card the
// case list is read again; on the organisation's pages a row of its node.
void Tmainfrm::recordCommand(const std::function<bool()>& onCase, const std::function<void(int)>& onLpuNode)
{
    // A pending sync is flushed first, so qPacient holds the case under the grid's cursor before a
    // card opens.
    if (m_caseSyncPending)
        syncCurrentCase();
    if (currentTab() == LeftTab::Accounts) {
        // onCase returns false when it did nothing. Pending edits are cancelled and the list is
        // reloaded only after a card was opened.
        if (onCase()) {
            cancelPendingEdits();
            reloadCaseList();
        }
        return;
    }
    const int node = lpuNodeIndex();
    // The node index is read once, before the work runs; the buttons are updated afterwards
    // because the work may change the node's rows.
    guarded([&] { onLpuNode(node); });
    UpdateToolButtons();
}

void Tmainfrm::addRecord()
{
    if (!addAvailable() || refusedWhileRunning(m_dialogs))
        return;
    TDMDatasets& sets = m_dm.sets;
    const QString lpu = workingLpu();
    const auto addCase = [&] {
        // Returning false skips the reload in recordCommand.
        if (m_accountTree->currentItem() != m_accountTree->topLevelItem(0))
            return false;  // cases inside an account are not added here
        ProgramState& st = state();
        // A new case starts with no person lookup done; editCase sets both flags the other way
        // round.
        st.CaseIsNew = true;
        st.PersonLookupDone = false;
        SwitchKeyboardLayout(QStringLiteral("Ru"));
        guarded([&] {
            sets.qPacient.append();
            // Defaults and a first movement come from the settings file. Without it, only
            // ANONYM_ID 2 and PAYTYPE_ID 1 are set.
            if (SettingsFile* ini = settingsOrNull()) {
                applyNewCaseDefaults(*ini, sets.qPacient);
                appendFirstMovement(*ini, sets.qpacmov);
            } else {
                sets.qPacient.setValue(QStringLiteral("ANONYM_ID"), 2);
                sets.qPacient.setValue(QStringLiteral("PAYTYPE_ID"), 1);
            }
            m_openers.caseCard(CaseCardRequest{true, false, false});
        });
        return true;
    };
    const auto addLpuRow = [&](int node) {
        // Node indices match addAvailable: 3 adds a doctor, 1 a profile row, 0 a row of bank
        // details. Each new row gets the working organisation.
        if (node == 3) {
            sets.doctor.append();
            sets.doctor.setValue(QStringLiteral("LPU"), lpu);
            m_openers.selectionDialog(SelectionMode::Doctor);
        } else if (node == 1) {
            sets.profiles.append();
            sets.profiles.setValue(QStringLiteral("LPU"), lpu);
            SwitchKeyboardLayout(QStringLiteral("Ru"));
            m_openers.referenceBook(SpravMode::NewInsuranceOrder);
        } else if (node == 0) {
            const std::optional<QString> chosen = m_openers.selectionDialog(SelectionMode::PayerChoice);
            // A cancelled choice, or an empty one, adds nothing.
            if (!chosen || chosen->isEmpty())
                return;
            const QString picked = *chosen;
            // TIPE becomes 1 when the chosen name exists in COMPANY, and 0 otherwise.
            const bool payer =
                sql::exists(m_dm.database(), QStringLiteral("select first 1 1 from COMPANY where COMPANY_NAME = ?"), {picked});
            const QVariant id = sql::scalar(m_dm.database(), QStringLiteral("select RECVIZ_ID from GET_RECVIZ_ID"));
            // The DataError is raised before rekviz.append, so no half-filled row is left.
            if (id.isNull())
                throw DataError(QStringLiteral("процедура GET_RECVIZ_ID не вернула ключа"));
            sets.rekviz.append();
            sets.rekviz.setValue(QStringLiteral("LPU"), lpu);
            sets.rekviz.setValue(QStringLiteral("TIPE"), payer ? 1 : 0);
            sets.rekviz.setValue(QStringLiteral("NAME"), picked);
            sets.rekviz.setValue(QStringLiteral("ID"), id);
            m_openers.referenceBook(SpravMode::BankDetails);
        }
    };
    recordCommand(addCase, addLpuRow);
}

void Tmainfrm::editRecord()
{
    // the case card holds the transaction until its OK or Cancel
    if (!editAvailable() || refusedWhileRunning(m_dialogs))
        return;
    TDMDatasets& sets = m_dm.sets;
    const auto editCase = [&] {
        Dataset& p = sets.qPacient;
        // Returning false when there is no case to edit skips the reload in recordCommand.
        if (m_caseModel->rowCount() == 0 || !p.isActive() || p.isEmpty())
            return false;
        ProgramState& st = state();
        st.CaseIsNew = false;
        st.PersonLookupDone = true;
        SwitchKeyboardLayout(QStringLiteral("Ru"));
        CaseCardRequest request;
        AccountNode* node = nodeOf(m_accountTree->currentItem());
        guarded([&] {
            // On root 0 the card may edit: the refusal box follows OTKAZ, and with CardOtchA lastn
            // is filtered by sex. Sex 1 keeps "М" rows, 2 keeps "Ж" rows, and any other value
            // clears the filter.
            if (node && node->isRootZero()) {
                request.refusalTicked = p.value(QStringLiteral("OTKAZ")).toInt() > 0;
                SettingsFile* ini = settingsOrNull();
                if (ini && ini->read(kv::CardOtchA)) {
                    const int sex = p.value(QStringLiteral("SEX")).toInt();
                    if (sex == 1 || sex == 2) {
                        const QString wanted = sex == 1 ? QStringLiteral("М") : QStringLiteral("Ж");
                        sets.lastn.setFilter([wanted](const Dataset& d) {
                            return d.value(QStringLiteral("SEX")).toString().trimmed() == wanted;
                        });
                    } else {
                        sets.lastn.setFilter(nullptr);
                    }
                    if (sets.lastn.isActive())
                        sets.lastn.refresh();
                }
                for (const char* f : {"PR_M", "VID_TR"})
                    if (p.hasField(QString::fromLatin1(f)) && p.value(QString::fromLatin1(f)).isNull()) {
                        if (!p.isEditing())
                            p.edit();
                        p.setValue(QString::fromLatin1(f), 0);
                    }
            } else {
                // Inside an account the card is read-only unless AllowAccountEdit is exactly 1.
                request.readOnly = st.AllowAccountEdit != 1;
            }
            m_openers.caseCard(request);
        });
        return true;
    };
    const auto editLpuRow = [&](int node) {
        if (node == 0) {
            SwitchKeyboardLayout(QStringLiteral("Ru"));
            m_openers.referenceBook(SpravMode::BankDetails);
        } else if (node == 1) {
            m_openers.referenceBook(SpravMode::InsuranceOrder);
        } else if (node == 3) {
            m_openers.selectionDialog(SelectionMode::Doctor);
        }
    };
    recordCommand(editCase, editLpuRow);
}

void Tmainfrm::deleteRecord()
{
    if (refusedWhileRunning(m_dialogs))
        return;
    // A pending sync is flushed so that the row removed is the one under the grid's cursor.
    if (m_caseSyncPending)
        syncCurrentCase();
    if (m_dialogs.question(QStringLiteral("Подтвердите команду удаления записи"),
                           DialogButton::Yes | DialogButton::No, MessageKind::Information, QStringLiteral("Удаление"))
        != DialogButton::Yes) {
        m_dialogs.message(QStringLiteral("Отмена операции"), MessageKind::Information, QStringLiteral("Удаление"));
        return;
    }
    TDMDatasets& sets = m_dm.sets;
    const bool casePage = currentTab() == LeftTab::Accounts;
    const int node = lpuNodeIndex();
    Dataset* changed = nullptr;
    // On the accounts page only cases under root 0 are deleted. Inside an account this returns
    // silently, after the confirmation.
    if (casePage && m_accountTree->currentItem() != m_accountTree->topLevelItem(0))
        return;
    try {
        // All removals, and the qsvod clearing, run inside one m_dm.work call.
        m_dm.work([&] {
            if (casePage) {
                changed = &sets.qPacient;
                if (sets.qPacient.isActive() && !sets.qPacient.isEmpty())
                    sets.qPacient.remove();
            } else if (node == 0) {
                changed = &sets.rekviz;
                if (!sets.rekviz.isEmpty())
                    sets.rekviz.remove();
            } else if (node == 3) {
                changed = &sets.doctor;
                if (!sets.doctor.isEmpty())
                    sets.doctor.remove();
            } else if (node == 1) {
                changed = &sets.profiles;
                if (!sets.profiles.isEmpty())
                    sets.profiles.remove();
                // Deleting a profile row also clears every non-calculated field of qsvod's current
                // row except field 0, then posts the row.
                Dataset& svod = sets.qsvod;
                if (!svod.isActive())
                    svod.open();
                if (!svod.isEmpty()) {
                    svod.edit();
                    for (int f = 1; f < svod.fieldCount(); ++f)
                        if (!svod.fieldDef(f).calculated)
                            svod.fieldAt(f).clear();
                    svod.post();
                }
            }
        });
    } catch (const DataError&) {
        // a row still referenced and the like: the row stays, nothing is said
        if (changed && changed->isActive())
            guarded([&] { changed->refresh(); });
    }
    // The case list is reloaded even when the delete failed, so the grid shows what is stored.
    if (casePage)
        reloadCaseList();
    UpdateToolButtons();
}

void Tmainfrm::searchGrid()
{
    if (!m_openers.selectionDialog)
        return;
    QWidget* focused = focusWidget();
    // The focused widget, or its direct parent, must be a DataGrid; the grid found is kept in
    // m_activeGrid for the search dialog.
    auto* grid = qobject_cast<DataGrid*>(focused);
    if (!grid && focused)
        grid = qobject_cast<DataGrid*>(focused->parentWidget());
    if (!grid) {
        m_dialogs.message(QStringLiteral("Не выбрана таблица для поиска"), MessageKind::Error);
        return;
    }
    m_activeGrid = grid;
    guarded([&] { m_openers.selectionDialog(SelectionMode::Search); });
}

void Tmainfrm::openDocument()
{
    const QString file = m_dialogs.chooseFile(QStringLiteral("Открыть"), state().ProgramDir, QString());
    // Nothing is opened when the file choice returns an empty name.
    if (!file.isEmpty())
        m_dialogs.openDocument(file);
}

void Tmainfrm::openHelp() { openHelpFile(m_dialogs, state().ProgramDir); }

// ---- account commands, grid copy, backup and restore ---------------------------------

void Tmainfrm::excelbtnClick()
{
    auto* grid = qobject_cast<DataGrid*>(focusWidget());
    QAbstractItemModel* shown = grid ? grid->model() : nullptr;
    // the rows in the order the grid shows them
    QAbstractItemModel* source = shown;
    // Grids behind a sort proxy are read through the proxy's source model, with each index mapped
    // to the source.
    auto* proxy = qobject_cast<QAbstractProxyModel*>(shown);
    if (proxy)
        source = proxy->sourceModel();
    auto* cases = qobject_cast<RowCursorModel*>(source);  // any grid read on demand: copied whole
    auto* rows = qobject_cast<DatasetModel*>(source);
    // Only grids over a RowCursorModel, or over a DatasetModel with a dataset, count as data grids
    // for gridCopyCommand.
    const bool isDataGrid = grid && (cases || (rows && rows->dataset()));
    // Without a settings file the size limit is the key's default.
    const int maxsize = settingsOrNull() ? settingsIni().read(kv::ConstansMaxsize) : kv::ConstansMaxsize.def;
    try {
        gridCopyCommand(m_dialogs, isDataGrid, state().ProgramDir, [&]() -> QString {
            DeleteFolderFiles(state().ProgramDir + QStringLiteral("temp"));
            // An on-demand model is fetched to the end first, because its rowCount covers only the
            // rows fetched so far.
            if (cases)
                while (cases->canFetchMore(QModelIndex()))
                    cases->fetchMore(QModelIndex());
            QStringList titles;
            QList<int> columns;
            // Hidden columns are left out, and columns maps each copied column to its model
            // column. With column 1 of 4 hidden, columns is {0, 2, 3}, so copied column 1 reads
            // model column 2.
            for (int c = 0; c < shown->columnCount(); ++c) {
                if (grid->isColumnHidden(c))
                    continue;
                titles << shown->headerData(c, Qt::Horizontal).toString();
                columns << c;
            }
            const GridCopyRows copy{shown->rowCount(), [&](int row, int column) -> QVariant {
                                        QModelIndex index = shown->index(row, columns[column]);
                                        if (proxy)
                                            index = proxy->mapToSource(index);
                                        if (cases)
                                            return cases->value(index.row(), cases->fieldOfColumn(index.column()));
                                        return rows->dataset()->valueAt(index.row(),
                                                                        rows->fieldOfColumn(index.column()));
                                    }};
            return copyRowsToWorkbook(titles, copy, state().ProgramDir, m_dialogs, maxsize);
        });
    } catch (const DataError& e) {
        m_dialogs.message(e.text(), MessageKind::Error);
    } catch (const std::exception& e) {
        m_dialogs.message(QString::fromUtf8(e.what()), MessageKind::Error);
    }
}

} // namespace taven
