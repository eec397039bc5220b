/*
 * Supplies the registry export with its rows, from either of two sources with the same methods: an
 * in-memory one that filters prepared vectors and maps by organisation, and a database one that
 * builds its selects from column tables. Each column table pairs an SQL expression with the record
 * member it fills, and fill() reads a result row into that member by column position. In the
 * database source, the lists hung on a movement (diagnoses, services, oncology and its sub-lists)
 * are read in batches. expect() must be given the movements first, so that the first request of a
 * list reads every expected key at once. Package numbers come from a counter or a database
 * generator, and only the last one drawn can be handed back.
 */
#include "exchange/registry/RegistryExportSource.h"
#include "accounts/AccountRemoval.h"

#include "data/KeySlices.h"
#include "data/OutputSnapshot.h"
#include "data/Sql.h"
#include "platform/Decimal.h"

#include <QMetaType>
#include <QSqlQuery>

#include <cmath>
#include <utility>

namespace taven {

// Turns a column value into the text the registry writes. Doubles and floats go through Decimal
// rather than QVariant's own conversion, and other types fall back to toString().
QString registryText(const QVariant& value)
{
    // An invalid variant and a null one both read as empty text, so an absent value and an SQL
    // null look the same to the export.
    if (value.isNull() || !value.isValid())
        return {};
    switch (value.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        // NaN or infinity gives empty text rather than a number.
        if (!std::isfinite(d))
            return {};
        return Decimal::fromDouble(d).toText();
    }
    case QMetaType::QString:
        // Only strings are trimmed, so " 12 " from a text column gives "12".
        return value.toString().trimmed();
    default:
        return value.toString();
    }
}

namespace {

// With keyed false the default mapped value (an empty list) comes back without looking at the map.
// The memory source passes key != 0 here, so key 0 always yields nothing, even if the map holds an
// entry for 0.
template <typename Map, typename Key>
auto listOf(const Map& map, const Key& key, bool keyed) -> typename Map::mapped_type
{
    if (!keyed)
        return {};
    return map.value(key);
}

} // namespace

// Sources without read-ahead ignore the hint, so calling expect() is never required for correct
// results.
void RegistryExportSource::expect(const std::vector<RegMovement>&) {}

// Here the reads just run; the database source overrides this to hold one state of the database
// across them.
void RegistryExportSource::readOneState(const std::function<void()>& reads) { reads(); }

// ---- in memory ---------------------------------------------------------------

QStringList MemoryRegistryExportSource::holders(const QStringList& setCodes, const AccountKey&)
{
    // Keeps the order of setCodes. A code is added once even when several account rows carry it.
    // The account key is not compared, so any row of the organisation counts as holding the
    // account.
    QStringList out;
    for (const QString& code : setCodes)
        for (const RegAccountRow& a : accounts)
            if (a.lpu == code && !out.contains(code))
                out << code;
    return out;
}

namespace {

// The rows of the given organisations.
template <typename Row>
std::vector<Row> ofOrganisations(const std::vector<Row>& rows, const QStringList& organisations)
{
    // Keeps the input order; an empty organisation list gives no rows.
    std::vector<Row> out;
    for (const Row& row : rows)
        if (organisations.contains(row.lpu))
            out.push_back(row);
    return out;
}

} // namespace

std::vector<RegAccountRow> MemoryRegistryExportSource::accountRows(const QStringList& organisations, const AccountKey&)
{
    // As in holders, the account key is ignored: every prepared row of the organisations is
    // returned.
    return ofOrganisations(accounts, organisations);
}

std::vector<RegCase> MemoryRegistryExportSource::cases(const QStringList& organisations, const AccountKey&)
{
    return ofOrganisations(caseRows, organisations);
}

std::vector<RegMovement> MemoryRegistryExportSource::movements(const QStringList& organisations, const AccountKey&)
{
    return ofOrganisations(movementRows, organisations);
}

// Key 0 stands for no list and gives an empty one, matching the database source.
QStringList MemoryRegistryExportSource::extraDiagnoses(int key) { return listOf(diagnosisLists, key, key != 0); }
std::vector<RegReferral> MemoryRegistryExportSource::referrals(int key) { return listOf(referralLists, key, key != 0); }

std::optional<RegCouncil> MemoryRegistryExportSource::council(int key)
{
    // Key 0 or a key with no prepared row gives no value.
    if (key == 0 || !councils.contains(key))
        return std::nullopt;
    return councils.value(key);
}

std::optional<RegOncology> MemoryRegistryExportSource::oncology(int key)
{
    if (key == 0 || !oncologyRows.contains(key))
        return std::nullopt;
    return oncologyRows.value(key);
}

std::vector<RegTreatment> MemoryRegistryExportSource::treatments(int key) { return listOf(treatmentLists, key, key != 0); }
std::vector<RegDiagnostic> MemoryRegistryExportSource::diagnostics(int key) { return listOf(diagnosticLists, key, key != 0); }
std::vector<RegProtocol> MemoryRegistryExportSource::protocols(int key) { return listOf(protocolLists, key, key != 0); }

