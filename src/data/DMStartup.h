#pragma once
// Routines of the data module that change the structure or stored data of a
// database when the program starts: column probes and changes, the version
// table with its document-type migrations, and the one-off corrections of
// listed cases. Each works on the run's one transaction.

#include "platform/CaseKey.h"
#include "platform/Money.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace taven {

class TDM;
class SchemaCheck;
class IniFile;

// ---- columns ---------------------------------------------------------------

// True when the table has the column (names in any letter case); false when
// it has not or the system tables cannot be read.
bool FieldExists(TDM& dm, const QString& table, const QString& column);
// The same with the names exactly as the catalogue stores them (upper case):
// a lower-case name is not found.
bool CatalogueHasColumn(const QSqlDatabase& db, const QString& table, const QString& column);

enum class ColumnKind { Text = 1, Integer = 2, Date = 3 };

// Adds the column when it is missing: kind 1 VARCHAR(length) in WIN1251,
// 2 INTEGER, 3 DATE; any other kind does nothing. Commits when it added.
// Throws DataError when the statement fails.
void AddColumn(TDM& dm, int kind, const QString& table, int length, const QString& column);

// Gives an existing text column the width `length` in place (ALTER ... TYPE,
// one statement: the stored values stay as they are) and commits. Nothing
// happens when the column is missing, already that wide or wider: a column
// is never narrowed. Throws DataError when the statement fails.
void WidenColumn(TDM& dm, const QString& table, const QString& column, int length);

// The same three on a structure snapshot shared by a run of steps (the
// snapshot is invalidated after a change).
void addColumn(TDM& dm, SchemaCheck& schema, int kind, const QString& table, int length, const QString& column);
void widenColumn(TDM& dm, SchemaCheck& schema, const QString& table, const QString& column, int length);

// ---- version table ----------------------------------------------------------

inline constexpr const char* VersionTable = "VERSION_TAVEN";

// PACIENT.PASPORTTYPE of a case discharged (OUT_DATE) on or after this day
// holds the federal list of identity documents, DOCTYPEFED; of an earlier
// case, the old local list. The migrations recode the cases from this day.
inline const QDate FederalDocumentListFrom{2022, 1, 1};

// Creates VERSION_TAVEN when missing and runs every document-type migration
// above the recorded version, each recorded with its row; afterCommit (when
// set) is called after each of its commits. tableExists: the caller has
// seen the table in the structure it read, so it is not looked up again.
// Throws DataError.
void CheckVersionTable(TDM& dm, const std::function<void()>& afterCommit = {}, bool tableExists = false);

// ---- one-off corrections ------------------------------------------------------

// Which movements of a case get fixed amounts.
enum class MovementChoice { All, ByAdmissionDate, ByDischargeDate };

struct MovementAmounts {
    MovementChoice choice = MovementChoice::All;
    QDate date;  // admission or discharge date of the movement
    Money st1, st2, summa;
};

struct ManualKsgSplit {
    QString ksg1;
    QString ksg2;  // may be empty
    Money st41, st42, st43;
};

// One entry of the correction list. A case entry finds the case by its
// organisation, history number (exactly, or as a LIKE pattern), account
// number and account date (exactly); an account entry sets the account type
// of one account.
struct CaseCorrection {
    QString id;              // unique, names the entry in the record of applied entries
    int lpu = 0;             // organisation code as a number
    int account = 0;
    QDate accountDate;

    // Case entry.
    QString nib;
    bool nibIsPattern = false;
    std::optional<ManualKsgSplit> split;
    std::vector<MovementAmounts> movements;
    std::optional<Money> caseTotal;

    // Account entry.
    std::optional<int> workStatus;

    bool isAccountEntry() const { return workStatus.has_value(); }
};

// The list the program carries: empty.
const std::vector<CaseCorrection>& builtinCaseCorrections();

// Section of kv.ini that records the applied entries (key: entry id).
inline constexpr const char* CorrectionsSection = "Corrections";

// Applies the entries of the working organisation (Start/Lpu read as an
// integer; none when it is missing or not a number) that are not recorded as
// applied yet. An applied entry is recorded in `record` and logged in the
// update log of the program folder; an entry whose case is not found is
// neither, so that it is looked for again at the next start. A failing split
// shows "Ошибка расчёта КСГ" and the pass goes on; other failures throw
// DataError. Returns the ids applied.
QStringList ApplyCaseCorrections(TDM& dm, const std::vector<CaseCorrection>& list, const QString& workingLpu,
                                 IniFile& record, const QString& programDir);

// Replaces the money of a case by the given split: its KSG_MONEY rows become
// the three articles 41, 42 and 43, every money column of its movements 0,
// its SUMMA the sum, KSG and KSG2 the codes; commits. Throws DataError.
void SetManualKsgCost(TDM& dm, const CaseKey& key, Money st41, Money st42, Money st43, const QString& ksg1,
                      const QString& ksg2);

} // namespace taven
