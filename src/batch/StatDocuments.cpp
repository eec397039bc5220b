/*
 * Builds the three statistics documents from the cases the browser shows. DbStatCaseSource reads
 * the profiles, the shown cases with their movements, and curation groups from the database.
 * profileTable, dischargeProfileTable and curationTable turn those into value blocks, reaching the
 * database only through the source's curationGroup. Each document function then writes a block
 * into a workbook, saves it to a temporary file, tells the user the path and shows the workbook.
 * Every call to cases() reopens the shown statement and reads the movements again.
 */
#include "batch/StatDocuments.h"

#include "data/Connection.h"
#include "data/Dataset.h"
#include "data/Sql.h"
#include "platform/UserDialogs.h"
#include "platform/workbook/ReportTemplates.h"
#include "platform/workbook/ReportWorkbook.h"

#include <array>

namespace taven {

namespace {

// A case counts once in "Кол-во историй болезни " for the first of its
// movements in any of these profiles.
bool countedOncePerCase(const QString& prof)
{
    // Codes are compared as exact trimmed text, so "031" does not match "31".
    return prof == QLatin1String("31") || prof == QLatin1String("110") || prof == QLatin1String("111");
}

// A linear search by exact code. Returning -1 for a profile that is not listed keeps its movements
// out of the table.
int rowOfProfile(const QList<ProfileRow>& profiles, const QString& code)
{
    for (int i = 0; i < profiles.size(); ++i)
        if (profiles[i].code == code)
            return i;
    return -1;
}

// A zero divisor gives 0 instead of infinity or NaN, so an unused profile shows 0 in every
// average.
double quotient(double a, double b) { return b != 0 ? a / b : 0.0; }

CellValue number(double v) { return CellValue::number(v); }
// Money becomes a double only when it is written to a cell.
CellValue money(Money m) { return CellValue::number(m.toDouble()); }

// Running totals of a table row; days are whole numbers, while the summa and the articles keep
// Money precision while adding.
struct Sums {
    int kd = 0;
    Money summa, st1, st2, st9, st10, st14;
    void add(const StatMovement& m)
    {
        kd += m.kdfact;
        summa += m.summa;
        st1 += m.st1;
        st2 += m.st2;
        st9 += m.st9;
        st10 += m.st10;
        st14 += m.st14;
    }
};

void saveAndShow(ReportWorkbook& book, const QString& prefix, UserDialogs& dialogs)
{
    // The user sees the saved path before the workbook is shown.
    const QString path = book.saveToTemp(prefix);
    dialogs.message(QStringLiteral("Файл с результатами  ") + path + QStringLiteral(" сформирован"));
    book.show();
}

// The tariff template with only the named sheet left, the table from row 2.
QString tariffSheetDocument(const QString& sheet, const ValueBlock& table, const QString& programDir,
                            UserDialogs& dialogs)
{
    ReportWorkbook book(programDir, dialogs);
    book.openTemplate(QString::fromLatin1(kTariffTemplate));
    Workbook& wb = book.workbook();
    // Sheets are deleted from last to first so that the indices still to be checked do not shift.
    // Sheet indices start at 1, while the name list starts at 0.
    for (int i = wb.sheetCount(); i >= 1; --i)
        if (wb.sheetNames().value(i - 1) != sheet)
            wb.deleteSheet(i);
    wb.setActiveSheet(1);
    // An empty block writes nothing. Otherwise it goes in from row 2, column 1.
    if (table.rows() > 0)
        wb.sheet(1).setRange(2, 1, table);
    saveAndShow(book, QStringLiteral("t_"), dialogs);
    return book.savedPath();
}

} // namespace

// The statement is kept by value, so each call to cases() rereads the same selection.
DbStatCaseSource::DbStatCaseSource(Connection& connection, BoundSql shownCases)
    : m_connection(connection), m_cases(std::move(shownCases))
{
}

QList<ProfileRow> DbStatCaseSource::profiles()
{
    QList<ProfileRow> out;
    QSqlQuery q = sql::run(m_connection.database(), QStringLiteral("select prof, profname from prof_all order by prof"));
    while (q.next())
        out.append({sql::textOf(q.value(0)).trimmed(), sql::textOf(q.value(1))});
    return out;
}

std::vector<StatCase> DbStatCaseSource::cases()
{
    Dataset shown(m_connection, QStringLiteral("statcases"));
    m_cases.bindTo(shown);
    shown.open();
    // Prepared once and run for each case with its LPU and INDEF. The sort order matters in
    // dischargeProfileTable, where the last matching movement wins.
    sql::Statement movements(
        m_connection.database(),
        QStringLiteral("select prof, mesl, date_out, kdfact, summa, st1, st2, st9, st10, st14, ukmp from pacmov "
                       "where lpu = ? and indef = ? order by date_out, date_in, mesl desc"));
    std::vector<StatCase> out;
    // Reserves one entry per shown record.
    out.reserve(shown.recordCount());
    for (shown.first(); !shown.eof(); shown.next()) {
        StatCase c;
        c.nib = shown.value(QStringLiteral("NIB")).toString();
        // The discharge profile and MES are trimmed so that they compare equal to the trimmed
        // movement values.
        c.outProf = shown.value(QStringLiteral("OUT_PROF")).toString().trimmed();
        c.outMes = shown.value(QStringLiteral("OUT_MES")).toString().trimmed();
        c.outDate = sql::dateOf(shown.value(QStringLiteral("OUT_DATE")));
        // The returned query is read to its end before the next case runs the statement again.
        QSqlQuery& q = movements.run({shown.value(QStringLiteral("LPU")), shown.value(QStringLiteral("INDEF"))});
        while (q.next()) {
            StatMovement m;
            m.prof = sql::textOf(q.value(0)).trimmed();
            m.mesl = sql::textOf(q.value(1)).trimmed();
            m.dateOut = sql::dateOf(q.value(2));
            m.kdfact = q.value(3).toInt();
            m.summa = sql::moneyOf(q.value(4));
            m.st1 = sql::moneyOf(q.value(5));
            m.st2 = sql::moneyOf(q.value(6));
            m.st9 = sql::moneyOf(q.value(7));
            m.st10 = sql::moneyOf(q.value(8));
            m.st14 = sql::moneyOf(q.value(9));
            m.ukmp = q.value(10).toDouble();
            c.movements.push_back(m);
        }
        out.push_back(std::move(c));
    }
    return out;
}

std::optional<int> DbStatCaseSource::curationGroup(const QString& mes, const QDate& date)
{
    // "first 1" takes a single row when several date intervals contain the date.
    const QVariant kur = sql::scalar(
        m_connection.database(),
        QStringLiteral("select first 1 kur from mes_all_new where mes = ? and ? between date_begin and date_end"),
        {sql::text(mes), date});
    // No row gives no value and a row with a null group gives 0; curationTable files both, and any
    // group outside 1..5, under "Нет".
    if (!kur.isValid())
        return std::nullopt;
    if (kur.isNull())
        return 0;  // a row without a group
    return kur.toInt();
}

// Each movement counts under its own profile. In profiles 31, 110 and 111 a case adds at most one
// history, and the flag is shared across those three profiles. In any other profile, each movement
// with nonzero days adds one history. Example: movements 31 (3 days), 110 (2 days), 50 (0 days),
// 50 (4 days) give histories 31:1, 110:0, 50:1 and movements 31:1, 110:1, 50:2.
ValueBlock profileTable(const QList<ProfileRow>& profiles, const std::vector<StatCase>& cases)
{
    struct Row {
        int movements = 0;
        int histories = 0;
        Sums sums;
        double ukmp = 0;
    };
    std::vector<Row> rows(profiles.size());
    for (const StatCase& c : cases) {
        bool historyCounted = false;
        for (const StatMovement& m : c.movements) {
            const int r = rowOfProfile(profiles, m.prof);
            if (r < 0)
                continue;
            Row& row = rows[r];
            if (countedOncePerCase(m.prof)) {
                if (!historyCounted) {
                    ++row.histories;
                    historyCounted = true;
                }
            } else if (m.kdfact != 0) {
                ++row.histories;
            }
            ++row.movements;
            row.sums.add(m);
            row.ukmp += m.ukmp;
        }
    }
    // One row per profile, zeros included, with 17 columns: code, name, movements, histories,
    // days, summa, st1, st2, st9, st10, st14, UKMP per movement, days per history, summa per
    // movement, summa per history, summa per day, and articles 9+10+14 per day. putRow counts rows
    // from 1.
    ValueBlock table(int(profiles.size()), 17);
    for (int i = 0; i < profiles.size(); ++i) {
        const Row& r = rows[i];
        const double summa = r.sums.summa.toDouble();
        const double ownSums = (r.sums.st9 + r.sums.st10 + r.sums.st14).toDouble();
        table.putRow(i + 1, {CellValue::text(profiles[i].code), CellValue::text(profiles[i].name), number(r.movements),
                             number(r.histories), number(r.sums.kd), money(r.sums.summa), money(r.sums.st1),
                             money(r.sums.st2), money(r.sums.st9), money(r.sums.st10), money(r.sums.st14),
                             number(quotient(r.ukmp, r.movements)), number(quotient(r.sums.kd, r.histories)),
                             number(quotient(summa, r.movements)), number(quotient(summa, r.histories)),
                             number(quotient(summa, r.sums.kd)), number(quotient(ownSums, r.sums.kd))});
    }
    return table;
}

// A case counts once under its discharge profile, and all its movements' sums go to that row
// whatever their own profile. A case whose discharge profile is not listed is left out.
ValueBlock dischargeProfileTable(const QList<ProfileRow>& profiles, const std::vector<StatCase>& cases)
{
    struct Row {
        int cases = 0;
        Sums sums;
        double meanUkmp = 0;
        double dischargeUkmp = 0;
    };
    std::vector<Row> rows(profiles.size());
    for (const StatCase& c : cases) {
        const int r = rowOfProfile(profiles, c.outProf);
        if (r < 0)
            continue;
        Row& row = rows[r];
        ++row.cases;
        double ukmp = 0;
        double discharge = 0;
        for (const StatMovement& m : c.movements) {
            row.sums.add(m);
            ukmp += m.ukmp;
            // The discharge movement matches the case's discharge MES, profile and date; it stays
            // 0 when none matches. Example: movements with UKMP 1.0 and 1.4, the second matching,
            // add 1.2 to meanUkmp and 1.4 to dischargeUkmp.
            if (m.mesl == c.outMes && m.prof == c.outProf && m.dateOut == c.outDate)
                discharge = m.ukmp;
        }
        // a case without movements counts with zeros
        row.meanUkmp += quotient(ukmp, double(c.movements.size()));
        row.dischargeUkmp += discharge;
    }
    // 14 columns: code, name, cases, days, summa, st1, st2, st9, st10, st14, mean UKMP, discharge
    // UKMP, days per case and summa per case.
    ValueBlock table(int(profiles.size()), 14);
    for (int i = 0; i < profiles.size(); ++i) {
        const Row& r = rows[i];
        table.putRow(i + 1, {CellValue::text(profiles[i].code), CellValue::text(profiles[i].name), number(r.cases),
                             number(r.sums.kd), money(r.sums.summa), money(r.sums.st1), money(r.sums.st2),
                             money(r.sums.st9), money(r.sums.st10), money(r.sums.st14),
                             number(quotient(r.meanUkmp, r.cases)), number(quotient(r.dischargeUkmp, r.cases)),
                             number(quotient(r.sums.kd, r.cases)), number(quotient(r.sums.summa.toDouble(), r.cases))});
    }
    return table;
}

ValueBlock curationTable(StatCaseSource& source, const std::vector<StatCase>& cases, QStringList* failed)
{
    // Index 0 of the arrays is unused: indices 1..5 hold the groups, 6 the cases without a group,
    // and 7 the total.
    constexpr int NoGroupRow = 6;  // 0-based rows of the counts: groups 1..5 at 1..5
    constexpr int TotalRow = 7;
    std::array<int, 8> count{};
    std::array<int, 8> days{};
    for (const StatCase& c : cases) {
        try {
            // A DataError skips the case entirely, total included, and records its NIB when failed
            // is given.
            const std::optional<int> group = source.curationGroup(c.outMes, c.outDate);
            const int row = group && *group >= 1 && *group <= 5 ? *group : NoGroupRow;
            // Days are the sum of the case's movement kdfact values.
            int kd = 0;
            for (const StatMovement& m : c.movements)
                kd += m.kdfact;
            count[row] += 1;
            days[row] += kd;
            count[TotalRow] += 1;
            days[TotalRow] += kd;
        } catch (const DataError&) {
            if (failed)
                failed->append(c.nib);
        }
    }
    // 8 rows by 3 columns: the heading in row 1, groups 1..5 in rows 2..6, "Нет" in row 7 and
    // "Всего" in row 8.
    ValueBlock table(8, 3);
    table.putRow(1, {CellValue::text(QStringLiteral("Гр. курации")), CellValue::text(QStringLiteral("Кол-во случаев")),
                     CellValue::text(QStringLiteral("К/д"))});
    for (int g = 1; g <= 5; ++g)
        table.putRow(g + 1, {number(g), number(count[g]), number(days[g])});
    table.putRow(7, {CellValue::text(QStringLiteral("Нет")), number(count[NoGroupRow]), number(days[NoGroupRow])});
    table.putRow(8, {CellValue::text(QStringLiteral("Всего")), number(count[TotalRow]), number(days[TotalRow])});
    return table;
}

QString sumsByProfileDocument(StatCaseSource& source, const QString& programDir, UserDialogs& dialogs)
{
    const ValueBlock table = profileTable(source.profiles(), source.cases());
    return tariffSheetDocument(QStringLiteral("По профилям"), table, programDir, dialogs);
}

QString sumsByDischargeProfileDocument(StatCaseSource& source, const QString& programDir, UserDialogs& dialogs)
{
    const ValueBlock table = dischargeProfileTable(source.profiles(), source.cases());
    return tariffSheetDocument(QStringLiteral("По выписным"), table, programDir, dialogs);
}

QString curationDocument(StatCaseSource& source, const QString& programDir, UserDialogs& dialogs)
{
    QStringList failed;
    const ValueBlock table = curationTable(source, source.cases(), &failed);
    // Each failed NIB gets its own error message before the workbook is built.
    for (const QString& nib : failed)
        dialogs.message(nib, MessageKind::Error);
    ReportWorkbook book(programDir, dialogs);
    // A new workbook rather than the tariff template. The table starts at row 2, so row 1 stays
    // empty.
    book.openNew();
    book.workbook().sheet(1).setRange(2, 1, table);
    saveAndShow(book, QStringLiteral("k_"), dialogs);
    return book.savedPath();
}

} // namespace taven
