#pragma once
// The grouper protocol. A grouper is made for one movement (or, in the early
// periods, for the whole stay) with the organisation code, case key,
// reference date and sex of the case; Execute runs once; GetKSG gives the
// result; then the grouper is released. Execute never throws: any failure
// leaves the result ("0", 0).

#include "ksg/Ksg.h"
#include "ksg/KsgCaseSource.h"
#include "ksg/KsgReference.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <memory>

namespace taven {

class UserDialogs;

// What the groupers of one run (a case save, a batch) share: the reference
// tables loaded once, the case statements prepared once, the user dialogs
// for the one message a grouper may show, and the organisations of the
// setting OnkoOperLpu (section Site of kv.ini).
struct KsgEnvironment {
    KsgEnvironment() = default;
    explicit KsgEnvironment(const QSqlDatabase& db, UserDialogs* dialogs = nullptr, QStringList onkoOperLpu = {});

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
        movement_ = movement;
        hasMovement_ = true;
    }

    virtual void Execute() = 0;

    QString GetKSG() const { return result_.Code; }
    const TKsg& Result() const { return result_; }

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

    const QString& Lpu() const { return lpu_; }
    int Indef() const { return indef_; }
    int Sex() const { return sex_; }
    const QDate& CaseDate() const { return caseDate_; }
    const QString& Mkb() const { return mkb_; }
    const QString& MkbClass() const { return mkbClass_; }
    const QString& MovProf() const { return movProf_; }
    const QString& Sh() const { return sh_; }

protected:
    KsgGrouper(KsgEnvironment env, QString lpu, int indef, const QDate& date, int sex)
        : env_(std::move(env)), lpu_(std::move(lpu)), indef_(indef), sex_(sex), caseDate_(date)
    {
    }

    KsgEnvironment env_;
    KsgMovement movement_;
    bool hasMovement_ = false;

    TKsg result_;
    QString lpu_;
    int indef_ = 0;
    int sex_ = 0;
    QDate caseDate_;
    QString mkb_;
    QString mkbClass_;
    QString movProf_;
    QString sh_;
};

} // namespace taven
