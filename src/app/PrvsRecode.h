#pragma once
// The PRVS recode: doctor specialty codes stored with an offset of 1000
// (1000..1999) lose it, in the movements and then in the out-of-region rows
// of the chosen cases.

#include <QDate>
#include <QString>

namespace taven {

class TDM;
class UserDialogs;

struct RecodeChoice {
    enum class Validity { None, Correct, Faulty, All };  // "1 Правильные", "2 Ошибочные", "3 Все"
    QDate first{2020, 2, 25};
    QDate last{2020, 2, 25};
    Validity validity = Validity::None;
    bool inAccountsToo = false;  // "Все данные (даже в счетах!)"
};

struct RecodeResult {
    int movementCases = 0;
    int movementRows = 0;
    int outOfRegionCases = 0;
    int outOfRegionRows = 0;
};

// Recodes and tells the user the rows changed. A case whose update fails is
// skipped and the next one follows.
RecodeResult recodePrvs(TDM& dm, UserDialogs& dialogs, const RecodeChoice& choice);

} // namespace taven
