#pragma once
// The start of the data module: in one pass and a fixed order it brings the
// database structure up to what this version needs, adds the seed rows, runs
// the one-time steps of section [Up], takes in the reference files and SQL
// script folders beside the program, writes the report templates, and opens
// the working organisation with the lists of the main window.
//
// Every structure step looks at a snapshot of the system tables first (read
// once, again only after a change), so a database that is up to date passes
// with a few statements and no change; what a step looks for at every start
// is found through an index. Each step is guarded by the state of the data
// and of the system tables, so a start killed between two commits is
// finished by the next one. Before its first change of structure the start
// takes a backup copy beside the database and shows its progress. A step
// with a message of its own rolls back, shows it and the start goes on; a
// failure elsewhere ends the start with the error's text.
//
// The start returns what the main window shows; it never calls into the
// window.
//
//   DataModuleStartup startup(dm, settingsIni(), state().ProgramDir);
//   startup.hooks.validateBatchCase = ...;     // the program's validation
//   startup.hooks.chooseOrganisation = ...;    // the organisation choice
//   const StartupResult r = startup.run();
//   window.applyStartup(r);

#include "data/AccountTree.h"
#include "data/DMStartup.h"
#include "data/SchemaCheck.h"
#include "platform/UserDialogs.h"

#include <QList>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVariant>

#include <functional>
#include <optional>
#include <vector>

namespace taven {

class TDM;
class Dataset;
class SettingsFile;

// A column of the main window's movement grid: the leading one has no field.
struct MovementGridColumn {
    QString field;          // empty: the leading column without a field
    QString caption;
    bool checkBox = false;  // ticked "1", unticked "0"
};

// Whether a field's display label gives it a grid column: it begins with a
// digit, a Cyrillic letter or "№".
bool labelOpensGridColumn(const QString& label);
// The movement grid's columns after its leading one: the visible fields of
// qpacmov whose label opens a column, in field order.
QList<MovementGridColumn> movementGridColumnsOf(const Dataset& pacmov);

// The working organisation as the status bar shows it; an organisation the
// settings name but the database does not hold has every text empty.
struct WorkingOrganisation {
    QString code;
    QString shortName;
    QString levelName;
};

struct StartupMessage {
    QString text;
    MessageKind kind = MessageKind::Information;
};

// What the start did and what the main window shows after it. Each part of
// the window's share is set once its step has run: a start that ended early
// leaves the later ones empty.
struct StartupResult {
    bool completed = false;  // every step ran
    int failedStep = 0;      // the step that ended the start
    QString error;           // its error text (already shown)
    QList<StartupMessage> messages;  // what the start told the user, in order (already shown)
    QString backupPath;      // the copy taken before the first change of structure; empty: none

    // Step 43: the organisation's status bar; the case list's sort clause
    // and caption are reset with it.
    std::optional<WorkingOrganisation> organisation;
    // Step 45: the hint of the filter button.
    std::optional<QString> filterButtonHint;
    // Step 47: the account tree, flat or by year.
    struct AccountTree {
        bool byYear = false;
        AccountTreeRoots roots;
    };
    std::optional<AccountTree> accountTree;
    // Step 48: the movement grid's columns (empty when the hidden fields of
    // qpacmov could not be applied: the grid was emptied first).
    std::optional<QList<MovementGridColumn>> movementGridColumns;
    // Step 49: the window runs its repair command.
    bool runRepair = false;
    // Step 51: the menu item "Проверка на дубли (по срокам лечения)".
    std::optional<bool> duplicateCheckVisible;
};

// Services of other parts of the program, called at their steps. The
// constructor wires the reference files, the SQL folders, the templates, the
// data module's datasets and the backup; the case validation and the
// organisation choice belong to higher layers and stay empty until the
// program sets them. A revalidation step whose service is empty is left for
// a later start (its one-time flag stays set).
struct StartupHooks {
    std::function<void(int step)> importReferenceFiles;           // steps 30, 36, 41
    std::function<void()> runSqlFolders;                          // step 32
    std::function<void()> prepareReportFolders;                   // step 35
    std::function<void(const QString& flag)> rewriteTemplates;    // the template flags of step 40
    // Validation code (0 when it passes every check) of the current case of
    // the batch datasets tmpqpacient, tmpqpacmov and tmpqpacino.
    std::function<int()> validateBatchCase;
    // The organisation choice (the chooser's start mode); it may rewrite
    // Start/Lpu, or end the program by throwing.
    std::function<void()> chooseOrganisation;
    // A named dataset of the data module; null when there is none.
    std::function<Dataset*(QStringView name)> findDataset;
    // Step 46: the window opens the datasets it has set up, on the structure
    // this start brought up to date.
    std::function<void()> openWindowDatasets;
    // Rebuilds LpuFilter of the program state for
    // the working organisation (default: from the settings).
    std::function<void(const QString& workingLpu)> buildLpuFilters;
    // Backs the database up into the file; returns the reason of a failure,
    // empty on success (default: gbak).
    std::function<QString(const QString& backupPath)> backupDatabase;
    // Called after every commit of the start with the step that made it.
    std::function<void(int step)> afterCommit;
};

class DataModuleStartup {
public:
    DataModuleStartup(TDM& dm, SettingsFile& settings, const QString& programDir);
    ~DataModuleStartup();
    DataModuleStartup(const DataModuleStartup&) = delete;
    DataModuleStartup& operator=(const DataModuleStartup&) = delete;

    StartupHooks hooks;
    // The one-off corrections of step 1 (the built-in list by default).
    std::vector<CaseCorrection> corrections;
    // The backup tool used by the default backupDatabase.
    QString gbakProgram = QStringLiteral("gbak");