std::vector<RegDrug> MemoryRegistryExportSource::drugs(int key, int treatmentId)
{
    // Drugs are keyed by the pair of the list key and the treatment id, so one list key can hold
    // several treatments' drugs.
    return listOf(drugLists, qMakePair(key, treatmentId), key != 0);
}

RegistryExportSource::KsgsByMovement MemoryRegistryExportSource::ksgs(const QStringList&, const AccountKey&)
{
    // All prepared KSGs come back, whatever the organisations and account.
    return ksgLists;
}

// The same rate for every date.
QString MemoryRegistryExportSource::baseRate(const QDate&) { return rate; }
std::vector<RegService> MemoryRegistryExportSource::services(int key) { return listOf(serviceLists, key, key != 0); }

int MemoryRegistryExportSource::recodeOut(int recoderId, const QString& input)
{
    // An absent pair gives 0, which the database source also returns when nothing recodes the
    // input.
    return recodes.value(qMakePair(recoderId, input), 0);
}

// Pre-increment: from 0 the first number drawn is 1, so 0 is never a drawn number.
qint64 MemoryRegistryExportSource::nextPackageNumber() { return ++packageNumber; }

void MemoryRegistryExportSource::returnPackageNumber(qint64 number)
{
    // Only the last number drawn steps back. After drawing 5, returning 5 makes the next draw give
    // 5 again, while returning 4 or 0 changes nothing.
    if (number != 0 && number == packageNumber)
        --packageNumber;
}

// ---- the database ------------------------------------------------------------

namespace {

// A column of a record's select: its SQL expression and the member it fills.
// The member's type says how the value is read: a text as the registry
// writes it, a whole number (null as 0), a date (invalid for null), or a flag
// that the value is not null.
template <typename Row>
struct Column {
    // Each constructor sets exactly one member pointer, chosen by the member's type; the other
    // three stay null, and fill() tests them in turn to pick the read.
    constexpr Column(const char* e, QString Row::*m) : expression(e), text(m) {}
    constexpr Column(const char* e, int Row::*m) : expression(e), whole(m) {}
    constexpr Column(const char* e, QDate Row::*m) : expression(e), date(m) {}
    constexpr Column(const char* e, bool Row::*m) : expression(e), present(m) {}

