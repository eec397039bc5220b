#pragma once
// The case card without its widgets: the card's own queries, its set-up on
// the data module's case datasets (qPacient, qpacmov, qpacino), the local and
// out-of-region modes, the field rules that touch the database, Cancel and
// the whole of OK (checks, posting, grouping step, finish, one commit).
// The form binds its controls to these datasets and calls in here.

#include "card/CardRules.h"
#include "card/CaseRoutines.h"
#include "data/DM.h"
#include "data/Dataset.h"

#include <QDate>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace taven {

class TDM;
class UserDialogs;

// The grouping of the case on save: sets KSG and KSG2 of the case row (in
// edit mode, not posted) for the discharge date of its last movement.
using CardGroupingStep =
    std::function<void(Dataset& pacient, const QDate& discharge, bool userKsgEdited, const QString& secondKsgBox)>;

struct CardSetup {
    bool complete = false;          // every step ran
    QString polisText;              // doctypeedit and its hint
    QString addressText;            // addressedit
    bool smoEnabled = true;         // insurer box
    bool kontingEnabled = true;     // contingent box
    bool birthWeightEnabled = false;
    QString secondKsgText;          // Edit14
};

struct SaveOutcome {
    bool saved = false;             // committed; the card closes
    std::optional<SaveStop> stop;   // a check stopped the pass
};

class CaseCardData {
public:
    CaseCardData(TDM& dm, UserDialogs& dialogs);
    ~CaseCardData();
    CaseCardData(const CaseCardData&) = delete;
    CaseCardData& operator=(const CaseCardData&) = delete;

    // The card's own queries.
    Dataset konting;
    Dataset EFFECT;
    Dataset result_ino;
    Dataset ksgResult;

    // Card state the save and the field rules read.
    bool InoMode = false;
    bool UserKsgEdited = false;
    bool refusal = false;             // the box "Отказник"
    QString secondKsgBox = QStringLiteral("0");  // Edit14

    CardGroupingStep grouping;  // GroupCaseOnSave; a test may keep the stored KSG instead

    // The set-up of a freshly created card: qPacient positioned on the case
    // (in insert mode for a new one). From here the card holds the run's
    // transaction: nothing commits until its OK, and each post runs in a
    // savepoint. A failure other than of the injury and area lists shows its
    // message and skips the rest.
    CardSetup setUp();

    // Cancel: pending changes dropped, the transaction rolled back.
    void cancel();

    // The case, its out-of-region row and its movements as they stand now
    // become the state Cancel compares with (set-up marks them too).
    void markUnchanged();
    // Whether anything of the case differs from that state: a typed value,
    // a movement added, changed or deleted, a list of a movement changed.
    bool hasUnsavedChanges() const;

    // OK. A stop shows its message; a failure of the database shows the
    // error (what failed; another user's hold on the case in so many words);
    // either way the card stays open with its rows posted, not committed.
    SaveOutcome save();

    // Whether the card holds the transaction (set up, not yet OK or Cancel).
    bool holdsTransaction() const { return m_hold && m_hold->active(); }

    // ---- modes --------------------------------------------------------------
    void setInoMode(bool on);
    // A change of the insurance status: statuses 3, 4 and 5 are out-of-region.
    // Returns whether the insurer box is enabled.
    bool insuranceChanged();
    // A change of the social status; clears the contingent unless the
    // status is -1. Returns whether the contingent box is enabled.
    bool sociumChanged(bool clearKonting = true);
    // Outcome 2 in local mode gives result 5.
    void effectChanged();
    // The refusal box: the result and outcome lists offer the refusal rows.
    void setRefusal(bool on);

    // ---- field rules ----------------------------------------------------------
    // Leaving the case-history number (or the birth weight): NIB normalised,
    // then the duplicate check; false when the warning was given.
    bool nibExit();
    // The duplicate check alone, for the given mode.
    bool nibMayRepeat(int mode);
    // The person auto-fill, once per card; copies from the person's latest case.
    void fillFromPreviousCase();
    // A first name chosen: its sex goes to the case, and with the setting
    // otchA the patronymic list offers only that sex.
    void firstNameChosen(bool patronymicsBySex);
    // Birth date left: true when the date warning was shown.
    bool birthDateExit(const QDate& date, const QDate& earliest);
    // Deleting a patronymic or a first name from its name list, after a
    // question, in a savepoint of its own.
    bool deleteLastName(const QString& name);
    bool deleteFirstName(const QString& name);
    // Organisation fields left.
    void lpuHomeExit();
    void lpuDirectExit(const QString& regionCode);

private:
    std::optional<SaveStop> checksAndPosting(int& indef, QDate& discharge);
    void finish(int indef);
    void postCase(int indef);
    void standOnCase(const CaseKey& key);
    bool deleteNameRow(const QString& table, const QString& column, const QString& name, Dataset& list);
    bool lookupV009(const char* column, int status, const char* keyColumn, int key, int& out);

    TDM& m_dm;
    UserDialogs& m_dialogs;
    CaseRoutines m_routines;
    std::optional<CardTransaction> m_hold;
    std::vector<QVariantList> m_unchanged;
};

}  // namespace taven
