/*
 * Builds three reports over stored cases without changing them. The register of deceased runs one
 * query for the chosen insurer, period and organisations. It then looks up one diagnosis per row
 * and fills a template workbook, which is saved in the temp folder and shown. The
 * cases-outside-accounts part only builds a bound statement from a key list, for the caller to
 * run. The duplicate check loads candidate cases in key slices, sorts them by name and asks, for
 * each one, whether the same person has another stay outside an account that overlaps it; those
 * cases go into a workbook. Workbook errors are caught at the public entry points and shown as
 * messages.
 */
#include "batch/CaseReports.h"

#include "accounts/AccountFormation.h"

#include "batch/BatchCases.h"
#include "batch/Selection.h"
#include "data/DataError.h"
#include "data/KeySlices.h"
#include "data/Sql.h"
#include "platform/UserDialogs.h"
#include "platform/workbook/ReportTemplates.h"
#include "platform/workbook/ReportWorkbook.h"
#include "platform/workbook/WorkbookError.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>

#include <algorithm>
#include <limits>
#include <tuple>

namespace taven {

namespace {

CellValue dateCell(const QDate& d)
{
    // An invalid date gives a default CellValue, so the cell is left blank rather than holding
    // empty text; a valid date becomes typed text with zero-padded day and month.
    return d.isValid() ? CellValue::typed(d.toString(QStringLiteral("dd.MM.yyyy"))) : CellValue();
}

void show(const BatchProgress& progress, int position, int maximum)
{
    // The request documents progress as possibly empty, so it is tested before each call.
    if (progress)
        progress(position, maximum);
}

// A missing date counts as the earliest there is.
qint64 day(const QDate& d) { return d.isValid() ? d.toJulianDay() : std::numeric_limits<qint64>::min(); }

// The start of one stay lies within the other, both ends included.
bool staysOverlap(const QDate& in, const QDate& out, const QDate& otherIn, const QDate& otherOut)
{
    const qint64 s = day(in), e = day(out), os = day(otherIn), oe = day(otherOut);
    // The first clause tests whether this stay starts inside the other, and the second whether the
    // other starts inside this one. With day numbers 10–15 against 15–20, s=10 ≤ os=15 ≤ e=15, so
    // stays that share only an end day count as overlapping. A missing date maps to the smallest
    // qint64 and so sorts before any real day.
    return (s >= os && s <= oe) || (s <= os && os <= e);
}

// One row of the deceased query. lpu, indef, outMes, outDate and outProf are kept beside the
// printed fields because the diagnosis lookup uses them.
struct DeceasedRow {
    QString lpu, surName, firstName, lastName, seria, number, outMes, outProf;
    qint64 indef = 0;
    QDate bdate, outDate;
};

// Declared here so the public functions below can call the writers defined in the later anonymous
// block.
CaseReportResult writeDeathRegister(const QSqlDatabase& db, UserDialogs& dialogs, const DeathRegisterRequest& r,
                                    const std::vector<DeceasedRow>& rows);
CaseReportResult writeDuplicates(UserDialogs& dialogs, const std::vector<DuplicateStay>& found,
                                 const QString& programDir);

} // namespace

// ---- register of deceased ---------------------------------------------------------------

QString deathRegisterFileName(const QString& lpu, const QVariant& insurer, const QDate& periodEnd)
{
    // Months 1..12 index this string at 0..11, so October gives 'A' and December 'C'. For lpu
    // "123", insurer 45, a year ending in 4 and month 11, the name is "us123454B.xlsx". In this
    // file the only caller gets here after deathRegister has checked that r.end is valid.
    static const char months[] = "123456789ABC";
    return QStringLiteral("us") + lpu.trimmed() + insurer.toString().trimmed()
           + QString::number(periodEnd.year() % 10) + QLatin1Char(months[periodEnd.month() - 1])
           + QStringLiteral(".xlsx");
}

CaseReportResult deathRegister(const QSqlDatabase& db, UserDialogs& dialogs, const DeathRegisterRequest& r)
{
    CaseReportResult result;
    // The insurer must be non-null, valid and non-blank once trimmed. Otherwise the user gets a
    // warning and an empty result: rows 0 and no path.
    if (r.insurer.isNull() || !r.insurer.isValid() || r.insurer.toString().trimmed().isEmpty()) {
        dialogs.message(QString::fromUtf8(NoInsurerMessage), MessageKind::Warning);
        return result;
    }
    // An empty organisation set would leave the query's "in ()" list with nothing in it, and
    // missing period ends would leave the between without bounds.
    if (r.organisations.isEmpty() || !r.begin.isValid() || !r.end.isValid()) {
        dialogs.message(QString::fromUtf8(NoDataMessage));
        return result;
    }
    // The order must match the question marks: insurer, begin, end, then one value per
    // organisation in the order the placeholders are generated.
    QVariantList values{r.insurer, r.begin, r.end};
    for (const QString& lpu : r.organisations)
        values << sql::text(lpu);
    std::vector<DeceasedRow> rows;
    {
        // The block ends the query's lifetime before any workbook work begins. Ordering by INDEF
        // after the three names keeps people with the same name in a fixed order.
        QSqlQuery q = sql::run(
            db,
            QStringLiteral("select p.LPU, p.INDEF, p.SUR_NAME, p.FIRST_NAME, p.LAST_NAME, p.BDATE, p.SERIA, p.NUMBER, "
                           "p.OUT_DATE, p.OUT_MES, p.OUT_PROF from PACIENT p where p.RESULT in (5, 10, 11) "
                           "and p.COMPANY = ? and p.OUT_DATE between ? and ? and p.LPU in (")
                + sql::placeholders(r.organisations.size())
                + QStringLiteral(") order by p.SUR_NAME, p.FIRST_NAME, p.LAST_NAME, p.INDEF"),
            values);
        while (q.next()) {
            DeceasedRow row;
            row.lpu = sql::textOf(q.value(0));
            row.indef = sql::keyOf(q.value(1));
            row.surName = sql::textOf(q.value(2)).trimmed();
            row.firstName = sql::textOf(q.value(3)).trimmed();
            row.lastName = sql::textOf(q.value(4)).trimmed();
            row.bdate = sql::dateOf(q.value(5));
            row.seria = sql::textOf(q.value(6)).trimmed();
            row.number = sql::textOf(q.value(7)).trimmed();
            row.outDate = sql::dateOf(q.value(8));
            row.outMes = sql::textOf(q.value(9));
            row.outProf = sql::textOf(q.value(10));
            rows.push_back(row);
        }
    }
    // With no qualifying case, no workbook is made and the result stays empty.
    if (rows.empty()) {
        dialogs.message(QString::fromUtf8(NoDataMessage));
        return result;
    }

    // Only WorkbookError is turned into a message here; any other exception leaves this function.
    try {
        return writeDeathRegister(db, dialogs, r, rows);
    } catch (const WorkbookError& e) {
        dialogs.message(e.text(), MessageKind::Error);
        return result;
    }
}

namespace {

// The register's sheet: three title rows and a row per case from row 6.
CaseReportResult writeDeathRegister(const QSqlDatabase& db, UserDialogs& dialogs, const DeathRegisterRequest& r,
                                    const std::vector<DeceasedRow>& rows)
{
    CaseReportResult result;
    ReportWorkbook book(r.programDir, dialogs);
    book.openTemplate(QString::fromLatin1(kDeathRegisterTemplate));
    book.activateFirstSheet();
    Worksheet& sheet = book.activeSheet();
    const int n = int(rows.size());
    show(r.progress, 0, n);
    // Prepared once and run for every row. "first 1" keeps a single MKB when several movements
    // match the discharge organisation, key, standard, date and profile.
    sql::Statement diagnosis(db, QStringLiteral("select first 1 MKB from PACMOV where LPU = ? and INDEF = ? "
                                                "and MESL = ? and DATE_OUT = ? and PROF = ?"));
    // n rows by the register's nine columns; putRow takes 1-based row numbers, hence i + 1.
    ValueBlock table(n, 9);
    for (int i = 0; i < n; ++i) {
        const DeceasedRow& c = rows[std::size_t(i)];
        QString mkb;
        // A data error for one row leaves only its diagnosis cell empty; the remaining rows are
        // still written.
        try {
            mkb = sql::textOf(diagnosis.scalar({c.lpu, c.indef, c.outMes, c.outDate, c.outProf})).trimmed();
        } catch (const DataError&) {
            // the cell stays empty
        }
        // The first column is a running number from 1 to n, in the query's name order.
        table.putRow(i + 1, {i + 1, c.surName, c.firstName, c.lastName, dateCell(c.bdate), c.seria, c.number,
                             dateCell(c.outDate), mkb});
        show(r.progress, i + 1, n);
    }
    sheet.setValue(1, 1, CellValue(QStringLiteral("Реестр лиц, на которых оформлено врачебное свидетельство о смерти")));
    sheet.setValue(2, 1, CellValue(QStringLiteral("в период с ") + r.begin.toString(QStringLiteral("dd.MM.yyyy"))
                                   + QStringLiteral(" по ") + r.end.toString(QStringLiteral("dd.MM.yyyy"))));
    sheet.setValue(3, 1, CellValue(QStringLiteral("предоставленный ") + r.shortName.trimmed() + QStringLiteral(" (")
                                   + r.lpu.trimmed() + QStringLiteral(")")));
    // The data block starts at row 6, below the three title rows written above.
    sheet.setRange(6, 1, table);
    // Borders cover rows 6 to 5 + n and columns 1 to 9; for n = 3 that is rows 6 to 8.
    sheet.setBorders(CellRange::of(6, 1, 5 + n, 9), BorderLine::Thin);
    result.rows = n;
    // Saved in the temp folder under the name derived from the organisation, insurer and period
    // end; the saved path is returned in the result.
    result.path = book.saveAs(QDir(book.tempFolder()).filePath(deathRegisterFileName(r.lpu, r.insurer, r.end)));
    book.show();
    return result;
}

} // namespace

// ---- cases outside accounts --------------------------------------------------------------

BoundSql casesOutsideAccountsSql(const std::vector<qint64>& cases)
{
    // A sorted, duplicate-free copy is needed so that runs of consecutive keys sit next to each
    // other.
    std::vector<qint64> keys = cases;
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());

