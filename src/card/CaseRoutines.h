#pragma once
// The case routines: validation, bed-day count and summary columns of one
// stored case. The card's save, the batch runs, the imports and the one-time
// upgrade steps all call them.
//
// Each routine works on typed records read through a CaseSource
// (card/CaseSource.h) and returns its result; the methods of CaseRoutines
// that take datasets are thin adapters for callers that stand on a case row
// (the card's qPacient/qpacmov/qpacino, the batch twins, an import's own
// queries): they take the case's LPU and INDEF from the case row, read the
// stored rows and write the result back. So the caller posts the case, its
// movements and its out-of-region row first.
//
// A CaseRoutines keeps one source for its life: reference lists are read
// once, statements prepared once. A batch run keeps one for all its cases.

#include "card/CaseChecks.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace taven {

class Dataset;
class TDM;
class TDMDatasets;
class UserDialogs;

// The datasets one case is read from: the case row (current row of
// `pacient`), its movements (`pacmov`, a detail of the case dataset) and its
// out-of-region row (current row of `pacino`, which may be empty).
struct CaseDatasets {
    Dataset& pacient;
    Dataset& pacmov;
    Dataset& pacino;
};

// The card's datasets and the batch twins of the data module.
CaseDatasets cardCaseDatasets(TDMDatasets& sets);
CaseDatasets batchCaseDatasets(TDMDatasets& sets);

// ---- bed days ----------------------------------------------------------------------

// Bed-day count of one movement of a per-movement profile (31, 110, 111).
bool isPerMovementProfile(const QString& prof);
int perMovementCount(int dayDifference, bool olderRegime);

// Per-movement profiles sharing days: given the admission and discharge
// dates of those movements in walk order and their counts, the KDFACT each
// one keeps (a movement superseded by the next same-day stay gets 0).
struct MovementDates {
    QDate in;
    QDate out;
};
QList<int> perMovementDays(const QList<MovementDates>& movements, const QList<int>& counts);

// True when discharges up to this date count both the admission and the
// discharge day (the older regime); a null date counts as the earliest.
bool olderBedDayRegime(const QDate& outDate);

// Shown (as a DataError) when a movement's discharge precedes its admission.
inline constexpr const char* kDischargeBeforeAdmission = "Дата выписки раньше даты поступления";

// The movements of a case in the order the bed-day count walks them: by
// admission, discharge, MES descending, key.
void orderForBedDays(std::vector<CaseMovement>& movements);

// What the count gives each movement, by index: nothing where it leaves the
// stored value.
struct BedDayCount {
    std::vector<std::optional<int>> kdfact;
    std::vector<std::optional<int>> oper;   // the older regime only
};

// The count over the case's stored movements (every organisation's, in walk
// order) for the case's organisation, insurance status and discharge date.
// A movement without dates that must be counted, or whose discharge precedes
// its admission, throws DataError: nothing is counted.
BedDayCount countBedDays(const std::vector<CaseMovement>& movements, const QString& lpu, int insurC,
                         const QDate& caseOutDate);

// ---- summary columns -------------------------------------------------------------------

// The summary columns of the case row; an invalid date or a null text is
// written as null.
struct CaseSummaryColumns {
    QDate outDate;
    QString outProf, outMes, outMkb;
    std::optional<int> outKdfact;       // null when every KDFACT is null
    QDate inDate;
};

// From the stored movements (every organisation's) and the case's
// organisation; nothing when there is no discharge movement.
std::optional<CaseSummaryColumns> caseSummary(const std::vector<CaseMovement>& movements, const QString& lpu);
// A stored movement is a high-tech one (VID_HMP and METOD_HMP set).
bool highTechCase(const std::vector<CaseMovement>& movements);
// PRIZ_ZNO by the stored discharge date and diagnoses; the suspicion
// referral is asked only when the diagnoses do not decide.
bool malignancyCase(const QDate& storedOutDate, const std::vector<CaseMovement>& movements,
                    const std::function<bool()>& suspicionReferral);

// ---- the routines ------------------------------------------------------------------------

class CaseRoutines {
public:
    // Validation reads ValidationSettings::current() at each call ...
    CaseRoutines(TDM& dm, UserDialogs& dialogs);
    // ... or always these.
    CaseRoutines(TDM& dm, UserDialogs& dialogs, ValidationSettings settings);
    ~CaseRoutines();
    CaseRoutines(const CaseRoutines&) = delete;
    CaseRoutines& operator=(const CaseRoutines&) = delete;

    // The source the routines read; made on first use over the data module's
    // connection.
    CaseSource& source();

    // Code of the first failed check, 0 when the case passes; the case is
    // the stored one of the case row's LPU and INDEF. Writes nothing; the
    // only message is the one of an illegal case-history number.
    int ValidateCase(const CaseDatasets& c);
    ValidationOutcome validateStored(const CaseKey& key);

    // Recounts KDFACT of every stored movement of the case on the case row
    // of `pacient` (and, discharges up to 31.01.2005, OPER of the summed
    // profiles) and writes the changed ones; nothing is committed. From the
    // card, a refusal movement the movement dataset stands on gets profile 40
    // first. The movement dataset is reopened, so a pending change of it is
    // lost.
    void CalcBedDays(Dataset& pacient, Dataset& pacmov);
    void recountBedDays(const CaseKey& key);

    // OUT_DATE, OUT_PROF, OUT_MES, OUT_MKB, OUT_KDFACT and IN_DATE of the
    // case row (in edit or insert mode) from its stored movements; no post.
    void FillCaseSummary(Dataset& pacient);
    // VMP: "99" when a stored movement is a high-tech one, else empty; the
    // row is in edit or insert mode; no post.
    void CalcVmpFlag(Dataset& pacient);
    // PRIZ_ZNO from the stored diagnoses and suspicion referrals; puts the
    // row into edit mode when needed and posts it.
    void CalcPrizZno(Dataset& pacient);

    // Writes the summary columns (when there is a discharge movement) and
    // PRIZ_ZNO of the stored case from its stored movements; no post of a
    // dataset, nothing committed. The malignancy goes by the discharge date
    // stored before this call (a recount) or by the one just written (a case
    // written anew, as an import does).
    enum class MalignancyDate { StoredBefore, NewSummary };
    void storeSummary(const CaseKey& key, MalignancyDate by);

private:
    TDM& m_dm;
    UserDialogs& m_dialogs;
    std::optional<ValidationSettings> m_settings;
    std::unique_ptr<SqlCaseSource> m_source;
    std::unique_ptr<sql::Statement> m_writeBedDays;
    std::unique_ptr<sql::Statement> m_writeSummary, m_writeMalignancy;
};

}  // namespace taven
