// Validation of a stored case: the code of the first failed check.

#include "CaseFixture.h"

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>

using namespace taven;
using namespace taven::test;

namespace {

// A case as it is stored: its row, its movements and its out-of-region row.
struct CaseSpec {
    QVariantMap pacient;
    QList<QVariantMap> movements;
    // Empty means no PACINO row is stored; store() adds LPU "001" and the new INDEF to the map
    // before inserting it.
    std::optional<QVariantMap> pacino;
    // For example, the OPERLIST rows behind an OPER_LIST_ID set on a movement.
    QList<QPair<QString, QVariantList>> extra;  // statements run after storing
};

// An invalid QVariant, assigned to a field to clear it.
const QVariant null;

// The default NIB, "12/345-A", is one that CaseHistoryNumberCharacters accepts with code 0.
QVariantMap pacientRow(const char* nib = "12/345-A") { return validCaseRow(QString::fromUtf8(nib)); }

QVariantMap mov(const char* prof, const QDate& in, const QDate& out, const char* mkb, QVariantMap more = {})
{
    return movementRow(prof, in, out, mkb, std::move(more));
}

// A valid case of 2019 (before the rules of 2020), status 1.
CaseSpec valid2019()
{
    CaseSpec c;
    c.pacient = pacientRow();
    // The movements form a chain: the second starts on the first's discharge day, 05.03. "gap
    // between movements" moves that start to 06.03 to get 26.
    c.movements = {mov("12", d(1, 3, 2019), d(5, 3, 2019), "J18.9"), mov("14", d(5, 3, 2019), d(8, 3, 2019), "I21.0")};
    return c;
}

// A valid case of 2023, under the rules of 2020.
CaseSpec valid2023()
{
    CaseSpec c;
    c.pacient = pacientRow();
    // A discharge of 08.03.2023 puts the case under the 2020 rules. Both movements and the PACINO
    // row carry PRVS 76; rows set it to 999 or remove it to get 95 or 102.
    c.pacient["OUT_DATE"] = d(8, 3, 2023);
    c.movements = {mov("12", d(1, 3, 2023), d(5, 3, 2023), "J18.9", {{"PRVS", 76}}),
                   mov("14", d(5, 3, 2023), d(8, 3, 2023), "I21.0", {{"PRVS", 76}})};
    c.pacino = QVariantMap{{"PRVS", 76}};
    return c;
}

// A valid out-of-region case (status 3) of 2019.
CaseSpec validForeign()
{
    CaseSpec c = valid2019();
    // Status 3 adds document, place and street fields and a PACINO row. The out-of-region rows
    // change or remove one of these to reach codes such as 56, 63, 65, 68 or 83.
    c.pacient["INSUR_C"] = 3;
    c.pacient["PSERIA"] = QStringLiteral("12");
    c.pacient["PNUMBER"] = QStringLiteral("345678");
    c.pacient["KOD_PLACE"] = 1;
    c.pacient["PLACE"] = QStringLiteral("Город");
    c.pacient["KOD_STREET"] = 1;
    c.pacient["STREET"] = QStringLiteral("Ленина");
    c.pacino = QVariantMap{{"P_BEGIN", d(1, 1, 2015)}, {"MR", QStringLiteral("г. Москва")}, {"VPOLIS", 1},
                           {"VIDPOM", 31}, {"TERR", 45}, {"COMPANY", QStringLiteral("СМО инобл.")}, {"STATUS_P", 0}};
    return c;
}

using Edit = std::function<void(CaseSpec&)>;

// A row breaks one thing in a valid base case and names the code ValidateCase must return, 0
// meaning every check passes. base is a function, so each row edits a fresh case.
struct Row {
    const char* name;
    CaseSpec (*base)();
    Edit edit;
    int code;
};

class Validation : public CaseRoutinesDb {
protected:
    // Inserts the case row, its movements and the optional PACINO row, then runs the extra
    // statements.
    int store(const CaseSpec& c)
    {
        const int indef = insertCase(c.pacient);
        for (const QVariantMap& m : c.movements)
            insertMovement(indef, m);
        if (c.pacino) {
            QVariantMap ino = *c.pacino;
            ino.insert("LPU", QStringLiteral("001"));
            ino.insert("INDEF", indef);
            insertRow("PACINO", ino);
        }
        for (const auto& [sql, values] : c.extra)
            exec(sql, values);
        return indef;
    }

