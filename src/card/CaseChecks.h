#pragma once
// Validation of a stored case as a table of named checks: each entry has its
// code (what PACIENT.DIRECT stores), its name and its test over the typed
// case. validate() runs them in table order and answers the first that fails.
//
//   SqlCaseSource source(db);                                  // one per run
//   const ValidationCase c = loadValidationCase(source, key);
//   const ValidationOutcome r = validate(c, source, ValidationSettings::current());
//   if (r.check) log(r.check->name);
//
// The movement checks run movement by movement in admission order; after the
// first movement has passed them, the case checks of the walk (coupon of a
// high-tech case, disease kind of a refusal) run once.

#include "card/CaseSource.h"
#include "platform/SettingsIni.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <span>
#include <vector>

namespace taven {

namespace kv {
// [Site]: organisations whose referrals are refused (compared with
// PACIENT.LPU_DIRECT); the second is a comma-separated list. A key set empty
// refuses nothing.
inline constexpr TextSetting SiteLpuDirectRefused{Site, "LpuDirectRefused", "033"};
inline constexpr TextSetting SiteLpuDirectRefused6{Site, "LpuDirectRefused6",
                                                   "229,232,258,712,210,209,107,224,226"};
}  // namespace kv

// The values validation reads besides the case.
struct ValidationSettings {
    QString lpuDirectRefused;        // one organisation code; empty: none
    QStringList lpuDirectRefused6;   // organisation codes
    int duplicateCheckMode = 1;      // 0 by admission year, 1 by discharge year, other: no check

    // From section Site of kv.ini (the shipped values when no settings file
    // is open or a key is missing) and the program's DuplicateCheckMode.
    static ValidationSettings current();
};

// Validation codes with a meaning of their own besides the failed checks.
inline constexpr int kCaseValid = 0;
inline constexpr int kCodeBadMovementDates = 26;
inline constexpr int kCodeImportedUnchecked = 500;
inline constexpr int kCodeBedDaysFailed = 501;
inline constexpr int kCodeBedDaysRecountFailed = 502;  // 501 whose recount after an import failed again

// Shown when the case-history number holds a character it may not hold,
// followed by that number.
inline constexpr const char* kBadNibMessage = "ошибачная история (не допустимый символ) ";

// True when every character of the case-history number is allowed: + - . /
// digits, Latin letters, \ _ | and the Cyrillic letters А..я (not Ё, ё).
bool nibCharactersAllowed(const QString& nib);

// One stored case as the checks see it.
struct ValidationCase {
    CaseRecord record;
    std::vector<CaseMovement> movements;        // by admission, discharge, key
    std::optional<CaseOutOfRegion> outOfRegion;
    std::vector<QDate> operationDates;          // read under the rules of 2020 only
};

// Reads the case through the source; DataError when there is no such case.
ValidationCase loadValidationCase(CaseSource& source, const CaseKey& key);

// What a check is asked about.
struct CheckContext {
    const ValidationCase& c;
    CaseSource& source;                 // reference look-ups, other cases
    const ValidationSettings& settings;
    std::size_t movement = 0;           // of c.movements, for a movement check

    const CaseRecord& record() const { return c.record; }
    const CaseMovement& current() const { return c.movements.at(movement); }
};

enum class CheckScope {
    Case,                // once
    EachMovement,        // for every movement in turn
    AfterFirstMovement,  // once, when the first movement has passed its checks
};

struct CaseCheck {
    int code;
    const char* name;
    CheckScope scope;
    bool (*fails)(const CheckContext&);
    // What the user is told when this check fails; null: nothing.
    QString (*message)(const ValidationCase&) = nullptr;
};

// Every check, in the order validation runs them.
std::span<const CaseCheck> caseChecks();

struct ValidationOutcome {
    int code = kCaseValid;
    const CaseCheck* check = nullptr;   // the check that failed
};

// The first check that fails, or code 0. Writes nothing.
ValidationOutcome validate(const ValidationCase& c, CaseSource& source, const ValidationSettings& settings);

}  // namespace taven
