#include "card/CaseRoutines.h"

#include "data/Sql.h"
#include "data/DM.h"
#include "data/Dataset.h"
#include "data/TDMDatasets.h"
#include "platform/ProgramState.h"

#include <stdexcept>

namespace taven {

CaseDatasets cardCaseDatasets(TDMDatasets& sets) { return {sets.qPacient, sets.qpacmov, sets.qpacino}; }

CaseDatasets batchCaseDatasets(TDMDatasets& sets) { return {sets.tmpqpacient, sets.tmpqpacmov, sets.tmpqpacino}; }

ValidationSettings ValidationSettings::current()
{
    ValidationSettings s;
    s.duplicateCheckMode = state().DuplicateCheckMode;
    try {
        const SettingsFile& ini = settingsIni();
        s.lpuDirectRefused = ini.read(kv::SiteLpuDirectRefused).trimmed();
        for (const QString& code : ini.read(kv::SiteLpuDirectRefused6).split(QLatin1Char(',')))
            if (!code.trimmed().isEmpty())
                s.lpuDirectRefused6 << code.trimmed();
    } catch (const std::logic_error&) {
        // no settings file in this run: no site organisations
    }
    return s;
}

CaseRoutines::CaseRoutines(TDM& dm, UserDialogs& dialogs) : m_dm(dm), m_dialogs(dialogs) {}

CaseRoutines::CaseRoutines(TDM& dm, UserDialogs& dialogs, ValidationSettings settings)
    : m_dm(dm), m_dialogs(dialogs), m_settings(std::move(settings))
{
}

bool CaseRoutines::CodeInTable(const char* table, const char* column, int value)
{
    try {
        const QString sql = QStringLiteral("select first 1 1 from %1 where %2 = ?")
                                .arg(QString::fromLatin1(table), QString::fromLatin1(column));
        return sql::run(m_dm.database(), sql, {value}).next();
    } catch (const std::exception&) {
        return false;
    }
}

bool CaseRoutines::StrCodeInTable(const char* table, const char* column, const QString& value)
{
    try {
        const QString sql = QStringLiteral("select first 1 1 from %1 where %2 = ?")
                                .arg(QString::fromLatin1(table), QString::fromLatin1(column));
        return sql::run(m_dm.database(), sql, {value}).next();
    } catch (const std::exception&) {
        return false;
    }
}

bool CaseRoutines::FieldIsBlank(const Dataset& ds, const QString& field)
{
    try {
        const QVariant v = ds.value(field);
        return v.isNull() || v.toString().trimmed().isEmpty();
    } catch (const std::exception&) {
        return true;
    }
}

bool CaseRoutines::FieldIsNull(const Dataset& ds, const QString& field)
{
    try {
        return ds.value(field).isNull();
    } catch (const std::exception&) {
        return true;
    }
}

}  // namespace taven