    const char* expression;
    QString Row::*text = nullptr;
    int Row::*whole = nullptr;
    QDate Row::*date = nullptr;
    bool Row::*present = nullptr;
};

// The order here is the order of the select's columns, and fill() reads them by that position.
constexpr Column<RegAccountRow> kAccountColumns[] = {
    {"a.ID", &RegAccountRow::id},
    {"a.LPU", &RegAccountRow::lpu},
    {"a.ACCOUNT", &RegAccountRow::number},
    {"a.COMM1", &RegAccountRow::comm1},
    {"a.AC_DATE", &RegAccountRow::date},
};

// The number of entries here fixes where PACINO's key column falls in cases(). The COMPANY
// subselect gives null when no COMPANY row matches, which reads as empty text.
constexpr Column<RegCase> kCaseColumns[] = {
    {"p.LPU", &RegCase::lpu},
    {"p.INDEF", &RegCase::indef},
    {"p.NIB", &RegCase::nib},
    {"p.SUR_NAME", &RegCase::surName},
    {"p.FIRST_NAME", &RegCase::firstName},
    {"p.LAST_NAME", &RegCase::lastName},
    {"p.DOCTYPE", &RegCase::doctype},
    {"p.SERIA", &RegCase::seria},
    {"p.NUMBER", &RegCase::number},
    {"p.COMPANY", &RegCase::company},
    {"(select first 1 c.COMPANY_NAME from COMPANY c where c.COMPANY_ID = p.COMPANY)", &RegCase::companyName},
    {"p.PSERIA", &RegCase::pseria},
    {"p.PNUMBER", &RegCase::pnumber},
    {"p.SEX", &RegCase::sex},
    {"p.SOCIUM", &RegCase::socium},
    {"p.BDATE", &RegCase::bdate},
    {"p.LPU_HOME", &RegCase::lpuHome},
    {"p.LPU_DIRECT", &RegCase::lpuDirect},
    {"p.DELIVERY", &RegCase::delivery},
    {"p.HOSPIT", &RegCase::hospit},
    {"p.DIRECT_ID", &RegCase::directId},
    {"p.DISEASEH", &RegCase::diseaseh},
    {"p.INSUR_C", &RegCase::insurC},
    {"p.KONTING", &RegCase::konting},
    {"p.PASPORTTYPE", &RegCase::pasporttype},
    {"p.REZOBR", &RegCase::rezobr},
    {"p.ISHOD", &RegCase::ishod},
    {"p.OTKAZ", &RegCase::otkaz},
    {"p.PR_M", &RegCase::prM},
    {"p.VID_TR", &RegCase::vidTr},
    {"p.FORM_POM", &RegCase::formPom},
    {"p.TAL_NUM", &RegCase::talNum},
    {"p.SUMMA", &RegCase::summa},
    {"p.OS_SLUCH", &RegCase::osSluch},
    {"p.NOVOR", &RegCase::novor},
    {"p.BIRTHWEIGHT", &RegCase::birthweight},
    {"p.DATE_TR", &RegCase::dateTr},
    {"p.NPR_DATE", &RegCase::nprDate},
    {"p.TAL_D", &RegCase::talD},
    {"p.TAL_P", &RegCase::talP},
};

// PACINO's key: null when the case has no out-of-region row.
constexpr const char* kOutOfRegionKey = "i.INDEF";

// Filled only when PACINO's key is not null. The area code comes from the AREA row matching the
// row's TERR.
constexpr Column<RegOutOfRegion> kOutOfRegionColumns[] = {
    {"i.COMPANY", &RegOutOfRegion::company},
    {"i.OGRN_SMO", &RegOutOfRegion::ogrnSmo},
    {"i.VPOLIS", &RegOutOfRegion::vpolis},
    {"i.STATUS_P", &RegOutOfRegion::statusP},
    {"i.FIO", &RegOutOfRegion::fio},
    {"i.W_P", &RegOutOfRegion::wP},
    {"i.MR", &RegOutOfRegion::mr},
    {"i.SNILS", &RegOutOfRegion::snils},
    {"i.OKATOG", &RegOutOfRegion::okatog},
    {"i.OKATOP", &RegOutOfRegion::okatop},
    {"i.DR_P", &RegOutOfRegion::drP},
    {"(select first 1 r.COD2 from AREA r where r.CODE = i.TERR)", &RegOutOfRegion::areaCod2},
};

// The last column is the least ID_V020 recoded for the movement's PROF. With no V020_RECODE row it
// is null and reads as 0.
constexpr Column<RegMovement> kMovementColumns[] = {
    {"m.LPU", &RegMovement::lpu},
    {"m.INDEF", &RegMovement::indef},
    {"m.PK", &RegMovement::pk},
    {"m.PROFIL", &RegMovement::profil},
    {"m.PROF", &RegMovement::prof},
    {"m.OTDELENIE", &RegMovement::otdelenie},
    {"m.VID_HMP", &RegMovement::vidHmp},
    {"m.METOD_HMP", &RegMovement::metodHmp},
    {"m.MESL", &RegMovement::mesl},
    {"m.MKB", &RegMovement::mkb},
    {"m.KDFACT", &RegMovement::kdfact},
    {"m.C_ZAB", &RegMovement::cZab},
    {"m.DS_ONK", &RegMovement::dsOnk},
    {"m.SH", &RegMovement::sh},
    {"m.PRVS", &RegMovement::prvs},
    {"m.DR_CODE", &RegMovement::drCode},
    {"m.SUMMA", &RegMovement::summa},
    {"m.DATE_IN", &RegMovement::dateIn},
    {"m.DATE_OUT", &RegMovement::dateOut},
    {"m.OPER_LIST_ID", &RegMovement::operListId},
    {"m.MKB_LIST_ID", &RegMovement::mkbListId},
    {"m.ONK_SL_LIST", &RegMovement::onkSlList},
    {"(select min(v.ID_V020) from V020_RECODE v where v.PROF_ID = m.PROF)", &RegMovement::idV020},
};

// A KSG of a movement as read: the movement's keys and the number of SPR_KSG
// rows valid at the discharge beside what the registry takes.
struct KsgRow {
    // indef and movement are the map key in ksgs(); validRows decides whether kf counts.
    int indef = 0, movement = 0, validRows = 0;
    QString ksg, kf, kF103, koefNKsg;
    bool hasKoef = false;
};

// validRows counts SPR_KSG rows whose period covers the movement's DATE_OUT. kf is taken from the
// one of those beginning latest. kk.ID is read only as a flag that a KOEF_KSG row joined.
constexpr Column<KsgRow> kKsgColumns[] = {
    {"k.INDEF", &KsgRow::indef},
    {"k.ID_PACMOV", &KsgRow::movement},
    {"k.KSG", &KsgRow::ksg},
    {"(select count(*) from SPR_KSG s where s.KSG = k.KSG and s.DATE_BEGIN <= m.DATE_OUT "
     "and (s.DATE_END is null or s.DATE_END >= m.DATE_OUT))",
     &KsgRow::validRows},
    {"(select first 1 s.KF from SPR_KSG s where s.KSG = k.KSG and s.DATE_BEGIN <= m.DATE_OUT "
     "and (s.DATE_END is null or s.DATE_END >= m.DATE_OUT) order by s.DATE_BEGIN desc)",
     &KsgRow::kf},
    {"kk.K_F_103", &KsgRow::kF103},
    {"kk.N_KSG", &KsgRow::koefNKsg},
    {"kk.ID", &KsgRow::hasKoef},
};

// These list tables have no alias, and their key column is put before them by ListAhead, hence
// rowOf<1> in the converters below.
constexpr Column<RegReferral> kReferralColumns[] = {
    {"NAPR_DATE", &RegReferral::date},
    {"NAPR_MO", &RegReferral::mo},
    {"NAPR_V", &RegReferral::v},
    {"MET_ISSL", &RegReferral::metIssl},
    {"NAPR_USL", &RegReferral::usl},
};

constexpr Column<RegCouncil> kCouncilColumns[] = {
    {"ID_CONS", &RegCouncil::idCons},
    {"DATA_CONS", &RegCouncil::dataCons},
};

constexpr Column<RegOncology> kOncologyColumns[] = {
    {"DS1_T", &RegOncology::ds1T},
    {"STAD", &RegOncology::stad},
    {"ONK_T", &RegOncology::onkT},
    {"ONK_N", &RegOncology::onkN},
    {"ONK_M", &RegOncology::onkM},
    {"MTSTZ", &RegOncology::mtstz},
    {"SOD", &RegOncology::sod},
};

constexpr Column<RegTreatment> kTreatmentColumns[] = {
    {"ID", &RegTreatment::id},
    {"TIP_USL", &RegTreatment::tipUsl},
    {"HIR_TIP", &RegTreatment::hirTip},
    {"LEK_TIP_L", &RegTreatment::lekTipL},
    {"LEK_TIP_V", &RegTreatment::lekTipV},
    {"LUCH_TIP", &RegTreatment::luchTip},
    {"PPTR", &RegTreatment::pptr},
    {"K_FR", &RegTreatment::kFr},
    {"WEI", &RegTreatment::wei},
    {"HEI", &RegTreatment::hei},
    {"BSA", &RegTreatment::bsa},
};

// Markers and histology fill the same record from different tables and columns. markerOf sets the
// marker flag so the two can be told apart.
constexpr Column<RegDiagnostic> kMarkerColumns[] = {
    {"ID_IGH", &RegDiagnostic::code},
    {"STATUS", &RegDiagnostic::status},
    {"DIAG_DATE", &RegDiagnostic::date},
};

// Histology rows keep marker at its default.
constexpr Column<RegDiagnostic> kHistologyColumns[] = {
    {"ID_R_M", &RegDiagnostic::code},
    {"STATUS", &RegDiagnostic::status},
    {"DIAG_DATE", &RegDiagnostic::date},
};

constexpr Column<RegProtocol> kProtocolColumns[] = {
    {"ID_PROT", &RegProtocol::id},
    {"DATA", &RegProtocol::date},
};

// A drug's row: the injections of one drug and scheme come in a run.
struct DrugRow {
    QString regnum, codeSh;
    QDate date;
};

constexpr Column<DrugRow> kDrugColumns[] = {
    {"REGNUM", &DrugRow::regnum},
    {"CODE_SH", &DrugRow::codeSh},
    {"DATE_INJ", &DrugRow::date},
};

// The tariff is the SUMMA of the SPR_OPER_DIALIZ row for the service code valid on the operation
// date, the latest-beginning one if several are. With no such row it is empty text.
constexpr Column<RegService> kServiceColumns[] = {
    {"o.NOMK_ID", &RegService::nomkId},
    {"o.DATA_OPER", &RegService::date},
    {"o.PRVS", &RegService::prvs},
    {"(select first 1 d.SUMMA from SPR_OPER_DIALIZ d where d.COD = o.NOMK_ID and d.DATE_BEGIN <= o.DATA_OPER "
     "and (d.DATE_END is null or d.DATE_END >= o.DATA_OPER) order by d.DATE_BEGIN desc)",
     &RegService::tariff},
};

// "a, b, c": the expressions of a table, in its order.
template <typename Row, std::size_t N>
QString columnList(const Column<Row> (&columns)[N])
{
    // For the account table this gives "a.ID, a.LPU, a.ACCOUNT, a.COMM1, a.AC_DATE".
    QString out;
    for (const Column<Row>& column : columns) {
        if (!out.isEmpty())
            out += QLatin1String(", ");
        out += QLatin1String(column.expression);
    }
    return out;
}

// Fixes a column table as a template argument, so its list can be had through a plain function
// pointer such as StatementText::columns.
template <const auto& Columns>
QString columnsOf()
{
    return columnList(Columns);
}

constexpr const char* kSelect = "select";

// A select of the head, the columns (none when the head names its one
// column) and the rest.
QString selectText(const char* select, const QString& columns, const char* rest)
{
    // ("select first 1 ZNACHENIE", empty, "from ...") gives "select first 1 ZNACHENIE from ...",
    // and with columns "a, b" it gives "select a, b from ...".
    QString text = QString::fromLatin1(select);
    if (!columns.isEmpty())
        text += u' ' + columns;
    return text + u' ' + QLatin1String(rest);
}

// Fills the record from the current row's columns, the table's first at
// index first.
template <typename Row, std::size_t N>
void fill(Row& row, const QSqlQuery& q, const Column<Row> (&columns)[N], int first = 0)
{
    // The index advances by one per column in table order, so the select must list the table's
    // expressions in that same order. first skips leading columns such as a list's key.
    for (const Column<Row>& column : columns) {
        const QVariant value = q.value(first++);
        // The read is chosen by which member pointer the column carries: text through
        // registryText, whole numbers and dates through the sql helpers, and otherwise a not-null
        // flag.
        if (column.text)
            row.*column.text = registryText(value);
        else if (column.whole)
            row.*column.whole = sql::intOf(value);
        else if (column.date)
            row.*column.date = sql::dateOf(value);
        else
            row.*column.present = !value.isNull();
    }
}

template <typename Row, std::size_t N>
std::vector<Row> readAll(QSqlQuery& q, const Column<Row> (&columns)[N])
{
    std::vector<Row> out;
    // Reads from index 0, so it suits selects made only of the table's columns.
    while (q.next()) {
        Row row;
        fill(row, q, columns);
        out.push_back(std::move(row));
    }
    return out;
}

// A prepared statement: its select, the table of the columns it reads (none
// for a single value the select names), then its from, where and order by.
struct StatementText {
    const char* select;
    QString (*columns)();
    const char* rest;
};

// Indexed by the Statement value passed to statement(). BaseRate binds its date twice, for its two
// placeholders; Recode binds the recoder id and the input code.
const StatementText kStatements[] = {
    // BaseRate
    {"select first 1 ZNACHENIE", nullptr,
     "from SPR_BAZ_STAV where DATE_BEGIN <= ? and (DATE_END is null or DATE_END >= ?) order by DATE_BEGIN desc"},
    // Recode
    {"select first 1 OUTPUT_ID", nullptr,
     "from RECODER where RECODER_ID = ? and INPUT_ID = ? and START_DATE <= current_date "
     "and (END_DATE is null or END_DATE >= current_date) order by START_DATE desc"},
};
// Compilation fails if an entry is added or removed without changing this count.
static_assert(std::size(kStatements) == 2);

// A record of the columns from the row's column First on.
template <int First, typename Row, std::size_t N>
Row rowOf(const QSqlQuery& q, const Column<Row> (&columns)[N])
{
    // First is the index of the table's first column. The list selects put their key at 0, so
    // their converters use 1.
    Row row;
    fill(row, q, columns, First);
    return row;
}

QString diagnosisOf(const QSqlQuery& q)
{
    // Column 0 is the ID key and column 1 is MKB.
    return registryText(q.value(1));
}

RegService serviceOf(const QSqlQuery& q)
{
    return rowOf<1>(q, kServiceColumns);
}

RegReferral referralOf(const QSqlQuery& q)
{
    return rowOf<1>(q, kReferralColumns);
}

RegOncology oncologyOf(const QSqlQuery& q)
{
    return rowOf<1>(q, kOncologyColumns);
}

RegTreatment treatmentOf(const QSqlQuery& q)
{
    return rowOf<1>(q, kTreatmentColumns);
}

RegCouncil councilOf(const QSqlQuery& q)
{
    return rowOf<1>(q, kCouncilColumns);
}

RegDiagnostic markerOf(const QSqlQuery& q)
{
    RegDiagnostic row = rowOf<1>(q, kMarkerColumns);
    // Set after filling, since no column carries it.
    row.marker = true;
    return row;
}

RegDiagnostic histologyOf(const QSqlQuery& q)
{
    return rowOf<1>(q, kHistologyColumns);
}

RegProtocol protocolOf(const QSqlQuery& q)
{
    return rowOf<1>(q, kProtocolColumns);
}

// A drug's row with the treatment it belongs to (none for a null key).
struct DrugOfTreatment {
    std::optional<int> treatment;
    DrugRow row;
};

DrugOfTreatment drugOf(const QSqlQuery& q)
{
    // Column 1 is ID_ONK_USL. A null gives no treatment, and such a row then matches no
    // treatmentId in drugs().
    const QVariant treatment = q.value(1);
    // The drug's own columns start at 2, after the key and ID_ONK_USL.
    return {treatment.isNull() ? std::nullopt : std::optional<int>(sql::intOf(treatment)),
            rowOf<2>(q, kDrugColumns)};
}

// A list of a movement's: the rows of the keys expected are read by set when
// the list is first asked for, any other key's alone. KeyStatement is
// sql::TextKeyStatement for the older lists, whose key is kept as text.
template <typename Row, typename KeyStatement = sql::KeyRangeStatement>
struct ListAhead {
    // The select reads the key, then the columns; "%1" in the rest stands
    // for the condition on the key.
    ListAhead(const QSqlDatabase& db, const char* key, const QString& columns, const char* rest,
              typename sql::RowsAhead<Row, KeyStatement>::Convert convert)
        : rows(db, selectText(kSelect, QLatin1String(key) + QLatin1String(", ") + columns, rest),
               QString::fromLatin1(key), convert)
    {
    }

