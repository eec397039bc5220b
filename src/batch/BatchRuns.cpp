#include "batch/BatchRuns.h"

#include "accounts/AccountRemoval.h"
#include "batch/BatchCases.h"
#include "card/CaseRoutines.h"
#include "cost/CaseCostDispatcher.h"
#include "cost/CaseTake.h"
#include "data/DM.h"
#include "data/DataError.h"
#include "data/ErrorListFile.h"
#include "data/Sql.h"
#include "data/TDMDatasets.h"
#include "exchange/dbf/DbfImport.h"
#include "ksg/KsgReference.h"
#include "platform/UserDialogs.h"

#include <algorithm>
#include <utility>

namespace taven {

namespace {

// The dialog's bar: the maximum is the number of cases + 1.
class Bar {
public:
    Bar(const BatchProgress& progress, int cases) : m_progress(progress), m_maximum(cases + 1) { show(); }
    void step()
    {
        ++m_position;
        show();
    }
    // The run is over: the bar shows it full before the end message.
    void finish()
    {
        m_position = m_maximum;
        show();
    }

private:
    void show() const
    {
        if (m_progress)
            m_progress(m_position, m_maximum);
    }
    const BatchProgress& m_progress;
    int m_maximum;
    int m_position = 0;
};

// The user's dialogs with the progress of a routine on the dialog's bar.
class BarDialogs : public ProgressElsewhereDialogs {
public:
    BarDialogs(UserDialogs& inner, const BatchProgress& progress) : ProgressElsewhereDialogs(inner), m_progress(progress) {}
    void progressStart(int maximum, const QString&) override { m_bar.emplace(m_progress, maximum); }
    void progressStep(int by) override
    {
        for (int i = 0; m_bar && i < by; ++i)
            m_bar->step();
    }
    void progressFinish() override {}

private:
    const BatchProgress& m_progress;
    std::optional<Bar> m_bar;
};

// The unit of work of a run; a failure that stops it commits nothing and is
// shown with its text. What the unit left to tell (`told`) is shown first,
// once the unit has ended: a box open inside it would keep every case it
// holds from the other users until the clerk answers.
bool runUnit(TDM& dm, UserDialogs& dialogs, BatchRunResult& result, const std::function<void()>& unit,
             const QStringList& told = {})
{
    try {
        dm.work(unit);
        result.committed = true;
    } catch (const DataError& e) {
        result.failure = e.text();
        result.done = 0;
    }
    for (const QString& text : told)
        dialogs.message(text, MessageKind::Error);
    if (!result.committed)
        dialogs.message(result.failure, MessageKind::Error);
    return result.committed;
}

// The stored cases of the selection; "Данные по выбранным критериям
// отсутствуют" when there is none.
std::vector<BatchCase> selectedCases(TDM& dm, UserDialogs& dialogs, const CaseRunInput& input,
                                     BatchRunResult& result)
{
    std::vector<BatchCase> cases = readBatchCases(dm.database(), input.cases);
    result.selected = int(cases.size());
    if (cases.empty())
        dialogs.message(QString::fromUtf8(NoCasesMessage));
    return cases;
}

// What a run with an error list says.
struct ListedRunTexts {
    const char* prefix;  // of the list's name
    const char* failed;  // followed by the day as ddmmyy
    const char* done;
    bool tellsEachFailure = false;  // each failed case's error, in the order they came, after the run
};

// A run that goes case by case with its error list: each case in a
// savepoint of its own (`eachCase` throws DataError when the case failed,
// and `failed` may act on it afterwards), one commit at the end, the list
// kept only when a case failed and the run committed.
BatchRunResult listedRun(TDM& dm, UserDialogs& dialogs, const CaseRunInput& input, const ListedRunTexts& texts,
                         const std::function<void(const BatchCase&)>& eachCase,
                         const std::function<void(const BatchCase&, const DataError&)>& failed = {})
{
    BatchRunResult result;
    std::vector<BatchCase> cases = selectedCases(dm, dialogs, input, result);
    if (cases.empty())
        return result;
    // In the order every run that writes cases takes them.
    std::ranges::stable_sort(cases, [](const BatchCase& a, const BatchCase& b) {
        return takenBefore({a.lpu, int(a.indef)}, {b.lpu, int(b.indef)});
    });
    const QString path = errorListPath(QString::fromLatin1(texts.prefix), input.folder, input.today);
    std::optional<ErrorListFile> list;
    Bar bar(input.progress, result.selected);
    // Each case is taken before it is read, so that what the run writes
    // follows from the case as it stands, not as it stood before another
    // user's commit.
    CaseTake take(dm.database());
    QStringList told;
    const auto unit = [&] {
        list.emplace(path);
        for (const BatchCase& c : cases) {
            bar.step();
            try {
                dm.part([&] {
                    switch (take.take({c.lpu, int(c.indef)})) {
                    case CaseTake::Held:
                        failCaseHeld(c.nib);
                    case CaseTake::Gone:
                        throw DataError(QStringLiteral("Случай %1 удален другим пользователем").arg(c.nib));
                    case CaseTake::Taken:
                        break;
                    }
                    eachCase(c);
                });
                ++result.done;
            } catch (const DataError& e) {
                if (failed)
                    failed(c, e);
                if (texts.tellsEachFailure)
                    told << e.text();
                list->add(c.nib, QString::number(c.indef));
                result.failedNibs << c.nib;
            }
        }
    };
    const bool committed = runUnit(dm, dialogs, result, unit, told);
    bar.finish();
    if (!list)
        return result;
    if (!committed) {
        list->discard();  // what it listed was undone with the rest
        result.failedNibs.clear();
        return result;
    }
    if (list->finish()) {
        result.errorList = path;
        dialogs.message(QString::fromUtf8(texts.failed) + input.today.toString(QStringLiteral("ddMMyy")));
    } else {
        dialogs.message(QString::fromUtf8(texts.done));
    }
    return result;
}

// The ACCOUNT rows the deletion dissolves.
std::vector<AccountKey> dissolvedAccounts(const QSqlDatabase& db, const AccountDissolution& d)
{
    std::vector<AccountKey> accounts;
    if (d.organisations.isEmpty())
        return accounts;
    QString text = QStringLiteral("select distinct ACCOUNT, AC_DATE from ACCOUNT where LPU in (")
                   + sql::placeholders(d.organisations.size()) + QStringLiteral(")");
    QVariantList values;
    for (const QString& lpu : d.organisations)
        values << sql::text(lpu);
    if (d.from) {
        text += QStringLiteral(" and PERIOD_BEG >= ?");
        values << *d.from;
    }
    if (d.to) {
        text += QStringLiteral(" and PERIOD_END <= ?");
        values << *d.to;
    }
    QSqlQuery q = sql::run(db, text, values);
    while (q.next())
        accounts.push_back({sql::intOf(q.value(0)), sql::dateOf(q.value(1))});
    return accounts;
}

} // namespace

BatchRunResult checkValidity(TDM& dm, UserDialogs& dialogs, const CaseRunInput& input)
{
    CaseRoutines routines(dm, dialogs);
    sql::Statement store(dm.database(), QStringLiteral("update PACIENT set DIRECT = ? where LPU = ? and INDEF = ?"));
    return listedRun(dm, dialogs, input, {"errval", ValidityFailedMessage, ValidityDoneMessage},
                     [&](const BatchCase& c) {
                         const int code = routines.validateStored({c.lpu, int(c.indef)}).code;
                         store.exec({code, sql::text(c.lpu), c.indef});
                     });
}

BatchRunResult recountBedDays(TDM& dm, UserDialogs& dialogs, const CaseRunInput& input)
{
    CaseRoutines routines(dm, dialogs);
    sql::Statement markFailed(dm.database(),
                              QStringLiteral("update PACIENT set DIRECT = ? where LPU = ? and INDEF = ? "
                                             "and (DIRECT is null or DIRECT <> ?)"));
    bool counting = false;  // the case being run has got to its count
    return listedRun(
        dm, dialogs, input, {"errkd", BedDaysFailedMessage, BedDaysDoneMessage, true},
        [&](const BatchCase& c) {
            routines.storeSummary({c.lpu, int(c.indef)}, CaseRoutines::MalignancyDate::StoredBefore);
            counting = true;
            routines.recountBedDays({c.lpu, int(c.indef)});
            counting = false;
        },
        [&](const BatchCase& c, const DataError&) {
            // Only a case whose count failed: one the run could not take or
            // summarise was never counted by it.
            if (!std::exchange(counting, false))
                return;
            // The count failed: marked, unless imported and not validated yet. A
            // mark that cannot be written leaves the case listed all the same.
            try {
                dm.part([&] {
                    markFailed.exec({kCodeBedDaysFailed, sql::text(c.lpu), c.indef, kCodeImportedUnchecked});
                });
            } catch (const DataError&) {
            }
        });
}

void checkImportedCases(TDM& dm, UserDialogs& dialogs, const std::vector<exchange::DbfImportedCase>& cases,
                        exchange::DbfImportPassLog& log)
{
    CaseRoutines routines(dm, dialogs);
    sql::Statement store(dm.database(), QStringLiteral("update PACIENT set DIRECT = ? where LPU = ? and INDEF = ?"));
    sql::Statement marked(dm.database(), QStringLiteral("select DIRECT from PACIENT where LPU = ? and INDEF = ?"));
    const auto markedAs = [&](const exchange::DbfImportedCase& c, int code) {
        return sql::intOf(marked.scalar({sql::text(c.lpu), c.indef})) == code;
    };
    const auto validate = [&](const exchange::DbfImportedCase& c) {
        store.exec({routines.validateStored({c.lpu, int(c.indef)}).code, sql::text(c.lpu), c.indef});
    };
    // A pass works on a case only while it still bears the mark the pass
    // chose it by, taken before it is read: another user may have saved it
    // since. One that cannot be taken is listed as failed.
    const auto takenWithMark = [&](CaseTake& take, const exchange::DbfImportedCase& c) {
        try {
            return take.take({c.lpu, int(c.indef)});
        } catch (const DataError&) {
            return CaseTake::Held;  // a take the engine refuses
        }
    };
    CaseTake takeUnchecked(dm.database(), QStringLiteral("p.DIRECT = ?"), {kCodeImportedUnchecked});
    CaseTake takeRecount(dm.database(), QStringLiteral("p.DIRECT = ?"), {kCodeBedDaysFailed});
    const int total = int(cases.size());
    dm.work([&] {
        int position = 0;
        for (const exchange::DbfImportedCase& c : cases) {
            log.progress(++position, total);
            if (!markedAs(c, kCodeImportedUnchecked))
                continue;
            if (const CaseTake::Result taken = takenWithMark(takeUnchecked, c); taken != CaseTake::Taken) {
                if (taken == CaseTake::Held)
                    log.validationFailed(c);
                continue;
            }
            try {
                dm.part([&] { validate(c); });
                log.validated(c);
            } catch (const DataError&) {
                log.validationFailed(c);
            }
        }
    });
    std::vector<exchange::DbfImportedCase> recount;
    for (const exchange::DbfImportedCase& c : cases)
        if (markedAs(c, kCodeBedDaysFailed))
            recount.push_back(c);
    dm.work([&] {
        int position = 0;
        log.progress(0, int(recount.size()));
        for (const exchange::DbfImportedCase& c : recount) {
            log.progress(++position, int(recount.size()));
            if (const CaseTake::Result taken = takenWithMark(takeRecount, c); taken != CaseTake::Taken) {
                if (taken == CaseTake::Held)
                    log.recountFailed(c);
                continue;
            }
            try {
                // A recounted case is validated again, never left unchecked.
                dm.part([&] {
                    routines.storeSummary({c.lpu, int(c.indef)}, CaseRoutines::MalignancyDate::StoredBefore);
                    routines.recountBedDays({c.lpu, int(c.indef)});
                    validate(c);
                });
            } catch (const DataError&) {
                try {
                    dm.part([&] { store.exec({kCodeBedDaysRecountFailed, sql::text(c.lpu), c.indef}); });
                } catch (const DataError&) {
                    // listed all the same
                }
                log.recountFailed(c);
            }
        }
    });
}

BatchRunResult recalcCostForPeriod(TDM& dm, UserDialogs& dialogs, const CaseRunInput& input)
{
    BatchRunResult result;
    const std::vector<BatchCase> cases = selectedCases(dm, dialogs, input, result);
    if (cases.empty())
        return result;
    std::vector<CaseKey> keys;
    keys.reserve(cases.size());
    for (const BatchCase& c : cases)
        keys.push_back({c.lpu, int(c.indef)});
    BarDialogs barDialogs(dialogs, input.progress);
    RecalcCostRequest request;
    request.folder = input.folder;
    request.today = input.today;
    RecalcCostResult priced;
    const bool committed = runUnit(dm, dialogs, result, [&] {
        readKsgReferenceAnew(dm);  // the run prices by the reference as it stands now
        DatabaseCaseCostEngines engines(dm, barDialogs, input.serviceCommand);
        priced = RecalcCost(dm.connection(), engines, barDialogs, keys, request);
    });
    result.failedNibs = priced.failedNibs;
    result.errorList = priced.errorList;
    showRecalcCostMessages(dialogs, priced);
    if (!committed)
        return result;
    result.done = result.selected - int(priced.failedNibs.size());
    if (priced.anyFailed)
        dialogs.message(recalcCostFailedText(priced), MessageKind::Warning);
    else
        dialogs.message(QString::fromUtf8(RecalcCostDoneMessage));
    return result;
}

BatchRunResult deleteCases(TDM& dm, UserDialogs& dialogs, const CaseRunInput& input,
                           const std::optional<AccountDissolution>& dissolve)
{
    BatchRunResult result;
    const DialogButtons yesNo = DialogButton::Yes | DialogButton::No;
    const QString title = QString::fromUtf8(DeletionTitle);
    if (dialogs.question(QString::fromUtf8(DeletionQuestion1), yesNo, MessageKind::Warning, title) != DialogButton::Yes
        || dialogs.question(QString::fromUtf8(DeletionQuestion2), yesNo, MessageKind::Warning, title)
               != DialogButton::Yes) {
        result.declined = true;
        return result;
    }
    try {
        dm.work([&] {
            if (dissolve)
                for (const AccountKey& account : dissolvedAccounts(dm.database(), *dissolve))
                    disbandAccount(dm, dissolve->organisations, account);
            // The page's account part, read after the dissolution.
            std::vector<BatchCase> cases = readBatchCases(dm.database(), input.cases, true);
            // In the order every run that writes cases takes them.
            std::ranges::stable_sort(cases, [](const BatchCase& a, const BatchCase& b) {
                return takenBefore({a.lpu, int(a.indef)}, {b.lpu, int(b.indef)});
            });
            result.selected = int(cases.size());
            Bar bar(input.progress, result.selected);
            // A case is deleted only while it is still in no account: one
            // another user took into an account since it was read stays, named.
            CaseTake take(dm.database(), QStringLiteral("p.account is null and p.ac_date is null"));
            sql::Statement remove(dm.database(), QStringLiteral("delete from PACIENT where LPU = ? and INDEF = ?"));
            result.failedNibs.clear();
            for (const BatchCase& c : cases) {
                bar.step();
                switch (take.take({c.lpu, int(c.indef)})) {
                case CaseTake::Held:
                    failCaseHeld(c.nib);
                case CaseTake::Gone:
                    result.failedNibs << (c.nib.isEmpty() ? QString::number(c.indef) : c.nib);
                    break;
                case CaseTake::Taken:
                    dm.sets.deleteCaseRows(c.indef);
                    remove.exec({sql::text(c.lpu), c.indef});
                    break;
                }
            }
            bar.finish();
            result.done = result.selected - int(result.failedNibs.size());
        });
        result.committed = true;
    } catch (const DataError& e) {
        result.failure = e.text();
        result.done = 0;
        return result;
    }
    dialogs.message(QString::fromUtf8(DeletionDoneMessage));
    if (!result.failedNibs.isEmpty())
        dialogs.message(QString::fromUtf8(DeletionLeftInAccountText) + result.failedNibs.join(QStringLiteral(", ")),
                        MessageKind::Warning);
    return result;
}

} // namespace taven
