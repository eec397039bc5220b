#pragma once
// The account types (ACCOUNT.work_status) and the registry kinds, variants
// and package codes the payer package gives an account by its caption. The
// two code spaces are never compared with each other: 1003 is the out-of-
// region refusal as a type and the emergency refusal as a kind.

#include <QString>

#include <cstdint>
#include <optional>
#include <span>

namespace taven {

enum class PayerGroup { Insured, OutOfRegion, Emergency };

struct AccountTypeRow {
    int code;              // work_status
    const char* caption;   // as the account lists show it
    PayerGroup group;
    bool formed;           // account formation still creates this type
};

struct RegistryKindRow {
    const char* caption;   // the account's caption in the package list
    std::int16_t kind;     // RegistryKind
    std::int16_t variant;  // RegistryVariant
    int packageCode;       // PackageCode
};


// Null for a type the table does not know.
const AccountTypeRow* accountType(int workStatus);
// By the package list's caption; null for a caption without a kind (types 1 and 2).
const RegistryKindRow* registryKindOfCaption(const QString& caption);

// True for the types of the region's own insured.
bool isInsuredAccountType(int workStatus);

// The formation page's list of account types: thirteen entries in a fixed
// order, each turned into the work_status of the accounts it forms.
struct FormationTypeEntry {
    const char* text;
    int code;  // work_status
};
inline constexpr int FormationTypeCount = 13;

// The text of an entry as the command that opened the page shows it: the
// out-of-region commands (3, 103, 1003, 1103) read entry 9 with one more ")".
QString formationTypeText(int entry, int actionCode);
// The work_status of an entry; nullopt outside the list.
std::optional<int> formationTypeCode(int entry);
// The entry a formation command opens the list on; nullopt when the command
// keeps the entry shown (9, 99, 999, 9999 and the codes without a choice).
std::optional<int> formationInitialEntry(int actionCode);
// Whether the command presets the regional fund as the insurer (else the
// insurer of the last formation).
bool formationPresetsRegionalFund(int actionCode);

} // namespace taven
