#pragma once
// Prepares a program folder: kv.ini naming a database file beside the
// program when there is no kv.ini yet (asking for the working organisation
// at the first start, with the region code's key left for the clerk to
// fill), that database created with the complete schema and
// the starter reference set when it is an embedded file that does not
// exist, and the folders temp, reports and Backup. What exists already is
// left as it is.

#include <QString>
#include <QStringList>

namespace taven {

inline constexpr const char* DefaultDatabaseFileName = "taven.fdb";

struct ProgramFolderResult {
    bool ok = false;
    QString error;      // why it failed
    QStringList done;   // what was made, one line each
    // [Site] RegionCode is empty: the registry exchange refuses until the
    // clerk sets it (a new kv.ini holds the key empty).
    bool regionCodeMissing = false;
};

ProgramFolderResult prepareProgramFolder(const QString& folder);

} // namespace taven