    // The expected keys go to readAhead once, on the first call after expect(). std::exchange
    // empties the list, so later calls do not read those keys again; rows() then gives the key's
    // rows.
    std::vector<Row> of(int key)
    {
        if (!expected.empty())
            rows.readAhead(std::exchange(expected, {}));
        return rows.rows(key);
    }

    sql::RowsAhead<Row, KeyStatement> rows;
    // Set by expect() through sql::sortedKeys.
    std::vector<qint64> expected; // sorted, distinct
};

struct AccountCondition {
    QString text;
    QVariantList values;
};

// "p.LPU in (?, ?) and p.ACCOUNT = ? and p.AC_DATE = ?" with its values.
AccountCondition accountCondition(const QString& alias, const QStringList& organisations, const AccountKey& account)
{
    // The values follow the placeholders' order: the organisation codes first, then the account
    // number and date.
    AccountCondition c;
    c.text = QStringLiteral("%1.LPU in (%2) and %1.ACCOUNT = ? and %1.AC_DATE = ?")
                 .arg(alias, sql::placeholders(organisations.size()));
    for (const QString& code : organisations)
        c.values << sql::text(code);
    c.values << account.number << account.date;
    return c;
}

// Shorthand for reading column i as registry text.
QString t(const QSqlQuery& q, int i)
{
    return registryText(q.value(i));
}

} // namespace

