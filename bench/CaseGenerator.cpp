#include "CaseGenerator.h"

#include "data/DataError.h"
#include "data/SqlScript.h"

#include <QDate>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <cstdio>
#include <random>
#include <vector>

namespace taven::bench {

namespace {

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

constexpr const char* kProfiles[] = {"40", "31", "3", "11", "29", "51", "76", "101", "136", "156", "170", "90"};
constexpr const char* kDiagnoses[] = {"I10",   "J18.0", "K35.8", "S72.0", "C50.9", "O80.0",
                                      "I21.0", "E11.9", "N20.0", "A09.0", "I63.5", "K80.1"};
constexpr const char* kSurnames[] = {"Иванов", "Петров", "Сидоров", "Кузнецов", "Смирнов", "Попов", "Васильев",
                                     "Соколов", "Михайлов", "Новиков", "Фёдоров", "Морозов"};
constexpr const char* kFirstNames[] = {"Иван", "Пётр", "Сергей", "Алексей", "Николай", "Андрей"};
constexpr const char* kPatronymics[] = {"Иванович", "Петрович", "Сергеевич", "Алексеевич", "Николаевич"};

template <typename T, std::size_t N>
const T& pick(std::mt19937& rng, const T (&list)[N])
{
    return list[std::uniform_int_distribution<std::size_t>(0, N - 1)(rng)];
}

QSqlQuery prepared(QSqlDatabase& db, const QString& sql)
{
    QSqlQuery q(db);
    if (!q.prepare(sql))
        throw DataError(q.lastError().text());
    return q;
}

void run(QSqlQuery& q)
{
    if (!q.exec())
        throw DataError(q.lastError().text());
}

void commitRestart(QSqlDatabase& db)
{
    if (!db.commit())
        throw DataError(db.lastError().text());
    db.transaction();
}

}  // namespace

GeneratedCases generateCases(QSqlDatabase& db, int cases, std::uint32_t seed)
{
    std::mt19937 rng(seed);
    GeneratedCases out;

    QSqlQuery lpu = prepared(db, QStringLiteral("insert into LPU_ALL (LPU, LPU_RANG, SHORTNAME) values (?, 1, ?)"));
    for (const Organisation& o : kOrganisations) {
        lpu.bindValue(0, QString::fromLatin1(o.code));
        lpu.bindValue(1, QString::fromUtf8(o.name));
        run(lpu);
        out.organisations << QString::fromLatin1(o.code);
    }

    // statements are prepared again after every commit: a prepared
    // statement belongs to the transaction it was prepared in
    const QString pacientSql = QStringLiteral("insert into PACIENT (LPU, INDEF, NIB, SUR_NAME, FIRST_NAME, LAST_NAME, SEX, BDATE, DIRECT,"
                           " INSUR_C, IN_DATE, OUT_DATE, OUT_PROF, OUT_MKB, OUT_KDFACT, KSG, ACCOUNT, AC_DATE, SUMMA)"
                           " values (?, ?, ?, ?, ?, ?, ?, ?, 0, 1, ?, ?, ?, ?, ?, '0', ?, ?, ?)");
    const QString pacmovSql = QStringLiteral("insert into PACMOV (LPU, INDEF, PK, ID, PROF, DATE_IN, DATE_OUT, MKB, KDFACT, UKMP, OPER,"
                           " VR, PERV) values (?, ?, ?, ?, ?, ?, ?, ?, ?, 1, 0, 0, 0)");
    commitRestart(db);
    QSqlQuery pacient = prepared(db, pacientSql);
    QSqlQuery pacmov = prepared(db, pacmovSql);

    std::vector<double> shares;
    for (const Organisation& o : kOrganisations)
        shares.push_back(o.share);
    std::discrete_distribution<int> orgOf(shares.begin(), shares.end());
    std::uniform_int_distribution<int> dayOf(0, 729);
    std::uniform_int_distribution<int> stayOf(1, 14);
    std::uniform_int_distribution<int> movesOf(1, 4);
    std::uniform_int_distribution<int> ageOf(0, 90 * 365);
    std::bernoulli_distribution inAccount(0.5);
    const QDate first(2023, 1, 1);
    int pk = 0;

    for (int indef = 1; indef <= cases; ++indef) {
        const Organisation& org = kOrganisations[orgOf(rng)];
        const QString code = QString::fromLatin1(org.code);
        QDate in = first.addDays(dayOf(rng));
        const QDate caseIn = in;
        const int moves = movesOf(rng);
        QString prof, mkb;
        int days = 0;
        for (int m = 0; m < moves; ++m) {
            const QDate discharge = in.addDays(stayOf(rng));
            prof = QString::fromLatin1(pick(rng, kProfiles));
            mkb = QString::fromLatin1(pick(rng, kDiagnoses));
            ++pk;
            const QVariantList values = {code, indef, pk, pk, prof, in, discharge, mkb, int(in.daysTo(discharge))};
            for (int i = 0; i < values.size(); ++i)
                pacmov.bindValue(i, values[i]);
            run(pacmov);
            days += int(in.daysTo(discharge));
            in = discharge;
            ++out.movements;
        }
        const bool billed = inAccount(rng);
        const QDate accountDate = QDate(in.year(), in.month(), 1).addMonths(1);
        const QVariantList values = {
            code,
            indef,
            QString::number(indef),
            QString::fromUtf8(pick(rng, kSurnames)),
            QString::fromUtf8(pick(rng, kFirstNames)),
            QString::fromUtf8(pick(rng, kPatronymics)),
            1,
            caseIn.addDays(-ageOf(rng)),
            caseIn,
            in,
            prof,
            mkb,
            days,
            billed ? QVariant(accountDate.month() + 100 * (accountDate.year() % 100)) : QVariant(),
            billed ? QVariant(accountDate) : QVariant(),
            billed ? QVariant(12345.67) : QVariant(),
        };
        for (int i = 0; i < values.size(); ++i)
            pacient.bindValue(i, values[i]);
        run(pacient);
        ++out.cases;
        if (indef % 2000 == 0) {
            pacient.finish();
            pacmov.finish();
            commitRestart(db);
            pacient = prepared(db, pacientSql);
            pacmov = prepared(db, pacmovSql);
        }
    }
    QSqlQuery gens(db);
    if (!gens.exec(QStringLiteral("set generator PACIENT_INDEF_GEN to %1").arg(cases))
        || !gens.exec(QStringLiteral("set generator GEN_PACMOV_PK to %1").arg(pk)))
        throw DataError(gens.lastError().text());
    commitRestart(db);
    return out;
}

int benchCaseCount(int defaultCount)
{
    return qEnvironmentVariableIsSet("TAVEN_BENCH_CASES") ? qEnvironmentVariableIntValue("TAVEN_BENCH_CASES")
                                                          : defaultCount;
}

bool openBenchDatabase(const QString& folder, Connection& connection, DatabaseLogin& login, bool durable)
{
    login.serverName = folder + QStringLiteral("/bench.fdb");
    QString error;
    if (!createDatabaseWithSchema(login, schemaScript(), &error, durable) || !connection.open(login, &error)) {
        std::fprintf(stderr, "database: %s\n", qPrintable(error));
        return false;
    }
    return true;
}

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

}  // namespace taven::bench
