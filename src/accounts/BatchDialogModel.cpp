/*
 * The batch dialog's logic without widgets. ModeRows gives each mode its page, size and presets.
 * setUpBatchPage turns a mode into the page's starting state, with the formation type list taken
 * from AccountTypes. BatchDialogModel::ok looks up the mode's action in the table it was given and
 * runs it. It then moves to the mode the run leaves behind and tells afterRun whether that mode
 * rebuilds the account tree.
 */
#include "accounts/BatchDialogModel.h"

#include "accounts/AccountTypes.h"
#include "data/Sql.h"
#include "platform/SettingsIni.h"
#include "platform/UserDialogs.h"
#include "platform/Utility.h"

#include <algorithm>

namespace taven {

namespace {

using Pg = BatchPage;
using Box = AccountBox;
using Ins = InsurerPreset;

// The caption shared by every formation command row.
constexpr const char* Formation = "Формирование счета";

// code, caption, page, height, width, account box, "Все", pay type shown, account groups shown, insurer, type list
constexpr BatchModeSetup ModeRows[] = {
    {1, "Пересчет койко-дней", Pg::Batch, 340, 343},
    {2, "Проверка правильности данных", Pg::Batch, 340, 343, Box::Hidden, true},
    {6, "Удаление данных", Pg::Batch, 340, 343, Box::DeleteAccounts},
    {7, "Расчет стоимости за период", Pg::Batch, 330, 343, Box::Hidden, true},
    {16, "Прием данных", Pg::Import, 241, 289},
    {17, "Перенос данных", Pg::Batch, 330, 360, Box::IncludeAccounts},
    {18, "Формирование пакета", Pg::Package, 345, 433},
    {20, "Записи не попадающие в счет", Pg::Batch, 330, 343},
    {22, "Дубли ФИОД", Pg::Batch, 340, 343},
    {50, "Реестр умерших", Pg::Formation, 192, 279, Box::Hidden, false, true, false, Ins::LastInsurer},
    {444, "Пересчёт КСГ за период", Pg::Batch, 330, 350, Box::IncludeAccounts, true, false},
    {3, Formation, Pg::Formation, 348, 279, Box::Hidden, false, true, true, Ins::RegionalFund, true},
    {103, Formation, Pg::Formation, 348, 279, Box::Hidden, false, true, true, Ins::RegionalFund, true},
    {1003, Formation, Pg::Formation, 348, 279, Box::Hidden, false, true, true, Ins::RegionalFund, true},
    {1103, Formation, Pg::Formation, 348, 279, Box::Hidden, false, true, true, Ins::RegionalFund, true},
    {4, Formation, Pg::Formation, 348, 279, Box::Hidden, false, true, true, Ins::LastInsurer, true},
    {5, Formation, Pg::Formation, 348, 279, Box::Hidden, false, true, true, Ins::LastInsurer, true},
    {105, Formation, Pg::Formation, 348, 279, Box::Hidden, false, true, true, Ins::LastInsurer, true},
    {1004, Formation, Pg::Formation, 348, 279, Box::Hidden, false, true, true, Ins::LastInsurer, true},
    {1005, Formation, Pg::Formation, 348, 279, Box::Hidden, false, true, true, Ins::LastInsurer, true},
    {1105, Formation, Pg::Formation, 348, 279, Box::Hidden, false, true, true, Ins::LastInsurer, true},
};

// This list also holds 9, 99, 999 and 9999, which have no ModeRows row, so batchModeSetup gives
// null for them. It feeds accountFormationCodes and runRebuildsAccountTree.
constexpr int FormationCodes[] = {3, 4, 5, 9, 99, 103, 105, 999, 1003, 1004, 1005, 1103, 1105, 9999};

} // namespace

// The return after the switch covers a value outside the three enumerators.
const char* accountBoxCaption(AccountBox box)
{
    switch (box) {
    case Box::Hidden: return "";
    case Box::DeleteAccounts: return "Удалять данные счетов";
    case Box::IncludeAccounts: return "Включать данные счетов";
    }
    return "";
}

const BatchModeSetup* batchModeSetup(int code)
{
    const auto it = std::ranges::find(ModeRows, code, &BatchModeSetup::code);
    return it == std::end(ModeRows) ? nullptr : &*it;
}

std::span<const int> accountFormationCodes() { return FormationCodes; }

// The batch filter and the formation period get the same month bounds, and the account date is
// today. The comment field shows only on pages with account groups, and only while the up13 flag
// is not set.
std::optional<BatchPageState> setUpBatchPage(int actionCode, const SettingsFile& settings, const QDate& today)
{
    const BatchModeSetup* mode = batchModeSetup(actionCode);
    if (!mode)
        return std::nullopt;
    BatchPageState s;
    s.mode = *mode;
    s.caption = QString::fromUtf8(mode->caption);
    s.size = QSize(mode->width, mode->height);
    const QDate monthBegin = MonthBoundary(-1, 0, today);
    const QDate monthEnd = MonthBoundary(-1, 1, today);
    s.filter.from = s.periodBegin = monthBegin;
    s.filter.to = s.periodEnd = monthEnd;
    s.accountDate = today;
    s.commentShown = mode->accountGroupsShown && !settings.read(kv::upFlag("up13"));
    switch (mode->insurer) {
    case Ins::None: break;
    case Ins::RegionalFund: s.insurerName = QString::fromUtf8(RegionalFundName); break;
    case Ins::LastInsurer: s.insurerName = settings.read(kv::ConstantsSmoplat); break;
    }
    // The list is rebuilt for this command so that entry 9's text follows it. typeEntry stays
    // nullopt when the command keeps the shown entry.
    if (mode->typeList) {
        for (int entry = 0; entry < FormationTypeCount; ++entry)
            s.typeList << formationTypeText(entry, actionCode);
        s.typeEntry = formationInitialEntry(actionCode);
    }
    return s;
}

// Names are trimmed after reading, while the order is the database's order by the untrimmed name.
std::vector<std::pair<int, QString>> insurerList(const QSqlDatabase& db)
{
    QSqlQuery q = sql::run(db, QStringLiteral("select company_id, company_name from company order by company_name"));
    std::vector<std::pair<int, QString>> list;
    while (q.next())
        list.emplace_back(sql::intOf(q.value(0)), sql::textOf(q.value(1)).trimmed());
    return list;
}

// Deletion of data (6) and every formation code, including the codes that formation leaves behind.
bool runRebuildsAccountTree(int actionCode)
{
    return actionCode == 6 || std::ranges::find(FormationCodes, actionCode) != std::end(FormationCodes);
}

BatchDialogModel::BatchDialogModel(int actionCode, const BatchActions& actions, UserDialogs& dialogs,
                                   std::function<void(bool)> afterRun)
    : m_actionCode(actionCode), m_actions(actions), m_dialogs(dialogs), m_afterRun(std::move(afterRun))
{
}

// An entry whose function is empty counts as missing.
bool BatchDialogModel::hasAction(int code) const
{
    const auto it = m_actions.find(code);
    return it != m_actions.end() && it->second;
}

// A mode without an action shows the message and returns closeDialog false, and afterRun is not
// called. Otherwise input.dialogs falls back to the dialog's own. The mode is switched to
// nextActionCode before afterRun runs, so the tree flag is judged by the new mode: a formation run
// that returns 9 gives true.
BatchRunEnd BatchDialogModel::ok(BatchRunInput input)
{
    if (!hasAction(m_actionCode)) {
        const BatchModeSetup* mode = batchModeSetup(m_actionCode);
        const QString caption = mode ? QString::fromUtf8(mode->caption) : QString::number(m_actionCode);
        m_dialogs.message(QString::fromUtf8(NotAvailableMessage).arg(caption), MessageKind::Information);
        return {false, std::nullopt};
    }
    input.actionCode = m_actionCode;
    if (!input.dialogs)
        input.dialogs = &m_dialogs;
    // at() finds the entry here because hasAction has just confirmed it exists and is non-empty.
    const BatchRunEnd end = m_actions.at(m_actionCode)(input);
    if (end.nextActionCode)
        m_actionCode = *end.nextActionCode;
    if (m_afterRun)
        m_afterRun(runRebuildsAccountTree(m_actionCode));
    return end;
}

} // namespace taven
