/*
 * Generates repeatable benchmark data from a std::mt19937 seeded by the caller. generateCases
 * writes the organisations, then cases with their movements and the operation, diagnosis and
 * oncology rows attached to them. generateGroupingReference writes KSGs, the smaller reference
 * tables and the grouping rules. Both sides draw codes from the same universes and the same KSG
 * catalogue, so rules match cases. The universes are built once, each from its own fixed seed, so
 * they do not change with the caller's seed. Every write goes through prepared(), run() and
 * exec(), which throw DataError, and through commitRestart(), which commits and opens the next
 * transaction.
 */
#include "CaseGenerator.h"

#include "data/DataError.h"
#include "data/Sql.h"
#include "data/SqlScript.h"

#include <QDate>
#include <QElapsedTimer>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <cstdio>
#include <random>
#include <vector>

namespace taven::bench {

namespace {

// An organisation code with its share of the cases, which is the weight orgOf gives it in
// generateCases; the ten shares add up to 1.0.
struct Organisation {
    const char* code;
    double share;
    const char* name;
};

// shares of the cases, largest first
constexpr Organisation kOrganisations[] = {
    {"001", 0.30, "Областная больница"},     {"005", 0.15, "Городская больница № 1"},
    {"010", 0.12, "Городская больница № 2"}, {"021", 0.10, "Районная больница"},
    {"034", 0.08, "Детская больница"},       {"106", 0.07, "Онкологический диспансер"},
    {"125", 0.06, "Кардиологический центр"}, {"266", 0.05, "Госпиталь ветеранов"},
    {"372", 0.04, "Родильный дом"},          {"670", 0.03, "Центральная районная больница"},
};

// Profile codes a round-the-clock movement draws from (an intensive movement takes "90" instead);
// the next list serves day-hospital movements.
constexpr const char* kRoundTheClock[] = {"3", "11", "12", "29", "40", "51", "60", "76", "101", "102", "136", "158"};
constexpr const char* kDayHospital[] = {"31", "110", "111"};
// Name parts are picked independently for each case, so names repeat across cases.
constexpr const char* kSurnames[] = {"Иванов", "Петров", "Сидоров", "Кузнецов", "Смирнов", "Попов", "Васильев",
                                     "Соколов", "Михайлов", "Новиков", "Фёдоров", "Морозов"};
constexpr const char* kFirstNames[] = {"Иван", "Пётр", "Сергей", "Алексей", "Николай", "Андрей"};
constexpr const char* kPatronymics[] = {"Иванович", "Петрович", "Сергеевич", "Алексеевич", "Николаевич"};

// The grouping tables from 2019 on, each with the first day of its period.
struct TableOf {
    const char* table;
    int year;
};
// generateGroupingReference writes every table listed, in this order, each from the same seed
// mixed with the table's name.
constexpr TableOf kGroupingTables[] = {
    {"SPR_KSG_GROUPING_MKB2_012019", 2019}, {"SPR_KSG_GROUPING_MKB2_062019", 2019},
    {"SPR_KSG_GROUPING_MKB2_012020", 2020}, {"SPR_KSG_GROUPING_MKB2_042020", 2020},
    {"SPR_KSG_GROUPING_MKB2_012021", 2021}, {"SPR_KSG_GROUPING_MKB2_072021", 2021},
    {"SPR_KSG_GROUPING_MKB2_202201", 2022}, {"SPR_KSG_GROUPING_MKB2_202204", 2022},
    {"SPR_KSG_GROUPING_MKB2_202301", 2023}, {"SPR_KSG_GROUPING_MKB2_202401", 2024},
};

// The world the cases and the rules share. Cases draw from the first codes
// of each universe (those a table of 5,000 rules covers); a larger table
// reaches further into the universes.
constexpr int kCaseDiagnoses = 1600;
constexpr int kCaseOperations = 800;
constexpr int kCaseSchemes = 250;
// Drug registration numbers run from 1000 to 1000 + kDrugs - 1, both in the cases' ZNO_LEK_PR rows
// and in SPR_KSG_LEK.
constexpr int kDrugs = 300;

// Uniform pick from a built-in array whose size is deduced from its type.
template <typename T, std::size_t N>
const T& pick(std::mt19937& rng, const T (&list)[N])
{
    return list[std::uniform_int_distribution<std::size_t>(0, N - 1)(rng)];
}

// Uniform integer in [0, n - 1]; n must be at least 1, since for 0 the range would be [0, -1].
int below(std::mt19937& rng, int n)
{
    return std::uniform_int_distribution<int>(0, n - 1)(rng);
}

// True with probability p, which must lie in [0, 1].
bool chance(std::mt19937& rng, double p)
{
    return std::bernoulli_distribution(p)(rng);
}

// Diagnosis codes: letters weighted as in a hospital's year, C and I
// frequent, each code "X99" or "X99.9".
const QStringList& diagnosisUniverse()
{
    // Built once, on first use, from seed 7 rather than the caller's seed, so both generators see
    // the same list in the same order on every run. Letters follow the weights by position (K and
    // I 12 each, down to 1 for the last five), and 80% of codes get a decimal digit. Repeats are
    // skipped until 6,000 distinct codes exist, out of 20 × 100 × 11 = 22,000 possible.
    static const QStringList codes = [] {
        const char* letters = "KIJCSNOMLEDAGTRQHBFZ";
        const int weights[] = {12, 12, 10, 9, 8, 7, 6, 6, 5, 5, 4, 3, 3, 3, 2, 1, 1, 1, 1, 1};
        std::discrete_distribution<int> letterOf(std::begin(weights), std::end(weights));
        std::mt19937 rng(7);
        QStringList out;
        QSet<QString> seen;
        while (out.size() < 6000) {
            QString code = QString(QLatin1Char(letters[letterOf(rng)])) +
                           QStringLiteral("%1").arg(below(rng, 100), 2, 10, QLatin1Char('0'));
            if (chance(rng, 0.8))
                code += QLatin1Char('.') + QString::number(below(rng, 10));
            if (!seen.contains(code)) {
                seen.insert(code);
                out << code;
            }
        }
        return out;
    }();
    return codes;
}

// Operation and service codes "A16.20.005" and kin.
const QStringList& operationUniverse()
{
    // Built once from seed 11. A code is a prefix, a middle part from 00 to 30 and a last part
    // from 001 to 080: prefix A16 with 20 and 5 gives "A16.20.005". The list keeps 4,000 distinct
    // codes out of 5 × 31 × 80 = 12,400.
    static const QStringList codes = [] {
        const char* prefixes[] = {"A16", "A11", "A03", "A06", "B01"};
        std::mt19937 rng(11);
        QStringList out;
        QSet<QString> seen;
        while (out.size() < 4000) {
            const QString code = QStringLiteral("%1.%2.%3")
                                     .arg(QLatin1String(prefixes[below(rng, 5)]))
                                     .arg(below(rng, 31), 2, 10, QLatin1Char('0'))
                                     .arg(1 + below(rng, 80), 3, 10, QLatin1Char('0'));
            if (!seen.contains(code)) {
                seen.insert(code);
                out << code;
            }
        }
        return out;
    }();
    return codes;
}

// Maps a zero-based index to a four-digit code: 0 gives "sh0001" and 249 gives "sh0250".
QString schemeCode(int i)
{
    return QStringLiteral("sh%1").arg(i + 1, 4, 10, QLatin1Char('0'));
}

// Maps a zero-based index to a radiotherapy-rule operation code: 0 gives "A07.30.001". The rules
// use 40 of these codes.
QString radiologyOperation(int i)
{
    return QStringLiteral("A07.30.%1").arg(i + 1, 3, 10, QLatin1Char('0'));
}

// 400 KSGs: 300 round-the-clock ("st") and 100 day-hospital ("ds") codes
// over 38 classes.
struct KsgCode {
    QString code;
    int group;
};
const std::vector<KsgCode>& ksgCatalogue()
{
    // Built once. Index i gives class i % 38 + 1 and number i / 38 + 1, so 0 is "st01.001", 38 is
    // "st01.002" and 299 is "st34.008". Classes 1 to 34 get eight st codes and 35 to 38 get seven.
    // Classes 1 to 24 get three ds codes and the rest get two. The st codes sit at indexes 0 to
    // 299 and the ds codes at 300 to 399.
    static const std::vector<KsgCode> codes = [] {
        std::vector<KsgCode> out;
        for (int i = 0; i < 300; ++i)
            out.push_back({QStringLiteral("st%1.%2").arg(i % 38 + 1, 2, 10, QLatin1Char('0')).arg(i / 38 + 1, 3, 10,
                                                                                                   QLatin1Char('0')),
                           i % 38 + 1});
        for (int i = 0; i < 100; ++i)
            out.push_back({QStringLiteral("ds%1.%2").arg(i % 38 + 1, 2, 10, QLatin1Char('0')).arg(i / 38 + 1, 3, 10,
                                                                                                   QLatin1Char('0')),
                           i % 38 + 1});
        return out;
    }();
    return codes;
}

// A KSG of the class that a diagnosis letter leads to.
const QString& ksgFor(std::mt19937& rng, QChar letter, bool dayHospital)
{
    const std::vector<KsgCode>& all = ksgCatalogue();
    // A letter always leads to the same class: 'C' (67) gives 469 % 38 = 13, which is class 14.
    // Every class has codes in both ranges, so `of` is never empty and below() always gets a
    // positive count.
    const int cls = (letter.unicode() * 7) % 38; // 0..37
    const int first = dayHospital ? 300 : 0;
    const int count = dayHospital ? 100 : 300;
    // the codes of the class, one of them at random
    std::vector<int> of;
    // Each call scans all 300 or 100 codes of its range.
    for (int i = first; i < first + count; ++i)
        if (all[size_t(i)].group == cls + 1)
            of.push_back(i);
    return all[size_t(of[size_t(below(rng, int(of.size())))])].code;
}

// Prepares on the given connection and throws DataError with the driver's text when preparing
// fails.
QSqlQuery prepared(QSqlDatabase& db, const QString& sql)
{
    QSqlQuery q(db);
    if (!q.prepare(sql))
        throw DataError(q.lastError().text());
    return q;
}

// Binds by position, so the list must follow the placeholders in order, then executes and throws
// DataError on failure. A single prepared query is reused for every row.
void run(QSqlQuery& q, const QVariantList& values)
{
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values[i]);
    if (!q.exec())
        throw DataError(q.lastError().text());
}

// Runs an unprepared statement once and throws DataError on failure; it serves the deletes and the
// generator settings.
void exec(QSqlDatabase& db, const QString& sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        throw DataError(q.lastError().text());
}

// Commits, throwing DataError on failure, then starts the next transaction so later writes land
// inside one.
void commitRestart(QSqlDatabase& db)
{
    if (!db.commit())
        throw DataError(db.lastError().text());
    db.transaction();
}

// The statements of the case tables; prepared again after every commit, as
// a prepared statement belongs to the transaction it was prepared in.
struct CaseStatements {
    // One prepared insert per case table; all six are rebuilt together after each commit.
    QSqlQuery pacient, pacmov, operlist, mkbList, lekPr, lechenie;

