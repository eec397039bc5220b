/*
 * Builds a one-sheet tariff workbook for one organisation, either MES tariff tables or bed-day
 * cost blocks, one table or block per requested profile. TariffReader holds the database, the
 * organisation and the tariff date, and answers every lookup under the date rule it was given.
 * buildTariffWorkbook keeps the needed template sheet and walks the profiles. Each put function
 * writes at the current row and returns the row after its block. A profile that raises DataError
 * is reported and skipped, and the rest of the book is still built.
 */
#include "accounts/TariffTables.h"

#include "accounts/RegistryData.h"
#include "data/DataError.h"
#include "data/Sql.h"
#include "platform/UserDialogs.h"
#include "platform/Utility.h"
#include "platform/workbook/ReportTemplates.h"
#include "platform/workbook/Workbook.h"

#include <QDir>
#include <QSqlQuery>

namespace taven {

namespace {

QString u(const char* s) { return QString::fromUtf8(s); }


// Half away from zero, unlike the half-to-even rounding used for the bed-day blocks.
Money cents(Money m) { return m.roundedHalfAwayFromZero(2); }

// Reads the columns in the order of MesColumns; both must change together.
TariffMes mesOf(const QSqlQuery& q)
{
    TariffMes m;
    m.mes = sql::textOf(q.value(0)).trimmed();
    m.name = sql::textOf(q.value(1)).trimmed();
    m.mkb = sql::textOf(q.value(2)).trimmed();
    m.standard = sql::intOf(q.value(3));
    m.curationGroup = sql::intOf(q.value(4));
    m.st1 = sql::moneyOf(q.value(5));
    m.st2 = sql::moneyOf(q.value(6));
    m.st9 = sql::moneyOf(q.value(7));
    m.st10 = sql::moneyOf(q.value(8));
    m.st14 = sql::moneyOf(q.value(9));
    return m;
}

constexpr const char* MesColumns =
    "select MES, MESNAME, MKB, STD, KUR, MESST1, MESST2, MESST9, MESST10, MESST14 from MES_ALL_NEW where PROF = ?";

constexpr const char* MoneyFormat = "0.00";

} // namespace

// When LPU_ALL has no row for the code, only lpu is set and the other fields keep their defaults.
TariffOrganisation readTariffOrganisation(const QSqlDatabase& db, const QString& lpu)
{
    TariffOrganisation o;
    o.lpu = lpu;
    QSqlQuery q = sql::run(db, QStringLiteral("select SHORTNAME, LPU_RANG, K_ST10 from LPU_ALL where LPU = ?"),
                           {sql::text(lpu)});
    if (q.next()) {
        o.shortName = sql::textOf(q.value(0)).trimmed();
        o.level = sql::intOf(q.value(1));
        o.kSt10 = q.value(2).toDouble();
    }
    return o;
}

TariffReader::TariffReader(const QSqlDatabase& db, const TariffOrganisation& org, QDate date, TariffDateRule rule)
    : m_db(db), m_org(org), m_date(date), m_rule(rule)
{
}

// Rows valid on the date fill the groups of articles 1, 2 and 16; any other article is ignored.
// When no row matches at all, articles 1 and 2 both fall back to group 5.
TariffGroups TariffReader::groups() const
{
    TariffGroups g;
    bool any = false;
    g.st1 = g.st2 = 0;
    QSqlQuery q = sql::run(m_db, QStringLiteral("select ST, GR from LPU_GR where MO = ? and DATE_B <= ? and DATE_E >= ?"),
                           {m_org.lpu.toInt(), m_date, m_date});
    while (q.next()) {
        any = true;
        const int st = sql::intOf(q.value(0));
        const int gr = sql::intOf(q.value(1));
        if (st == 1)
            g.st1 = gr;
        else if (st == 2)
            g.st2 = gr;
        else if (st == 16)
            g.st16 = gr;
    }
    if (!any)
        g.st1 = g.st2 = 5;
    return g;
}

std::optional<QString> TariffReader::profileCode(const QString& name) const
{
    QSqlQuery q = sql::run(m_db, QStringLiteral("select PROF from PROF_ALL where PROFNAME = ?"), {sql::text(name)});
    if (!q.next())
        return std::nullopt;
    return sql::textOf(q.value(0)).trimmed();
}

// ValidOn adds two placeholders, a range around the date. Any other rule adds one, an exact match
// on the begin column.
QString TariffReader::dateCondition(const char* begin, const char* end) const
{
    return m_rule == TariffDateRule::ValidOn
               ? QStringLiteral(" and ") + QString::fromLatin1(begin) + QStringLiteral(" <= ? and ") +
                     QString::fromLatin1(end) + QStringLiteral(" >= ?")
               : QStringLiteral(" and ") + QString::fromLatin1(begin) + QStringLiteral(" = ?");
}

// Parameter order follows the SQL: the profile, then the organisation level for the single
// placeholder in levels, then the date. The second date is added only when dateCondition emits a
// second placeholder.
QSqlQuery TariffReader::mes(const QString& prof, const char* levels, const char* order) const
{
    QVariantList values{sql::text(prof), m_org.level, m_date};
    if (m_rule == TariffDateRule::ValidOn)
        values << m_date;
    return sql::run(m_db,
                    QString::fromLatin1(MesColumns) + QString::fromLatin1(levels) +
                        dateCondition("DATE_BEGIN", "DATE_END") + QString::fromLatin1(order),
                    values);
}

std::vector<TariffMes> TariffReader::mesOfProfile(const QString& prof) const
{
    // Takes the organisation's own level plus the level-5 and level-6 rows.
    QSqlQuery q = mes(prof, " and LPU_RANG in (?, 5, 6)", " order by MES");
    std::vector<TariffMes> out;
    while (q.next())
        out.push_back(mesOf(q));
    return out;
}

std::optional<TariffMes> TariffReader::firstMesAtLevel(const QString& prof) const
{
    QSqlQuery q = mes(prof, " and LPU_RANG = ?", "");
    if (!q.next())
        return std::nullopt;
    return mesOf(q);
}

// The rate is rounded to the cent before the caller multiplies it by days. A missing row gives a
// default Money.
Money TariffReader::dailyRate(const QString& prof, int article, int group) const
{
    QSqlQuery q = sql::run(m_db,
                           QStringLiteral("select MONEY from PROF_GR where PROF = ? and ST = ? and GR = ?"
                                          " and DATE_B <= ? and DATE_E >= ?"),
                           {prof.toInt(), article, group, m_date, m_date});
    return q.next() ? cents(sql::moneyOf(q.value(0))) : Money();
}

Money TariffReader::maintenanceNorm(int group) const
{
    QSqlQuery q = sql::run(m_db,
                           QStringLiteral("select NORM from LPU_NORM16_NEW where GR = ? and DATE_BEGIN <= ?"
                                          " and DATE_END >= ?"),
                           {group, m_date, m_date});
    // Unlike dailyRate, the norm is not rounded here; the caller rounds the product instead.
    return q.next() ? sql::moneyOf(q.value(0)) : Money();
}

// An unknown profile or one without MES returns row unchanged and doesn't count as a table.
int putMesTariffTable(Worksheet& sheet, int row, int& tables, const QString& profileName, const TariffReader& r)
{
    const TariffGroups groups = r.groups();
    const auto prof = r.profileCode(profileName);
    if (!prof)
        return row;
    const std::vector<TariffMes> mes = r.mesOfProfile(*prof);
    if (mes.empty())
        return row;
    // The first table uses the template's own header in rows 1–6. Each later one first copies that
    // 6×16 header range to its starting row.
    if (++tables > 1)
        sheet.copyRange(CellRange::of(1, 1, 6, 16), row, 1);
    const int level = r.organisation().level;
    const QString levelText = level == 1 ? u("1 уровня ") : level == 2 ? u("2 уровня ") : level == 3 ? u("3 уровня")
                                                                                                    : QString();
    ValueBlock b(6 + static_cast<int>(mes.size()), 16);
    b.set(2, 1, u("Таблица тарифов МЭС"));
    b.set(3, 1, u("Для лечебных учреждений ") + levelText);
    b.set(4, 1, u("профиль койки : ") + profileName);
    b.putRow(5, {u("Код МЭС"), u("Нозология"), u("Шифр МКБ"), u("Стандарт в днях"), u("Группа курации"),
                 u("Тариф в части затрат на:"), {}, {}, {}, {}, {}, u("Тариф, всего")});
    b.putRow(6, {{}, {}, {}, {}, {}, u("Заработную плату"), u("Начисления на заработную плату"),
                 u("Продукты питания"),
                 u("Увеличение стоимости материальных запасов в части медикаментов, перевяз средстви мед. "
                   "инструментария"),
                 u("Увеличение стоимости материальных запасов в части мягкого инвентаря и обмундирования"),
                 u("Содержание")});
    const Money rate1 = r.dailyRate(*prof, 1, groups.st1);
    const Money rate2 = r.dailyRate(*prof, 2, groups.st2);
    const Money norm16 = r.maintenanceNorm(groups.st16);
    int k = 7;
    for (const TariffMes& m : mes) {
        // MES of the 5 and 6 series carry their own wage costs.
        const bool own = m.mes.startsWith(QLatin1Char('5')) || m.mes.startsWith(QLatin1Char('6'));
        // Other MES take the daily rate times the standard days. A rate of 123.45 for 10 days
        // gives 1234.50.
        const Money a1 = own ? cents(m.st1) : rate1 * m.standard;
        const Money a2 = own ? cents(m.st2) : rate2 * m.standard;
        // The norm is multiplied first and only the product is rounded.
        const Money a16 = cents(norm16 * m.standard);
        QString mkb = m.mkb;
        // Carriage returns are stripped so the MKB cell doesn't carry line-break characters.
        mkb.remove(QLatin1Char('\r'));
        b.putRow(k, {CellValue::text(m.mes), CellValue::text(m.name), CellValue::text(mkb), m.standard,
                     m.curationGroup, a1.toDouble(), a2.toDouble(), m.st9.toDouble(), m.st10.toDouble(),
                     m.st14.toDouble(), a16.toDouble(), (a1 + a2 + a16 + m.st9 + m.st10 + m.st14).toDouble()});
        ++k;
    }
    sheet.setRange(row, 1, b);
    // The money format covers only the data rows (block row 7 onward) in columns 6 to 12, the cost
    // columns and the total.
    sheet.setNumberFormat(CellRange::of(row + 6, 6, row + b.rows() - 1, 12), QString::fromLatin1(MoneyFormat));
    return row + b.rows();
}

// Writes five rows at row, numbered 1 to 5 in column 2, and returns row + 5. Nothing is written
// when the profile or its first MES at the organisation's level is missing.
int putBedDayCostBlock(Worksheet& sheet, int row, const QString& profileName, const TariffReader& r)
{
    const auto prof = r.profileCode(profileName);
    if (!prof)
        return row;
    const auto found = r.firstMesAtLevel(*prof);
    if (!found)
        return row;
    const TariffMes& m = *found;
    // A zero standard would divide by zero below, so it raises DataError. The caller reports it
    // and goes on to the next profile.
    if (m.standard == 0)
        throw DataError(u("у МЭС ") + m.mes + u(" нет стандарта в днях"));
    const long double days = m.standard;
    ValueBlock b(5, 8);
    for (int i = 1; i <= 5; ++i) {
        // Only the st10 cost changes by row: kSt10 × (0.9 + i/10) / (days × (0.9 +
        // curationGroup/10)). With kSt10 1, 10 days and curation group 1, row 1 gives 0.1 and row
        // 3 gives 0.12 of st10.
        const long double factor =
            r.organisation().kSt10 * (0.9L + i / 10.0L) / (days * (0.9L + m.curationGroup / 10.0L));
        const Money values[] = {m.st1.times(1 / days), m.st2.times(1 / days), m.st9.times(1 / days),
                                m.st10.times(factor), m.st14.times(1 / days)};
        Money sum;
        b.set(i, 1, i == 1 ? CellValue::text(profileName) : CellValue());
        b.set(i, 2, i);
        for (int c = 0; c < 5; ++c) {
            // Each cost is rounded half to even before being shown and summed, so column 8 equals
            // the sum of the displayed cents.
            const Money shown = values[c].roundedHalfToEven(2);
            b.set(i, 3 + c, shown.toDouble());
            sum += shown;
        }
        b.set(i, 8, sum.toDouble());
    }
    sheet.setRange(row, 1, b);
    sheet.setNumberFormat(CellRange::of(row, 3, row + 4, 8), QString::fromLatin1(MoneyFormat));
    return row + 5;
}

QString buildTariffWorkbook(const QSqlDatabase& db, UserDialogs& dialogs, const TariffOrganisation& org,
                            const TariffRequest& request)
{
    const bool mes = request.table == TariffTable::MesTariffs;
    // The name is "t_" or "p_" plus today's date, so a second run on the same day writes to the
    // same path.
    const QString path = QDir(request.folder).filePath((mes ? u("t_") : u("p_")) + DateWithoutDots(request.today) +
                                                       u(".xlsx"));
    try {
        Workbook book = openReportTemplate(request.templatePath);
        // "Тарифы" for the MES tariffs, "Профили" for the bed-day cost.
        const int keep = mes ? 1 : 2;
        if (book.sheetCount() < keep)
            throw WorkbookError(u("В шаблоне ") + QDir::toNativeSeparators(request.templatePath) + u(" нет листа ") +
                                QString::number(keep));
        // Deletes every other sheet from the highest index down, leaving the kept one as sheet 1.
        for (int k = book.sheetCount(); k >= 1; --k)
            if (k != keep)
                book.deleteSheet(k);
        Worksheet& sheet = book.sheet(1);
        int row = 1;
        if (!mes) {
            sheet.setValue(1, 1, CellValue(u("Стоимость койко-дня по профилю")));
            sheet.setValue(2, 1, CellValue(u("для ЛПУ ") + org.lpu + u(" (") + org.shortName + u(")")));
            sheet.setValue(3, 1, CellValue(u("на ") + request.date.toString(QStringLiteral("dd.MM.yyyy"))));
            // Bed-day blocks start below the three heading lines, at row 7.
            row = 7;
        }
        const TariffReader reader(db, org, request.date, request.rule);
        int tables = 0;
        int done = 0;
        for (const QString& profile : request.profiles) {
            // Progress counts profiles started, not finished; it is reported before each profile
            // is built.
            if (request.progress)
                request.progress(++done, static_cast<int>(request.profiles.size()));
            try {
                row = mes ? putMesTariffTable(sheet, row, tables, profile, reader)
                          : putBedDayCostBlock(sheet, row, profile, reader);
            } catch (const DataError&) {
                // The others are still built.
                dialogs.message(profile, MessageKind::Warning);
            }
        }
        QDir().mkpath(request.folder);
        book.save(path);
    } catch (const WorkbookError& e) {
        dialogs.message(QString::fromUtf8(e.what()), MessageKind::Error);
        return {};
    }
    // The success message and the attempt to open the file follow the save. The path is returned
    // whatever openDocument gives back.
    dialogs.message((mes ? u("Файл с тарифами МЭС ") : u("Файл с со стоимостью койко-дней ")) +
                        QDir::toNativeSeparators(path) + u(" сформирован"),
                    MessageKind::Information);
    dialogs.openDocument(path);
    return path;
}

} // namespace taven
