#include "ksg/KSGClass.h"

#include "ksg/KsgClasses.h"
#include "ksg/KsgError.h"
#include "ksg/KsgSqlHelpers.h"

#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <stdexcept>

namespace taven {

using namespace ksg;

namespace {

const QString kNone = QStringLiteral("0");

QVariantList texts(const QStringList& values)
{
    QVariantList out;
    for (const QString& v : values)
        out << textValue(v);
    return out;
}

} // namespace

KSGClass::KSGClass(const KsgEnvironment& env, int indef, const QString& lpu, int sex, const QDate& date)
    : env_(env), caseDate_(date), sex_(sex), indef_(indef), lpu_(lpu)
{
}

void KSGClass::Execute()
{
    try {
        LoadOperations();
        GetAgeGroup();
        LoadMainDiagnosis();
        GroupByOperations();
        GroupByDiagnosis();
    } catch (const DataError& e) {
        // The result reached so far stands.
        failure_ = e.text();
    }
}

QString KSGClass::GetKSG()
{
    if (resultCode_ == kNone)
        resultCode_ = mkb_.startsWith(QLatin1Char('C')) ? QStringLiteral("201.1") : QStringLiteral("199");
    return resultCode_;
}

// ---------------------------------------------------------------- inputs

void KSGClass::LoadOperations()
{
    operations_.clear();
    if (!env_.cases)
        throw std::logic_error("the grouper before 2015 needs the case source of its environment");
    std::vector<KsgCaseMovement> movements = env_.cases->movements(lpu_, indef_);
    std::stable_sort(movements.begin(), movements.end(), [](const KsgCaseMovement& a, const KsgCaseMovement& b) {
        if (a.dateOut != b.dateOut)
            return ksgDateBefore(a.dateOut, b.dateOut);
        return ksgDateBefore(a.dateIn, b.dateIn);
    });
    QList<int> lists;
    for (const KsgCaseMovement& m : movements)
        if (m.operListId != 0 && !lists.contains(m.operListId))
            lists << m.operListId;
    for (int id : lists)
        operations_ += env_.cases->operations(id);
}

void KSGClass::GetAgeGroup()
{
    QDate first;
    for (const KsgCaseMovement& m : env_.cases->movements(lpu_, indef_))
        if (m.dateIn.isValid() && (!first.isValid() || m.dateIn < first))
            first = m.dateIn;
    const QDate a = dateOrZero(first);
    const QDate b = dateOrZero(env_.cases->birthDate(lpu_, indef_));
    if (b.addMonths(216) > a) {
        ageGroup_ = 2;
        newbornClass_ = b.daysTo(a) > 28 ? 1 : 2;
    } else {
        ageGroup_ = 1;
        newbornClass_ = 1;
    }
}

void KSGClass::LoadMainDiagnosis()
{
    mkb_.clear();
    try {
        const std::vector<KsgCaseMovement> movements = env_.cases->movements(lpu_, indef_);
        const KsgCaseMovement* last = nullptr;
        for (const KsgCaseMovement& m : movements) {
            if (!last || ksgMainDiagnosisFrom(*last, m))
                last = &m;
        }
        if (last)
            mkb_ = last->mkb;
    } catch (const KsgDataError&) {
        mkb_.clear();
    }
}

// ---------------------------------------------------------------- look-ups

int KSGClass::count(const QString& sql, const QVariantList& values)
{
    QSqlQuery q = runRuleQuery(env_.db, sql, values);
    return q.next() ? q.value(0).toInt() : 0;
}

std::vector<KSGClass::RuleRow> KSGClass::ruleRows(bool byOperation)
{
    QString sql;
    QVariantList values;
    if (byOperation) {
        sql = QStringLiteral("select distinct h.kod_oper, h.ksg, k.kf, k.ksg_group, c.sex, c.age, c.field_exception "
                             "from spr_ksg_hir h join spr_ksg k on k.ksg = h.ksg "
                             "join spr_ksg_add_conditions c on c.ksg = h.ksg "
                             "where h.kod_oper in (%1)")
                  .arg(placeholders(operations_.size()));
        values = texts(operations_);
    } else {
        sql = QStringLiteral("select distinct '', m.ksg, k.kf, k.ksg_group, c.sex, c.age, c.field_exception "
                             "from spr_ksg_mkb m join spr_ksg k on k.ksg = m.ksg "
                             "join spr_ksg_add_conditions c on c.ksg = m.ksg "
                             "where m.mkb = ?");
        values << textValue(mkb_);
    }
    sql += QStringLiteral(" and ? between k.date_begin and k.date_end"
                          " and (c.newborns_age = 0 or c.newborns_age = ?) order by 3 desc");
    values << caseDate_ << newbornClass_;
    QSqlQuery q = runRuleQuery(env_.db, sql, values);
    std::vector<RuleRow> rows;
    while (q.next())
        rows.push_back({rtrimmed(q.value(0).toString()), rtrimmed(q.value(1).toString()), q.value(3).toInt(),
                        q.value(4).toInt(), q.value(5).toInt(), q.value(6).toInt()});
    if (q.lastError().isValid())
        throw KsgDataError(q.lastError().text());
    return rows;
}

QString KSGClass::KeepBetterKsg(const QString& ksg)
{
    if (!env_.reference)
        throw std::logic_error("the grouper before 2015 needs the reference data of its environment");
    const std::optional<double> kf = env_.reference->coefficients().kfAt(ksg, caseDate_);
    if (!kf)
        return kNone;
    if (*kf > resultKf_) {
        resultCode_ = ksg;
        resultKf_ = *kf;
        return ksg;
    }
    return kNone;
}

QString KSGClass::CheckExtraMkb(const QString& operation, const QString& ksg, bool strict)
{
    try {
        if (count(QStringLiteral("select count(*) from spr_ksg_extra_mkb where oper = ?"),
                  {textValue(operation)}) == 0) {
            if (strict)
                return kNone;
            KeepBetterKsg(ksg);
            return resultCode_;
        }
        if (count(QStringLiteral("select count(*) from spr_ksg_extra_mkb where oper = ? and ? between mkb1 and mkb2 "
                                 "and ksg = ?"),
                  {textValue(operation), textValue(mkb_), textValue(ksg)}) > 0) {
            KeepBetterKsg(ksg);
            return resultCode_;
        }
        return kNone;
    } catch (const DataError&) {
        return kNone;
    }
}

QString KSGClass::CheckExtraMkbAll(const QString& ksg)
{
    if (operations_.isEmpty())
        return kNone;
    try {
        const QString sql = QStringLiteral("select count(*) from spr_ksg_extra_mkb where oper in (%1) "
                                           "and ? between mkb1 and mkb2 and ksg = ?")
                                .arg(placeholders(operations_.size()));
        if (count(sql, texts(operations_) << textValue(mkb_) << textValue(resultCode_)) == 0)
            KeepBetterKsg(ksg);
        return resultCode_;
    } catch (const DataError&) {
        return kNone;
    }
}

QString KSGClass::CheckExtraOper(const QString& ksg)
{
    if (operations_.isEmpty())
        return kNone;
    try {
        const QString sql = QStringLiteral("select count(*) from spr_ksg_extra_oper where cod_oper in (%1) and ksg = ?")
                                .arg(placeholders(operations_.size()));
        if (count(sql, texts(operations_) << textValue(ksg)) > 0) {
            KeepBetterKsg(ksg);
            return resultCode_;
        }
        return kNone;
    } catch (const DataError&) {
        return kNone;
    }
}

QString KSGClass::CheckExclusOther(const QString& operation, const QString& ksg)
{
    try {
        QSqlQuery own =
            runRuleQuery(env_.db,
                         QStringLiteral("select ksg from spr_ksg_exclus_other_ksg where oper = ? and esort = 0"),
                         {textValue(operation)});
        if (!own.next()) {
            KeepBetterKsg(ksg);
            return resultCode_;
        }
        const bool ownKsg = rtrimmed(own.value(0).toString()) == ksg;
        // A diagnosis rule of one of the KSGs the operation excludes decides.
        QSqlQuery byDiagnosis =
            runRuleQuery(env_.db,
                     QStringLiteral("select m.ksg from spr_ksg_mkb m where m.mkb = ? and m.ksg in "
                                    "(select e.ksg from spr_ksg_exclus_other_ksg e where e.oper = ?)"),
                     {textValue(mkb_), textValue(operation)});
        const bool decides = byDiagnosis.next() ? rtrimmed(byDiagnosis.value(0).toString()) == ksg : ownKsg;
        if (!decides)
            return kNone;
        KeepBetterKsg(ksg);
        return resultCode_;
    } catch (const DataError&) {
        return kNone;
    }
}

bool KSGClass::SexOperOk(const QString& ksg, int sex, const QString& operation)
{
    return count(QStringLiteral("select count(*) from spr_ksg_sex_oper where ksg = ? and oper = ?"),
                 {textValue(ksg), textValue(operation)}) == 0 ||
           sex == sex_;
}

bool KSGClass::SexMkbOk(const QString& ksg, int sex)
{
    return count(QStringLiteral("select count(*) from spr_ksg_sex_mkb where ksg = ? and mkb = ?"),
                 {textValue(ksg), textValue(mkb_)}) == 0 ||
           sex == sex_;
}

bool KSGClass::AgeMkbOk(const QString& ksg, int age)
{
    return count(QStringLiteral("select count(*) from spr_ksg_age_mkb where ksg = ? and mkb = ?"),
                 {textValue(ksg), textValue(mkb_)}) == 0 ||
           age == ageGroup_;
}

// ---------------------------------------------------------------- grouping steps

void KSGClass::GroupByOperations()
{
    if (operations_.isEmpty())
        return;
    for (const RuleRow& row : ruleRows(true)) {
        const QString& k = row.ksg;
        const QString& o = row.operation;
        if (row.sex != 0 && !SexOperOk(k, row.sex, o))
            continue;
        if (!(row.ksgGroup == 3 && row.fieldException != 0) && KeepBetterKsg(k) != kNone)
            return;
        switch (row.fieldException) {
        case 2:
        case 5:
            if (CheckExtraMkb(o, k, false) != kNone)
                return;
            break;
        case 4:
            if (CheckExclusOther(o, k) != kNone)
                return;
            break;
        case 6:
        case 9:
            if (CheckExclusOther(o, k) != kNone && CheckExtraMkb(o, k, false) != kNone)
                return;
            break;
        default:
            break;
        }
    }
}

void KSGClass::GroupByDiagnosis()
{
    if (mkb_.isEmpty())
        return;
    for (const RuleRow& row : ruleRows(false)) {
        const QString& k = row.ksg;
        if ((row.sex != 0 && !SexMkbOk(k, row.sex)) || (row.age != 0 && !AgeMkbOk(k, row.age)))
            continue;
        if (row.ksgGroup == 3 && row.fieldException != 0) {
            switch (row.fieldException) {
            case 2:
                if (k == QLatin1String("39") && resultCode_ != QLatin1String("107")) {
                    KeepBetterKsg(k);
                    return;
                }
                continue;
            case 3:
            case 5:
            case 7:
            case 9:
                if (CheckExtraOper(k) != kNone)
                    return;
                continue;
            case 4:
                KeepBetterKsg(k);
                return;
            case 6:
                for (const QString& operation : operations_)
                    if (CheckExtraMkb(operation, k, true) != kNone)
                        KeepBetterKsg(k);
                return;
            default:
                continue;
            }
        }
        if (k == QLatin1String("39") || k == QLatin1String("40")) {
            if (CheckExtraMkbAll(k) == kNone)
                KeepBetterKsg(k);
        } else {
            KeepBetterKsg(k);
        }
        return;
    }
}

// ---------------------------------------------------------------- protocol

KsgLegacyGrouper::KsgLegacyGrouper(const KsgEnvironment& env, const QString& lpu, int indef, const QDate& date,
                                   int sex)
    : KsgGrouper(env, lpu, indef, date, sex), legacy_(env, indef, lpu, sex, date)
{
}

void KsgLegacyGrouper::Execute()
{
    legacy_.Execute();
    const QString code = legacy_.GetKSG();
    result_ = TKsg(code, legacy_.Kf());
    mkb_ = legacy_.Mkb();
    failure_ = legacy_.Failure();
}

} // namespace taven
