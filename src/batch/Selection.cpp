/*
 * Turns dialog criteria into the SQL of the statistics browser. Field lists come from the stat
 * column tables, filtered to user-facing captions. A criterion's text is parsed back into an
 * operator and a value, its field is looked up by name in that list, and the value is converted to
 * the field's type and bound as a named parameter. buildSelectionSql joins pacient with pacmov,
 * and with mes_all_new for stay-length checks, only when the request needs them. It produces three
 * statements, for the cases, the money sum and the article sums, which share one parameter list.
 * Helpers cover the lookup tables of coded fields, criterion text and the declared widths of text
 * columns.
 */
#include "batch/Selection.h"

#include "data/Dataset.h"
#include "data/Sql.h"

#include <QDate>

namespace taven {

namespace {

bool excludedFromCriteria(const char* name)
{
    // These three columns are left out of the criteria lists but stay in the sort list, which
    // calls fieldsOf without exclusions.
    return qstrcmp(name, "PROFNAME") == 0 || qstrcmp(name, "PEOPLE") == 0 || qstrcmp(name, "OPER") == 0;
}

QList<SelectionField> fieldsOf(std::span<const StatColumn> columns, bool movement, bool exclusions)
{
    QList<SelectionField> out;
    for (const StatColumn& c : columns) {
        const QString caption = QString::fromUtf8(c.caption);
        if (!isUserFacingCaption(caption) || (exclusions && excludedFromCriteria(c.name)))
            continue;
        out.append({QString::fromLatin1(c.name), caption, c.kind, movement});
    }
    return out;
}

// Maps a field to its lookup table, code column, name column and order column; an empty order
// column means no order clause. PROF and OUT_PROF share one table, as do PR_M and ANONYM_ID.
constexpr FieldValueTable FieldValueTables[] = {
    {"OUT_PROF", "prof_all", "prof", "profname", "profname"},
    {"PROF", "prof_all", "prof", "profname", "profname"},
    {"VID_TR", "spr_travma", "cod", "name_t", ""},
    {"OTKAZ", "spr_otkaz", "otkaz_id", "otkaz_name", ""},
    {"PR_M", "anonym", "anonym_id", "anonym_name", ""},
    {"KOD_PLACE", "SPR_PUNKT", "cod", "name_punkt", ""},
    {"KOD_STREET", "SPR_STREET", "cod", "name_street", ""},
    {"KONTING", "konting", "code", "name", ""},
    {"DIRECT", "errtype", "errtype_id", "errtype_name", ""},
    {"SOCIUM", "socium", "socium_id", "socium_name", ""},
    {"ANONYM_ID", "anonym", "anonym_id", "anonym_name", ""},
    {"PAYTYPE_ID", "pay_type", "paytype_id", "paytype_name", ""},
    {"HOSPIT", "hospit", "hospit_id", "hospit_name", ""},
    {"SEX", "sex", "sex_id", "sex_name", ""},
    {"COMPANY", "company", "company_id", "company_name", ""},
    {"DISEASEH", "Disease_h", "Diseasehid", "Diseasehname", ""},
    {"INSUR_C", "insur_c", "insurid", "insurshortname", ""},
    {"RESULT", "result", "RESULTID", "resultname", ""},
    {"DELIVERY", "delivery", "delivery_id", "delivery_name", ""},
    {"EFFECT", "effect", "effect_id", "effect_name", ""},
    {"DIRECT_ID", "direct", "direct_id", "direct_name", ""},
};

bool isOperator(const QString& op)
{
    // NullTest is listed among the operators but rejected here; a null test is recognised only by
    // its " IS NULL" text in parseCriterion.
    for (const char* o : SelectionOperators)
        if (op == QLatin1String(o) && op != QLatin1String(NullTest))
            return true;
    return false;
}

// The value of a criterion in the type of its field.
QVariant boundValue(const SelectionField& field, const QString& value)
{
    // Dates try three formats in turn and take the first that parses. Numbers change a comma to a
    // point and try an integer before a double, so "12,5" fails as an integer and binds 12.5. A
    // value that fits none of these throws SelectionError.
    switch (field.kind) {
    case ValueKind::Text:
        return sql::text(value);
    case ValueKind::Date: {
        const QString v = value.trimmed();
        for (const char* format : {"dd.MM.yyyy", "d.M.yyyy", "yyyy-MM-dd"}) {
            const QDate d = QDate::fromString(v, QLatin1String(format));
            if (d.isValid())
                return d;
        }
        break;
    }
    case ValueKind::Number: {
        QString v = value.trimmed();
        v.replace(QLatin1Char(','), QLatin1Char('.'));
        bool ok = false;
        const qlonglong whole = v.toLongLong(&ok);
        if (ok)
            return whole;
        const double real = v.toDouble(&ok);
        if (ok)
            return real;
        break;
    }
    }
    throw SelectionError("value does not convert");
}

// One builder serves all criteria of a request, so parameter names stay unique across the case and
// movement conditions.
class ConditionBuilder {
public:
    // "alias.FIELD op :pN" or "alias.FIELD is null"; the field name comes
    // from the dialog's list, never from the criterion.
    QString condition(const Criterion& criterion, const QList<SelectionField>& fields, const char* alias)
    {
        const SelectionField* field = findSelectionField(fields, criterion.field);
        const std::optional<ParsedCriterion> parsed = parseCriterion(criterion.text);
        // An unknown field name or text with no accepted operator stops the whole build with
        // SelectionError.
        if (!field || !parsed)
            throw SelectionError("criterion names no listed field or no operator");
        const QString column = QLatin1String(alias) + QLatin1Char('.') + field->name;
        if (parsed->nullTest)
            return column + QStringLiteral(" is null");
        // Numbered from the list's current size. buildSelectionSql has already added "lpu", so the
        // first criterion gets p2.
        const QString name = QStringLiteral("p%1").arg(params.size() + 1);
        params.append({name, boundValue(*field, parsed->value)});
        // The operator text goes into the SQL as it stands; isOperator has already limited it to
        // the listed operators.
        return column + QLatin1Char(' ') + parsed->op + QStringLiteral(" :") + name;
    }

