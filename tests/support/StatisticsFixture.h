/*
 * Seeds one open TempDatabase with related rows through positional inserts, which land in that
 * database's open transaction. Local lambdas cover the three repeated tables: cases in pacient,
 * movements in pacmov and MES standards in mes_all_new. Two error types follow as plain
 * statements. The case and movement rows share lpu and indef, so each movement belongs to the case
 * with the same pair.
 */
#pragma once
// A small world of cases for the statistics browser and its selections:
// organisation 001 with four cases (one of them in an account), a case of
// organisation 002 that no selection of 001 may show, their movements, and
// MES rows with standards and curation groups.

#include "support/TestDatabase.h"

#include <QDate>

namespace taven::test {

inline void seedStatisticsCases(TempDatabase& db)
{
    // Codes come in as Latin-1 literals; the record number and surname are QStrings because the
    // surnames are Cyrillic.
    auto pacient = [&](const char* lpu, int indef, const QString& nib, const QString& surname, const QDate& out,
                       const char* outProf, const char* outMes, double summa, QVariant account, QVariant acDate,
                       int direct, const char* ksg) {
        db.exec(QStringLiteral("insert into pacient (lpu, indef, nib, sur_name, out_date, out_prof, out_mes, summa, "
                               "account, ac_date, direct, ksg) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {QString::fromLatin1(lpu), indef, nib, surname, out, QString::fromLatin1(outProf),
                 QString::fromLatin1(outMes), summa, account, acDate, direct, QString::fromLatin1(ksg)});
    };
    // An invalid QVariant binds as NULL, which leaves account and ac_date empty for the cases not
    // in an account.
    const QVariant none;
    pacient("001", 1, QStringLiteral("1/24"), QStringLiteral("ИВАНОВ"), QDate(2024, 3, 10), "05", "M1", 100, none,
            none, 0, "st01.001");
    // Case 2 is the one in an account (12, dated 2020-02-01), and its surname carries an
    // apostrophe.
    pacient("001", 2, QStringLiteral("2/24"), QStringLiteral("Д'АРТАНЬЯН"), QDate(2024, 4, 15), "31", "M2", 200, 12,
            QDate(2020, 2, 1), 3, "st02.001");
    // Case 3 carries a semicolon in both its record number and its surname, so any selection text
    // built from these values meets that character.
    pacient("001", 3, QStringLiteral("3;24"), QStringLiteral("ПЕТРОВ;DROP"), QDate(2024, 5, 20), "05", "M1", 300,
            none, none, 0, "st01.001");
    // Case 4 leaves on 2023-12-31, before the M3 row below begins.
    pacient("001", 4, QStringLiteral("4/24"), QStringLiteral("ИВАНОВ"), QDate(2023, 12, 31), "110", "M3", 50, none,
            none, 99, "st03.001");
    // Case 5 repeats case 1's record number, surname, date and MES in organisation 002, so only
    // lpu separates them. Its sum of 1000 shows in any total of 001 that lets it in.
    pacient("002", 5, QStringLiteral("1/24"), QStringLiteral("ИВАНОВ"), QDate(2024, 3, 10), "05", "M1", 1000, none,
            none, 0, "st01.001");

    // The counter is shared by every movement, so the six rows get pk and id 1 to 6 in the order
    // written here.
    int pk = 0;
    auto move = [&](const char* lpu, int indef, const char* prof, const char* mes, const QDate& in, const QDate& out,
                    int kd, QVariant doctor, int oper, double summa, double st1, double st2, double st9, double st10,
                    double st14, double ukmp) {
        ++pk;
        db.exec(QStringLiteral("insert into pacmov (lpu, indef, pk, id, prof, mesl, date_in, date_out, kdfact, dr_code, "
                               "oper, summa, st1, st2, st9, st10, st14, ukmp) "
                               "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {QString::fromLatin1(lpu), indef, pk, pk, QString::fromLatin1(prof), QString::fromLatin1(mes), in, out,
                 kd, doctor, oper, summa, st1, st2, st9, st10, st14, ukmp});
    };
    const QVariant noDoctor;
    move("001", 1, "05", "M1", QDate(2024, 3, 1), QDate(2024, 3, 10), 9, QStringLiteral("D1"), 1, 100, 10, 5, 1, 2, 3,
         1.0);
    // A NULL doctor code for case 2's movement.
    move("001", 2, "31", "M2", QDate(2024, 4, 13), QDate(2024, 4, 15), 2, noDoctor, 0, 200, 20, 10, 2, 4, 6, 0.5);
    // Case 3 has two movements, with profiles 03 and 05; its discharge profile in pacient is 05.
    move("001", 3, "03", "M1", QDate(2024, 4, 30), QDate(2024, 5, 10), 20, QStringLiteral("D1"), 0, 120, 12, 6, 1.5,
         2.5, 3.5, 2.0);
    move("001", 3, "05", "M1", QDate(2024, 5, 15), QDate(2024, 5, 20), 5, QStringLiteral("D2"), 0, 180, 18, 9, 2.5,
         3.5, 4.5, 1.0);
    move("001", 4, "110", "M3", QDate(2023, 12, 21), QDate(2023, 12, 31), 10, QStringLiteral("D1"), 2, 50, 5, 2.5,
         0.5, 0.25, 0.25, 1.5);
    move("002", 5, "05", "M1", QDate(2024, 3, 1), QDate(2024, 3, 10), 3, QStringLiteral("D1"), 1, 1000, 1, 1, 1, 1,
         1, 1.0);

    auto mes = [&](const char* code, int std, QVariant kur, const QDate& from, const QDate& to) {
        // Every MES row is stored with profile '05' and lpu_rang 1; only the code, standard,
        // curation group and dates vary.
        db.exec(QStringLiteral("insert into mes_all_new (prof, lpu_rang, mes, std, kur, date_begin, date_end) "
                               "values ('05', 1, ?, ?, ?, ?, ?)"),
                {QString::fromLatin1(code), std, kur, from, to});
    };
    mes("M1", 10, 2, QDate(2024, 1, 1), QDate(2024, 12, 31));
    mes("M2", 1, 5, QDate(2024, 1, 1), QDate(2024, 12, 31));
    mes("M3", 10, 1, QDate(2024, 1, 1), QDate(2024, 12, 31));  // not valid at the 2023 discharge

    db.exec(QStringLiteral("insert into errtype (errtype_id, errtype_name) values (0, 'Ошибок нет')"));
    db.exec(QStringLiteral("insert into errtype (errtype_id, errtype_name) values (3, 'Неверный полис')"));
}

} // namespace taven::test