    // Validates through the card datasets; BatchTwinsGiveTheSameCodes uses openBatch on the same
    // stored case.
    int validateCard(const CaseSpec& c) { return routines->ValidateCase(openCard(store(c))); }
};

// These rows are shared by the card and batch tests. The rows at the end break two rules at once
// and fix which check runs first: sex 6 before form of care 88, diagnosis 30 before 88, and
// profile 25 before the chain gap 26. The representative rows show that a name with STATUS_P 0
// fails with 61, as does STATUS_P 1 without FIO; with FIO, W_P and DR_P all set, the case passes.
const Row kRows[] = {
    {"valid 2019", valid2019, [](CaseSpec&) {}, 0},
    {"valid 2023", valid2023, [](CaseSpec&) {}, 0},
    {"valid out-of-region", validForeign, [](CaseSpec&) {}, 0},
    {"payment kind unknown", valid2019, [](CaseSpec& c) { c.pacient["PAYTYPE_ID"] = 9; }, 1},
    {"anonymity unknown", valid2019, [](CaseSpec& c) { c.pacient["ANONYM_ID"] = 9; }, 2},
    {"no patronymic", valid2019, [](CaseSpec& c) { c.pacient["LAST_NAME"] = null; }, 3},
    {"blank first name", valid2019, [](CaseSpec& c) { c.pacient["FIRST_NAME"] = QStringLiteral("  "); }, 3},
    {"anonymous status 1 without names", valid2019,
     [](CaseSpec& c) {
         // Anonymity exempts a status 1 case from the name check; the same change on a status 5
         // case still fails with 3.
         c.pacient["ANONYM_ID"] = 1;
         c.pacient["SUR_NAME"] = c.pacient["FIRST_NAME"] = c.pacient["LAST_NAME"] = null;
     },
     0},
    {"anonymous status 5 without names", validForeign,
     [](CaseSpec& c) {
         c.pacient["INSUR_C"] = 5;
         c.pacient["ANONYM_ID"] = 1;
         c.pacient["SUR_NAME"] = c.pacient["FIRST_NAME"] = c.pacient["LAST_NAME"] = null;
     },
     3},
    {"status 3 without patronymic", validForeign, [](CaseSpec& c) { c.pacient["LAST_NAME"] = null; }, 0},
    {"no case-history number", valid2019, [](CaseSpec& c) { c.pacient["NIB"] = null; }, 4},
    {"birth date missing", valid2019, [](CaseSpec& c) { c.pacient["BDATE"] = null; }, 5},
    {"birth date tomorrow", valid2019, [](CaseSpec& c) { c.pacient["BDATE"] = QDate::currentDate().addDays(1); }, 5},
    {"sex unknown", valid2019, [](CaseSpec& c) { c.pacient["SEX"] = 9; }, 6},
    {"status unknown", valid2019, [](CaseSpec& c) { c.pacient["INSUR_C"] = 9; }, 7},
    {"employment unknown", valid2019, [](CaseSpec& c) { c.pacient["SOCIUM"] = 9; }, 8},
    {"insurer missing", valid2019, [](CaseSpec& c) { c.pacient["COMPANY"] = null; }, 9},
    {"insurer unknown", valid2019, [](CaseSpec& c) { c.pacient["COMPANY"] = 9; }, 9},
    {"status 4 without document number", validForeign,
     [](CaseSpec& c) {
         // A status 4 case without PNUMBER fails with 11.
         c.pacient["INSUR_C"] = 4;
         c.pacient["PNUMBER"] = null;
     },
     11},
    {"delivery unknown", valid2019, [](CaseSpec& c) { c.pacient["DELIVERY"] = 9; }, 12},
    {"hospitalisation unknown", valid2019, [](CaseSpec& c) { c.pacient["HOSPIT"] = 9; }, 13},
    {"referral kind unknown", valid2019, [](CaseSpec& c) { c.pacient["DIRECT_ID"] = 9; }, 16},
    {"contingent missing", valid2019, [](CaseSpec& c) { c.pacient["KONTING"] = null; }, 19},
    {"contingent 11 of status 1", valid2019, [](CaseSpec& c) { c.pacient["KONTING"] = 11; }, 19},
    {"contingent 11 of status 3", validForeign, [](CaseSpec& c) { c.pacient["KONTING"] = 11; }, 0},
    {"contingent 5 of status 3", validForeign, [](CaseSpec& c) { c.pacient["KONTING"] = 5; }, 19},
    {"residence organisation not a number", valid2019, [](CaseSpec& c) { c.pacient["LPU_HOME"] = QStringLiteral("A1"); },
     20},
    {"refusal before 01.10.2007 without reason", valid2019,
     [](CaseSpec& c) {
         // Refusal MES 6400001 needs a reason only for discharges from 01.10.2007: 30.09.2007
         // passes and 01.10.2007 gives 53.
         c.pacient["OUT_MES"] = QStringLiteral("6400001");
         c.pacient["OUT_DATE"] = d(30, 9, 2007);
     },
     0},
    {"refusal on 01.10.2007 without reason", valid2019,
     [](CaseSpec& c) {
         c.pacient["OUT_MES"] = QStringLiteral("6400001");
         c.pacient["OUT_DATE"] = d(1, 10, 2007);
     },
     53},
    {"outcome 6 with reason 7", valid2019,
     [](CaseSpec& c) {
         // Outcome and reason must agree both ways: outcome 6 with reason 7 fails, and with no
         // refusal reason 0 passes while reason 2 fails, each failure giving 53.
         c.pacient["EFFECT"] = 6;
         c.pacient["OTKAZ"] = 7;
     },
     53},
    {"no refusal, reason 0", valid2019, [](CaseSpec& c) { c.pacient["OTKAZ"] = 0; }, 0},
    {"no refusal, reason 2", valid2019, [](CaseSpec& c) { c.pacient["OTKAZ"] = 2; }, 53},
    {"child care mark 2", valid2019, [](CaseSpec& c) { c.pacient["PR_M"] = 2; }, 54},
    {"child care, admission at exactly 18 years", valid2019,
     [](CaseSpec& c) {
         c.pacient["PR_M"] = 1;
         // Admission is 01.03.2019, the first movement, so a patient born 01.03.2001 is exactly 18
         // and PR_M 1 fails with 54. Born 02.03.2001, a day short of 18, the case passes.
         c.pacient["BDATE"] = d(1, 3, 2001);
     },
     54},
    {"child care, admission a day before 18 years", valid2019,
     [](CaseSpec& c) {
         c.pacient["PR_M"] = 1;
         c.pacient["BDATE"] = d(2, 3, 2001);
     },
     0},
    {"KSG 0 without refusal reason", valid2019, [](CaseSpec& c) { c.pacient["KSG"] = QStringLiteral("0"); }, 86},
    {"KSG missing", valid2019, [](CaseSpec& c) { c.pacient["KSG"] = null; }, 86},
    {"KSG 0 of a high-tech case", valid2019,
     [](CaseSpec& c) {
         c.pacient["KSG"] = QStringLiteral("0");
         // A high-tech method on any movement, here the second, lifts the rule that KSG "0" fails.
         c.movements[1]["METOD_HMP"] = 5;
     },
     0},
    {"KSG 0 with refusal reason passes the KSG check", valid2019,
     [](CaseSpec& c) {
         // With a refusal reason, KSG "0" passes the KSG check; the case then stops at 51, the
         // check on a refusal with two movements.
         c.pacient["KSG"] = QStringLiteral("0");
         c.pacient["EFFECT"] = 6;
         c.pacient["OTKAZ"] = 1;
     },
     51},
    {"KSG expired the day before discharge", valid2019,
     [](CaseSpec& c) { c.pacient["KSG"] = QStringLiteral("st12.002"); }, 86},
    {"KSG valid up to the discharge day", valid2019,
     [](CaseSpec& c) {
         // st12.002 is valid up to 07.03.2019 (see ReferenceListsAreReadOncePerSource). The base
         // discharge of 08.03 therefore fails with 86, and a discharge of 07.03 passes.
         c.pacient["KSG"] = QStringLiteral("st12.002");
         c.pacient["OUT_DATE"] = d(7, 3, 2019);
     },
     0},
    {"2020: no out-of-region row", valid2023, [](CaseSpec& c) { c.pacino.reset(); }, 95},
    {"2020: case specialty unknown", valid2023, [](CaseSpec& c) { (*c.pacino)["PRVS"] = 999; }, 95},
    {"2020: second movement without specialty", valid2023, [](CaseSpec& c) { c.movements[1].remove("PRVS"); }, 102},
    {"2020: second operation after discharge", valid2023,
     [](CaseSpec& c) {
         // Both operations share list 7001. The second one, 09.03.2023, falls after the discharge
         // of 08.03.2023 and gives 96.
         c.movements[0]["OPER_LIST_ID"] = 7001;
         c.extra << qMakePair(QStringLiteral("insert into OPERLIST (ID, NOMK_ID, DATA_OPER) values (7001, 'A16.1', ?)"),
                              QVariantList{d(2, 3, 2023)});
         c.extra << qMakePair(QStringLiteral("insert into OPERLIST (ID, NOMK_ID, DATA_OPER) values (7001, 'A16.2', ?)"),
                              QVariantList{d(9, 3, 2023)});
     },
     96},
    {"2020: operations within the stay", valid2023,
     [](CaseSpec& c) {
         // Operations on the admission day, 01.03, and on the discharge day, 08.03, both count as
         // within the stay.
         c.movements[1]["OPER_LIST_ID"] = 7002;
         c.extra << qMakePair(QStringLiteral("insert into OPERLIST (ID, NOMK_ID, DATA_OPER) values (7002, 'A16.1', ?)"),
                              QVariantList{d(1, 3, 2023)});
         c.extra << qMakePair(QStringLiteral("insert into OPERLIST (ID, NOMK_ID, DATA_OPER) values (7002, 'A16.2', ?)"),
                              QVariantList{d(8, 3, 2023)});
     },
     0},
    {"2020: planned case without referral date", valid2023, [](CaseSpec& c) { c.pacient["FORM_POM"] = 3; }, 100},
    {"2020: referral after admission", valid2023,
     [](CaseSpec& c) {
         // A case with FORM_POM 3 needs an NPR_DATE no later than admission, 01.03.2023. A missing
         // date or 02.03 gives 100; 01.03 passes.
         c.pacient["FORM_POM"] = 3;
         c.pacient["NPR_DATE"] = d(2, 3, 2023);
     },
     100},
    {"2020: referral on admission day", valid2023,
     [](CaseSpec& c) {
         c.pacient["FORM_POM"] = 3;
         c.pacient["NPR_DATE"] = d(1, 3, 2023);
     },
     0},
    {"no movements", valid2019, [](CaseSpec& c) { c.movements.clear(); }, 32},
    {"born after admission", valid2019, [](CaseSpec& c) { c.pacient["BDATE"] = d(2, 3, 2019); }, 41},
    {"profile unknown", valid2019, [](CaseSpec& c) { c.movements[1]["PROF"] = QStringLiteral("77"); }, 25},
    {"gap between movements", valid2019, [](CaseSpec& c) { c.movements[1]["DATE_IN"] = d(6, 3, 2019); }, 26},
    {"discharge before admission", valid2019, [](CaseSpec& c) { c.movements[1]["DATE_OUT"] = d(4, 3, 2019); }, 26},
    {"no discharge", valid2019, [](CaseSpec& c) { c.movements[1].remove("DATE_OUT"); }, 26},
    {"operation mark 2", valid2019, [](CaseSpec& c) { c.movements[0]["OPER"] = 2; }, 40},
    {"diagnosis unknown", valid2019, [](CaseSpec& c) { c.movements[0]["MKB"] = QStringLiteral("Z99.9"); }, 30},
    {"2020: one high-tech movement, coupon of 16", valid2023,
     [](CaseSpec& c) {
         // Under the 2020 rules a high-tech case with a 16-character TAL_NUM fails with 113,
         // whether one or two movements are high-tech. A 17-character coupon passes, and a 2019
         // case with 16 characters passes too.
         c.movements[0]["METOD_HMP"] = 5;
         c.pacient["TAL_NUM"] = QStringLiteral("1234567890123456");
     },
     113},
    {"2020: two high-tech movements, coupon of 16", valid2023,
     [](CaseSpec& c) {
         c.movements[0]["METOD_HMP"] = 5;
         c.movements[1]["METOD_HMP"] = 6;
         c.pacient["TAL_NUM"] = QStringLiteral("1234567890123456");
     },
     113},
    {"2020: high-tech movement, coupon of 17", valid2023,
     [](CaseSpec& c) {
         c.movements[0]["METOD_HMP"] = 5;
         c.pacient["TAL_NUM"] = QStringLiteral("12345678901234567");
     },
     0},
    {"before 2020: high-tech movement, coupon of 16", valid2019,
     [](CaseSpec& c) {
         c.movements[0]["METOD_HMP"] = 5;
         c.pacient["TAL_NUM"] = QStringLiteral("1234567890123456");
     },
     0},
    {"2020: refusal movement without disease kind", valid2023,
     [](CaseSpec& c) { c.movements[1]["MESL"] = QStringLiteral("6400001"); }, 114},
    {"2020: refusal movement of disease kind 3", valid2023,
     [](CaseSpec& c) {
         // A refusal movement (MESL 6400001) needs C_ZAB, and 3 is accepted. In the next row the
         // first refusal movement has no C_ZAB, so 114 results whatever the second holds.
         c.movements[1]["MESL"] = QStringLiteral("6400001");
         c.movements[1]["C_ZAB"] = 3;
     },
     0},
    {"2020: two refusal movements without disease kind", valid2023,
     [](CaseSpec& c) {
         c.movements[0]["MESL"] = QStringLiteral("6400001");
         c.movements[1]["MESL"] = QStringLiteral("6400001");
         c.movements[1]["C_ZAB"] = 4;
     },
     114},
    {"refusal reason with two movements", valid2019,
     [](CaseSpec& c) {
         // With a refusal reason, the shape of the stay decides: two movements give 51, one
         // movement of 01.03–05.03 gives 52, and one movement of 08.03–08.03 passes.
         c.pacient["EFFECT"] = 6;
         c.pacient["OTKAZ"] = 1;
     },
     51},
    {"refusal reason, one movement over days", valid2019,
     [](CaseSpec& c) {
         c.pacient["EFFECT"] = 6;
         c.pacient["OTKAZ"] = 1;
         // removeLast leaves only the 01.03–05.03 movement.
         c.movements.removeLast();
     },
     52},
    {"refusal reason, one movement of one day", valid2019,
     [](CaseSpec& c) {
         c.pacient["EFFECT"] = 6;
         c.pacient["OTKAZ"] = 1;
         c.movements = {mov("12", d(8, 3, 2019), d(8, 3, 2019), "J18.9")};
     },
     0},
    {"form of care 4", valid2019, [](CaseSpec& c) { c.pacient["FORM_POM"] = 4; }, 88},
    {"form of care missing", valid2019, [](CaseSpec& c) { c.pacient["FORM_POM"] = null; }, 88},
    {"profile 99 beside another movement", valid2019, [](CaseSpec& c) { c.movements[1]["PROF"] = QStringLiteral("99"); },
     90},
    {"profile 99 alone", valid2019,
     [](CaseSpec& c) {
         // Profile 99 passes only as the case's sole movement; beside another movement it gives
         // 90.
         c.movements = {mov("99", d(1, 3, 2019), d(8, 3, 2019), "J18.9")};
     },
     0},
    {"newborn discharged after three months", valid2019, [](CaseSpec& c) { c.pacient["KONTING"] = 10; }, 31},
    {"newborn discharged within three months", valid2019,
     [](CaseSpec& c) {
         // With the base BDATE, contingent 10 fails with 31. Born 08.12.2018 and discharged
         // 08.03.2019, exactly three months later, the case passes.
         c.pacient["KONTING"] = 10;
         c.pacient["BDATE"] = d(8, 12, 2018);
     },
     0},
    {"status 1 without policy kind", valid2019, [](CaseSpec& c) { c.pacient["DOCTYPE"] = 0; }, 10},
    {"status 1 without policy series", valid2019, [](CaseSpec& c) { c.pacient["SERIA"] = null; }, 10},
    {"status 1 referred by the refused organisation", valid2019,
     [](CaseSpec& c) { c.pacient["LPU_DIRECT"] = QStringLiteral("033 "); }, 38},
    {"status 1 referred by it for kind 3", valid2019,
     [](CaseSpec& c) {
         // "033 " with a trailing space still counts as the refused organisation (38); referral
         // kind 3 is exempt.
         c.pacient["LPU_DIRECT"] = QStringLiteral("033");
         c.pacient["DIRECT_ID"] = 3;
     },
     0},
    {"newborn of status 2 with document 3", valid2019,
     [](CaseSpec& c) {
         // A status 2 newborn with PASPORTTYPE 3 fails with 23.
         c.pacient["INSUR_C"] = 2;
         c.pacient["KONTING"] = 10;
         c.pacient["BDATE"] = d(1, 1, 2019);
         c.pacient["PASPORTTYPE"] = 3;
     },
     23},
    {"special case 2 without policy start", validForeign,
     [](CaseSpec& c) {
         (*c.pacino)["OS_SL"] = QStringLiteral("2");
         // With OS_SL "2" the policy start may be missing; "34" needs it (68), as does a case with
         // no PACINO row. OS_SL "5" gives 67, while "1234" passes.
         c.pacino->remove("P_BEGIN");
     },
     0},
    {"special cases 34 without policy start", validForeign,
     [](CaseSpec& c) {
         (*c.pacino)["OS_SL"] = QStringLiteral("34");
         c.pacino->remove("P_BEGIN");
     },
     68},
    {"no out-of-region row at all", validForeign, [](CaseSpec& c) { c.pacino.reset(); }, 68},
    {"special case 5", validForeign, [](CaseSpec& c) { (*c.pacino)["OS_SL"] = QStringLiteral("5"); }, 67},
    {"special cases 1234", validForeign, [](CaseSpec& c) { (*c.pacino)["OS_SL"] = QStringLiteral("1234"); }, 0},
    {"no birth place", validForeign, [](CaseSpec& c) { c.pacino->remove("MR"); }, 83},
    {"no policy kind", validForeign, [](CaseSpec& c) { c.pacino->remove("VPOLIS"); }, 83},
    {"care kind 5", validForeign, [](CaseSpec& c) { (*c.pacino)["VIDPOM"] = 5; }, 93},
    {"newborn without representative", validForeign,
     [](CaseSpec& c) {
         // A status 3 newborn without a representative fails with 84.
         c.pacient["KONTING"] = 10;
         c.pacient["BDATE"] = d(1, 1, 2019);
     },
     84},
    {"territory 0", validForeign, [](CaseSpec& c) { (*c.pacino)["TERR"] = 0; }, 56},
    {"identity document kind 2", validForeign, [](CaseSpec& c) { c.pacient["PASPORTTYPE"] = 2; }, 58},
    {"identity document kind 1", validForeign, [](CaseSpec& c) { c.pacient["PASPORTTYPE"] = 1; }, 0},
    {"insurer name blank", validForeign, [](CaseSpec& c) { (*c.pacino)["COMPANY"] = QStringLiteral(" "); }, 59},
    {"representative status 4", validForeign, [](CaseSpec& c) { (*c.pacino)["STATUS_P"] = 4; }, 60},
    {"no representative but a name", validForeign,
     [](CaseSpec& c) { (*c.pacino)["FIO"] = QStringLiteral("Петров П.П."); }, 61},
    {"representative without name", validForeign,
     [](CaseSpec& c) {
         (*c.pacino)["STATUS_P"] = 1;
         (*c.pacino)["W_P"] = 1;
         (*c.pacino)["DR_P"] = d(1, 1, 1970);
     },
     61},
    {"representative with name, sex and birth date", validForeign,
     [](CaseSpec& c) {
         (*c.pacino)["STATUS_P"] = 1;
         (*c.pacino)["FIO"] = QStringLiteral("Петров П.П.");
         (*c.pacino)["W_P"] = 1;
         (*c.pacino)["DR_P"] = d(1, 1, 1970);
     },
     0},
    {"place code 20", validForeign, [](CaseSpec& c) { c.pacient["KOD_PLACE"] = 20; }, 62},
    {"no place", validForeign, [](CaseSpec& c) { c.pacient["PLACE"] = null; }, 63},
    {"street code 15", validForeign, [](CaseSpec& c) { c.pacient["KOD_STREET"] = 15; }, 64},
    {"no street", validForeign, [](CaseSpec& c) { c.pacient["STREET"] = null; }, 65},
    {"no street, street code 14", validForeign,
     [](CaseSpec& c) {
         // Street code 14 allows a missing street; otherwise a missing street gives 65, and street
         // code 15 gives 64 even with a street.
         c.pacient["STREET"] = null;
         c.pacient["KOD_STREET"] = 14;
     },
     0},
    {"status 6 referred by an unknown organisation", valid2019,
     [](CaseSpec& c) {
         // For status 6, the organisation "555" fails with 38, the same code a refused one gets.
         c.pacient["INSUR_C"] = 6;
         c.pacient["LPU_DIRECT"] = QStringLiteral("555");
     },
     38},
    {"status 6 referred by a refused organisation on 31.07.2006", valid2019,
     [](CaseSpec& c) {
         // The status 6 refusal of "229" applies from 01.08.2006: a discharge on 31.07.2006
         // passes, and one on 01.08.2006 fails.
         c.pacient["INSUR_C"] = 6;
         c.pacient["LPU_DIRECT"] = QStringLiteral("229");
         c.pacient["OUT_DATE"] = d(31, 7, 2006);
     },
     0},
    {"status 6 referred by a refused organisation on 01.08.2006", valid2019,
     [](CaseSpec& c) {
         c.pacient["INSUR_C"] = 6;
         c.pacient["LPU_DIRECT"] = QStringLiteral("229");
         c.pacient["OUT_DATE"] = d(1, 8, 2006);
     },
     38},
    {"status 6 referred by the refused organisation", valid2019,
     [](CaseSpec& c) {
         c.pacient["INSUR_C"] = 6;
         c.pacient["LPU_DIRECT"] = QStringLiteral("033");
     },
     38},
    // two failed checks: the earlier one decides
    {"sex unknown and form of care 4", valid2019,
     [](CaseSpec& c) {
         c.pacient["SEX"] = 9;
         c.pacient["FORM_POM"] = 4;
     },
     6},
    {"diagnosis unknown and form of care 4", valid2019,
     [](CaseSpec& c) {
         c.movements[0]["MKB"] = QStringLiteral("Z99.9");
         c.pacient["FORM_POM"] = 4;
     },
     30},
    {"gap between movements and profile unknown later", valid2019,
     [](CaseSpec& c) {
         // The gap alone gives 26; with profile 77 on the same movement, 25 is returned.
         c.movements[1]["DATE_IN"] = d(6, 3, 2019);
         c.movements[1]["PROF"] = QStringLiteral("77");
     },
     25},
};

// Each row is rolled back after validation, so rows that share the default NIB never see each
// other's cases.
TEST_F(Validation, CodeOfTheFirstFailedCheck)
{
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.name);
        CaseSpec c = row.base();
        row.edit(c);
        EXPECT_EQ(validateCard(c), row.code);
        m_db->connection().rollbackRestart();
    }
}