    // Columns that are not bound are written as literals. PACIENT gets DIRECT 0, INSUR_C 1, and
    // KSG and KSG2 '0', which generatePricingReference later replaces. PACMOV gets UKMP 1, VR 0
    // and PERV 0. ZNO_LEK_PR gets ID_ONK_USL 1 and ZNO_LECHENIE gets USL_TIP 3.
    explicit CaseStatements(QSqlDatabase& db)
        : pacient(prepared(db, QStringLiteral("insert into PACIENT (LPU, INDEF, NIB, SUR_NAME, FIRST_NAME, LAST_NAME, "
                                              "SEX, BDATE, DIRECT, INSUR_C, IN_DATE, OUT_DATE, OUT_PROF, OUT_MKB, "
                                              "OUT_KDFACT, KSG, KSG2, ACCOUNT, AC_DATE, SUMMA) values "
                                              "(?, ?, ?, ?, ?, ?, ?, ?, 0, 1, ?, ?, ?, ?, ?, '0', '0', ?, ?, ?)"))),
          pacmov(prepared(db, QStringLiteral("insert into PACMOV (LPU, INDEF, PK, ID, PROF, DATE_IN, DATE_OUT, MKB, "
                                             "KDFACT, UKMP, OPER, VR, PERV, MESL, SH, OPER_LIST_ID, MKB_LIST_ID, "
                                             "ONK_SL_LIST) values (?, ?, ?, ?, ?, ?, ?, ?, ?, 1, ?, 0, 0, ?, ?, ?, ?, ?)"))),
          operlist(prepared(db, QStringLiteral("insert into OPERLIST (ID, NOMK_ID, DATA_OPER, NPP_OPER) values (?, ?, ?, ?)"))),
          mkbList(prepared(db, QStringLiteral("insert into MKB_LIST (ID, MKB) values (?, ?)"))),
          lekPr(prepared(db, QStringLiteral("insert into ZNO_LEK_PR (ID_POLY, ID_ONK_USL, ID, DATE_INJ, REGNUM, CODE_SH) "
                                            "values (?, 1, ?, ?, ?, ?)"))),
          lechenie(prepared(db, QStringLiteral("insert into ZNO_LECHENIE (ID_POLY, ID, USL_TIP, K_FR) values (?, ?, 3, ?)")))
    {
    }
};

// An int-typed null, the value of a list id that a movement does not get. The OPER flag below
// reads isNull() on it to tell whether an operation list was written.
QVariant nullInt()
{
    return QVariant(QMetaType::fromType<int>());
}

}  // namespace

