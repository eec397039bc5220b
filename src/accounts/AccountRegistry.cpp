/*
 * Chooses the file name of the registry workbook template. readRegistryAccount reads the account's
 * type and period end for one organisation. IsExtendedRegistryLpu looks the organisation up in a
 * comma-separated list from the settings. registryTemplateFile combines both results with the
 * registry kind.
 */
#include "accounts/AccountRegistry.h"

#include "platform/AccountKey.h"
#include "data/Sql.h"
#include "platform/IniFile.h"
#include "platform/SettingsIni.h"

#include <QSqlQuery>

namespace taven {

bool IsExtendedRegistryLpu(const QString& code, const IniFile& settings)
{
    // An empty code gives false without reading the settings.
    if (code.isEmpty())
        return false;
    const TextSetting& s = kv::SiteRulesExtendedRegistryLpus;
    const QString list = settings.readText(QString::fromUtf8(s.section), QString::fromUtf8(s.key),
                                           QString::fromUtf8(s.def));
    // Only whole items match exactly: the spaces in "a, b" are kept, so that list does not contain
    // "b".
    return list.split(QLatin1Char(',')).contains(code);
}

std::optional<RegistryAccount> readRegistryAccount(const QSqlDatabase& db, const QString& lpu,
                                                   const AccountKey& account)
{
    try {
        QSqlQuery q = sql::run(db,
                               QStringLiteral("select WORK_STATUS, PERIOD_END from ACCOUNT"
                                              " where ACCOUNT = ? and AC_DATE = ? and LPU = ?"),
                               {account.number, account.date, sql::text(lpu)});
        // No row gives nullopt, and so does a DataError; callers cannot tell the two apart.
        if (!q.next())
            return std::nullopt;
        return RegistryAccount{q.value(0).toInt(), sql::dateOf(q.value(1))};
    } catch (const DataError&) {
        return std::nullopt;
    }
}

QString registryTemplateFile(int registryKind, const std::optional<RegistryAccount>& account,
                             bool extendedRegistryLpu)
{
    // Without a row the type is 0, which takes none of the overrides below.
    const int type = account ? account->workStatus : 0;
    switch (registryKind) {
    case 1:
    case 3:
    case 7:
    case 9: {
        const char* file = extendedRegistryLpu ? RegistryTemplateSodExtended : RegistryTemplateSod;
        // Types 9, 99, 999 and 9999 take the HMP template and type 6 the SI one, whatever the
        // extended flag says.
        if (type == 9 || type == 99 || type == 999 || type == 9999)
            file = RegistryTemplateHmp;
        if (type == 6)
            file = RegistryTemplateSi;
        return QString::fromLatin1(file);
    }
    case 2:
    case 103: {
        // no row read: as a period that ended long ago
        if (!account)
            return QString::fromLatin1(RegistryTemplateSi);
        // An invalid period end counts as ending before the cut-off date.
        const bool before = !account->periodEnd.isValid() || account->periodEnd < QDate(2009, 6, 1);
        const char* file = before ? RegistryTemplateSi : RegistryTemplateInoSod;
        // Type 66 takes the INO template whichever side of the cut-off the period ends.
        if (type == 66)
            file = RegistryTemplateIno;
        return QString::fromLatin1(file);
    }
    case 1002:
    case 1003:
    case 1005:
    case 1103:
    case 1105:
        return QString::fromLatin1(RegistryTemplateRefusal);
    default:
        // Any other registry kind gives an empty name.
        return {};
    }
}

} // namespace taven
