/*
 * Fills a database for the export benchmarks with fixed data. It writes a few reference rows and
 * account 1, numbered 7. For each case it writes one PACIENT row and two PACMOV rows, each
 * movement with a PACMOV_KSG row for st13.005. prepared() only reports a failed prepare, so that
 * failure surfaces when run() executes the query; run() reports and returns false. Everything is
 * committed once, at the end.
 */
#include "ExportAccount.h"

#include <QDate>
#include <QSqlError>
#include <QSqlQuery>

#include <cstdio>

namespace taven::bench {

namespace {

QSqlQuery prepared(QSqlDatabase& db, const char* text)
{
    QSqlQuery q(db);
    if (!q.prepare(QString::fromUtf8(text)))
        std::fprintf(stderr, "prepare failed: %s\n", qPrintable(q.lastError().text()));
    return q;
}

bool run(QSqlQuery& q, const QVariantList& values)
{
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values.at(i));
    if (q.exec())
        return true;
    std::fprintf(stderr, "insert failed: %s\n", qPrintable(q.lastError().text()));
    return false;
}

} // namespace

// Any failing statement returns false at once, and nothing is committed here in that case.
bool writeExportAccount(Connection& connection, int cases, int workStatus)
{
    QSqlDatabase db = connection.database();
    QSqlQuery ref(db);
    for (const char* text : {"insert into COMPANY (COMPANY_ID, COMPANY_NAME) values (2, 'СК Здоровье')",
                             "insert into V020_RECODE (PROF_ID, ID_V020) values ('12', 29)",
                             "insert into SPR_BAZ_STAV (ZNACHENIE, DATE_BEGIN, DATE_END) values (25986.7, '2024-01-01', '2024-12-31')",
                             "insert into SPR_KSG (KSG, KF, DATE_BEGIN, DATE_END) values ('st13.005', 1.2, '2024-01-01', '2024-12-31')"})
        if (!ref.exec(QString::fromUtf8(text))) {
            std::fprintf(stderr, "reference failed: %s\n", qPrintable(ref.lastError().text()));
            return false;
        }
    // The account links to the cases through number 7 and date 15.01.2025, which PACIENT repeats;
    // workStatus is the only value bound.
    QSqlQuery account = prepared(db, "insert into ACCOUNT (ID, ACCOUNT, AC_DATE, LPU, WORK_STATUS) values (1, 7, "
                                     "'2025-01-15', '123', ?)");
    if (!run(account, {workStatus}))
        return false;
    QSqlQuery pacient = prepared(db, "insert into PACIENT (LPU, INDEF, NIB, SUR_NAME, FIRST_NAME, LAST_NAME, DOCTYPE, "
                                     "NUMBER, COMPANY, SEX, BDATE, INSUR_C, PASPORTTYPE, PSERIA, PNUMBER, FORM_POM, "
                                     "REZOBR, ISHOD, DIRECT_ID, SUMMA, ACCOUNT, AC_DATE) values (?, ?, ?, 'Иванов', "
                                     "'Иван', 'Иванович', 6, ?, 2, 1, '1960-05-04', 1, 1, '3604', '123456', 1, 101, 101, "
                                     "1, ?, 7, '2025-01-15')");
    QSqlQuery pacmov = prepared(db, "insert into PACMOV (LPU, INDEF, PK, PROF, PROFIL, OTDELENIE, DATE_IN, DATE_OUT, MKB, "
                                    "KDFACT, PRVS, DR_CODE, SUMMA) values (?, ?, ?, '12', 97, '01', ?, ?, 'I20.0', ?, "
                                    "76, '101', ?)");
    QSqlQuery ksg = prepared(db, "insert into PACMOV_KSG (INDEF, ID_PACMOV, N_KSG, KSG) values (?, ?, ?, 'st13.005')");
    const QDate start(2024, 12, 1);
    for (int indef = 1; indef <= cases; ++indef) {
        // Sums vary with indef: 1234 gives 1000 + 237 + 0.4 = 1237.4, and each of its two
        // movements gets half, 618.7.
        const double summa = 1000.0 + indef % 997 + 0.1 * (indef % 10);
        if (!run(pacient, {kExportLpu, indef, QStringLiteral("%1/24").arg(indef),
                           QStringLiteral("%1").arg(635000000000000LL + indef), summa}))
            return false;
        for (int m = 0; m < 2; ++m) {
            // pk stays unique while a case has fewer than ten movements. It also links the
            // PACMOV_KSG row, whose N_KSG is 1 or 2.
            const int pk = indef * 10 + m;
            // Movements last four days, matching the KDFACT bound, and the second starts when the
            // first ends. Admissions fall between 1 and 24 December 2024.
            const QDate in = start.addDays(indef % 20 + m * 4);
            if (!run(pacmov, {kExportLpu, indef, pk, in, in.addDays(4), 4, summa / 2}) ||
                !run(ksg, {indef, pk, m + 1}))
                return false;
        }
    }
    connection.commitRestart();
    return true;
}

}  // namespace taven::bench