GeneratedCases generateCases(QSqlDatabase& db, int cases, std::uint32_t seed)
{
    std::mt19937 rng(seed);
    GeneratedCases out;

    // The organisations are committed in a transaction of their own before the case statements are
    // prepared.
    QSqlQuery lpu = prepared(db, QStringLiteral("insert into LPU_ALL (LPU, LPU_RANG, SHORTNAME) values (?, 1, ?)"));
    for (const Organisation& o : kOrganisations) {
        run(lpu, {QString::fromLatin1(o.code), QString::fromUtf8(o.name)});
        out.organisations << QString::fromLatin1(o.code);
    }
    lpu.finish();
    commitRestart(db);
    auto statements = std::make_unique<CaseStatements>(db);

    std::vector<double> shares;
    for (const Organisation& o : kOrganisations)
        shares.push_back(o.share);
    // discrete_distribution normalises the weights; with these shares, "001" is drawn for about
    // 30% of cases.
    std::discrete_distribution<int> orgOf(shares.begin(), shares.end());
    // Extra movements of a round-the-clock case, from 0 to 3 with weights 55:28:12:5. Such a case
    // therefore has one movement 55% of the time and four movements 5% of the time.
    std::discrete_distribution<int> movesOf({55, 28, 12, 5});
    // Age in days, up to 90 years; it is subtracted from the admission date to give the birth
    // date.
    std::uniform_int_distribution<int> ageOf(0, 90 * 365);
    std::bernoulli_distribution inAccount(0.5);
    const QStringList& diagnoses = diagnosisUniverse();
    const QStringList& operations = operationUniverse();
    const QDate first(2019, 1, 1);
    // Each id counter is incremented before use, so ids start at 1 and each counter ends at the
    // last id it gave.
    int pk = 0, operList = 0, mkbList = 0, onk = 0;

    // indef runs from 1 to cases and serves as the case id in PACIENT and PACMOV and as its NIB.
    for (int indef = 1; indef <= cases; ++indef) {
        const Organisation& org = kOrganisations[orgOf(rng)];
        const QString code = QString::fromLatin1(org.code);
        const bool dayHospital = chance(rng, 0.25);
        const int moves = dayHospital ? 1 : 1 + movesOf(rng);
        // Admission falls up to 2,169 days after 1 January 2019, so no later than 9 December 2024.
        // Later movements and discharges can run into 2025.
        QDate in = first.addDays(below(rng, 2170));
        // caseIn keeps the first admission. `in` moves on to each discharge, so each movement
        // starts on the day the previous one ends.
        const QDate caseIn = in;
        // The first movement's diagnosis, drawn from the first 1,600 codes only. Later movements
        // keep it with probability 0.6 and otherwise draw a new one. The last movement's diagnosis
        // becomes the case's OUT_MKB.
        QString prof, mkb = diagnoses.at(below(rng, kCaseDiagnoses));
        int days = 0;
        for (int m = 0; m < moves; ++m) {
            // now and then intensive care between two movements
            const bool intensive = m > 0 && m < moves - 1 && chance(rng, 0.3);
            // Day-hospital stays last 5 to 14 days, intensive stays 1 to 3 and others 1 to 18. The
            // stay is also the movement's KDFACT.
            const int stay = dayHospital ? 5 + below(rng, 10) : intensive ? 1 + below(rng, 3) : 1 + below(rng, 18);
            const QDate discharge = in.addDays(stay);
            prof = QString::fromLatin1(intensive ? "90" : dayHospital ? pick(rng, kDayHospital) : pick(rng, kRoundTheClock));
            if (m > 0 && !chance(rng, 0.6))
                mkb = diagnoses.at(below(rng, kCaseDiagnoses));
            // pk serves as both PACMOV's PK and its ID.
            ++pk;

            QVariant operListId = nullInt(), mkbListId = nullInt(), onkId = nullInt();
            QString sh;
            // An operation list goes to 15% of day-hospital and 40% of other movements, with one
            // to three draws. The QSet drops repeats, so a list can have fewer rows than draws.
            // NPP_OPER numbers the rows from 1 in set order, and each row is dated the day before
            // discharge.
            if (chance(rng, dayHospital ? 0.15 : 0.4)) {
                operListId = ++operList;
                const int count = 1 + below(rng, 3);
                QSet<QString> codes;
                for (int i = 0; i < count; ++i)
                    codes.insert(chance(rng, 0.8) ? operations.at(below(rng, kCaseOperations))
                                                  : operations.at(kCaseOperations + below(rng, 3000)));
                int npp = 0;
                for (const QString& c : codes) {
                    run(statements->operlist, {operList, c, discharge.addDays(-1), ++npp});
                    ++out.operations;
                }
            }
            // Further diagnoses go to 45% of movements: one to three draws, 5% of them U07.1. The
            // set drops repeats and the movement's own diagnosis, so only other codes are written.
            if (chance(rng, 0.45)) {
                mkbListId = ++mkbList;
                const int count = 1 + below(rng, 3);
                QSet<QString> codes;
                for (int i = 0; i < count; ++i)
                    codes.insert(chance(rng, 0.05) ? QStringLiteral("U07.1") : diagnoses.at(below(rng, kCaseDiagnoses)));
                codes.remove(mkb);
                for (const QString& c : codes) {
                    run(statements->mkbList, {mkbList, c});
                    ++out.extraDiagnoses;
                }
            }
            // Applies to 70% of movements whose diagnosis begins with C. Such a movement is
            // counted as oncology as soon as it gets an id, whether or not drug or treatment rows
            // follow.
            if (mkb.startsWith(QLatin1Char('C')) && chance(rng, 0.7)) {
                onkId = ++onk;
                ++out.oncologyMovements;
                if (chance(rng, 0.65)) {
                    // drug therapy: one or two schemes, a few injections each
                    const int schemes = 1 + below(rng, 2);
                    // Injection ids restart at 1 for each movement and run on across its schemes.
                    // The movement's SH is the first scheme drawn.
                    int id = 0;
                    for (int s = 0; s < schemes; ++s) {
                        const QString scheme = schemeCode(below(rng, kCaseSchemes));
                        if (sh.isEmpty())
                            sh = scheme;
                        const int injections = 2 + below(rng, 6);
                        // Registration numbers run from 1000 to 1299, the range SPR_KSG_LEK uses.
                        const QString regnum = QString::number(1000 + below(rng, kDrugs));
                        for (int i = 0; i < injections; ++i)
                            run(statements->lekPr, {onk, ++id, in.addDays(i % stay), regnum, scheme});
                    }
                }
                // A quarter of oncology movements get a radiotherapy row with 1 to 35 fractions.
                if (chance(rng, 0.25))
                    run(statements->lechenie, {onk, 1, 1 + below(rng, 35)});
            } else if (chance(rng, 0.03)) {
                sh = schemeCode(below(rng, kCaseSchemes));
            }
            // The values follow the placeholders. OPER is 1 only when an operation list was
            // written, MESL is "1" to "3", and SH is a null string when there is no scheme.
            run(statements->pacmov,
                {code, indef, pk, pk, prof, in, discharge, mkb, stay, operListId.isNull() ? 0 : 1,
                 QString::number(1 + below(rng, 3)), sh.isEmpty() ? QVariant(QString()) : QVariant(sh), operListId,
                 mkbListId, onkId});
            // The days of all movements add up to the case's OUT_KDFACT.
            days += stay;
            in = discharge;
            ++out.movements;
        }
        // Half of the cases are billed. The account date is the first of the month after the last
        // discharge, and the account number is month + 100 × the two-digit year. A discharge on 20
        // November 2023 gives 1 December 2023 and 2312. Unbilled cases get null ACCOUNT, AC_DATE
        // and SUMMA.
        const bool billed = inAccount(rng);
        const QDate accountDate = QDate(in.year(), in.month(), 1).addMonths(1);
        // IN_DATE comes from the first movement. OUT_DATE, OUT_PROF and OUT_MKB come from the
        // last. SEX is 1 or 2.
        run(statements->pacient,
            {code, indef, QString::number(indef), QString::fromUtf8(pick(rng, kSurnames)),
             QString::fromUtf8(pick(rng, kFirstNames)), QString::fromUtf8(pick(rng, kPatronymics)), 1 + below(rng, 2),
             caseIn.addDays(-ageOf(rng)), caseIn, in, prof, mkb, days,
             billed ? QVariant(accountDate.month() + 100 * (accountDate.year() % 100)) : QVariant(),
             billed ? QVariant(accountDate) : QVariant(), billed ? QVariant(12345.67) : QVariant()});
        ++out.cases;
        // The old statements are released before the commit and new ones are prepared in the
        // following transaction.
        if (indef % 2000 == 0) {
            statements.reset();
            commitRestart(db);
            statements = std::make_unique<CaseStatements>(db);
        }
    }
    // Each generator is set to the last id written, so ids issued later continue past the
    // generated rows.
    statements.reset();
    exec(db, QStringLiteral("set generator PACIENT_INDEF_GEN to %1").arg(cases));
    exec(db, QStringLiteral("set generator GEN_PACMOV_PK to %1").arg(pk));
    exec(db, QStringLiteral("set generator GEN_OPER_LIST to %1").arg(operList));
    exec(db, QStringLiteral("set generator GEN_MKB_LIST to %1").arg(mkbList));
    exec(db, QStringLiteral("set generator GEN_ONK to %1").arg(onk));
    commitRestart(db);
    return out;
}

