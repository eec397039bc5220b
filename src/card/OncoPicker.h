#pragma once
// The picker of the oncology and drug-therapy classifiers, without widgets:
// which rows each mode lists, at which validity date, and what a chosen row
// hands back. Every value reaches the database as a bound parameter; table
// names come only from the constants here.

#include <QDate>
#include <QString>
#include <QVariantList>

#include <algorithm>
#include <optional>
#include <vector>

namespace taven {

class TDM;

namespace onco {

inline constexpr const char* kPickerCaption = "Необходимо выбрать соответствующие данные";
inline constexpr const char* kShowAllDrugs = "Показать все лекарства";

enum class PickerMode : int {
    Stage = 10072018,
    Tumour = 18072018,
    Nodes = 180720181,
    Metastasis = 20072018,
    ReferralService = 11092018,
    Drug = 14112018,
    Scheme = 17122018,
    InfectionScheme = 1012022,
};

// The categories are taken as valid on this day, whatever the case's date.
inline const QDate kCategoryDay{2021, 7, 1};
// The drugs listed when the picker opens are those valid on this day.
inline const QDate kDrugDay{2022, 1, 31};
// The infection schemes are offered from this day on (by today's date).
inline const QDate kInfectionSchemesFrom{2022, 1, 1};

// The year choices "2021" .. "2024"; "2024" is chosen when the picker opens.
inline constexpr int kFirstYear = 2021;
inline constexpr int kLastYear = 2024;

// The label in front of the search box.
QString searchLabel(PickerMode mode);
// The prefix of a category column's title ("Стадия - " ...); empty for the
// other modes.
QString categoryTitle(PickerMode mode);

// One listed row: the code handed back and the text shown beside it.
struct PickRow {
    QString code;     // trimmed
    QString caption;  // the category's code (KOD_ST ...), the drug's name, ...
};

struct PickerContext {
    QString mkb;         // the movement's diagnosis
    QString schemeCode;  // the treatment editor's scheme (drug mode)
    QDate today = QDate::currentDate();
};

// The list of one picker: built when it opens, rebuilt by the search, the
// year choices and the "all drugs" tick.
class OncoPicker {
public:
    OncoPicker(TDM& dm, PickerMode mode, PickerContext context);

    PickerMode mode() const { return m_mode; }
    const std::vector<PickRow>& rows() const { return m_rows; }

    // Year choices and the "all drugs" tick are shown in these modes.
    bool yearsShown() const;
    bool allDrugsShown() const;
    int year() const { return m_year; }
    bool allDrugs() const { return m_allDrugs; }

    void open();
    // The search button; no effect in the modes without a search.
    void search(const QString& text);
    // A year choice clicked (scheme mode: searches in that year's table).
    void chooseYear(int year, const QString& text);
    void setAllDrugs(bool on, const QString& text);

private:
    void list(const QString& sql, const QVariantList& values);
    void drugsOpening();
    bool infectionCase() const;
    QString schemeTableByDate() const;

    TDM& m_dm;
    PickerMode m_mode;
    PickerContext m_context;
    int m_year = kLastYear;
    bool m_allDrugs = false;
    std::vector<PickRow> m_rows;
};

}  // namespace onco
}  // namespace taven
