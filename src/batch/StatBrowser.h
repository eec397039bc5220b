#pragma once
// What the statistics browser shows beside its grids: the texts of its three
// bars of totals, the status of the current case and the colour of a case
// row. The browser and the selection dialog fill the bars from here.

#include "batch/Selection.h"
#include "platform/SettingsIni.h"

#include <QDate>
#include <QString>
#include <QVariant>

namespace taven {

class Connection;

// The organisations offered the curation document; the values are the site's.
inline constexpr TextSetting CurationReportLpuSetting{"SiteRules", "CurationReportLpu", ""};

// A registry or document asked for while the browser shows no case.
inline constexpr const char* NothingShownText =
    "Нет показанных записей. Выберите записи командой \"Все записи\" или \"Произвольные выборки\"";
bool offersCurationDocument(const IniFile& ini, const QString& lpu);

struct StatBars {
    QString count, money, days;  // bar "StatusBar"
    QString art1, art2;          // bar "sbart2"
    QString art9, art10, art14;  // bar "sbArt"
};

// The captions before the first fill.
StatBars designBars();
// "Все записи": every case of the organisation.
StatBars allRecordsBars(Connection& connection, const QString& lpu);
// A confirmed selection of `rows` cases; a failing total leaves its label alone.
StatBars selectionBars(Connection& connection, const SelectionSql& selection, int rows);

// The status line of the current case: its account, or the name of its
// validation code; "Отсутствует таблица ошибок или вид ошибки" when neither
// can be read.
QString caseStatusText(Connection& connection, const QVariant& account, const QVariant& acDate, const QVariant& direct);

enum class CaseRowColour { Default, Green, Red, Black };
CaseRowColour caseRowColour(const QVariant& account, const QVariant& acDate, const QVariant& direct);

// The values of the statement's one row (empty when it has none).
QVariantList readOneRow(Connection& connection, const BoundSql& statement);

} // namespace taven