TEST_F(Validation, BatchTwinsGiveTheSameCodes)
{
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.name);
        CaseSpec c = row.base();
        row.edit(c);
        // Same rows and expected codes, validated through the openBatch datasets.
        EXPECT_EQ(routines->ValidateCase(openBatch(store(c))), row.code);
        m_db->connection().rollbackRestart();
    }
}

TEST_F(Validation, CaseHistoryNumberCharacters)
{
    struct NibCase {
        const char* nib;
        int code;
    };
    // Cyrillic letters, digits, '/', '-', '.', '_', '|', '\' and '+' pass. A space, '*', '?', '%',
    // ',', parentheses, and ё or Ё each fail with 114.
    const NibCase cases[] = {
        {"12/345-A", 0},    {"АБВ-я.1_2|x\\+", 0}, {"12 345", 114}, {"12*345", 114}, {"12?345", 114},
        {"12%345", 114},    {"ё12", 114},          {"Ё12", 114},    {"12,3", 114},   {"(12)", 114},
    };
    for (const NibCase& n : cases) {
        SCOPED_TRACE(n.nib);
        // Empties the recorded dialogs, so each NIB's dialog count starts at zero.
        dialogs.clear();
        CaseSpec c = valid2019();
        c.pacient["NIB"] = QString::fromUtf8(n.nib);
        EXPECT_EQ(validateCard(c), n.code);
        // A rejected NIB shows exactly one dialog, whose text ends with the NIB itself.
        if (n.code == 114) {
            ASSERT_EQ(dialogs.shown.size(), 1);
            EXPECT_EQ(dialogs.shown[0].text, QStringLiteral("ошибачная история (не допустимый символ) ") + QString::fromUtf8(n.nib));
        } else {
            EXPECT_TRUE(dialogs.shown.isEmpty());
        }
        m_db->connection().rollbackRestart();
    }
}

