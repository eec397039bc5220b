#pragma once
// The data module: one per run. It works on the run's one connection (owned
// by the program's entry, as the main window owns it) inside its one
// transaction, and owns every named dataset of the system.
//
// The transaction policy of the run lives here and nowhere else:
//  - work(): a unit of work. When it completes the transaction is committed
//    and the next one started; when it fails everything is rolled back, the
//    next transaction started and the failure goes on to the caller.
//  - part(): a part of a unit in a savepoint: kept when it completes, undone
//    alone when it fails.
//  - While the case card is open (CardTransaction) nothing commits until its
//    OK: a unit of work is then a part, and every post of a dataset runs in a
//    savepoint of its own, so a failure takes back only what failed.
// Datasets never commit or roll back by themselves.

#include "data/Connection.h"
#include "data/Dataset.h"
#include "data/ReferenceData.h"
#include "data/TDMDatasets.h"

#include <functional>

namespace taven {

class UserDialogs;

class TDM {
public:
    TDM(Connection& connection, UserDialogs& dialogs);
    ~TDM();
    TDM(const TDM&) = delete;
    TDM& operator=(const TDM&) = delete;

    Connection& connection() { return m_connection; }
    QSqlDatabase database() const { return m_connection.database(); }
    UserDialogs& dialogs() { return m_dialogs; }

    // A unit of work (see above). The failure is rethrown as it came.
    void work(const std::function<void()>& unit);
    // A part of the running unit in a savepoint (see above).
    void part(const std::function<void()>& step);
    // The write of a post or delete: a part while the card is open.
    void write(const std::function<void()>& step);

    // Whether the case card holds the transaction.
    bool cardOpen() const { return m_cardOpen; }

    // The bare steps, for the start-up and the card's own end. A commit
    // while the card is open is a programming error (logic_error); a
    // rollback ends what the card did as its Cancel would.
    void commitRestart();
    void rollbackRestart();
    qint64 nextGeneratorValue(const QString& generator, int step = 1)
    {
        return m_connection.nextGeneratorValue(generator, step);
    }

private:
    friend class CardTransaction;
    QString partSavepoint() const;

    Connection& m_connection;
    UserDialogs& m_dialogs;
    bool m_cardOpen = false;
    int m_partDepth = 0;  // of the parts running now

public:
    // The reference tables' generation and the run's caches of them.
    ReferenceData referenceData;

    TDMDatasets sets{*this};  // every named dataset, with its rules
};

// The case card's hold on the transaction, from its set-up to its OK or
// Cancel. Without either, leaving the scope rolls back.
class CardTransaction {
public:
    explicit CardTransaction(TDM& dm);
    ~CardTransaction();
    CardTransaction(const CardTransaction&) = delete;
    CardTransaction& operator=(const CardTransaction&) = delete;

    bool active() const { return m_active && m_dm.m_cardOpen; }
    // OK: everything the card wrote becomes permanent in one commit. The
    // hold stays when the commit fails (the card stays open).
    void commit();
    // Cancel: nothing the card wrote stays.
    void rollback();

private:
    TDM& m_dm;
    bool m_active = true;
};

// The working organisation's code of LPUWork, trimmed; empty when LPUWork
// has no row (a row being inserted counts).
QString workingLpuCode(TDM& dm);

} // namespace taven
