#pragma once
// The person and case pages of the selection dialog without their widgets:
// the address kept for cancel, the policy and identity-document series rules,
// the insurer deduced from a policy series, the out-of-region documents, the
// special-case marks and the operation and diagnosis lists of a movement.
// Everything works on the case datasets of the data module (qPacient,
// qpacino, qpacmov), which the card keeps in edit mode while it is open.

#include "platform/SettingsIni.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace taven {

class Dataset;
class TDM;
class UserDialogs;

namespace person {

inline constexpr const char* kNoData = "Не введены данные";

// ---- address pages ----------------------------------------------------------------------

// The address of the case row when the page opened.
class AddressSnapshot {
public:
    void save(Dataset& pacient);
    // Cancel of the address page (six fields) or of the coded one (nine,
    // failures ignored).
    void restore(Dataset& pacient, bool coded) const;
    QString value(const QString& field) const;

private:
    QList<QPair<QString, QString>> m_values;
};

// ---- documents page ---------------------------------------------------------------------

enum class PolicyKind { None, Policy, Enp, Foreign, Temporary };
int doctypeOf(PolicyKind kind);  // 6, 7, 8, 26; 0 for None

// The nine policy edits and the checked radio button.
struct PolicyEdits {
    PolicyKind kind = PolicyKind::None;
    QString policySeries, policySuffix, policyNumber;  // "Полис": Edit8, Edit9, Edit10
    QString enpSeries, enpNumber;                      // Edit11, Edit12
    QString foreignSeries, foreignNumber;              // Edit13, Edit14
    QString tempSeries, tempNumber;                    // Edit43, Edit40
    bool operator==(const PolicyEdits&) const = default;
};

// The edits as the page opens on the case's DOCTYPE, INSUR_C, SERIA, NUMBER.
PolicyEdits loadPolicy(const QString& doctype, int insurC, const QString& seria, const QString& number);
// Series and number of the checked kind, trimmed; the "Полис" parts joined by "-".
QPair<QString, QString> policyOf(const PolicyEdits& edits);
QString joinSeries(const QString& first, const QString& second, const QString& separator);

// The insurer rule of the setting: suffix → code.
QList<QPair<QString, int>> parseSeriesCompanyRule(const QString& text);
// The insurer of a series by its last two characters; none for a series
// shorter than two or a suffix not in the rule.
std::optional<int> companyOfSeries(const QString& series, const QList<QPair<QString, int>>& rule);

// "4507" with document type 14 becomes "45 07"; anything else stays.
QString formattedPassportSeries(const QString& series, int pasportType);

// "Ок" of the documents page: false when the page stays open (told "Не введены данные").
bool confirmDocuments(Dataset& pacient, UserDialogs& dialogs, const PolicyEdits& edits,
                      const QList<QPair<QString, int>>& rule);
// "Удалить": the case row loses its policy and is posted.
void deletePolicy(Dataset& pacient);
// Closing while the documents page is shown: no passport series or number
// means no document type.
void closeDocuments(Dataset& pacient);

// Status bar texts: series, two blanks, number.
QString seriesAndNumber(const QString& series, const QString& number);
// "Паспорт" for types 1 and 5, "Др. документ" for 9, else empty (unchanged).
QString passportKindText(int pasportType);

// ---- out-of-region documents page -------------------------------------------------------

// Document types 1 and 5 take the series in two edits.
bool twoPartPassportSeries(int pasportType);
// PSERIA split into the two edits as the page opens.
QPair<QString, QString> splitPassportSeries(const QString& pasportType, const QString& pseria);
// "Ок": DOCTYPE 8 and PSERIA from the edits.
void confirmForeignDocuments(Dataset& pacient, const QString& part1, const QString& part2, const QString& single);
// The insurer picked for the out-of-region row; with the button the OGRN of
// that insurer of the row's territory goes into OGRN_SMO too.
void applyPickedInsurer(TDM& dm, Dataset& pacino, const QString& name, bool withOgrn);

// ---- special-case page ------------------------------------------------------------------

std::array<bool, 4> specialCaseBoxes(const QString& osSl);
QString specialCaseText(const std::array<bool, 4>& boxes);
void confirmSpecialCase(Dataset& pacino, const std::array<bool, 4>& boxes);

// ---- list pages -------------------------------------------------------------------------

// Loads the list of the current movement into list (kind 1 operations, 2
// diagnoses) and gives the column titles.
QStringList refrList(Dataset& list, Dataset& movement, int kind);

}  // namespace person
}  // namespace taven