TEST_F(Validation, DuplicateNumberInTheSameYear)
{
    struct Dup {
        int mode;
        QDate otherOut, otherIn, thisOut, thisIn;
        int code;
    };
    // Mode 1 compares discharge years: 31.12.2023 against 01.01.2024 passes, and two 2024
    // discharges give 34. Mode 0 compares first-admission years: 31.12.2023 against 02.01.2024
    // passes, and both in 2024 gives 34. Mode 2 never gives 34.
    const Dup cases[] = {
        // by discharge year
        {1, d(31, 12, 2023), d(20, 12, 2023), d(1, 1, 2024), d(28, 12, 2023), 0},
        {1, d(1, 1, 2024), d(20, 12, 2023), d(31, 12, 2024), d(28, 12, 2024), 34},
        // by the year of the first admission
        {0, d(5, 1, 2024), d(31, 12, 2023), d(10, 1, 2024), d(2, 1, 2024), 0},
        {0, d(5, 1, 2024), d(1, 1, 2024), d(10, 1, 2024), d(2, 1, 2024), 34},
        // no check
        {2, d(1, 1, 2024), d(1, 1, 2024), d(31, 12, 2024), d(28, 12, 2024), 0},
    };
    for (const Dup& dup : cases) {
        SCOPED_TRACE(dup.mode);
        ValidationSettings s;
        s.duplicateCheckMode = dup.mode;
        // A local CaseRoutines built with these settings; the fixture's routines keep their own.
        CaseRoutines r(*dm, dialogs, s);
        // Both cases come from valid2023 and share its NIB and organisation, so only the dates
        // decide the result.
        CaseSpec other = valid2023();
        other.pacient["OUT_DATE"] = dup.otherOut;
        other.movements = {mov("12", dup.otherIn, dup.otherOut, "J18.9", {{"PRVS", 76}})};
        store(other);
        CaseSpec c = valid2023();
        c.pacient["OUT_DATE"] = dup.thisOut;
        c.movements = {mov("12", dup.thisIn, dup.thisOut, "J18.9", {{"PRVS", 76}})};
        EXPECT_EQ(r.ValidateCase(openCard(store(c))), dup.code);
        m_db->connection().rollbackRestart();
    }
}