// Every list selects its key first and orders by it, then by the order the rows are to keep in the
// registry.
struct SqlRegistryExportSource::Lists {
    explicit Lists(const QSqlDatabase& db)
        : diagnoses(db, "ID", QStringLiteral("MKB"), "from MKB_LIST where %1 order by ID, MKB", diagnosisOf),
          services(db, "o.ID", columnList(kServiceColumns),
                   "from OPERLIST o where %1 order by o.ID, o.DATA_OPER, o.NPP_OPER, o.NOMK_ID", serviceOf),
          referrals(db, "ID_POLY", columnList(kReferralColumns),
                    "from ZNO_PODOZRENIE where %1 order by ID_POLY, NPP, NPPD, ID", referralOf),
          oncology(db, "ID", columnList(kOncologyColumns), "from ONK_SL where %1", oncologyOf),
          treatments(db, "ID_POLY", columnList(kTreatmentColumns),
                     "from ZNO_LECHENIE where %1 order by ID_POLY, NPP, NPPD, ID", treatmentOf),
          drugs(db, "ID_POLY", QStringLiteral("ID_ONK_USL, ") + columnList(kDrugColumns),
                "from ZNO_LEK_PR where %1 order by ID_POLY, ID_ONK_USL, REGNUM, CODE_SH, DATE_INJ", drugOf),
          councils(db, "ID_POLY", columnList(kCouncilColumns), "from CONS_MOV where %1 order by ID_POLY, NPP, NPPD",
                   councilOf),
          markers(db, "ID_POLY", columnList(kMarkerColumns),
                  "from DIAG_CODE_MOV where %1 order by ID_POLY, ID_IGH, STATUS", markerOf),
          histology(db, "ID_POLY", columnList(kHistologyColumns),
                    "from DIAG_RSLT_MOV where %1 order by ID_POLY, ID_R_M, STATUS", histologyOf),
          protocols(db, "ID_POLY", columnList(kProtocolColumns), "from PROT_MOV where %1 order by ID_POLY, ID_PROT",
                    protocolOf)
    {
    }

