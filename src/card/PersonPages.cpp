/*
 * Turns the edits of the person and case pages into field values of the case datasets and back,
 * without any widgets. Each writing function first puts its dataset into edit mode through
 * ensureEditing and then sets fields. Only deletePolicy posts, so the other writers leave their
 * change pending for the card. On the documents page, loadPolicy fills the edits from the row, and
 * policyOf and confirmDocuments write them back, with the insurer taken from the series by the
 * rule parseSeriesCompanyRule reads. applyPickedInsurer and refrList also run their own SQL
 * against the data module's database.
 */
#include "card/PersonPages.h"
#include "data/Sql.h"

#include "data/DM.h"
#include "data/Dataset.h"
#include "platform/UserDialogs.h"

#include <QSqlError>
#include <QSqlQuery>

namespace taven::person {

namespace {

// The order matters: restore on the plain address page writes back only the first six of these
// names, while the coded page writes all nine.
const char* const kAddressFields[] = {"POST_IDX", "RAION", "PLACE", "STREET", "HOME", "ROOM",
                                      "KOD_PLACE", "KOD_STREET", "KORP"};

// Gives a field's text, with a null value read as an empty string.
QString str(const Dataset& ds, const char* field)
{
    const QVariant v = ds.value(QString::fromLatin1(field));
    return v.isNull() ? QString() : v.toString();
}

// Enters edit mode only when the dataset is not already in it, so every writer here can be called
// repeatedly while the card holds the row open.
void ensureEditing(Dataset& ds)
{
    if (!ds.isEditing())
        ds.edit();
}

}  // namespace

// ---- address pages ----------------------------------------------------------------------

void AddressSnapshot::save(Dataset& pacient)
{
    // Clearing first lets the snapshot be taken afresh each time the page opens. A field the
    // dataset lacks is kept as an empty value, so the entries stay in kAddressFields order.
    m_values.clear();
    for (const char* f : kAddressFields)
        m_values.append({QString::fromLatin1(f), pacient.hasField(QString::fromLatin1(f)) ? str(pacient, f) : QString()});
}

// Field names are compared without case, so "raion" finds RAION. A name that was never saved gives
// an empty string.
QString AddressSnapshot::value(const QString& field) const
{
    for (const auto& p : m_values)
        if (p.first.compare(field, Qt::CaseInsensitive) == 0)
            return p.second;
    return QString();
}

void AddressSnapshot::restore(Dataset& pacient, bool coded) const
{
    // The plain page writes back the first six saved fields and lets any exception escape. The
    // coded branch below writes all nine and swallows a std::exception, so it stops at the first
    // refused field and the fields after it keep their current text.
    if (!coded) {
        ensureEditing(pacient);
        for (int i = 0; i < 6 && i < m_values.size(); ++i)
            pacient.setText(m_values[i].first, m_values[i].second);
        return;
    }
    try {
        ensureEditing(pacient);
        for (const auto& p : m_values)
            pacient.setText(p.first, p.second);
    } catch (const std::exception&) {
        // a code the look-up refuses stays as typed
    }
}

// ---- documents page ---------------------------------------------------------------------

int doctypeOf(PolicyKind kind)
{
    // Each policy kind maps to the DOCTYPE number that confirmDocuments writes. None gives 0,
    // which deletePolicy also stores.
    switch (kind) {
    case PolicyKind::Policy: return 6;
    case PolicyKind::Enp: return 7;
    case PolicyKind::Foreign: return 8;
    case PolicyKind::Temporary: return 26;
    case PolicyKind::None: break;
    }
    return 0;
}

PolicyEdits loadPolicy(const QString& doctype, int insurC, const QString& seria, const QString& number)
{
    PolicyEdits e;
    // A row with neither a series nor a number opens with no kind checked, whatever its DOCTYPE.
    if (seria.trimmed().isEmpty() && number.trimmed().isEmpty())
        return e;
    const QString type = doctype.trimmed();
    // DOCTYPE 6 splits three ways: insurer codes 3, 4 and 5 show it as foreign, a series ending in
    // "СМ", "ИМ" or "НМ" shows as a "Полис" with its parts, and anything else shows as ENP.
    if (type == QLatin1String("6")) {
        if (insurC == 3 || insurC == 4 || insurC == 5) {
            e.kind = PolicyKind::Foreign;
            e.foreignSeries = seria;
            e.foreignNumber = number;
            return e;
        }
        // Example: seria "АБ-СМ" gives suffix "СМ" and series left(5 - 3) = "АБ", dropping the
        // separator that policyOf puts back. A series of two characters gives an empty first part.
        const QString suffix = seria.size() < 2 ? seria : seria.right(2);
        if (suffix == QStringLiteral("СМ") || suffix == QStringLiteral("ИМ") || suffix == QStringLiteral("НМ")) {
            e.kind = PolicyKind::Policy;
            e.policySeries = seria.size() < 3 ? QString() : seria.left(seria.size() - 3);
            e.policySuffix = suffix;
            e.policyNumber = number;
            return e;
        }
        e.kind = PolicyKind::Enp;
        e.enpSeries = seria;
        e.enpNumber = number;
        return e;
    }
    // Every type other than 6, 8 and 26, including 7, opens as ENP.
    if (type == QLatin1String("8")) {
        e.kind = PolicyKind::Foreign;
        e.foreignSeries = seria;
        e.foreignNumber = number;
    } else if (type == QLatin1String("26")) {
        e.kind = PolicyKind::Temporary;
        e.tempSeries = seria;
        e.tempNumber = number;
    } else {
        e.kind = PolicyKind::Enp;
        e.enpSeries = seria;
        e.enpNumber = number;
    }
    return e;
}

// Both parts are trimmed. ("АБ", "СМ", "-") gives "АБ-СМ", one blank part gives the other part
// alone, and two blanks give an empty string.
QString joinSeries(const QString& first, const QString& second, const QString& separator)
{
    const QString a = first.trimmed();
    const QString b = second.trimmed();
    if (!a.isEmpty() && !b.isEmpty())
        return a + separator + b;
    return a.isEmpty() ? b : a;
}

QPair<QString, QString> policyOf(const PolicyEdits& e)
{
    // Only the checked kind's edits count; the edits of the other kinds are ignored even when
    // filled.
    switch (e.kind) {
    case PolicyKind::Policy:
        return {joinSeries(e.policySeries, e.policySuffix, QStringLiteral("-")), e.policyNumber.trimmed()};
    case PolicyKind::Enp: return {e.enpSeries.trimmed(), e.enpNumber.trimmed()};
    case PolicyKind::Foreign: return {e.foreignSeries.trimmed(), e.foreignNumber.trimmed()};
    case PolicyKind::Temporary: return {e.tempSeries.trimmed(), e.tempNumber.trimmed()};
    case PolicyKind::None: break;
    }
    return {};
}

QList<QPair<QString, int>> parseSeriesCompanyRule(const QString& text)
{
    QList<QPair<QString, int>> rule;
    // Example: "СМ=12;ИМ=15" gives [("СМ", 12), ("ИМ", 15)]. An item with no "=", with "=" as its
    // first character, or with a code that is not an integer is skipped, and the empty items that
    // doubled semicolons produce are dropped.
    for (const QString& item : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const int eq = item.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        bool ok = false;
        const int code = item.mid(eq + 1).trimmed().toInt(&ok);
        if (ok)
            rule.append({item.left(eq).trimmed(), code});
    }
    return rule;
}

std::optional<int> companyOfSeries(const QString& series, const QList<QPair<QString, int>>& rule)
{
    if (series.size() < 2)
        return std::nullopt;
    // The first rule entry matching the series' last two characters wins, so with the rule above
    // "АБ-СМ" gives 12. The comparison is case-sensitive.
    const QString suffix = series.right(2);
    for (const auto& p : rule)
        if (p.first == suffix)
            return p.second;
    return std::nullopt;
}

QString formattedPassportSeries(const QString& series, int pasportType)
{
    // Only a series of exactly four characters is split, so "45 07" or "450" stay as they are and
    // applying the function twice changes nothing.
    if (series.size() == 4 && pasportType == 14)
        return series.left(2) + QLatin1Char(' ') + series.right(2);
    return series;
}

bool confirmDocuments(Dataset& pacient, UserDialogs& dialogs, const PolicyEdits& edits,
                      const QList<QPair<QString, int>>& rule)
{
    // The policy is written only when its series or number is non-blank; otherwise SERIA, NUMBER,
    // DOCTYPE and COMPANY keep the values the row already had.
    const auto [series, number] = policyOf(edits);
    bool filled = false;
    if (!series.isEmpty() || !number.isEmpty()) {
        ensureEditing(pacient);
        pacient.setValue(QStringLiteral("SERIA"), series);
        pacient.setValue(QStringLiteral("NUMBER"), number);
        pacient.setValue(QStringLiteral("DOCTYPE"), doctypeOf(edits.kind));
        const int insur = pacient.value(QStringLiteral("INSUR_C")).toInt();
        // Insurer codes 3, 4 and 5 leave COMPANY untouched. For other codes, a series suffix
        // missing from the rule also leaves COMPANY unchanged.
        if (insur != 3 && insur != 4 && insur != 5) {
            try {
                if (const auto company = companyOfSeries(series, rule))
                    pacient.setValue(QStringLiteral("COMPANY"), *company);
            } catch (const std::exception&) {
                // the insurer stays as it was
            }
        }
        filled = true;
    }
    // The passport series is reformatted even when the page then stays open for lack of data.
    const QString pseria = str(pacient, "PSERIA");
    const int type = pacient.value(QStringLiteral("PASPORTTYPE")).toInt();
    const QString formatted = formattedPassportSeries(pseria, type);
    if (formatted != pseria) {
        ensureEditing(pacient);
        pacient.setValue(QStringLiteral("PSERIA"), formatted);
    }
    if (filled)
        return true;
    // With no policy entered, the page still closes when the row already has a non-blank policy or
    // passport series or number. These fields are read after the writes above.
    for (const char* f : {"SERIA", "NUMBER", "PSERIA", "PNUMBER"})
        if (!str(pacient, f).trimmed().isEmpty())
            return true;
    dialogs.message(QString::fromUtf8(kNoData), MessageKind::Warning);
    return false;
}

void deletePolicy(Dataset& pacient)
{
    ensureEditing(pacient);
    pacient.setValue(QStringLiteral("DOCTYPE"), 0);
    pacient.setValue(QStringLiteral("SERIA"), QString());
    pacient.setValue(QStringLiteral("NUMBER"), QString());
    pacient.post();
}

void closeDocuments(Dataset& pacient)
{
    // The check does not trim, so a series made only of blanks counts as present and keeps
    // PASPORTTYPE.
    if (!str(pacient, "PSERIA").isEmpty() || !str(pacient, "PNUMBER").isEmpty())
        return;
    ensureEditing(pacient);
    pacient.setValue(QStringLiteral("PASPORTTYPE"), 0);
}

QString seriesAndNumber(const QString& series, const QString& number)
{
    // Example: ("АБ", "123") gives "АБ  123"; nothing is trimmed.
    return series + QStringLiteral("  ") + number;
}

QString passportKindText(int pasportType)
{
    if (pasportType == 1 || pasportType == 5)
        return QStringLiteral("Паспорт");
    if (pasportType == 9)
        return QStringLiteral("Др. документ");
    return QString();
}

// ---- out-of-region documents page -------------------------------------------------------

bool twoPartPassportSeries(int pasportType) { return pasportType == 1 || pasportType == 5; }

// For type "1", "AB-12" gives ("AB", "12"), and "AB12" without the dash gives the same. For other
// types, "45-07" or "4507" give ("45", "07"). A series under three characters goes whole into the
// second part for type 1 and into the first part otherwise. A blank series gives two empty parts.
QPair<QString, QString> splitPassportSeries(const QString& pasportType, const QString& pseria)
{
    const QString s = pseria.trimmed();
    if (s.isEmpty())
        return {};
    if (pasportType.trimmed() == QLatin1String("1")) {
        if (s.size() < 3)
            return {QString(), s};
        QString rest = s.left(s.size() - 2);
        if (rest.endsWith(QLatin1Char('-')))
            rest.chop(1);
        return {rest, s.right(2)};
    }
    if (s.size() < 3)
        return {s, QString()};
    QString rest = s.mid(2);
    if (rest.startsWith(QLatin1Char('-')))
        rest.remove(0, 1);
    return {s.left(2), rest};
}

void confirmForeignDocuments(Dataset& pacient, const QString& part1, const QString& part2, const QString& single)
{
    ensureEditing(pacient);
    pacient.setValue(QStringLiteral("DOCTYPE"), 8);
    const int type = pacient.value(QStringLiteral("PASPORTTYPE")).toInt();
    // Type 1 joins the two parts with a dash and type 5 joins them with a blank; every other type
    // takes the single edit. DOCTYPE becomes 8 whatever the passport type.
    if (type == 1)
        pacient.setValue(QStringLiteral("PSERIA"), joinSeries(part1, part2, QStringLiteral("-")));
    else if (type == 5)
        pacient.setValue(QStringLiteral("PSERIA"), joinSeries(part1, part2, QStringLiteral(" ")));
    else
        pacient.setValue(QStringLiteral("PSERIA"), single);
}

void applyPickedInsurer(TDM& dm, Dataset& pacino, const QString& name, bool withOgrn)
{
    // An empty name changes nothing, not even the edit state.
    if (name.isEmpty())
        return;
    ensureEditing(pacino);
    pacino.setValue(QStringLiteral("COMPANY"), name);
    if (!withOgrn)
        return;
    // The OGRN is looked up by the row's territory TERR and the trimmed insurer name. With no
    // match, OGRN_SMO keeps its value while COMPANY has already changed.
    QSqlQuery q = sql::run(dm.database(), QStringLiteral("select OGRN from SMO_INO where COD = ? and trim(NAME) = ?"),
                           {pacino.value(QStringLiteral("TERR")), name});
    if (q.next())
        pacino.setValue(QStringLiteral("OGRN_SMO"), q.value(0));
}

// ---- special-case page ------------------------------------------------------------------

std::array<bool, 4> specialCaseBoxes(const QString& osSl)
{
    // Each digit from 1 to 4 in OS_SL ticks its box and other characters are ignored, so "13" and
    // "3x1" both tick boxes one and three.
    std::array<bool, 4> boxes{};
    for (const QChar c : osSl.trimmed())
        if (c >= QLatin1Char('1') && c <= QLatin1Char('4'))
            boxes[size_t(c.unicode() - '1')] = true;
    return boxes;
}

QString specialCaseText(const std::array<bool, 4>& boxes)
{
    QString out;
    // Rebuilds OS_SL in ascending order without repeats: boxes one and three give "13", even when
    // the stored text was "31".
    for (size_t i = 0; i < boxes.size(); ++i)
        if (boxes[i])
            out += QChar(QLatin1Char(char('1' + i)));
    return out;
}

void confirmSpecialCase(Dataset& pacino, const std::array<bool, 4>& boxes)
{
    ensureEditing(pacino);
    pacino.setValue(QStringLiteral("OS_SL"), specialCaseText(boxes));
}

// ---- list pages -------------------------------------------------------------------------

QStringList refrList(Dataset& list, Dataset& movement, int kind)
{
    // Closing the dataset and dropping its field definitions lets the same dataset switch between
    // the operation and diagnosis statements.
    list.close();
    list.clearFieldDefs();
    QStringList titles;
    if (kind == 1) {
        const QVariant id = movement.value(QStringLiteral("OPER_LIST_ID"));
        // rows stored before the record number existed get one, so that
        // they can be changed and deleted like the others
        if (!id.isNull())
            sql::exec(list.connection().database(),
                      QStringLiteral("update OPERLIST set NPP_OPER = gen_id(GEN_OPER_LIST, 1)"
                                     " where ID = ? and NPP_OPER is null"),
                      {id});
        // NPP_OPER is selected last and gets no title, so the caption loop leaves it uncaptioned.
        list.setSql(QStringLiteral("select NOMK_ID, DATA_OPER, PROFIL, PRVS, NPP_OPER from OPERLIST where ID = :id"));
        list.setParam(QStringLiteral("id"), id);
        list.open();
        titles << QStringLiteral("Операция") << QStringLiteral("Дата операции");
        // The profile and specialty titles are added only when the first row has a PROFIL, so an
        // empty list shows just two captioned columns.
        if (!list.isEmpty() && !list.valueAt(0, 2).isNull())
            titles << QStringLiteral("профиль") << QStringLiteral("Cпециальность");
    } else {
        // Any kind other than 1 loads the diagnoses.
        list.setSql(QStringLiteral("select MKB from MKB_LIST where ID = :id"));
        list.setParam(QStringLiteral("id"), movement.value(QStringLiteral("MKB_LIST_ID")));
        list.open();
        titles << QStringLiteral("МКБ");
    }
    // Titles are matched to fields by position, so the select order must follow the order of the
    // titles.
    for (int i = 0; i < titles.size(); ++i)
        list.setFieldCaption(list.fieldDef(i).name, titles[i]);
    return titles;
}

}  // namespace taven::person
