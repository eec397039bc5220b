#pragma once
// "Выписка по ЗНО": a one-sheet extract of the oncology data of one case,
// laid out like the paper form: every answer of each question printed, the
// recorded ones ticked with a leading "v".

#include "platform/CaseKey.h"

#include <QString>
#include <QVariant>

#include <optional>
#include <vector>

namespace taven {

class ReportWorkbook;
class TDM;

struct OncoExtractData {
    QString surname, firstName, patronymic;
    struct Suspicion {
        QString mkb;
        int direction = 0;  // napr_v
    };
    std::vector<Suspicion> suspicions;
    struct OncoCase {
        QString mkb;
        std::optional<int> category;  // ds1_t
        QString stage, t, n, m;
        int metastases = 0;  // mtstz
        int disease = 0;     // c_zab
    };
    std::vector<OncoCase> cases;
    struct Histology {
        int code = 0;  // id_r_m
        QString date;  // diag_date
    };
    std::vector<Histology> histology;
    struct Marker {
        int code = 0;    // id_igh
        int status = 0;
    };
    std::vector<Marker> markers;
    struct Consilium {
        int code = 0;  // id_cons
        QString date;  // data_cons
    };
    std::vector<Consilium> consilia;
    struct Drug {
        QString mnn, dosing;  // fv
    };
    struct Treatment {
        QString id;
        int kind = 0;  // tip_usl
        int surgery = 0, drugLine = 0, drugCycle = 0, radiation = 0;
        std::vector<Drug> drugs;
    };
    std::vector<Treatment> treatments;
    QString dose;  // sod of the first oncology case row
    struct Protocol {
        int code = 0;  // id_prot
        QString date;
    };
    std::vector<Protocol> protocols;
};

// The rows of the case of that organisation and key: a history number is
// not unique across organisations.
OncoExtractData readOncoExtract(TDM& dm, const CaseKey& key);
// Fills the first sheet of a new workbook.
void writeOncoExtract(ReportWorkbook& book, const OncoExtractData& data);

} // namespace taven