    // The whole start, steps 1 to 51.
    StartupResult run();
    // Steps first..last only (tests and benchmarks).
    StartupResult run(int first, int last);

    SchemaCheck& schema() { return m_schema; }

    // Where the copy before a change of structure goes: beside an embedded
    // database file, in the Backup folder of the program for a server's.
    QString upgradeBackupPath() const;

    // Seed organisations: step and code, in the order they are tried.
    static const QStringList& seedOrganisations(int step);
    static constexpr int StepCount = 51;

private:
    struct Step;
    static const std::vector<Step>& steps();

    // statements
    QSqlQuery exec(const QString& sql, const QVariantList& values = {});
    QVariant scalar(const QString& sql, const QVariantList& values = {});
    void ddl(const QString& sql);
    // Commits what was written since the last commit; nothing when nothing was.
    void commit();
    void rollback();
    const SchemaSnapshot& s() { return m_schema.get(); }

    // guards
    template <class F> void withMessage(const QString& message, F&& work);
    template <class F> void silentRollback(F&& work);
    template <class F> void silentIgnore(F&& work);
    bool upFlag(const char* flag) const;
    void setUpFlag(const char* flag, bool value);
    void message(const QString& text, MessageKind kind = MessageKind::Error);
    // Before the first change of structure of the start: the backup copy and
    // the progress display. Throws when the user declines to go on without a
    // copy.
    void beforeStructureChange();
    void resumeUpgradeProgress();

    // structure helpers
    void addColumnOfKind(int kind, const QString& table, int length, const QString& column);
    void widenColumnTo(const QString& table, const QString& column, int length);
    void addColumnSql(const QString& table, const QString& column, const QString& type);
    void addColumnsWhenNoneExists(const QString& table, const QList<QPair<QString, QString>>& columns);
    void createTable(const QString& table, const QString& columns);
    void createIndex(const QString& name, const QString& table, const QString& columns, bool silent = false);
    void accountKeyUnique();
    void createExpressionIndex(const char* name, const QString& table, const char* expression);
    void createGenerator(const QString& name, qint64 value);
    void retypeColumn(const QString& table, const QString& column, const QString& type);
    void retypeToText(const QString& table, const QString& column, int length);
    void retypeKeyColumn(const QString& table, const QString& column, int length);
    void widenText(const QString& table, const QString& column, int length, bool notNull = false);
    void alignGenerator(const QString& generator, const QString& table);
    void writeProcedure(const QString& name);
    void seedOrganisation(const QString& code, int rang, const QVariant& type1, bool throughTable);
    bool oneTimeStepDue(const char* flag);
    void revalidate(const QString& condition, const QVariantList& values, const char* flag,
                    const QString& failure);
    Dataset* dataset(const char* name);
    void hideFields(const char* section, const char* datasetName);

    // the steps
    void applyCaseCorrections();
    void checkVersionTable();
    void seedFirstOrganisations();
    void addMedicineMarkColumn();
    void addOperationNumberColumn();
    void createOperationDetailTables();
    void addMovementDepartmentColumns();
    void addCaseActualSumAndWidenColumns();
    void addFederalBankDetails();
    void widenHospitalCardDocument();
    void writeProcedures();
    void addMovementTariffColumns();
    void createOncologyTables();
    void alignListGenerators();
    void numberMovements();
    void createMedicineTable();
    void addCaseOncologyColumns();
    void createOperationListTable();
    void seedTypedOrganisations();
    void addMovementDepartmentColumn();
    void addCaseDischargeColumns();
    void seedMissingOrganisations();
    void moveOperationsToList();
    void createKsgMoneyAndMkbListTables();
    void createLookupIndexes();
    void addCaseKsgColumns();
    void fillEmptyCaseKsg();
    void addCaseAndRepresentativeColumns();
    void keyMovementsByPk();
    void importFirstReferenceFiles();
    void addThirdCompany();
    void runSqlFolders();
    void seedMoreOrganisations();
    void readDuplicateCheckMode();
    void createReportFolders();
    void importSecondReferenceFiles();
    void addBankKppColumn();
    void addAccountCommentColumn();
    void createMesUpdateTable();
    void runOneTimeSteps();
    void importLastReferenceFiles();
    void chooseOrganisationWhenAsked();
    void openWorkingOrganisation();
    void buildWorkingLpuFilters();
    void buildCaseFilter();
    void openWindowDatasets();
    void readAccountTree();
    void setCaseAndMovementColumns();
    void requestRepairRun();
    void hideReferenceFields();
    void showDuplicateCheck();

    // the one-time steps runOneTimeSteps runs, each under its flag of [Up]
    void rekeyBankDetails();
    void markOrganisation104();
    void widenInsurerAndCreateSmoIno();
    void addCaseRefusalColumn();
    void widenLicense();
    void revalidateEffect6Cases();
    void addCaseMarkColumn();
    void widenPersonColumnsAfterBackup();
    void addRegistryColumns();
    void revalidateInsurer3Cases();
    void widenOutOfRegionInsurer();
    void addCaseTransferColumns();
    void widenNameLists();
    void widenMesCodes();
    void nameCategoryLevels();
    void upTemplates(const char* flag);

    TDM& m_dm;
    SettingsFile& m_settings;
    QString m_programDir;
    SchemaCheck m_schema;
    QString m_workingLpu;  // code of the opened working organisation
    QString m_chosenLpu;   // the organisation chosen at step 42; it stands even where kv.ini cannot keep it
    StartupResult m_result;
    int m_step = 0;              // the step running
    bool m_changing = false;     // the structure is being changed in this start
    bool m_progressShown = false;
    bool m_dirty = false;        // written since the last commit
    bool m_flagsUnwritable = false;  // kv.ini refused a flag of [Up]: said once, no more tried
};

} // namespace taven
