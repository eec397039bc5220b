#pragma once
// The registry list (sheet 1) and the invoice (sheet 2) of an account's
// registry workbook, built from typed records onto a template's sheet.
// Money goes in as numbers to the cent under "0.00", dates as dates, counts
// as integers, identifiers (policy, case-history and account numbers, INN)
// as text.

#include "accounts/RegistryData.h"

#include <QString>

#include <functional>
#include <optional>

namespace taven {

class Worksheet;

// The heading lines and totals the list leaves for the sheets after it.
// Each workbook starts from an empty one.
struct RegistryHeading {
    QString insurerName;
    QString insurerLine;
    QString periodLine;
    QString lpuLine;
    Money sumTotal;
    int bedDaysTotal = 0;
    // The registry kind the invoice prints under, when the list changed it
    // (the high-tech list takes the account's type).
    std::optional<int> kind;
};

// Progress of a builder: cases done of all.
using RegistryProgress = std::function<void(int done, int total)>;

// Money as the sheets show it: to the cent, a half to the even neighbour.
Money registryMoney(Money amount);

// What every registry list's heading is made of.
struct RegistryListHeader {
    int kind = 0;           // RegistryKind
    AccountKey account;
    QString workingLpu;
    QString insurerName;
    std::optional<RegistryAccountRow> accountRow;
    std::optional<Requisites> payee;
};
RegistryListHeader readRegistryListHeader(const RegistryReader& reader, int kind);

struct RegistryListInput : RegistryListHeader {
    std::vector<RegistryCase> cases;
    ExtendedRegistryRules extended;
    Money attachedTotal;    // cases attached to AttachmentSplitLpu
    Money otherTotal;       // cases attached elsewhere
};
RegistryListInput readRegistryListInput(const RegistryReader& reader, int kind, const ExtendedRegistryRules& rules);

// Fills the list; an account without cases leaves the sheet as it is but
// still gives the heading.
RegistryHeading fillRegistryList(Worksheet& sheet, const RegistryListInput& in,
                                 const RegistryProgress& progress = {});

struct InvoiceInput {
    int kind = 0;           // RegistryKind
    int accountType = 0;    // work_status
    AccountKey account;
    QString workingLpu;
    bool split = false;     // by attachment
    std::optional<Requisites> payee;
    std::optional<Requisites> payer;
    std::vector<InvoiceOrganisation> organisations;
    AttachmentFigures attachment;
};
// The split layout: an extended organisation's account of the region's own
// insured, refusals aside.
bool invoiceSplitsByAttachment(int kind, int accountType, bool extendedLpu);
InvoiceInput readInvoiceInput(const RegistryReader& reader, int kind, const RegistryHeading& heading,
                              bool extendedLpu);

// Fills the invoice and sets heading.bedDaysTotal.
void fillInvoice(Worksheet& sheet, const InvoiceInput& in, RegistryHeading& heading);

} // namespace taven
