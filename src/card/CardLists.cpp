/*
 * Supports the movement grid of a case card and the operation and diagnosis lists of the current
 * movement. Free helpers fix the Enter order, the picker for each column and the comparison of row
 * snapshots. MovementList adds and removes rows of the pacmov dataset; a removal also clears the
 * list rows that only that movement references. MovementListsPage edits the MKB_LIST and OPERLIST
 * rows keyed by the current movement's list ids. It shares one process-wide OperContext with
 * whatever edits operations.
 */
#include "card/CardLists.h"
#include "card/CardRules.h"
#include "data/Sql.h"

#include "data/Connection.h"
#include "data/DM.h"
#include "data/DataError.h"
#include "data/Dataset.h"
#include "platform/UserDialogs.h"

#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>

namespace taven {

namespace {

QString l(const char* s) { return QString::fromLatin1(s); }

// A null key reads as 0, which every caller below treats as "no list".
qint64 key(const QVariant& v) { return v.isNull() ? 0 : v.toLongLong(); }

// Calls edit only when the row is not already being edited, so a pending edit keeps its state.
void editMovement(Dataset& pacmov)
{
    if (!pacmov.isEditing())
        pacmov.edit();
}

}  // namespace

namespace cardlists {

// Matches case-insensitively and returns the next name in the fixed order, for example "date_in"
// gives "DATE_OUT". PRVS, the last name, and any unknown field return themselves.
QString nextEnterField(const QString& field)
{
    // the profile moves on too, so that the next entry does not overwrite it
    static const char* const order[] = {"PROF", "MESL", "DATE_IN", "DATE_OUT", "MKB", "UKMP", "DR_CODE", "PROFIL", "PRVS"};
    constexpr int n = int(std::size(order));
    for (int i = 0; i + 1 < n; ++i)
        if (field.compare(l(order[i]), Qt::CaseInsensitive) == 0)
            return l(order[i + 1]);
    return field;
}

// A column with no entry here has no picker (nullopt). The case-insensitive match lets "otdelenie"
// also match "OTDELENIE".
std::optional<SpravMode> pickerMode(const QString& field)
{
    using M = SpravMode;
    static const struct {
        const char* field;
        SpravMode mode;
    } modes[] = {{"PROF", M::Profiles},         {"MESL", M::Mes},
                 {"MKB", M::Mkb},               {"DR_CODE", M::Doctors},
                 {"VID_HMP", M::VmpKinds},      {"METOD_HMP", M::VmpMethodPicker},
                 {"SH", M::Schemes},            {"otdelenie", M::DepartmentKinds},
                 {"C_ZAB", M::DiseaseNature},   {"PROFIL", M::FederalProfiles},
                 {"PRVS", M::FederalSpecialties}};
    for (const auto& m : modes)
        if (field.compare(l(m.field), Qt::CaseInsensitive) == 0)
            return m.mode;
    return std::nullopt;
}

// Only setting 0 makes the Delete key remove the movement.
bool deleteKeyDeletesMovement(int delSetting) { return delSetting == 0; }

// Returns an empty list for a closed dataset or a row out of range; otherwise one value per field,
// in field order.
QVariantList rowValues(const Dataset& ds, int row)
{
    QVariantList out;
    if (!ds.isActive() || row < 0 || row >= ds.recordCount())
        return out;
    for (int c = 0; c < ds.fieldCount(); ++c)
        out << ds.valueAt(row, c);
    return out;
}

// Two nulls are equal; a null and a non-null differ. Two non-nulls are equal when they match as
// variants or as text, so int 5 equals "5". Lists of different lengths always differ.
bool sameValues(const QVariantList& a, const QVariantList& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const QVariant& x = a[i];
        const QVariant& y = b[i];
        if (x.isNull() || y.isNull()) {
            if (x.isNull() != y.isNull())
                return false;
        } else if (x != y && x.toString() != y.toString()) {
            return false;
        }
    }
    return true;
}

}  // namespace cardlists

