#include "cost/KsgCostWriter.h"

#include "data/DataError.h"
#include "data/Sql.h"

#include <QSet>

namespace taven {

namespace {

const char* const statementTexts[] = {
    // The money of a case in one request rather than six statements; the
    // parameters have the types of the columns they go to.
    "execute block (indef integer = ?, lpu_number integer = ?, lpu varchar(3) = ?, "
    "st_ksg1 integer = ?, ksg1 double precision = ?, st_ksg2 integer = ?, ksg2 double precision = ?, "
    "st_supplement integer = ?, supplement double precision = ?, summa double precision = ?) as begin "
    "delete from KSG_MONEY where INDEF = :indef and LPU = :lpu_number; "
    "update PACMOV set ST1 = 0, ST2 = 0, ST9 = 0, ST10 = 0, ST12 = 0, ST14 = 0, ST16 = 0, SUMMA = 0, SUMMA_12 = 0 "
    "where INDEF = :indef and LPU = :lpu; "
    "insert into KSG_MONEY (INDEF, LPU, ST, MONEY) values (:indef, :lpu_number, :st_ksg1, :ksg1); "
    "insert into KSG_MONEY (INDEF, LPU, ST, MONEY) values (:indef, :lpu_number, :st_ksg2, :ksg2); "
    "insert into KSG_MONEY (INDEF, LPU, ST, MONEY) values (:indef, :lpu_number, :st_supplement, :supplement); "
    "update PACIENT set SUMMA = :summa where INDEF = :indef and LPU = :lpu; end",
    "delete from PACMOV_KSG where INDEF = ?",
    "insert into PACMOV_KSG (INDEF, ID_PACMOV, N_KSG, KSG) values (?, ?, ?, ?)",
    "delete from KOEF_KSG where ID_INDEF = ?",
    "insert into KOEF_KSG (ID, ID_INDEF, N_KSG, KSG, K_F_103, VES_KSG_104, KOEF_KSGLPULEVEL_109, KOEF_AGE_110, "
    "KOEF_REANIMAT_111, KOEF_NUMBEROFKD_113114, K_3D_115116, KSKP_117, K_ODNOTIP_118, KOEF_SOP_15_119, "
    "KOEF_HIR_16_120, KOEF_KSLP_GERIA_121, KOEF_28_122, K_PR_M_123) "
    "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
};

int lpuNumber(const QString& lpu)
{
    bool numeric = false;
    const int n = lpu.trimmed().toInt(&numeric);
    if (!numeric)
        throw DataError(QStringLiteral("Код организации не число: ") + lpu);
    return n;
}

// A coefficient's text as the record keeps it: decimal point, no blanks around.
QVariant koefText(const QString& text)
{
    QString t = text;
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    return sql::text(t.trimmed());
}

QVariant koefValue(const std::optional<Decimal>& value)
{
    return value ? QVariant(value->toText()) : QVariant(QMetaType::fromType<QString>());
}

} // namespace

KsgCostWriter::KsgCostWriter(QSqlDatabase db) : m_db(std::move(db)) {}

KsgCostWriter::~KsgCostWriter() = default;

sql::Statement& KsgCostWriter::statement(Statement s)
{
    static_assert(std::size(statementTexts) == StatementCount);
    std::unique_ptr<sql::Statement>& p = m_statements[s];
    if (!p)
        p = std::make_unique<sql::Statement>(m_db, QString::fromUtf8(statementTexts[s]));
    return *p;
}

void KsgCostWriter::writeMoney(int indef, const QString& lpu, const MoneyParts& parts)
{
    const int number = lpuNumber(lpu);
    statement(WriteMoney).exec({indef, number, lpu, StKsg1, parts.ksg1.toDouble(), StKsg2, parts.ksg2.toDouble(),
                                StSupplement, parts.supplement.toDouble(), parts.total().toDouble()});
}

void KsgCostWriter::writeMovementLinks(int indef, const QString& ksg1, const QString& ksg2,
                                       const std::vector<MovementLink>& links)
{
    statement(DeleteLinks).exec({indef});
    QSet<QPair<qint64, int>> written;
    for (const MovementLink& l : links) {
        if (l.nKsg != 1 && l.nKsg != 2)
            throw std::logic_error("a movement link names KSG 1 or 2");
        if (written.contains({l.movementKey, l.nKsg}))
            continue;
        written.insert({l.movementKey, l.nKsg});
        statement(InsertLink).exec({indef, l.movementKey, l.nKsg, sql::text(l.nKsg == 1 ? ksg1 : ksg2)});
    }
}

void KsgCostWriter::writeKoef(int indef, const std::vector<KoefKsgRecord>& records)
{
    statement(DeleteKoef).exec({indef});
    for (const KoefKsgRecord& r : records)
        statement(InsertKoef)
            .exec({indef, indef, r.nKsg, sql::text(r.ksg), koefText(r.levelKoef), koefText(r.kf),
                   koefValue(r.specific), koefValue(r.age), koefValue(r.reanimation), koefValue(r.shortStay),
                   koefValue(r.interrupted), koefValue(r.kskp), koefValue(r.repeated), koefValue(r.comorbidity),
                   koefValue(r.surgery), koefValue(r.geriatric), koefValue(r.combination), koefValue(r.prm)});
}

void KsgCostWriter::write(const KsgCostCase& c, const KsgCostPricing& pricing)
{
    writeMoney(c.indef, c.lpu, pricing.parts);
    writeMovementLinks(c.indef, c.ksg1, c.ksg2(), pricing.links);
    if (pricing.writesKoef)
        writeKoef(c.indef, pricing.koef);
}

} // namespace taven
