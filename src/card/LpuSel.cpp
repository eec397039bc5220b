/*
 * Drives the organisation selection dialog and its sibling pages. A table maps each selection mode
 * to its page, caption and keyboard layout. LpuChoice checks a typed organisation code against
 * LPU_ALL; once the code is accepted it reopens LPUWork, stores the choice in the settings file,
 * and rebuilds the filters and the main window's organisation view. GridSearch finds rows in any
 * SearchGrid, which DatasetSearchGrid supplies over a Dataset, and keeps the column, text and row
 * of its last find for findNext. The remaining functions back the bank-details, doctor and name
 * pages through TDM's datasets and work units, falling back to shipped defaults when settingsIni
 * throws std::logic_error.
 */
#include "card/LpuSel.h"
#include "data/Sql.h"

#include "data/DM.h"
#include "data/Dataset.h"
#include "platform/ProgramState.h"
#include "platform/SettingsIni.h"
#include "platform/UserDialogs.h"

#include <QDate>
#include <QSqlError>
#include <QSqlQuery>

#include <stdexcept>

namespace taven {

namespace lpusel {
namespace {
using M = SelectionMode;
// Each row pairs a mode with its page, page name, caption, two numbers, keyboard layout and a
// flag; FirstName and FirstNameOfList share the name page, and SpecialCase has no caption.
constexpr ModeDef kModes[] = {
    {M::Search, Page::Search, "search", "Поиск", 323, 166, Keyboard::Russian, false},
    {M::Organisation, Page::LpuSelect, "lpuselect", "Выбор ЛПУ", 259, 133, Keyboard::Unchanged, true},
    {M::PayerChoice, Page::AddRekviz, "addrekviz", "Выбор", 273, 115, Keyboard::Unchanged, true},
    {M::Doctor, Page::AddDoctor, "adddoctor", "Врач", 249, 190, Keyboard::Russian, true},
    {M::FirstName, Page::AddName, "addname", "Имя", 265, 120, Keyboard::Russian, true},
    {M::FirstNameOfList, Page::AddName, "addname", "Имя", 265, 120, Keyboard::Russian, true},
    {M::Patronymic, Page::AddName, "addname", "Отчество", 265, 120, Keyboard::Russian, true},
    {M::Address, Page::Address, "addresspage", "Адрес", 342, 213, Keyboard::Unchanged, true},
    {M::AddressCoded, Page::Address2, "addresspage2", "Адрес", 451, 286, Keyboard::Unchanged, true},
    {M::Documents, Page::Doc, "docpage", "Данные документов", 451, 345, Keyboard::English, true},
    {M::DocumentsOutOfRegion, Page::Doc2, "docpage2", "Данные документов", 438, 400, Keyboard::Unchanged, true},
    {M::SpecialCase, Page::Os, "ospage", nullptr, 438, 193, Keyboard::Unchanged, true},
    {M::Operations, Page::OperList, "operlist", "Список кодов операций", 500, 400, Keyboard::English, true},
    {M::Diagnoses, Page::OperList, "operlist", "Список МКБ", 400, 500, Keyboard::English, true},
};
}  // namespace

// A linear search over the table; a mode with no row gives nullptr, which callers must test.
const ModeDef* modeDef(SelectionMode mode)
{
    for (const ModeDef& d : kModes)
        if (d.mode == mode)
            return &d;
    return nullptr;
}
}  // namespace lpusel

namespace {

QString tr8(const char* text) { return QString::fromUtf8(text); }

// Turns the std::logic_error that settingsIni throws into nullptr, so callers can fall back to the
// shipped defaults.
SettingsFile* settingsOrNull()
{
    try {
        return &settingsIni();
    } catch (const std::logic_error&) {
        return nullptr;
    }
}

}  // namespace

// ---- organisation page ------------------------------------------------------------------

LpuChoice::LpuChoice(TDM& dm, UserDialogs& dialogs, OrganisationWindow* window)
    : m_dm(dm), m_dialogs(dialogs), m_window(window)
{
    // Without a settings file the start code stays empty and m_showAtStart keeps its initial
    // value.
    if (SettingsFile* ini = settingsOrNull()) {
        m_startCode = ini->read(kv::StartLpu);
        m_showAtStart = ini->read(kv::StartLpuSelect, true);
    }
    // Once an organisation is open the dialog starts from it: a choice that
    // kv.ini could not keep holds for the run.
    if (const QString working = workingLpuCode(m_dm); !working.isEmpty())
        m_startCode = working;
}

// Cancel ends the program whenever there is no main window or it is not shown.
bool LpuChoice::cancelEndsProgram() const { return !(m_window && m_window->isShown()); }

LpuChoice::Result LpuChoice::confirm(const QString& typed, bool showAtStart)
{
    SettingsFile* ini = settingsOrNull();
    // A settings file that cannot be written is told once; the choice holds
    // for this run all the same.
    const bool written = ini && settingsWritten(m_dialogs, [&] { ini->write(kv::StartLpuSelect, showAtStart); });
    const bool shown = m_window && m_window->isShown();
    const QString code = typed;
    // Retyping the organisation already open in a shown window closes the dialog without reopening
    // anything.
    if (shown && code == m_startCode)
        return Result::Close;

    // The check runs on a query of its own so that LPUWork keeps the current
    // organisation when the code is refused.
    QSqlQuery check = sql::run(m_dm.database(), QStringLiteral("select LPU, LPU_RANG from LPU_ALL where LPU = ?"), {code});
    // Three refusals keep the dialog open: a code with no LPU_ALL row, a code whose LPU_RANG is
    // null or 0, and a code that does not read as a whole number once trimmed.
    if (!check.next()) {
        m_dialogs.message(tr8(lpusel::kWrongLpuCode), MessageKind::Error);
        return Result::StayOpen;
    }
    if (check.value(1).isNull() || check.value(1).toInt() == 0) {
        m_dialogs.message(tr8(lpusel::kNoLpuLevel), MessageKind::Error);
        return Result::StayOpen;
    }
    bool numeric = false;
    code.trimmed().toLongLong(&numeric);
    if (!numeric) {
        m_dialogs.message(QStringLiteral("'%1' is not a valid integer value").arg(code), MessageKind::Error);
        return Result::StayOpen;
    }

    // Reopening LPUWork with the new parameter makes it the working organisation; its SHORTNAME
    // and NAME feed the window's caption below.
    Dataset& work = m_dm.sets.LPUWork;
    work.close();
    work.setParam(QStringLiteral("Lpu"), code);
    work.open();

    // Site reports and the duplicate-check control show only when the code equals the configured
    // organisation; without a settings file those settings are read as their defaults.
    const QString reportLpu = ini ? ini->read(kv::SiteReportLpu) : tr8(kv::SiteReportLpu.def);
    const QString dupLpu = ini ? ini->read(kv::SiteDupCheckLpu) : tr8(kv::SiteDupCheckLpu.def);
    ProgramState& st = state();
    if (m_window) {
        m_window->setSiteReportsVisible(code == reportLpu);
        m_window->setDuplicateCheckVisible(code == dupLpu);
        m_window->showOrganisation(QStringLiteral("Код ") + code, work.value(QStringLiteral("SHORTNAME")).toString(),
                                   work.value(QStringLiteral("NAME")).toString());
        m_window->resetCaseListSort();
    }
    if (written)
        settingsWritten(m_dialogs, [&] { ini->write(kv::StartLpu, code); });
    st.PacientListSql = QStringLiteral(" ");

    // BuildPacientFilter runs after ShowSubLpu is set from IncludeLpuData, which is false without
    // a settings file; the caption of the LPU column follows the same flag.
    m_dm.sets.BuildLpuFilters();
    st.ShowSubLpu = ini ? ini->read(kv::IncludeLpuData) : false;
    m_dm.sets.BuildPacientFilter();
    if (m_window) {
        if (st.ShowSubLpu)
            m_window->setLpuColumn(QStringLiteral("ЛПУ"), true);
        else
            m_window->setLpuColumn(QStringLiteral("LPU"), false);
    }

    m_dm.sets.mesall.close();
    m_dm.sets.profiles.close();
    m_dm.sets.profiles.open();

    // The account tree is rebuilt only when the window was already shown before this choice;
    // selecting the root runs for any window, and its exceptions are swallowed.
    if (m_window) {
        if (shown)
            m_window->rebuildAccountTree(ini ? ini->read(kv::CardAccountTree) : false);
        try {
            m_window->selectRootZero();
        } catch (const std::exception&) {
            // the tree's own failures do not keep the dialog open
        }
    }
    // Remembered so that confirming the same code again in a shown window closes at once.
    m_startCode = code;
    return Result::Close;
}

// ---- search page ----------------------------------------------------------------------

QList<SearchGrid::Column> DatasetSearchGrid::columns() const
{
    QList<Column> out;
    for (int i = 0; i < m_ds.fieldCount(); ++i) {
        const FieldDef& f = m_ds.fieldDef(i);
        if (!f.visible)
            continue;
        // Only visible fields are listed, titled by their caption or by their name when the
        // caption is empty; a column counts as stored when its field is neither calculated nor
        // left out of updates.
        out.append({f.caption.isEmpty() ? f.name : f.caption, f.name, !f.calculated && f.inUpdate});
    }
    return out;
}

// An inactive dataset reports no rows, so searches over it find nothing.
int DatasetSearchGrid::rowCount() const { return m_ds.isActive() ? m_ds.recordCount() : 0; }

QVariant DatasetSearchGrid::value(int row, const QString& field) const
{
    const int column = m_ds.fieldIndex(field);
    // A field the dataset lacks gives a null QVariant, which matches never accepts.
    return column < 0 ? QVariant() : m_ds.valueAt(row, column);
}

int DatasetSearchGrid::currentRow() const { return m_ds.recNo(); }
void DatasetSearchGrid::setCurrentRow(int row) { m_ds.moveTo(row); }

void DatasetSearchGrid::setDetached(bool detached)
{
    // Detaching stops the dataset from updating its controls while findNext reads through the
    // rows.
    if (detached)
        m_ds.disableControls();
    else
        m_ds.enableControls();
}

GridSearch::GridSearch(SearchGrid& grid, UserDialogs& dialogs, Dataset* mesTable)
    : m_grid(grid), m_dialogs(dialogs), m_mes(mesTable)
{
    // Only stored columns can be searched, so indexes into m_columns differ from the grid's own
    // column indexes.
    for (const SearchGrid::Column& c : grid.columns())
        if (c.stored)
            m_columns.append(c);
}

int GridSearch::initialColumn() const
{
    // Maps the grid's current column to its index among the stored columns; returns -1 when the
    // grid has no current column or that column is not stored.
    const QList<SearchGrid::Column> all = m_grid.columns();
    const int current = m_grid.currentColumn();
    if (current < 0 || current >= all.size())
        return -1;
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].field == all[current].field)
            return i;
    return -1;
}

