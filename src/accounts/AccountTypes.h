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

std::span<const AccountTypeRow> accountTypes();
std::span<const RegistryKindRow> registryKinds();

// Null for a type the table does not know.
const AccountTypeRow* accountType(int workStatus);
// By the package list's caption; null for a caption without a kind (types 1 and 2).
const RegistryKindRow* registryKindOfCaption(const QString& caption);

// True for the types of the region's own insured.
bool isInsuredAccountType(int workStatus);

} // namespace taven
