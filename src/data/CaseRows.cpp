// The rules of the case datasets: defaults of new rows, typed-value checks,
// the organisation change, the cascade delete and the movement list columns.

#include "data/CaseDerivedRows.h"
#include "data/CaseRules.h"
#include "data/Sql.h"
#include "data/DM.h"
#include "data/TDMDatasets.h"
#include "platform/ProgramState.h"
#include "platform/UserDialogs.h"

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

namespace taven {

namespace {

// A dataset counts as having a current row when it is open and either is editing, which includes
// an unposted new row, or holds rows. The defaults below read another dataset only in that case
// and write null otherwise.
bool hasRow(const Dataset& ds) { return ds.isActive() && (ds.isEditing() || !ds.isEmpty()); }

}  // namespace

// ---- new rows -----------------------------------------------------------------

void TDMDatasets::qPacientNewRecord(Dataset& ds)
{
    // A new case takes its key from GET_PACIENT_INDEF. A result without a row aborts the insert
    // with a DataError.
    QSqlQuery q = sql::run(m_dm.database(), QStringLiteral("select PACIENT_INDEF from GET_PACIENT_INDEF"));
    if (!q.next())
        throw DataError(QStringLiteral("GET_PACIENT_INDEF не вернула ключ"));
    ds.setValue(QStringLiteral("INDEF"), q.value(0));
    q.finish();
    ds.setValue(QStringLiteral("LPU"), hasRow(LPUWork) ? LPUWork.value(QStringLiteral("LPU")) : QVariant());
    ds.setValue(QStringLiteral("DIRECT"), 0);
}

void TDMDatasets::qpacmovNewRecord(Dataset& ds)
{
    // A movement copies LPU and INDEF from the current case. Without a case both stay null, and
    // the max query below then matches no row, which leaves DATE_IN unset.
    const QVariant indef = hasRow(qPacient) ? qPacient.value(QStringLiteral("INDEF")) : QVariant();
    ds.setValue(QStringLiteral("LPU"), hasRow(qPacient) ? qPacient.value(QStringLiteral("LPU")) : QVariant());
    ds.setValue(QStringLiteral("INDEF"), indef);
    ds.setValue(QStringLiteral("OPER"), 0);
    ds.setValue(QStringLiteral("PERV"), 0);
    ds.setValue(QStringLiteral("VR"), 0);
    // PK is drawn from GEN_PACMOV_PK when the row is created, not when it is posted.
    ds.setValue(QStringLiteral("PK"), m_dm.nextGeneratorValue(QStringLiteral("GEN_PACMOV_PK")));
    const ProgramState& s = state();
    // UKMP gets a default only when the program state switches it on.
    if (s.DefaultUkmpOn)
        ds.setValue(QStringLiteral("UKMP"), s.DefaultUkmp);
    // a new movement starts where the stored ones end
    QSqlQuery q = sql::run(m_dm.database(), QStringLiteral("select max(DATE_OUT) from PACMOV where INDEF = ?"), {indef});
    // max always returns one row. Stored movements that leave on 10.03 and 15.03 give a new
    // DATE_IN of 15.03. With no stored DATE_OUT the value is null and DATE_IN stays empty.
    if (q.next() && !q.value(0).isNull())
        ds.setValue(QStringLiteral("DATE_IN"), q.value(0));
}

void TDMDatasets::qpacinoNewRecord(Dataset& ds)
{
    ds.setValue(QStringLiteral("LPU"), hasRow(qPacient) ? qPacient.value(QStringLiteral("LPU")) : QVariant());
    ds.setValue(QStringLiteral("INDEF"), hasRow(qPacient) ? qPacient.value(QStringLiteral("INDEF")) : QVariant());
    ds.setValue(QStringLiteral("STATUS_P"), 0);
    ds.setValue(QStringLiteral("GRAJD"), QStringLiteral("643"));
    // the row exists in the transaction from its creation on
    ds.post();
    // edit reopens the posted row, so the user goes on typing into the same row.
    ds.edit();
}

// ---- typed entries ------------------------------------------------------------

void TDMDatasets::qpacmovPROFSetText(Field f, const QString& text)
{
    // The case LPU and the site setting are compared after trimming. An empty case LPU never
    // counts as the wide-profile organisation.
    const QString lpu = hasRow(qPacient) ? qPacient.value(QStringLiteral("LPU")).toString().trimmed() : QString();
    const bool wide = !lpu.isEmpty() && lpu == siteText(kv::SiteWideProfileLpu).trimmed();
    const auto code = caserules::normaliseProfile(text, wide);
    // A refused profile shows the message, clears the field and aborts silently. An empty entry
    // never gets here, because it normalises to 40.
    if (!code) {
        m_dm.dialogs().message(QString::fromUtf8(caserules::kBadProfile), MessageKind::Error);
        f.clear();
        throw SilentAbort();
    }
    f.setValue(*code);
}

void TDMDatasets::qpacmovUKMPSetText(Field f, const QString& text)
{
    const caserules::UkmpEntry e = caserules::parseUkmp(text);
    // Text that is not a number aborts without a message and leaves the field as it was. A number
    // outside 0.1 to 1 also clears the field and shows the range message.
    switch (e.outcome) {
    case caserules::UkmpEntry::Outcome::NotANumber: throw SilentAbort();
    case caserules::UkmpEntry::Outcome::OutOfRange:
        m_dm.dialogs().message(QString::fromUtf8(caserules::kUkmpRange), MessageKind::Error);
        f.clear();
        throw SilentAbort();
    case caserules::UkmpEntry::Outcome::Stored: f.setValue(e.value); break;
    }
}

void TDMDatasets::qpacmovMESLValidate(Field f)
{
    // The code is stored as given; an unknown one is met by validation and
    // pricing later.
    Dataset& ds = f.dataset();
    // VR is set only for a movement of the federal MES organisation: 1 for a code that starts with
    // 4, otherwise 0. For any other organisation VR keeps its value.
    const auto vr = caserules::vrForMes(ds.value(QStringLiteral("LPU")).toString(), f.asString(),
                                        siteText(kv::SiteFederalMesLpu));
    if (vr)
        ds.setValue(QStringLiteral("VR"), *vr);
}

// " j 10.1 " is stored as "J10.1": blanks are trimmed from both ends, letters are upper-cased and
// inner spaces are dropped.
void TDMDatasets::qpacmovMKBSetText(Field f, const QString& text) { f.setValue(caserules::normaliseCode(text)); }

void TDMDatasets::qpacmovDATE_INSetText(Field f, const QString& text)
{
    const auto date = caserules::parseTypedDate(text);
    // A bad entry date keeps the previous value, while a bad exit date below also clears its
    // field.
    if (!date) {
        m_dm.dialogs().message(QString::fromUtf8(caserules::kBadDate) + text, MessageKind::Error);
        throw SilentAbort();
    }
    f.setValue(*date);
}

void TDMDatasets::qpacmovDATE_OUTSetText(Field f, const QString& text)
{
    const auto date = caserules::parseTypedDate(text);
    if (!date) {
        m_dm.dialogs().message(QString::fromUtf8(caserules::kBadDate) + text, MessageKind::Error);
        f.clear();
        throw SilentAbort();
    }
    f.setValue(*date);
}

void TDMDatasets::qpacmovDATE_INChange(Field f)
{
    Dataset& ds = f.dataset();
    // KDFACT follows the dates, so an entry on 01.03 and an exit on 05.03 give 4. When either date
    // is missing, or the exit comes before the entry, KDFACT keeps its old value.
    const auto days = caserules::bedDaysFromDates(ds.value(QStringLiteral("DATE_IN")), ds.value(QStringLiteral("DATE_OUT")));
    if (days)
        ds.setValue(QStringLiteral("KDFACT"), *days);
}

// ---- organisation change and cascade delete ----------------------------------

void TDMDatasets::qPacientLPUChange(Field f)
{
    const QVariant indef = f.dataset().value(QStringLiteral("INDEF"));
    // pending movement edits still address the old code: write them first
    for (Dataset* d : {&qpacmov, &qpacino})
        if (d->isActive())
            d->checkBrowseMode();
    const QSqlDatabase db = m_dm.database();
    // The child rows are moved to the new code by INDEF alone, directly in the database. The open
    // datasets are then re-read so they show the new code instead of the stale one.
    sql::exec(db, QStringLiteral("update PACMOV set LPU = ? where INDEF = ?"), {f.value(), indef});
    sql::exec(db, QStringLiteral("update PACINO set LPU = ? where INDEF = ?"), {f.value(), indef});
    for (Dataset* d : {&qpacmov, &qpacino})
        if (d->isActive())
            d->refresh();
}

// Both case datasets clear the case's dependent rows through the same routine before their own row
// is deleted.
void TDMDatasets::qPacientBeforeDelete(Dataset& ds) { deleteCaseRows(ds.value(QStringLiteral("INDEF"))); }
void TDMDatasets::tmpqpacientBeforeDelete(Dataset& ds) { deleteCaseRows(ds.value(QStringLiteral("INDEF"))); }

void TDMDatasets::deleteCaseRows(const QVariant& indef)
{
    // A row without INDEF has no stored children to delete.
    if (indef.isNull())
        return;
    const QSqlDatabase db = m_dm.database();

    // List keys of the case's movements that no other case's movement shares.
    auto ownKeys = [&](const char* column) {
        const QString c = QString::fromLatin1(column);
        // A key that another case's movement shares is left in place, so the lists that case
        // points at survive. Null and 0 mean no list.
        QSqlQuery q = sql::run(db,
                          QStringLiteral("select distinct m.%1 from PACMOV m where m.INDEF = ? and m.%1 is not null"
                                         " and m.%1 <> 0 and not exists (select 1 from PACMOV o"
                                         " where o.%1 = m.%1 and o.INDEF <> m.INDEF)")
                              .arg(c),
                          {indef});
        QVariantList keys;
        while (q.next())
            keys << q.value(0);
        return keys;
    };
    // All key sets are read before anything is deleted, because they come from the PACMOV rows
    // that are only removed at the end.
    const QVariantList operLists = ownKeys("OPER_LIST_ID");
    const QVariantList mkbLists = ownKeys("MKB_LIST_ID");
    const QVariantList onkLists = ownKeys("ONK_SL_LIST");

    // An operation list's rows in MED_DEV, OPER_USL and MR_USL_N go together with its OPERLIST
    // rows, all matched by the list key.
    for (const QVariant& id : operLists)
        for (const char* table : {"MED_DEV", "OPER_USL", "MR_USL_N", "OPERLIST"})
            sql::exec(db, QStringLiteral("delete from %1 where ID = ?").arg(QLatin1String(table)), {id});
    for (const QVariant& id : mkbLists)
        sql::exec(db, QStringLiteral("delete from MKB_LIST where ID = ?"), {id});
    for (const QVariant& id : onkLists) {
        // the older oncology lists keep the key as text
        for (const char* table : {"DIAG_RSLT_MOV", "DIAG_CODE_MOV", "PROT_MOV", "CONS_MOV"})
            sql::exec(db, QStringLiteral("delete from %1 where ID_POLY = ?").arg(QLatin1String(table)),
                {QString::number(id.toLongLong())});
        // The newer oncology tables take the key as it was read. ONK_SL, the list itself, is
        // deleted after its detail rows.
        for (const char* table : {"ZNO_PODOZRENIE", "ZNO_LEK_PR", "ZNO_LECHENIE"})
            sql::exec(db, QStringLiteral("delete from %1 where ID_POLY = ?").arg(QLatin1String(table)), {id});
        sql::exec(db, QStringLiteral("delete from ONK_SL where ID = ?"), {id});
    }
    // A fresh CaseDerivedRows is built for each delete, so its statements are prepared for this
    // call only.
    CaseDerivedRows(db).remove(indef);
    sql::exec(db, QStringLiteral("delete from PACINO where INDEF = ?"), {indef});
    sql::exec(db, QStringLiteral("delete from PACMOV where INDEF = ?"), {indef});
}

// ---- calculated list columns ---------------------------------------------------

QString TDMDatasets::OperListToStr(const QVariant& operListId)
{
    // A null list key is looked up as 0. The codes come in the database's order, and
    // joinListColumn cuts the text to the column width.
    QSqlQuery q = sql::run(m_dm.database(), QStringLiteral("select NOMK_ID from OPERLIST where ID = ?"),
                      {operListId.isNull() ? 0 : operListId.toLongLong()});
    QStringList codes;
    while (q.next())
        codes << q.value(0).toString();
    return caserules::joinListColumn(codes);
}

QString TDMDatasets::MKBListToStr(const QVariant& mkbListId)
{
    QSqlQuery q = sql::run(m_dm.database(), QStringLiteral("select MKB from MKB_LIST where ID = ?"),
                      {mkbListId.isNull() ? 0 : mkbListId.toLongLong()});
    QStringList codes;
    while (q.next())
        codes << q.value(0).toString();
    return caserules::joinListColumn(codes);
}

QString TDMDatasets::ONKListToStr(const QVariant& onkSlList)
{
    // Only the existence of an ONK_SL row matters here, so the column shows a fixed word or stays
    // empty.
    QSqlQuery q = sql::run(m_dm.database(), QStringLiteral("select first 1 1 from ONK_SL where ID = ?"),
                      {onkSlList.isNull() ? 0 : onkSlList.toLongLong()});
    return q.next() ? QStringLiteral("Заполнен") : QString();
}

void TDMDatasets::qpacmovCalcFields(Dataset& ds)
{
    // Each of the three list columns runs its own query for every row that is calculated.
    ds.setValue(QStringLiteral("profname"), profileName(ds.value(QStringLiteral("PROF"))));
    ds.setValue(QStringLiteral("OPERLISTSTR"), OperListToStr(ds.value(QStringLiteral("OPER_LIST_ID"))));
    ds.setValue(QStringLiteral("MKBLISTSTR"), MKBListToStr(ds.value(QStringLiteral("MKB_LIST_ID"))));
    ds.setValue(QStringLiteral("ONKSLSTRING"), ONKListToStr(ds.value(QStringLiteral("ONK_SL_LIST"))));
}

}  // namespace taven