int benchCaseCount(int defaultCount)
{
    // A value that is set but not a number gives 0, as qEnvironmentVariableIntValue does.
    return qEnvironmentVariableIsSet("TAVEN_BENCH_CASES") ? qEnvironmentVariableIntValue("TAVEN_BENCH_CASES")
                                                          : defaultCount;
}

QList<int> benchSizes()
{
    if (!qEnvironmentVariableIsSet("TAVEN_BENCH_SIZES"))
        return {10000, 100000};
    QList<int> sizes;
    // Empty parts between commas are skipped, and a part that is not a number becomes 0.
    for (const QString& s : qEnvironmentVariable("TAVEN_BENCH_SIZES").split(QLatin1Char(','), Qt::SkipEmptyParts))
        sizes << s.trimmed().toInt();
    return sizes;
}

bool openBenchDatabase(const QString& folder, Connection& connection, DatabaseLogin& login, bool durable)
{
    // The server name is filled in before anything else, so the caller has the path even when
    // creation fails.
    login.serverName = folder + QStringLiteral("/bench.fdb");
    QString error;
    // The connection opens only if creation succeeded. error holds the text of whichever step
    // failed.
    if (!createDatabaseWithSchema(login, schemaScript(), &error, durable) || !connection.open(login, &error)) {
        std::fprintf(stderr, "database: %s\n", qPrintable(error));
        return false;
    }
    return true;
}

