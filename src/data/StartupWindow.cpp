// The last steps of the start: the working organisation and the lists of the
// main window.

#include "data/Startup.h"

#include "data/DM.h"
#include "data/DataError.h"
#include "data/Dataset.h"
#include "data/SharedHelpers.h"
#include "platform/ProgramState.h"
#include "platform/SettingsIni.h"

namespace taven {

// ---- steps 42 to 51: the working organisation and the main window's lists -------------------------

void DataModuleStartup::chooseOrganisationWhenAsked()
{
    // When the setting is off or no hook is installed, m_chosenLpu keeps its value, and
    // openWorkingOrganisation falls back to the stored code.
    if (!m_settings.read(kv::StartLpuSelect))
        return;
    if (!hooks.chooseOrganisation)
        return;
    hooks.chooseOrganisation();
    // The choice leaves its organisation open; a settings file that cannot
    // be written still holds the code of before.
    if (Dataset* work = dataset("LPUWork"); work && work->isActive() && !work->isEmpty())
        m_chosenLpu = work->value(QStringLiteral("LPU")).toString().trimmed();
}

void DataModuleStartup::openWorkingOrganisation()
{
    // A code picked in chooseOrganisationWhenAsked wins over the StartLpu setting, whose own
    // default is "001".
    const QString code = m_chosenLpu.isEmpty() ? m_settings.read(kv::StartLpu, QStringLiteral("001")) : m_chosenLpu;
    ProgramState& st = state();
    st.PacientListSql = QStringLiteral(" ");

    WorkingOrganisation organisation;
    // With LPUWork present, its parameter is reset and it is reopened on this code; without it, a
    // direct query joins LPU_ALL to KKAT for the level name.
    if (Dataset* work = dataset("LPUWork")) {
        work->close();
        work->setParam(QStringLiteral("Lpu"), code);
        work->open();
        if (!work->isEmpty()) {
            organisation.code = work->value(QStringLiteral("LPU")).toString();
            organisation.shortName = work->value(QStringLiteral("SHORTNAME")).toString();
            organisation.levelName = work->value(QStringLiteral("NAME")).toString();
        }
    } else {
        QSqlQuery q = exec(QStringLiteral("SELECT l.LPU, l.SHORTNAME, k.NAME FROM LPU_ALL l "
                                          "LEFT JOIN KKAT k ON k.KAT = l.LPU_RANG WHERE l.LPU = ?"),
                           {code});
        // Only the first row is read; no row leaves every field empty.
        if (q.next()) {
            organisation.code = q.value(0).toString();
            organisation.shortName = q.value(1).toString();
            organisation.levelName = q.value(2).toString();
        }
    }
    // The code is trimmed before the empty check, so a code of only blanks counts as not found.
    organisation.code = organisation.code.trimmed();
    // The window shows it even when the code below ends the start.
    m_result.organisation = organisation;
    // An empty code only warns; m_workingLpu becomes empty, which later keeps the duplicate check
    // hidden.
    if (organisation.code.isEmpty()) {
        message(QStringLiteral("Не нашла медицинскую организация. Перехожу не страничку Областной код 001!!!!"),
                MessageKind::Warning);
    } else {
        // A code such as "A01" makes toInt report failure and the start stops with DataError
        // before m_workingLpu is set.
        bool numeric = false;
        organisation.code.toInt(&numeric);
        if (!numeric)
            throw DataError(QStringLiteral("'%1' is not a valid integer value").arg(organisation.code));
    }
    m_workingLpu = organisation.code;
}

void DataModuleStartup::buildWorkingLpuFilters()
{
    if (hooks.buildLpuFilters)
        hooks.buildLpuFilters(m_workingLpu);
}

void DataModuleStartup::buildCaseFilter()
{
    ProgramState& st = state();
    st.ShowSubLpu = m_settings.read(kv::IncludeLpuData);
    LpuFilters filters;
    filters.lpuFilter = st.LpuFilter;
    // The filter text depends on m_workingLpu, so openWorkingOrganisation must run first; only
    // lpuFilter is taken from state.
    st.PacientFilter = pacientFilterText(st.ShowSubLpu, m_workingLpu, filters);
    if (Dataset* pacient = dataset("qPacient")) {
        // The LPU column is visible only when data of subordinate organisations is included.
        pacient->setFieldCaption(QStringLiteral("LPU"), st.ShowSubLpu ? QStringLiteral("ЛПУ") : QStringLiteral("LPU"));
        pacient->setFieldVisible(QStringLiteral("LPU"), st.ShowSubLpu);
    }
    // The hint names what the button would do next, the opposite of the current ShowSubLpu state.
    m_result.filterButtonHint = st.ShowSubLpu ? QStringLiteral("Не отображать пациентов подчиненных ЛПУ")
                                              : QStringLiteral("Отображать пациентов подчиненных ЛПУ");
}

void DataModuleStartup::openWindowDatasets()
{
    if (hooks.openWindowDatasets)
        hooks.openWindowDatasets();
    if (Dataset* profiles = dataset("profiles"))
        profiles->open();
    if (Dataset* pacmov = dataset("qpacmov"))
        pacmov->open();
    // Unlike profiles and qpacmov, mesall is closed here rather than opened.
    state().ValidMesOnly = m_settings.read(kv::ConstantsMesAll);
    if (Dataset* mesall = dataset("mesall"))
        mesall->close();
}

void DataModuleStartup::readAccountTree()
{
    StartupResult::AccountTree tree;
    tree.byYear = m_settings.read(kv::CardAccountTree);
    tree.roots = emptyAccountTree();
    const int order = m_settings.read(kv::ConstansOrdertree);
    // A DataError is shown as a message instead of ending the start.
    try {
        if (tree.byYear)
            fillAccountTreeByYear(m_dm.database(), m_workingLpu, order, tree.roots);
        else
            fillAccountTree(m_dm.database(), m_workingLpu, order, tree.roots);
    } catch (const DataError& e) {
        // The tree keeps the accounts read so far.
        message(e.text());
    }
    // The tree goes into the result whether or not filling finished.
    m_result.accountTree = std::move(tree);
}

bool labelOpensGridColumn(const QString& label)
{
    if (label.isEmpty())
        return false;
    // Only the first character decides. For example, a label starting with "Д" passes, while "Sum"
    // does not.
    const QChar c = label.front();
    // digits, the Cyrillic letters А..я of code page 1251 (0xC0..0xFF), "№"
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c.unicode() >= 0x0410 && c.unicode() <= 0x044F) ||
           c.unicode() == 0x2116;
}

