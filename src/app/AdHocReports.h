#pragma once
// The ad-hoc reports of the documents menu over the cases discharged in a
// period, across every organisation of the database, each into a new
// workbook. The reports only read; the caller hands the workbook to the user.

#include <QDate>
#include <QString>

#include <array>
#include <optional>

namespace taven {

class ReportWorkbook;
class TDM;

struct ReportPeriod {
    QDate from;  // both bounds included
    QDate to;
};

// The comparison signs offered for the KSG conditions.
enum class KsgOperator { Equal, LessEqual, GreaterEqual, Less, Greater };
inline constexpr std::array<const char*, 5> KsgOperatorTexts{"=", "<=", ">=", "<", ">"};
std::optional<KsgOperator> ksgOperatorOf(const QString& text);

// One condition row of the parameter dialog: a sign and a number, each
// possibly missing.
struct KsgCondition {
    std::optional<KsgOperator> sign;
    std::optional<int> number;
    bool filled() const { return sign && number; }
};
// KSG1 first and second, KSG2 first and second: a condition with both its
// sign and its number applies; a KSG code that is not a whole number meets
// no condition.
struct KsgConditions {
    KsgCondition ksg1, ksg1b, ksg2, ksg2b;
};

// The prefix of the rows of the 97-column reports' header lines.
inline constexpr int WideReportColumns = 97;

void reportCasesWithMovements(TDM& dm, ReportWorkbook& book, const ReportPeriod& period);  // "_3 дня_пациент_движение"
void reportKsgRange(TDM& dm, ReportWorkbook& book, const ReportPeriod& period,
                    const KsgConditions& conditions);                                   // "КСГ1..КСГ2"
void reportByDepartments(TDM& dm, ReportWorkbook& book, const ReportPeriod& period);     // "_По отделениям"
void reportProfile110(TDM& dm, ReportWorkbook& book, const ReportPeriod& period);        // "_110"
void reportWorkAnalysis(TDM& dm, ReportWorkbook& book, const ReportPeriod& period);      // "_Анализ работы_n"
void reportTreatedAnalysis(TDM& dm, ReportWorkbook& book, const ReportPeriod& period);   // "_Анализ пролеченных больных"
void reportAgeStatistics(TDM& dm, ReportWorkbook& book, const ReportPeriod& period);     // "_Статистика"

// The statement text of the KSG report's selection (for the record: values
// are bound, the signs come from KsgOperatorTexts).
QString ksgSelectionSql(const KsgConditions& conditions);

} // namespace taven
