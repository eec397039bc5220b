/*
 * Builds an account's registry workbook from a template. printRegistryWorkbook reads the account
 * row, lets layoutOf choose which template sheets and columns survive and which role fills sheets
 * 1 and 3, and hands that to buildWorkbook. buildWorkbook fills sheet 1, the invoice on sheet 2,
 * then sheet 3, in that order, passing one RegistryHeading from each sheet to the next.
 * savedOrReported writes the result and opens it. printSelectionRegistry takes its own shorter
 * path for a statistics selection: one filled sheet, no invoice.
 */
#include "accounts/RegistryWorkbook.h"

#include "accounts/OutOfRegionAnnex.h"
#include "accounts/RefusalRegistryList.h"
#include "accounts/RegistryCertificates.h"
#include "accounts/RegistryGroupedList.h"

#include "data/DataError.h"
#include "platform/UserDialogs.h"
#include "platform/Utility.h"
#include "platform/workbook/ReportTemplates.h"
#include "platform/workbook/Workbook.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <optional>
#include <tuple>
#include <vector>

namespace taven {

namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

// Picks what fills a sheet. List and RefusalList are built here; the other roles go through a
// RegistrySheetBuilder, and None leaves the sheet as the template has it.
enum class Role { None, List, RefusalList, HighTechList, Certificate, CertificateVisits, Annex, Annex2009 };

// Counts sheets after unkept template sheets are deleted, so a drop on sheet 3 of {1, 2, 4} acts
// on template sheet 4.
struct ColumnDrop {
    int sheet;   // in the final workbook
    int column;
    int count;
};

// The final workbook of a kind: which template sheets it keeps (in order),
// which template columns it drops, and what is built on sheets 1 and 3;
// the invoice is always sheet 2.
struct RegistryLayout {
    const char* prefix;
    std::vector<int> keep;
    std::vector<ColumnDrop> drops;
    Role first;
    Role third;
};

// For kinds 2 and 103, an account whose periodEnd is earlier than this keeps the older
// out-of-region layout.
const QDate OutOfRegion2009Layout{2009, 6, 1};

// Returns nullopt for a kind it doesn't know. olderOutOfRegion forces the older layout for kinds 2
// and 103 and has no effect on the others. For kind 2 ending on or after OutOfRegion2009Layout, a
// workStatus of 99 gives a high-tech list with two columns dropped from column 10 of sheet 1. Any
// other status drops column 9 and then three columns from 15.
std::optional<RegistryLayout> layoutOf(int kind, int variant, const std::optional<RegistryAccountRow>& account,
                                       bool olderOutOfRegion)
{
    switch (kind) {
    case 1:
    case 7:
    case 9:
        // Kinds 1 and 7 also get the high-tech list when the variant is 9. Sheet 3, the
        // certificate, loses two columns starting at column 6.
        return RegistryLayout{"rz_", {1, 2, 3}, {{3, 6, 2}},
                              kind == 9 || variant == 9 ? Role::HighTechList : Role::List, Role::Certificate};
    case 3: return RegistryLayout{"rf_", {1, 2, 3}, {}, Role::List, Role::Certificate};
    case 1002:
    case 1103: {
        // An account of type 3 or 5 under these kinds lists its cases with
        // the contract, the treating organisation and the UKMP instead.
        const bool refusals = account && (account->workStatus == 3 || account->workStatus == 5);
        // Keeps template sheet 4 as the final sheet 3, skipping template sheet 3.
        return RegistryLayout{"ri_", {1, 2, 4}, {}, refusals ? Role::RefusalList : Role::List, Role::Annex};
    }
    case 1003: return RegistryLayout{"rf_", {1, 2, 3}, {}, Role::List, Role::CertificateVisits};
    case 1005:
    case 1105: return RegistryLayout{"rz_", {1, 2, 3}, {{3, 6, 2}}, Role::List, Role::CertificateVisits};
    case 2:
    case 103: {
        // A missing account or an invalid periodEnd also selects the older layout, so the
        // dereferences below only run when an account row exists.
        const bool older = olderOutOfRegion || !account || !account->periodEnd.isValid() ||
                           account->periodEnd < OutOfRegion2009Layout;
        if (older)
            return RegistryLayout{"ri_", {1, 2, 4}, {}, Role::List, Role::Annex};
        if (account->workStatus == 99)
            return RegistryLayout{"ri_", {1, 2, 3}, {{1, 10, 2}}, Role::HighTechList, Role::Annex2009};
        return RegistryLayout{"ri_", {1, 2, 3}, {{1, 9, 1}, {1, 15, 3}}, Role::List, Role::Annex2009};
    }
    default: return std::nullopt;
    }
}

// Any role without a builder, including List and RefusalList, yields the static empty builder. It
// tests false in buildWorkbook's conditions, so that sheet is left untouched.
const RegistrySheetBuilder& builderOf(const RegistrySheetBuilders& b, Role role)
{
    static const RegistrySheetBuilder none;
    switch (role) {
    case Role::HighTechList: return b.highTechList;
    case Role::Certificate: return b.certificate;
    case Role::CertificateVisits: return b.certificateVisits;
    case Role::Annex: return b.outOfRegionAnnex;
    case Role::Annex2009: return b.outOfRegionAnnex2009;
    default: return none;
    }
}

// Opens the template and builds the whole workbook in memory; throws
// WorkbookError or DataError.
Workbook buildWorkbook(const RegistryReader& reader, const RegistryPrint& print, const RegistryLayout& layout,
                       const RegistrySheetBuilders& builders)
{
    Workbook book = openReportTemplate(print.templatePath);
    // Every layout from layoutOf has a non-empty keep list, so max_element always points at an
    // element.
    const int needed = *std::ranges::max_element(layout.keep);
    if (book.sheetCount() < needed)
        throw WorkbookError(u("В шаблоне реестра ") + QFileInfo(print.templatePath).fileName() + u(" листов ") +
                            QString::number(book.sheetCount()) + u(", нужно не меньше ") + QString::number(needed));
    // Deletes from the highest index down so a deletion never shifts a sheet still to be checked.
    // With keep {1, 2, 4} on a five-sheet template, sheets 5 and 3 go and template sheet 4 becomes
    // sheet 3.
    for (int k = book.sheetCount(); k >= 1; --k)
        if (std::ranges::find(layout.keep, k) == layout.keep.end())
            book.deleteSheet(k);
    // Runs after the sheet deletions, so d.sheet is an index in the final workbook.
    for (const ColumnDrop& d : layout.drops)
        book.sheet(d.sheet).deleteColumns(d.column, d.count);

    // Each workbook starts from an empty heading.
    RegistryHeading heading;
    // The list returns a fresh heading. The refusal list and the builders write into the heading
    // in place.
    if (layout.first == Role::List) {
        heading = fillRegistryList(book.sheet(1), readRegistryListInput(reader, print.kind, print.rules),
                                   print.progress);
    } else if (layout.first == Role::RefusalList) {
        fillRefusalRegistryList(book.sheet(1), readRefusalListInput(reader, print.kind), heading);
    } else if (const RegistrySheetBuilder& b = builderOf(builders, layout.first)) {
        b(book.sheet(1), reader, heading);
    }
    // The high-tech list prints the invoice under the account's type.
    const int invoiceKind = heading.kind.value_or(print.kind);
    // The invoice reads the totals the list left in the heading and sets bedDaysTotal. The sheet-3
    // builder therefore sees the heading as the list and the invoice both left it.
    fillInvoice(book.sheet(2), readInvoiceInput(reader, invoiceKind, heading, print.rules.extended), heading);
    // An empty builder for the third role leaves sheet 3 as the template has it.
    if (const RegistrySheetBuilder& b = builderOf(builders, layout.third))
        b(book.sheet(3), reader, heading);
    book.setActiveSheet(1);
    return book;
}

AnnexInput annexInput(const RegistryReader& reader, const RegistryHeading& heading, bool byHistoryNumber)
{
    return {reader.scope().account, heading.lpuLine, heading.periodLine, reader.payee(),
            readAnnexCases(reader, byHistoryNumber)};
}

// Creates the folder, then saves. A failure is reported and gives an empty path. If the saved book
// can't be opened for the user, the user is only told where it was saved and the path is still
// returned. Package builds skip opening altogether.
QString savedOrReported(UserDialogs& dialogs, const Workbook& book, const QString& folder, const QString& name,
                        bool forPackage)
{
    const QString path = QDir(folder).filePath(name);
    try {
        QDir().mkpath(folder);
        book.save(path);
    } catch (const std::runtime_error& e) {
        reportRegistryFailure(dialogs, e);
        return {};
    }
    if (!forPackage && !dialogs.openDocument(path))
        dialogs.message(u("Книгу не удалось открыть. Она сохранена в файле ") + QDir::toNativeSeparators(path),
                        MessageKind::Information);
    return path;
}

} // namespace

