// The table of named checks over cases held in memory: every check, one row
// per check, with a case that passes it and one that fails it.

#include "card/CaseChecks.h"

#include <gtest/gtest.h>

#include <QSet>

#include <functional>

using namespace taven;

namespace {

// Table-driven tests of the named case checks, run on cases held in memory. valid2019, valid2023,
// validForeign and validStatus6 build cases that pass every check. Each row of kRows names a check
// with its code, and gives one edit that keeps the case passing and one that makes it fail. Stored
// puts an edited case into a MemoryCaseSource seeded by references(), then loadValidationCase
// reads it back as a ValidationCase. Each check runs alone, then through the whole validate, where
// the failing case must stop at exactly this check. Further tests cover coverage of every check,
// the order of the movement walk, the single check with a message, and reading operations only
// under the rules of 2020.
QDate d(int day, int month, int year) { return QDate(year, month, day); }
// Decodes UTF-8 so that Cyrillic literals reach QString intact.
QString u(const char* s) { return QString::fromUtf8(s); }

// One key shared by the record, the movements and the out-of-region row, so loadValidationCase
// finds them together.
constexpr int kIndef = 1;

// Reference lists as the database of the case routine tests holds them.
MemoryCaseSource references()
{
    // Codes outside these lists fail their check. For example, payment kind 9, sex 9 and profile
    // "77" are all absent.
    MemoryCaseSource s;
    s.addCode(CodeList::PaymentKind, 1);
    for (int i : {1, 2}) {
        s.addCode(CodeList::Anonymity, i);
        s.addCode(CodeList::Sex, i);
    }
    for (int i : {1, 2, 3, 4, 5, 6})
        s.addCode(CodeList::InsuranceStatus, i);
    s.addCode(CodeList::SocialStatus, 1);
    s.addCode(CodeList::Insurer, 1);
    s.addCode(CodeList::Delivery, 1);
    s.addCode(CodeList::Hospitalisation, 1);
    for (int i : {1, 2, 3})
        s.addCode(CodeList::ReferralKind, i);
    for (const char* p : {"12", "14", "31", "40", "90", "99", "110", "111"})
        s.addCode(CodeList::Profile, QString::fromLatin1(p));
    for (const char* m : {"J18.9", "C50.1", "I21.0"})
        s.addCode(CodeList::Diagnosis, QString::fromLatin1(m));
    s.addCode(CodeList::Specialty, 76);
    for (const char* l : {"001", "033", "229"})
        s.addCode(CodeList::ReferringOrganisation, QString::fromLatin1(l));
    // A single KSG valid from 2000 to 2030, which covers both the 2019 and the 2023 cases.
    s.ksgRows = {{QStringLiteral("st12.001"), d(1, 1, 2000), d(31, 12, 2030)}};
    return s;
}

// One case in memory: its row, its movements, its out-of-region row, the
// operations on its movements' lists.
struct Case {
    CaseRecord record;
    std::vector<CaseMovement> movements;
    // Only the 2023 and out-of-region cases carry this row.
    std::optional<CaseOutOfRegion> ino;
    std::vector<MemoryCaseSource::OperationRow> operations;
    // Other cases loaded beside this one, read by the case-history duplicate check.
    std::vector<CaseRecord> others;   // further cases of the database
};

// Builds a movement of the shared case under organisation "001" with OPER 0.
CaseMovement mov(const char* prof, const QDate& in, const QDate& out, const char* mkb, qint64 pk)
{
    CaseMovement m;
    m.lpu = QStringLiteral("001");
    m.indef = kIndef;
    m.pk = pk;
    m.prof = QString::fromLatin1(prof);
    m.dateIn = in;
    m.dateOut = out;
    // The profile plus "01001", so "12" gives "1201001", which equals the case's outMes.
    m.mesl = m.prof + QStringLiteral("01001");
    m.mkb = QString::fromLatin1(mkb);
    m.oper = 0;
    return m;
}

// A valid case of 2019, status 1.
Case valid2019()
{
    Case c;
    CaseRecord& r = c.record;
    r.lpu = QStringLiteral("001");
    r.indef = kIndef;
    r.nib = QStringLiteral("12/345-A");
    r.surName = u("Иванов");
    r.firstName = u("Иван");
    r.lastName = u("Иванович");
    r.bdate = d(10, 5, 1980);
    r.sex = 1;
    r.insurC = 1;
    r.socium = 1;
    r.company = 1;
    r.doctype = 7;
    r.seria = u("АБ");
    r.number = QStringLiteral("1234567890");
    r.delivery = 1;
    r.hospit = 1;
    r.directId = 1;
    r.konting = 1;
    r.lpuHome = QStringLiteral("001");
    r.lpuDirect = QStringLiteral("001");
    r.paytypeId = 1;
    r.anonymId = 2;
    r.effect = 1;
    r.outMes = QStringLiteral("1201001");
    r.ksg = QStringLiteral("st12.001");
    // Matches the discharge of the last movement.
    r.outDate = d(8, 3, 2019);
    r.formPom = 1;
    r.pasporttype = 14;
    // Two back-to-back movements, profile 12 from 01.03 to 05.03 and profile 14 from 05.03 to
    // 08.03.
    c.movements = {mov("12", d(1, 3, 2019), d(5, 3, 2019), "J18.9", 1),
                   mov("14", d(5, 3, 2019), d(8, 3, 2019), "I21.0", 2)};
    return c;
}

// A valid case of 2023, under the rules of 2020.
Case valid2023()
{
    // Shifts the dates to 2023 and adds specialty 76 to every movement. It also adds an
    // out-of-region row carrying specialty 76, which the specialty checks 95 and 102 read.
    Case c = valid2019();
    c.record.outDate = d(8, 3, 2023);
    c.movements = {mov("12", d(1, 3, 2023), d(5, 3, 2023), "J18.9", 1),
                   mov("14", d(5, 3, 2023), d(8, 3, 2023), "I21.0", 2)};
    for (CaseMovement& m : c.movements)
        m.prvs = 76;
    c.ino = CaseOutOfRegion{};
    c.ino->lpu = QStringLiteral("001");
    c.ino->indef = kIndef;
    c.ino->prvs = 76;
    return c;
}

// A valid out-of-region case (status 3) of 2019.
Case validForeign()
{
    // Status 3 adds the identity document, the place and street codes, and an out-of-region row
    // with policy start, policy kind, kind of care, territory and insurer name.
    Case c = valid2019();
    CaseRecord& r = c.record;
    r.insurC = 3;
    r.pseria = QStringLiteral("12");
    r.pnumber = QStringLiteral("345678");
    r.kodPlace = 1;
    r.place = u("Город");
    r.kodStreet = 1;
    r.street = u("Ленина");
    CaseOutOfRegion o;
    o.lpu = QStringLiteral("001");
    o.indef = kIndef;
    o.pBegin = d(1, 1, 2015);
    o.mr = u("г. Москва");
    o.vpolis = 1;
    o.vidpom = 31;
    o.terr = 45;
    o.company = u("СМО инобл.");
    o.statusP = 0;
    c.ino = o;
    return c;
}

// A valid case of status 6, referred by organisation 001.
Case validStatus6()
{
    Case c = valid2019();
    c.record.insurC = 6;
    // "001" is in neither refused list of settings(), so the base passes check 38.
    c.record.lpuDirect = QStringLiteral("001");
    return c;
}

// A newborn treated within three months of birth.
void newborn(Case& c)
{
    // Born on 01.01.2019 and admitted on 01.03.2019, two months later.
    c.record.konting = 10;
    c.record.bdate = d(1, 1, 2019);
}

using Edit = std::function<void(Case&)>;

// base is a builder, so the pass and fail edits each start from a fresh case.
struct Row {
    int code;
    const char* name;          // of the check
    Case (*base)();
    Edit pass;                 // the base edited to pass the check
    Edit fail;                 // the base edited to fail it
};

// For rows whose base already passes the check.
const Edit asIs = [](Case&) {};

const Row kRows[] = {
    {1, "payment kind", valid2019, asIs, [](Case& c) { c.record.paytypeId = 9; }},
    {2, "anonymity", valid2019, asIs, [](Case& c) { c.record.anonymId.reset(); }},
    {3, "names", valid2019,
     [](Case& c) {  // anonymous, status 1, no names
         // Anonymity code 1 with every name empty passes.
         c.record.anonymId = 1;
         c.record.surName = c.record.firstName = c.record.lastName = QString();
     },
     [](Case& c) { c.record.lastName = QStringLiteral("  "); }},
    {4, "case-history number", valid2019, asIs, [](Case& c) { c.record.nib = QStringLiteral(" "); }},
    {114, "case-history number characters", valid2019, [](Case& c) { c.record.nib = u("АБВ-я.1_2|x\\+"); },
     [](Case& c) { c.record.nib = u("ё12"); }},
    {5, "birth date", valid2019, asIs, [](Case& c) { c.record.bdate = QDate::currentDate().addDays(1); }},
    {6, "sex", valid2019, asIs, [](Case& c) { c.record.sex = 9; }},
    {7, "insurance status", valid2019, asIs, [](Case& c) { c.record.insurC = 9; }},
    {8, "social status", valid2019, asIs, [](Case& c) { c.record.socium.reset(); }},
    {9, "insurer", valid2019, asIs, [](Case& c) { c.record.company.reset(); }},
    {11, "identity document", validForeign, asIs, [](Case& c) { c.record.pnumber.clear(); }},
    {12, "delivery", valid2019, asIs, [](Case& c) { c.record.delivery = 9; }},
    {13, "hospitalisation", valid2019, asIs, [](Case& c) { c.record.hospit = 9; }},
    {16, "referral kind", valid2019, asIs, [](Case& c) { c.record.directId = 9; }},
    {19, "contingent", validForeign, [](Case& c) { c.record.konting = 11; },
     [](Case& c) { c.record.konting = 5; }},
    {20, "organisation of residence", valid2019, [](Case& c) { c.record.lpuHome.clear(); },
     [](Case& c) { c.record.lpuHome = QStringLiteral("A1"); }},
    {53, "refusal reason", valid2019,
     [](Case& c) {  // a refusal before 01.10.2007 needs no reason
         // One day before 01.10.2007, when a refusal needs no reason.
         c.record.outMes = QStringLiteral("6400001");
         c.record.outDate = d(30, 9, 2007);
     },
     [](Case& c) {
         c.record.outMes = QStringLiteral("6400001");
         c.record.outDate = d(1, 10, 2007);
     }},
    {54, "child care", valid2019,
     [](Case& c) {  // first admission a day before the age of 18
         c.record.prM = 1;
         // Admission on 01.03.2019 falls the day before the 18th birthday. With a birth date of
         // 01.03.2001 the admission falls on that birthday and the check fails.
         c.record.bdate = d(2, 3, 2001);
     },
     [](Case& c) {
         c.record.prM = 1;
         c.record.bdate = d(1, 3, 2001);
     }},
    {86, "KSG", valid2019,
     [](Case& c) {  // a high-tech case needs no KSG
         c.record.ksg = QStringLiteral("0");
         // A KSG of "0" passes only when a movement carries a high-tech method.
         c.movements[1].metodHmp = 5;
     },
     [](Case& c) { c.record.ksg = QStringLiteral("0"); }},
    {95, "specialty of the case", valid2023, asIs, [](Case& c) { c.ino->prvs = 999; }},
    {102, "specialty of a movement", valid2023, asIs, [](Case& c) { c.movements[1].prvs.reset(); }},
    {96, "operation outside the stay", valid2023,
     [](Case& c) {
         c.movements[1].operListId = 7;
         // Both operation dates fall within the stay from 01.03 to 08.03. The failing edit moves
         // the second to 09.03, after discharge.
         c.operations = {{7, d(1, 3, 2023)}, {7, d(8, 3, 2023)}};
     },
     [](Case& c) {
         c.movements[1].operListId = 7;
         c.operations = {{7, d(2, 3, 2023)}, {7, d(9, 3, 2023)}};
     }},
    {100, "referral date", valid2023,
     [](Case& c) {
         c.record.formPom = 3;
         c.record.nprDate = d(1, 3, 2023);
     },
     [](Case& c) {
         c.record.formPom = 3;
         c.record.nprDate = d(2, 3, 2023);
     }},
    {34, "case-history number in the same year", valid2023,
     [](Case& c) {  // the other case was discharged the year before
         // The copy has the same case-history number. It passes when discharged in 2022 and fails
         // when discharged on 01.01.2023, in the same year as the case.
         CaseRecord other = c.record;
         other.indef = 2;
         other.outDate = d(31, 12, 2022);
         c.others = {other};
     },
     [](Case& c) {
         CaseRecord other = c.record;
         other.indef = 2;
         other.outDate = d(1, 1, 2023);
         c.others = {other};
     }},
    {32, "no movements", valid2019, asIs, [](Case& c) { c.movements.clear(); }},
    {41, "born after admission", valid2019, [](Case& c) { c.record.bdate = d(1, 3, 2019); },
     [](Case& c) { c.record.bdate = d(2, 3, 2019); }},
    {25, "profile", valid2019, asIs, [](Case& c) { c.movements[1].prof = QStringLiteral("77"); }},
    {26, "movement dates", valid2019, asIs, [](Case& c) { c.movements[1].dateOut = d(4, 3, 2019); }},
    {40, "operation mark", valid2019, [](Case& c) { c.movements[0].oper = 1; },
     [](Case& c) { c.movements[0].oper = 2; }},
    {30, "diagnosis", valid2019, [](Case& c) { c.movements[0].mkb.clear(); },
     [](Case& c) { c.movements[0].mkb = QStringLiteral("Z99.9"); }},
    {113, "coupon of a high-tech case", valid2023,
     [](Case& c) {
         c.movements[0].metodHmp = 5;
         c.record.talNum = QStringLiteral("12345678901234567");
     },
     [](Case& c) {
         c.movements[0].metodHmp = 5;
         c.record.talNum = QStringLiteral("1234567890123456");
     }},
    {114, "disease kind of a refusal movement", valid2023,
     [](Case& c) {
         c.movements[1].mesl = QStringLiteral("6400001");
         // A refusal movement passes only with a disease kind set.
         c.movements[1].cZab = 3;
     },
     [](Case& c) { c.movements[1].mesl = QStringLiteral("6400001"); }},
    {51, "refusal over several movements", valid2019,
     [](Case& c) {
         c.record.effect = 6;
         c.record.otkaz = 1;
         // A refusal passes as one same-day movement. It fails check 51 with the two base
         // movements and check 52 with one movement spanning 01.03–05.03.
         c.movements = {mov("12", d(8, 3, 2019), d(8, 3, 2019), "J18.9", 1)};
     },
     [](Case& c) {
         c.record.effect = 6;
         c.record.otkaz = 1;
     }},
    {52, "refusal over several days", valid2019,
     [](Case& c) {
         c.record.effect = 6;
         c.record.otkaz = 1;
         c.movements = {mov("12", d(8, 3, 2019), d(8, 3, 2019), "J18.9", 1)};
     },
     [](Case& c) {
         c.record.effect = 6;
         c.record.otkaz = 1;
         c.movements.pop_back();
     }},
    {88, "form of care", valid2019, asIs, [](Case& c) { c.record.formPom.reset(); }},
    {90, "profile 99 beside other movements", valid2019,
     [](Case& c) { c.movements = {mov("99", d(1, 3, 2019), d(8, 3, 2019), "J18.9", 1)}; },
     [](Case& c) { c.movements[1].prof = QStringLiteral("99"); }},
    {31, "newborn older than three months", valid2019,
     [](Case& c) {
         c.record.konting = 10;
         // Born on 08.12.2018, within three months of the admission on 01.03.2019. The failing
         // edit keeps the 1980 birth date with contingent 10.
         c.record.bdate = d(8, 12, 2018);
     },
     [](Case& c) { c.record.konting = 10; }},
    {10, "policy", valid2019, asIs, [](Case& c) { c.record.doctype = 0; }},
    {23, "document of a newborn", valid2019,
     [](Case& c) {
         newborn(c);
         c.record.insurC = 2;
         c.record.pasporttype = 14;
     },
     [](Case& c) {
         newborn(c);
         c.record.insurC = 2;
         c.record.pasporttype = 3;
     }},
    {68, "policy start", validForeign,
     [](Case& c) {
         // Special case "2" excuses a missing policy start, and "34" does not.
         c.ino->osSl = QStringLiteral("2");
         c.ino->pBegin = QDate();
     },
     [](Case& c) {
         c.ino->osSl = QStringLiteral("34");
         c.ino->pBegin = QDate();
     }},
    {83, "birth place and policy kind", validForeign, asIs, [](Case& c) { c.ino->vpolis.reset(); }},
    {93, "kind of care", validForeign, [](Case& c) { c.ino->vidpom = 2; }, [](Case& c) { c.ino->vidpom = 5; }},
    {84, "representative of a newborn", validForeign,
     [](Case& c) {
         newborn(c);
         c.ino->statusP = 1;
         c.ino->fio = u("Петров П.П.");
         c.ino->wP = 1;
         // A newborn of an out-of-region case passes only with representative status, name, sex
         // and birth date given.
         c.ino->drP = d(1, 1, 1970);
     },
     newborn},
    {56, "territory", validForeign, [](Case& c) { c.ino->terr = 100; }, [](Case& c) { c.ino->terr = 0; }},
    {58, "identity document kind", validForeign, [](Case& c) { c.record.pasporttype = 1; },
     [](Case& c) { c.record.pasporttype = 2; }},
    {59, "insurer name", validForeign, asIs, [](Case& c) { c.ino->company = QStringLiteral(" "); }},
    {60, "representative status", validForeign, asIs, [](Case& c) { c.ino->statusP = 4; }},
    {61, "representative data", validForeign,
     [](Case& c) {
         c.ino->statusP = 1;
         c.ino->fio = u("Петров П.П.");
         c.ino->wP = 1;
         c.ino->drP = d(1, 1, 1970);
     },
     [](Case& c) { c.ino->fio = u("Петров П.П."); }},
    {62, "place code", validForeign, [](Case& c) { c.record.kodPlace = 19; }, [](Case& c) { c.record.kodPlace = 20; }},
    {63, "place", validForeign, asIs, [](Case& c) { c.record.place.clear(); }},
    {64, "street code", validForeign, [](Case& c) { c.record.kodStreet = 14; },
     [](Case& c) { c.record.kodStreet = 15; }},
    {65, "street", validForeign,
     [](Case& c) {
         c.record.street.clear();
         c.record.kodStreet = 14;
     },
     [](Case& c) { c.record.street.clear(); }},
    {67, "special cases", validForeign, [](Case& c) { c.ino->osSl = QStringLiteral("1234"); },
     [](Case& c) { c.ino->osSl = QStringLiteral("5"); }},
    {38, "referring organisation", validStatus6,
     [](Case& c) {  // a refused organisation before 01.08.2006
         // "229" is on the status-6 refused list, but a discharge on 31.07.2006 is before
         // 01.08.2006 and passes.
         c.record.lpuDirect = QStringLiteral("229");
         c.record.outDate = d(31, 7, 2006);
     },
     [](Case& c) {
         c.record.lpuDirect = QStringLiteral("229");
         c.record.outDate = d(1, 8, 2006);
     }},
};

// lpuDirectRefused6 holds the "229" of row 38. duplicateCheckMode 1 is the mode row 34 runs under.
ValidationSettings settings()
{
    ValidationSettings s;
    s.lpuDirectRefused = QStringLiteral("033");
    s.lpuDirectRefused6 = QStringList{QStringLiteral("229"), QStringLiteral("232"), QStringLiteral("258")};
    s.duplicateCheckMode = 1;
    return s;
}

// The case stored in a source of its own.
struct Stored {
    // Each Stored gets its own reference lists, so cases never share a source.
    MemoryCaseSource source = references();
    ValidationCase c;