    // One ListAhead per table. Those sharing the ONK_SL key are given the same expected keys by
    // expect().
    ListAhead<QString> diagnoses;
    ListAhead<RegService> services;
    ListAhead<RegReferral> referrals;
    // Only the first row of a key is used, by oncology().
    ListAhead<RegOncology> oncology; // a key's first row
    ListAhead<RegTreatment> treatments;
    ListAhead<DrugOfTreatment> drugs;
    // These four lists keep their key as text; see ListAhead.
    ListAhead<RegCouncil, sql::TextKeyStatement> councils; // a key's first row
    ListAhead<RegDiagnostic, sql::TextKeyStatement> markers, histology;
    ListAhead<RegProtocol, sql::TextKeyStatement> protocols;
};

// The Lists initialiser uses m_db, so m_db has to precede m_lists among the class's members for
// the connection to be set when the lists prepare.
SqlRegistryExportSource::SqlRegistryExportSource(QSqlDatabase db)
    : m_db(std::move(db)), m_lists(std::make_unique<Lists>(m_db))
{
}
SqlRegistryExportSource::~SqlRegistryExportSource() = default;

// Prepares a statement on its first use and keeps it in m_statements; later calls reuse the
// prepared one.
sql::Statement& SqlRegistryExportSource::statement(Statement s)
{
    std::unique_ptr<sql::Statement>& slot = m_statements[s];
    if (!slot) {
        const StatementText& text = kStatements[s];
        const QString columns = text.columns ? text.columns() : QString();
        slot = std::make_unique<sql::Statement>(m_db, selectText(text.select, columns, text.rest));
    }
    return *slot;
}

// The holders of the account are taken from the account rows themselves, through the
// account-removal code.
QStringList SqlRegistryExportSource::holders(const QStringList& setCodes, const AccountKey& account)
{
    return accountOrganisations(m_db, setCodes, account);
}

std::vector<RegAccountRow> SqlRegistryExportSource::accountRows(const QStringList& organisations,
                                                                const AccountKey& account)
{
    // No organisations means no rows, and no query is run.
    if (organisations.isEmpty())
        return {};
    const AccountCondition c = accountCondition(QStringLiteral("a"), organisations, account);
    QSqlQuery q = sql::run(m_db,
                           selectText(kSelect, columnList(kAccountColumns), "from ACCOUNT a where ") + c.text
                               + QStringLiteral(" order by a.LPU, a.ID"),
                           c.values);
    // Rows come ordered by organisation, then ID.
    return readAll(q, kAccountColumns);
}