TEST_F(Validation, AnotherOrganisationMayUseTheSameNumber)
{
    // The same NIB is stored under LPU "033" for the case and its movements. The "001" case still
    // passes, so a number used by another organisation is no duplicate.
    CaseSpec other = valid2019();
    other.pacient["LPU"] = QStringLiteral("033");
    for (QVariantMap& m : other.movements)
        m["LPU"] = QStringLiteral("033");
    store(other);
    EXPECT_EQ(validateCard(valid2019()), 0);
}

// Neither the order the caller's dataset holds the movements in nor the row
// it stands on changes the result.
TEST_F(Validation, OrderOfTheMovementDatasetDoesNotMatter)
{
    struct OrderCase {
        const char* name;
        Edit edit;
        int code;
    };
    const OrderCase cases[] = {
        {"valid chain", [](CaseSpec&) {}, 0},
        {"gap in the chain", [](CaseSpec& c) { c.movements[1]["DATE_IN"] = d(6, 3, 2023); }, 26},
        {"high-tech on the later movement",
         [](CaseSpec& c) {
             c.pacient["KSG"] = QStringLiteral("0");
             c.movements[1]["METOD_HMP"] = 5;
             c.pacient["TAL_NUM"] = QStringLiteral("12345678901234567");
         },
         0},
        {"same-day stay before a longer one",
         [](CaseSpec& c) {
             // The first movement becomes a same-day stay on 05.03, the day the next movement
             // begins; the chain still holds.
             c.movements[0]["DATE_IN"] = d(5, 3, 2023);
         },
         0},
    };
    // Orders the movements newest first, by DATE_IN and then DATE_OUT descending, to hand
    // ValidateCase an ordering other than the card's.
    Dataset reversed(m_db->connection(), QStringLiteral("reversed"));
    reversed.setSql(QStringLiteral("select * from PACMOV where INDEF = :indef order by DATE_IN desc, DATE_OUT desc"));
    for (const OrderCase& oc : cases) {
        SCOPED_TRACE(oc.name);
        CaseSpec c = valid2023();
        oc.edit(c);
        // The rows are also inserted last-first, so insertion order cannot put them in order.
        std::reverse(c.movements.begin(), c.movements.end());  // stored in reverse order
        const int indef = store(c);
        CaseDatasets card = openCard(indef);
        // Moves the movement cursor to the last row before validating.
        card.pacmov.last();
        EXPECT_EQ(routines->ValidateCase(card), oc.code);
        reversed.close();
        reversed.setParam(QStringLiteral("indef"), indef);
        reversed.open();
        // The same case validated with the reversed movement dataset in place of the card's.
        EXPECT_EQ(routines->ValidateCase({card.pacient, reversed, card.pacino}), oc.code);
        m_db->connection().rollbackRestart();
    }
}