    // Runs of consecutive keys as ranges, the rest as lists: a condition of a
    // bounded size for the usual selections.
    BoundSql out;
    QStringList parts, singles;
    // Names are k0, k1, … taken from the current parameter count, so every bound key gets its own
    // name.
    auto bind = [&out](qint64 key) {
        const QString name = QStringLiteral("k%1").arg(out.params.size());
        out.params.append({name, key});
        return QLatin1Char(':') + name;
    };
    auto flushSingles = [&] {
        if (!singles.isEmpty())
            parts << QStringLiteral("INDEF in (") + singles.join(QStringLiteral(", ")) + QLatin1Char(')');
        singles.clear();
    };
    // j moves forward while each next key is exactly one more than the last, so keys[i..j] is a
    // run of consecutive keys.
    for (std::size_t i = 0; i < keys.size();) {
        std::size_t j = i;
        while (j + 1 < keys.size() && keys[j + 1] == keys[j] + 1)
            ++j;
        // Only runs of three or more become a range. For keys 4, 5, 6, 9 and 10 this gives "INDEF
        // between :k0 and :k1" and then "INDEF in (:k2, :k3)". The low bound is bound first, in
        // its own statement, so that it gets the lower name no matter in what order the operands
        // of the expression are evaluated.
        if (j - i >= 2) {
            const QString low = bind(keys[i]);
            parts << QStringLiteral("INDEF between ") + low + QStringLiteral(" and ") + bind(keys[j]);
        } else {
            for (std::size_t k = i; k <= j; ++k) {
                singles << bind(keys[k]);
                // Each in-list holds at most 1000 keys; larger sets become several lists joined by
                // "or".
                if (singles.size() == 1000)
                    flushSingles();
            }
        }
        i = j + 1;
    }
    flushSingles();
    // With no keys the condition is "1 = 0", so the statement stays well-formed and returns
    // nothing.
    const QString which = parts.isEmpty() ? QStringLiteral("1 = 0") : parts.join(QStringLiteral(" or "));
    // A null in a column leaves a case outside the basic types, as no such type takes it.
    out.sql = QStringLiteral("select * from PACIENT where (") + which
              + QStringLiteral(") and not ((coalesce(INSUR_C, 0) in (1, 3, 5, 6) or (coalesce(INSUR_C, 0) = 2 "
                               "and coalesce(KONTING, 0) = 10)) and coalesce(DIRECT, -1) = 0 "
                               "and coalesce(PAYTYPE_ID, 0) = 1)");
    return out;
}

