/*
 * Builds every named dataset of the data module on the module's connection and configures each one
 * from the catalogue: its statement, declared fields, update table, master links and write scope.
 * It then binds the case-row handlers to dataset events. The constructor needs configure to run
 * before bindRules. find is the single way from a catalogue name to a member dataset, matching
 * names without regard to case. The shared helpers put derived filter text into the program state,
 * build texts from the current qPacient row, and push status texts to the receivers the main
 * window sets.
 */
#include "data/TDMDatasets.h"

#include "data/Catalogue.h"
#include "data/DM.h"
#include "data/Sql.h"
#include "platform/ProgramState.h"

#include <QSqlError>
#include <QSqlQuery>

#include <stdexcept>

namespace taven {

namespace {

// Maps a catalogue field type to the Qt meta type of its values; a value outside the listed cases
// gives UnknownType.
QMetaType::Type metaTypeOf(catalogue::FieldType t)
{
    switch (t) {
    case catalogue::FieldType::Text:
    case catalogue::FieldType::Memo: return QMetaType::QString;
    case catalogue::FieldType::Small:
    case catalogue::FieldType::Integer: return QMetaType::Int;
    case catalogue::FieldType::Real:
    case catalogue::FieldType::Money: return QMetaType::Double;
    case catalogue::FieldType::Date: return QMetaType::QDate;
    }
    return QMetaType::UnknownType;
}

// A null caption or format becomes a null QString, and "calculated" is simply "not stored".
FieldDef toFieldDef(const catalogue::FieldDef& c)
{
    FieldDef d;
    d.name = QString::fromUtf8(c.name);
    d.caption = c.caption ? QString::fromUtf8(c.caption) : QString();
    d.visible = !c.hidden();
    d.required = c.required();
    d.calculated = !c.stored();
    // stored fields keep the type the statement gives them
    if (d.calculated)
        d.type = metaTypeOf(c.type);
    // Only Text carries a width: a Memo field is also a QString but gets size 0.
    d.size = c.type == catalogue::FieldType::Text ? c.width : 0;
    d.displayFormat = c.format ? QString::fromUtf8(c.format) : QString();
    return d;
}

}  // namespace

// Expands to one member initializer per dataset, each with its own name as a string, and a
// trailing comma so that m_dm(dm) can end the list. It uses the parameter dm and not m_dm, because
// m_dm is declared after the datasets and is initialised last.
#define TAVEN_INIT_DATASET(n) n(dm.connection(), QStringLiteral(#n)),

TDMDatasets::TDMDatasets(TDM& dm)
    : TAVEN_TDM_DATASETS(TAVEN_INIT_DATASET) m_dm(dm)
{
    // configure declares the fields and the master links first, then bindRules attaches the
    // handlers, several of them by field name.
    configure();
    bindRules();
}

#undef TAVEN_INIT_DATASET

// Walks the whole catalogue and clears the master link of each entry that names a member dataset.
// The body runs before any member dataset is destroyed.
TDMDatasets::~TDMDatasets()
{
    // details first, so that no master outlives the links to it
    for (const catalogue::DatasetDef& def : catalogue::datasets())
        if (Dataset* ds = find(QString::fromUtf8(def.name)))
            ds->setMaster(nullptr, {});
}

// Tests the names in the order of the list and returns the first match, so "QPACIENT" gives
// &qPacient. A name that is not a member gives nullptr.
Dataset* TDMDatasets::find(QStringView name)
{
#define TAVEN_FIND_DATASET(n)                                                                                          \
    if (name.compare(QLatin1String(#n), Qt::CaseInsensitive) == 0)                                                     \
        return &n;
    TAVEN_TDM_DATASETS(TAVEN_FIND_DATASET)
#undef TAVEN_FIND_DATASET
    return nullptr;
}

// Catalogue entries with no member dataset are skipped. Every other entry has its settings applied
// in catalogue order, so a master named by a detail need not be configured yet when the link is
// set.
void TDMDatasets::configure()
{
    for (const catalogue::DatasetDef& def : catalogue::datasets()) {
        Dataset* ds = find(QString::fromUtf8(def.name));
        if (!ds)
            continue;  // the DBF file component is not a database dataset
        // An empty statement leaves the dataset's SQL as it was.
        const QString statement = def.statement();
        if (!statement.isEmpty())
            ds->setSql(statement);
        QList<FieldDef> fields;
        for (const catalogue::FieldDef& f : def.fields)
            fields << toFieldDef(f);
        if (!fields.isEmpty())
            ds->declareFields(fields);
        // An update table is set only for a live entry that names a table, keyed by that entry's
        // key fields.
        if (def.live && def.table)
            ds->setUpdateTable(QString::fromUtf8(def.table), def.keyFields());
        ds->setRefreshAfterPost(def.refreshAfterPost);
        // Each link field pairs a name with itself, so master and detail must use the same field
        // name. A master name that find does not know passes nullptr.
        if (def.master) {
            QList<QPair<QString, QString>> links;
            for (const QString& l : def.linkFields())
                links << qMakePair(l, l);
            ds->setMaster(find(QString::fromUtf8(def.master)), links);
        }
        // while the case card is open each post or delete is a savepoint
        ds->setWriteScope([this](const std::function<void()>& write) { m_dm.write(write); });
    }
}

// The handlers capture this; they live in the member datasets, which are destroyed together with
// this object.
void TDMDatasets::bindRules()
{
    qPacient.onNewRecord = [this](Dataset& d) { qPacientNewRecord(d); };
    qPacient.beforeDelete = [this](Dataset& d) { qPacientBeforeDelete(d); };
    qPacient.setOnChange(QStringLiteral("LPU"), [this](Field f) { qPacientLPUChange(f); });
    qPacient.onDataChange = [this](Dataset& d, const QString& f) { qpacientsourceDataChange(d, f); };
    tmpqpacient.beforeDelete = [this](Dataset& d) { tmpqpacientBeforeDelete(d); };

    qpacmov.onNewRecord = [this](Dataset& d) { qpacmovNewRecord(d); };
    qpacmov.onCalcFields = [this](Dataset& d) { qpacmovCalcFields(d); };
    qpacmov.setOnSetText(QStringLiteral("PROF"), [this](Field f, const QString& t) { qpacmovPROFSetText(f, t); });
    qpacmov.setOnSetText(QStringLiteral("UKMP"), [this](Field f, const QString& t) { qpacmovUKMPSetText(f, t); });
    qpacmov.setOnValidate(QStringLiteral("MESL"), [this](Field f) { qpacmovMESLValidate(f); });
    qpacmov.setOnSetText(QStringLiteral("MKB"), [this](Field f, const QString& t) { qpacmovMKBSetText(f, t); });
    // NOMK_ID shares the set-text rule of MKB.
    qpacmov.setOnSetText(QStringLiteral("NOMK_ID"), [this](Field f, const QString& t) { qpacmovMKBSetText(f, t); });
    qpacmov.setOnSetText(QStringLiteral("DATE_IN"),
                         [this](Field f, const QString& t) { qpacmovDATE_INSetText(f, t); });
    qpacmov.setOnSetText(QStringLiteral("DATE_OUT"),
                         [this](Field f, const QString& t) { qpacmovDATE_OUTSetText(f, t); });
    qpacmov.setOnChange(QStringLiteral("DATE_IN"), [this](Field f) { qpacmovDATE_INChange(f); });
    // DATE_OUT shares the change rule of DATE_IN.
    qpacmov.setOnChange(QStringLiteral("DATE_OUT"), [this](Field f) { qpacmovDATE_INChange(f); });

    qpacino.onNewRecord = [this](Dataset& d) { qpacinoNewRecord(d); };

    profiles.beforeDelete = [this](Dataset& d) { profilesBeforeDelete(d); };
    profiles.onCalcFields = [this](Dataset& d) { profilesCalcFields(d); };
    qkur.onCalcFields = [this](Dataset& d) { qkurCalcFields(d); };
    // Each time mesall opens, its filter is rebuilt from the current state first.
    mesall.beforeOpen = [this](Dataset&) { ApplyMesFilter(); };
    mesall.onDataChange = [this](Dataset& d, const QString& f) { mesallsourceDataChange(d, f); };
}

// When the settings file cannot be read (std::logic_error), the setting's own default is returned.
QString TDMDatasets::siteText(const TextSetting& setting)
{
    try {
        return settingsIni().read(setting);
    } catch (const std::logic_error&) {
        return QString::fromUtf8(setting.def);  // no settings file in this run
    }
}

// ---- shared helpers ---------------------------------------------------------

LpuFilters TDMDatasets::BuildLpuFilters()
{
    // The LPU of the current LPUWork row; a null QString when LPUWork is closed or has no rows.
    const QString w = LPUWork.isActive() && !LPUWork.isEmpty() ? LPUWork.value(QStringLiteral("LPU")).toString()
                                                               : QString();
    LpuFilters f;
    try {
        f = buildLpuFilters(w, settingsIni());
    } catch (const std::logic_error&) {
        // Without a settings file, every setting that the builder reads comes back as the text
        // "error".
        f = buildLpuFilters(w, [](const QString&) { return QStringLiteral("error"); });
    }
    ProgramState& s = state();
    // Only lpuFilter is kept in the program state; the rest of the result goes only to the caller.
    s.LpuFilter = f.lpuFilter;
    return f;
}

// Depends on the LpuFilter stored by BuildLpuFilters, so that must run first. Only lpuFilter of
// the LpuFilters passed on is filled; its other members keep their defaults.
void TDMDatasets::BuildPacientFilter()
{
    const QString w = LPUWork.isActive() && !LPUWork.isEmpty() ? LPUWork.value(QStringLiteral("LPU")).toString()
                                                               : QString();
    ProgramState& s = state();
    LpuFilters f;
    f.lpuFilter = s.LpuFilter;
    s.PacientFilter = pacientFilterText(s.ShowSubLpu, w, f);
}

// The row reader reads the current qPacient row when polisText asks for a field. The document name
// is looked up only when there is a series or a number and PASPORTTYPE is set. A DataError from
// the lookup leaves it unset.
QString TDMDatasets::PolisText()
{
    Dataset& p = qPacient;
    const FieldReader row = [&p](const QString& name) { return p.value(name); };
    std::optional<QString> docName;
    if (!p.value(QStringLiteral("PSERIA")).isNull() || !p.value(QStringLiteral("PNUMBER")).isNull()) {
        const QVariant kind = p.value(QStringLiteral("PASPORTTYPE"));
        if (!kind.isNull()) {
            try {
                QSqlQuery q = sql::run(m_dm.database(), QStringLiteral("select DOCTYPE_NAME from DOCTYPE where DOCTYPE_ID = ?"),
                                       {kind});
                if (q.next())
                    docName = q.value(0).toString();
            } catch (const DataError&) {
                // the text goes without the document's name
            }
        }
    }
    return polisText(row, docName);
}

QString TDMDatasets::AddressText()
{
    Dataset& p = qPacient;
    return addressText([&p](const QString& name) { return p.value(name); });
}

// A null source clears the target instead of setting a null value on it.
void TDMDatasets::CopyFieldValue(const Field& source, const Field& target)
{
    if (source.isNull())
        target.clear();
    else
        target.setValue(source.value());
}

// The text is empty when there is no current row. When ACCOUNT is null, the ERRTYPE name is read
// by DIRECT. Any std::exception turns the text into kNoErrorType. The stored text is updated and
// the receiver is called even when the text is empty. The field argument is not used.
void TDMDatasets::qpacientsourceDataChange(Dataset& ds, const QString&)
{
    // No case, no status: the fallback text over an empty list would read as
    // a broken install.
    QString text;
    try {
        if (ds.isActive() && (!ds.isEmpty() || ds.isEditing())) {
            const QVariant account = ds.value(QStringLiteral("ACCOUNT"));
            std::optional<QString> name;
            if (account.isNull()) {
                const QVariant direct = ds.value(QStringLiteral("DIRECT"));
                QSqlQuery q = sql::run(m_dm.database(), QStringLiteral("select ERRTYPE_NAME from ERRTYPE where ERRTYPE_ID = ?"),
                                       {direct.isNull() ? 0 : direct.toInt()});
                if (q.next())
                    name = q.value(0).toString();
            }
            text = caseStatusText(account, ds.value(QStringLiteral("AC_DATE")), name);
        }
    } catch (const std::exception&) {
        text = QString::fromUtf8(kNoErrorType);
    }
    caseStatus = text;
    if (onCaseStatus)
        onCaseStatus(text);
}

// MESNAME of the current row, or empty when there is none; it is stored and passed on on every
// data change.
void TDMDatasets::mesallsourceDataChange(Dataset& ds, const QString&)
{
    const QString text =
        ds.isActive() && (!ds.isEmpty() || ds.isEditing()) ? ds.value(QStringLiteral("MESNAME")).toString() : QString();
    mesName = text;
    if (onMesName)
        onMesName(text);
}

// Rebuilds the catalogue statement of mesall with the filter condition placed before its ordering.
// For example, "select … from T order by C" becomes "select … from T where <cond> order by C". The
// level is 0 when LPUWork has no row.
void TDMDatasets::ApplyMesFilter()
{
    const catalogue::DatasetDef* def = catalogue::find(u"mesall");
    const int rang = LPUWork.isActive() && !LPUWork.isEmpty() ? LPUWork.value(QStringLiteral("LPU_RANG")).toInt() : 0;
    const SqlCondition c = mesFilter(state().ValidMesOnly, rang, QDate::currentDate());
    QString sql = def->statement();
    // Case-sensitive, and the first occurrence of the text with its spaces wins.
    const int order = sql.indexOf(QStringLiteral(" order by "));
    const QString tail = order >= 0 ? sql.mid(order) : QString();
    if (order >= 0)
        sql.truncate(order);
    sql += QStringLiteral(" where ") + c.text + tail;
    const bool wasOpen = mesall.isActive();
    // setSql is called only when the text differs; the parameters are set again in either case.
    if (mesall.sql() != sql)
        mesall.setSql(sql);  // closes it
    for (auto it = c.values.cbegin(); it != c.values.cend(); ++it)
        mesall.setParam(it.key(), it.value());
    // Reopens only when mesall was open on entry, so that a closed mesall stays closed.
    if (wasOpen) {
        mesall.close();
        mesall.open();
    }
}

// qkur is brought to browse mode before the KUR rows of the profile's LPU and PROF are deleted
// from beneath it.
void TDMDatasets::profilesBeforeDelete(Dataset& ds)
{
    // the curation groups shown under the plan go with it
    if (qkur.isActive())
        qkur.checkBrowseMode();
    sql::exec(m_dm.database(), QStringLiteral("delete from KUR where LPU = ? and PROF = ?"),
              {ds.value(QStringLiteral("LPU")), ds.value(QStringLiteral("PROF"))});
}

// A null PROF gives an empty name without a query.
QString TDMDatasets::profileName(const QVariant& prof)
{
    if (prof.isNull())
        return {};
    return sql::textOf(sql::scalar(m_dm.database(), QStringLiteral("select PROFNAME from PROF_ALL where PROF = ?"), {prof}));
}

void TDMDatasets::profilesCalcFields(Dataset& ds)
{
    // Runs one lookup query each time a row's calculated fields are computed.
    ds.setValue(QStringLiteral("profname"), profileName(ds.value(QStringLiteral("PROF"))));
}

// KK and FK come from the current profiles row and are null when that dataset has no row. The
// amounts are stored as doubles, so a null amount becomes 0.
void TDMDatasets::qkurCalcFields(Dataset& ds)
{
    QVariant beds, days;
    if (profiles.isActive() && (!profiles.isEmpty() || profiles.isEditing())) {
        beds = profiles.value(QStringLiteral("KK"));
        days = profiles.value(QStringLiteral("FK"));
    }
    const KurAmounts a = kurAmounts(beds, days, ds.value(QStringLiteral("STKD")), ds.value(QStringLiteral("KDST9")),
                                    ds.value(QStringLiteral("KDST10")), ds.value(QStringLiteral("KDST14")));
    ds.setValue(QStringLiteral("all_st9"), a.st9.toDouble());
    ds.setValue(QStringLiteral("all_st10"), a.st10.toDouble());
    ds.setValue(QStringLiteral("all_st14"), a.st14.toDouble());
    ds.setValue(QStringLiteral("all_all"), a.all.toDouble());
}

}  // namespace taven
