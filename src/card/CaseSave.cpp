/*
 * Holds the state and steps of the case card over the data module's card datasets: set-up,
 * reactions to field edits, cancel and save. Set-up opens the lists, puts the case row into edit
 * mode, picks the out-of-region mode from the insurance status and snapshots the rows so that
 * hasUnsavedChanges can compare later. Save runs checksAndPosting (checks, derived fields, posting
 * of the out-of-region row, the movements and the case row), then the grouping hook, then finish,
 * which fills the summary columns, validates, recounts bed days and commits once, either the
 * transaction held since set-up or the data module's. After each post standOnCase brings the case
 * query back onto the saved case.
 */
#include "card/CaseSave.h"
#include "data/Sql.h"

#include "card/CardLists.h"
#include "card/CaseGrouping.h"

#include "data/DM.h"
#include "data/TDMDatasets.h"
#include "platform/ProgramState.h"
#include "platform/UserDialogs.h"

#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>

namespace taven {

namespace {

// u is for UTF-8 source texts such as the messages, l for ASCII field names and SQL.
QString u(const char* text) { return QString::fromUtf8(text); }
QString l(const char* text) { return QString::fromLatin1(text); }

bool hasRow(const Dataset& ds) { return ds.isActive() && (ds.isEditing() || !ds.isEmpty()); }

// Without a current row the field reads as a null string instead of being read from an empty
// dataset.
QString textOf(const Dataset& ds, const char* field)
{
    return hasRow(ds) ? ds.value(l(field)).toString() : QString();
}

void openIfClosed(Dataset& ds)
{
    if (!ds.isActive())
        ds.open();
}

// Closing and opening reruns the query, so a changed parameter or a newly stored row is seen.
void reopen(Dataset& ds)
{
    ds.close();
    ds.open();
}

// An open dataset is refreshed so a filter just set takes effect; a closed one is simply opened.
void refilter(Dataset& ds)
{
    if (ds.isActive())
        ds.refresh();
    else
        ds.open();
}

}  // namespace

// The three mode-dependent lists get a first query here, which setInoMode replaces; the KSG list
// keeps its query.
CaseCardData::CaseCardData(TDM& dm, UserDialogs& dialogs)
    : konting(dm.connection(), l("konting")),
      EFFECT(dm.connection(), l("EFFECT")),
      result_ino(dm.connection(), l("result_ino")),
      ksgResult(dm.connection(), l("ksgResult")),
      m_dm(dm),
      m_dialogs(dialogs),
      m_routines(dm, dialogs)
{
    konting.setSql(l("select * from KONTING where not COD_O is null order by CODE"));
    EFFECT.setSql(l("select * from EFFECT order by COD_S"));
    result_ino.setSql(l("select * from RESULT order by RESULTID"));
    ksgResult.setSql(l("select KSG from SPR_KSG"));
    // OK groups the case by the discharge date of its last movement.
    grouping = [&dm](Dataset& pacient, const QDate& discharge, bool userKsgEdited, const QString& secondKsgBox) {
        GroupCaseOnSave(dm, pacient, discharge, userKsgEdited, secondKsgBox);
    };
}

CaseCardData::~CaseCardData() = default;

// ---- set-up and cancel ----------------------------------------------------------

CardSetup CaseCardData::setUp()
{
    TDMDatasets& s = m_dm.sets;
    CardSetup r;
    // A transaction already held from an earlier set-up is kept; otherwise a fresh hold is begun
    // over the data module.
    if (!holdsTransaction()) {
        m_hold.reset();
        m_hold.emplace(m_dm);
    }
    try {
        r.polisText = s.PolisText();
        s.qpacino.open();
        s.predst.open();
        // A failure to open the trauma list, or the real-area list below, is ignored so the card
        // still opens; every other failure ends the set-up.
        try {
            openIfClosed(s.spr_travma);
        } catch (const std::exception&) {
        }
        // Lists already open are left as they are, so their filter and position survive a second
        // set-up.
        for (Dataset* ds : {&s.paytype, &s.spr_vidpom, &s.anonym, &s.firstn, &s.lastn, &s.sex, &s.insur, &s.socium,
                            &s.spr_form_pom, &s.mesall, &s.konting, &s.company, &s.delivery, &s.diseaseh, &s.hospit,
                            &s.effect, &s.otkaz, &s.result, &s.spr_vpolis, &s.ksg, &s.spr_otkaz, &s.directed})
            openIfClosed(*ds);
        openIfClosed(ksgResult);
        openIfClosed(s.Q_SPR_NEW_PROFIL);
        try {
            openIfClosed(s.area_real);
        } catch (const std::exception&) {
        }
        reopen(s.doctype2);
        openIfClosed(s.oksm);

        Dataset& p = s.qPacient;
        // The case row is put into edit mode before the address text is built and the contingent
        // list is filtered by SOCIUM; sociumChanged(false) keeps the stored KONTING.
        p.edit();
        r.addressText = s.AddressText();
        r.kontingEnabled = sociumChanged(false);

        // 5 is insured outside the region as well, as the status change, the
        // checks and the registries take it
        const int insur = p.value(l("INSUR_C")).toInt();
        // Out-of-region statuses need an out-of-region row, so one is appended when missing,
        // COMPANY is set to 0 and the insurer box disabled; insuranceChanged makes the same split
        // when the status is edited.
        if (insur == 3 || insur == 4 || insur == 5) {
            if (!hasRow(s.qpacino))
                s.qpacino.append();
            p.setValue(l("COMPANY"), 0);
            r.smoEnabled = false;
            setInoMode(true);
        } else {
            r.smoEnabled = true;
            setInoMode(false);
        }
        // The birth weight field is offered only for contingent 10.
        r.birthWeightEnabled = p.value(l("KONTING")).toInt() == 10;
        s.qpacmov.open();
        // Null or 0 becomes 0 and any other value 1, so both flags hold only 0 or 1.
        for (const char* flag : {"PORAKTANT_A", "KANAK"}) {
            const QVariant v = p.value(l(flag));
            p.setValue(l(flag), (v.isNull() || v.toInt() == 0) ? 0 : 1);
        }
        r.secondKsgText = p.value(l("KSG2")).toString();
        // The second KSG text is kept for the grouping step at save time.
        secondKsgBox = r.secondKsgText;
        reopen(s.Q_SPR_SPEC);
        setRefusal(false);
        // The snapshot is taken last, after every value set above, so those normalisations do not
        // count as unsaved changes.
        markUnchanged();
        // complete is set only when every step above ran; on a failure the message is shown and
        // the partly filled result returned.
        r.complete = true;
    } catch (const std::exception& e) {
        m_dialogs.message(QString::fromUtf8(e.what()), MessageKind::Error);
    }
    return r;
}

void CaseCardData::cancel()
{
    TDMDatasets& s = m_dm.sets;
    // Pending edits are cancelled before the rollback so the datasets hold no unposted values; the
    // held transaction is rolled back when there is one, otherwise the data module's.
    for (Dataset* ds : {&s.qpacino, &s.qpacmov, &s.qPacient})
        if (ds->isEditing())
            ds->cancel();
    if (m_hold)
        m_hold->rollback();
    else
        m_dm.rollbackRestart();
}

namespace {

std::vector<QVariantList> caseState(TDMDatasets& s)
{
    // The snapshot is the case row, the current out-of-region row, then every movement row in
    // dataset order, so a change in the number or order of movements also counts as a change.
    std::vector<QVariantList> rows{cardlists::rowValues(s.qPacient, s.qPacient.recNo()),
                                   cardlists::rowValues(s.qpacino, s.qpacino.recNo())};
    const int movements = s.qpacmov.isActive() ? s.qpacmov.recordCount() : 0;
    for (int row = 0; row < movements; ++row)
        rows.push_back(cardlists::rowValues(s.qpacmov, row));
    return rows;
}

}  // namespace

void CaseCardData::markUnchanged()
{
    try {
        m_unchanged = caseState(m_dm.sets);
    } catch (const DataError&) {
        // caseState always yields at least two rows, so an empty snapshot never equals it and
        // hasUnsavedChanges reports a change.
        m_unchanged.clear();  // nothing to compare with: Cancel asks
    }
}

bool CaseCardData::hasUnsavedChanges() const
{
    try {
        return !std::ranges::equal(caseState(m_dm.sets), m_unchanged, cardlists::sameValues);
    } catch (const DataError&) {
        return true;  // a list text that cannot be read: better asked than lost
    }
}

// ---- modes --------------------------------------------------------------------------

void CaseCardData::setInoMode(bool on)
{
    Dataset& p = m_dm.sets.qPacient;
    // Each list is closed before its query is replaced and opened again at the end.
    konting.close();
    EFFECT.close();
    result_ino.close();
    // Out of region the lists show only rows with an out-of-region code, ordered by it; in the
    // region, rows with a regional code plus the row the case already holds through the :effect
    // and :result parameters, so a stored value outside the filter still shows. The contingent
    // list gets no such exception.
    if (on) {
        konting.setSql(l("select * from KONTING where COD_O > 0 order by COD_O"));
        EFFECT.setSql(l("select * from EFFECT where COD_O > 0 order by COD_O"));
        result_ino.setSql(l("select * from RESULT where COD_INO > 0 order by COD_INO"));
    } else {
        konting.setSql(l("select * from KONTING where COD_S > 0 order by COD_S"));
        EFFECT.setSql(l("select * from EFFECT where COD_S > 0 or EFFECT_ID = :effect order by COD_S"));
        result_ino.setSql(
            l("select * from RESULT where COD_INO is null or COD_INO = 0 or RESULTID = :result order by COD_INO"));
        EFFECT.setParam(l("effect"), hasRow(p) ? p.value(l("EFFECT")) : QVariant());
        result_ino.setParam(l("result"), hasRow(p) ? p.value(l("RESULT")) : QVariant());
    }
    InoMode = on;
    konting.open();
    EFFECT.open();
    result_ino.open();
}

bool CaseCardData::insuranceChanged()
{
    Dataset& p = m_dm.sets.qPacient;
    Dataset& ino = m_dm.sets.qpacino;
    const int insur = p.value(l("INSUR_C")).toInt();
    // Same split as in setUp, and an empty GRAJD gets the default 643. The return value tells the
    // caller whether the insurer box is enabled.
    if (insur == 3 || insur == 4 || insur == 5) {
        openIfClosed(ino);
        if (!hasRow(ino))
            ino.append();
        p.setValue(l("COMPANY"), 0);
        if (ino.value(l("GRAJD")).toString().isEmpty()) {
            ino.edit();
            ino.setValue(l("GRAJD"), l("643"));
        }
        setInoMode(true);
        return false;
    }
    const QVariant company = p.value(l("COMPANY"));
    // A COMPANY of exactly 0, as the out-of-region mode sets it, becomes -1; a null one stays
    // null.
    if (!company.isNull() && company.toInt() == 0)
        p.setValue(l("COMPANY"), -1);
    setInoMode(false);
    return true;
}

bool CaseCardData::sociumChanged(bool clearKonting)
{
    Dataset& p = m_dm.sets.qPacient;
    const QVariant socium = p.value(l("SOCIUM"));
    // SOCIUM -1 leaves the filter and KONTING as they are and returns false; a null SOCIUM is
    // filtered as status 0.
    if (!socium.isNull() && socium.toInt() == -1)
        return false;
    const int status = socium.toInt();
    // The filter is a predicate over TYPEK and CODE of each list row, applied by the refilter
    // below.
    konting.setFilter([status](const Dataset& ds) {
        return kontingOffered(status, ds.value(l("TYPEK")), ds.value(l("CODE")));
    });
    if (clearKonting)
        p.setValue(l("KONTING"), QVariant());
    refilter(konting);
    return true;
}

void CaseCardData::effectChanged()
{
    Dataset& p = m_dm.sets.qPacient;
    // Only in the regional mode does EFFECT 2 force RESULT 5; other values leave RESULT alone.
    if (!InoMode && p.value(l("EFFECT")).toInt() == 2)
        p.setValue(l("RESULT"), 5);
}

void CaseCardData::setRefusal(bool on)
{
    refusal = on;
    TDMDatasets& s = m_dm.sets;
    // Both result lists are requeried with FILTER_OTKAZ 1 in refusal mode and 0 otherwise.
    const QString flag = on ? l("1") : l("0");
    s.rezobr.close();
    s.rezobr.setSql(l("select * from SPR_V009_REZOBR where FILTER_OTKAZ = ") + flag);
    s.rezobr.open();
    s.ishod.close();
    s.ishod.setSql(l("select * from SPR_V012_ISHOD where FILTER_OTKAZ = ") + flag);
    s.ishod.open();
}

// ---- field rules ---------------------------------------------------------------------

bool CaseCardData::nibExit()
{
    Dataset& p = m_dm.sets.qPacient;
    // The normalised NIB is written back only when it differs, so an unchanged value does not
    // modify the row.
    const QString nib = normalizeNib(p.value(l("NIB")).toString());
    if (nib != p.value(l("NIB")).toString())
        p.setValue(l("NIB"), nib);
    // nibMayRepeat returns true when another case of the same LPU already has this NIB in the same
    // year; then the warning is shown and false returned, otherwise true.
    if (!nibMayRepeat(state().DuplicateCheckMode))
        return true;
    m_dialogs.message(u(kDuplicateNibMessage), MessageKind::Warning);
    return false;
}

bool CaseCardData::nibMayRepeat(int mode)
{
    // Only duplicate check modes 0 and 1 search; any other mode reports no duplicate.
    if (mode != 0 && mode != 1)
        return false;
    Dataset& p = m_dm.sets.qPacient;
    const QVariant indef = p.value(l("INDEF"));
    const QVariant nib = p.value(l("NIB"));
    const QVariant lpu = p.value(l("LPU"));
    const QSqlDatabase db = m_dm.database();
    // The year defaults to the current one and is replaced by the case's own: mode 0 takes the
    // earliest admission of its movements, mode 1 the case's OUT_DATE or, when that is invalid,
    // the latest movement discharge.
    int year = QDate::currentDate().year();
    if (mode == 0) {
        QSqlQuery q = sql::run(db, l("select min(DATE_IN) from PACMOV where INDEF = ?"), {indef});
        if (q.next() && !q.value(0).isNull())
            year = q.value(0).toDate().year();
    } else {
        const QDate out = p.value(l("OUT_DATE")).toDate();
        if (out.isValid()) {
            year = out.year();
        } else {
            QSqlQuery q = sql::run(db, l("select max(DATE_OUT) from PACMOV where INDEF = ?"), {indef});
            if (q.next() && !q.value(0).isNull())
                year = q.value(0).toDate().year();
        }
    }
    // The window is the whole calendar year: a case of year Y is compared with cases from 1
    // January to 31 December of Y, by first admission in mode 0 and by OUT_DATE in mode 1, the
    // case itself excluded by INDEF.
    const QDate from(year, 1, 1), to(year, 12, 31);
    const QString sql = mode == 0
        ? l("select first 1 1 from PACIENT p where p.NIB = ? and p.LPU = ? and p.INDEF <> ?"
            " and (select min(m.DATE_IN) from PACMOV m where m.INDEF = p.INDEF) between ? and ?")
        : l("select first 1 1 from PACIENT p where p.NIB = ? and p.LPU = ? and p.INDEF <> ?"
            " and p.OUT_DATE between ? and ?");
    // Any row found means a duplicate; first 1 stops at the first one.
    QSqlQuery q = sql::run(db, sql, {nib, lpu, indef, from, to});
    return q.next();
}

void CaseCardData::fillFromPreviousCase()
{
    ProgramState& st = state();
    // The lookup runs once; the flag is set only when all four person fields are filled, so
    // leaving a field earlier tries again later.
    if (st.PersonLookupDone)
        return;
    TDMDatasets& s = m_dm.sets;
    Dataset& p = s.qPacient;
    for (const char* f : {"SUR_NAME", "FIRST_NAME", "LAST_NAME", "BDATE"})
        if (p.value(l(f)).isNull() || p.value(l(f)).toString().isEmpty())
            return;
    st.PersonLookupDone = true;
    Dataset& f = s.qFindPerson;
    f.close();
    f.setParam(l("sur"), p.value(l("SUR_NAME")));
    f.setParam(l("last"), p.value(l("LAST_NAME")));
    f.setParam(l("first"), p.value(l("FIRST_NAME")));
    f.setParam(l("bdate"), p.value(l("BDATE")));
    f.open();
    // the person's latest case: latest discharge, then the latest entered
    const QVariant own = p.value(l("INDEF"));
    // Among the found cases, the current one excluded, the latest OUT_DATE wins and on a tie the
    // larger INDEF. Example: INDEF 7 and 9 with the same discharge date pick 9.
    int best = -1;
    QDate bestOut;
    qint64 bestIndef = 0;
    for (int row = 0; row < f.recordCount(); ++row) {
        f.moveTo(row);
        const qint64 indef = f.value(l("INDEF")).toLongLong();
        if (!own.isNull() && indef == own.toLongLong())
            continue;
        const QDate out = f.value(l("OUT_DATE")).toDate();
        if (best < 0 || out > bestOut || (out == bestOut && indef > bestIndef)) {
            best = row;
            bestOut = out;
            bestIndef = indef;
        }
    }
    if (best >= 0) {
        f.moveTo(best);
        // Document, insurer, status and address fields are copied; KONTING only after
        // insuranceChanged and sociumChanged have set the lists for the copied INSUR_C and SOCIUM.
        auto copy = [&](const char* name) { TDMDatasets::CopyFieldValue(f.field(l(name)), p.field(l(name))); };
        for (const char* name : {"SERIA", "NUMBER", "DOCTYPE", "PSERIA", "PNUMBER", "PASPORTTYPE", "NDOG", "TAL_NUM",
                                 "COMPANY", "SEX", "SOCIUM", "INSUR_C", "LPU_HOME", "POST_IDX", "RAION", "PLACE",
                                 "STREET", "HOME", "ROOM"})
            copy(name);
        insuranceChanged();
        sociumChanged();
        copy("KONTING");
    }
    f.close();
}

void CaseCardData::firstNameChosen(bool patronymicsBySex)
{
    TDMDatasets& s = m_dm.sets;
    Dataset& p = s.qPacient;
    QString sex;
    const QString name = p.value(l("FIRST_NAME")).toString().trimmed();
    if (!name.isEmpty()) {
        // The sex comes from the first FIRSTN row with exactly this name; an empty name, no row or
        // another letter leaves SEX unchanged.
        QSqlQuery q = sql::run(m_dm.database(), l("select first 1 SEX from FIRSTN where FIRSTNAME = ?"), {name});
        if (q.next())
            sex = q.value(0).toString().trimmed();
    }
    if (sex == u("М"))
        p.setValue(l("SEX"), 1);
    else if (sex == u("Ж"))
        p.setValue(l("SEX"), 2);
    Dataset& lastn = s.lastn;
    // The patronymic filter is cleared first, so with no known sex or the option off every
    // patronymic is offered.
    lastn.setFilter({});
    if (patronymicsBySex && (sex == u("М") || sex == u("Ж")))
        lastn.setFilter([sex](const Dataset& ds) { return ds.value(l("SEX")).toString().trimmed() == sex; });
    refilter(lastn);
}

bool CaseCardData::birthDateExit(const QDate& date, const QDate& earliest)
{
    // The previous-case lookup runs on leaving the birth date as well; true means the date looked
    // suspicious and the warning was shown.
    fillFromPreviousCase();
    if (!birthDateSuspicious(date, earliest))
        return false;
    m_dialogs.message(u(kBirthDateMessage), MessageKind::Warning);
    return true;
}

bool CaseCardData::deleteLastName(const QString& name)
{
    return deleteNameRow(l("LASTN"), l("LASTNAME"), name, m_dm.sets.lastn);
}

bool CaseCardData::deleteFirstName(const QString& name)
{
    return deleteNameRow(l("FIRSTN"), l("FIRSTNAME"), name, m_dm.sets.firstn);
}

bool CaseCardData::deleteNameRow(const QString& table, const QString& column, const QString& name, Dataset& list)
{
    // Any answer other than Yes only shows a cancel notice and returns false.
    const DialogButton answer =
        m_dialogs.question(u("Подтвердите команду удаления записи"), DialogButton::Yes | DialogButton::No,
                           MessageKind::Confirmation, u("Удаление"));
    if (answer != DialogButton::Yes) {
        m_dialogs.message(u("Отмена операции"), MessageKind::Information, u("Удаление"));
        return false;
    }
    // With the card open this is a part of its work: it becomes permanent
    // with the card's OK, and a failure takes back nothing else.
    try {
        m_dm.work([&] {
            sql::exec(m_dm.database(), QStringLiteral("delete from %1 where %2 = ?").arg(table, column), {name});
        });
    } catch (const DataError& e) {
        m_dialogs.message(failedWriteMessage(QString(), e), MessageKind::Error);
        return false;
    }
    // The list is reopened only after a successful delete, so it stops offering the removed name.
    list.close();
    list.open();
    return true;
}

void CaseCardData::lpuHomeExit()
{
    Dataset& p = m_dm.sets.qPacient;
    const QString v = p.value(l("LPU_HOME")).toString();
    // An empty code is left empty rather than padded; LPU_DIRECT below is treated the same way.
    if (!v.isEmpty())
        p.setValue(l("LPU_HOME"), padLpuHome(v));
}

void CaseCardData::lpuDirectExit(const QString& regionCode)
{
    Dataset& p = m_dm.sets.qPacient;
    const QString v = p.value(l("LPU_DIRECT")).toString();
    if (!v.isEmpty())
        p.setValue(l("LPU_DIRECT"), padLpuDirect(v, regionCode));
}

// ---- OK -----------------------------------------------------------------------------------

bool CaseCardData::lookupV009(const char* column, int status, const char* keyColumn, int key, int& out)
{
    const QVariant v = sql::scalar(m_dm.database(),
                                   QStringLiteral("select distinct %1 from SPR_V009_V012 where STATUS = ? and %2 = ?")
                                       .arg(l(column), l(keyColumn)),
                                   {status, key});
    // Only a positive value counts as found; otherwise out keeps what it held, and the callers
    // then leave the field as it is.
    const bool found = !v.isNull() && v.toInt() > 0;
    if (found)
        out = v.toInt();
    return found;
}

std::optional<SaveStop> CaseCardData::checksAndPosting(int& indef, QDate& discharge)
{
    TDMDatasets& s = m_dm.sets;
    Dataset& p = s.qPacient;
    Dataset& mov = s.qpacmov;
    Dataset& ino = s.qpacino;

    SaveCheckValues v;
    v.refusal = refusal;
    v.rezobr = textOf(p, "REZOBR");
    v.ishod = textOf(p, "ISHOD");
    v.otkaz = textOf(p, "OTKAZ");
    v.mesl = textOf(mov, "MESL");
    // The first failed check stops the save before any field is changed or any row posted.
    if (auto stop = firstFailedSaveCheck(v))
        return stop;

    const int ishod = v.ishod.trimmed().toInt();
    const int rezobr = v.rezobr.trimmed().toInt();
    const QString r = v.rezobr.trimmed();
    int value = 0;
    // RESULT and EFFECT follow the chosen REZOBR and ISHOD through SPR_V009_V012: a REZOBR
    // starting with 3 fixes EFFECT 6 and looks up RESULT under status 6; one starting with 1 looks
    // up both, under status 2 for insurance status 1 and status 1 for status 3, with the key
    // columns swapped. Any other case leaves both fields.
    if (r.startsWith(u'3')) {
        p.setValue(l("EFFECT"), 6);
        if (lookupV009("RESULT", 6, "V012", ishod, value))
            p.setValue(l("RESULT"), value);
    } else if (r.startsWith(u'1')) {
        const int insur = p.value(l("INSUR_C")).toInt();
        if (insur == 1) {
            if (lookupV009("RESULT", 2, "V012", ishod, value))
                p.setValue(l("RESULT"), value);
            if (lookupV009("EFFECT", 2, "V009", rezobr, value))
                p.setValue(l("EFFECT"), value);
        } else if (insur == 3) {
            if (lookupV009("RESULT", 1, "V009", rezobr, value))
                p.setValue(l("RESULT"), value);
            if (lookupV009("EFFECT", 1, "V012", ishod, value))
                p.setValue(l("EFFECT"), value);
        }
    }

    if (auto stop = dischargeBeforeAdmission(mov))
        return stop;
    if (hasRow(mov)) {
        const QString prof = mov.value(l("PROF")).toString().trimmed();
        const QString mesl = mov.value(l("MESL")).toString().trimmed();
        // Profile 40 is kept for refusal movements; a refusal movement without a profile gets 40
        // here and is posted with the movements below.
        if (prof == QLatin1String("40") && mesl != QLatin1String(kRefusalMes))
            return SaveStop{0, u(kProfile40Message), CardFocus::None};
        if (prof.isEmpty() && mesl == QLatin1String(kRefusalMes)) {
            mov.edit();
            mov.setValue(l("PROF"), l("40"));
        }
    }

    try {
        // A pending out-of-region row is posted; for contingent 10 it is edited and posted even
        // when unchanged.
        if (ino.isEditing()) {
            ino.post();
        } else if (p.value(l("KONTING")).toInt() == 10) {
            ino.edit();
            ino.post();
        }
        // An empty OS_SL is filled only when specialCaseDigits gives any digits.
        if (hasRow(ino) && ino.value(l("OS_SL")).toString().trimmed().isEmpty()) {
            const QString digits =
                specialCaseDigits(p.value(l("SERIA")).toString(), p.value(l("NUMBER")).toString(),
                                  p.value(l("KONTING")).toInt(), p.value(l("LAST_NAME")).toString());
            if (!digits.isEmpty()) {
                ino.edit();
                ino.setValue(l("OS_SL"), digits);
                ino.post();
            }
        }
        if (mov.isEditing())
            mov.post();
    } catch (const SilentAbort&) {
        // A silent abort of a post gets the plain movement message and the focus goes to the
        // movement grid.
        return SaveStop{0, u(kMovementPostMessage), CardFocus::MovementGrid};
    } catch (const DataError& e) {
        // what was posted before stays; the message says what failed
        return SaveStop{0, failedWriteMessage(u(kMovementPostMessage), e), CardFocus::MovementGrid};
    }

    // The movements are reopened to show what was posted, and the DATE_OUT of the last row in
    // dataset order becomes the discharge date handed to the grouping step.
    indef = p.value(l("INDEF")).toInt();
    reopen(mov);
    discharge = QDate();
    if (!mov.isEmpty()) {
        mov.last();
        discharge = mov.value(l("DATE_OUT")).toDate();
        mov.first();
    }
    // The case row is posted after the movements, then the movement dataset is reopened and the
    // case row put back into edit mode for finish.
    postCase(indef);
    reopen(mov);
    if (!p.isEditing())
        p.edit();
    return std::nullopt;
}

void CaseCardData::postCase(int indef)
{
    Dataset& p = m_dm.sets.qPacient;
    // The key is taken before the post, since the post may reread the query and leave the row.
    const CaseKey key{p.value(l("LPU")).toString(), indef};
    p.post();
    standOnCase(key);
}

void CaseCardData::standOnCase(const CaseKey& key)
{
    // The post rereads the case query under its own condition; the main
    // window's query holds one case by key, so a new case would fall out of
    // it and every later write would go to another row. Bring it back.
    Dataset& p = m_dm.sets.qPacient;
    // Nothing is done when the dataset already stands, not editing, on a row with this INDEF.
    if (hasRow(p) && !p.isEditing() && p.value(l("INDEF")).toInt() == key.indef)
        return;
    const bool otherCase = p.hasParam(l("indef")) && p.param(l("indef")) != QVariant(key.indef);
    // A case row without its organisation leaves the query's one as it is.
    const bool otherLpu = p.hasParam(l("lpu")) && !key.lpu.isNull() && p.param(l("lpu")) != QVariant(key.lpu);
    if (otherCase || otherLpu) {
        p.close();
        if (otherCase)
            p.setParam(l("indef"), key.indef);
        if (otherLpu)
            p.setParam(l("lpu"), key.lpu);
        p.open();
    }
    // The requery alone does not move onto the case; locate does, and if it fails the save stops
    // with a DataError.
    if (!p.locate(l("INDEF"), key.indef))
        throw DataError(u("Сохранённый случай не найден (INDEF %1)").arg(key.indef));
}

void CaseCardData::finish(int indef)
{
    TDMDatasets& s = m_dm.sets;
    Dataset& p = s.qPacient;
    Dataset& mov = s.qpacmov;

    // MES_FED is reset to 0 on every save.
    p.edit();
    p.setValue(l("MES_FED"), l("0"));
    // Summary and VMP are set on the row; CalcPrizZno posts it, and postCase runs only if the row
    // is still editing, so ValidateCase below reads the stored case.
    m_routines.FillCaseSummary(p);
    m_routines.CalcVmpFlag(p);
    m_routines.CalcPrizZno(p);
    if (p.isEditing())
        postCase(indef);
    const int code = m_routines.ValidateCase(cardCaseDatasets(s));
    p.edit();
    // DIRECT keeps the validation code only when the movement dates are bad; otherwise the bed
    // days are recounted and DIRECT set to 0.
    p.setValue(l("DIRECT"), code);
    const bool datesValid = code != kCodeBadMovementDates;
    if (datesValid) {
        m_routines.CalcBedDays(p, mov);
        p.edit();
        p.setValue(l("DIRECT"), 0);
    }
    postCase(indef);
    // A new out-of-region case gets its second count before the commit, so
    // the save stays one commit.
    const int insur = p.value(l("INSUR_C")).toInt();
    // The second count runs only for new cases of insurance status 3 or 5, after the movement
    // dataset is reopened to show the first count.
    if (state().CaseIsNew && datesValid && (insur == 3 || insur == 5)) {
        reopen(mov);
        m_routines.CalcBedDays(p, mov);
    }
    // Only here is anything committed: the hold from set-up or, without one, the data module's
    // transaction.
    if (holdsTransaction())
        m_hold->commit();
    else
        m_dm.commitRestart();
    // A new case is requeried and located again after the commit, its key read before the reopen,
    // and the movements reopened to match.
    if (state().CaseIsNew) {
        const CaseKey key{p.value(l("LPU")).toString(), indef};
        reopen(p);
        standOnCase(key);
        reopen(mov);
    }
}

SaveOutcome CaseCardData::save()
{
    TDMDatasets& s = m_dm.sets;
    SaveOutcome out;
    // A silent abort ends the save without a message; any other exception is shown and saved is
    // not set.
    try {
        int indef = 0;
        QDate discharge;
        // A stop shows its message as a warning and is returned in the outcome without saved being
        // set, so the caller can move the focus it names.
        if (auto stop = checksAndPosting(indef, discharge)) {
            m_dialogs.message(stop->message, MessageKind::Warning);
            out.stop = stop;
            return out;
        }
        // Grouping runs between posting and finish, with the discharge date found in
        // checksAndPosting.
        if (grouping)
            grouping(s.qPacient, discharge, UserKsgEdited, secondKsgBox);
        finish(indef);
        out.saved = true;
    } catch (const SilentAbort&) {
    } catch (const std::exception& e) {
        m_dialogs.message(failedWriteMessage(QString(), e), MessageKind::Error);
    }
    return out;
}

}  // namespace taven
