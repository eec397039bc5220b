#pragma once
// The reference rows of the MES engines, read once per run: each table the
// first time a case needs it, then looked up in memory as the database
// compares (trailing blanks do not count, a NULL matches nothing). A failed
// read throws DataError; the table is read again for the next case.

#include "cost/CostReference.h"
#include "platform/Decimal.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace taven {

// mes_all_new: the standard of a MES code.
struct MesStandardRow {
    ValidityRange valid;
    int std = 0;
    Decimal st1, st2, st9, st10, st14;
    Decimal f1, f2, f9, f10, f14;
};

// The organisation's groups of articles 1 and 2 at the date; 5 without a row.
struct ArticleGroups {
    int g1 = 5, g2 = 5;
};

// prof_gr: the norm of a profile for a group and an article.
struct ProfileNormRow {
    std::optional<int> prof, gr, st;
    ValidityRange valid;
    std::optional<Decimal> money;
};

// dop_st: a supplement by its code.
struct MesSupplementRow {
    std::optional<int> code;
    ValidityRange valid;
    Decimal st9, st10, st14;
};

struct MesReferenceTables;

class MesReference {
public:
    explicit MesReference(QSqlDatabase db);
    ~MesReference();
    MesReference(const MesReference&) = delete;
    MesReference& operator=(const MesReference&) = delete;

    // The first standard of the code valid at the date; null when none.
    const MesStandardRow* standard(const QString& mes, const QDate& date);
    // spr_lpu_koef, kind 1: the organisation's coefficient of article 1, 9,
    // 10 or 16 at the date (of the last row); none without a row.
    std::optional<Decimal> coefficient(const QString& lpu, int article, const QDate& date);
    // lpu_gr of the organisation as a number.
    ArticleGroups articleGroups(const QString& lpu, const QDate& date);
    // The group of the first row of the organisation at the date (of the
    // article when one is given); none without a row, 0 for a NULL group.
    std::optional<int> group(int mo, std::optional<int> article, const QDate& date);
    // The norms of a profile at the date, in the database's order.
    std::vector<const ProfileNormRow*> profileNorms(int prof, const QDate& date);
    // The refusal tariff of article 1 at the organisation's level
    // (spr_otkaz_st by spr_mo_ur) at the date, of the last row; none without.
    std::optional<Decimal> refusalTariff(const QString& lpu, const QDate& date);
    // mes_dpl: tariffs 1 and 2 of a paid service summed over its rows valid at the date.
    std::pair<Decimal, Decimal> serviceTariffs(const QString& code, const QDate& date);
    // spr_ksg_lpu_levels: the organisation's level of paid services at the
    // date (0 for a NULL); none without a row.
    std::optional<int> serviceLevel(const QString& lpu, const QDate& date);
    // The first supplement of the code valid at the date; null when none.
    const MesSupplementRow* supplement(int code, const QDate& date);
    // lpu_norm16_new: the first norm of article 16 of the group at the date;
    // none without a row or for a NULL norm.
    std::optional<Decimal> norm16(int group, const QDate& date);
    // Whether mes_except lists the code with the exception type.
    bool exception(const QString& mes, int type);

private:
    QSqlDatabase m_db;
    std::unique_ptr<MesReferenceTables> m_tables;
};

} // namespace taven
