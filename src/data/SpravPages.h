#pragma once
// The editing pages of the reference-book form without their widgets: the
// bank details of the working organisation or of a payer (mode 1001) and the
// insurance order of a profile with the structure of its bed-day plan by
// curation group (modes 1002, 1003, 1103). The form's boxes hand their texts
// in; every change ends with a commit of the run's transaction.

#include "data/SpravModes.h"
#include "platform/Money.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>

namespace taven {

class TDM;
class UserDialogs;

// ---- bank details (1001) ------------------------------------------------------

class SpravRekviz {
public:
    SpravRekviz(TDM& dm, UserDialogs& dialogs);

    // Reads the current row of rekviz. Own organisation (TIPE 0): the levels
    // of KKAT, the organisation's level, full and short name; payer (TIPE 1):
    // remembers the name the insurer bears now.
    void setUp();

    int tipe() const { return m_tipe; }
    bool ownOrganisation() const { return m_tipe == 0; }
    // The names panel, the level box and the licence fields.
    bool showNames() const { return m_tipe != 1; }
    bool showLicense() const { return m_tipe != 1; }
    // Form size of the page; 0: the design size.
    int width() const { return m_tipe == 0 || m_tipe == 1 ? 420 : 0; }
    int height() const { return m_tipe == 0 || m_tipe == 1 ? 576 : 0; }

    QStringList levels() const { return m_levels; }
    QString level() const { return m_level; }
    QString fullName() const { return m_fullName; }
    QString shortName() const { return m_shortName; }
    QString oldName() const { return m_oldName; }

    // "Ок" with the texts of "Полное", "Краткое в справочнике" and "Уровень".
    // True: saved, the form closes; false: refused or failed (told), the page
    // stays open with the row in editing.
    bool accept(const QString& fullName, const QString& shortName, const QString& level);
    // "Отмена": the row's editing or insertion is cancelled.
    void cancel();

    // After the own organisation's details were saved: the texts of the main
    // window's organisation status bar ("Код " + code, short name, "Ур-нь " +
    // level); nothing before, or for a payer.
    const std::optional<QStringList>& organisationShown() const { return m_organisationShown; }

private:
    TDM& m_dm;
    UserDialogs& m_dialogs;
    int m_tipe = 0;
    QStringList m_levels;
    QString m_level;
    QString m_fullName;
    QString m_shortName;
    QString m_oldName;
    std::optional<QStringList> m_organisationShown;
};

// ---- insurance order (1002, 1003, 1103) ----------------------------------------------

// The number reader of the page: decimal point ".", blanks around allowed.
std::optional<double> readShare(const QString& text);
// The reader's complaint about a text that is no number.
QString shareConversionError(const QString& text);
// A share as the page shows it: the shortest form, no trailing zeros.
QString shareText(double share);
// The total: at most two decimals; zeroEmpty: a zero total is an empty text
// ("#.##"), else "0" ("#0.##").
QString totalText(double total, bool zeroEmpty);

// The money of one curation group's row, from the profile's norms and the
// working organisation's coefficients, each taken to 0.0001.
struct KurRowMoney {
    Money kdst9;
    Money kdst10;
    Money kdst14;
    Money summa;
};
KurRowMoney kurRowMoney(int group, Money st9, Money st10, Money st14, Money kk, Money kSt10);

class SpravZakaz {
public:
    static constexpr int Groups = 5;
    struct Profile {
        QString code;
        QString name;
    };

    SpravZakaz(TDM& dm, UserDialogs& dialogs, SpravMode mode);

    // Fills the profile choice and the shares of the plan's groups.
    void setUp();

    QList<Profile> profiles() const { return m_profiles; }
    int currentProfile() const { return m_current; }  // index into profiles(), -1: none
    bool profileEnabled() const { return m_mode != SpravMode::InsuranceOrder; }
    const std::array<QString, Groups>& shares() const { return m_shares; }
    QString total() const { return m_total; }

    // Leaving the share box of a group (1..5): a text that is no number is
    // refused ("Не верное значение") and becomes "0"; otherwise the total is
    // formed anew. False: refused, the focus goes back to the box.
    bool leaveShare(int group, QString& text);
    void setShare(int group, const QString& text);

    // "Ок" with the chosen profile (its code). True: the form closes (saved,
    // or failed and told); false: refused, the page stays open.
    bool accept(const QString& profileCode);
    void cancel();

private:
    void formTotal();
    void save(const QString& profileCode);

    TDM& m_dm;
    UserDialogs& m_dialogs;
    SpravMode m_mode;
    QList<Profile> m_profiles;
    int m_current = -1;
    std::array<QString, Groups> m_shares{QStringLiteral("100"), QStringLiteral("0"), QStringLiteral("0"),
                                         QStringLiteral("0"), QStringLiteral("0")};
    QString m_total;
};

}  // namespace taven
