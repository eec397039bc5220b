/*
 * Builds the rows of one classifier picker through parameterised queries, each of which replaces
 * the whole list. The four category modes share one table-driven query from kCategories, with a
 * fallback when nothing matches the diagnosis. The drug mode may narrow its list to the scheme's
 * drugs for the infection diagnoses. The scheme mode picks its table from today's date or from the
 * chosen year.
 */
#include "card/OncoPicker.h"

#include "data/DM.h"
#include "data/Sql.h"

namespace taven::onco {

namespace {

// Latin-1 conversion, used here only for ASCII SQL pieces, table names and diagnosis codes.
QString l(const char* s) { return QString::fromLatin1(s); }

// One category mode: its classifier table, the id column handed back, the code column shown, the
// column of diagnosis prefixes matched against the movement's diagnosis, and the title prefix.
struct CategoryTable {
    PickerMode mode;
    const char* table;
    const char* id;
    const char* code;
    const char* prefix;
    const char* title;
};

constexpr CategoryTable kCategories[] = {
    {PickerMode::Stage, "SPR_N002", "ID_ST", "KOD_ST", "DS_ST", "Стадия - "},
    {PickerMode::Tumour, "SPR_N003", "ID_T", "KOD_T", "DS_T", "Tumor - "},
    {PickerMode::Nodes, "SPR_N004", "ID_N", "KOD_N", "DS_N", "Nodus - "},
    {PickerMode::Metastasis, "SPR_N005", "ID_M", "KOD_M", "DS_M", "Metastasis - "},
};

// Linear lookup; null for every mode but the four categories, which is how open() tells the
// table-driven path from the rest.
const CategoryTable* category(PickerMode mode)
{
    for (const CategoryTable& c : kCategories)
        if (c.mode == mode)
            return &c;
    return nullptr;
}

// The scheme tables of the regulatory periods.
constexpr const char* kSchemes2018 = "SPR_SH_032018";
constexpr const char* kSchemes2020 = "SPR_SH_012020";

// Any year other than 2021, 2022 and 2023 gets the 2024 table, so callers send earlier dates
// elsewhere themselves.
const char* schemeTableOfYear(int year)
{
    switch (year) {
    case 2021:
        return "SPR_SH_012021";
    case 2022:
        return "SPR_SH_202201";
    case 2023:
        return "SPR_SH_202301";
    default:
        return "SPR_SH_202401";
    }
}

// Two placeholders, both meant for the same validity day; alias prefixes the columns, e.g. "s."
// gives "s.DATE_BEGIN", and the default empty alias leaves bare names.
QString valid(const char* alias = "")
{
    return QStringLiteral("(%1DATE_BEGIN is null or %1DATE_BEGIN <= ?) and (%1DATE_END is null or %1DATE_END >= ?)")
        .arg(l(alias));
}

// Case-insensitive substring match with one placeholder; the cast gives the bound text a fixed
// varchar type.
QString contains(const char* column)
{
    return QStringLiteral("upper(%1) containing upper(cast(? as varchar(500)))").arg(l(column));
}

}  // namespace

QString searchLabel(PickerMode mode)
{
    switch (mode) {
    case PickerMode::ReferralService:
        return QStringLiteral("Поиск по ID_OPER");
    case PickerMode::Drug:
        return QStringLiteral("Поиск по MNN");
    case PickerMode::Scheme:
        return QStringLiteral("Поиск по cod");
    case PickerMode::InfectionScheme:
        return QStringLiteral("---");
    default:
        return QStringLiteral("Поиск по");
    }
}

QString categoryTitle(PickerMode mode)
{
    const CategoryTable* c = category(mode);
    return c ? QString::fromUtf8(c->title) : QString();
}

OncoPicker::OncoPicker(TDM& dm, PickerMode mode, PickerContext context)
    : m_dm(dm), m_mode(mode), m_context(std::move(context))
{
}

// Drug mode shows the year choices only outside the infection case; scheme mode always shows them.
bool OncoPicker::yearsShown() const
{
    if (m_mode == PickerMode::Drug)
        return !infectionCase();
    return m_mode == PickerMode::Scheme;
}

bool OncoPicker::allDrugsShown() const { return m_mode == PickerMode::Drug && infectionCase(); }

bool OncoPicker::infectionCase() const
{
    return m_context.mkb == l("U07.1") || m_context.mkb == l("U07.2");
}

// Takes the first two columns, trimmed, as code and caption, and replaces m_rows only once the
// query has been read through.
void OncoPicker::list(const QString& sql, const QVariantList& values)
{
    std::vector<PickRow> rows;
    QSqlQuery q = sql::run(m_dm.database(), sql, values);
    while (q.next())
        rows.push_back({sql::textOf(q.value(0)).trimmed(), sql::textOf(q.value(1)).trimmed()});
    m_rows = std::move(rows);
}

// Before 2020 the 2018 table, in 2020 the 2020 table, later years capped at kLastYear: today in
// 2022 gives SPR_SH_202201, today in 2026 gives min(2026, 2024) and so SPR_SH_202401.
QString OncoPicker::schemeTableByDate() const
{
    const QDate today = m_context.today;
    if (today < QDate(2020, 1, 1))
        return l(kSchemes2018);
    if (today.year() == 2020)
        return l(kSchemes2020);
    return l(schemeTableOfYear(std::min(today.year(), kLastYear)));
}

void OncoPicker::drugsOpening()
{
    // Drugs valid on kDrugDay; both placeholders of valid() are bound to that day.
    const QString base = QStringLiteral("select REGNUM, MNN from SPR_V011 where %1").arg(valid());
    // For an infection diagnosis with a scheme, only the scheme's drugs from V033, whose codes
    // lose their leading zeros so that '000123' matches REGNUM '123'; an empty result falls
    // through to the full list.
    if (infectionCase() && !m_context.schemeCode.trimmed().isEmpty()) {
        list(base +
                 l(" and REGNUM in (select trim(leading '0' from DRUGCODE) from V033 where SCHEDRUGGRCD = ?)"
                   " order by MNN"),
             {kDrugDay, kDrugDay, m_context.schemeCode.trimmed()});
        if (!m_rows.empty())
            return;
    }
    list(base + l(" order by MNN"), {kDrugDay, kDrugDay});
}

void OncoPicker::open()
{
    if (const CategoryTable* c = category(m_mode)) {
        const QString head = QStringLiteral("select %1, %2 from %3 where %4 and ")
                                 .arg(l(c->id), l(c->code), l(c->table), valid());
        const QString prefix = l(c->prefix);
        // The diagnosis starts with the trimmed prefix, e.g. diagnosis "C16.1" matches prefix
        // "C16".
        const QString matches = QStringLiteral("cast(? as varchar(20)) starting with trim(%1)").arg(prefix);
        const QString order = QStringLiteral(" order by %1").arg(l(c->id));
        // First try: only rows whose prefix is filled in and matches; the parameters are the
        // validity day twice, then the diagnosis.
        list(head + QStringLiteral("%1 is not null and trim(%1) <> '' and ").arg(prefix) + matches + order,
             {kCategoryDay, kCategoryDay, m_context.mkb});
        // When no specific row matches, rows without a prefix are offered together with any
        // matching ones.
        if (m_rows.empty())
            list(head + QStringLiteral("(%1 is null or trim(%1) = '' or %2)").arg(prefix, matches) + order,
                 {kCategoryDay, kCategoryDay, m_context.mkb});
        return;
    }
    switch (m_mode) {
    case PickerMode::ReferralService:
        list(l("select ID_OPER, NAME from ZNO_OPER"), {});
        break;
    case PickerMode::Drug:
        drugsOpening();
        break;
    case PickerMode::Scheme:
        list(QStringLiteral("select COD, NAME from %1 order by COD").arg(schemeTableByDate()), {});
        break;
    case PickerMode::InfectionScheme:
        // Infection schemes only from kInfectionSchemesFrom by the context's date; before it the
        // list is emptied.
        if (m_context.today >= kInfectionSchemesFrom)
            list(l("select SCHEDRUGGRCD, NAME from V032 order by SCHEDRUGGRCD"), {});
        else
            m_rows.clear();
        break;
    default:
        break;
    }
}

void OncoPicker::search(const QString& text)
{
    switch (m_mode) {
    case PickerMode::ReferralService:
        list(QStringLiteral("select ID_OPER, NAME from ZNO_OPER where %1 order by ID_OPER").arg(contains("ID_OPER")),
             {sql::text(text)});
        break;
    case PickerMode::Drug: {
        // Searching drugs ticks "all drugs" and takes 31 January of the chosen year as validity
        // day, e.g. 2023 gives 2023-01-31; the text comes first because contains() precedes
        // valid() in the SQL.
        m_allDrugs = true;
        const QDate day(m_year, 1, 31);
        list(QStringLiteral("select REGNUM, MNN from SPR_V011 where %1 and %2 order by MNN")
                 .arg(contains("MNN"), valid()),
             {sql::text(text), day, day});
        break;
    }
    case PickerMode::Scheme: {
        // Before 2020 the 2018 table whatever year is chosen; otherwise the chosen year's table.
        const QString table = m_context.today < QDate(2020, 1, 1) ? l(kSchemes2018) : l(schemeTableOfYear(m_year));
        list(QStringLiteral("select COD, NAME from %1 where %2 order by COD").arg(table, contains("COD")), {sql::text(text)});
        break;
    }
    default:
        break;  // the other modes have no search
    }
}

void OncoPicker::chooseYear(int year, const QString& text)
{
    // Clamped to the offered range, e.g. 2019 becomes 2021 and 2030 becomes 2024; only the scheme
    // mode lists again at once, the drug mode keeps the year for its next search.
    m_year = std::clamp(year, kFirstYear, kLastYear);
    if (m_mode == PickerMode::Scheme)
        list(QStringLiteral("select COD, NAME from %1 where %2 order by COD")
                 .arg(l(schemeTableOfYear(m_year)), contains("COD")),
             {sql::text(text)});
}

// Ticking lists every drug matching the text at kDrugDay rather than the chosen year; unticking
// goes back to the opening list.
void OncoPicker::setAllDrugs(bool on, const QString& text)
{
    if (m_mode != PickerMode::Drug)
        return;
    m_allDrugs = on;
    if (on)
        list(QStringLiteral("select REGNUM, MNN from SPR_V011 where %1 and %2 order by MNN")
                 .arg(contains("MNN"), valid()),
             {sql::text(text), kDrugDay, kDrugDay});
    else
        drugsOpening();
}

}  // namespace taven::onco
