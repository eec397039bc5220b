/*
 * Names and writes the payer package archive. packageArchiveName scans a fixed table of naming
 * rules and keeps the last rule of the chosen scheme whose code, variant and kind match. It then
 * builds prefix, organisation, middle, insurer, suffix and packed date into one name.
 * freePackageArchiveName steps the date back one day at a time until that name is not taken in the
 * package folder. packPackage zips every file found under the export folder, flat, into that name
 * and removes the archive file on any failure.
 */
#include "exchange/package/PackageArchive.h"

#include "platform/Utility.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <zip.h>

#include <climits>
#include <span>

namespace taven::exchange {

namespace {

// Marks a variant or kind the rule does not check.
constexpr int kAny = INT_MIN;

// Which naming scheme a rule belongs to.
enum Schemes : unsigned { Payer = 1, XmlTest = 2, Both = Payer | XmlTest };

// One naming rule. Every rule of the scheme that holds replaces the name
// built so far, so the last one that holds decides.
struct NamingRule {
    // Bit mask of Schemes. A rule applies when it shares a bit with the scheme asked for, so Both
    // rows serve both schemes.
    unsigned schemes;
    int code;           // PackageCode; with below, the bound it stays under
    bool below;
    int variant;        // kAny: any
    int kind;           // kAny: any
    const char* prefix;
    const char* middle; // null: the package code as a number
    const char* suffix; // before the packed date, the dot included
};

// The older package form's scheme has one rule more (code 3 of kind and
// variant 99), writes "C" after the organisation for 1103, and its
// high-tech rule of code 5 asks for kind 9.
constexpr NamingRule kNamingRules[] = {
    {Both, 1005, true, kAny, kAny, "10", nullptr, "."},
    {XmlTest, 3, false, 99, 99, "10", nullptr, "M."},
    {Both, 3, false, 2, 2, "10", nullptr, "M."},
    {Both, 103, false, 2, 2, "10", "3", "C."},
    {Both, 1005, false, kAny, kAny, "10", "A", "."},
    {Both, 1002, false, kAny, kAny, "10", "B", "M."},
    {Both, 1003, false, kAny, kAny, "10", "C", "."},
    {Payer, 1103, false, kAny, kAny, "10", "B", "C."},
    {XmlTest, 1103, false, kAny, kAny, "10", "C", "C."},
    {Both, 1105, false, kAny, kAny, "10", "A", "C."},
    {Both, 105, false, kAny, kAny, "10", "5", "C."},
    {Both, 5, false, 1, 1, "10", nullptr, "M."},
    {Both, 1005, false, 1005, 1005, "10", "A", "M."},
    {Both, 5, false, 6, 1, "10", "D", "M."},
    {Both, 5, false, 8, 1, "I0", nullptr, "M."},
    {Payer, 5, false, 9, 1, "K0", nullptr, "M."},
    {XmlTest, 5, false, 9, 9, "K0", nullptr, "M."},
    {Both, 3, false, 99, 2, "K0", nullptr, "M."},
    {Both, 5, false, 999, 1, "L0", nullptr, "."},
    {Both, 3, false, 9999, 2, "L0", nullptr, "."},
    {Both, 3, false, 6, 2, "10", "F", "."},
};

// Any naming other than XmlTestPackage uses the payer scheme.
unsigned schemeOf(PackageNaming naming) { return naming == PackageNaming::XmlTestPackage ? XmlTest : Payer; }

bool holds(const NamingRule& rule, const PackageNameParts& parts)
{
    // A below rule holds for every smaller code: the first row (below 1005) holds for codes 3, 5,
    // 103 and any other code under 1005.
    const bool codeHolds = rule.below ? parts.packageCode < rule.code : parts.packageCode == rule.code;
    return codeHolds && (rule.variant == kAny || rule.variant == parts.variant)
        && (rule.kind == kAny || rule.kind == parts.kind);
}

} // namespace

QString packageAccountText(const AccountKey& account)
{
    // The account date is written as dd.MM.yyyy after the number.
    return QStringLiteral("№%1 от %2").arg(account.number).arg(account.date.toString(QStringLiteral("dd.MM.yyyy")));
}

QString packageArchiveName(const PackageNameParts& parts, const QDate& date, PackageNaming naming)
{
    if (!date.isValid())
        return {};
    const NamingRule* chosen = nullptr;
    // The loop never stops at the first match: later rows override earlier ones, so the table runs
    // from general to specific. Example: code 5, variant 6, kind 1 under the payer scheme matches
    // the first row (5 < 1005) and later the "D" row, giving "10" + lpu + "D" + insurer + "M." +
    // packed date.
    for (const NamingRule& rule : kNamingRules)
        if ((rule.schemes & schemeOf(naming)) && holds(rule, parts))
            chosen = &rule;
    // Only codes of 1005 and above that no exact row names end up here, for example 2000.
    if (!chosen)
        return {};
    // With no middle the package code itself is written, so code 3 of variant 1 gives "10" + lpu +
    // "3" + insurer + "." + date.
    const QString middle = chosen->middle ? QString::fromLatin1(chosen->middle) : QString::number(parts.packageCode);
    return QString::fromLatin1(chosen->prefix) + parts.lpu + middle + QString::number(parts.insurerId)
        + QString::fromLatin1(chosen->suffix) + PackedDateCode(date);
}

QString freePackageArchiveName(const PackageNameParts& parts, const QString& packageFolder, QDate date,
                               PackageNaming naming)
{
    const QDir folder(packageFolder);
    // Ends at the first name that no file in the folder holds. It also ends with an empty name
    // when no rule applies or the date is invalid.
    for (;; date = date.addDays(-1)) {
        const QString name = packageArchiveName(parts, date, naming);
        if (name.isEmpty() || !QFileInfo::exists(folder.filePath(name)))
            return name;
    }
}

PackageArchiveResult packPackage(const QString& packageFolder, const QString& exportFolder,
                                 const PackageNameParts& parts, const QDate& today, PackageNaming naming)
{
    PackageArchiveResult result;
    // An empty name means no naming rule matched the package code.
    result.name = freePackageArchiveName(parts, packageFolder, today, naming);
    if (result.name.isEmpty()) {
        result.error = QStringLiteral("Нет имени архива для кода пакета %1").arg(parts.packageCode);
        return result;
    }
    const QString archivePath = QDir(packageFolder).filePath(result.name);

    QStringList files;
    // Hidden and system files are included and subfolders are walked, so nothing a step wrote is
    // left out. The sort gives the archive a fixed order of entries.
    QDirIterator it(exportFolder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    files.sort();
    if (files.isEmpty()) {
        result.error = QStringLiteral("Папка выгрузки %1 пуста").arg(exportFolder);
        return result;
    }

    int err = 0;
    // ZIP_EXCL makes opening fail when a file of that name already exists, for example one made
    // after the free-name search. Such a file is reported, not overwritten.
    zip_t* z = zip_open(QFile::encodeName(archivePath).constData(), ZIP_CREATE | ZIP_EXCL, &err);
    if (!z) {
        result.error = QStringLiteral("Архив %1 не создаётся").arg(archivePath);
        return result;
    }
    // Without paths two files of one name would overwrite each other: refuse
    // rather than lose one.
    QSet<QString> names;
    // A name enters the set only after its file was added, so of two files with one name the later
    // in sorted order is refused.
    for (const QString& path : files) {
        const QString name = QFileInfo(path).fileName();
        QString problem;
        if (names.contains(name))
            problem = QStringLiteral("В папке выгрузки два файла %1").arg(name);
        zip_source_t* src = nullptr;
        zip_int64_t index = -1;
        if (problem.isEmpty()) {
            // libzip reads the source file only when the archive is written by zip_close, not
            // here.
            src = zip_source_file(z, QFile::encodeName(path).constData(), 0, -1);
            if (src)
                index = zip_file_add(z, name.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8);
            if (index < 0 || zip_set_file_compression(z, zip_uint64_t(index), ZIP_CM_DEFLATE, 9) != 0)
                problem = QStringLiteral("Файл %1 не добавляется в архив").arg(path);
        }
        if (!problem.isEmpty()) {
            // zip_file_add takes ownership of the source only on success, so the source is freed
            // here only when adding failed. After a success zip_discard releases it along with the
            // archive.
            if (src && index < 0)
                zip_source_free(src);
            // The archive is dropped unwritten, and the removal makes sure no archive file remains
            // at the path.
            zip_discard(z);
            QFile::remove(archivePath);
            result.error = problem;
            return result;
        }
        names.insert(name);
    }
    // Reading and compressing the listed files happen here, so a file that disappeared since the
    // listing fails at this point. zip_strerror is read before zip_discard frees z.
    if (zip_close(z) != 0) {
        result.error = QStringLiteral("Архив %1 не записан: %2").arg(archivePath, QString::fromUtf8(zip_strerror(z)));
        zip_discard(z);
        QFile::remove(archivePath);
        return result;
    }
    result.ok = true;
    return result;
}

} // namespace taven::exchange
