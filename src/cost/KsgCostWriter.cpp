/*
 * Writes one priced case as a single execute block. write flattens the case key, the money, the
 * distinct links and, optionally, the coefficient records into one list of bound values. run then
 * finds or builds the block text for that shape (link count, and record count or -1) and executes
 * it through a statement cache. Values must be appended in exactly the order the parts declare
 * their parameters: indef, money, links, koef.
 */
#include "cost/KsgCostWriter.h"

#include "data/DataError.h"
#include "data/Sql.h"
#include "data/StatementCache.h"

#include <QSet>

namespace taven {

namespace {

// A case is written by one execute block made of parts: the money, the links
// and the coefficient rows, in that order. A part's text depends only on how
// many rows it writes, so a handful of texts serve a run; its values are
// bound, typed as the columns they go to.
struct BlockPart {
    QStringList params;  // "name type"
    QStringList body;    // statements
};

QString blockText(const std::vector<BlockPart>& parts)
{
    // indef is always the first parameter, matching the first value that write puts in the list.
    QStringList params{QStringLiteral("indef integer = ?")}, body;
    for (const BlockPart& part : parts) {
        for (const QString& p : part.params)
            params << p + QStringLiteral(" = ?");
        for (const QString& b : part.body)
            body << b + QLatin1Char(';');
    }
    // With the money part alone this gives "execute block (indef integer = ?, lpu_number integer =
    // ?, lpu varchar(3) = ?, st41 integer = ?, …) as begin delete …; … end".
    return QStringLiteral("execute block (") + params.join(QStringLiteral(", ")) + QStringLiteral(") as begin ")
        + body.join(QLatin1Char(' ')) + QStringLiteral(" end");
}

// The money: KSG_MONEY rows 41, 42 and 43, the movements' MES money cleared,
// PACIENT.SUMMA. A movement or case row that holds these amounts already is
// left as it is (no new version of the row).
BlockPart moneyPart()
{
    BlockPart p;
    p.params << QStringLiteral("lpu_number integer") << QStringLiteral("lpu varchar(3)");
    // The LPU is bound twice: as a number for KSG_MONEY, and as text for PACMOV and PACIENT.
    p.body << QStringLiteral("delete from KSG_MONEY where INDEF = :indef and LPU = :lpu_number")
           << QStringLiteral("update PACMOV set ST1 = 0, ST2 = 0, ST9 = 0, ST10 = 0, ST12 = 0, ST14 = 0, ST16 = 0, "
                             "SUMMA = 0, SUMMA_12 = 0 where INDEF = :indef and LPU = :lpu and (ST1 is distinct from 0 "
                             "or ST2 is distinct from 0 or ST9 is distinct from 0 or ST10 is distinct from 0 "
                             "or ST12 is distinct from 0 or ST14 is distinct from 0 or ST16 is distinct from 0 "
                             "or SUMMA is distinct from 0 or SUMMA_12 is distinct from 0)");
    // All three rows are inserted on every write; money42 is 0 when there is no KSG 2.
    for (int st : {StKsg1, StKsg2, StSupplement}) {
        const QString n = QString::number(st);
        p.params << QStringLiteral("st%1 integer").arg(n) << QStringLiteral("money%1 double precision").arg(n);
        p.body << QStringLiteral("insert into KSG_MONEY (INDEF, LPU, ST, MONEY) values (:indef, :lpu_number, :st%1, "
                                 ":money%1)")
                      .arg(n);
    }
    p.params << QStringLiteral("summa double precision");
    p.body << QStringLiteral("update PACIENT set SUMMA = :summa where INDEF = :indef and LPU = :lpu "
                             "and SUMMA is distinct from :summa");
    return p;
}

// The LPU text must parse as an integer once trimmed: " 12" gives 12, while "A1" throws DataError,
// which the pricer turns into a not-priced reason.
int lpuNumber(const QString& lpu)
{
    bool numeric = false;
    const int n = lpu.trimmed().toInt(&numeric);
    if (!numeric)
        throw DataError(QStringLiteral("Код организации не число: ") + lpu);
    return n;
}

void moneyValues(QVariantList& values, const QString& lpu, const MoneyParts& parts)
{
    values << lpuNumber(lpu) << lpu;
    // Follows moneyPart's parameter order: lpu_number, lpu, then st and money for 41, 42 and 43,
    // then summa as the total of the three parts.
    for (const auto& [st, money] : {std::pair{StKsg1, parts.ksg1}, {StKsg2, parts.ksg2}, {StSupplement, parts.supplement}})
        values << st << money.toDouble();
    values << parts.total().toDouble();
}

// PACMOV_KSG: one row per movement and KSG number.
BlockPart linksPart(int links)
{
    BlockPart p;
    p.body << QStringLiteral("delete from PACMOV_KSG where INDEF = :indef");
    // Parameters are numbered from 1; two links give movement1, n_ksg1, ksg1, movement2, n_ksg2
    // and ksg2.
    for (int i = 1; i <= links; ++i) {
        p.params << QStringLiteral("movement%1 type of column PACMOV_KSG.ID_PACMOV").arg(i)
                 << QStringLiteral("n_ksg%1 type of column PACMOV_KSG.N_KSG").arg(i)
                 << QStringLiteral("ksg%1 type of column PACMOV_KSG.KSG").arg(i);
        p.body << QStringLiteral("insert into PACMOV_KSG (INDEF, ID_PACMOV, N_KSG, KSG) values (:indef, :movement%1, "
                                 ":n_ksg%1, :ksg%1)")
                      .arg(i);
    }
    return p;
}

// The links of a case, each movement and KSG number once, in their order.
std::vector<MovementLink> distinctLinks(const std::vector<MovementLink>& links)
{
    std::vector<MovementLink> out;
    QSet<QPair<qint64, int>> written;
    for (const MovementLink& l : links) {
        // This logic_error is neither a DataError nor a range_error, so the per-case handler lets
        // it through.
        if (l.nKsg != 1 && l.nKsg != 2)
            throw std::logic_error("a movement link names KSG 1 or 2");
        // The first occurrence keeps its place: links (5,1), (5,1), (5,2) write two rows, (5,1)
        // and (5,2).
        if (!written.contains({l.movementKey, l.nKsg})) {
            written.insert({l.movementKey, l.nKsg});
            out.push_back(l);
        }
    }
    return out;
}

void linkValues(QVariantList& values, const QString& ksg1, const QString& ksg2, const std::vector<MovementLink>& links)
{
    // The row's KSG text comes from the case: ksg1 for number 1, ksg2() for number 2.
    for (const MovementLink& l : links)
        values << l.movementKey << l.nKsg << sql::text(l.nKsg == 1 ? ksg1 : ksg2);
}

// KOEF_KSG: the records, one per KSG number; a row's ID is the case key.
const char* const KoefColumns[] = {
    "N_KSG", "KSG", "K_F_103", "VES_KSG_104", "KOEF_KSGLPULEVEL_109", "KOEF_AGE_110", "KOEF_REANIMAT_111",
    "KOEF_NUMBEROFKD_113114", "K_3D_115116", "KSKP_117", "K_ODNOTIP_118", "KOEF_SOP_15_119", "KOEF_HIR_16_120",
    "KOEF_KSLP_GERIA_121", "KOEF_28_122", "K_PR_M_123"};

BlockPart koefPart(int records)
{
    BlockPart p;
    p.body << QStringLiteral("delete from KOEF_KSG where ID_INDEF = :indef");
    for (int r = 1; r <= records; ++r) {
        // ID and ID_INDEF both bind the case key.
        QStringList names{QStringLiteral("ID"), QStringLiteral("ID_INDEF")};
        QStringList params{QStringLiteral(":indef"), QStringLiteral(":indef")};
        for (const char* column : KoefColumns) {
            // Each parameter takes the column name plus the record number, so KSKP_117 in record 2
            // becomes KSKP_117_2, typed as that column.
            const QString name = QStringLiteral("%1_%2").arg(QLatin1String(column)).arg(r);
            p.params << name + QStringLiteral(" type of column KOEF_KSG.") + QLatin1String(column);
            names << QLatin1String(column);
            params << QLatin1Char(':') + name;
        }
        p.body << QStringLiteral("insert into KOEF_KSG (%1) values (%2)")
                      .arg(names.join(QStringLiteral(", ")), params.join(QStringLiteral(", ")));
    }
    return p;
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
    // A missing coefficient binds a null string so the column stays NULL; a present one goes as
    // its Decimal text, such as "0.8".
    return value ? QVariant(value->toText()) : QVariant(QMetaType::fromType<QString>());
}

void koefValues(QVariantList& values, const std::vector<KoefKsgRecord>& records)
{
    for (const KoefKsgRecord& r : records) {
        const QVariant row[] = {r.nKsg,
                                sql::text(r.ksg),
                                koefText(r.levelKoef),
                                koefText(r.kf),
                                koefValue(r.specific),
                                koefValue(r.age),
                                koefValue(r.reanimation),
                                koefValue(r.shortStay),
                                koefValue(r.interrupted),
                                koefValue(r.kskp),
                                koefValue(r.repeated),
                                koefValue(r.comorbidity),
                                koefValue(r.surgery),
                                koefValue(r.geriatric),
                                koefValue(r.combination),
                                koefValue(r.prm)};
        // The row needs one value per KoefColumns entry, in the same order; this is checked at
        // compile time.
        static_assert(std::size(row) == std::size(KoefColumns));
        for (const QVariant& v : row)
            values << v;
    }
}

} // namespace

KsgCostWriter::KsgCostWriter(QSqlDatabase db)
    : m_db(std::move(db)), m_statements(std::make_unique<sql::StatementCache>(16))
{
}

KsgCostWriter::~KsgCostWriter() = default;

void KsgCostWriter::run(const Shape& shape, const QVariantList& values)
{
    auto it = m_texts.find(shape);
    if (it == m_texts.end()) {
        // Texts are kept per shape; once 64 have gathered, all are dropped and rebuilt when next
        // needed.
        if (m_texts.size() >= 64)  // shapes beyond the usual few: keep the texts few
            m_texts.clear();
        std::vector<BlockPart> parts{moneyPart()};
        if (shape.links >= 0)
            parts.push_back(linksPart(shape.links));
        // A koef count of -1 leaves out the KOEF_KSG part, so the stored rows stay untouched.
        if (shape.koef >= 0)
            parts.push_back(koefPart(shape.koef));
        it = m_texts.emplace(shape, blockText(parts)).first;
    }
    // The prepared statement is found in the cache by its text, and every value is bound in list
    // order.
    m_statements->get(m_db, it->second).exec(values);
}

void KsgCostWriter::write(const KsgCostCase& c, const KsgCostPricing& pricing)
{
    // Duplicates are removed before counting and binding, so the shape's link count matches the
    // number of link values.
    const std::vector<MovementLink> links = distinctLinks(pricing.links);
    QVariantList values{c.key.indef};
    moneyValues(values, c.key.lpu, pricing.parts);
    linkValues(values, c.ksg1, c.ksg2(), links);
    if (pricing.writesKoef)
        koefValues(values, pricing.koef);
    // When writesKoef is false, no record values are appended and the shape's koef count is -1,
    // which keeps parameters and values in step.
    run({int(links.size()), pricing.writesKoef ? int(pricing.koef.size()) : -1}, values);
}

} // namespace taven