// ---- movements ------------------------------------------------------------------------

MovementList::MovementList(TDM& dm, Dataset& pacmov, UserDialogs& dialogs)
    : m_dm(dm), m_pacmov(pacmov), m_dialogs(dialogs)
{
}

// A pending edit is posted and the dataset reopened before the append, so the new row follows the
// refreshed rows. ID and ONK_SL_LIST come from generators. The snapshot taken afterwards lets
// dropUntouchedNewRow tell whether the user changed anything.
bool MovementList::addMovement()
{
    try {
        if (m_pacmov.isEditing()) {
            m_pacmov.post();
            m_pacmov.close();
            m_pacmov.open();
        }
        if (!m_pacmov.isEmpty())
            m_pacmov.last();
        m_pacmov.append();
        m_pacmov.setValue(l("ID"), m_dm.nextGeneratorValue(l("GEN_ID_PACMOV")));
        m_pacmov.setValue(l("ONK_SL_LIST"), m_dm.nextGeneratorValue(l("GEN_ONK")));
        m_appended = cardlists::rowValues(m_pacmov, m_pacmov.recNo());
        return true;
    } catch (const DataError& e) {
        // The failure may come from the post, before any append, so the cancel applies only while
        // an insert is pending.
        if (m_pacmov.isActive() && m_pacmov.state() == DatasetState::Insert)
            m_pacmov.cancel();
        // what was posted before stays; the message says what failed
        m_dialogs.message(failedWriteMessage(QString::fromUtf8(cardlists::kMovementIncomplete), e),
                          MessageKind::Warning);
        return false;
    } catch (const SilentAbort&) {
        if (m_pacmov.isActive() && m_pacmov.state() == DatasetState::Insert)
            m_pacmov.cancel();
        m_dialogs.message(QString::fromUtf8(cardlists::kMovementIncomplete), MessageKind::Warning);
        return false;
    }
}

// Cancels the appended row only while it is still being inserted and its values equal the
// snapshot. Clearing the snapshot keeps a later call from matching again.
bool MovementList::dropUntouchedNewRow()
{
    if (!m_pacmov.isActive() || m_pacmov.state() != DatasetState::Insert || m_appended.isEmpty() ||
        !cardlists::sameValues(m_appended, cardlists::rowValues(m_pacmov, m_pacmov.recNo())))
        return false;
    m_pacmov.cancel();
    m_appended.clear();
    return true;
}

void MovementList::deleteChildRows()
{
    // A null PK is replaced by -1, because "PK <> null" matches no row in SQL and would make every
    // shared list look owned.
    const QVariant pk = m_pacmov.value(l("PK"));
    // a list key another movement still points to stays
    auto own = [&](const char* column) -> std::optional<qint64> {
        const qint64 id = key(m_pacmov.value(l(column)));
        if (id == 0)
            return std::nullopt;
        QSqlQuery q = sql::run(m_dm.database(),
                           QStringLiteral("select first 1 1 from PACMOV where %1 = ? and PK <> ?").arg(l(column)),
                           {id, pk.isNull() ? QVariant(-1) : pk});
        if (q.next())
            return std::nullopt;
        return id;
    };
    // Operation list rows are keyed by ID in all four tables.
    if (const auto id = own("OPER_LIST_ID"))
        for (const char* table : {"MED_DEV", "OPER_USL", "MR_USL_N", "OPERLIST"})
            sql::exec(m_dm.database(), QStringLiteral("delete from %1 where ID = ?").arg(l(table)), {*id});
    if (const auto id = own("MKB_LIST_ID"))
        sql::exec(m_dm.database(), l("delete from MKB_LIST where ID = ?"), {*id});
    if (const auto id = own("ONK_SL_LIST")) {
        // the older oncology lists keep the key as text
        for (const char* table : {"DIAG_RSLT_MOV", "DIAG_CODE_MOV", "PROT_MOV", "CONS_MOV"})
            sql::exec(m_dm.database(), QStringLiteral("delete from %1 where ID_POLY = ?").arg(l(table)), {QString::number(*id)});
        // The newer oncology tables keep the key as a number.
        for (const char* table : {"ZNO_PODOZRENIE", "ZNO_LEK_PR", "ZNO_LECHENIE"})
            sql::exec(m_dm.database(), QStringLiteral("delete from %1 where ID_POLY = ?").arg(l(table)), {*id});
        // The ONK_SL row itself goes last.
        sql::exec(m_dm.database(), l("delete from ONK_SL where ID = ?"), {*id});
    }
}