// Every movement's specialty and every operation count, not the first the
// database happens to return.
TEST_F(Validation, EveryStoredMovementAndOperationIsChecked)
{
    // A bad specialty on either movement gives 102.
    for (int bad = 0; bad < 2; ++bad) {
        SCOPED_TRACE(bad);
        CaseSpec c = valid2023();
        c.movements[bad]["PRVS"] = 999;
        EXPECT_EQ(validateCard(c), 102);
        m_db->connection().rollbackRestart();
    }
    // The first movement gets two operations on list 7003. Whichever one is dated 09.03.2023,
    // after the discharge of 08.03, the result is 96.
    for (int late = 0; late < 2; ++late) {
        SCOPED_TRACE(late);
        CaseSpec c = valid2023();
        c.movements[0]["OPER_LIST_ID"] = 7003;
        for (int i = 0; i < 2; ++i)
            c.extra << qMakePair(QStringLiteral("insert into OPERLIST (ID, NOMK_ID, DATA_OPER) values (7003, 'A16.1', ?)"),
                                 QVariantList{i == late ? d(9, 3, 2023) : d(3, 3, 2023)});
        EXPECT_EQ(validateCard(c), 96);
        m_db->connection().rollbackRestart();
    }
}

TEST_F(Validation, WritesNothing)
{
    CaseSpec c = valid2019();
    c.pacient["SEX"] = 9;
    const int indef = store(c);
    CaseDatasets card = openCard(indef);
    // SEX 9 fails with 6. Validation must leave the row out of edit mode and the stored DIRECT
    // column null.
    EXPECT_EQ(routines->ValidateCase(card), 6);
    EXPECT_FALSE(card.pacient.isEditing());
    EXPECT_TRUE(scalar("select DIRECT from PACIENT where INDEF = ?", {indef}).isNull());
}