namespace {
struct SearchTypeError {};

bool isNumberType(int id)
{
    switch (id) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Double: case QMetaType::Float:
        return true;
    default:
        return false;
    }
}
}  // namespace

// Texts match by their beginning, ignoring case; numbers and dates must be
// equal to the typed value, which must read as one.
bool GridSearch::matches(const QVariant& value, const QString& text) const
{
    // Numbers accept a comma as the decimal separator, so "12,5" matches 12.5, and dates are typed
    // as dd.MM.yyyy. Text that does not read as the column's type throws SearchTypeError, which
    // find turns into an error message.
    if (value.isNull())
        return false;
    const int type = value.metaType().id();
    if (isNumberType(type)) {
        bool ok = false;
        const double typed = QString(text).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
        if (!ok)
            throw SearchTypeError{};
        return value.toDouble() == typed;
    }
    if (type == QMetaType::QDate || type == QMetaType::QDateTime) {
        const QDate typed = QDate::fromString(text.trimmed(), QStringLiteral("dd.MM.yyyy"));
        if (!typed.isValid())
            throw SearchTypeError{};
        return value.toDate() == typed;
    }
    return value.toString().toUpper().startsWith(text.toUpper());
}

GridSearch::Result GridSearch::find(int column, const QString& text)
{
    // An out-of-range column returns NotFound with no message; otherwise the column and text are
    // kept for findNext even when nothing is found.
    if (column < 0 || column >= m_columns.size())
        return Result::NotFound;
    m_column = column;
    m_text = text;
    const SearchGrid::Column& c = m_columns[column];
    const QString field = c.field.toUpper();
    // The MES column is never scanned in the grid: the MES table is positioned instead when it is
    // open, and MesPositioned is returned either way.
    if (field == QLatin1String("MES")) {
        if (m_mes && m_mes->isActive())
            m_mes->locate(QStringLiteral("MES"), text);
        return Result::MesPositioned;
    }
    try {
        auto scan = [&](const QString& wanted) {
            for (int row = 0; row < m_grid.rowCount(); ++row)
                if (matches(m_grid.value(row, c.field), wanted))
                    return row;
            return -1;
        };
        int row = scan(text);
        // Name fields get a second try with every capital Е of the typed text turned into Ё and
        // the text trimmed, so "ЕЛКИН" is retried as "ЁЛКИН".
        if (row < 0 && (field == QLatin1String("SUR_NAME") || field == QLatin1String("FIRST_NAME") ||
                        field == QLatin1String("LAST_NAME")))
            row = scan(QString(text).replace(QStringLiteral("Е"), QStringLiteral("Ё")).trimmed());
        if (row < 0) {
            m_dialogs.message(QStringLiteral("Не найдено : ") + c.title + QStringLiteral(" = ") + text,
                              MessageKind::Information);
            return Result::NotFound;
        }
        // The found row becomes the bookmark that findNext continues from.
        m_bookmark = row;
        m_grid.setCurrentRow(row);
        m_grid.selectColumn(c.field);
        return Result::Found;
    } catch (const SearchTypeError&) {
    } catch (const std::exception&) {
    }
    // A typed value of the wrong type and any std::exception during the scan both end in this same
    // error message.
    m_dialogs.message(QString::fromUtf8(lpusel::kSearchTypeError), MessageKind::Error);
    return Result::Error;
}