std::vector<RegCase> SqlRegistryExportSource::cases(const QStringList& organisations, const AccountKey& account)
{
    std::vector<RegCase> out;
    if (organisations.isEmpty())
        return out;
    // The left join keeps cases without a PACINO row; for those, PACINO's columns come back null.
    const AccountCondition c = accountCondition(QStringLiteral("p"), organisations, account);
    const QString columns = columnList(kCaseColumns) + QStringLiteral(", ") + QLatin1String(kOutOfRegionKey)
                            + QStringLiteral(", ") + columnList(kOutOfRegionColumns);
    QSqlQuery q = sql::run(
        m_db,
        selectText(kSelect, columns,
                   "from PACIENT p left join PACINO i on i.LPU = p.LPU and i.INDEF = p.INDEF where ")
            + c.text + QStringLiteral(" order by p.LPU, p.INDEF"),
        c.values);
    // The out-of-region columns follow PACINO's key, after the case's own.
    constexpr int outOfRegionKey = int(std::size(kCaseColumns));
    while (q.next()) {
        RegCase r;
        fill(r, q, kCaseColumns);
        // A case has out-of-region data only when its PACINO row exists, judged by the key rather
        // than by any filled column.
        if (!q.value(outOfRegionKey).isNull()) {
            RegOutOfRegion i;
            fill(i, q, kOutOfRegionColumns, outOfRegionKey + 1);
            r.pacino = std::move(i);
        }
        out.push_back(std::move(r));
    }
    return out;
}

std::vector<RegMovement> SqlRegistryExportSource::movements(const QStringList& organisations,
                                                            const AccountKey& account)
{
    if (organisations.isEmpty())
        return {};
    const AccountCondition c = accountCondition(QStringLiteral("p"), organisations, account);
    // PACMOV is joined to PACIENT because the account condition is on the case. The order keeps
    // each case's movements together, by admission, then discharge, with a higher MESL first on a
    // tie.
    QSqlQuery q = sql::run(
        m_db,
        selectText(kSelect, columnList(kMovementColumns),
                   "from PACMOV m join PACIENT p on p.LPU = m.LPU and p.INDEF = m.INDEF where ")
            + c.text + QStringLiteral(" order by m.LPU, m.INDEF, m.DATE_IN, m.DATE_OUT, m.MESL desc, m.PK"),
        c.values);
    return readAll(q, kMovementColumns);
}

// Collects the non-zero keys of the given movements, so that each list reads its keys in one
// batch. Call it before the lists of those movements are asked for; zero keys are skipped, as the
// getters return nothing for them.
void SqlRegistryExportSource::expect(const std::vector<RegMovement>& movements)
{
    std::vector<qint64> diagnoses, services, oncology;
    for (const RegMovement& m : movements) {
        if (m.mkbListId != 0)
            diagnoses.push_back(m.mkbListId);
        if (m.operListId != 0)
            services.push_back(m.operListId);
        if (m.onkSlList != 0)
            oncology.push_back(m.onkSlList);
    }
    Lists& l = *m_lists;
    l.diagnoses.expected = sql::sortedKeys(diagnoses);
    l.services.expected = sql::sortedKeys(services);
    l.oncology.expected = sql::sortedKeys(oncology);
    // The referral, treatment, drug, council, marker, histology and protocol lists take the same
    // key as ONK_SL, so they share its expected keys.
    l.referrals.expected = l.oncology.expected;
    l.treatments.expected = l.oncology.expected;
    l.drugs.expected = l.oncology.expected;
    l.councils.expected = l.oncology.expected;
    l.markers.expected = l.oncology.expected;
    l.histology.expected = l.oncology.expected;
    l.protocols.expected = l.oncology.expected;
}

QStringList SqlRegistryExportSource::extraDiagnoses(int key)
{
    if (key == 0)
        return {};
    const std::vector<QString> rows = m_lists->diagnoses.of(key);
    // Keeps the rows' ID, MKB order.
    return QStringList(rows.begin(), rows.end());
}

std::vector<RegReferral> SqlRegistryExportSource::referrals(int key)
{
    if (key == 0)
        return {};
    return m_lists->referrals.of(key);
}

std::optional<RegCouncil> SqlRegistryExportSource::council(int key)
{
    if (key == 0)
        return std::nullopt;
    std::vector<RegCouncil> rows = m_lists->councils.of(key);
    if (rows.empty())
        return std::nullopt;
    // Only the first council row in NPP, NPPD order is returned.
    return std::move(rows.front());
}

std::optional<RegOncology> SqlRegistryExportSource::oncology(int key)
{
    if (key == 0)
        return std::nullopt;
    std::vector<RegOncology> rows = m_lists->oncology.of(key);
    if (rows.empty())
        return std::nullopt;
    // Only the first ONK_SL row of the key is returned.
    return std::move(rows.front());
}

std::vector<RegTreatment> SqlRegistryExportSource::treatments(int key)
{
    if (key == 0)
        return {};
    return m_lists->treatments.of(key);
}

std::vector<RegDiagnostic> SqlRegistryExportSource::diagnostics(int key)
{
    if (key == 0)
        return {};
    // Markers come first, then histology, each in its own select's order.
    std::vector<RegDiagnostic> out = m_lists->markers.of(key);
    for (RegDiagnostic& row : m_lists->histology.of(key))
        out.push_back(std::move(row));
    return out;
}

