/*
 * Builds seven reports over hospital cases, where a case is a pacient row with its pacmov
 * movements keyed by organisation and case number, each written into a freshly opened workbook.
 * Most reports first collect case keys with selectCases. They then read each case's movements
 * through a single MovementSource whose statement is prepared once and rerun per case, and sum bed
 * days with bedDaysOf under a report-specific test. The department summaries count only
 * departments "1" to "6", so slot 0 of their arrays is never filled. The KSG report binds its
 * values in the same order in which ksgSelectionSql appends conditions, so the two must be changed
 * together.
 */
#include "app/AdHocReports.h"

#include "platform/CaseKey.h"
#include "data/DM.h"
#include "data/Sql.h"
#include "platform/Money.h"
#include "platform/workbook/CellValue.h"
#include "platform/workbook/ReportWorkbook.h"

#include <QSqlRecord>

#include <algorithm>
#include <map>
#include <vector>

namespace taven {

namespace {

// The source literals are UTF-8, so the Cyrillic headings and the SQL fragments are converted with
// fromUtf8.
QString l(const char* s) { return QString::fromUtf8(s); }

// Cases are those of one organisation and key: two organisations may use
// the same key for different patients.
std::vector<CaseKey> selectCases(TDM& dm, const QString& where, const QVariantList& values)
{
    std::vector<CaseKey> out;
    // distinct gives one key per case even when several of its movements match, and the keys come
    // sorted by organisation, then case number. The where text is pasted in raw, and its
    // placeholders are bound positionally from values.
    QSqlQuery q = sql::run(dm.database(),
                           l("select distinct m.lpu, m.indef from pacmov m join pacient p"
                             " on p.lpu = m.lpu and p.indef = m.indef where ")
                               + where + l(" order by 1, 2"),
                           values);
    while (q.next())
        out.push_back({q.value(0).toString(), sql::intOf(q.value(1))});
    return out;
}

// Cases with a movement discharged within the period (and the further
// condition, when one is given).
std::vector<CaseKey> casesDischargedIn(TDM& dm, const ReportPeriod& period, const char* further = nullptr)
{
    // The further condition is appended as raw SQL. For example, "m.otdelenie is not null" yields
    // "m.date_out >= ? and m.date_out <= ? and m.otdelenie is not null". A case qualifies when any
    // one of its movements matches.
    return selectCases(dm, l("m.date_out >= ? and m.date_out <= ?") + (further ? l(" and ") + l(further) : QString()),
                       {period.from, period.to});
}

struct Movement {
    QDate in, out;
    QString department;  // null department: empty and hasDepartment false
    bool hasDepartment = false;
    int bedDays = 0;
};

class MovementSource {
public:
    // The statement is prepared once here, and of() reruns it for each case with that case's key.
    explicit MovementSource(TDM& dm)
        : m_statement(dm.database(), l("select date_in, date_out, otdelenie, kdfact from pacmov"
                                       " where lpu = ? and indef = ? order by date_in"))
    {
    }
    std::vector<Movement> of(const CaseKey& key)
    {
        std::vector<Movement> out;
        QSqlQuery& q = m_statement.run({key.lpu, key.indef});
        while (q.next())
            out.push_back({sql::dateOf(q.value(0)), sql::dateOf(q.value(1)), sql::textOf(q.value(2)),
                           !q.value(2).isNull(), sql::intOf(q.value(3))});
        return out;
    }

private:
    sql::Statement m_statement;
};

// The movement with the latest discharge date (the first of several); null
// when none has a discharge date.
const Movement* lastDischarged(const std::vector<Movement>& moves)
{
    const Movement* last = nullptr;
    for (const Movement& m : moves)
        if (m.out.isValid() && (!last || m.out > last->out))
            last = &m;
    return last;
}

// An invalid, i.e. missing, date is never within the period, so a movement without a discharge
// date never passes this test.
bool within(const QDate& d, const ReportPeriod& p) { return d.isValid() && d >= p.from && d <= p.to; }

QString valueText(const QVariant& v)
{
    if (v.isNull())
        return {};
    switch (v.typeId()) {
    // Dates and timestamps are written in day.month.year form, doubles go through numberText, and
    // other types use QVariant::toString.
    case QMetaType::QDate: return v.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    case QMetaType::QDateTime: return v.toDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    case QMetaType::Double: return numberText(v.toDouble());
    default: return v.toString();
    }
}

// A header line of the first columns' names, then each row of the query
// with its first cell as text; returns the row after the last one written.
int writeWideRows(ReportWorkbook& book, int row, QSqlQuery& q)
{
    const QSqlRecord record = q.record();
    // The header is written even when the query returns no rows. Columns beyond 97 are not
    // written. Example: two rows starting at row 1 put the header on 1 and the data on 2 and 3,
    // and 4 is returned.
    const int columns = std::min(record.count(), WideReportColumns);
    for (int c = 0; c < columns; ++c)
        book.putCell(row, c + 1, CellValue::text(record.fieldName(c)));
    while (q.next()) {
        ++row;
        book.textFormat(row, 1);
        for (int c = 0; c < columns; ++c)
            book.putCell(row, c + 1, valueText(q.value(c)));
    }
    return row + 1;
}

// A heading row from column A.
void headings(ReportWorkbook& book, int row, std::initializer_list<const char*> texts)
{
    int column = 1;
    for (const char* t : texts)
        book.putCell(row, column++, l(t));
}

// Bed days of the movements that pass the test.
template <class Test> int bedDaysOf(const std::vector<Movement>& moves, Test passes)
{
    int sum = 0;
    for (const Movement& m : moves)
        if (passes(m))
            sum += m.bedDays;
    return sum;
}

QString departmentLabel(int d) { return l("отделение ") + QString::number(d); }

// "1".."6": the departments the summaries count.
int summaryDepartment(const QString& department)
{
    bool ok = false;
    const int d = department.toInt(&ok);
    // The round-trip check rejects texts such as "03" (toInt gives 3, but QString::number(3) is
    // "3"). "7" is in range of no summary and gives 0, while "4" gives 4.
    return ok && department == QString::number(d) && d >= 1 && d <= 6 ? d : 0;
}

} // namespace

std::optional<KsgOperator> ksgOperatorOf(const QString& text)
{
    // Texts are compared after trimming, and position i in KsgOperatorTexts matches the enum's
    // order, so the index casts directly to KsgOperator. Unknown text yields nullopt.
    for (std::size_t i = 0; i < KsgOperatorTexts.size(); ++i)
        if (text.trimmed() == QLatin1String(KsgOperatorTexts[i]))
            return KsgOperator(i);
    return std::nullopt;
}

QString ksgSelectionSql(const KsgConditions& c)
{
    // Both the admission date and the discharge date must fall within the period.
    QString out = l("select m.lpu, m.indef from pacmov m join pacient p on p.lpu = m.lpu and p.indef = m.indef"
                    " where m.date_in >= ? and m.date_out <= ?");
    auto add = [&out](const char* column, const KsgCondition& k) {
        // Unfilled conditions add neither a clause nor a placeholder, which keeps the statement in
        // step with the values built in reportKsgRange.
        if (!k.filled())
            return;
        // Only codes of 1 to 9 digits are cast; any other code becomes null, and every comparison
        // with it fails. For example, "0150" compares as 150, while "12a" meets no condition.
        out += l(" and cast(case when p.%1 similar to '[0-9]{1,9}' then p.%1 end as integer) ").arg(
                   QLatin1String(column))
               + QLatin1String(KsgOperatorTexts[std::size_t(*k.sign)]) + l(" ?");
    };
    add("ksg", c.ksg1);
    add("ksg", c.ksg1b);
    add("ksg2", c.ksg2);
    add("ksg2", c.ksg2b);
    return out;
}

void reportCasesWithMovements(TDM& dm, ReportWorkbook& book, const ReportPeriod& period)
{
    book.openNew();
    // Takes cases with a movement admitted and discharged within the period.
    const auto cases = selectCases(dm, l("m.date_in >= ? and m.date_out <= ?"), {period.from, period.to});
    sql::Statement rows(dm.database(), l("select p.*, m.* from pacient p join pacmov m"
                                         " on m.lpu = p.lpu and m.indef = p.indef"
                                         " where p.lpu = ? and p.indef = ? order by p.indef, m.date_in"));
    int row = 1;
    for (const CaseKey& k : cases)
        row = writeWideRows(book, row, rows.run({k.lpu, k.indef}));
    book.removeRepeatedHeaderRows();
}

void reportKsgRange(TDM& dm, ReportWorkbook& book, const ReportPeriod& period, const KsgConditions& c)
{
    book.openNew();
    QVariantList values{period.from, period.to};
    // Values follow ksgSelectionSql's order ksg1, ksg1b, ksg2, ksg2b and skip the same unfilled
    // rows. With only ksg2 filled they are {from, to, n}.
    for (const KsgCondition* k : {&c.ksg1, &c.ksg1b, &c.ksg2, &c.ksg2b})
        if (k->filled())
            values << *k->number;
    std::vector<CaseKey> entries;
    QSqlQuery q = sql::run(dm.database(), ksgSelectionSql(c), values);
    while (q.next())
        entries.push_back({q.value(0).toString(), sql::intOf(q.value(1))});
    // Only the patient row joined to the movement with the latest discharge date is taken; a tie
    // on that date returns the row once per tied movement.
    sql::Statement rows(dm.database(),
                        l("select p.* from pacient p join pacmov m on m.lpu = p.lpu and m.indef = p.indef"
                          " where p.lpu = ? and p.indef = ? and m.date_out = (select max(x.date_out) from pacmov x"
                          "   where x.lpu = p.lpu and x.indef = p.indef)"));
    int row = 1;
    for (const CaseKey& k : entries)
        row = writeWideRows(book, row, rows.run({k.lpu, k.indef}));
    book.removeRepeatedHeaderRows();
}

void reportByDepartments(TDM& dm, ReportWorkbook& book, const ReportPeriod& period)
{
    book.openNew();
    headings(book, 4, {"отделение", "количество", "койко-дни"});
    const auto cases = casesDischargedIn(dm, period, "m.otdelenie is not null");
    MovementSource source(dm);
    int row = 5;
    for (const CaseKey& k : cases) {
        const auto moves = source.of(k);
        // Bed days come from every movement discharged in the period with a department, but the
        // row is filled only when the last discharged movement meets the same test.
        const int bedDays = bedDaysOf(moves, [&](const Movement& m) { return within(m.out, period) && m.hasDepartment; });
        const Movement* last = lastDischarged(moves);
        if (last && within(last->out, period) && last->hasDepartment) {
            book.putCell(row, 2, l("1"));
            book.putCell(row, 1, last->department);
            book.putCell(row, 3, QString::number(bedDays));
        }
        // The row advances even when nothing was written, so a skipped case leaves a blank row.
        ++row;
    }
}

void reportProfile110(TDM& dm, ReportWorkbook& book, const ReportPeriod& period)
{
    book.openNew();
    headings(book, 4, {"110-профиль", "количество", "койко-дни"});
    const auto cases = casesDischargedIn(dm, period, "p.out_prof = '110'");
    MovementSource source(dm);
    int row = 5;
    for (const CaseKey& k : cases) {
        // Here no department is needed; bed days of movements discharged in the period are summed,
        // and column 1 stays empty.
        const int bedDays = bedDaysOf(source.of(k), [&](const Movement& m) { return within(m.out, period); });
        book.putCell(row, 2, l("1"));
        book.putCell(row, 3, QString::number(bedDays));
        ++row;
    }
}

void reportWorkAnalysis(TDM& dm, ReportWorkbook& book, const ReportPeriod& period)
{
    static const int Profiles[] = {110, 122, 123, 131, 136, 149, 40};
    struct Department {
        int cases = 0;
        int bedDays = 0;
        Money money;
        std::map<int, int> byProfile;
    };
    book.openNew();
    book.activateFirstSheet();
    const auto cases = casesDischargedIn(dm, period);
    if (cases.empty())
        return;
    MovementSource source(dm);
    sql::Statement caseRow(dm.database(), l("select account, summa, sur_name, nib, out_prof from pacient"
                                            " where lpu = ? and indef = ?"));
    // Indexed by department 1 to 6 through summaryDepartment, so slot 0 is unused.
    Department departments[7];
    // The detail list starts at row 55. It sits below the summary (rows 1 to 7) and the profile
    // table, whose 6 × 7 = 42 rows fill rows 11 to 52.
    headings(book, 55, {"Отделение", "профиль выписки", "фамилия", "№№ истории", "Кол-во койко дней",
                        "кол-во случаев", "№ счета", "сумма"});
    int row = 56;
    for (const CaseKey& k : cases) {
        const auto moves = source.of(k);
        // Every movement counts here, whatever its dates or department.
        const int bedDays = bedDaysOf(moves, [](const Movement&) { return true; });
        const Movement* last = lastDischarged(moves);
        // A case with no discharge date on any movement is listed under "0" and kept out of the
        // summaries.
        const QString department = last ? last->department : l("0");
        QSqlQuery& q = caseRow.run({k.lpu, k.indef});
        // A case without a pacient row gets neither a detail line nor a place in the summaries.
        if (!q.next())
            continue;
        const QString account = sql::textOf(q.value(0));
        const Money summa = sql::moneyOf(q.value(1));
        const QString surname = sql::textOf(q.value(2));
        const QString nib = sql::textOf(q.value(3));
        const QString profile = sql::textOf(q.value(4)).trimmed();
        // Only departments 1 to 6 enter the summaries; the others still get a detail line below.
        if (const int d = summaryDepartment(department)) {
            Department& dep = departments[d];
            ++dep.cases;
            dep.bedDays += bedDays;
            dep.money += summa;
            for (int p : Profiles)
                if (profile == QString::number(p))
                    ++dep.byProfile[p];
        }
        const QString line[] = {department, profile, surname, nib, QString::number(bedDays), l("1"), account,
                                q.value(1).isNull() ? QString() : summa.toText(2)};
        for (int c = 0; c < 8; ++c)
            book.putCell(row, c + 1, line[c]);
        ++row;
    }
    headings(book, 1, {"Отделения", "Сумма", "Кол-во случаев", "койко дни", "Ср/стоим лечения 1-го боль в отдел",
                       "Ср/стоим 1 к-дня по отдел"});
    for (int d = 1; d <= 6; ++d) {
        const Department& dep = departments[d];
        const int r = d + 1;
        book.putCell(r, 1, CellValue::text(departmentLabel(d)));
        book.putCell(r, 2, CellValue(dep.money.toDouble()));
        book.putCell(r, 3, CellValue(dep.cases));
        book.putCell(r, 4, CellValue(dep.bedDays));
        // Without cases or bed days there is no average: the cell stays empty.
        if (dep.cases)
            book.putCell(r, 5, CellValue(Money::fromDouble(dep.money.toLongDouble() / dep.cases).toDouble()));
        if (dep.bedDays)
            book.putCell(r, 6, CellValue(Money::fromDouble(dep.money.toLongDouble() / dep.bedDays).toDouble()));
    }
    headings(book, 10, {"отделения", "профиля", "кол-во"});
    int r = 11;
    for (int d = 1; d <= 6; ++d)
        for (int p : Profiles) {
            // Rows 23 and 24 are department 2's sixth and seventh profiles (11 + 7 + 5 and 11 + 7
            // + 6), and they get this label with its trailing space.
            const QString label = r == 23 || r == 24 ? l("отделение 2 ") : departmentLabel(d);
            book.putCell(r, 1, CellValue::text(label));
            book.putCell(r, 2, CellValue(p));
            const auto it = departments[d].byProfile.find(p);
            book.putCell(r, 3, CellValue(it == departments[d].byProfile.end() ? 0 : it->second));
            ++r;
        }
}

void reportTreatedAnalysis(TDM& dm, ReportWorkbook& book, const ReportPeriod& period)
{
    book.openNew();
    headings(book, 5, {"Отделение", "Код профиля", "Наименование профиля", "Кол-во посещений отдел",
                       "Проведено к/дней по профилю", "Заработано средств по профилю"});
    // One from clause serves both the grouped rows and the total, so the two cover the same
    // movements. The inner join to prof_all leaves out cases whose out_prof has no row there.
    // count(*) counts movements, and sum(p.summa) adds a case's sum once per joined movement.
    const QString from = l(" from pacmov m join pacient p on p.lpu = m.lpu and p.indef = m.indef"
                           " join prof_all pa on pa.prof = p.out_prof"
                           " where m.date_in >= ? and m.date_out <= ? and m.otdelenie is not null");
    QSqlQuery q = sql::run(dm.database(),
                           l("select m.otdelenie, p.out_prof, pa.profname, count(*), sum(m.kdfact), sum(p.summa)")
                               + from + l(" group by m.otdelenie, p.out_prof, pa.profname"),
                           {period.from, period.to});
    int row = 6;
    while (q.next()) {
        for (int c = 0; c < 6; ++c)
            book.putCell(row, c + 1, valueText(q.value(c)));
        ++row;
    }
    QSqlQuery t = sql::run(dm.database(), l("select count(*), sum(m.kdfact), sum(p.summa)") + from,
                           {period.from, period.to});
    // An aggregate without group by returns exactly one row, so this next() has a row to read even
    // for an empty period.
    t.next();
    book.putCell(row, 1, l("ИТОГО"));
    book.putCell(row, 4, CellValue(sql::intOf(t.value(0))));
    book.putCell(row, 5, CellValue(sql::intOf(t.value(1))));
    // A null total sum, as with no matching movements, is written as 0.
    book.putCell(row, 6, CellValue(t.value(2).isNull() ? 0.0 : Money::fromDouble(t.value(2).toDouble()).toDouble()));
}

void reportAgeStatistics(TDM& dm, ReportWorkbook& book, const ReportPeriod& period)
{
    struct Band {
        int cases = 0, bedDays = 0;
    };
    book.openNew();
    headings(book, 4, {"отделение", "кол-во <=28 дней", "кол-во койко-дни", "кол-во <=90 дней", "кол-во койко-дни",
                       "кол-во <=180 дней", "кол-во койко-дни"});
    const auto cases = casesDischargedIn(dm, period, "m.otdelenie is not null");
    MovementSource source(dm);
    sql::Statement birth(dm.database(), l("select bdate from pacient where lpu = ? and indef = ?"));
    Band bands[7][3];
    for (const CaseKey& k : cases) {
        const auto moves = source.of(k);
        const Movement* last = lastDischarged(moves);
        // Skips cases whose last discharged movement is not in departments 1 to 6, cases without
        // movements, and cases without a valid birth date.
        const int d = last ? summaryDepartment(last->department) : 0;
        const QDate born = sql::dateOf(birth.scalar({k.lpu, k.indef}));
        if (!d || moves.empty() || !born.isValid())
            continue;
        const QDate admitted =
            std::min_element(moves.begin(), moves.end(), [](auto& a, auto& b) { return a.in < b.in; })->in;
        // Age is counted in days from birth to the earliest admission among the case's movements.
        const qint64 age = born.daysTo(admitted);
        const int bedDays = bedDaysOf(moves, [](const Movement& m) { return m.hasDepartment; });
        auto count = [&](int band) {
            ++bands[d][band].cases;
            bands[d][band].bedDays += bedDays;
        };
        // Bands 0 and 1 exclude each other, while band 2 also takes them in. Age 20 counts in
        // bands 0 and 2, age 100 only in band 2, and age 200 in none.
        if (age < 29)
            count(0);
        else if (age <= 90)
            count(1);
        if (age <= 180)
            count(2);
    }
    for (int d = 1; d <= 6; ++d) {
        // Departments 1 to 6 go to rows 5 to 10, below the headings on row 4.
        const int r = d + 4;
        book.putCell(r, 1, QString::number(d));
        for (int b = 0; b < 3; ++b) {
            book.putCell(r, 2 + 2 * b, CellValue(bands[d][b].cases));
            book.putCell(r, 3 + 2 * b, CellValue(bands[d][b].bedDays));
        }
    }
}

} // namespace taven