TEST_F(Validation, SiteSettingsFromTheSettingsFile)
{
    const QStringList shipped6{"229", "232", "258", "712", "210", "209", "107", "224", "226"};
    // without a settings file: the shipped organisations
    state().SettingsIni.reset();
    // With SettingsIni reset, current() gives the shipped "033" and the nine status-6
    // organisations.
    const ValidationSettings s = ValidationSettings::current();
    EXPECT_EQ(s.lpuDirectRefused, QStringLiteral("033"));
    EXPECT_EQ(s.lpuDirectRefused6, shipped6);

    struct File {
        const char* text;
        const char* refused;
        QStringList refused6;
    };
    // Lists split on commas, with spaces dropped ("229, 232,258"). Missing keys keep the shipped
    // values. Keys set empty give an empty string and an empty list.
    const File files[] = {
        {"[Site]\r\nLpuDirectRefused=034\r\nLpuDirectRefused6=229, 232,258\r\n", "034", {"229", "232", "258"}},
        {"[Site]\r\nOnkoOperLpu=001\r\n", "033", shipped6},                       // keys missing
        {"[Site]\r\nLpuDirectRefused=\r\nLpuDirectRefused6=\r\n", "", {}},         // set empty: none refused
    };
    for (const File& file : files) {
        SCOPED_TRACE(file.text);
        QTemporaryDir dir;
        {
            // The inner scope closes the QFile, so its text is on disk before openSettingsIni
            // reads the directory.
            QFile f(dir.filePath(QStringLiteral("kv.ini")));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(file.text);
        }
        openSettingsIni(dir.path());
        // Set in state() rather than in the file, and current() is expected to carry it into
        // duplicateCheckMode.
        state().DuplicateCheckMode = 0;
        const ValidationSettings read = ValidationSettings::current();
        EXPECT_EQ(read.lpuDirectRefused, QString::fromLatin1(file.refused));
        EXPECT_EQ(read.lpuDirectRefused6, file.refused6);
        EXPECT_EQ(read.duplicateCheckMode, 0);
        // Reset so that later tests see the shipped settings again.
        state().SettingsIni.reset();
    }
}

