/*
 * Builds an in-memory export source of count cases numbered from 1, where every value is a
 * constant or is worked out from the case number, so the same count always gives the same rows.
 * Each case gets a person, an address, account 17 and two movements, plus two KSG money rows. A
 * case number divisible by 5 also gets insurer code 3 and an out-of-region row. One divisible by
 * 10 also gets an oncology list with one treatment, one injection and one histology row, all
 * stored under that same number.
 */
#pragma once
// Synthetic cases held in memory: two movements each, every fifth
// out-of-region, every tenth with an oncology list. The DBF export benchmark
// times their set and a test keeps its bytes.

#include "exchange/dbf/DbfExportSource.h"

#include <memory>

namespace taven::dbftest {

inline std::unique_ptr<exchange::MemoryDbfExportSource> syntheticCases(int count)
{
    // The returned pointer hands ownership of the source to the caller.
    auto s = std::make_unique<exchange::MemoryDbfExportSource>();
    for (int i = 1; i <= count; ++i) {
        exchange::DbfCase c;
        c.indef = i;
        c.lpu = QStringLiteral("001");
        c.nib = QString::number(100000 + i);
        c.sur_name = QStringLiteral("Иванов");
        c.first_name = QStringLiteral("Пётр");
        c.last_name = QStringLiteral("Сергеевич");
        // The remainders keep each part in range. Case 7 gives 8 August 1957, and the day, 1 + i %
        // 28, never passes 28, so the date is valid in every month.
        c.bdate = QDate(1950 + i % 60, 1 + i % 12, 1 + i % 28);
        c.sex = 1 + i % 2;
        c.seria = QStringLiteral("45");
        // The 64-bit constant keeps the sum from overflowing int. Case 3 gives the number
        // "4500000003".
        c.number = QString::number(4500000000LL + i);
        c.insur_c = i % 5 == 0 ? 3 : 1;
        c.konting = 1;
        c.company = 5;
        c.out_prof = QStringLiteral("029");
        c.out_mes = QStringLiteral("1234567");
        c.out_date = QDate(2026, 11, 20);
        c.ksg = QStringLiteral("st29.001");
        c.account = 17;
        c.ac_date = QDate(2026, 12, 5);
        c.delivery = 1;
        c.effect = 1;
        c.result = 1;
        c.raion = QStringLiteral("Центральный район");
        c.place = QStringLiteral("г. Курган");
        c.street = QStringLiteral("ул. Ленина");
        c.home = QStringLiteral("12");
        c.room = QStringLiteral("5");
        s->caseRows.push_back(c);

        std::vector<exchange::DbfMovement> moves;
        for (int k = 0; k < 2; ++k) {
            exchange::DbfMovement m;
            m.lpu = QStringLiteral("001");
            m.prof = QStringLiteral("029");
            // Movement 0 runs from 1 to 10 November, and movement 1 from 11 to 20 November, so the
            // two stays do not overlap.
            m.date_in = QDate(2026, 11, 1 + 10 * k);
            m.date_out = QDate(2026, 11, 10 + 10 * k);
            m.mesl = QStringLiteral("1234567");
            m.mkb = QStringLiteral("I20.0");
            m.kdfact = 9;
            m.ukmp = 1.0;
            m.st1 = 1500.25 + i;
            m.st9 = 300.5;
            m.st10 = 120.0;
            // The list number equals the case number, which is the key the oncology, treatment,
            // injection and histology rows are stored under below.
            if (i % 10 == 0)
                m.onk_sl_list = i;
            moves.push_back(m);
        }
        s->movementRows.insert(i, moves);
        s->ksgMoneyRows.insert(i, {{41, 25000.1234}, {42, 0.0}});
        if (i % 5 == 0) {
            exchange::DbfPacino p;
            p.company = QStringLiteral("СК Иногород");
            p.terr = 40;
            p.fio = QStringLiteral("Петров Пётр Петрович");
            p.status_p = 1;
            // The key is the case's lpu, a slash and its number, as "001/5" for case 5. This goes
            // with the insurer code 3 given to the same cases above.
            s->pacinoRows.insert(QStringLiteral("001/") + QString::number(i), p);
        }
        if (i % 10 == 0) {
            exchange::DbfOnkSl onk;
            onk.ds1_t = 1;
            onk.stad = 5;
            onk.sod = 40.0;
            s->onkSlRows.insert(i, onk);
            exchange::DbfTreatment t;
            t.id = 1;
            t.tip_usl = 2;
            t.k_fr = 1;
            t.wei = QStringLiteral("70.5");
            t.hei = 170;
            t.bsa = QStringLiteral("1.85");
            s->treatmentRows.insert(i, {t});
            exchange::DbfInjection j;
            j.id_onk_usl = 1;
            j.regnum = QStringLiteral("ЛП-001234");
            j.date_inj = QDate(2026, 11, 5);
            j.dose_inj = 12.5;
            j.col_inj = 1;
            s->injectionRows.insert(i, {j});
            s->histologyRows.insert(i, {{QStringLiteral("5"), QStringLiteral("1"), QStringLiteral("02.11.2026")}});
        }
    }
    return s;
}

} // namespace taven::dbftest