// Each lambda captures the options by value, so the returned builders don't depend on the caller's
// options object. Only the bed-day certificate uses the variant, passing true when it is 6.
RegistrySheetBuilders standardRegistrySheetBuilders(const RegistryBuildOptions& o)
{
    RegistrySheetBuilders b;
    b.highTechList = [o](Worksheet& sheet, const RegistryReader& reader, RegistryHeading& heading) {
        heading = fillHighTechRegistryList(sheet, readHighTechListInput(reader, 0, o.byHistoryNumber), o.blockSize,
                                           o.progress);
    };
    b.certificate = [o](Worksheet& sheet, const RegistryReader& reader, RegistryHeading& heading) {
        fillRegistryCertificate(sheet, readCertificateGroups(reader, CertificateKind::BedDays), heading,
                                CertificateKind::BedDays, o.variant == 6, o.progress);
    };
    b.certificateVisits = [o](Worksheet& sheet, const RegistryReader& reader, RegistryHeading& heading) {
        fillRegistryCertificate(sheet, readCertificateGroups(reader, CertificateKind::Visits), heading,
                                CertificateKind::Visits, false, o.progress);
    };
    b.outOfRegionAnnex = [o](Worksheet& sheet, const RegistryReader& reader, RegistryHeading& heading) {
        fillOutOfRegionAnnex(sheet, annexInput(reader, heading, o.byHistoryNumber), AnnexLayout::Before2009,
                             o.progress);
    };
    b.outOfRegionAnnex2009 = [o](Worksheet& sheet, const RegistryReader& reader, RegistryHeading& heading) {
        fillOutOfRegionAnnex(sheet, annexInput(reader, heading, o.byHistoryNumber), AnnexLayout::From2009,
                             o.progress);
    };
    return b;
}

