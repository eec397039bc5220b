/*
 * Edits one operation record of a movement, a row of OPERLIST keyed by the oper list id and
 * NPP_OPER, along with its child rows of devices (MED_DEV), workers (MR_USL_N) and services
 * (OPER_USL). The operrecord helpers supply date arithmetic, the SQL and captions of the child
 * grids, and the pick lists with their queries. OperRecordEditor keeps both keys and the edit mode
 * in the shared operContext(). ensureKeys fills them, childListsShown and openChildList read them,
 * and the add and delete calls bind them to every child row. save runs ensureKeys before any
 * check, so it can put ids into the movement row even when it then refuses.
 */
#include "card/OperRecord.h"
#include "card/CardRules.h"

#include "card/CardLists.h"
#include "data/DM.h"
#include "data/DataError.h"
#include "data/Dataset.h"
#include "data/Sql.h"
#include "platform/UserDialogs.h"

#include <QSqlError>
#include <QSqlQuery>

namespace taven {

namespace {

QString l(const char* s) { return QString::fromLatin1(s); }

}  // namespace

namespace operrecord {

// Moves the date to another month of the same year and clamps the day to that month's length, so
// 31.01.2023 with month 2 gives 28.02.2023. An invalid date, or a month outside 1..12, comes back
// unchanged.
QDate withMonth(const QDate& date, int month)
{
    if (!date.isValid() || month < 1 || month > 12)
        return date;
    const int last = QDate(date.year(), month, 1).daysInMonth();
    return QDate(date.year(), month, std::min(date.day(), last));
}

// Keeps the day and month and clamps the day for the new year, so 29.02.2024 with year 2023 gives
// 28.02.2023. An invalid date comes back unchanged.
QDate withYear(const QDate& date, int year)
{
    if (!date.isValid())
        return date;
    const int last = QDate(year, date.month(), 1).daysInMonth();
    return QDate(year, date.month(), std::min(date.day(), last));
}

// When the trimmed MES equals kMesServices, the first flag is set and the other two are cleared;
// for any other MES, including an empty one, it is the other way round.
AddButtons addButtonsFor(const QString& mes)
{
    const bool services = mes.trimmed() == l(kMesServices);
    return {services, !services, !services};
}

// Every query binds :id and :npp_oper and sorts by NPP. Services drops out of the switch to the
// final return, so each enum value has a result without a default label.
QString childSql(ChildList list)
{
    switch (list) {
    case ChildList::Devices:
        return l("select NPP, DATE_MED, CODE_MEDDEV, NUMBER_SER from MED_DEV"
                 " where ID = :id and NPP_OPER = :npp_oper order by NPP");
    case ChildList::Workers:
        return l("select NPP, MR_N, PRVS, CODE_MD from MR_USL_N"
                 " where ID = :id and NPP_OPER = :npp_oper order by NPP");
    case ChildList::Services:
        break;
    }
    return l("select NPP, DATE_USL, CODE_USL from OPER_USL where ID = :id and NPP_OPER = :npp_oper order by NPP");
}

// The static arrays outlive every call, so the returned span stays valid. NPP is not listed here
// because openChildList hides it.
std::span<const ChildColumn> childColumns(ChildList list)
{
    static const ChildColumn devices[] = {
        {"DATE_MED", "Дата"}, {"CODE_MEDDEV", "Код изделия"}, {"NUMBER_SER", "Серийный номер"}};
    static const ChildColumn workers[] = {
        {"MR_N", "НПП"}, {"PRVS", "Специальность"}, {"CODE_MD", "Код медицинского работника"}};
    static const ChildColumn services[] = {{"DATE_USL", "Дата"}, {"CODE_USL", "Услуга"}};
    switch (list) {
    case ChildList::Devices:
        return devices;
    case ChildList::Workers:
        return workers;
    case ChildList::Services:
        break;
    }
    return services;
}

// Returns the title, the SQL, the bound parameters, the value field and the name field. Profiles
// are filtered to those in force on the fixed day 01.01.2022, and the MES list has no name field.
PlainList plainList(ListPicker picker)
{
    const auto u = [](const char* s) { return QString::fromUtf8(s); };
    switch (picker) {
    case ListPicker::Profile:
        return {u("Профили МП"),
                l("select ID_PROFMP as ID, PROFMP_NAME as PROFIL from V002_PROFMP"
                  " where (DATE_BEGIN is null or DATE_BEGIN <= :day) and (DATE_END is null or DATE_END >= :day)"
                  " order by ID_PROFMP"),
                {{l("day"), QDate(2022, 1, 1)}}, l("ID"), l("PROFIL")};
    case ListPicker::Specialty:
        return {u("Специальность"), l("select distinct COD_SPEC as CODE, SPEC_NAME as SPEC from V021_SPEC"), {},
                l("CODE"), l("SPEC")};
    case ListPicker::MesNomenclature:
        // the MES tariff table carries no names
        return {u("МЭС"), l("select distinct MES as ID from MES_DPL"), {}, l("ID"), {}};
    case ListPicker::Service:
        return {u("Номенклатуры"), l("select distinct ID, NAME from SPR_NOMK_ALL"), {}, l("ID"), l("NAME")};
    case ListPicker::InjectionUnit:
        return {u("Единица измерения"), l("select distinct ID, NAME from SPR_ED_IZM"), {}, l("ID"), l("NAME")};
    case ListPicker::InjectionRoute:
        return {u("Путь введения ЛП"), l("select distinct ID, NAME from SPR_METHOD_INJ"), {}, l("ID"), l("NAME")};
    case ListPicker::Device:
        break;
    }
    // distinct rows in the table's own order
    return {u("Код вида медицинского изделия"),
            l("select ID as CODE, NAME as SPEC from SPR_CODE_MEDDEV group by ID, NAME order by min(FORDER), ID"), {},
            l("CODE"), l("SPEC")};
}

// Closes the dataset before swapping its SQL and binding the list's parameters, then reopens it.
void openPlainList(Dataset& rows, const PlainList& list)
{
    rows.close();
    rows.setSql(list.sql);
    for (auto it = list.params.cbegin(); it != list.params.cend(); ++it)
        rows.setParam(it.key(), it.value());
    rows.open();
}

// Yields nothing when the pick was cancelled, when the dataset is closed or empty, or when the
// value field is blank after trimming. The name is trimmed, and it is an empty QString for lists
// without a name field, such as the MES list.
std::optional<Picked> pickedFromList(const Dataset& rows, const PlainList& list, bool chosen)
{
    if (!chosen || !rows.isActive() || rows.isEmpty())
        return std::nullopt;
    const std::optional<QString> code = takenCode(chosen, rows.value(list.valueField).toString());
    if (!code)
        return std::nullopt;
    return Picked{*code, list.nameField.isEmpty() ? QString() : rows.value(list.nameField).toString().trimmed()};
}

QString notAnInteger(const QString& text) { return QStringLiteral("'%1' is not a valid integer value").arg(text); }

// A blank or all-space text gives a null Int QVariant, " 12 " gives 12, and "1a" throws DataError
// with the notAnInteger message.
QVariant integerValue(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return QVariant(QMetaType(QMetaType::Int));
    bool ok = false;
    const int value = t.toInt(&ok);
    if (!ok)
        throw DataError(notAnInteger(t));
    return value;
}

std::optional<QString> takenCode(bool chosen, const QString& code)
{
    const QString trimmed = code.trimmed();
    if (!chosen || trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

}  // namespace operrecord

OperRecordEditor::OperRecordEditor(TDM& dm, Dataset& pacmov, UserDialogs& dialogs)
    : m_dm(dm), m_pacmov(pacmov), m_dialogs(dialogs)
{
}

// A null or zero OPER_LIST_ID on the movement gets a new GEN_OPER_LIST value, which is written
// into the row after putting it into edit mode. A blank or "0" OperNpp draws from the same
// generator, so the two keys end up as different numbers. OperListId always mirrors the movement's
// id afterwards.
void OperRecordEditor::ensureKeys()
{
    OperContext& c = operContext();
    const QVariant current = m_pacmov.value(l("OPER_LIST_ID"));
    qint64 id = current.isNull() ? 0 : current.toLongLong();
    if (id == 0) {
        id = m_dm.nextGeneratorValue(l("GEN_OPER_LIST"));
        if (!m_pacmov.isEditing())
            m_pacmov.edit();
        m_pacmov.setValue(l("OPER_LIST_ID"), id);
    }
    c.OperListId = QString::number(id);
    if (c.OperNpp.trimmed().isEmpty() || c.OperNpp.trimmed() == l("0"))
        c.OperNpp = QString::number(m_dm.nextGeneratorValue(l("GEN_OPER_LIST")));
}

// Only a profile of exactly "0" blocks the specialty pick. A blank profile passes here and is
// caught by save.
bool OperRecordEditor::specialtyPickAllowed()
{
    if (profile.trimmed() == l("0")) {
        m_dialogs.message(QString::fromUtf8(operrecord::kNoProfile), MessageKind::Warning);
        return false;
    }
    return true;
}

QString OperRecordEditor::movementMes() const { return m_pacmov.value(l("MESL")).toString().trimmed(); }

bool OperRecordEditor::nomenclatureFromMesList() const { return movementMes() == l(operrecord::kMesServices); }

operrecord::AddButtons OperRecordEditor::addButtons() const { return operrecord::addButtonsFor(movementMes()); }

// The movement's DATE_OUT is used when it is set; otherwise the operation's own date is used.
QDate OperRecordEditor::nomenclatureDate() const
{
    const QDate out = m_pacmov.value(l("DATE_OUT")).toDate();
    return out.isValid() ? out : date;
}

// Both keys are non-blank once ensureKeys has run.
bool OperRecordEditor::childListsShown() const
{
    const OperContext& c = operContext();
    return !c.OperListId.trimmed().isEmpty() && !c.OperNpp.trimmed().isEmpty();
}

// The SQL is set only when it differs. With blank keys the dataset is left closed after receiving
// the new SQL. Otherwise it binds the keys, hides NPP and applies the captions on each open.
void OperRecordEditor::openChildList(operrecord::ChildList list, Dataset& rows) const
{
    rows.close();
    const QString sql = operrecord::childSql(list);
    if (rows.sql() != sql)
        rows.setSql(sql);
    if (!childListsShown())
        return;
    const OperContext& c = operContext();
    rows.setParam(l("id"), c.OperListId.trimmed().toLongLong());
    rows.setParam(l("npp_oper"), c.OperNpp.trimmed().toLongLong());
    rows.setFieldVisible(l("NPP"), false);
    for (const operrecord::ChildColumn& column : operrecord::childColumns(list))
        rows.setFieldCaption(l(column.field), QString::fromUtf8(column.title));
    rows.open();
}

// NPP comes from GEN_OPER_LIST, the same generator as the keys, not from a per-list counter. The
// keys are read from operContext, so they should already be filled, as childListsShown requires.
void OperRecordEditor::addDevice(const QDate& installed, const QVariant& code, const QString& serial)
{
    const OperContext& c = operContext();
    sql::exec(m_dm.database(), l("insert into MED_DEV (ID, NPP_OPER, NPP, DATE_MED, CODE_MEDDEV, NUMBER_SER) values (?, ?, ?, ?, ?, ?)"),
         {c.OperListId.toLongLong(), c.OperNpp.toLongLong(), m_dm.nextGeneratorValue(l("GEN_OPER_LIST")), installed, code, serial});
}

void OperRecordEditor::addWorker(const QVariant& number, const QVariant& prvs, const QString& workerCode)
{
    const OperContext& c = operContext();
    sql::exec(m_dm.database(), l("insert into MR_USL_N (ID, NPP_OPER, NPP, MR_N, PRVS, CODE_MD) values (?, ?, ?, ?, ?, ?)"),
         {c.OperListId.toLongLong(), c.OperNpp.toLongLong(), m_dm.nextGeneratorValue(l("GEN_OPER_LIST")), number, prvs, workerCode});
}

// The code is upper-cased, matching how save stores the nomenclature.
void OperRecordEditor::addService(const QDate& day, const QString& code)
{
    const OperContext& c = operContext();
    sql::exec(m_dm.database(), l("insert into OPER_USL (ID, NPP_OPER, NPP, DATE_USL, CODE_USL) values (?, ?, ?, ?, ?)"),
         {c.OperListId.toLongLong(), c.OperNpp.toLongLong(), m_dm.nextGeneratorValue(l("GEN_OPER_LIST")), day, code.toUpper()});
}

// The table name comes from one of three fixed literals. The row is identified by the oper list
// id, NPP_OPER and its NPP.
void OperRecordEditor::deleteChild(operrecord::ChildList list, const QVariant& npp)
{
    const OperContext& c = operContext();
    const char* table = list == operrecord::ChildList::Devices   ? "MED_DEV"
                        : list == operrecord::ChildList::Workers ? "MR_USL_N"
                                                                 : "OPER_USL";
    sql::exec(m_dm.database(), QStringLiteral("delete from %1 where ID = ? and NPP_OPER = ? and NPP = ?").arg(l(table)),
         {c.OperListId.toLongLong(), c.OperNpp.toLongLong(), npp});
}

// The checks run in order: the date, then a blank profile, then a blank specialty, then whether
// both are integers. Only then is anything written. Any DataError from the writes is reported and
// the editor stays open.
OperRecordEditor::SaveResult OperRecordEditor::save()
{
    try {
        if (!m_pacmov.isEditing())
            m_pacmov.edit();
        ensureKeys();
        const QDate in = m_pacmov.value(l("DATE_IN")).toDate();
        const QDate out = m_pacmov.value(l("DATE_OUT")).toDate();
        // The date must be valid and lie inside DATE_IN..DATE_OUT wherever those are set. With
        // DATE_IN 01.03.2024 and DATE_OUT 10.03.2024, a date of 11.03.2024 is refused.
        if (!date.isValid() || (in.isValid() && in > date) || (out.isValid() && out < date)) {
            m_dialogs.message(QString::fromUtf8(operrecord::kDateOutsideMovement), MessageKind::Warning);
            return SaveResult::StayOpen;
        }
        // an empty box used to close the editor with nothing written
        if (profile.trimmed().isEmpty()) {
            m_dialogs.message(QString::fromUtf8(operrecord::kProfileMissing), MessageKind::Warning);
            return SaveResult::StayOpen;
        }
        if (specialty.trimmed().isEmpty()) {
            m_dialogs.message(QString::fromUtf8(operrecord::kSpecialtyMissing), MessageKind::Warning);
            return SaveResult::StayOpen;
        }
        bool okProfile = false, okSpecialty = false;
        const int profil = profile.trimmed().toInt(&okProfile);
        const int prvs = specialty.trimmed().toInt(&okSpecialty);
        if (!okProfile || !okSpecialty) {
            // Names the specialty only when the profile parsed, so with profile "ab" and specialty
            // "x" the message quotes "ab".
            const QString bad = okProfile ? specialty : profile;
            m_dialogs.message(operrecord::notAnInteger(bad.trimmed()), MessageKind::Error);
            return SaveResult::StayOpen;
        }
        // codes are kept in capitals, as the nomenclature writes them
        const QString code = nomenclature.toUpper();
        const OperContext& c = operContext();
        // In UPDATE mode exactly one row must change; zero rows or more than one keep the editor
        // open with an error. Any other mode inserts a new row under the current keys.
        if (c.OperEditMode == l("UPDATE")) {
            const int changed = sql::exec(
                m_dm.database(),
                l("update OPERLIST set NOMK_ID = ?, DATA_OPER = ?, PROFIL = ?, PRVS = ? where ID = ? and NPP_OPER = ?"),
                {code, date, profil, prvs, c.OperListId.toLongLong(), c.OperNpp.toLongLong()});
            if (changed != 1) {
                m_dialogs.message(QString::fromUtf8(operrecord::kOperationNotChanged), MessageKind::Error);
                return SaveResult::StayOpen;
            }
        } else {
            sql::exec(m_dm.database(),
                 l("insert into OPERLIST (ID, NOMK_ID, DATA_OPER, PROFIL, PRVS, NPP_OPER) values (?, ?, ?, ?, ?, ?)"),
                 {c.OperListId.toLongLong(), code, date, profil, prvs, c.OperNpp.toLongLong()});
        }
        return SaveResult::Saved;
    } catch (const DataError& e) {
        m_dialogs.message(failedWriteMessage(QString(), e), MessageKind::Error);
        return SaveResult::StayOpen;
    }
}

}  // namespace taven