GridSearch::Result GridSearch::findNext()
{
    // Returns NoMore while no column is held or no row has been found yet.
    if (m_column < 0 || m_bookmark < 0)
        return Result::NoMore;
    const SearchGrid::Column& c = m_columns[m_column];
    m_grid.selectColumn(c.field);
    m_grid.setDetached(true);
    int found = -1;
    // Unlike find, every value is compared by its beginning as displayed text, with dates
    // formatted dd.MM.yyyy, so in a number column "12" also matches 125.
    const QString wanted = m_text.toUpper();
    for (int row = m_bookmark + 1; row < m_grid.rowCount(); ++row) {
        const QVariant v = m_grid.value(row, c.field);
        const QString shown = v.metaType().id() == QMetaType::QDate ? v.toDate().toString(QStringLiteral("dd.MM.yyyy"))
                                                                     : v.toString();
        if (shown.left(wanted.size()).toUpper() == wanted) {
            found = row;
            break;
        }
    }
    if (found >= 0)
        m_bookmark = found;
    // The grid is set to the bookmark either way, so a failed search for the next row leaves the
    // last found row current.
    m_grid.setCurrentRow(m_bookmark);
    m_grid.setDetached(false);
    if (found < 0) {
        m_dialogs.message(QStringLiteral("Больше не найдено: ") + c.title + QStringLiteral(" = ") + m_text,
                          MessageKind::Information);
        return Result::NoMore;
    }
    return Result::Found;
}

