#pragma once
// The settings and sort dialog without its widgets: the values of the
// settings page as kv.ini holds them, what OK writes, the UKMP check, and
// the order clause the sort page builds.

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>
#include <vector>

namespace taven {

class IniFile;
class SettingsFile;

// One default of a new case: its tick and its value (text for the text
// boxes, an integer code for the lookups; an empty value for a lookup
// without a choice).
struct CardDefaultValue {
    const char* flagKey;
    const char* valueKey;
    bool integer;
    bool ticked = false;
    QString value;
};

struct SettingsPageValues {
    std::vector<CardDefaultValue> defaults;  // in the order of kv::CardDefaultPairs
    bool ukmpOn = false;
    double ukmp = 1.0;
    bool payTicked = false;   // PayA
    bool anonTicked = false;  // AnonA
    bool nppTicked = false;   // NPPa (hidden)
    bool patronymicBySex = false;  // otchA
    int povtor = 1;
    QDate birthDateWarning{1890, 1, 1};
    int deleteKey = 0;  // del
    int blockSize = 200;  // maxsize
    int extraMonths = 1;  // monthp
    bool accountTreeByYears = false;
    bool keepBatchDialogOpen = false;  // accountclose
    QStringList includedLpus;  // of the working organisation
    QString regionCode;        // [Site] RegionCode: two digits, or empty
};

SettingsPageValues readSettingsPage(const SettingsFile& ini, const QString& workingLpu);

// OK of the settings page, after the column page: the region code (refused
// before anything is written unless it is two digits or empty), the included
// organisations, povtor, the defaults and the general options, NPPa. A
// profile or MES without a value keeps what kv.ini holds; another lookup
// without a value stops the OK there with an error (what was written
// before it stays written).
class SettingsValueError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
void writeSettingsPage(SettingsFile& ini, const QString& workingLpu, const SettingsPageValues& values);

// The UKMP box's check: the message, or nothing when the text passes.
std::optional<QString> ukmpError(const QString& text);

// The sort page: the grid's columns bound to stored fields, and the chosen
// entries in order.
struct SortColumn {
    QString title;
    QString field;
};
struct SortEntry {
    QString title;
    bool descending = false;  // mark "У"; ascending "В"
};
struct SortOrder {
    QString orderBy;  // " order by SUR_NAME desc,DATE_IN", empty when nothing chosen
    QString caption;  // "Фамилия (У),Дата поступления (В)"
};
SortOrder buildSortOrder(const QList<SortEntry>& entries, const QList<SortColumn>& columns);
QString sortMark(bool descending);

} // namespace taven
