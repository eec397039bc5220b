/*
 * Runs the numbered start-up steps of the data module in order. Each entry of steps() pairs a
 * number with a member function, and run(first, last) calls those in range, stopping at the first
 * step that throws. Steps change the database through exec, ddl, commit and rollback, which track
 * whether anything is pending, so a start with nothing to do commits nothing. The first ddl of a
 * run makes beforeStructureChange take a backup through hooks.backupDatabase and ask the user
 * whether to go on if that fails; a refusal throws StructureChangeDeclined, which run treats like
 * any other failure. Messages are shown and also kept in the StartupResult.
 */
#include "data/Startup.h"

#include "data/Sql.h"

#include "data/Connection.h"
#include "data/DM.h"
#include "data/DataError.h"
#include "data/DatabaseBackup.h"
#include "data/Dataset.h"
#include "data/RefImport.h"
#include "data/SharedHelpers.h"
#include "data/SqlFolders.h"
#include "platform/DatabaseLogin.h"
#include "platform/ProgramState.h"
#include "platform/SettingsIni.h"
#include "platform/UserDialogs.h"
#include "platform/workbook/ReportTemplates.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>

namespace taven {

namespace {

// A DataError gives its own text; any other exception falls back to what(), read as UTF-8.
QString text(const std::exception& e)
{
    if (const auto* d = dynamic_cast<const DataError*>(&e))
        return d->text();
    return QString::fromUtf8(e.what());
}

// Thrown through the guards of the steps when the structure may not change
// in this start (no backup copy, and the user chose not to go on without).
struct StructureChangeDeclined {
    // The text becomes the start's error and is shown to the user.
    QString text;
};

// The last step that changes stored data; the progress of an upgrade ends
// with it, before the organisation choice.
constexpr int kLastChangingStep = 41;

} // namespace

// ---- the list of steps ---------------------------------------------------------

struct DataModuleStartup::Step {
    // The number is what run's first and last bounds select by and what failedStep reports.
    int number;
    void (DataModuleStartup::*run)();
};

const std::vector<DataModuleStartup::Step>& DataModuleStartup::steps()
{
    using S = DataModuleStartup;
    // Built once; the list order is the run order, and each step's number equals its position.
    static const std::vector<Step> list = {
        {1, &S::applyCaseCorrections},
        {2, &S::checkVersionTable},
        {3, &S::seedFirstOrganisations},
        {4, &S::addMedicineMarkColumn},
        {5, &S::addOperationNumberColumn},
        {6, &S::createOperationDetailTables},
        {7, &S::addMovementDepartmentColumns},
        {8, &S::addCaseActualSumAndWidenColumns},
        {9, &S::addFederalBankDetails},
        {10, &S::widenHospitalCardDocument},
        {11, &S::writeProcedures},
        {12, &S::addMovementTariffColumns},
        {13, &S::createOncologyTables},
        {14, &S::alignListGenerators},
        {15, &S::numberMovements},
        {16, &S::createMedicineTable},
        {17, &S::addCaseOncologyColumns},
        {18, &S::createOperationListTable},
        {19, &S::seedTypedOrganisations},
        {20, &S::addMovementDepartmentColumn},
        {21, &S::addCaseDischargeColumns},
        {22, &S::seedMissingOrganisations},
        {23, &S::moveOperationsToList},
        {24, &S::createKsgMoneyAndMkbListTables},
        {25, &S::createLookupIndexes},
        {26, &S::addCaseKsgColumns},
        {27, &S::fillEmptyCaseKsg},
        {28, &S::addCaseAndRepresentativeColumns},
        {29, &S::keyMovementsByPk},
        {30, &S::importFirstReferenceFiles},
        {31, &S::addThirdCompany},
        {32, &S::runSqlFolders},
        {33, &S::seedMoreOrganisations},
        {34, &S::readDuplicateCheckMode},
        {35, &S::createReportFolders},
        {36, &S::importSecondReferenceFiles},
        {37, &S::addBankKppColumn},
        {38, &S::addAccountCommentColumn},
        {39, &S::createMesUpdateTable},
        {40, &S::runOneTimeSteps},
        {41, &S::importLastReferenceFiles},
        {42, &S::chooseOrganisationWhenAsked},
        {43, &S::openWorkingOrganisation},
        {44, &S::buildWorkingLpuFilters},
        {45, &S::buildCaseFilter},
        {46, &S::openWindowDatasets},
        {47, &S::readAccountTree},
        {48, &S::setCaseAndMovementColumns},
        {49, &S::requestRepairRun},
        {50, &S::hideReferenceFields},
        {51, &S::showDuplicateCheck},
    };
    return list;
}

// The organisation codes a seeding step adds; steps 3, 19, 22 and 33 have lists, and any other
// step gets an empty one.
const QStringList& DataModuleStartup::seedOrganisations(int step)
{
    static const QStringList none;
    static const QStringList step3{QStringLiteral("266")};
    static const QStringList step19{QStringLiteral("372"), QStringLiteral("382"), QStringLiteral("667")};
    // The long list is built by a lambda once, at first use.
    static const QStringList step22 = [] {
        QStringList l{QStringLiteral("670"), QStringLiteral("434"), QStringLiteral("416")};
        for (const char* c : {"270", "392", "374", "391", "383", "338", "404", "405", "406", "407", "408",
                              "409", "410", "411", "412", "413", "414", "415", "674", "286", "308", "323",
                              "350", "373", "374", "400", "401", "402", "403", "388", "289", "671"})
            l << QString::fromLatin1(c);
        l << QStringLiteral("395");
        return l;
    }();
    static const QStringList step33{QStringLiteral("269"), QStringLiteral("268"), QStringLiteral("267")};
    switch (step) {
    case 3: return step3;
    case 19: return step19;
    case 22: return step22;
    case 33: return step33;
    default: return none;
    }
}

// ---- set-up and run --------------------------------------------------------------

DataModuleStartup::DataModuleStartup(TDM& dm, SettingsFile& settings, const QString& programDir)
    : corrections(builtinCaseCorrections()),
      m_dm(dm),
      m_settings(settings),
      m_programDir(programDir),
      m_schema(dm.connection())
{
    // Each hook binds a free function to this start's data module, program folder or settings, so
    // the steps call them without those arguments.
    hooks.importReferenceFiles = [this](int step) { ImportReferenceFiles(m_dm, m_programDir, step); };
    hooks.runSqlFolders = [this] { reportScriptFailures(m_dm, RunSqlFolders(m_dm, m_programDir)); };
    hooks.prepareReportFolders = [this] { prepareReportFolders(m_programDir); };
    hooks.rewriteTemplates = [this](const QString& flag) { rewriteTemplatesOfFlag(flag, m_programDir); };
    hooks.findDataset = [this](QStringView name) { return m_dm.sets.find(name); };
    hooks.buildLpuFilters = [this](const QString& workingLpu) {
        const LpuFilters f = buildLpuFilters(workingLpu, m_settings);
        // Of the filters built, only the LPU filter is stored in the program state.
        ProgramState& st = state();
        st.LpuFilter = f.lpuFilter;
    };
    hooks.backupDatabase = [this](const QString& backupPath) -> QString {
        // The hook returns a failure text, which is empty on success, as beforeStructureChange
        // expects.
        return gbakBackup(gbakProgram, readDatabaseLogin(m_settings), backupPath);
    };
}

DataModuleStartup::~DataModuleStartup() = default;

StartupResult DataModuleStartup::run()
{
    // The whole list runs, from step 1 to StepCount.
    return run(1, StepCount);
}

StartupResult DataModuleStartup::run(int first, int last)
{
    // Every run starts from a fresh result and fresh flags, so a second run does not inherit the
    // first one's backup decision or progress.
    m_result = StartupResult{};
    m_changing = false;
    m_flagsUnwritable = false;
    m_progressShown = false;
    auto endProgress = [&] {
        if (m_progressShown)
            m_dm.dialogs().progressFinish();
        m_progressShown = false;
    };
    auto fail = [&](int step, const QString& error) {
        // A step without a guard of its own ends the start here.
        rollback();
        // The cached schema is dropped, since the rollback may have undone structure changes that
        // were recorded in it.
        m_schema.invalidate();
        endProgress();
        m_result.failedStep = step;
        m_result.error = error;
        message(error);
        return std::move(m_result);
    };
    for (const Step& step : steps()) {
        // Steps outside [first, last] are skipped, e.g. run(42, 51) does only the steps after the
        // data-changing ones.
        if (step.number < first || step.number > last)
            continue;
        m_step = step.number;
        try {
            (this->*step.run)();
        } catch (const std::exception& e) {
            return fail(step.number, text(e));
        } catch (const StructureChangeDeclined& d) {
            return fail(step.number, d.text);
        }
        if (m_progressShown) {
            // The progress advances by one after each step and closes once step 41 is done.
            if (step.number >= kLastChangingStep)
                endProgress();
            else
                m_dm.dialogs().progressStep();
        }
    }
    endProgress();
    m_result.completed = true;
    return std::move(m_result);
}

QString DataModuleStartup::upgradeBackupPath() const
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QString server = readDatabaseLogin(m_settings).serverName.trimmed();
    // An embedded database's backup goes next to its file and is named after it, e.g.
    // data/base.fdb gives data/base-<stamp>.fbk; any other database goes to
    // Backup/taven-<stamp>.fbk in the program folder.
    if (!server.isEmpty() && isEmbeddedDatabase(server)) {
        const QFileInfo file(QDir(m_programDir).absoluteFilePath(server));
        return file.absoluteDir().filePath(QStringLiteral("%1-%2.fbk").arg(file.completeBaseName(), stamp));
    }
    return QDir(m_programDir).filePath(QStringLiteral("Backup/taven-%1.fbk").arg(stamp));
}