// The elapsed time covers generation only. A std::exception from generateCases is reported and
// turned into false; out is assigned only on success.
bool generateBenchCases(Connection& connection, int cases, GeneratedCases& out)
{
    QElapsedTimer timer;
    timer.start();
    try {
        QSqlDatabase db = connection.database();
        out = generateCases(db, cases);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "generator: %s\n", e.what());
        return false;
    }
    std::fprintf(stderr, "%d cases, %d movements generated in %lld ms\n", out.cases, out.movements,
                 static_cast<long long>(timer.elapsed()));
    return true;
}

void writeGroupingRules(QSqlDatabase& db, const QString& table, int rules, std::uint32_t seed)
{
    // The seed is XORed with the hash of the table name, so tables written from one seed get
    // different rules. The table is emptied first, and its name is spliced into the SQL text, not
    // bound.
    std::mt19937 rng(seed ^ static_cast<std::uint32_t>(qHash(table)));
    exec(db, QStringLiteral("delete from %1").arg(table));
    QSqlQuery insert = prepared(db, QStringLiteral("insert into %1 (KSG, MKB, MKB2, MKB3, NOMK_ID, SH, AGE, SEX, "
                                                   "DURATION_OF_TREATMENT, FRAKCII) values (?, ?, ?, '', ?, ?, ?, ?, ?, ?)")
                                        .arg(table));
    const QStringList& diagnoses = diagnosisUniverse();
    const QStringList& operations = operationUniverse();
    // the share of each universe a table of this size covers
    const double scale = rules / 5000.0;
    const int diagnosisCount = std::min<int>(int(kCaseDiagnoses * scale), int(diagnoses.size()));
    const int operationCount = std::min<int>(int(kCaseOperations * scale), int(operations.size()));
    const int schemeCount = int(kCaseSchemes * scale);
    const char* pseudo[] = {"C00-C80", "D00-D09", "C81-C96", "D45-D47", "C.", "I.", "Q20-Q28"};
    const char* bands[] = {"fr01-05", "fr06-07", "fr08-10", "fr11-20", "fr21-29", "fr30-32", "fr33-99"};
    // True with the given percentage. It serves the optional age, sex and duration conditions,
    // which stay 0 when not set.
    auto classes = [&](int share) { return below(rng, 100) < share; };

    for (int i = 0; i < rules; ++i) {
        QString ksg, mkb, mkb2, nomk, sh, frakcii;
        int age = 0, sex = 0, duration = 0;
        // The rule kinds split 50% diagnosis, 32% operation, 8% scheme, 4% diagnosis pair, 3%
        // radiotherapy and 3% pseudo-diagnosis.
        const int kind = below(rng, 100);
        if (kind < 50) { // a diagnosis, now and then with class conditions
            // Even rules walk the covered diagnoses in order; with 5,000 rules, indexes 0 to 2,499
            // modulo 1,600 give every case diagnosis at least one rule. Odd rules pick at random.
            mkb = diagnoses.at(i % 2 == 0 ? i / 2 % diagnosisCount : below(rng, diagnosisCount));
            ksg = ksgFor(rng, mkb.at(0), chance(rng, 0.25));
            if (classes(20))
                age = 1 + below(rng, 6);
            if (classes(8))
                sex = 1 + below(rng, 2);
            if (classes(15))
                duration = 1 + below(rng, 4);
        } else if (kind < 82) { // an operation, mostly without a diagnosis
            nomk = operations.at(below(rng, operationCount));
            // 30% of operation rules also name a diagnosis, and one in ten of them names "C.".
            const int d = below(rng, 10);
            if (d >= 7)
                mkb = d == 9 ? QStringLiteral("C.") : diagnoses.at(below(rng, diagnosisCount));
            // The class comes from character 4 of the code, the first digit of its middle part:
            // "2" for "A16.20.005".
            ksg = ksgFor(rng, nomk.at(4), chance(rng, 0.2));
            if (classes(15))
                age = 1 + below(rng, 6);
        } else if (kind < 90) { // a drug scheme or other criterion
            sh = schemeCode(below(rng, schemeCount));
            if (chance(rng, 0.4))
                mkb = QStringLiteral("C00-C80");
            // Scheme and radiotherapy rules take the class of letter C.
            ksg = ksgFor(rng, QLatin1Char('C'), chance(rng, 0.4));
        } else if (kind < 94) { // a diagnosis with a further diagnosis
            mkb = diagnoses.at(below(rng, diagnosisCount));
            mkb2 = chance(rng, 0.2) ? QStringLiteral("C.") : diagnoses.at(below(rng, diagnosisCount));
            ksg = ksgFor(rng, mkb.at(0), false);
        } else if (kind < 97) { // radiotherapy fractions
            nomk = radiologyOperation(below(rng, 40));
            frakcii = QString::fromLatin1(pick(rng, bands));
            ksg = ksgFor(rng, QLatin1Char('C'), chance(rng, 0.3));
        } else { // a pseudo-diagnosis, with or without an operation
            mkb = QString::fromLatin1(pick(rng, pseudo));
            if (chance(rng, 0.5))
                nomk = operations.at(below(rng, operationCount));
            // Pseudo-diagnoses take the class of their first letter.
            ksg = ksgFor(rng, mkb.at(0), false);
        }
        // MKB3 is always empty, and code conditions a rule does not set stay empty strings.
        run(insert, {ksg, mkb, mkb2, nomk, sh, age, sex, duration, frakcii});
    }
    // Finished before the commit so the statement holds no open result.
    insert.finish();
    commitRestart(db);
}

