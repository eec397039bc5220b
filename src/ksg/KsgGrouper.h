#pragma once
// The grouper protocol. A grouper is made for one movement (or, in the early
// periods, for the whole stay) with the case key, reference date and sex of
// the case; Execute runs once; GetKSG gives the result, FoundCodes the KSG
// codes its steps found; then the grouper is released. A case whose data the
// grouper cannot group (a failed read, a malformed value) gives the result
// ("0", 0) and the reason in Failure; a grouper without its environment or
// movement is a programming error and throws std::logic_error.

#include "ksg/Ksg.h"
#include "ksg/KsgCaseSource.h"
#include "ksg/KsgReference.h"
#include "platform/CaseKey.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <memory>

namespace taven {

class TDM;
class UserDialogs;

// What the groupers of one run (a case save, a batch) share: the reference
// tables loaded once (they may outlive the run: a cache of them serves many
// runs until the reference data changes), the case statements prepared once
// for the run (they belong to its transaction), the user dialogs for the one
// message a grouper may show, and the organisations of the setting
// OnkoOperLpu (section Site of kv.ini).
struct KsgEnvironment {
    KsgEnvironment() = default;
    explicit KsgEnvironment(const QSqlDatabase& db, UserDialogs* dialogs = nullptr, QStringList onkoOperLpu = {});
    // With reference tables already loaded (or to be loaded) elsewhere.
    KsgEnvironment(std::shared_ptr<KsgReferenceCache> reference, const QSqlDatabase& db,
                   UserDialogs* dialogs = nullptr, QStringList onkoOperLpu = {});
    // On the data module: its connection and dialogs, and the reference
    // tables it keeps for the whole run (ksgReferenceOf).
    explicit KsgEnvironment(TDM& dm, QStringList onkoOperLpu = {});

    std::shared_ptr<KsgReferenceCache> reference;
    std::shared_ptr<KsgCaseSource> cases;
    QSqlDatabase db; // for the groupers of 2015 and before, which query their rule tables
    UserDialogs* dialogs = nullptr;
    QStringList onkoOperLpu;
};

// The setting OnkoOperLpu: organisation codes separated by commas.
QStringList parseOnkoOperLpu(const QString& setting);

class KsgGrouper {
public:
    virtual ~KsgGrouper() = default;
    KsgGrouper(const KsgGrouper&) = delete;
    KsgGrouper& operator=(const KsgGrouper&) = delete;

    // The movement to group: the current row of the caller's movement query
    // (KsgMovement::fromRecord). Whole-stay groupers do not read it.
    void setMovement(const KsgMovement& movement)
    {
        m_movement = movement;
        m_hasMovement = true;
    }

    virtual void Execute() = 0;

    QString GetKSG() const { return m_result.Code; }
    const TKsg& Result() const { return m_result; }
    // The KSG codes the steps of the run found, in order (the groupers from
    // 2018 on); and why the run gave "0", empty when it did not fail.
    const QStringList& FoundCodes() const { return m_foundCodes; }
    const QString& Failure() const { return m_failure; }

    // Second KSG of a delivery case, "0" when none. A failed read is not
    // absorbed here: it throws KsgDataError to the caller.
    virtual QString GetObstetricKsg2() { return QStringLiteral("0"); }

    // Replaces the result's code and keeps its coefficient, for the periods
    // that offer it; false (nothing changed) for the others.
    virtual bool SetKSG(const QString& code)
    {
        Q_UNUSED(code);
        return false;
    }

    const CaseKey& Key() const { return m_key; }
    int Sex() const { return m_sex; }
    const QDate& CaseDate() const { return m_caseDate; }
    const QString& Mkb() const { return m_mkb; }
    const QString& MkbClass() const { return m_mkbClass; }
    const QString& MovProf() const { return m_movProf; }
    const QString& Sh() const { return m_sh; }

protected:
    KsgGrouper(KsgEnvironment env, CaseKey key, const QDate& date, int sex)
        : m_env(std::move(env)), m_key(std::move(key)), m_sex(sex), m_caseDate(date)
    {
    }

    // A grouper without reference data or case source is a programming
    // error (std::logic_error), not a case that cannot be grouped.
    void requireEnvironment() const;

    KsgEnvironment m_env;
    KsgMovement m_movement;
    bool m_hasMovement = false;

    TKsg m_result;
    QStringList m_foundCodes;
    QString m_failure;
    CaseKey m_key;
    int m_sex = 0;
    QDate m_caseDate;
    QString m_mkb;
    QString m_mkbClass;
    QString m_movProf;
    QString m_sh;
};

} // namespace taven
