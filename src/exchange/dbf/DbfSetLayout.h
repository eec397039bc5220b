#pragma once
// The seventeen tables of the DBF exchange set: every field with its kind,
// length and decimals, in file order. The one definition the export writes
// and the import reads against.

#include "platform/dbf/Dbf.h"

#include <QList>
#include <QString>
#include <span>

namespace taven::exchange {

// In the order the export creates them.
enum class DbfTable {
    Demand,
    Hospdep,
    Hosppay,
    Patinfo,
    Hospcard,
    Operlist,
    Mkblist,
    Ksgpay,
    BDiag,
    BProt,
    Napr,
    Cons,
    OnkUsl,
    LekPr,
    MedDev,
    MrUslN,
    OperUsl,
};
inline constexpr int kDbfTableCount = 17;

struct DbfFieldSpec {
    const char* name;
    char kind; // 'C', 'N' or 'D'
    int width;
    int decimals;
};

struct DbfTableLayout {
    DbfTable table;
    const char* name; // the file is name + ".dbf" in exactly this case
    std::span<const DbfFieldSpec> fields;
};

std::span<const DbfTableLayout> dbfSetTables();
const DbfTableLayout& dbfTableLayout(DbfTable table);
QString dbfFileName(DbfTable table);
QList<dbf::Field> dbfFields(DbfTable table);

} // namespace taven::exchange
