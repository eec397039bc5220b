#pragma once
// The case routines: validation, bed-day count and summary columns of one
// stored case. The card's save, the batch runs, the imports and the one-time
// upgrade steps all call them, each with its own datasets (the card's
// qPacient/qpacmov/qpacino, the batch twins tmpqpacient/tmpqpacmov/tmpqpacino,
// or an import's own queries). They run headless; the one message validation
// shows goes through UserDialogs, so a batch run can log it.
//
// Every routine reads the case's stored rows, so the caller posts the case,
// its movements and its out-of-region row first.

#include "platform/SettingsIni.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace taven {

class Dataset;
class TDM;
class TDMDatasets;
class UserDialogs;

// The datasets one case is read from: the case row (current row of
// `pacient`), its movements (`pacmov`, a detail of the case dataset) and its
// out-of-region row (current row of `pacino`, which may be empty).
struct CaseDatasets {
    Dataset& pacient;
    Dataset& pacmov;
    Dataset& pacino;
};

// The card's datasets and the batch twins of the data module.
CaseDatasets cardCaseDatasets(TDMDatasets& sets);
CaseDatasets batchCaseDatasets(TDMDatasets& sets);

namespace kv {
// [Site]: organisations whose referrals are refused (compared with
// PACIENT.LPU_DIRECT); the second is a comma-separated list.
inline constexpr TextSetting SiteLpuDirectRefused{Site, "LpuDirectRefused", ""};
inline constexpr TextSetting SiteLpuDirectRefused6{Site, "LpuDirectRefused6", ""};
}  // namespace kv

// The values validation reads besides the case.
struct ValidationSettings {
    QString lpuDirectRefused;        // one organisation code; empty: none
    QStringList lpuDirectRefused6;   // organisation codes
    int duplicateCheckMode = 1;      // 0 by admission year, 1 by discharge year, other: no check

    // From section Site of kv.ini (empty when no settings file is open) and
    // the program's DuplicateCheckMode.
    static ValidationSettings current();
};

// Validation codes with a meaning of their own besides the failed checks.
inline constexpr int kCaseValid = 0;
inline constexpr int kCodeBadMovementDates = 26;
inline constexpr int kCodeImportedUnchecked = 500;
inline constexpr int kCodeBedDaysFailed = 501;

// Shown when the case-history number holds a character it may not hold,
// followed by that number.
inline constexpr const char* kBadNibMessage = "ошибачная история (не допустимый символ) ";

// True when every character of the case-history number is allowed: + - . /
// digits, Latin letters, \ _ | and the Cyrillic letters А..я (not Ё, ё).
bool nibCharactersAllowed(const QString& nib);

// Bed-day count of one movement of a per-movement profile (31, 110, 111).
bool isPerMovementProfile(const QString& prof);
int perMovementCount(int dayDifference, bool olderRegime);

// Per-movement profiles sharing days: given the admission and discharge
// dates of those movements in walk order and their counts, the KDFACT each
// one keeps (a movement superseded by the next same-day stay gets 0).
struct MovementDates {
    QDate in;
    QDate out;
};
QList<int> perMovementDays(const QList<MovementDates>& movements, const QList<int>& counts);

// True when discharges up to this date count both the admission and the
// discharge day (the older regime); a null date counts as the earliest.
bool olderBedDayRegime(const QDate& outDate);

class CaseRoutines {
public:
    // Validation reads ValidationSettings::current() at each call ...
    CaseRoutines(TDM& dm, UserDialogs& dialogs);
    // ... or always these.
    CaseRoutines(TDM& dm, UserDialogs& dialogs, ValidationSettings settings);

    // Code of the first failed check, 0 when the case passes. Writes
    // nothing; walks the movement dataset to its end.
    int ValidateCase(const CaseDatasets& c);

    // Recomputes KDFACT of every movement of the case on the case row of
    // `pacient` (and, discharges up to 31.01.2005, OPER of the summed
    // profiles). Each changed movement is posted; nothing is committed. The
    // movement dataset is reopened, so a pending change of it is lost.
    void CalcBedDays(Dataset& pacient, Dataset& pacmov);

    // OUT_DATE, OUT_PROF, OUT_MES, OUT_MKB, OUT_KDFACT and IN_DATE of the
    // case row (in edit or insert mode) from its stored movements; no post.
    void FillCaseSummary(Dataset& pacient);
    // VMP: "99" when a stored movement is a high-tech one, else empty; the
    // row is in edit or insert mode; no post.
    void CalcVmpFlag(Dataset& pacient);
    // PRIZ_ZNO from the stored diagnoses and suspicion referrals; puts the
    // row into edit mode when needed and posts it.
    void CalcPrizZno(Dataset& pacient);

    // Field tests. The table and column are constants of the code; the value
    // is bound. A failing look-up answers false.
    bool CodeInTable(const char* table, const char* column, int value);
    bool StrCodeInTable(const char* table, const char* column, const QString& value);
    // True when the field is null (or only blanks), or cannot be read.
    static bool FieldIsBlank(const Dataset& ds, const QString& field);
    static bool FieldIsNull(const Dataset& ds, const QString& field);

private:
    TDM& m_dm;
    UserDialogs& m_dialogs;
    std::optional<ValidationSettings> m_settings;
};

}  // namespace taven