void reportRegistryFailure(UserDialogs& dialogs, const std::runtime_error& failure)
{
    dialogs.message(u("Ошибка при формировании реестра: ") + QString::fromUtf8(failure.what()), MessageKind::Error);
}

// Account number 15 with prefix "rz_" gives "rz_15_" + the account date + "_" + today + ".xlsx".
QString registryFileName(const QString& prefix, const AccountKey& account, const QDate& today)
{
    return prefix + QString::number(account.number) + QLatin1Char('_') + DateWithoutDots(account.date) +
           QLatin1Char('_') + DateWithoutDots(today) + QStringLiteral(".xlsx");
}

// The glob fixes this account's number and date and leaves today's part open. Files from any day
// under all three prefixes go, while another account's number or date doesn't match.
void removeEarlierRegistryFiles(const QString& folder, const AccountKey& account)
{
    const QString own = QString::number(account.number) + QLatin1Char('_') + DateWithoutDots(account.date) +
                        QStringLiteral("_*.xlsx");
    QDir dir(folder);
    for (const char* prefix : {"rz_", "ri_", "rf_"})
        for (const QString& name : dir.entryList({QString::fromLatin1(prefix) + own}, QDir::Files))
            QFile::remove(dir.filePath(name));
}

QString printRegistryWorkbook(const QSqlDatabase& db, UserDialogs& dialogs, const RegistryPrint& print,
                              const RegistrySheetBuilders& builders)
{
    const RegistryReader reader(db, print.scope);
    std::optional<RegistryAccountRow> account;
    std::optional<RegistryLayout> layout;
    // Only a DataError while reading the account is caught here. It is reported and nothing is
    // saved.
    try {
        account = reader.account();
        layout = layoutOf(print.kind, print.variant, account, false);
    } catch (const DataError& e) {
        reportRegistryFailure(dialogs, e);
        return {};
    }
    // A kind without a layout warns the user and saves nothing.
    if (!layout) {
        dialogs.message(u("Реестр не сформирован: для вида реестра ") + QString::number(print.kind) +
                            u(" нет описания книги."),
                        MessageKind::Warning);
        return {};
    }

    std::optional<Workbook> book;
    try {
        book.emplace(buildWorkbook(reader, print, *layout, builders));
    } catch (const std::runtime_error& e) {
        // The first failure is reported before any retry, so a retried build can show the user two
        // error messages.
        reportRegistryFailure(dialogs, e);
        // The out-of-region registry falls back to its older layout, built
        // anew from the template.
        if (layout->third != Role::Annex2009)
            return {};
        // With olderOutOfRegion set, layoutOf always returns the older layout for these kinds, and
        // the retry builds from the template file afresh.
        const auto older = layoutOf(print.kind, print.variant, account, true);
        try {
            book.emplace(buildWorkbook(reader, print, *older, builders));
        } catch (const std::runtime_error& again) {
            reportRegistryFailure(dialogs, again);
            return {};
        }
    }

    // The name takes its prefix from the first layout. Both out-of-region layouts use "ri_", so a
    // retried book gets the same name.
    return savedOrReported(dialogs, *book, print.folder,
                           registryFileName(QString::fromLatin1(layout->prefix), print.scope.account, print.today),
                           print.forPackage);
}

