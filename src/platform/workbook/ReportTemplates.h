#pragma once
// The report templates the program carries inside itself and writes into the
// `reports` folder of the program folder. Reports always open the file in
// `reports`, so a site may replace a template by replacing the file.
//
// Start-up order: prepareReportFolders() writes every template that is
// missing, then, for each one-time flag of section [Up] that still reads
// true and names templates (templateFlags()), rewriteTemplatesOfFlag() and
// the flag written false.

#include "platform/workbook/Workbook.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

namespace taven {

struct BuiltinTemplate {
    QString resource; // "rcdata_1"
    QString fileName; // "reportsi.xlsx"
    QStringList sheets;
};

// The built-in templates: the eight of the resources in their order, then the
// starters of the registries and the case cost sheet.
const std::vector<BuiltinTemplate>& builtinTemplates();

// File names of the built-in templates in `reports`.
inline constexpr const char* kRegistryTemplate = "reportsi.xlsx";
inline constexpr const char* kTariffTemplate = "tarifs.xlsx";
inline constexpr const char* kRegistry2Template = "reportsi_2.xlsx";
inline constexpr const char* kRefusalRegistryTemplate = "reportsi_o.xlsx";
inline constexpr const char* kDeathRegisterTemplate = "reg_death.xlsx";
inline constexpr const char* kOutOfRegionTemplate = "reports_ino.xlsx";
inline constexpr const char* kChildrenCertificateTemplate = "sprav_ch.xlsx";
inline constexpr const char* kTreatedCertificateTemplate = "sprav_kol_prol.xlsx";

// Content of a built-in template by resource name (any letter case); empty
// for an unknown name.
QByteArray builtinTemplateData(const QString& resource);

// Writes a resource to a file, creating or replacing it; throws
// WorkbookError when the file cannot be written.
void writeBuiltinTemplate(const QString& resource, const QString& path);

// Creates `temp` and `reports` when missing and writes every built-in
// template whose file is not in `reports`; a file that is there is left as
// it is. Throws WorkbookError when a folder or file cannot be made.
void prepareReportFolders(const QString& programDir);

// Opens a template by its full path. A missing file is a WorkbookError that
// names it and says to place it in the `reports` folder.
Workbook openReportTemplate(const QString& path);

// One-time flags of section [Up] that rewrite templates, in their order.
QStringList templateFlags();
// Resources a flag rewrites ("up27": "rcdata_4", then "rcdata_1").
QStringList templatesOfFlag(const QString& flag);
// Deletes each file of the flag (a failure to delete is ignored) and writes
// the resource anew; throws WorkbookError when a file cannot be written.
void rewriteTemplatesOfFlag(const QString& flag, const QString& programDir);

} // namespace taven