    explicit Stored(const Case& given)
    {
        // Other cases go in first, then the record, and the movements, out-of-region row and
        // operations are copied as given.
        source.cases = given.others;
        source.cases.push_back(given.record);
        source.movementRows = given.movements;
        if (given.ino)
            source.outOfRegionRows = {*given.ino};
        source.operations = given.operations;
        // The checks see the case only as reloaded by its key, so an edit counts only through what
        // the source holds.
        c = loadValidationCase(source, {given.record.lpu, given.record.indef});
    }
};

// Linear search of caseChecks() by name. Returns nullptr when none matches, which the test asserts
// against.
const CaseCheck* checkNamed(const char* name)
{
    for (const CaseCheck& check : caseChecks())
        if (QLatin1String(check.name) == QLatin1String(name))
            return &check;
    return nullptr;
}

// For each row, the check alone must fail only the failing case. The whole validation must pass
// the passing case and report this check for the failing one.
TEST(CaseChecks, EveryCheckPassesAndFailsItsCase)
{
    const ValidationSettings s = settings();
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.name);
        const CaseCheck* check = checkNamed(row.name);
        ASSERT_NE(check, nullptr);
        // The code in the table must match the code of the check found by name.
        EXPECT_EQ(check->code, row.code);

        // Each case is built fresh from its base before its edit.
        Case passing = row.base();
        row.pass(passing);
        Stored p(passing);
        Case failing = row.base();
        row.fail(failing);
        Stored f(failing);

