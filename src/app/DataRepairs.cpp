/*
 * Runs bulk corrections of stored cases as parameterised SQL against the data module's database.
 * The start-up fill first asks one query whether any case is due for a result or outcome code. It
 * opens a unit of work only for a column that has work. Each repair command asks the user through
 * UserDialogs where its menu item does, runs its statements inside dm.work, and reports or returns
 * the changed row count. The statement-file runner and the insurer update catch DataError and show
 * it as an error message instead of letting it leave the call.
 */
#include "app/DataRepairs.h"

#include "data/CaseIndexes.h"
#include "data/DM.h"
#include "data/DataError.h"
#include "data/Sql.h"
#include "platform/CodePage.h"
#include "platform/UserDialogs.h"

#include <QDateTime>
#include <QFile>
#include <QSqlQuery>

namespace taven {

namespace {

// Statements and messages are written as UTF-8 literals, and each one passes through here before
// reaching Qt or the database.
QString l(const char* s) { return QString::fromUtf8(s); }

// True only when Yes is pressed; any other answer, including closing the dialog, counts as
// declined.
bool confirmed(UserDialogs& dialogs, const char* text)
{
    return dialogs.question(l(text), DialogButton::Yes | DialogButton::No) == DialogButton::Yes;
}

// Works like confirmed, but the question is shown as a warning with its own caption; it is used by
// the commands that overwrite reference data.
bool warned(UserDialogs& dialogs, const char* text)
{
    return dialogs.question(l(text), DialogButton::Yes | DialogButton::No, MessageKind::Warning,
                            l("Предупреждение"))
           == DialogButton::Yes;
}

// One statement in one unit of work; the rows it changed.
int execUnit(TDM& dm, const char* statement, const QVariantList& values = {})
{
    // Stays 0 when the statement changes nothing; the lambda sets it inside the unit of work, so
    // it is read only after dm.work has returned.
    int changed = 0;
    dm.work([&] { changed = sql::exec(dm.database(), l(statement), values); });
    return changed;
}

// Local codes to federal ones: the first value of the mapping rows of one
// status whose local column equals the case's, or 101. The cases are found
// through the indexes of the codes still missing (data/CaseIndexes.h): a
// start with nothing to fill reads no case.
constexpr const char* ResultFill =
    "update pacient p set rezobr = coalesce((select first 1 s.v009 from spr_v009_v012 s"
    "   where (coalesce(p.insur_c, 0) in (3, 4, 5) and s.status = 1 and s.result = p.result)"
    "      or (coalesce(p.insur_c, 0) not in (3, 4, 5) and s.status = 2 and s.effect = p.effect)"
    "   order by s.v009), 101)"
    " where (%1) >= ? and coalesce(p.effect, 0) <> 6";

// Cases with effect 6 get 301 without a mapping lookup. ResultFill skips them through
// coalesce(effect, 0) <> 6, which also lets a null effect through as 0, so the two statements
// never write the same row.
constexpr const char* RefusalResultFill = "update pacient set rezobr = 301 where (%1) >= ? and effect = 6";

// The mapping status depends on two columns. Effect 6 takes status 6, matched on result. Otherwise
// insur_c 3, 4 or 5 takes status 1 matched on effect, and anything else takes status 2 matched on
// result. For example, effect 2 with insur_c 4 looks for status 1 rows with s.effect = 2; no match
// gives 101.
constexpr const char* OutcomeFill =
    "update pacient p set ishod = coalesce((select first 1 s.v012 from spr_v009_v012 s"
    "   where (coalesce(p.effect, 0) = 6 and s.status = 6 and s.result = p.result)"
    "      or (coalesce(p.effect, 0) <> 6 and coalesce(p.insur_c, 0) in (3, 4, 5)"
    "          and s.status = 1 and s.effect = p.effect)"
    "      or (coalesce(p.effect, 0) <> 6 and coalesce(p.insur_c, 0) not in (3, 4, 5)"
    "          and s.status = 2 and s.result = p.result)"
    "   order by s.v012), 101)"
    " where (%1) >= ?";

// Puts the index condition into the statement's %1; the caller binds the ? after it to
// FederalCodesFrom.
QString dueFill(const char* statement, const char* due) { return l(statement).arg(l(due)); }

// Whether any case still lacks its result code, its outcome code: one look
// through each index, so that a start with nothing to fill prepares no update
// and commits nothing (each commit is a write the disk waits for).
constexpr const char* DueCases =
    "select (select first 1 1 from pacient where (%1) >= ?),"
    " (select first 1 1 from pacient where (%2) >= ?) from rdb$database";

// The method rows of a movement's method and kind valid on the given day.
#define VMP_ROWS                                                                                            \
    " from spr_metod_hmp s where s.id = m.metod_hmp and s.vid_hmp_id = m.vid_hmp"                           \
    " and ? between s.date_begin and s.date_end"

// The macro brings one ? each of the three times it is expanded, so the caller binds
// VmpGroupValidOn three times, in order. Only movements whose method and kind still have a valid
// method row are touched. Among them, only those whose group is blank, 0, or no longer found among
// that method's rows are changed. min() picks one value when several rows are valid.
constexpr const char* VmpGroupRefresh =
    "update pacmov m set hgr = (select min(s.hgr)" VMP_ROWS "),"
    " idmodp = (select min(s.idmodp)" VMP_ROWS ")"
    " where coalesce(trim(m.vid_hmp), '') <> ''"
    " and exists (select 1" VMP_ROWS ")"
    " and (coalesce(trim(m.hgr), '') in ('', '0') or not exists (select 1 from spr_metod_hmp s"
    "      where s.id = m.metod_hmp and s.vid_hmp_id = m.vid_hmp and s.hgr = m.hgr))";
#undef VMP_ROWS

} // namespace

// Written as they stand by updateInsurerRequisites, with companyId turned into a number for the
// company key.
const InsurerRequisites FixedInsurerRequisites{
    "ООО \"Капитал МС\"", "7813171100", "ПАО Сбербанк", "40702810700000000001", "2"};

FederalCodesFill fillFederalResultCodes(TDM& dm)
{
    FederalCodesFill out;
    const QSqlDatabase db = dm.database();
    bool resultsDue = false;
    bool outcomesDue = false;
    {
        // Each subquery yields 1 when a due case exists and null otherwise, and each takes
        // FederalCodesFrom, which is why it is listed twice. The one-row system table makes the
        // select return exactly one row.
        QSqlQuery due = sql::run(db, l(DueCases).arg(l(case_indexes::ResultDue), l(case_indexes::OutcomeDue)),
                                 {FederalCodesFrom, FederalCodesFrom});
        if (due.next()) {
            resultsDue = !due.value(0).isNull();
            outcomesDue = !due.value(1).isNull();
        }
    }
    // Both result statements run in one unit of work and their counts are added; the outcome fill
    // below runs in a unit of its own.
    if (resultsDue)
        dm.work([&] {
            out.results = sql::exec(db, dueFill(RefusalResultFill, case_indexes::ResultDue), {FederalCodesFrom});
            out.results += sql::exec(db, dueFill(ResultFill, case_indexes::ResultDue), {FederalCodesFrom});
        });
    if (outcomesDue)
        dm.work([&] {
            out.outcomes = sql::exec(db, dueFill(OutcomeFill, case_indexes::OutcomeDue), {FederalCodesFrom});
        });
    return out;
}

// A movement not yet discharged encloses every day from its admission on:
// the drugs of a patient still in hospital stay.
int deleteDrugsOutsideTreatment(TDM& dm, UserDialogs& dialogs)
{
    // Declining returns 0 with nothing written. The delete removes only drug rows of a list that
    // has movements, none of which encloses the injection date.
    if (!confirmed(dialogs, "Удалить Лекарства по датам не включенные лечение (долго)"))
        return 0;
    return execUnit(dm,
                    "delete from zno_lek_pr z"
                    " where exists (select 1 from pacmov m where m.onk_sl_list = z.id_poly)"
                    " and not exists (select 1 from pacmov m where m.onk_sl_list = z.id_poly"
                    "                 and z.date_inj >= m.date_in"
                    "                 and (m.date_out is null or z.date_inj <= m.date_out))");
}

int refreshVmpGroups(TDM& dm, UserDialogs& dialogs)
{
    if (!confirmed(dialogs, "Обновить группу ВМП"))
        return 0;
    return execUnit(dm, VmpGroupRefresh, {VmpGroupValidOn, VmpGroupValidOn, VmpGroupValidOn});
}

// Committed and told how many rows changed: a change left in the open
// transaction was lost with any later rollback while the message said it
// was done.
int clearLostAccountLinks(TDM& dm, UserDialogs& dialogs)
{
    const int changed = execUnit(dm,
                                 "update pacient p set account = null, ac_date = null"
                                 " where p.ac_date >= ? and p.account is not null"
                                 " and not exists (select 1 from account a"
                                 "                 where a.account = p.account and a.ac_date = p.ac_date)",
                                 {LostAccountLinksFrom});
    // The message gives the count, or a separate text when nothing was found; the caller gets the
    // same count.
    dialogs.message(changed ? l("Найдены записи со ссылкой на несуществующий счет; ссылка убрана: %1.").arg(changed)
                            : l("Записей со ссылкой на несуществующий счет не найдено."));
    return changed;
}

int clearEmptyIdentityDocuments(TDM& dm, UserDialogs& dialogs)
{
    // Only documents whose type is set but whose series and number are both blank are reset; a
    // document with either part filled stays as it is.
    const int changed = execUnit(dm,
                                 "update pacient set pasporttype = 0, pseria = '', pnumber = '',"
                                 " docdate = null, docorg = ''"
                                 " where pasporttype > 0 and coalesce(trim(pseria), '') = ''"
                                 " and coalesce(trim(pnumber), '') = ''");
    dialogs.message(l("Информация обновлена! Исправлено записей: %1.").arg(changed));
    return changed;
}

int clearZeroDrugSchemes(TDM& dm, UserDialogs& dialogs)
{
    // Only the text '0' is cleared. The message leaves out the count, which only the caller
    // receives.
    const int changed = execUnit(dm, "update pacmov set sh = null where sh = '0'");
    dialogs.message(l("Информация обновлена!"));
    return changed;
}

void showErrorSearchTime(UserDialogs& dialogs, const QDateTime& now)
{
    // Shows the moment passed in, so the caller decides which time appears.
    dialogs.message(now.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")));
}

int clearValidationCode(TDM& dm, const CaseKey& key)
{
    // The lpu part of the key is bound through sql::text, as in every statement here that matches
    // on lpu.
    return execUnit(dm, "update pacient set direct = 0 where lpu = ? and indef = ?", {sql::text(key.lpu), key.indef});
}

int removeCaseFromAccount(TDM& dm, const CaseKey& key, int allowAccountEdit)
{
    // A permission of 0 or below returns before any statement runs.
    if (allowAccountEdit <= 0)
        return 0;
    return execUnit(dm, "update pacient set ac_date = null, account = null where lpu = ? and indef = ?",
                    {sql::text(key.lpu), key.indef});
}

void updateInsurerRequisites(TDM& dm, UserDialogs& dialogs, const QString& workingLpu)
{
    if (!warned(dialogs, "ВНИМАНИЕ! Будет произведено обновление страховой компании Продолжить?"))
        return;
    const InsurerRequisites& r = FixedInsurerRequisites;
    try {
        // Both updates share one unit of work, and a DataError from either skips the success
        // message. The payer row is matched on type 1, the working organisation and the settlement
        // account, so that organisation's other payer rows are not changed.
        dm.work([&] {
            const QSqlDatabase db = dm.database();
            sql::exec(db,
                      l("update recviz set name = ?, inn = ?, bank = ? where tipe = 1 and lpu = ? and n_schet = ?"),
                      {l(r.name), l(r.inn), l(r.bank), sql::text(workingLpu), l(r.settlementAccount)});
            sql::exec(db, l("update company set company_name = ? where company_id = ?"),
                      {l(r.name), l(r.companyId).toInt()});
        });
    } catch (const DataError&) {
        dialogs.message(l("Ошибка внесение обновлений!"), MessageKind::Error);
        return;
    }
    dialogs.message(l("Обновления выполнены!"));
}

int runStatementFile(TDM& dm, UserDialogs& dialogs, const QString& folder)
{
    if (!warned(dialogs, "ВНИМАНИЕ! Будет произведено обновление Лечебных учреждений Продолжить?"))
        return -1;
    // An empty path means the file dialog was cancelled; this counts as declined and returns -1.
    const QString path = dialogs.chooseFile(QString(), folder, l("файл запроса (*.spr)"));
    if (path.isEmpty())
        return -1;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        dialogs.message(l("Не удалось открыть файл ") + path, MessageKind::Error);
        return -1;
    }
    // Empty lines are no statements.
    QStringList statements;
    // Splitting on LF alone leaves a CR at the end of Windows-style lines; trimmed() removes it
    // along with other surrounding blanks. Lines are never joined, so each line must hold a whole
    // statement.
    for (const QString& line : decodeText(file.readAll(), CodePage::Windows1251).split(QLatin1Char('\n')))
        if (!line.trimmed().isEmpty())
            statements << line.trimmed();
    try {
        // All statements run in one unit of work; the first DataError stops the loop and is shown
        // with its own text.
        dm.work([&] {
            for (const QString& s : statements)
                sql::exec(dm.database(), s);
        });
    } catch (const DataError& e) {
        dialogs.message(e.text(), MessageKind::Error);
        return -1;
    }
    dialogs.message(l("Лечебные учреждения загружены"));
    // The count is of non-empty lines, which equals the statements run, since any failure has
    // already returned.
    return int(statements.size());
}

} // namespace taven