std::vector<RegProtocol> SqlRegistryExportSource::protocols(int key)
{
    if (key == 0)
        return {};
    return m_lists->protocols.of(key);
}

std::vector<RegDrug> SqlRegistryExportSource::drugs(int key, int treatmentId)
{
    std::vector<RegDrug> out;
    if (key == 0)
        return out;
    for (const DrugOfTreatment& drug : m_lists->drugs.of(key)) {
        // Rows of other treatments, and rows with no treatment, are skipped.
        if (drug.treatment != treatmentId)
            continue;
        const DrugRow& row = drug.row;
        // Rows are ordered by treatment, REGNUM, CODE_SH and date, so one drug's injections are
        // adjacent and merge into one entry. (R1,S1,d1), (R1,S1,d2), (R2,S1,d3) give R1/S1 with d1
        // and d2, and R2/S1 with d3.
        if (out.empty() || out.back().regnum != row.regnum || out.back().codeSh != row.codeSh)
            out.push_back({row.regnum, row.codeSh, {}});
        // A row with a null date still opens its drug, but adds no date.
        if (row.date.isValid())
            out.back().dates << row.date;
    }
    return out;
}

RegistryExportSource::KsgsByMovement SqlRegistryExportSource::ksgs(const QStringList& organisations,
                                                                  const AccountKey& account)
{
    // Keyed by the pair of case INDEF and movement PK. One query serves the whole account, and
    // Build reads it once per account.
    KsgsByMovement out;
    if (organisations.isEmpty())
        return out;
    const AccountCondition c = accountCondition(QStringLiteral("p"), organisations, account);
    QSqlQuery q = sql::run(
        m_db,
        selectText(kSelect, columnList(kKsgColumns),
                   "from PACIENT p join PACMOV m on m.LPU = p.LPU and m.INDEF = p.INDEF "
                   "join PACMOV_KSG k on k.INDEF = m.INDEF and k.ID_PACMOV = m.PK "
                   "left join KOEF_KSG kk on kk.ID_INDEF = k.INDEF and kk.N_KSG = k.N_KSG where ")
            + c.text + QStringLiteral(" order by k.INDEF, k.ID_PACMOV, k.N_KSG, k.KSG"),
        c.values);
    while (q.next()) {
        KsgRow row;
        fill(row, q, kKsgColumns);
        // No SPR_KSG row valid at the discharge: no coefficient; a valid row without one reads as 0.
        const bool valid = row.validRows > 0;
        QString kf = valid ? row.kf : QString();
        if (valid && kf.isEmpty())
            kf = QStringLiteral("0");
        // A movement's KSGs keep the select's N_KSG, KSG order as they are appended.
        out[qMakePair(row.indef, row.movement)].push_back(
            {std::move(row.ksg), std::move(kf), std::move(row.kF103), std::move(row.koefNKsg), row.hasKoef});
    }
    return out;
}

QString SqlRegistryExportSource::baseRate(const QDate& date)
{
    // The rate of the SPR_BAZ_STAV row valid on the date, the latest-beginning one if several are;
    // with none the text is empty.
    QSqlQuery& q = statement(BaseRate).run({date, date});
    return q.next() ? t(q, 0) : QString();
}

std::vector<RegService> SqlRegistryExportSource::services(int key)
{
    if (key == 0)
        return {};
    return m_lists->services.of(key);
}

// The RECODER row must be valid on the database's current date, and the latest-starting row wins.
int SqlRegistryExportSource::recodeOut(int recoderId, const QString& input)
{
    bool ok = false;
    const int code = input.toInt(&ok);
    // An input that is not a whole number, such as "" or "A1", gives 0 without a query.
    if (!ok)
        return 0;
    QSqlQuery& q = statement(Recode).run({recoderId, code});
    // No recoding row gives 0, as in the memory source.
    return q.next() ? sql::intOf(q.value(0)) : 0;
}

// oneState is held for the whole of reads and released when the function returns or reads throws.
void SqlRegistryExportSource::readOneState(const std::function<void()>& reads)
{
    const OutputSnapshot oneState(m_db);
    reads();
}

qint64 SqlRegistryExportSource::nextPackageNumber()
{
    // gen_id with step 1 advances the generator and returns the new value; RDB$DATABASE supplies
    // the single row for the select.
    return sql::keyOf(sql::scalar(m_db, QStringLiteral("select gen_id(GEN_N_PAKETA, 1) from RDB$DATABASE")));
}

// gen_id with step 0 reads the current value without moving it. If another draw has come in
// between, the values differ and nothing is stepped back.
void SqlRegistryExportSource::returnPackageNumber(qint64 number)
{
    // Generators stand outside transactions: only the last number drawn
    // can go back without leaving a gap or giving a number twice.
    if (number != 0
        && sql::keyOf(sql::scalar(m_db, QStringLiteral("select gen_id(GEN_N_PAKETA, 0) from RDB$DATABASE"))) == number)
        sql::scalar(m_db, QStringLiteral("select gen_id(GEN_N_PAKETA, -1) from RDB$DATABASE"));
}

} // namespace taven
