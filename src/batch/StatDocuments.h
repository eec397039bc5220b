#pragma once
// The three statistics documents over the cases the browser shows: sums of
// movements by their bed profile, sums of cases by their discharge profile
// (both on sheets of the tariff template), and cases and bed days by the
// curation group of the discharge MES (a new workbook). They read the
// selection through a typed source and change nothing in the database.

#include "batch/Selection.h"
#include "platform/Money.h"
#include "platform/workbook/Worksheet.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>
#include <vector>

namespace taven {

class Connection;
class UserDialogs;

struct StatMovement {
    QString prof;
    QString mesl;
    QDate dateOut;
    int kdfact = 0;
    Money summa, st1, st2, st9, st10, st14;
    double ukmp = 0;
};

struct StatCase {
    QString nib;
    QString outProf;
    QString outMes;
    QDate outDate;
    std::vector<StatMovement> movements;
};

struct ProfileRow {
    QString code;
    QString name;
};

// What the documents read.
class StatCaseSource {
public:
    virtual ~StatCaseSource() = default;
    // The profile table in its own order.
    virtual QList<ProfileRow> profiles() = 0;
    // The shown cases in their order, each with its movements.
    virtual std::vector<StatCase> cases() = 0;
    // The curation group of the MES valid at the date; none when no row.
    // Throws DataError when the reading fails.
    virtual std::optional<int> curationGroup(const QString& mes, const QDate& date) = 0;
};

// The shown selection read from the database; statements prepared once.
class DbStatCaseSource : public StatCaseSource {
public:
    DbStatCaseSource(Connection& connection, BoundSql shownCases);
    QList<ProfileRow> profiles() override;
    std::vector<StatCase> cases() override;
    std::optional<int> curationGroup(const QString& mes, const QDate& date) override;

private:
    Connection& m_connection;
    BoundSql m_cases;
};

// The tables as they go to the sheets (data rows only; the template holds
// the captions). A movement or case whose profile is not in the table has no
// row; a case without movements counts with zero sums.
ValueBlock profileTable(const QList<ProfileRow>& profiles, const std::vector<StatCase>& cases);
ValueBlock dischargeProfileTable(const QList<ProfileRow>& profiles, const std::vector<StatCase>& cases);
// 8 rows by 3 columns, captions included. A case whose curation lookup fails
// is reported by its history number (failed) and left out.
ValueBlock curationTable(StatCaseSource& source, const std::vector<StatCase>& cases, QStringList* failed);

// The documents: table, workbook, "temp/t_<date>.xlsx" or "temp/k_<date>.xlsx",
// the message naming the file, and the workbook opened for the user. The
// saved path is returned.
QString sumsByProfileDocument(StatCaseSource& source, const QString& programDir, UserDialogs& dialogs);
QString sumsByDischargeProfileDocument(StatCaseSource& source, const QString& programDir, UserDialogs& dialogs);
QString curationDocument(StatCaseSource& source, const QString& programDir, UserDialogs& dialogs);

} // namespace taven
