#pragma once
// The program-wide values: the service command of the batch dialog, the
// selected account, the registry kind, the case-list filters, the settings
// object and a few flags. Forms do not talk through it: an opener takes its
// form's mode and hands back its pick. One instance for the run, reached
// through state(); only the UI thread touches it, so there is no locking.

#include "platform/AccountKey.h"

#include <QDate>
#include <QString>

#include <cstdint>
#include <memory>

namespace taven {

class SettingsFile;

struct ProgramState {
    ProgramState();
    ~ProgramState();
    ProgramState(const ProgramState&) = delete;
    ProgramState& operator=(const ProgramState&) = delete;
    ProgramState& operator=(ProgramState&&) noexcept;

    // Command carrier.
    // The service command the batch dialog last opened with. Runs carry
    // their own; only the account recalculation reads this one, to price
    // the cases before 2014 as the old MES engines did.
    std::int32_t LastServiceCommand = 0;

    // Settings, folders and filters.
    std::unique_ptr<SettingsFile> SettingsIni;  // kv.ini; see settingsIni()/openSettingsIni()
    QString ProgramDir;               // program folder with a trailing "/"
    bool ShowSubLpu = false;          // case list shows the included organisations too
    bool ValidMesOnly = true;         // MES tariff list shows only tariffs valid today
    QString PacientFilter;            // organisation condition of the case list
    QString LpuFilter;                // "(lpu='001' or lpu='002')"
    QString PacientListSql = QStringLiteral(" ");  // current case list SQL without its ordering
    double DefaultUkmp = 1.0;
    bool DefaultUkmpOn = false;
    bool SortAllRecords = false;

    // Account and registry selection.
    AccountKey CurrentAccount;              // a null date: none
    std::int16_t RegistryKind = 0;
    std::int16_t RegistryVariant = 0;
    QString RegistrySortField;              // "p.sur_name" or "p.nib"
    QString RegistryTemplatePath;
    // What the last payer package's archive was named by; the older
    // package form names its archives by them too.
    std::int32_t PackageCode = 0;
    qint64 PackageInsurerId = 0;

    // Case-card and batch flags.
    bool CaseIsNew = false;
    bool PersonLookupDone = false;
    int AllowAccountEdit = 0;               // 0 or 1, never stored
    std::int16_t DuplicateCheckMode = 1;    // povtor: 0 admission date, 1 discharge date, 2 none
    bool BatchRunning = false;
};

// The one instance.
ProgramState& state();

// Puts every value of the one instance back as at program start (the
// settings object closed). Tests call it before each test.
void resetState();

// The folder of the running program with a trailing "/".
QString programFolderOfExecutable();

} // namespace taven
