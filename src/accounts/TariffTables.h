#pragma once
// Reference tables for the profiles a user ticks: the MES tariffs of each
// profile with their cost articles ("t_" workbook), or the cost of one bed
// day of each profile by curation group ("p_" workbook).

#include "platform/Money.h"

#include <QDate>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace taven {

class UserDialogs;
class Worksheet;

enum class TariffTable { MesTariffs, BedDayCost };
enum class TariffDateRule { ValidOn, BeginningOn }; // MES valid on the date, or beginning on it

struct TariffOrganisation {
    QString lpu;
    QString shortName;
    int level = 0;      // LPU_RANG
    double kSt10 = 0;   // K_ST10
};
// LPU_ALL of the code; throws DataError.
TariffOrganisation readTariffOrganisation(const QSqlDatabase& db, const QString& lpu);

struct TariffMes {
    QString mes, name, mkb;
    int standard = 0;   // std, days
    int curationGroup = 0;
    Money st1, st2, st9, st10, st14;
};

// Groups of the organisation for articles 1, 2 (5 when it has none) and 16.
struct TariffGroups {
    int st1 = 5, st2 = 5, st16 = 0;
};

// Everything read at one date.
class TariffReader {
public:
    TariffReader(const QSqlDatabase& db, const TariffOrganisation& org, QDate date, TariffDateRule rule);
    TariffGroups groups() const;
    std::optional<QString> profileCode(const QString& name) const;
    // At the organisation's level, 5 or 6, ordered by code.
    std::vector<TariffMes> mesOfProfile(const QString& prof) const;
    // The first at the organisation's own level.
    std::optional<TariffMes> firstMesAtLevel(const QString& prof) const;
    // A profile's daily rate of an article and group, to the cent; 0 without one.
    Money dailyRate(const QString& prof, int article, int group) const;
    // Maintenance of one bed day for the group; 0 without one.
    Money maintenanceNorm(int group) const;

    const TariffOrganisation& organisation() const { return m_org; }
    QDate date() const { return m_date; }

private:
    QString dateCondition(const char* begin, const char* end) const;
    // The profile's MES at the levels and in the order given (constants).
    QSqlQuery mes(const QString& prof, const char* levels, const char* order) const;
    QSqlDatabase m_db;
    TariffOrganisation m_org;
    QDate m_date;
    TariffDateRule m_rule;
};

// The MES table of one profile at `row` (its heading is copied from the
// first table's for every further one); the row after it. Nothing for a
// profile unknown or without MES.
int putMesTariffTable(Worksheet& sheet, int row, int& tables, const QString& profileName, const TariffReader& r);
// The five curation-group rows of one profile at `row`; the row after it.
int putBedDayCostBlock(Worksheet& sheet, int row, const QString& profileName, const TariffReader& r);

struct TariffRequest {
    TariffTable table = TariffTable::MesTariffs;
    TariffDateRule rule = TariffDateRule::ValidOn;
    QDate date;
    QStringList profiles;   // ticked, in list order
    QString templatePath;   // tarifs
    QString folder;         // temp
    QDate today = QDate::currentDate();
    std::function<void(int done, int total)> progress;
};
// Builds, saves, tells the user the file's name and opens it; a profile that
// fails is named in a message and skipped. The path, or empty.
QString buildTariffWorkbook(const QSqlDatabase& db, UserDialogs& dialogs, const TariffOrganisation& org,
                            const TariffRequest& request);

} // namespace taven