QList<MovementGridColumn> movementGridColumnsOf(const Dataset& pacmov)
{
    static const QStringList skipped{QStringLiteral("ST1"), QStringLiteral("ST2"), QStringLiteral("SUMMA"),
                                     QStringLiteral("UKMP")};
    QList<MovementGridColumn> columns;
    for (int i = 0; i < pacmov.fieldCount(); ++i) {
        const FieldDef& f = pacmov.fieldDef(i);
        // The name stands in for a missing caption, so an uncaptioned OPER field is tested on its
        // Latin 'O' and yields no column.
        const QString label = f.caption.isEmpty() ? f.name : f.caption;
        // A field needs a passing label, the visible flag, and a name outside the four skipped
        // ones, compared without case.
        if (!labelOpensGridColumn(label) || !f.visible || skipped.contains(f.name, Qt::CaseInsensitive))
            continue;
        MovementGridColumn c;
        c.field = f.name;
        c.caption = label;
        // Only the OPER field gets a check-box column.
        c.checkBox = f.name.compare(QLatin1String("OPER"), Qt::CaseInsensitive) == 0;
        columns << c;
    }
    return columns;
}

void DataModuleStartup::setCaseAndMovementColumns()
{
    hideFields("qpacient", "qPacient");
    // The grid's columns go first; a key naming no field leaves it empty.
    m_result.movementGridColumns = QList<MovementGridColumn>();
    // Fields are hidden before movementGridColumnsOf reads each field's visible flag.
    hideFields("qpacmov", "qpacmov");
    QList<MovementGridColumn> columns;
    // A default column always comes first, even when qpacmov is missing.
    columns << MovementGridColumn{};
    if (Dataset* pacmov = dataset("qpacmov"))
        columns << movementGridColumnsOf(*pacmov);
    m_result.movementGridColumns = columns;
}

void DataModuleStartup::requestRepairRun()
{
    // This only sets a flag in the result; nothing runs here.
    m_result.runRepair = true;
}

void DataModuleStartup::hideReferenceFields()
{
    // Each section name is also the name of the dataset it applies to.
    for (const char* section : {"mesall", "rekviz", "doctor", "profiles"})
        hideFields(section, section);
}

void DataModuleStartup::showDuplicateCheck()
{
    // An empty working code never shows the check, even against an empty setting.
    m_result.duplicateCheckVisible = !m_workingLpu.isEmpty() && m_workingLpu == m_settings.read(kv::SiteDupCheckLpu);
}

} // namespace taven
