#pragma once
// Grouping on save: between posting the case and finishing the save, the
// case card's OK gives the case its KSG and second KSG by the discharge date
// D of its last movement, with the grouper of D's period and the card's
// rules of the movement walk (ksg/Walk.h, KsgWalkCaller::Card).
//
//   const QDate d = lastDischargeDate(sets.qpacmov);      // after posting the movements
//   ... post qPacient, put it back into edit mode ...
//   GroupCaseOnSave(dm, sets.qPacient, d, UserKsgEdited, Edit14->text());
//
// The case row is left in edit mode, not posted; the save posts it later. A
// failed query of the grouping throws (KsgDataError) and leaves the row's
// KSG and KSG2 as they were before the walk: the save stops there and the
// card stays open. A movement a grouper could not group gets "0", and the
// reason is logged. Which rules apply to a discharge date (a typed KSG, the
// grouper's date) is the period table's card record (ksg/KsgPeriods.h).

#include "ksg/KsgGrouper.h"
#include "ksg/KsgPeriods.h"

#include <QDate>
#include <QString>
#include <QStringList>

namespace taven {

class Dataset;
class TDM;

// What the card's boxes add to the grouping.
struct CardKsgInput {
    bool userKsgEdited = false; // UserKsgEdited: the user changed a KSG box
    QString secondKsgBox;       // the text of the second KSG box (Edit14)
};

// The date_out of the last row of the card's movement dataset (ordered by
// date_in, date_out, mesl descending); invalid (the zero date of the period
// table) when there is no movement or its date_out is null. The dataset's
// current row is put back on its first row.
QDate lastDischargeDate(Dataset& pacmov);

// The organisations of the setting OnkoOperLpu (section Site of kv.ini);
// none when no settings file is open.
QStringList onkoOperLpuSetting();

class CaseGroupingOnSave {
public:
    // The groupers read the case through the data module's connection and
    // the rule tables the data module keeps for the run (read once, and
    // again after the reference data changed); the one message a grouper
    // may show goes to the data module's dialogs.
    explicit CaseGroupingOnSave(TDM& dm);
    explicit CaseGroupingOnSave(KsgEnvironment env);

    // Sets KSG and KSG2 of the case row (current row of pacient: INDEF, LPU,
    // SEX, OUT_DATE, KSG, KSG2) for the discharge date. Returns the period
    // that grouped the case (None when none did).
    KsgPeriod group(Dataset& pacient, const QDate& discharge, const CardKsgInput& input = {});

private:
    KsgEnvironment m_env;
};

// The grouping step of the card's save (CaseCardData::grouping) in one call.
KsgPeriod GroupCaseOnSave(TDM& dm, Dataset& pacient, const QDate& discharge, bool userKsgEdited,
                          const QString& secondKsgBox);

} // namespace taven