// The shipped values refuse referrals from 033 (status 1) and, from
// 01.08.2006, from the nine organisations of status 6; a site that empties
// the keys refuses nothing.
TEST_F(Validation, ShippedRefusedOrganisations)
{
    state().SettingsIni.reset();
    // Built without settings after the reset, so it uses the shipped lists. emptied uses a default
    // ValidationSettings, which refuses nothing, with duplicate checking by discharge year (mode
    // 1).
    CaseRoutines shipped(*dm, dialogs);
    ValidationSettings none;
    none.duplicateCheckMode = 1;
    CaseRoutines emptied(*dm, dialogs, none);
    // Makes "712" a known organisation, so that with nothing refused its referral passes rather
    // than failing the way the unknown "555" does.
    exec("insert into LPU_ALL (LPU, TYPE1) values ('712', 2)");
    struct Referral {
        int insur;
        const char* lpuDirect;
        int shippedCode;
    };
    for (const Referral& r : {Referral{1, "033", 38}, Referral{6, "712", 38}, Referral{6, "033", 38}}) {
        SCOPED_TRACE(r.lpuDirect);
        CaseSpec c = valid2019();
        c.pacient["INSUR_C"] = r.insur;
        c.pacient["LPU_DIRECT"] = QString::fromLatin1(r.lpuDirect);
        // Nothing is rolled back between these cases, so each gets its own NIB, such as "6-712",
        // to keep the duplicate check from deciding. Both routines then validate the same stored
        // case.
        c.pacient["NIB"] = QStringLiteral("%1-%2").arg(r.insur).arg(QString::fromLatin1(r.lpuDirect));
        const int indef = store(c);
        EXPECT_EQ(shipped.ValidateCase(openCard(indef)), r.shippedCode);
        EXPECT_EQ(emptied.ValidateCase(openCard(indef)), 0);
    }
}

}  // namespace

namespace {

// The stored case decides, whatever the caller's case dataset holds besides
// the case's keys (an import's own query may hold only those).
TEST_F(Validation, TheStoredCaseOfTheCaseRowIsValidated)
{
    CaseSpec c = valid2019();
    c.pacient["SEX"] = 9;
    // SEX 9 is stored, so the narrow dataset, which holds only LPU and INDEF, still yields 6.
    const int indef = store(c);
    CaseDatasets card = openCard(indef);
    Dataset narrow(m_db->connection(), QStringLiteral("narrow"));
    narrow.setSql(QStringLiteral("select LPU, INDEF from PACIENT where INDEF = :indef"));
    narrow.setParam(QStringLiteral("indef"), indef);
    narrow.open();
    EXPECT_EQ(routines->ValidateCase({narrow, card.pacmov, card.pacino}), 6);

    Dataset noKey(m_db->connection(), QStringLiteral("noKey"));
    noKey.setSql(QStringLiteral("select LPU, NIB from PACIENT where INDEF = :indef"));
    noKey.setParam(QStringLiteral("indef"), indef);
    noKey.open();
    // Without INDEF among the dataset's columns, ValidateCase throws DataError.
    EXPECT_THROW(routines->ValidateCase({noKey, card.pacmov, card.pacino}), DataError);
}

// Reference lists are read once for the life of a source: a batch run asks
// the database once per list, not once per case.
TEST_F(Validation, ReferenceListsAreReadOncePerSource)
{
    // hasCode ignores surrounding spaces ("31 ", " J18.9 ") but needs the whole code, so "3"
    // fails. SEX holds 2 and not 3. st12.002 is valid on 07.03.2019 but not on 08.03.
    SqlCaseSource source(m_db->db());
    EXPECT_TRUE(source.hasCode(CodeList::Sex, 2));
    EXPECT_FALSE(source.hasCode(CodeList::Sex, 3));
    EXPECT_TRUE(source.hasCode(CodeList::Profile, QStringLiteral("31 ")));
    EXPECT_FALSE(source.hasCode(CodeList::Profile, QStringLiteral("3")));
    EXPECT_TRUE(source.hasCode(CodeList::Diagnosis, QStringLiteral(" J18.9 ")));
    EXPECT_TRUE(source.hasCode(CodeList::ReferringOrganisation, QStringLiteral("229")));
    EXPECT_TRUE(source.ksgValidOn(QStringLiteral("st12.002"), d(7, 3, 2019)));
    EXPECT_FALSE(source.ksgValidOn(QStringLiteral("st12.002"), d(8, 3, 2019)));

    // Rows added after the first reads stay invisible to this source. A new source reads the lists
    // afresh and sees SEX 3 and the new KSG period.
    exec("insert into SEX (SEX_ID) values (3)");
    exec("insert into SPR_KSG (KSG, DATE_BEGIN, DATE_END) values ('st12.002', ?, ?)", {d(8, 3, 2019), d(8, 3, 2019)});
    EXPECT_FALSE(source.hasCode(CodeList::Sex, 3));
    EXPECT_FALSE(source.ksgValidOn(QStringLiteral("st12.002"), d(8, 3, 2019)));
    SqlCaseSource next(m_db->db());
    EXPECT_TRUE(next.hasCode(CodeList::Sex, 3));
    EXPECT_TRUE(next.ksgValidOn(QStringLiteral("st12.002"), d(8, 3, 2019)));
}

}  // namespace
