#pragma once
// The named datasets of the data module, described as data: what each one
// selects, its parameters and master link, the fields it declares with
// their captions, and whether its rows can be edited. TDM builds one
// dataset object per entry (see TDMDatasets).

#include <QString>
#include <QStringList>
#include <QStringView>

#include <span>

namespace taven::catalogue {

enum class FieldType { Text, Small, Integer, Real, Date, Memo, Money };

enum FieldFlag : unsigned {
    Hidden = 1u,      // not shown by the grids unless the user reveals it
    Required = 2u,    // must hold a value when posted
    Calculated = 4u,  // worked out per row, not selected
    Lookup = 8u,      // shown from another table, not stored
};

struct FieldDef {
    const char* name = nullptr;
    FieldType type = FieldType::Text;
    int width = 0;                 // characters of a text field
    unsigned flags = 0;
    const char* caption = nullptr; // null: the field's name
    const char* format = nullptr;  // display format ("0.00", "dd.mm.yyyy")

    bool hidden() const { return flags & Hidden; }
    bool required() const { return flags & Required; }
    bool stored() const { return !(flags & (Calculated | Lookup)); }
};

enum class DatasetKind {
    Query,    // defined by a statement
    Table,    // one table whole, or the part its master link selects
    Scratch,  // no fixed statement: its users set one
};

struct DatasetDef {
    const char* name = nullptr;
    DatasetKind kind = DatasetKind::Query;
    bool live = false;              // rows can be edited and posted back
    const char* table = nullptr;    // table that posts go to (and of a table object)
    const char* sql = nullptr;      // statement of a query; null for a table object
    const char* orderBy = nullptr;  // order of a table object
    const char* master = nullptr;   // dataset whose current row this one follows
    const char* links = nullptr;    // "lpu" or "lpu;prof": master field = detail parameter
    const char* keys = nullptr;     // key columns of the posted table, ";"-separated
    const char* source = nullptr;   // data source name; null: name + "source"
    bool refreshAfterPost = false;
    std::span<const FieldDef> fields{};  // empty: whatever the statement returns

    QStringList linkFields() const;
    QStringList keyFields() const;
    // The statement the dataset opens: the query's own, or for a table object
    // its declared stored fields (or every column) with the master condition
    // and the order. Empty for scratch queries.
    QString statement() const;
    const FieldDef* field(QStringView fieldName) const;
};

// Every dataset of the data module, in a fixed order.
std::span<const DatasetDef> datasets();
const DatasetDef* find(QStringView name);

}  // namespace taven::catalogue