void DataModuleStartup::beforeStructureChange()
{
    // Only the first structure change of a run takes a backup and may ask the user.
    if (m_changing)
        return;
    UserDialogs& dialogs = m_dm.dialogs();
    const QString path = upgradeBackupPath();
    dialogs.progressStart(0, QStringLiteral("Резервное копирование базы данных перед обновлением её структуры"));
    QString failure;
    // The backup folder is created first; failing that, or with no backup hook, the failure text
    // leads to the same question.
    if (!QDir().mkpath(QFileInfo(path).path()))
        failure = QStringLiteral("не создана папка %1").arg(QDir::toNativeSeparators(QFileInfo(path).path()));
    else if (!hooks.backupDatabase)
        failure = QStringLiteral("резервное копирование недоступно");
    else
        failure = hooks.backupDatabase(path);
    dialogs.progressFinish();
    if (failure.isEmpty()) {
        m_result.backupPath = path;
    } else {
        const QString question =
            QStringLiteral("Не удалось сделать резервную копию базы данных (%1) перед обновлением её структуры: %2\n\n"
                           "Обновить структуру базы данных без резервной копии?")
                .arg(QDir::toNativeSeparators(path), failure);
        // The question is kept in the result's messages as well as asked.
        m_result.messages << StartupMessage{question, MessageKind::Warning};
        // Any answer but Yes throws, and run's failure path rolls back and ends the start at this
        // step.
        if (dialogs.question(question, DialogButton::Yes | DialogButton::No, MessageKind::Warning) != DialogButton::Yes)
            throw StructureChangeDeclined{
                QStringLiteral("Структура базы данных не обновлена: нет резервной копии. Работа с базой прежней "
                               "структуры может завершаться ошибками.")};
    }
    // Set even when the user goes on without a backup, so later structure changes neither back up
    // nor ask again.
    m_changing = true;
    resumeUpgradeProgress();
}

