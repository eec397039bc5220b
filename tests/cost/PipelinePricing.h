#pragma once
// Cases priced by the pricer on memory sources, the groupers and the
// coefficient routines standing in (PipelineFakes.h). A test adds the
// reference rows of its period in SetUp.

#include "cost/KsgCostEngine.h"

#include "CostTestText.h"
#include "PipelineFakes.h"

#include <gtest/gtest.h>

#include <map>

namespace taven::test {

inline Decimal dec(const char* text)
{
    return Decimal::parse(text);
}

class PipelinePricingTest : public ::testing::Test {
protected:
    void patient(int indef, const char* ksg, const char* ksg2 = "0")
    {
        CostCaseRow row;
        row.ksg = t(ksg);
        row.ksg2 = t(ksg2);
        rows[indef] = row;
    }
    // operator[] creates an empty row when patient() was not called for this case.
    CostCaseRow& row(int indef) { return rows[indef]; }

    // Movements are given in stored order (date_out, date_in).
    CostMovement& movement(int indef, qint64 key, const char* prof, const char* mkb, QDate in, QDate out)
    {
        CostMovement m;
        m.key = key;
        m.lpu = t("001");
        m.prof = t(prof);
        m.mkb = t(mkb);
        m.dateIn = in;
        m.dateOut = out;
        // Whole days from in to out: in 1 Jan and out 5 Jan gives 4.
        m.kdfact = int(in.daysTo(out));
        movements[indef].push_back(m);
        // The reference points into the vector, so the next movement added to the same case can
        // invalidate it.
        return movements[indef].back();
    }

    void grouped(const char* mkb, const char* ksg, const char* mkbClass, const char* prof)
    {
        fakes.grouped[t(mkb)] = {t(ksg), t(mkbClass), t(prof)};
    }

    KsgCostOutcome price(int indef, const char* ksg, int rezobr = 101)
    {
        // Built anew on every call, so later movements show up in the next price().
        auto cases = std::make_shared<MemoryCostCaseSource>();
        for (const CostMovement& m : movements[indef])
            cases->addMovement(indef, m);
        KsgCostPricer pricer(reference, cases, CostSiteRules{}, costEras(), fakes.services());
        return pricer.price(ksgCase({t("001"), indef}, t(ksg), rezobr, rows[indef]));
    }

    // "11:1 12:2"
    static QString links(const KsgCostOutcome& o)
    {
        QStringList out;
        for (const MovementLink& l : o.pricing().links)
            out << QStringLiteral("%1:%2").arg(l.movementKey).arg(l.nKsg);
        return out.join(QLatin1Char(' '));
    }
    // "7/2": the days of KSG 1 and KSG 2.
    static QString days(const KsgCostOutcome& o)
    {
        const auto d = [&](int part) {
            const auto v = o.pricing().trails[part].find(QStringLiteral("days"));
            // "-" marks a part that has no days trail.
            return v ? v->toText() : QStringLiteral("-");
        };
        return d(0) + QLatin1Char('/') + d(1);
    }
    static Decimal trailValue(const KsgCostOutcome& o, int part, const char* name)
    {
        // -1 when the part's trail has no such name.
        return o.pricing().trails[part].find(QString::fromLatin1(name)).value_or(Decimal(-1));
    }

    std::shared_ptr<MemoryCostReferenceSource> reference = std::make_shared<MemoryCostReferenceSource>();
    std::map<int, CostCaseRow> rows;
    std::map<int, std::vector<CostMovement>> movements;
    PipelineFakes fakes;
};

} // namespace taven::test