// ---- duplicate stays ---------------------------------------------------------------------

std::vector<DuplicateStay> findDuplicateStays(const QSqlDatabase& db, const std::vector<qint64>& cases,
                                              const BatchProgress& progress)
{
    std::vector<DuplicateStay> candidates;
    // The %1 slot is left for sql::forKeySlices, which is given p.INDEF as the key column. The
    // left join keeps cases without movements; their admission and discharge come back null and
    // count as the earliest day in staysOverlap.
    const QString select =
        QStringLiteral("select p.INDEF, p.NIB, p.SUR_NAME, p.FIRST_NAME, p.LAST_NAME, p.BDATE, p.SUMMA, "
                       "min(m.DATE_IN), max(m.DATE_OUT) from PACIENT p left join PACMOV m on m.INDEF = p.INDEF "
                       "where p.ACCOUNT is null and %1 group by p.INDEF, p.NIB, p.SUR_NAME, "
                       "p.FIRST_NAME, p.LAST_NAME, p.BDATE, p.SUMMA");
    sql::forKeySlices(db, select, QStringLiteral("p.INDEF"), cases, [&](const QSqlQuery& q) {
        DuplicateStay s;
        s.indef = sql::keyOf(q.value(0));
        s.nib = sql::textOf(q.value(1)).trimmed();
        s.surName = sql::textOf(q.value(2));
        s.firstName = sql::textOf(q.value(3));
        s.lastName = sql::textOf(q.value(4));
        s.bdate = sql::dateOf(q.value(5));
        s.summa = sql::moneyOf(q.value(6));
        s.firstAdmission = sql::dateOf(q.value(7));
        s.lastDischarge = sql::dateOf(q.value(8));
        candidates.push_back(s);
    });
    // Sorting uses the names as stored, untrimmed. Trimming waits until after the lookups at 254,
    // which compare these values with the stored columns.
    std::sort(candidates.begin(), candidates.end(), [](const DuplicateStay& a, const DuplicateStay& b) {
        return std::tie(a.surName, a.firstName, a.lastName, a.indef)
               < std::tie(b.surName, b.firstName, b.lastName, b.indef);
    });

    // Returns one row for each other case of the same person outside any account, of any
    // organisation, with that case's span of movement dates.
    sql::Statement others(db, QStringLiteral("select min(m.DATE_IN), max(m.DATE_OUT) from PACIENT p "
                                             "left join PACMOV m on m.INDEF = p.INDEF where p.SUR_NAME = ? "
                                             "and p.FIRST_NAME = ? and p.LAST_NAME = ? and p.BDATE = ? "
                                             "and p.INDEF <> ? and p.ACCOUNT is null group by p.INDEF"));
    std::vector<DuplicateStay> found;
    const int n = int(candidates.size());
    show(progress, 0, n);
    for (int i = 0; i < n; ++i) {
        DuplicateStay& c = candidates[std::size_t(i)];
        QSqlQuery& q = others.run({c.surName, c.firstName, c.lastName, c.bdate, c.indef});
        // The first overlapping case is enough. The break adds each candidate at most once, and
        // found keeps the sorted name order.
        while (q.next())
            if (staysOverlap(c.firstAdmission, c.lastDischarge, sql::dateOf(q.value(0)), sql::dateOf(q.value(1)))) {
                found.push_back(c);
                break;
            }
        show(progress, i + 1, n);
    }
    for (DuplicateStay& s : found)
        for (QString* t : {&s.surName, &s.firstName, &s.lastName})
            *t = t->trimmed();
    return found;
}