GeneratedReference generateGroupingReference(QSqlDatabase& db, int rulesPerTable, std::uint32_t seed)
{
    std::mt19937 rng(seed);
    GeneratedReference out;
    out.rulesPerTable = rulesPerTable;

    {
        // The queries live in this block, so they are finished and destroyed before the commit
        // that follows it. Each grouping table is then committed by writeGroupingRules.
        QSqlQuery ksg = prepared(db, QStringLiteral("insert into SPR_KSG (KSG, NAME, KF, KSG_GROUP, DATE_BEGIN, DATE_END) "
                                                    "values (?, ?, ?, ?, ?, ?)"));
        for (const KsgCode& k : ksgCatalogue()) {
            // The 2019 coefficient lies between 0.40 and 4.39. Each following year multiplies it
            // by 0.95 to 1.05: 1.00 with a draw of 10 becomes 1.05. Each KSG gets six yearly rows,
            // and ksgs counts codes, not rows.
            double kf = 0.4 + below(rng, 400) / 100.0;
            for (int year = 2019; year <= 2024; ++year) {
                run(ksg, {k.code, QStringLiteral("КСГ %1").arg(k.code), kf, k.group, QDate(year, 1, 1),
                          QDate(year, 12, 31)});
                kf *= 0.95 + below(rng, 11) / 100.0;
            }
            ++out.ksgs;
        }
        QSqlQuery exception = prepared(db, QStringLiteral("insert into SPR_KSG_EXCEPTION (KSG_MKB, KSG_NOMK, DATE_BEGIN, "
                                                          "DATE_END) values (?, ?, ?, ?)"));
        const std::vector<KsgCode>& all = ksgCatalogue();
        // 60 pairs drawn among the round-the-clock codes, valid 2019 to 2024; a pair can repeat or
        // name the same code twice.
        for (int i = 0; i < 60; ++i)
            run(exception, {all[size_t(below(rng, 300))].code, all[size_t(below(rng, 300))].code, QDate(2019, 1, 1),
                            QDate(2024, 12, 31)});
        QSqlQuery range = prepared(db, QStringLiteral("insert into SPR_MKB_ISKL (MKB_OT, MKB_DO) values (?, ?)"));
        for (const auto& [from, to] : {std::pair{"T80", "T88.99"}, {"Z00", "Z99.99"}, {"S00", "S09.99"}})
            run(range, {QString::fromLatin1(from), QString::fromLatin1(to)});
        QSqlQuery lek = prepared(db, QStringLiteral("insert into SPR_KSG_LEK (ID_LEK, KOL_VO, KSG) values (?, ?, ?)"));
        // Drug counts of 2 to 7 for st36 codes numbered 001 to 030, with drug ids in the cases'
        // range.
        for (int i = 0; i < 100; ++i)
            run(lek, {1000 + below(rng, kDrugs), 2 + below(rng, 6),
                      QStringLiteral("st36.%1").arg(1 + below(rng, 30), 3, 10, QLatin1Char('0'))});
        QSqlQuery trauma = prepared(db, QStringLiteral("insert into SPR_KSG_POLITRAVMA (MKB, OBL) values (?, ?)"));
        // Writes codes S00 to S39, with OBL cycling from 0 to 7.
        for (int i = 0; i < 40; ++i)
            run(trauma, {QStringLiteral("S%1").arg(i, 2, 10, QLatin1Char('0')), i % 8});
        for (QSqlQuery* q : {&ksg, &exception, &range, &lek, &trauma})
            q->finish();
    }
    commitRestart(db);
    for (const TableOf& t : kGroupingTables) {
        writeGroupingRules(db, QString::fromLatin1(t.table), rulesPerTable, seed);
        out.tables << QString::fromLatin1(t.table);
    }
    return out;
}

void generatePricingReference(QSqlDatabase& db, const GeneratedCases& cases)
{
    // Uses the default 5,000 rules per table and the default seed.
    generateGroupingReference(db);
    // Coefficients as the fund publishes them: a few decimals.
    sql::exec(db, QStringLiteral("update spr_ksg set kf = round(kf, 2)"));
    for (const QString& lpu : cases.organisations)
        sql::exec(db,
                  QStringLiteral("insert into spr_ksg_lpu_levels (lpu, date_begin, date_end, lvl) "
                                 "values (?, '2024-01-01', '2099-12-31', '2.3')"),
                  {lpu});
    // Every case still carrying '0' or no KSG gets the same KSG, because the subquery does not
    // refer to the case. `first 1` without ordering takes whichever 2024 row the server returns
    // first.
    sql::exec(db, QStringLiteral("update pacient p set ksg = (select first 1 k.ksg from spr_ksg k "
                                 "where k.date_begin <= '2024-12-31' and k.date_end >= '2024-01-01') "
                                 "where p.ksg is null or p.ksg = '0'"));
    commitRestart(db);
}

}  // namespace taven::bench
