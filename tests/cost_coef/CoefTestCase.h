#pragma once
// A case of the coefficient tests: a patient row and movements of
// organisation "001", built in a few lines.

#include "cost/CostTestText.h"
#include "cost/KSGCostClass.h"

#include <QDate>
#include <QString>

namespace taven::test {

struct CoefCase {
    KsgCostCase c;

    CoefCase()
    {
        c.key = {t("001"), 7};
        c.ksg1 = t("st04.002");
        c.row.ksg = c.ksg1;
        c.row.ksg2 = t("0");
    }

    CoefCase& born(QDate birth, QDate out)
    {
        c.row.birthDate = birth;
        c.row.outDate = out;
        return *this;
    }

    CoefCase& movement(const char* prof, QDate in, QDate out, const char* mkb = "I10", int kdfact = 0,
                       const char* lpu = "001")
    {
        CostMovement m;
        m.key = qint64(c.movements.size()) + 1;
        m.lpu = t(lpu);
        m.prof = t(prof);
        m.dateIn = in;
        m.dateOut = out;
        m.mkb = t(mkb);
        m.kdfact = kdfact;
        c.movements.push_back(m);
        return *this;
    }

    CostMovement& last() { return c.movements.back(); }
};

} // namespace taven::test