    QList<QPair<QString, QVariant>> params;
};

bool hasCriterionOn(const QList<Criterion>& criteria, const char* field)
{
    for (const Criterion& c : criteria)
        if (c.field == QLatin1String(field))
            return true;
    return false;
}

QString joined(const QStringList& conditions)
{
    return conditions.join(QStringLiteral(" and "));
}

} // namespace

QList<SelectionField> selectionFields(bool movement)
{
    return fieldsOf(movement ? statMovementColumns() : statCaseColumns(), movement, true);
}

QList<SelectionField> sortFields()
{
    return fieldsOf(statCaseColumns(), false, false);
}

const SelectionField* findSelectionField(const QList<SelectionField>& fields, const QString& name)
{
    const SelectionField* found = nullptr;
    for (const SelectionField& f : fields)
        if (f.name == name)
            found = &f;  // the last such entry
    return found;
}

const FieldValueTable* valueTableFor(const QString& field)
{
    for (const FieldValueTable& list : FieldValueTables)
        if (field == QLatin1String(list.field))
            return &list;
    return nullptr;
}

QString valueTableSql(const FieldValueTable& list)
{
    QString sql = QStringLiteral("select %1, %2 from %3")
                      .arg(QLatin1String(list.code), QLatin1String(list.name), QLatin1String(list.table));
    if (*list.orderBy)
        sql += QStringLiteral(" order by ") + QLatin1String(list.orderBy);
    return sql;
}

// NIB is kept exactly as typed, values of the field captioned "КСГ" are lowercased, and every
// other field is uppercased.
QString typedCriterionValue(const SelectionField& field, const QString& typed)
{
    if (field.name == QLatin1String("NIB"))
        return typed;
    if (field.caption == QStringLiteral("КСГ"))
        return typed.toLower();
    return typed.toUpper();
}

QString codedCriterionValue(const SelectionField& field, int code)
{
    const QString text = QString::number(code);
    // Single-digit profile codes get a leading zero: code 7 becomes "07".
    if ((field.name == QLatin1String("PROF") || field.name == QLatin1String("OUT_PROF")) && text.size() == 1)
        return QLatin1Char('0') + text;
    return text;
}

QString criterionText(const SelectionField& field, const QString& op, const QString& value)
{
    if (op == QLatin1String(NullTest))
        return field.caption + QStringLiteral(" IS NULL") + (valueTableFor(field.name) ? QStringLiteral(" ") : QString());
    return field.caption + QLatin1Char(' ') + op + QLatin1Char(' ') + value;
}

// Reads the declared character length of each column of PACIENT or PACMOV whose field type is 14
// or 37, keyed by the trimmed, uppercased column name.
QHash<QString, int> selectionTextWidths(const QSqlDatabase& db, bool movement)
{
    QSqlQuery q = sql::run(db,
                           QStringLiteral("select trim(r.rdb$field_name), f.rdb$character_length from "
                                          "rdb$relation_fields r join rdb$fields f on f.rdb$field_name = "
                                          "r.rdb$field_source where r.rdb$relation_name = ? and f.rdb$field_type in "
                                          "(14, 37)"),
                           {movement ? QStringLiteral("PACMOV") : QStringLiteral("PACIENT")});
    QHash<QString, int> widths;
    while (q.next())
        widths.insert(q.value(0).toString().toUpper(), q.value(1).toInt());
    return widths;
}

QString valueTooLong(const SelectionField& field, const QString& value, const QHash<QString, int>& widths)
{
    const int width = widths.value(field.name.toUpper());
    // An empty result means no complaint: the field is not text, its width is unknown (0), or the
    // value fits.
    if (field.kind != ValueKind::Text || width <= 0 || value.size() <= width)
        return {};
    return QString::fromUtf8(ValueTooLongText).arg(field.caption).arg(width);
}

// The operator is the first run of '<', '=' and '>' characters in the text, and the value is what
// follows after any spaces. "Возраст >= 18" gives op ">=" and value "18". Any text that contains "
// IS NULL" is taken as a null test before this.
std::optional<ParsedCriterion> parseCriterion(const QString& text)
{
    ParsedCriterion p;
    if (text.contains(QStringLiteral(" IS NULL"))) {
        p.nullTest = true;
        return p;
    }
    auto isOpChar = [](QChar c) { return c == QLatin1Char('<') || c == QLatin1Char('=') || c == QLatin1Char('>'); };
    qsizetype start = 0;
    while (start < text.size() && !isOpChar(text[start]))
        ++start;
    qsizetype end = start;
    while (end < text.size() && isOpChar(text[end]))
        ++end;
    p.op = text.mid(start, end - start);
    if (!isOperator(p.op))
        return std::nullopt;
    qsizetype v = end;
    while (v < text.size() && text[v] == QLatin1Char(' '))
        ++v;
    p.value = text.mid(v);
    return p;
}

void BoundSql::bindTo(Dataset& dataset) const
{
    // Closed first so the new SQL and parameters apply to the next open.
    dataset.close();
    dataset.setSql(sql);
    // Only parameters the dataset declares are set. This lets one shared list bind statements that
    // use different subsets; the constant articles statement, for instance, uses none.
    for (const auto& [name, value] : params)
        if (dataset.hasParam(name))
            dataset.setParam(name, value);
}

SelectionSql buildSelectionSql(const SelectionRequest& request, const QString& lpu)
{
    const QList<SelectionField> caseFields = selectionFields(false);
    const QList<SelectionField> movementFields = selectionFields(true);
    ConditionBuilder builder;
    builder.params.append({QStringLiteral("lpu"), sql::text(lpu)});

    QStringList caseConditions;
    for (const Criterion& c : request.caseCriteria)
        caseConditions << builder.condition(c, caseFields, "a");
    QStringList movementConditions;
    for (const Criterion& c : request.movementCriteria)
        movementConditions << builder.condition(c, movementFields, "b");

    const bool stayLength = request.shortStays || request.longStays;
    const bool withMovements = !request.movementCriteria.isEmpty() || stayLength || request.withOperation;
    const bool hasMovementCriterion = !request.movementCriteria.isEmpty();
    // The discharge-movement form applies only when a movement criterion on DR_CODE and a case
    // criterion on OUT_PROF are both present.
    const bool dischargeMovement =
        hasCriterionOn(request.movementCriteria, "DR_CODE") && hasCriterionOn(request.caseCriteria, "OUT_PROF");

    QString from = QStringLiteral("pacient a");
    QStringList where{QStringLiteral("a.lpu = :lpu")};
    if (withMovements)
        from += QStringLiteral(" join pacmov b on b.lpu = a.lpu and b.indef = a.indef");
    if (stayLength) {
        from += QStringLiteral(" join mes_all_new c on c.mes = b.mesl");
        where << QStringLiteral("b.date_out between c.date_begin and c.date_end");
        if (request.shortStays) {
            where << QStringLiteral("b.kdfact < c.std * cast(:pdl as double precision)");
            builder.params.append({QStringLiteral("pdl"), request.shortStayShare});
        }
        if (request.longStays)
            where << QStringLiteral("b.kdfact > c.std");
    }
    if (request.withOperation)
        where << QStringLiteral("b.oper > 0");
    where << caseConditions << movementConditions;
    if (dischargeMovement)
        where << QStringLiteral("a.out_date = b.date_out and a.out_prof = b.prof");

    const QString body = QStringLiteral(" from ") + from + QStringLiteral(" where ") + joined(where);
    SelectionSql out;
    // distinct is needed because joining pacmov can repeat a case once for each matching movement.
    out.cases.sql = QStringLiteral("select distinct a.*") + body;
    if (!request.sortField.isEmpty()) {
        const QList<SelectionField> sorts = sortFields();
        const SelectionField* sort = findSelectionField(sorts, request.sortField);
        // A sort field must be in the sort list; its name, never the request's text, goes into the
        // SQL.
        if (!sort)
            throw SelectionError("sort field is not listed");
        out.cases.sql += QStringLiteral(" order by a.") + sort->name;
    }

    const QString articleSums =
        QStringLiteral("sum(%1.st9), sum(%1.st10), sum(%1.st14), sum(%1.kdfact), sum(%1.st1), sum(%1.st2)");
    // Sums the articles over all movements of the selected cases, whichever movements matched.
    auto overMovementsOf = [&](const QString& caseBody) {
        return QStringLiteral("select ") + articleSums.arg(QLatin1Char('m'))
               + QStringLiteral(" from pacmov m where m.lpu = :lpu and m.indef in (select a.indef") + caseBody
               + QLatin1Char(')');
    };
    // Money is summed once per case that meets the case criteria and has a qualifying movement
    // ending on its discharge date; the articles are summed over those cases' movements.
    if (dischargeMovement) {
        // the cases that meet the case criteria and have a movement ending on
        // their discharge date that meets the movement criteria
        QStringList caseWhere{QStringLiteral("a.lpu = :lpu")};
        caseWhere << caseConditions;
        QStringList movementWhere{QStringLiteral("b.lpu = a.lpu and b.indef = a.indef and b.date_out = a.out_date")};
        movementWhere << movementConditions;
        const QString caseBody = QStringLiteral(" from pacient a where ") + joined(caseWhere)
                                 + QStringLiteral(" and exists (select 1 from pacmov b where ") + joined(movementWhere)
                                 + QLatin1Char(')');
        out.money.sql = QStringLiteral("select sum(a.summa)") + caseBody;
        out.articles.sql = overMovementsOf(caseBody);
    } else {
        // With movement criteria both money and articles are summed over the matching movements.
        // Otherwise money is summed from the case rows of the same body.
        out.money.sql = (hasMovementCriterion ? QStringLiteral("select sum(b.summa)") : QStringLiteral("select sum(a.summa)"))
                        + body;
        if (hasMovementCriterion)
            out.articles.sql = QStringLiteral("select ") + articleSums.arg(QLatin1Char('b')) + body;
        else if (stayLength)
            out.articles.sql = QStringLiteral("select cast(null as double precision), cast(null as double precision), "
                                              "cast(null as double precision), cast(null as double precision), "
                                              "cast(null as double precision), cast(null as double precision) "
                                              "from rdb$database");
        else
            out.articles.sql = overMovementsOf(body);
    }
    // All three statements get the same list, including parameters that a given statement does not
    // use.
    out.cases.params = out.money.params = out.articles.params = builder.params;
    return out;
}

QString statCurrentCaseSql()
{
    return QStringLiteral("select a.* from pacient a where a.indef = :indef");
}

BoundSql statAllCasesSql(const QString& lpu)
{
    return {QStringLiteral("select a.* from pacient a where a.lpu = :lpu"), {{QStringLiteral("lpu"), sql::text(lpu)}}};
}

BoundSql statAllCasesTotalsSql(const QString& lpu)
{
    return {QStringLiteral("select count(a.indef), sum(a.summa) from pacient a where a.lpu = :lpu"),
            {{QStringLiteral("lpu"), sql::text(lpu)}}};
}

BoundSql statAllCasesMovementSumsSql(const QString& lpu)
{
    return {QStringLiteral("select sum(b.st1), sum(b.st2), sum(b.st9), sum(b.st10), sum(b.st14), sum(b.kdfact) "
                           "from pacmov b join pacient a on a.lpu = b.lpu and a.indef = b.indef where a.lpu = :lpu"),
            {{QStringLiteral("lpu"), sql::text(lpu)}}};
}

} // namespace taven
