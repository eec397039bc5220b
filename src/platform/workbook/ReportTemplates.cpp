/*
 * Maps resource names to template workbooks packed under ":/templates/" in the Qt resources, and
 * copies them into the `reports` subfolder of the program folder. builtinTemplateData registers
 * and reads the resources, and writeBuiltinTemplate saves them through QSaveFile.
 * prepareReportFolders writes only the files that are missing, while rewriteTemplatesOfFlag
 * replaces the files that one flag names. openReportTemplate opens a template from disk and turns
 * a missing file into a message for the user.
 */
#include "platform/workbook/ReportTemplates.h"

#include "platform/workbook/WorkbookError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

// Q_INIT_RESOURCE cannot be used inside a namespace, so this wrapper stays at file scope. It
// registers the taven_templates resource bundle.
static void initTemplateResources()
{
    Q_INIT_RESOURCE(taven_templates);
}

namespace taven {

const std::vector<BuiltinTemplate>& builtinTemplates()
{
    // Built once, on the first call, and returned by reference, so pointers that findTemplate
    // returns stay valid. The first eight entries take their file names from the k...Template
    // constants, and the rest are named here. Each entry also lists its workbook's sheet names.
    static const std::vector<BuiltinTemplate> list = {
        {QStringLiteral("rcdata_1"), QString::fromLatin1(kRegistryTemplate),
         {QStringLiteral("Реестр"), QStringLiteral("Счет"), QStringLiteral("Справка к реестру"),
          QStringLiteral("Приложение"), QStringLiteral("Тарифы"), QStringLiteral("Данные")}},
        {QStringLiteral("rcdata_2"), QString::fromLatin1(kTariffTemplate),
         {QStringLiteral("Тарифы"), QStringLiteral("Профили"), QStringLiteral("По профилям"),
          QStringLiteral("По выписным")}},
        {QStringLiteral("rcdata_3"), QString::fromLatin1(kRegistry2Template), {QStringLiteral("Реестр")}},
        {QStringLiteral("rcdata_4"), QString::fromLatin1(kRefusalRegistryTemplate),
         {QStringLiteral("Реестр"), QStringLiteral("Счет"), QStringLiteral("Справка к реестру"),
          QStringLiteral("Приложение")}},
        {QStringLiteral("rcdata_6"), QString::fromLatin1(kDeathRegisterTemplate), {QStringLiteral("Лист1")}},
        {QStringLiteral("rcdata_7"), QString::fromLatin1(kOutOfRegionTemplate),
         {QStringLiteral("Реестр"), QStringLiteral("Счет"), QStringLiteral("Приложение")}},
        {QStringLiteral("rcdata_8"), QString::fromLatin1(kChildrenCertificateTemplate), {QStringLiteral("Лист1")}},
        {QStringLiteral("rcdata_9"), QString::fromLatin1(kTreatedCertificateTemplate),
         {QStringLiteral("Лист1"), QStringLiteral("Лист2")}},
        // Starters of the templates a site used to supply itself.
        {QStringLiteral("report_sod"), QStringLiteral("report_sod.xlsx"),
         {QStringLiteral("Реестр"), QStringLiteral("Счет"), QStringLiteral("Справка к реестру")}},
        {QStringLiteral("report_sod_631"), QStringLiteral("report_sod_631.xlsx"),
         {QStringLiteral("Реестр"), QStringLiteral("Счет"), QStringLiteral("Справка к реестру")}},
        {QStringLiteral("report_hmp"), QStringLiteral("report_hmp.xlsx"),
         {QStringLiteral("Реестр"), QStringLiteral("Счет"), QStringLiteral("Справка к реестру")}},
        {QStringLiteral("report_ino_sod"), QStringLiteral("report_ino_sod.xlsx"),
         {QStringLiteral("Реестр"), QStringLiteral("Счет"), QStringLiteral("Приложение"),
          QStringLiteral("Приложение (до 2009)")}},
        {QStringLiteral("sprav_cost"), QStringLiteral("sprav_cost.xlsx"), {QStringLiteral("Справка")}},
    };
    return list;
}

namespace {

const BuiltinTemplate* findTemplate(const QString& resource)
{
    // Resource names match in any letter case; the first match in list order is returned.
    for (const BuiltinTemplate& t : builtinTemplates())
        if (t.resource.compare(resource, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

QString reportsPath(const QString& programDir, const QString& fileName)
{
    // Template files always resolve inside the `reports` subfolder of programDir.
    return QDir(programDir).filePath(QStringLiteral("reports/") + fileName);
}

} // namespace

QByteArray builtinTemplateData(const QString& resource)
{
    // The comma expression runs initTemplateResources once, on the first call, before any resource
    // is opened.
    static const bool initialised = (initTemplateResources(), true);
    Q_UNUSED(initialised);
    const BuiltinTemplate* t = findTemplate(resource);
    // An unknown name and an unreadable resource both give an empty array, which
    // writeBuiltinTemplate treats as failure.
    if (!t)
        return {};
    QFile f(QStringLiteral(":/templates/") + t->fileName);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

void writeBuiltinTemplate(const QString& resource, const QString& path)
{
    const QByteArray data = builtinTemplateData(resource);
    if (data.isEmpty())
        throw WorkbookError(QStringLiteral("В программе нет шаблона %1").arg(resource));
    QSaveFile f(path);
    // QSaveFile writes to a temporary file and renames it on commit, so a failed write leaves an
    // existing file as it was. The fallback writes in place when no temporary file can be made
    // beside the target.
    f.setDirectWriteFallback(true);
    // A short write fails as well as a failed open or commit. The message names the native path
    // and the file's error text.
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size() || !f.commit())
        throw WorkbookError(
            QStringLiteral("Не удалось записать шаблон %1: %2").arg(QDir::toNativeSeparators(path), f.errorString()));
}

void prepareReportFolders(const QString& programDir)
{
    const QDir dir(programDir);
    // Both folders are created, with their parents, only when absent; the first failure throws
    // before any template is written.
    for (const char* sub : {"temp", "reports"}) {
        const QString path = dir.filePath(QString::fromLatin1(sub));
        if (!QDir(path).exists() && !QDir().mkpath(path))
            throw WorkbookError(QStringLiteral("Не удалось создать папку %1").arg(QDir::toNativeSeparators(path)));
    }
    // Every template whose file is missing, whoever made the folder: a file
    // that is there, replaced at the site or not, stays as it is.
    for (const BuiltinTemplate& t : builtinTemplates()) {
        const QString path = reportsPath(programDir, t.fileName);
        // Only existence is checked, so a file of any content already in `reports` is kept.
        if (!QFileInfo::exists(path))
            writeBuiltinTemplate(t.resource, path);
    }
}

Workbook openReportTemplate(const QString& path)
{
    const QFileInfo info(path);
    // Checked before Workbook::open, so the user is told which file to place and in which folder,
    // instead of getting an open error.
    if (!info.exists())
        throw WorkbookError(QStringLiteral("Не найден шаблон %1. Поместите файл %1 в папку reports программы: %2")
                                .arg(info.fileName(), QDir::toNativeSeparators(info.absolutePath())));
    return Workbook::open(path);
}

QStringList templateFlags()
{
    // Given in lower case, the form that templatesOfFlag compares against.
    return {QStringLiteral("up16"), QStringLiteral("up22"), QStringLiteral("up27"),
            QStringLiteral("up29"), QStringLiteral("up42"), QStringLiteral("up49")};
}

QStringList templatesOfFlag(const QString& flag)
{
    // Flags compare in lower case, so "UP27" matches too. An unknown flag gives an empty list, and
    // rewriteTemplatesOfFlag then rewrites nothing.
    const QString f = flag.toLower();
    if (f == u"up16")
        return {QStringLiteral("rcdata_3")};
    if (f == u"up22")
        return {QStringLiteral("rcdata_4")};
    if (f == u"up27")
        return {QStringLiteral("rcdata_4"), QStringLiteral("rcdata_1")};
    if (f == u"up29")
        return {QStringLiteral("rcdata_6")};
    if (f == u"up42")
        return {QStringLiteral("rcdata_7")};
    if (f == u"up49")
        return {QStringLiteral("rcdata_8")};
    return {};
}

void rewriteTemplatesOfFlag(const QString& flag, const QString& programDir)
{
    // Files are rewritten in the list's order; if one write throws, the files after it are left as
    // they were.
    for (const QString& resource : templatesOfFlag(flag)) {
        const BuiltinTemplate* t = findTemplate(resource);
        const QString path = reportsPath(programDir, t->fileName);
        QFile::remove(path);
        writeBuiltinTemplate(resource, path);
    }
}

} // namespace taven
