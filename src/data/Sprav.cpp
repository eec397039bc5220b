/*
 * Runs one reference-book window for a SpravMode: the constructor looks up the mode's definition,
 * and setUp chooses how to fill the list, either from a named table dataset or from the shared
 * SprQuery dataset loaded with a mode statement, an operation-code period or a VMP method query.
 * m_dataset then points at whatever is shown, and columns, search, picking, the row buttons and
 * workbook copy all read that pointer, so setUp has to come first. Titles given by position
 * override the dataset's captions. finish is called on closing to settle edits and close the
 * mesall dataset.
 */
#include "data/Sprav.h"

#include "data/DM.h"
#include "data/SpravGridCopy.h"
#include "data/SqlFolders.h"
#include "platform/ProgramState.h"
#include "platform/SettingsIni.h"
#include "platform/UserDialogs.h"
#include "platform/workbook/WorkbookError.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <stdexcept>

namespace taven {

namespace sprav {

// These three questions are asked in turn by setUpVmp when the picker finds no method; each answer
// gates the next wider query.
const char* const kVmpQuestionKind =
    "Программа \"Тавен\" не смогла найте Метод ВМП.\n\n"
    "Проверить данное МКБ на наличие в информационной системе?\n\n";
const char* const kVmpQuestionBook =
    "Программа \"Тавен\" не смогла найте Метод ВМП.\n\n"
    "Проверить наличие справочника в информационной системе?\n\n";
const char* const kVmpQuestionUpdate =
    "Программа \"Тавен\" не смогла найти справочник.\n\n"
    "Или вы ввели неправильно дату. Или необходимо обновить стравочник. Обновить справочник?\n\n";
const char* const kMesRuleMessage = "мес должен соответствовать профилю! ";

namespace {
// Each entry pairs a program resource with the file that updateVmpReference writes it to under
// sql/insert, in this order.
const VmpScript kVmpScripts[] = {
    {"RC_HMP", "_spr_hmp_norm.sql"},
    {"RC_GR", "_SPR_GRUPPY_HMP.sql"},
    {"RC_V022", "_SPR_V022_HMP.sql"},
    {"RC_METOD", "_SPR_METOD_HMP.sql"},
};
}  // namespace

std::span<const VmpScript> vmpScripts() { return kVmpScripts; }

// The message thrown when a VMP script resource cannot be read.
QString resourceNotFound(const QString& name) { return QStringLiteral("Resource %1 not found").arg(name); }

}  // namespace sprav

namespace {

using namespace sprav;

// Visit dates on or after this day use the joined method query and its ten titles; earlier or
// invalid dates use the plain table.
const QDate kVmpJoinedFrom(2021, 1, 1);

// The methods with their group and patient model; the name column keeps the
// name NAME, which the hint reads.
constexpr const char* kVmpJoinedSelect =
    "select m.ID, cast(substring(m.NAME from 1 for 100) as varchar(100)) as NAME,"
    " cast(substring(m.DIAG from 1 for 10) as varchar(10)) as DIAG, m.VID_HMP_ID, m.HGR,"
    " cast(substring(g.NAME from 1 for 50) as varchar(50)) as GR_NAME, m.IDMODP,"
    " cast(substring(v.MPACNAME from 1 for 100) as varchar(100)) as MPACNAME, m.DATE_BEGIN, m.DATE_END"
    " from SPR_METOD_HMP m left join SPR_GRUPPY_HMP g on g.N_GR = m.HGR"
    " left join SPR_V022_HMP v on v.IDMPAC = m.IDMODP";
// The one :d value is bound and used for both ends of the validity period.
constexpr const char* kVmpValidOn = "m.DATE_BEGIN <= :d and m.DATE_END >= :d";
constexpr const char* kVmpOrder = " order by m.DATE_BEGIN, m.ID";

// Before 2021 the method rows themselves, the columns in the order of the titles.
constexpr const char* kVmpPlainSelect =
    "select ID, NAME, DIAG, VID_HMP_ID, DATE_BEGIN, DATE_END, HGR, IDMODP from SPR_METOD_HMP";

// Six titles for the eight plain columns, so HGR and IDMODP keep their own names.
constexpr ColumnTitle kVmpPlainTitles[] = {{"Идентификатор"}, {"Наименование", 50},
                                           {"Диагноз", 50},   {"Вид", 100},
                                           {"Дата начала действия", 100}, {"Дата окончания действия", 150}};
// One title for each of the ten columns of the joined select, in the same order.
constexpr ColumnTitle kVmpJoinedTitles[] = {
    {"Идентификатор"}, {"Наименование", 50}, {"Диагноз", 50}, {"Вид", 100},
    {"Группа", 40}, {"Наименование группы", 150}, {"№ моделей пациента", 55},
    {"Наименование моделей пациента", 400}, {"Дата начала действия", 100}, {"Дата окончания действия", 150}};

bool readMesAll()
{
    try {
        // settingsIni throws std::logic_error when no settings file is loaded, and the key's
        // default is used then.
        return settingsIni().read(kv::ConstantsMesAll);
    } catch (const std::logic_error&) {
        return kv::ConstantsMesAll.def;  // no settings file in this run
    }
}

int readMaxsize()
{
    try {
        return settingsIni().read(kv::ConstansMaxsize);
    } catch (const std::logic_error&) {
        // Falls back to the key's default in the same way as readMesAll; copyToWorkbook passes
        // this value to the workbook copy.
        return kv::ConstansMaxsize.def;
    }
}

std::optional<QByteArray> programResource(const QString& name)
{
    // Reads from the sprav folder of the Qt resources; a file that cannot be opened gives nullopt
    // instead of an exception.
    QFile f(QStringLiteral(":/sprav/") + name);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    return f.readAll();
}

// A freshly appended row in an empty dataset counts as a row because the dataset is then editing.
bool hasRow(const Dataset& ds) { return ds.isActive() && (!ds.isEmpty() || ds.isEditing()); }

}  // namespace

QString spravErrorText(const std::exception& e)
{
    // DataError and WorkbookError carry their own text; any other exception shows its what()
    // string read as UTF-8.
    if (const auto* d = dynamic_cast<const DataError*>(&e))
        return d->text();
    if (const auto* w = dynamic_cast<const WorkbookError*>(&e))
        return w->text();
    return QString::fromUtf8(e.what());
}

// m_def is null when the mode has no definition. Caption and size keep their design values until
// setUp replaces them.
SpravBook::SpravBook(TDM& dm, UserDialogs& dialogs, SpravMode mode, SpravOptions options)
    : m_dm(dm),
      m_dialogs(dialogs),
      m_mode(mode),
      m_def(findMode(mode)),
      m_options(std::move(options)),
      m_caption(QString::fromLatin1(kDesignCaption)),
      m_width(kDesignWidth),
      m_height(kListHeight)
{
}

QString SpravBook::programDir() const
{
    // A programDir given in the options overrides the program state; the same rule applies to
    // today below.
    return m_options.programDir.isEmpty() ? state().ProgramDir : m_options.programDir;
}

QDate SpravBook::today() const { return m_options.today.isValid() ? m_options.today : QDate::currentDate(); }

SpravPage SpravBook::page() const
{
    // Any mode without a definition gets the list page.
    if (m_def && m_def->kind == ModeKind::Rekviz)
        return SpravPage::Rekviz;
    if (m_def && m_def->kind == ModeKind::Zakaz)
        return SpravPage::Zakaz;
    return SpravPage::List;
}

Keyboard SpravBook::keyboard() const { return m_def ? m_def->keyboard : Keyboard::Unchanged; }

// Only a Table mode whose definition clears focusGrid leaves the focus off the grid.
bool SpravBook::focusGrid() const { return !m_def || m_def->kind != ModeKind::Table || m_def->focusGrid; }

// Only a Table mode that setUpTable has given a dataset can be edited.
bool SpravBook::editable() const { return m_def && m_def->kind == ModeKind::Table && m_dataset; }

bool SpravBook::vmpJoined() const { return m_vmpDate.isValid() && m_vmpDate >= kVmpJoinedFrom; }

void SpravBook::setUp()
{
    if (!m_def)
        return;  // a code in no table: the empty list page
    switch (m_def->kind) {
    case ModeKind::Table: setUpTable(); break;
    case ModeKind::Query: setUpQuery(); break;
    case ModeKind::OperCodes: setUpOperCodes(); break;
    case ModeKind::VmpMethods: setUpVmp(); break;
    case ModeKind::Rekviz:
    case ModeKind::Zakaz: break;  // the editing pages set themselves up
    }
}

// Throws DataError when the definition names a dataset that is unknown. No titles are set, so the
// dataset's own captions show.
void SpravBook::setUpTable()
{
    Dataset* ds = m_dm.sets.find(QString::fromUtf8(m_def->dataset));
    if (!ds)
        throw DataError(QStringLiteral("Нет набора данных %1").arg(QString::fromUtf8(m_def->dataset)));
    if (!ds->isActive())
        ds->open();
    m_dataset = ds;
    m_caption = QString::fromUtf8(m_def->caption);
    m_width = m_def->width;
}

void SpravBook::openSprQuery(const QString& sql, const QVariantMap& values)
{
    Dataset& q = m_dm.sets.SprQuery;
    // Closing first makes the new SQL and parameters take effect; whatever list SprQuery held
    // before is replaced.
    q.close();
    q.setSql(sql);
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        q.setParam(it.key(), it.value());
    q.open();
}

void SpravBook::setTitles(std::span<const ColumnTitle> titles)
{
    m_titles.clear();
    for (const ColumnTitle& t : titles)
        m_titles << qMakePair(QString::fromUtf8(t.title), t.width);
}

void SpravBook::setUpQuery()
{
    ModeContext context;
    context.today = today();
    // The caller's date wins over today; the caption and width are replaced only when the
    // definition gives them.
    context.date = m_options.date.isValid() ? m_options.date : context.today;
    context.mesAll = readMesAll();
    const Statement st = modeStatement(m_mode, context);
    openSprQuery(st.sql, st.values);
    m_dataset = &m_dm.sets.SprQuery;
    setTitles(m_def->titles);
    if (m_def->caption)
        m_caption = QString::fromUtf8(m_def->caption);
    if (m_def->width)
        m_width = m_def->width;
}

void SpravBook::setUpOperCodes()
{
    // the list in force on the caller's date, its period button marked and
    // the one before it offered
    const QDate date = m_options.date.isValid() ? m_options.date : today();
    // Example: period 3 offers buttons 2 and 3 with 3 marked; period 0 offers only itself.
    const int period = operPeriodOn(date);
    openSprQuery(operListStatement(period));
    m_dataset = &m_dm.sets.SprQuery;
    setTitles(m_def->titles);
    m_operButtons.clear();
    if (period > 0)
        m_operButtons << period - 1;
    m_operButtons << period;
    m_operSelected = period;
    m_caption = QString::fromUtf8(m_def->caption);
    m_width = m_def->width;
}

void SpravBook::selectOperPeriod(int period)
{
    // Periods outside the known list are ignored and leave the shown list unchanged.
    if (period < 0 || period >= int(operPeriods().size()))
        return;
    m_operSelected = period;
    openSprQuery(operListStatement(period));
    m_dataset = &m_dm.sets.SprQuery;
    m_titles.clear();  // a list loaded by its button shows the table's own names
}

// Step 1 filters by kind, date and diagnosis, and step 2 drops the kind; any other step lists
// every method. The diagnosis match is a substring match that ignores case. Returns whether any
// rows came back.
bool SpravBook::runVmpQuery(int step)
{
    QString sql = QString::fromUtf8(kVmpJoinedSelect);
    QVariantMap values;
    switch (step) {
    case 1:
        sql += QStringLiteral(" where m.VID_HMP_ID = :vid and ") + QString::fromUtf8(kVmpValidOn) +
               QStringLiteral(" and upper(m.DIAG) containing upper(:mkb)");
        values[QStringLiteral("vid")] = m_vmpKind;
        values[QStringLiteral("d")] = m_vmpDate;
        values[QStringLiteral("mkb")] = m_vmpMkb;
        break;
    case 2:
        sql += QStringLiteral(" where ") + QString::fromUtf8(kVmpValidOn) +
               QStringLiteral(" and upper(m.DIAG) containing upper(:mkb)");
        values[QStringLiteral("d")] = m_vmpDate;
        values[QStringLiteral("mkb")] = m_vmpMkb;
        break;
    default:
        break;  // every method
    }
    sql += QString::fromUtf8(kVmpOrder);
    openSprQuery(sql, values);
    return !m_dm.sets.SprQuery.isEmpty();
}

void SpravBook::setUpVmp()
{
    Dataset& mov = m_dm.sets.qpacmov;
    m_vmpDate = QDate();
    m_vmpKind.clear();
    m_vmpMkb.clear();
    // The visit's current row gives the date, kind and diagnosis; without a row only the caller's
    // date is used, and the kind and diagnosis stay empty.
    if (hasRow(mov)) {
        m_vmpDate = mov.value(QStringLiteral("DATE_OUT")).toDate();
        m_vmpKind = mov.value(QStringLiteral("VID_HMP")).toString().trimmed();
        m_vmpMkb = mov.value(QStringLiteral("MKB")).toString().trimmed();
    } else if (m_options.date.isValid()) {
        m_vmpDate = m_options.date;
    }

    // The full method list ignores the visit's values apart from the date that picks plain or
    // joined.
    if (m_mode == SpravMode::VmpMethods) {
        if (vmpJoined())
            runVmpQuery(3);
        else
            openSprQuery(QString::fromUtf8(kVmpPlainSelect) + QStringLiteral(" order by DATE_BEGIN, ID"));
    } else if (!vmpJoined()) {
        openSprQuery(QString::fromUtf8(kVmpPlainSelect) +
                         QStringLiteral(" where VID_HMP_ID = :vid and DATE_BEGIN <= :d and DATE_END >= :d"
                                        " order by DATE_BEGIN, ID"),
                     {{QStringLiteral("vid"), m_vmpKind}, {QStringLiteral("d"), m_vmpDate}});
    } else if (!runVmpQuery(1)) {
        const auto yes = [this](const char* text) {
            return m_dialogs.question(QString::fromUtf8(text), DialogButton::Yes | DialogButton::No,
                                      MessageKind::Information) == DialogButton::Yes;
        };
        // Short-circuit order: any No, or any step that finds rows, stops the chain and leaves the
        // last query shown. The reference is rewritten and step 1 rerun only after three Yes
        // answers and two empty wider queries.
        if (yes(kVmpQuestionKind) && !runVmpQuery(2) && yes(kVmpQuestionBook) && !runVmpQuery(3) &&
            yes(kVmpQuestionUpdate)) {
            updateVmpReference();
            runVmpQuery(1);
        }
    }
    // Titles follow the date, not the query that ran, so the joined titles match every joined
    // step.
    if (vmpJoined())
        setTitles(kVmpJoinedTitles);
    else
        setTitles(kVmpPlainTitles);
    m_dataset = &m_dm.sets.SprQuery;
    m_caption = QString::fromUtf8(m_def->caption);
    m_width = m_def->width;
}

void SpravBook::updateVmpReference()
{
    // The scripts go into the sql/insert folder of the program directory, which is created when
    // missing.
    const QString folder = QDir(programDir()).filePath(QStringLiteral("sql/insert"));
    if (!QDir().mkpath(folder))
        throw DataError(QStringLiteral("Не удалось создать папку %1").arg(QDir::toNativeSeparators(folder)));
    // A resource reader from the options replaces the program's own resources.
    const auto read = m_options.resource ? m_options.resource : programResource;
    for (const VmpScript& script : vmpScripts()) {
        const QString name = QString::fromLatin1(script.resource);
        const std::optional<QByteArray> data = read(name);
        if (!data)
            throw DataError(resourceNotFound(name));
        // QSaveFile replaces the target only on commit, so a failed write leaves the earlier file
        // and throws, and the remaining scripts are not written.
        QSaveFile out(QDir(folder).filePath(QString::fromLatin1(script.file)));
        if (!out.open(QIODevice::WriteOnly) || out.write(*data) != data->size() || !out.commit())
            throw DataError(QStringLiteral("Не удалось записать %1").arg(QDir::toNativeSeparators(out.fileName())));
    }
    // Passes the insert folder name to readSQL001 after all four files are written.
    readSQL001(m_dm, programDir(), QStringLiteral("insert"));
}

void SpravBook::showSprQuery()
{
    // The query is shown with the dataset's own field names.
    m_dataset = &m_dm.sets.SprQuery;
    m_titles.clear();
}

void SpravBook::setColumnTitle(int column, const QString& title, int width)
{
    if (column < 0)
        return;
    // Pads with null titles, which columns() skips; setting column 3 on an empty list adds three
    // placeholders and then the title.
    while (m_titles.size() <= column)
        m_titles << qMakePair(QString(), 0);
    m_titles[column] = qMakePair(title, width);
}

QList<SpravColumn> SpravBook::columns() const
{
    QList<SpravColumn> list;
    if (!m_dataset || !m_dataset->isActive())
        return list;
    // Titles are matched by position among visible fields, not by field index: with field 0
    // hidden, title 0 applies to field 1.
    for (int i = 0; i < m_dataset->fieldCount(); ++i) {
        const FieldDef& f = m_dataset->fieldDef(i);
        if (!f.visible)
            continue;
        SpravColumn c;
        c.field = i;
        c.title = f.caption.isEmpty() ? f.name : f.caption;
        const int n = int(list.size());
        if (n < m_titles.size() && !m_titles[n].first.isNull()) {
            c.title = m_titles[n].first;
            c.width = m_titles[n].second;
        }
        list << c;
    }
    return list;
}

QString SpravBook::columnTitle(int column) const
{
    const QList<SpravColumn> list = columns();
    return column >= 0 && column < list.size() ? list[column].title : QString();
}

QString SpravBook::searchCaptionFor(const QString& title)
{
    return QStringLiteral("   Поиск по ") + title + QStringLiteral("  ");
}

QString SpravBook::searchCaption(int column) const { return searchCaptionFor(columnTitle(column)); }

// ---- picks ------------------------------------------------------------------

QString SpravBook::pickedValue() const
{
    // Empty when the mode picks no field or the list has no current row.
    if (!m_def || !m_def->pick.field || !m_dataset || !hasRow(*m_dataset))
        return {};
    const QString field = QString::fromUtf8(m_def->pick.field);
    if (!m_dataset->hasField(field))
        return {};  // a period list without an id column
    const QString value = m_dataset->value(field).toString();
    return m_def->pick.trim ? value.trimmed() : value;
}

bool SpravBook::mesRuleRefuses()
{
    Dataset& mov = m_dm.sets.qpacmov;
    // Refuses only when both datasets have a row, the visit's PROF equals the one code checked
    // here, and the row's MES differs from the one code allowed.
    if (!hasRow(mov) || !m_dataset || !hasRow(*m_dataset))
        return false;
    if (mov.value(QStringLiteral("PROF")).toString().trimmed() != QLatin1String("40"))
        return false;
    return m_dataset->value(QStringLiteral("MES")).toString().trimmed() != QLatin1String("6400001");
}

std::optional<SpravPick> SpravBook::pick(PickBy by)
{
    // The MES rule applies only to a double-click pick; other ways of picking skip it.
    if (m_def && m_def->pick.mesRule && by == PickBy::DoubleClick && mesRuleRefuses()) {
        m_dialogs.message(QString::fromUtf8(kMesRuleMessage), MessageKind::Information);
        return std::nullopt;
    }
    SpravPick picked;
    picked.code = pickedValue();
    // Only the VMP method picker also returns the group and patient model; they are empty when the
    // columns are missing.
    if (m_mode == SpravMode::VmpMethodPicker) {
        picked.vmpGroup = rowVmpGroup();
        picked.vmpModel = rowVmpModel();
    }
    return picked;
}

QString SpravBook::rowVmpGroup() const
{
    return m_dataset && hasRow(*m_dataset) && m_dataset->hasField(QStringLiteral("HGR"))
               ? m_dataset->value(QStringLiteral("HGR")).toString()
               : QString();
}

QString SpravBook::rowVmpModel() const
{
    return m_dataset && hasRow(*m_dataset) && m_dataset->hasField(QStringLiteral("IDMODP"))
               ? m_dataset->value(QStringLiteral("IDMODP")).toString()
               : QString();
}

QString SpravBook::hintFor(int column) const
{
    // Only the second visible column shows a hint.
    if (!m_def || !m_def->hintField || column != 1 || !m_dataset || !hasRow(*m_dataset))
        return {};
    const QString field = QString::fromUtf8(m_def->hintField);
    return m_dataset->hasField(field) ? m_dataset->value(field).toString() : QString();
}

// ---- search -----------------------------------------------------------------

bool SpravBook::search(int column, const QString& text)
{
    if (text.isEmpty() || !m_dataset || !m_dataset->isActive())
        return false;
    // The visible column index is mapped to its field index before the field name is looked up.
    const QList<SpravColumn> list = columns();
    if (column < 0 || column >= list.size())
        return false;
    try {
        return m_dataset->locate(m_dataset->fieldDef(list[column].field).name, text,
                                 LocateOptions{true, true});
    } catch (const std::exception&) {
        return false;  // a search that fails moves nothing and says nothing
    }
}

// ---- closing ------------------------------------------------------------------

void SpravBook::finish()
{
    // Whatever the book changed is reference data.
    if (editable())
        m_dm.referenceData.changed();
    // A pending edit is closed through checkBrowseMode; SilentAbort cancels it quietly, DataError
    // cancels it and shows the text, and other exceptions pass to the caller.
    if (m_dataset && m_def && m_def->kind == ModeKind::Table && m_dataset->isEditing()) {
        try {
            m_dataset->checkBrowseMode();
        } catch (const SilentAbort&) {
            m_dataset->cancel();
        } catch (const DataError& e) {
            m_dataset->cancel();
            m_dialogs.message(e.text(), MessageKind::Error);
        }
    }
    // The mesall dataset is closed on every finish, and any edit in it is discarded first.
    Dataset& mes = m_dm.sets.mesall;
    if (mes.isActive()) {
        if (mes.isEditing())
            mes.cancel();
        mes.close();
    }
}

// ---- buttons under the list -------------------------------------------------------

std::optional<RowDialog> SpravBook::addRow()
{
    // Only modes whose definition has buttons append rows; the returned value tells the caller
    // which row dialog to open.
    if (!m_dataset || !m_def || !m_def->buttons)
        return std::nullopt;
    m_dataset->append();
    if (m_mode == SpravMode::Doctors) {
        Dataset& work = m_dm.sets.LPUWork;
        // A new doctor takes the LPU of the current working-organisation row, when there is one.
        if (hasRow(work))
            m_dataset->setValue(QStringLiteral("LPU"), work.value(QStringLiteral("LPU")));
        return RowDialog::Doctor;
    }
    return m_mode == SpravMode::FirstNames ? RowDialog::FirstName : RowDialog::Patronymic;
}

void SpravBook::deleteRow()
{
    if (!m_dataset || !m_def || !m_def->buttons)
        return;
    const DialogButton answer = m_dialogs.question(QStringLiteral("Подтвердите команду удаления записи"),
                                                   DialogButton::Yes | DialogButton::No, MessageKind::Information,
                                                   QStringLiteral("Удаление"));
    // Any answer other than Yes shows the cancel message and deletes nothing.
    if (answer != DialogButton::Yes) {
        m_dialogs.message(QStringLiteral("Отмена операции"), MessageKind::Error, QStringLiteral("Удаление"));
        return;
    }
    if (!hasRow(*m_dataset))
        return;
    try {
        m_dm.work([&] {
            // A row that was appended and never saved is cancelled, since it has nothing to
            // remove.
            if (m_dataset->state() == DatasetState::Insert)
                m_dataset->cancel();
            else
                m_dataset->remove();
        });
        m_dm.referenceData.changed();
    } catch (const std::exception& e) {
        // the list shows again what the database holds
        try {
            m_dataset->refresh();
        } catch (const std::exception&) {
        }
        m_dialogs.message(spravErrorText(e), MessageKind::Error);
    }
}

// ---- copy to a workbook --------------------------------------------------------------

QString SpravBook::copyToWorkbook(bool gridFocused)
{
    try {
        // The callback collects the visible columns with their titles and copies the current list;
        // an inactive list gives an empty result. An exception from either call is shown, and the
        // result is then empty.
        return gridCopyCommand(m_dialogs, gridFocused, programDir(), [&]() -> QString {
            if (!m_dataset || !m_dataset->isActive())
                return {};
            QList<GridCopyColumn> cols;
            for (const SpravColumn& c : columns())
                cols << GridCopyColumn{c.field, c.title};
            return copyGridToWorkbook(*m_dataset, cols, programDir(), m_dialogs, readMaxsize());
        });
    } catch (const std::exception& e) {
        m_dialogs.message(spravErrorText(e), MessageKind::Error);
    }
    return {};
}

}  // namespace taven