// Returns false when there is nothing to delete (closed, or empty with no insert pending) or the
// user does not answer Yes.
bool MovementList::deleteMovement()
{
    if (!m_pacmov.isActive() || (m_pacmov.isEmpty() && m_pacmov.state() != DatasetState::Insert))
        return false;
    if (m_dialogs.question(QString::fromUtf8(cardlists::kDeleteMovementQuestion),
                           DialogButton::Yes | DialogButton::No) != DialogButton::Yes)
        return false;
    // The child rows and the movement are removed under one savepoint, so a DataError undoes both
    // together. deleteChildRows runs first because it reads the list keys from the current row.
    SavepointGuard guard(m_dm.connection(), l("DEL_MOVEMENT"));
    try {
        deleteChildRows();
        m_pacmov.remove();
        guard.release();
        return true;
    } catch (const DataError& e) {
        guard.rollback();
        m_dialogs.message(e.text(), MessageKind::Error);
        return false;
    }
}

// A blank code is ignored. A METOD_HMP pick also writes the group and model that came with it.
void MovementList::applyPick(const QString& field, const QString& code, const QString& vmpGroup,
                             const QString& vmpModel)
{
    if (code.trimmed().isEmpty())
        return;
    editMovement(m_pacmov);
    m_pacmov.setValue(field, code);
    if (field.compare(l("METOD_HMP"), Qt::CaseInsensitive) == 0) {
        m_pacmov.setValue(l("HGR"), vmpGroup);
        m_pacmov.setValue(l("IDMODP"), vmpModel);
    }
}

// ---- list page ------------------------------------------------------------------------

OperContext& operContext()
{
    // A function-local static: one context for the whole process, created on the first call.
    static OperContext context;
    return context;
}

MovementListsPage::MovementListsPage(TDM& dm, Dataset& pacmov, UserDialogs& dialogs)
    : m_dm(dm), m_pacmov(pacmov), m_dialogs(dialogs)
{
}

QVariant MovementListsPage::listId(Kind kind) const
{
    return key(m_pacmov.value(kind == Kind::Operations ? l("OPER_LIST_ID") : l("MKB_LIST_ID")));
}

// Clears the edit mode and sets number "0". Returns placeholder text, "0" for profile and
// specialty, and the movement's admission date.
OperEditorStart MovementListsPage::prepareNewOperation()
{
    OperContext& c = operContext();
    c.OperEditMode.clear();
    c.OperNpp = l("0");
    c.OperListId = QString::number(key(m_pacmov.value(l("OPER_LIST_ID"))));
    return {QString::fromUtf8(cardlists::kEnterNomenclature), l("0"), l("0"),
            m_pacmov.value(l("DATE_IN")).toDate()};
}

OperEditorStart MovementListsPage::prepareEditOperation(const QVariant& nomk, const QVariant& profil,
                                                        const QVariant& prvs, const QVariant& npp,
                                                        const QVariant& dataOper)
{
    OperContext& c = operContext();
    c.OperEditMode = l("UPDATE");
    c.OperNpp = npp.toString();
    c.OperListId = QString::number(key(m_pacmov.value(l("OPER_LIST_ID"))));
    // A missing operation date falls back to the movement's admission date.
    QDate date = dataOper.toDate();
    if (!date.isValid())
        date = m_pacmov.value(l("DATE_IN")).toDate();
    return {nomk.toString(), profil.toString(), prvs.toString(), date};
}