        // the check alone, on every movement for a movement check
        auto fails = [&](Stored& st) {
            CheckContext x{st.c, st.source, s};
            const std::size_t runs = check->scope == CheckScope::EachMovement ? st.c.movements.size() : 1;
            bool failed = false;
            for (x.movement = 0; x.movement < runs; ++x.movement)
                failed = failed || check->fails(x);
            return failed;
        };
        EXPECT_FALSE(fails(p));
        EXPECT_TRUE(fails(f));

        // the whole validation: the passing case is valid, the failing one
        // fails this check and no earlier one
        EXPECT_EQ(validate(p.c, p.source, s).code, 0);
        const ValidationOutcome out = validate(f.c, f.source, s);
        EXPECT_EQ(out.code, row.code);
        // Comparing pointers tells apart the two checks that share code 114.
        EXPECT_EQ(out.check, check);
    }
}

// Every check must have a row, and the set size must equal the number of checks, so there is no
// row name beyond the checks.
TEST(CaseChecks, TheTableHasARowForEveryCheck)
{
    QSet<QString> tested;
    for (const Row& row : kRows)
        tested.insert(QLatin1String(row.name));
    for (const CaseCheck& check : caseChecks())
        EXPECT_TRUE(tested.contains(QLatin1String(check.name))) << check.code << " " << check.name;
    EXPECT_EQ(tested.size(), qsizetype(caseChecks().size()));
}