QString printSelectionRegistry(const QSqlDatabase& db, UserDialogs& dialogs, const RegistryPrint& print,
                               const std::vector<CaseKey>& cases, SelectionRegistry which, int blockSize)
{
    const RegistryReader reader(db, print.scope);
    std::optional<Workbook> book;
    try {
        book.emplace(openReportTemplate(print.templatePath));
        // The list path keeps the first three template sheets but fills only sheet 1. The invoice
        // and the certificate sheets stay as the template has them.
        if (which == SelectionRegistry::List) {
            // The template's first three sheets stay, the list on the first.
            while (book->sheetCount() > 3)
                book->deleteSheet(book->sheetCount());
            // The account's heading input is read first, then its cases are replaced by the
            // selected ones. The attachment totals are recomputed only under extended rules;
            // otherwise the totals read with the input stay.
            RegistryListInput in = readRegistryListInput(reader, print.kind, print.rules);
            in.cases = reader.casesOf(cases);
            if (print.rules.extended)
                std::tie(in.attachedTotal, in.otherTotal) = attachmentSums(in.cases, print.rules.attachmentLpus);
            // The heading returned by the list is not used, since no invoice follows.
            fillRegistryList(book->sheet(1), in, print.progress);
        } else {
            fillBedDayTariffRegistry(book->sheet(1), readBedDayTariffInput(reader, print.kind, cases), blockSize,
                                     print.progress);
        }
        book->setActiveSheet(1);
    } catch (const std::runtime_error& e) {
        reportRegistryFailure(dialogs, e);
        return {};
    }
    // The name carries only today's date, so two selections saved in one folder on the same day
    // share a file name.
    return savedOrReported(dialogs, *book, print.folder,
                           QStringLiteral("rz_") + DateWithoutDots(print.today) + QStringLiteral(".xlsx"),
                           print.forPackage);
}

} // namespace taven
