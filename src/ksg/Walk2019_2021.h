#pragma once
// Rules of the movement walk that belong to the periods 2019 to 2021: the
// split of a movement's KSG into the first or the second list, the drug
// scheme that replaces "st36.003", the COVID-19 sub-codes of the grouper of
// 2020 (KSGClass042020), and the choice of the best KSG of a list.
// A failed query throws KsgDataError: it ends the walk of the case.

#include "ksg/KsgGrouper.h"
#include "ksg/KsgPeriods.h"

#include <QDate>
#include <QSet>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace taven::walk2019_2021 {

// Rehabilitation KSGs of 2019 (st37.001 to st37.007, st37.011 to st37.023 and
// st36.016): a leading movement with one of them sends the other movements
// to the second list.
const QSet<QString>& rehabilitationKsgs2019();

// The walks of KSGClass012019 to KSGClass072021: the movement's KSG goes to
// the first list when it shares the leading profile or the leading
// diagnosis class and the leading KSG is no rehabilitation KSG, or when the
// exclusion flag is set; else to the second list.
bool goesToFirstList(const QString& movProf, const QString& mkbClass, const QString& leadingProfile,
                     const QString& leadingClass, const QString& leadingKsg, bool exclusionFlag);

// The drug scheme of an "st36.003" result (KSGClass012020 to KSGClass072021;
// other periods and other results are left alone): the movement's drug
// injections (ZNO_LEK_PR of onkSlList) counted by registration number; every
// spr_ksg_lek row with that number and count sets the grouper's KSG, the
// last one read winning. In 2021 a result still "st36.003" becomes
// "st36.003.018". A registration number that is no whole number matches no
// row.
void applyDrugSchemeRule(KsgGrouper& grouper, KsgPeriod period, const QSqlDatabase& db, const QVariant& onkSlList);

// Which rows of SPR_KSG a choice looks at: all, only the COVID base codes of
// 2020, or all but those.
enum class BaseCodes { Any, Only, Without };

// COVID base codes of KSGClass042020 ("st23.004", "st12.013", "st12.013.0",
// "st12.008", "st12.009", "st12.008.0", "st12.009.0", "st36.004").
const QSet<QString>& covidBaseCodes();

// Among the SPR_KSG rows of the listed codes or "0" (filtered by base), valid
// at the date when one is given, the KSG with the highest kf, ties to the
// lower ksg_group; "" when no row qualifies.
QString chooseBestKsg(const QSqlDatabase& db, const QStringList& codes, const std::optional<QDate>& date,
                      BaseCodes base);

// The COVID sub-codes that follow the base code of a case (indef): "U07
// present" and "sh present" look at every movement of the case with a
// profile other than 90. None for an empty or any other code.
QStringList covidSubCodes(const QSqlDatabase& db, int indef, const QString& baseCode);

// The COVID step of a list (KSGClass042020): its best base code, regardless
// of validity, brings in its sub-codes, appended to the list.
void appendCovidSubCodes(const QSqlDatabase& db, int indef, QStringList& list);

} // namespace taven::walk2019_2021