// Movement by movement: the first movement's checks and the case checks of
// the walk come before the second movement's checks.
TEST(CaseChecks, TheWalkGoesMovementByMovement)
{
    const ValidationSettings s = settings();
    struct Walk {
        const char* name;
        Edit edit;
        int code;
    };
    // Expected first failures: movement 0's operation mark (40) comes before movement 1's profile
    // (25), and the coupon (113) comes before movement 1's diagnosis (30). Movement 0's own
    // diagnosis (30) comes before the coupon. Movements stored in swapped order still validate as
    // 0.
    const Walk walks[] = {
        {"operation mark of the first, profile of the second",
         [](Case& c) {
             c.movements[0].oper = 2;
             c.movements[1].prof = QStringLiteral("77");
         },
         40},
        {"coupon after the first movement, diagnosis of the second",
         [](Case& c) {
             c.movements[0].metodHmp = 5;
             c.movements[1].mkb = QStringLiteral("Z99.9");
         },
         113},
        {"diagnosis of the first before the coupon",
         [](Case& c) {
             c.movements[0].metodHmp = 5;
             c.movements[0].mkb = QStringLiteral("Z99.9");
         },
         30},
        {"stored in reverse order",
         [](Case& c) { std::swap(c.movements[0], c.movements[1]); }, 0},
    };
    for (const Walk& w : walks) {
        SCOPED_TRACE(w.name);
        Case c = valid2023();
        w.edit(c);
        Stored st(c);
        EXPECT_EQ(validate(st.c, st.source, s).code, w.code);
    }
}

