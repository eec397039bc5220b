#pragma once
// "Стоимость случая": the cost certificate of one case in the template
// sprav_cost.xlsx. A case outside any account is priced on the spot to show
// what it would cost; the pricing is undone once the sheet is filled, since
// a report changes nothing in the database. A case in an account shows its
// stored cost.

#include "cost/CaseCostDispatcher.h"

#include <QDate>
#include <QString>

namespace taven {

class Connection;
class ReportWorkbook;
class UserDialogs;

inline constexpr const char* CaseCostSheetTemplate = "sprav_cost.xlsx";
inline constexpr const char* KsgCostFailedMessage = "Ошибка расчёта КСГ";

struct CaseCostSheetRequest {
    CaseKey key;
    QString regionLpuPrefix;  // Site / RegionLpuPrefix
    QDate today = QDate::currentDate();
};

// Opens the template into the workbook and fills the active sheet. False
// when the case row is missing (nothing is opened). A failed read, a failed
// pricing by the MES engine or a missing template throws; nothing the
// pricing wrote stays.
bool fillCaseCostSheet(Connection& connection, CaseCostEngines& engines, UserDialogs& dialogs,
                       ReportWorkbook& workbook, const CaseCostSheetRequest& request);

} // namespace taven
