/*
 * Edits one oncology treatment service of the movement: a ZNO_LECHENIE row under the movement's
 * ONK_SL_LIST id, together with the drug injections stored under it in ZNO_LEK_PR. The constructor
 * either loads the service's kind and ticks from its row or draws a fresh id, so injections can be
 * added before the service row exists. save then inserts or updates the row, and dropUnsaved
 * removes the injections of a service that was never saved. The treatment namespace holds the
 * choice lists, the controls each kind shows and the limits on the measures. Every write runs
 * inside m_dm.part.
 */
#include "card/Treatment.h"

#include "card/Oncology.h"
#include "data/DM.h"
#include "data/DataError.h"
#include "data/Dataset.h"
#include "data/Sql.h"
#include "platform/UserDialogs.h"

namespace taven {

namespace {

QString l(const char* s) { return QString::fromLatin1(s); }
QString u(const char* s) { return QString::fromUtf8(s); }

// Ticks stand for 1-based codes: {false, true, false, true} gives 4, the last ticked code, and no
// tick gives 0. save stores this value.
template <std::size_t N>
int highest(const std::array<bool, N>& ticks)
{
    for (int i = int(N) - 1; i >= 0; --i)
        if (ticks[i])
            return i + 1;
    return 0;
}

// Codes outside 1..N, such as the 0 an empty column gives, tick nothing.
template <std::size_t N>
void tick(std::array<bool, N>& ticks, int code)
{
    if (code >= 1 && code <= int(N))
        ticks[code - 1] = true;
}

// A null value that still carries the integer type.
QVariant nullInt() { return QVariant(QMetaType(QMetaType::Int)); }

// Digits as an integer; empty is null.
QVariant intOrNull(const QString& text)
{
    const QString t = text.trimmed();
    return t.isEmpty() ? nullInt() : QVariant(t.toInt());
}

// "2,5" and "2.5" both give 2.5; text that is not a number gives 0.
double number(const QString& text)
{
    return QString(text).trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble();
}

}  // namespace

namespace treatment {

// The codes 1 to 6 are the service kinds that shownFor and save switch on.
std::span<const Choice> kinds()
{
    static constexpr Choice c[] = {{1, "1. Хирургическое лечение"},
                                   {2, "2. Лекарственная противоопухолевая терапия"},
                                   {3, "3. Лучевая терапия (тип лучевой терапии)"},
                                   {4, "4. Химиолучевая терапия (тип лучевой терапии)"},
                                   {5, "5. Неспецифическое лечение "},
                                   {6, "6. Диагностика"}};
    return c;
}

// A code is the 1-based position that tick and highest use, so the entries must stay in code
// order.
std::span<const Choice> surgeryTypes()
{
    static constexpr Choice c[] = {
        {1, " 1 - Первичной опухоли, в том числе с удалением регионарных лимфатических узлов"},
        {2, "2 - Метастазов"},
        {3, "3 - Симптоматическое, реконструктивно-пластическое, хирургическая овариальная суперссия, прочее"},
        {4, "4 - Выполнено хирургическое стадирование (может указываться при раке яичника вместо \"1\")"},
        {5, "5 - Регионарных лимфатических узлов без первичной опухоли "},
        {6, "6 - Криохирургия/криотерапия, лазерная деструкция, фотодинамическая терапия"}};
    return c;
}

std::span<const Choice> lines()
{
    static constexpr Choice c[] = {{1, "1 - Первая линия"},
                                   {2, "2 - Вторая линия"},
                                   {3, "3 - Третья линия"},
                                   {4, "4 - Линия после третьей"},
                                   {5, "5 - Неоадъювантная"},
                                   {6, "6 - Адъювантная"},
                                   {7, "7 - Периоперационная (до хирургического лечения)"},
                                   {8, "8 - Периоперационная (после хирургического лечения)"}};
    return c;
}

std::span<const Choice> cycles()
{
    static constexpr Choice c[] = {{1, "1 - Первый цикл линии"},
                                   {2, "2 - Последующие циклы линии (кроме последнего)"},
                                   {3, "3 - Последний цикл линии (лечение прервано)"},
                                   {4, "4 - Последний цикл линии (лечение завершено)"}};
    return c;
}

std::span<const Choice> radioTypes()
{
    static constexpr Choice c[] = {
        {1, "1 - Первичной опухоли/ ложа опухоли  "}, {2, "2 - Метастазов"}, {3, "Симптоматическая"}};
    return c;
}

std::span<const Choice> chemoRadioTypes()
{
    static constexpr Choice c[] = {{1, "1 - Лучевая терапия первичной опухоли / ложа опухоли"},
                                   {2, "2 - Лучевая терапия метастазов"},
                                   {3, "Симптоматическая лучевая терапия "}};
    return c;
}

// Kind 6 and any unknown kind show nothing. An infection diagnosis shows the measures whatever the
// kind, even when no kind is chosen.
Shown shownFor(int kind, bool infection)
{
    Shown s;
    switch (kind) {
    case 1:
        s.surgery = true;
        break;
    case 2:
        s.lines = s.cycles = s.prophylaxis = s.measures = true;
        break;
    case 3:
        s.radio = s.fractions = s.measures = true;
        break;
    case 4:
        s.chemoRadio = s.prophylaxis = s.fractions = s.measures = true;
        break;
    case 5:
        s.measures = true;
        break;
    default:
        break;
    }
    if (infection)
        s.measures = true;
    return s;
}

// Each box counts only when it parses: a weight above 300, a height above 230 or an area above 3
// is too large. Height is read as an integer, so "175.5" is ignored, and a comma decimal such as
// "1,9" does not parse either.
bool tooLarge(const QString& weight, const QString& height, const QString& area)
{
    bool ok = false;
    if (const double w = weight.toDouble(&ok); ok && w > 300)
        return true;
    if (const int h = height.toInt(&ok); ok && h > 230)
        return true;
    if (const double a = area.toDouble(&ok); ok && a > 3)
        return true;
    return false;
}

}  // namespace treatment

TreatmentEditor::TreatmentEditor(TDM& dm, Dataset& pacmov, UserDialogs& dialogs, const QString& mkb,
                                 std::optional<int> treatmentId)
    : m_dm(dm), m_pacmov(pacmov), m_dialogs(dialogs), m_infection(onco::infectionDiagnosis(mkb)),
      m_editing(treatmentId.has_value())
{
    m_listId = sql::keyOf(m_pacmov.value(l("ONK_SL_LIST")));
    // A new service draws its id here, so injections added before saving attach to it.
    if (!m_editing) {
        m_serviceId = nextServiceId();
        return;
    }
    m_serviceId = *treatmentId;
    // The row is looked up by list and id. When none is found the service stays blank but the
    // editor still counts as editing, so save will run an update.
    QSqlQuery q = sql::run(m_dm.database(),
                           l("select first 1 TIP_USL, HIR_TIP, LEK_TIP_L, LEK_TIP_V, LUCH_TIP, PPTR, K_FR, WEI, HEI,"
                             " BSA from ZNO_LECHENIE where ID_POLY = ? and ID = ?"),
                           {m_listId, m_serviceId});
    if (!q.next())
        return;
    treatment::Service& s = m_service;
    const int kind = sql::intOf(q.value(0));
    // each kind found replaces the one before
    if (const int h = sql::intOf(q.value(1)); h != 0) {
        s.kind = 1;
        tick(s.surgery, h);
    }
    if (const int line = sql::intOf(q.value(2)); line != 0) {
        s.kind = 2;
        tick(s.lines, line);
        tick(s.cycles, sql::intOf(q.value(3)));
    }
    if (kind == 3 || kind == 4) {
        s.kind = kind;
        tick(kind == 3 ? s.radio : s.chemoRadio, sql::intOf(q.value(4)));
    }
    if (kind == 5 || kind == 6)
        s.kind = kind;
    // Only PPTR 1 counts as prophylaxis.
    s.prophylaxis = sql::intOf(q.value(5)) == 1;
    s.fractions = sql::textOf(q.value(6));
    s.weight = sql::textOf(q.value(7));
    s.height = sql::textOf(q.value(8));
    s.area = sql::textOf(q.value(9));
}

// Example: a highest service id of 4 and injections stored under service 6 give 7.
int TreatmentEditor::nextServiceId() const
{
    // past the injections too: rows a cancelled service left in an older
    // database must not join the new one
    return sql::intOf(sql::scalar(m_dm.database(),
                                  l("select max(N) from (select max(ID) N from ZNO_LECHENIE where ID_POLY = ?"
                                    " union all select max(ID_ONK_USL) from ZNO_LEK_PR where ID_POLY = ?) T"),
                                  {m_listId, m_listId})) +
           1;
}

// Unticking a kind that is not the current one leaves the current kind, so the last ticked kind is
// the one that counts.
void TreatmentEditor::tickKind(int kind, bool on)
{
    if (on)
        m_service.kind = kind;
    else if (m_service.kind == kind)
        m_service.kind = 0;
}

bool TreatmentEditor::addInjection(const treatment::Injection& in)
{
    const std::optional<QDate> date = onco::typedDate(in.dateText);
    if (!date) {
        m_dialogs.message(u(treatment::kNoInjectionDate), MessageKind::Warning);
        return false;
    }
    QDate last = *date;
    // A blank end date makes a single-day injection. A typed end date must parse and must not
    // precede the start. The movement's DATE_IN and DATE_OUT must both be set, with the start on
    // or after DATE_IN and the end on or before DATE_OUT.
    if (!onco::isBlankDate(in.untilText)) {
        const std::optional<QDate> until = onco::typedDate(in.untilText);
        const QDate from = sql::dateOf(m_pacmov.value(l("DATE_IN")));
        const QDate to = sql::dateOf(m_pacmov.value(l("DATE_OUT")));
        if (!until || *date > *until || !to.isValid() || *until > to || !from.isValid() || *date < from) {
            m_dialogs.message(u(treatment::kBadPeriod), MessageKind::Warning);
            return false;
        }
        last = *until;
    }
    try {
        m_dm.part([&] {
            const QSqlDatabase db = m_dm.database();
            // Ids continue after the service's highest injection id, which is read inside the same
            // part as the inserts.
            int id = sql::intOf(sql::scalar(db, l("select max(ID) from ZNO_LEK_PR where ID_POLY = ? and ID_ONK_USL = ?"),
                                            {m_listId, m_serviceId}));
            sql::Statement insert(db, l("insert into ZNO_LEK_PR (ID_POLY, ID_ONK_USL, ID, DATE_INJ, REGNUM, CODE_SH,"
                                        " COD_MARK, ED_IZM, DOSE_INJ, METHOD_INJ, COL_INJ)"
                                        " values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
            // A blank scheme is stored as a string-typed null; the other text fields go through
            // sql::text.
            const QVariant scheme =
                in.scheme.trimmed().isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(in.scheme.trimmed());
            // Writes one row per day with both ends included: the 10th to the 12th gives three
            // rows with ids max+1 to max+3, all with the same dose and count. A count that is not
            // a whole number is stored as 0.
            for (QDate day = *date; day <= last; day = day.addDays(1))
                insert.exec({m_listId, m_serviceId, ++id, day, sql::text(in.regnum), scheme, sql::text(in.mark),
                             sql::text(in.unit), number(in.dose), sql::text(in.route), in.count.trimmed().toInt()});
        });
    } catch (const DataError& e) {
        m_dialogs.message(e.text(), MessageKind::Error);
        return false;
    }
    return true;
}

bool TreatmentEditor::deleteInjection(int id)
{
    // The question ends with the injection id, and only Ok deletes.
    const QString question = u(treatment::kDeleteInjectionQuestion) + QString::number(id) + l("?");
    if (m_dialogs.question(question, DialogButton::Ok | DialogButton::Cancel, MessageKind::Information) !=
        DialogButton::Ok)
        return false;
    // Deletes by list, service and id, so a row with the same id under another service stays.
    m_dm.part([&] {
        sql::exec(m_dm.database(), l("delete from ZNO_LEK_PR where ID_POLY = ? and ID_ONK_USL = ? and ID = ?"),
                  {m_listId, m_serviceId, id});
    });
    return true;
}

std::vector<treatment::InjectionRow> TreatmentEditor::injections() const
{
    std::vector<treatment::InjectionRow> out;
    QSqlQuery q = sql::run(m_dm.database(),
                           l("select ID, DATE_INJ, REGNUM, CODE_SH, COD_MARK, ED_IZM, METHOD_INJ, DOSE_INJ, COL_INJ"
                             " from ZNO_LEK_PR where ID_POLY = ? and ID_ONK_USL = ? order by ID"),
                           {m_listId, m_serviceId});
    // Rows come in id order, which is the order addInjection wrote them in.
    while (q.next())
        out.push_back({sql::intOf(q.value(0)), sql::dateOf(q.value(1)), sql::textOf(q.value(2)),
                       sql::textOf(q.value(3)), sql::textOf(q.value(4)), sql::textOf(q.value(5)),
                       sql::textOf(q.value(6)), q.value(7).toDouble(), sql::intOf(q.value(8))});
    return out;
}

bool TreatmentEditor::save()
{
    const treatment::Service& s = m_service;
    const char* refusal = nullptr;
    // The checks run in this order and only the first failure is shown: kind, cycle, line, then
    // fractions. With an infection diagnosis the service may be saved with kind 0.
    if (s.kind == 0 && !m_infection)
        refusal = treatment::kNoKind;
    else if (s.kind == 2 && highest(s.cycles) == 0)
        refusal = treatment::kNoCycle;
    else if (s.kind == 2 && highest(s.lines) == 0)
        refusal = treatment::kNoLine;
    else if ((s.kind == 3 || s.kind == 4) && s.fractions.trimmed().isEmpty())
        refusal = treatment::kNoFractions;
    if (refusal) {
        m_dialogs.message(u(refusal), MessageKind::Warning);
        return false;
    }

    // Only the current kind's ticks are stored; the codes of other kinds go in as 0 even when
    // their boxes are still ticked.
    const int surgery = s.kind == 1 ? highest(s.surgery) : 0;
    const int line = s.kind == 2 ? highest(s.lines) : 0;
    const int cycle = s.kind == 2 ? highest(s.cycles) : 0;
    const int radio = s.kind == 3 ? highest(s.radio) : s.kind == 4 ? highest(s.chemoRadio) : 0;
    const int nonSpecific = s.kind == 5 ? 1 : 0;
    const int pptr = s.prophylaxis ? 1 : 0;
    try {
        m_dm.part([&] {
            const QSqlDatabase db = m_dm.database();
            if (m_editing) {
                // An update writes null for blank fractions or height.
                sql::exec(db,
                          l("update ZNO_LECHENIE set TIP_USL = ?, HIR_TIP = ?, LEK_TIP_L = ?, LEK_TIP_V = ?,"
                            " LUCH_TIP = ?, NESPEC_LECH = ?, PPTR = ?, K_FR = ?, WEI = ?, HEI = ?, BSA = ?"
                            " where ID_POLY = ? and ID = ?"),
                          {s.kind, surgery, line, cycle, radio, nonSpecific, pptr, intOrNull(s.fractions),
                           sql::text(s.weight.trimmed()), intOrNull(s.height), sql::text(s.area.trimmed()), m_listId,
                           m_serviceId});
            } else {
                // the id the injections were added under
                QString weight = s.weight.trimmed(), area = s.area.trimmed();
                QVariant height = intOrNull(s.height);
                // A new kind 3 or 4 service under a list whose first returned row is also kind 3
                // or 4 takes that row's WEI, HEI and BSA instead of the typed values.
                if (s.kind == 3 || s.kind == 4) {
                    // radiotherapy keeps the measures of the movement's first such service
                    QSqlQuery first = sql::run(
                        db, l("select first 1 TIP_USL, WEI, HEI, BSA from ZNO_LECHENIE where ID_POLY = ?"), {m_listId});
                    if (first.next() && (sql::intOf(first.value(0)) == 3 || sql::intOf(first.value(0)) == 4)) {
                        weight = sql::textOf(first.value(1));
                        height = first.value(2);
                        area = sql::textOf(first.value(3));
                    }
                }
                // A diagnosis service is inserted without fractions or measures.
                if (s.kind == 6) {
                    sql::exec(db,
                              l("insert into ZNO_LECHENIE (ID_POLY, ID, TIP_USL, HIR_TIP, LEK_TIP_L, LEK_TIP_V,"
                                " LUCH_TIP, NESPEC_LECH, PPTR) values (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                              {m_listId, m_serviceId, s.kind, surgery, line, cycle, radio, nonSpecific, pptr});
                } else {
                    // Other new services store blank fields as 0: no fractions gives K_FR 0, and a
                    // missing height gives HEI 0.
                    const auto zero = [](const QString& t) { return t.isEmpty() ? l("0") : t; };
                    sql::exec(db,
                              l("insert into ZNO_LECHENIE (ID_POLY, ID, TIP_USL, HIR_TIP, LEK_TIP_L, LEK_TIP_V,"
                                " LUCH_TIP, NESPEC_LECH, PPTR, K_FR, WEI, HEI, BSA)"
                                " values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                              {m_listId, m_serviceId, s.kind, surgery, line, cycle, radio, nonSpecific, pptr,
                               zero(s.fractions.trimmed()).toInt(), zero(weight),
                               height.isNull() ? QVariant(0) : height, zero(area)});
                }
            }
            // Saving a kind 3 service removes every injection in the whole list that has an empty
            // REGNUM, not only this service's injections.
            if (s.kind == 3)
                sql::exec(db, l("delete from ZNO_LEK_PR where ID_POLY = ? and REGNUM = ''"), {m_listId});
        });
    } catch (const DataError& e) {
        m_dialogs.message(e.text(), MessageKind::Error);
        return false;
    }
    m_editing = true;  // saved: from here on the service is edited
    return true;
}

void TreatmentEditor::dropUnsaved()
{
    // Only a service that was never saved has injections to drop. After save, or when the service
    // was opened for editing, the injections belong to the stored row.
    if (m_editing)
        return;
    m_dm.part([&] {
        sql::exec(m_dm.database(), l("delete from ZNO_LEK_PR where ID_POLY = ? and ID_ONK_USL = ?"),
                  {m_listId, m_serviceId});
    });
}

}  // namespace taven
