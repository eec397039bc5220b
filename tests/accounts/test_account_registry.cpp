// The registry workbook's template: by the account's registry kind, type and
// period, and the organisations with the extended layout.

#include "accounts/AccountRegistry.h"
#include "platform/IniFile.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace taven;

namespace {

// Each row gives a registry kind, the account read for it (none when it could not be read) and the
// extended-layout flag, with the template file the function must pick. An empty name, as in the
// last row, is the result that leaves the template unchanged.
TEST(RegistryTemplate, ByKindTypeAndPeriod)
{
    struct Case {
        int kind;
        std::optional<RegistryAccount> account;
        bool extended;
        const char* file;
    };
    const std::optional<RegistryAccount> none;
    const Case cases[] = {
        {1, RegistryAccount{5, {}}, false, "report_sod.xlsx"},
        {3, RegistryAccount{5, {}}, true, "report_sod_631.xlsx"},
        {9, RegistryAccount{999, {}}, true, "report_hmp.xlsx"},
        {1, RegistryAccount{6, {}}, false, "reportsi.xlsx"},  // the later rule wins
        {7, none, false, "report_sod.xlsx"},
        {2, RegistryAccount{3, QDate(2009, 5, 31)}, false, "reportsi.xlsx"},
        {2, RegistryAccount{3, QDate(2009, 6, 1)}, false, "report_ino_sod.xlsx"},
        {103, RegistryAccount{66, QDate(2024, 1, 31)}, false, "reports_ino.xlsx"},
        {2, none, false, "reportsi.xlsx"},  // the account could not be read
        {1002, RegistryAccount{1003, {}}, false, "reportsi_o.xlsx"},
        {1105, none, false, "reportsi_o.xlsx"},
        {5, RegistryAccount{5, {}}, false, ""},  // the template stays as it was
    };
    // The kind is streamed into the failure message, so a failing row can be found among the
    // dozen.
    for (const Case& c : cases)
        EXPECT_EQ(registryTemplateFile(c.kind, c.account, c.extended), QString::fromLatin1(c.file)) << c.kind;
}

TEST(RegistryTemplate, ExtendedOrganisationsAreWholeCodesOfTheSiteList)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("kv.ini"));
    // The settings file at this path is never written, so only the built-in list of organisations
    // applies here.
    IniFile defaults(path);
    for (const char* code : {"631", "639", "640", "624"})
        EXPECT_TRUE(IsExtendedRegistryLpu(QString::fromLatin1(code), defaults)) << code;
    // Codes match only as whole strings: a leading zero, a prefix or an empty code all fail.
    for (const char* code : {"0631", "63", "001", ""})
        EXPECT_FALSE(IsExtendedRegistryLpu(QString::fromLatin1(code), defaults)) << code;

    QFile f(dir.filePath(QStringLiteral("site.ini")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // A site section replaces the built-in list rather than adding to it, so 702 matches and 631
    // no longer does.
    f.write("[SiteRules]\nExtendedRegistryLpus=001,702\n");
    f.close();
    IniFile site(f.fileName());
    EXPECT_TRUE(IsExtendedRegistryLpu(QStringLiteral("702"), site));
    EXPECT_FALSE(IsExtendedRegistryLpu(QStringLiteral("631"), site));
}

} // namespace