TEST(CaseChecks, TheNumberCheckTellsTheNumber)
{
    Case c = valid2019();
    // The space is not an allowed character, so the case-history characters check fails, and its
    // message quotes the number.
    c.record.nib = QStringLiteral("12 345");
    Stored st(c);
    const ValidationOutcome out = validate(st.c, st.source, settings());
    ASSERT_NE(out.check, nullptr);
    ASSERT_NE(out.check->message, nullptr);
    EXPECT_EQ(out.check->message(st.c), u("ошибачная история (не допустимый символ) 12 345"));
    // Every check other than the one reported has no message.
    for (const CaseCheck& check : caseChecks()) {
        if (&check != out.check) {
            EXPECT_EQ(check.message, nullptr) << check.name;
        }
    }
}

// Operations are read only under the rules of 2020, where they count.
TEST(CaseChecks, OperationsAreReadForCasesFrom2020Only)
{
    // The operation dated 01.01.2000 lies outside the stay, yet the 2023 case still loads it, so
    // loading does not filter by date. The 2019 case loads none.
    for (bool from2020 : {false, true}) {
        Case c = from2020 ? valid2023() : valid2019();
        c.movements[0].operListId = 7;
        c.operations = {{7, d(1, 1, 2000)}};
        Stored st(c);
        EXPECT_EQ(st.c.operationDates.size(), from2020 ? 1u : 0u);
    }
}

}  // namespace