void DataModuleStartup::resumeUpgradeProgress()
{
    if (!m_changing || m_step > kLastChangingStep)
        return;
    // The count covers the current step through step 41, e.g. a first change at step 30 gives a
    // progress of 12.
    m_dm.dialogs().progressStart(kLastChangingStep - m_step + 1, QStringLiteral("Обновление структуры базы данных"));
    m_progressShown = true;
}

// ---- statements and guards -----------------------------------------------------------

QSqlQuery DataModuleStartup::exec(const QString& sql, const QVariantList& values)
{
    QSqlQuery q = sql::run(m_dm.database(), sql, values);
    // What is to be committed: a change of rows, or any other statement
    // that is not a query. A start with nothing to do commits nothing, as
    // every commit of a durable database waits for the disk.
    const QString head = sql.trimmed().left(7).toUpper();
    // Queries never mark the work as pending.
    if (head.startsWith(QLatin1String("SELECT")))
        return q;
    const bool dml = head.startsWith(QLatin1String("UPDATE")) || head.startsWith(QLatin1String("INSERT")) ||
                     head.startsWith(QLatin1String("DELETE"));
    // The head is the first seven characters in upper case: an UPDATE that matched no rows leaves
    // m_dirty as it was, while ALTER or EXECUTE always sets it.
    if (!dml || q.numRowsAffected() != 0)
        m_dirty = true;
    return q;
}

QVariant DataModuleStartup::scalar(const QString& sql, const QVariantList& values)
{
    return sql::scalar(m_dm.database(), sql, values);
}

void DataModuleStartup::ddl(const QString& sql)
{
    // The backup must come before the statement, so the copy holds the old structure.
    beforeStructureChange();
    m_schema.changed(sql);
    exec(sql);
    m_dirty = true;
}

void DataModuleStartup::commit()
{
    if (!m_dirty)
        return;
    m_dm.commitRestart();
    m_dirty = false;
    // afterCommit is optional and gets the number of the step that committed.
    if (hooks.afterCommit)
        hooks.afterCommit(m_step);
}

void DataModuleStartup::rollback()
{
    m_dm.rollbackRestart();
    m_dirty = false;
}

bool DataModuleStartup::upFlag(const char* flag) const
{
    // Flags live in the settings file, keyed by the flag name.
    return m_settings.read(kv::upFlag(flag));
}

void DataModuleStartup::setUpFlag(const char* flag, bool value)
{
    // A settings file that cannot be written is said once and the start
    // goes on: the flags keep what they read, so the steps they guard are
    // due again at the next start.
    if (m_flagsUnwritable)
        return;
    try {
        // A write failure turns off all later flag writes of this run, and the warning is given
        // only once.
        m_settings.write(kv::upFlag(flag), value);
    } catch (const IniWriteError& e) {
        m_flagsUnwritable = true;
        message(e.text() + QStringLiteral(". Отметки о выполненных обновлениях базы не сохранены: обновления будут "
                                          "выполнены снова при следующем запуске."),
                MessageKind::Warning);
    }
}

void DataModuleStartup::message(const QString& text, MessageKind kind)
{
    // Every message is both kept for the caller in the result and shown at once.
    m_result.messages << StartupMessage{text, kind};
    m_dm.dialogs().message(text, kind);
}

} // namespace taven
