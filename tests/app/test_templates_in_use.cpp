// Every workbook template the program opens is one it carries, so that a
// new program folder has each of them in reports.

#include "accounts/AccountRegistry.h"
#include "app/CaseCostSheet.h"
#include "app/Commands.h"
#include "data/SpravGridCopy.h"
#include "platform/workbook/ReportTemplates.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace taven;

TEST(TemplatesInUse, EveryTemplateTheProgramOpensIsBuiltIn)
{
    QStringList builtIn;
    for (const BuiltinTemplate& t : builtinTemplates())
        builtIn << t.fileName;

    // The duplicates list (rez1.xlsx) is left out: without a site's file it
    // is written into a new workbook.
    QStringList opened;
    for (const char* name : {RegistryTemplateSod, RegistryTemplateSodExtended, RegistryTemplateHmp, RegistryTemplateSi,
                             RegistryTemplateInoSod, RegistryTemplateIno, RegistryTemplateRefusal,
                             CaseCostSheetTemplate, kGridCopyTemplate})
        opened << QString::fromLatin1(name);
    for (const CommandDef& c : mainWindowCommands())
        if (c.templateFile)
            opened << QString::fromLatin1(c.templateFile);

    for (const QString& name : opened)
        EXPECT_TRUE(builtIn.contains(name)) << name.toStdString();
}