qint64 MovementListsPage::newDiagnosisListId()
{
    // The greatest stored id plus one, taken through the imports' generator:
    // one step moves it onto that id (or one past, when an import or another
    // clerk has drawn beyond it), so the id is ours alone and no later draw
    // hands it out again.
    QSqlQuery q = sql::run(m_dm.database(),
                           l("select (select max(ID) from MKB_LIST), gen_id(GEN_MKB_LIST, 0) from RDB$DATABASE"), {});
    // No row from the query is a DataError.
    if (!q.next())
        throw DataError(QStringLiteral("Генератор GEN_MKB_LIST не дал значения"));
    // For example, max(ID) 41 gives next 42; with the generator at 38 the step is 4, at 50 it is
    // 1. An empty table gives next 1.
    const qint64 next = q.value(0).isNull() ? 1 : q.value(0).toLongLong() + 1;
    const qint64 drawn = q.value(1).toLongLong();
    return m_dm.nextGeneratorValue(l("GEN_MKB_LIST"), int(std::max<qint64>(1, next - drawn)));
}

// Rejects a blank code. Otherwise it puts the movement in edit and assigns a new list id when
// there is none, before the duplicate check. A duplicate code warns and returns false. The
// MKB_LIST row is inserted at once, while the movement row stays unposted.
bool MovementListsPage::AddMkbToList(const QString& picked)
{
    const QString code = picked.trimmed();
    if (code.isEmpty())
        return false;
    try {
        editMovement(m_pacmov);
        qint64 id = key(m_pacmov.value(l("MKB_LIST_ID")));
        if (id == 0) {
            id = newDiagnosisListId();
            m_pacmov.setValue(l("MKB_LIST_ID"), id);
        }
        QSqlQuery dup = sql::run(m_dm.database(), l("select first 1 1 from MKB_LIST where ID = ? and MKB = ?"), {id, code});
        if (dup.next()) {
            m_dialogs.message(QString::fromUtf8(cardlists::kDuplicateRow), MessageKind::Warning);
            return false;
        }
        sql::exec(m_dm.database(), l("insert into MKB_LIST (ID, MKB) values (?, ?)"), {id, code});
        return true;
    } catch (const DataError& e) {
        m_dialogs.message(e.text(), MessageKind::Error);
        return false;
    }
}

// Stores the number in the shared context even when nothing is deleted. A null number becomes "0",
// and "0" or a missing list deletes nothing.
void MovementListsPage::delOperFromList(const QVariant& nppOper)
{
    OperContext& c = operContext();
    c.OperNpp = nppOper.isNull() ? l("0") : nppOper.toString();
    const qint64 id = key(m_pacmov.value(l("OPER_LIST_ID")));
    if (id == 0 || c.OperNpp == l("0"))
        return;
    sql::exec(m_dm.database(), l("delete from OPERLIST where ID = ? and NPP_OPER = ?"), {id, nppOper});
}

// A blank code or a missing list does nothing.
void MovementListsPage::DelMkbFromList(const QString& mkb)
{
    const qint64 id = key(m_pacmov.value(l("MKB_LIST_ID")));
    if (mkb.isEmpty() || id == 0)
        return;
    sql::exec(m_dm.database(), l("delete from MKB_LIST where ID = ? and MKB = ?"), {id, mkb});
    QSqlQuery left = sql::run(m_dm.database(), l("select first 1 1 from MKB_LIST where ID = ?"), {id});
    // When the last code is gone, MKB_LIST_ID is reset to 0, so the movement no longer points at
    // an empty list.
    if (!left.next()) {
        editMovement(m_pacmov);
        m_pacmov.setValue(l("MKB_LIST_ID"), 0);
    }
}

}  // namespace taven
