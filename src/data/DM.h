#pragma once
// The data module: one per run. It works on the run's one connection (owned
// by the program's entry, as the main window owns it) inside its one
// transaction, and owns every named dataset of the system.

#include "data/Connection.h"
#include "data/Dataset.h"
#include "data/TDMDatasets.h"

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

    // The transaction convention: a completed write commits and starts the
    // next transaction; a failure rolls back and starts the next one.
    void commitRestart() { m_connection.commitRestart(); }
    void rollbackRestart() { m_connection.rollbackRestart(); }
    void savepoint(const QString& name) { m_connection.savepoint(name); }
    void rollbackToSavepoint(const QString& name) { m_connection.rollbackToSavepoint(name); }
    void releaseSavepoint(const QString& name) { m_connection.releaseSavepoint(name); }
    qint64 nextGeneratorValue(const QString& generator, int step = 1)
    {
        return m_connection.nextGeneratorValue(generator, step);
    }

private:
    Connection& m_connection;
    UserDialogs& m_dialogs;

public:
    // Shared scratch queries: a routine sets the statement, runs it and takes
    // what it needs before it calls into another subsystem.
    Dataset Query;
    Dataset Query1;
    TDMDatasets sets{*this};  // every other named dataset, with its rules
};

} // namespace taven
