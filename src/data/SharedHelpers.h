#pragma once
// Small helpers of the data module that several subsystems share: the
// organisation filters, the one-line policy and address texts, the status
// text of a case, the MES tariff filter and the planned amounts of a
// curation group. Pure functions; TDM feeds them from its datasets.

#include "platform/Money.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace taven {

class IniFile;

// ---- organisation filters -------------------------------------------------

// The working organisation and those included with it, as condition texts
// joined into statements by other routines. Every code in them has been
// checked to consist of digits, so the texts are safe to splice; each is
// written as an SQL string literal.
struct LpuFilters {
    QString lpuFilter;   // (lpu='001' or lpu='005')
    QString lpuFilterP;  // (p.lpu='001' or p.lpu='005')
    QString lpuList;     // '001','005'
    QStringList codes;   // 001, 005: for callers that bind them instead
    QStringList skipped; // included values refused as not numeric
};

// An organisation code: one to six decimal digits.
bool isNumericLpuCode(const QString& code);

// 'text' with every quote inside doubled.
QString sqlTextLiteral(const QString& text);

// Reads the included codes W_0, W_1, ... until the first missing key (the
// reader returns "error" for a missing key, as the settings lookup does).
// A non-numeric working code gives the empty literal; a non-numeric included
// value is skipped and listed in `skipped`.
LpuFilters buildLpuFilters(const QString& workingLpu, const std::function<QString(const QString& key)>& includedValue);
LpuFilters buildLpuFilters(const QString& workingLpu, const IniFile& settings);

// The organisation condition of the case list: the whole filter when the
// included organisations are shown, else " lpu='W' ".
QString pacientFilterText(bool showSubLpu, const QString& workingLpu, const LpuFilters& filters);

// ---- texts of the current case --------------------------------------------

using FieldReader = std::function<QVariant(const QString& field)>;

// Policy and identity document; docTypeName is the DOCTYPE_NAME of the case's
// PASPORTTYPE, nothing when it was not found.
QString polisText(const FieldReader& caseRow, const std::optional<QString>& docTypeName);
QString addressText(const FieldReader& caseRow);

inline constexpr const char* kNoErrorType = "Отсутствует таблица ошибок или вид ошибки";
// Status text of a case: its account, else the name of its validation code
// (nothing when ERRTYPE has no such row gives the fallback text).
QString caseStatusText(const QVariant& account, const QVariant& accountDate, const std::optional<QString>& errorName);

// ---- MES tariff list ------------------------------------------------------

// The filter of the tariff list as a condition with bound values (:today,
// :rang). Tariffs valid today list the levels 5, 6 and 9 besides the
// organisation's own; all periods list 5 and 6 only.
struct SqlCondition {
    QString text;
    QVariantMap values;
};
SqlCondition mesFilter(bool validMesOnly, int lpuRang, const QDate& today);

// ---- curation group amounts ----------------------------------------------

struct KurAmounts {
    Money st9, st10, st14, all;
};
// beds × bed days per bed give the planned bed days; the group's share
// (percent) of them times the bed-day cost of each article, to 0.01.
KurAmounts kurAmounts(const QVariant& beds, const QVariant& bedFunction, const QVariant& sharePercent,
                      const QVariant& cost9, const QVariant& cost10, const QVariant& cost14);

}  // namespace taven
