/*
 * Implements the case routines: each takes the case key (LPU and INDEF) from the case row or the
 * caller, reads the stored case and its movements through a SqlCaseSource made on first use,
 * computes with the free functions of the checks and the bed-day count, and writes the result
 * either to the dataset row or straight to PACIENT and PACMOV. Those direct writes go through
 * statements prepared once and kept for the object's life. The dataset adapters see only what was
 * posted: CalcBedDays closes and reopens the movement dataset around the recount, and CalcPrizZno
 * takes its period from the stored discharge date rather than the row being edited.
 */
#include "card/CaseRoutines.h"

#include "platform/CaseKey.h"
#include "data/DM.h"
#include "data/Dataset.h"
#include "data/Sql.h"
#include "data/TDMDatasets.h"
#include "platform/ProgramState.h"
#include "platform/UserDialogs.h"

namespace taven {

namespace {

using sql::dateOf;
using sql::textOf;

const QString kRefusalMes = QStringLiteral("6400001");
const QString kDefaultProfile = QStringLiteral("40");

// A dataset has a current row when it is open and either in edit or insert mode (an appended row
// counts before it is posted) or holds at least one record.
bool hasCurrentRow(const Dataset& ds) { return ds.isActive() && (ds.isEditing() || !ds.isEmpty()); }

// The stored case the case row stands for.
CaseKey keyOf(const Dataset& pacient)
{
    // LPU is trimmed so that padding in the column does not produce a different key.
    return {textOf(pacient.value(QStringLiteral("LPU"))).trimmed(), sql::intOf(pacient.value(QStringLiteral("INDEF")))};
}

// An invalid date and a null string become a null QVariant, so the column is written as null; an
// empty but non-null string stays empty.
QVariant dateValue(const QDate& d) { return d.isValid() ? QVariant(d) : QVariant(); }
QVariant textValue(const QString& s) { return s.isNull() ? QVariant() : QVariant(s); }

}  // namespace

CaseDatasets cardCaseDatasets(TDMDatasets& sets) { return {sets.qPacient, sets.qpacmov, sets.qpacino}; }

CaseDatasets batchCaseDatasets(TDMDatasets& sets) { return {sets.tmpqpacient, sets.tmpqpacmov, sets.tmpqpacino}; }

CaseRoutines::CaseRoutines(TDM& dm, UserDialogs& dialogs) : m_dm(dm), m_dialogs(dialogs) {}

CaseRoutines::CaseRoutines(TDM& dm, UserDialogs& dialogs, ValidationSettings settings)
    : m_dm(dm), m_dialogs(dialogs), m_settings(std::move(settings))
{
}

CaseRoutines::~CaseRoutines() = default;

// Made on the first call and then kept, so the reference lists it reads and the statements it
// prepares serve every later routine of this object.
CaseSource& CaseRoutines::source()
{
    if (!m_source)
        m_source = std::make_unique<SqlCaseSource>(m_dm.database());
    return *m_source;
}

// ---- validation ------------------------------------------------------------------------

ValidationOutcome CaseRoutines::validateStored(const CaseKey& key)
{
    // Settings given to the constructor win; otherwise the current ones are read anew at every
    // validation, so a change between two calls is seen.
    const ValidationSettings settings = m_settings ? *m_settings : ValidationSettings::current();
    const ValidationCase c = loadValidationCase(source(), key);
    const ValidationOutcome outcome = validate(c, source(), settings);
    // Only a failed check that carries a message builder shows anything; the outcome is returned
    // either way.
    if (outcome.check && outcome.check->message)
        m_dialogs.message(outcome.check->message(c), MessageKind::Information);
    return outcome;
}

int CaseRoutines::ValidateCase(const CaseDatasets& c)
{
    return validateStored(keyOf(c.pacient)).code;
}

// ---- bed days ----------------------------------------------------------------------------

void CaseRoutines::recountBedDays(const CaseKey& key)
{
    // The case row must exist before anything is counted; its insurance status (null read as 0)
    // and stored discharge date steer the count.
    const std::optional<CaseRecord> record = source().caseRecord(key);
    if (!record)
        throw DataError(QStringLiteral("Случай не найден (ЛПУ %1, INDEF %2)").arg(key.lpu).arg(key.indef));
    std::vector<CaseMovement> movements = source().movements(key.indef);
    orderForBedDays(movements);
    const BedDayCount count = countBedDays(movements, key.lpu, record->insurC.value_or(0), record->outDate);

    // Prepared on the first recount and reused; it names each movement by all of INDEF, LPU, PROF,
    // DATE_IN and PK.
    if (!m_writeBedDays)
        m_writeBedDays = std::make_unique<sql::Statement>(
            m_dm.database(), QStringLiteral("update PACMOV set KDFACT = ?, OPER = ? where INDEF = ? and LPU = ?"
                                            " and PROF = ? and DATE_IN = ? and PK = ?"));
    for (std::size_t i = 0; i < movements.size(); ++i) {
        const CaseMovement& m = movements[i];
        // An empty entry of the count keeps the stored value, and a movement whose KDFACT and OPER
        // both stay as stored is not written. Example: the count gives KDFACT 5 and nothing for
        // OPER while the store holds 5 and null, so both compare equal and no update runs.
        const std::optional<int> kdfact = count.kdfact[i] ? count.kdfact[i] : m.kdfact;
        const std::optional<int> oper = count.oper[i] ? count.oper[i] : m.oper;
        if (kdfact == m.kdfact && oper == m.oper)
            continue;
        auto value = [](const std::optional<int>& v) { return v ? QVariant(*v) : QVariant(); };
        m_writeBedDays->exec({value(kdfact), value(oper), m.indef, m.lpu, m.prof, m.dateIn, m.pk});
    }
}

void CaseRoutines::CalcBedDays(Dataset& pacient, Dataset& pacmov)
{
    const CaseKey key = keyOf(pacient);

    // From the card: a refusal movement typed without a profile is of profile 40.
    if (!olderBedDayRegime(dateOf(pacient.value(QStringLiteral("OUT_DATE")))) && !state().BatchRunning &&
        hasCurrentRow(pacmov) && textOf(pacmov.value(QStringLiteral("PROF"))).trimmed().isEmpty() &&
        textOf(pacmov.value(QStringLiteral("MESL"))).trimmed() == kRefusalMes) {
        // The default profile is set only for the later bed-day regime, outside a batch run, and
        // only on the row the movement dataset stands on; it is posted at once so the recount
        // below reads it from the store.
        pacmov.edit();
        pacmov.setValue(QStringLiteral("PROF"), kDefaultProfile);
        pacmov.post();
    }

    // A pending change of the movements is dropped; afterwards the dataset
    // shows what was stored, also when the count failed.
    pacmov.close();
    // Reopening on both paths leaves the dataset showing the stored movements, including the
    // KDFACT values just written; the exception is passed on unchanged.
    try {
        recountBedDays(key);
    } catch (const std::exception&) {
        pacmov.open();
        throw;
    }
    pacmov.open();
}

// ---- summary columns --------------------------------------------------------------------------

void CaseRoutines::FillCaseSummary(Dataset& pacient)
{
    const CaseKey key = keyOf(pacient);
    // Every organisation's movements of this INDEF are read, with the case's LPU telling the
    // summary which are its own; with no discharge movement the row is left untouched.
    const std::optional<CaseSummaryColumns> s = caseSummary(source().movements(key.indef), key.lpu);
    if (!s)
        return;
    pacient.setValue(QStringLiteral("OUT_DATE"), dateValue(s->outDate));
    pacient.setValue(QStringLiteral("OUT_PROF"), textValue(s->outProf));
    pacient.setValue(QStringLiteral("OUT_MES"), textValue(s->outMes));
    pacient.setValue(QStringLiteral("OUT_MKB"), textValue(s->outMkb));
    pacient.setValue(QStringLiteral("OUT_KDFACT"), s->outKdfact ? QVariant(*s->outKdfact) : QVariant());
    pacient.setValue(QStringLiteral("IN_DATE"), dateValue(s->inDate));
}

void CaseRoutines::CalcVmpFlag(Dataset& pacient)
{
    const CaseKey key = keyOf(pacient);
    // VMP gets "99" or an empty string, never null; the row is not posted here.
    pacient.setValue(QStringLiteral("VMP"), highTechCase(source().movements(key.indef)) ? QStringLiteral("99") : QString());
}

void CaseRoutines::CalcPrizZno(Dataset& pacient)
{
    const CaseKey key = keyOf(pacient);
    // the period goes by the stored discharge date, not an unposted one
    const std::optional<CaseRecord> stored = source().caseRecord(key);
    // The suspicion referral is passed as a callable so its query runs only when the diagnoses
    // leave the flag open; a case not found in the store counts with a null discharge date.
    const bool malignant = malignancyCase(stored ? stored->outDate : QDate(), source().movements(key.indef),
                                          [&] { return source().suspicionReferral(key.indef); });
    // Unlike the other row routines this one posts, so it also accepts a row that is not yet in
    // edit mode.
    if (!pacient.isEditing())
        pacient.edit();
    pacient.setValue(QStringLiteral("PRIZ_ZNO"), malignant ? 1 : 0);
    pacient.post();
}

void CaseRoutines::storeSummary(const CaseKey& key, MalignancyDate by)
{
    const std::optional<CaseRecord> stored = source().caseRecord(key);
    if (!stored)
        throw DataError(QStringLiteral("Случай не найден (ЛПУ %1, INDEF %2)").arg(key.lpu).arg(key.indef));
    const std::vector<CaseMovement> movements = source().movements(key.indef);
    const std::optional<CaseSummaryColumns> s = caseSummary(movements, key.lpu);
    // With NewSummary the date just computed is used, but only when there is a summary; otherwise,
    // and always with StoredBefore, the discharge date stored before this call. Example: an import
    // whose case has no discharge movement falls back to the stored date.
    const QDate malignancyDate = by == MalignancyDate::NewSummary && s ? s->outDate : stored->outDate;
    const bool malignant =
        malignancyCase(malignancyDate, movements, [&] { return source().suspicionReferral(key.indef); });
    // One write of the case row: the summary with the flag, or the flag alone.
    if (s) {
        // Each statement shape is prepared on first use and kept; the full update writes the
        // summary and the flag in one statement.
        sql::Statement& update = sql::prepareOnce(m_writeSummary, m_dm.database(),
                                                  "update PACIENT set OUT_DATE = ?, OUT_PROF = ?, OUT_MES = ?, "
                                                  "OUT_MKB = ?, OUT_KDFACT = ?, IN_DATE = ?, PRIZ_ZNO = ? "
                                                  "where LPU = ? and INDEF = ?");
        update.exec({dateValue(s->outDate), textValue(s->outProf), textValue(s->outMes), textValue(s->outMkb),
                     s->outKdfact ? QVariant(*s->outKdfact) : QVariant(), dateValue(s->inDate), malignant ? 1 : 0,
                     sql::text(key.lpu), key.indef});
        return;
    }
    // Without a discharge movement the summary columns keep their stored values and only PRIZ_ZNO
    // is rewritten.
    sql::prepareOnce(m_writeMalignancy, m_dm.database(), "update PACIENT set PRIZ_ZNO = ? where LPU = ? and INDEF = ?")
        .exec({malignant ? 1 : 0, sql::text(key.lpu), key.indef});
}

}  // namespace taven
