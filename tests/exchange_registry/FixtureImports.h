#pragma once
// The fixture account written as both exchange files (the XML pair and the
// DBF set) and the two imports that read them back, as a table a test runs
// its rows over.

#include "exchange_registry/RegistryFixtureScript.h"

#include "data/DM.h"
#include "exchange/ImportOverwrite.h"
#include "exchange/dbf/DbfImport.h"
#include "exchange/registry/RegistryImport.h"
#include "platform/CodePage.h"
#include "platform/ScriptedUserDialogs.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace taven::regtest {

// What an import run wrote and which cases it listed as not written.
struct ImportRun {
    int written = 0;
    QStringList failures;
};

// One import of the fixture's files: first into a database without the
// cases, then (overwrite) in the mode that overwrites them.
struct FixtureImport {
    const char* name;
    std::function<ImportRun(TDM&, ScriptedUserDialogs&, bool overwrite)> run;
};

// The fixture account, its cases stored as the card stores them, written
// into the folder as the pair (pair/) and the DBF set (123pac/); the imports
// of both. The error lists of the DBF import go into the folder too.
inline std::vector<FixtureImport> fixtureImports(const QString& folder)
{
    const QString pairFolder = QDir(folder).filePath(QStringLiteral("pair"));
    const QString setFolder = QDir(folder).filePath(QStringLiteral("123pac"));
    {
        test::TempDatabase source;
        EXPECT_TRUE(source.isValid()) << source.error().toStdString();
        loadFixture(source);
        storeAsTheCardDoes(source);
        EXPECT_TRUE(QDir().mkpath(pairFolder));
        exportPair(source, pairFolder);
        exportDbfSet(source, setFolder);
    }
    return {
        {"XML pair", [pairFolder](TDM& dm, ScriptedUserDialogs& dialogs, bool overwrite) {
             const XmlImportOutcome out =
                 RegistryImport(dm, dialogs, QStringLiteral("63"))
                     .importPair(QDir(pairFolder).filePath(QStringLiteral("LCM630123S63009_24121.xml")), {},
                                 overwrite ? XmlImportMode::UpdateAndAdd : XmlImportMode::AddOnlyNew);
             EXPECT_TRUE(out.committed) << out.message.toStdString();
             ImportRun r{out.Info.Added + out.Info.Updated, {}};
             for (const XmlImportFailure& f : out.failures)
                 r.failures << f.reason;
             return r;
         }},
        {"DBF set", [setFolder, folder](TDM& dm, ScriptedUserDialogs& dialogs, bool) {
             // Into a database without the cases the overwriting mode adds them.
             exchange::DbfImportRequest in;
             in.folder = setFolder;
             in.mode = exchange::DbfImportMode::OverwriteSame;
             in.duplicateCheckMode = 1;
             in.regionCode = QStringLiteral("63");
             in.errorListFolder = folder;
             const exchange::DbfImportResult out = exchange::importDbfSet(dm, dialogs, in);
             EXPECT_EQ(out.status, exchange::DbfImportResult::Status::Completed);
             ImportRun r{int(out.cases.size()), {}};
             if (out.errorList.isEmpty())
                 return r;
             QFile list(out.errorList);
             EXPECT_TRUE(list.open(QIODevice::ReadOnly)) << out.errorList.toStdString();
             for (const QString& line : decodeText(list.readAll(), CodePage::Windows1251).split(QStringLiteral("\r\n")))
                 if (line.startsWith(QString::fromUtf8(exchange::kDbfImportFailed)))
                     r.failures << line;
             list.remove();
             return r;
         }},
    };
}

// A database with the fixture's reference rows, into which the import has
// brought the fixture's cases (imported: how many it wrote), and a case the
// files do not hold, 900/25 (key 9000), with a movement of its own (9001).
struct ImportedFixture {
    explicit ImportedFixture(const FixtureImport& import)
    {
        EXPECT_TRUE(db.isValid()) << db.error().toStdString();
        loadFixture(db, true);
        imported = import.run(dm, dialogs, false).written;
        db.exec(QStringLiteral("insert into PACIENT (LPU, INDEF, NIB, SUR_NAME, OUT_DATE, DIRECT, SUMMA) "
                               "values ('123', 9000, '900/25', 'Другой', '2024-12-10', 0, 0)"));
        db.exec(QStringLiteral("insert into PACMOV (LPU, INDEF, PK, PROF, DATE_IN, DATE_OUT, MKB) "
                               "values ('123', 9000, 9001, '12', '2024-12-01', '2024-12-10', 'I10')"));
        db.connection().commitRestart();
    }

    test::TempDatabase db;
    ScriptedUserDialogs dialogs;
    TDM dm{db.connection(), dialogs};
    int imported = 0;
};

} // namespace taven::regtest