// ---- organisation choice for new bank details -------------------------------------------

QStringList rekvizChoices(TDM& dm, const QString& lpu)
{
    QStringList out;
    // Offers every company that has no TIPE 1 row for this organisation, in COMPANY_ID order, and
    // then the organisation's own short name when it has no TIPE 0 row yet.
    QSqlQuery q = sql::run(dm.database(),
                      QStringLiteral("select COMPANY_NAME from COMPANY where COMPANY_NAME not in "
                                     "(select NAME from RECVIZ where LPU = ? and TIPE = 1) order by COMPANY_ID"),
                      {lpu});
    while (q.next())
        out << q.value(0).toString();
    QSqlQuery own = sql::run(dm.database(), QStringLiteral("select count(*) from RECVIZ where LPU = ? and TIPE = 0"), {lpu});
    if (own.next() && own.value(0).toInt() == 0) {
        QSqlQuery name = sql::run(dm.database(), QStringLiteral("select SHORTNAME from LPU_ALL where LPU = ?"), {lpu});
        if (name.next())
            out << name.value(0).toString();
    }
    return out;
}

// ---- doctor page ------------------------------------------------------------------------

void saveDoctor(TDM& dm)
{
    try {
        // The post runs inside a TDM work unit; a DataError leaves the doctor row in edit.
        dm.work([&dm] {
            Dataset& doctor = dm.sets.doctor;
            if (doctor.isEditing())
                doctor.post();
        });
    } catch (const DataError&) {
        // the row the database refused stays in the page for mending
    }
}

