#pragma once
// The selection of the statistics browser: criteria on case and movement
// fields as the dialog shows and saves them ("Фамилия = ИВАНОВ"), and the
// statements built from them. Only two things of a criterion reach the SQL
// text: the name of a field of the dialog's own lists and an operator of the
// fixed set; its value is always a bound parameter.

#include "batch/StatColumns.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <stdexcept>

namespace taven {

class Dataset;

inline constexpr const char* SelectionOperators[] = {"=", ">", "<", ">=", "<=", "<>", "IS NULL"};
inline constexpr const char* NullTest = "IS NULL";

// Shown when a criterion does not make a valid selection.
inline constexpr const char* BadSelectionText = "Неправильно задан один из параметров";

// A field a criterion may name.
struct SelectionField {
    QString name;     // column of PACIENT or PACMOV
    QString caption;
    ValueKind kind = ValueKind::Text;
    bool movement = false;
};

// The case fields (movement = false) or movement fields offered for
// criteria: captions beginning with "№" or a Cyrillic letter, not PROFNAME,
// PEOPLE or OPER, in grid order, hidden ones too.
QList<SelectionField> selectionFields(bool movement);
// The case fields to sort by: the same caption rule without the exclusions.
QList<SelectionField> sortFields();
// The field of the list by its exact name; null when none.
const SelectionField* findSelectionField(const QList<SelectionField>& fields, const QString& name);

// The character widths of the text columns of PACIENT (movement false) or
// PACMOV, by column name in upper case. Throws DataError.
QHash<QString, int> selectionTextWidths(const QSqlDatabase& db, bool movement);
// What refuses a value longer than its text column holds ("%1" the field's
// caption, "%2" its width); empty when the value fits or the field is no text.
inline constexpr const char* ValueTooLongText = "Значение поля \"%1\" длиннее допустимого: не более %2 символов";
QString valueTooLong(const SelectionField& field, const QString& value, const QHash<QString, int>& widths);

// A criterion as the lists hold it: its text and the name of its field
// (empty when the field is unknown, e.g. from a hand-edited settings file).
struct Criterion {
    QString text;
    QString field;
    bool operator==(const Criterion&) const = default;
};

// The value table of a field picked from a list rather than typed.
struct FieldValueTable {
    const char* field;
    const char* table;
    const char* code;
    const char* name;
    const char* orderBy;  // empty: the table's order
};
const FieldValueTable* valueTableFor(const QString& field);
// "select code, name from table [order by ...]": identifiers from the value table only.
QString valueTableSql(const FieldValueTable& list);

// A typed value as the criterion keeps it: upper case, except NIB (as typed)
// and the KSG (lower case).
QString typedCriterionValue(const SelectionField& field, const QString& typed);
// A code of a value list as the criterion keeps it: decimal, the profile
// fields with two digits at least ("05").
QString codedCriterionValue(const SelectionField& field, int code);
// "caption op value"; a null test is "caption IS NULL" (with a trailing
// blank for a field with a value list).
QString criterionText(const SelectionField& field, const QString& op, const QString& value);

// A criterion text taken apart: a null test, or the run of "<", "=" and ">"
// from the first such character and the rest without leading blanks. No
// value when the run is no operator of the set.
struct ParsedCriterion {
    bool nullTest = false;
    QString op;
    QString value;
};
std::optional<ParsedCriterion> parseCriterion(const QString& text);

struct SelectionRequest {
    QList<Criterion> caseCriteria;
    QList<Criterion> movementCriteria;
    bool shortStays = false;     // "С длительностью лечения < 80% от стандарта"
    bool longStays = false;      // "С превышением стандарта длительности"
    bool withOperation = false;  // "Проведена операция"
    QString sortField;           // case field, empty: no order
    double shortStayShare = 0.8; // [Constants] Pdl
};

// A statement with named parameters and their values.
struct BoundSql {
    QString sql;
    QList<QPair<QString, QVariant>> params;
    // Sets the statement and its values on the dataset (closing it).
    void bindTo(Dataset& dataset) const;
};

// A criterion naming no listed field, with no operator of the set, or a
// value that does not convert to its field's kind.
class SelectionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct SelectionSql {
    BoundSql cases;     // distinct whole PACIENT rows (statquery, tmpqpacient)
    BoundSql money;     // one row: the money total
    BoundSql articles;  // one row: sums of st9, st10, st14, kdfact, st1, st2
};

// Builds the three statements for the working organisation; throws
// SelectionError.
SelectionSql buildSelectionSql(const SelectionRequest& request, const QString& lpu);

// One case, whole, by its key :indef (the browser's current case).
QString statCurrentCaseSql();
// The statement of every case of the organisation and its totals (count and
// money; movement sums of st1, st2, st9, st10, st14, kdfact).
BoundSql statAllCasesSql(const QString& lpu);
BoundSql statAllCasesTotalsSql(const QString& lpu);       // count, money
BoundSql statAllCasesMovementSumsSql(const QString& lpu); // st1, st2, st9, st10, st14, kdfact

} // namespace taven