CaseReportResult duplicatesToWorkbook(const QSqlDatabase& db, UserDialogs& dialogs, const std::vector<qint64>& cases,
                                      const QString& programDir, const BatchProgress& progress)
{
    const std::vector<DuplicateStay> found = findDuplicateStays(db, cases, progress);
    // Reports zero of zero once the search is over, before the workbook is built.
    show(progress, 0, 0);
    try {
        return writeDuplicates(dialogs, found, programDir);
    } catch (const WorkbookError& e) {
        dialogs.message(e.text(), MessageKind::Error);
        return {};
    }
}

namespace {

CaseReportResult writeDuplicates(UserDialogs& dialogs, const std::vector<DuplicateStay>& found,
                                 const QString& programDir)
{
    ReportWorkbook book(programDir, dialogs);
    // A site template in the reports folder is used when it exists. Otherwise a new book gets the
    // nine column captions in row 1, so the data always starts at row 2.
    if (QFile::exists(QDir(book.reportsFolder()).filePath(QString::fromLatin1(DuplicatesTemplate)))) {
        book.openTemplate(QString::fromLatin1(DuplicatesTemplate));
        book.activateFirstSheet();
    } else {
        book.openNew();
        int column = 1;
        for (const char* caption : {"№ п/п", "№ истории", "Фамилия", "Имя", "Отчество", "Дата рождения",
                                    "Поступление", "Выписка", "Сумма"})
            book.activeSheet().setValue(1, column++, CellValue(QString::fromUtf8(caption)));
    }
    CaseReportResult result;
    // rows may be 0; the sheet is then shown with only its header.
    result.rows = int(found.size());
    if (!found.empty()) {
        ValueBlock table(result.rows, 9);
        for (int i = 0; i < result.rows; ++i) {
            const DuplicateStay& s = found[std::size_t(i)];
            table.putRow(i + 1, {i + 1, s.nib, s.surName, s.firstName, s.lastName, dateCell(s.bdate),
                                 dateCell(s.firstAdmission), dateCell(s.lastDischarge), s.summa.toDouble()});
        }
        book.activeSheet().setRange(2, 1, table);
    }
    book.show();
    // Nothing is saved under a new name here; the path is whatever the book reports as saved.
    result.path = book.savedPath();
    return result;
}

} // namespace

} // namespace taven