void cancelDoctor(TDM& dm)
{
    if (dm.sets.doctor.isEditing())
        dm.sets.doctor.cancel();
}

// ---- name pages -------------------------------------------------------------------------

NameKind nameKindOfMode(SelectionMode mode)
{
    // Every mode except Patronymic, name modes and unrelated ones alike, maps to the first-name
    // table.
    return mode == SelectionMode::Patronymic ? NameKind::Patronymic : NameKind::FirstName;
}

namespace {
Dataset& nameTable(TDM& dm, NameKind kind) { return kind == NameKind::Patronymic ? dm.sets.lastn : dm.sets.firstn; }
QString nameField(NameKind kind)
{
    return kind == NameKind::Patronymic ? QStringLiteral("LASTNAME") : QStringLiteral("FIRSTNAME");
}
}  // namespace

void prepareName(TDM& dm, NameKind kind)
{
    Dataset& t = nameTable(dm, kind);
    // Opens the table and starts a new row for the page to fill; confirmName posts that row and
    // cancelName drops it.
    t.open();
    t.append();
}

bool confirmName(TDM& dm, UserDialogs& dialogs, NameKind kind, const QString& name, const QString& sex)
{
    const QString sql = kind == NameKind::Patronymic
                            ? QStringLiteral("select count(*) from LASTN where LASTNAME = ?")
                            : QStringLiteral("select count(*) from FIRSTN where FIRSTNAME = ?");
    // Matches on the exact name alone, whatever the sex; a duplicate is warned about, and the row
    // in edit stays as it is.
    QSqlQuery q = sql::run(dm.database(), sql, {name});
    if (q.next() && q.value(0).toInt() > 0) {
        dialogs.message(QString::fromUtf8(kind == NameKind::Patronymic ? lpusel::kPatronymicExists
                                                                        : lpusel::kFirstNameExists),
                        MessageKind::Warning);
        return false;
    }
    Dataset& t = nameTable(dm, kind);
    // From the case card this is a part of the card's work, made permanent
    // by its OK; elsewhere a unit of its own.
    dm.work([&] {
        // A row is appended when the one from prepareName is no longer in edit.
        if (!t.isEditing())
            t.append();
        t.setValue(nameField(kind), name);
        t.setValue(QStringLiteral("SEX"), sex);
        t.post();
    });
    // Reopening refreshes the table so the new name can be located and left current for the
    // caller.
    t.close();
    t.open();
    t.locate(nameField(kind), name);
    return true;
}

void cancelName(TDM& dm, NameKind kind)
{
    Dataset& t = nameTable(dm, kind);
    if (t.isEditing())
        t.cancel();
}

}  // namespace taven
