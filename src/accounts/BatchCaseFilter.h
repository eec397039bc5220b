#pragma once
// The case condition of the batch dialog's batch page: from a record of the
// page's controls to SQL text over PACIENT (alias p) with bound values, and
// the case keys it selects. The runs over the filtered cases take that list
// of keys; each builds the condition afresh when it starts.

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <array>
#include <vector>

namespace taven {

// What the batch page shows when a run starts.
struct BatchFilterControls {
    bool byDate = false;  // "Отбор по дате"
    QDate from, to;       // "C", "По": both days included
    bool byPayType = false;             // "Добавить отбор по виду оплаты"
    std::array<bool, 5> payTypes{};     // pay types 1..5, index 0 = type 1
    enum class Records { Erroneous, Valid, All };
    Records records = Records::All;     // group "Тип записей"
    bool includeAccounts = false;       // the account box ("Включать данные счетов")
    bool includedLpus = false;          // "Данные подчин-х. ЛПУ"
};

// How a run reads the controls.
struct CaseFilterRules {
    // "Только ошибочные": direct not 0 and, for the batch runs, not 39.
    bool erroneousSkips39 = true;
    bool payTypes = true;
    enum class Account {
        Always,         // only cases in no account: neither number nor date
        UnlessTicked,   // ... unless the account box is ticked
        NumberOnly,     // only cases without an account number (a date may stay)
    };
    Account account = Account::Always;
    // The case reports look further back: the "C" date moves back by this
    // many months ([constans] monthp) and cases without a discharge date
    // are taken too; 0 keeps the window as entered.
    int widenMonths = 0;
};

// The KSG recount reads the same controls by rules of its own.
inline constexpr CaseFilterRules KsgRecountFilterRules{false, false, CaseFilterRules::Account::UnlessTicked};

struct CaseFilter {
    QString where;        // "p.out_date between ? and ? and ..."; never empty
    QVariantList values;  // bound in order
};

// The working organisation alone, or its whole set (codes as
// TDMDatasets::BuildLpuFilters gives them) with "Данные подчин-х. ЛПУ".
CaseFilter BuildCaseFilter(const BatchFilterControls& controls, const QString& workingLpu,
                           const QStringList& setCodes, const CaseFilterRules& rules = {});

// INDEF of every case the filter selects, ascending. Throws DataError.
std::vector<qint64> selectCaseIds(const QSqlDatabase& db, const CaseFilter& filter);

} // namespace taven
