/*
 * Reads what the groupers need about a case, either from the case tables or from one case held in
 * memory. SqlKsgCaseSource answers each read with its own statement, prepared the first time it is
 * used. Its readCase runs one union query over every movement of the patient key and stores the
 * rows and the lists they name in a KsgCaseData. KsgCaseData answers reads for its own key from
 * that memory and hands other keys and the oncology reads to the source that built it. The free
 * functions hold the list-key, date-order and main-diagnosis rules that the callers share.
 */
#include "ksg/KsgCaseSource.h"

#include "data/Sql.h"
#include "ksg/KsgClasses.h"
#include "ksg/KsgError.h"
#include "ksg/KsgSqlHelpers.h"

#include <QSet>

namespace taven {

KsgMovement KsgMovement::fromRecord(const QSqlRecord& record)
{
    // A null value stays distinguishable from a missing column.
    auto value = [&record](const char* name) {
        const int i = record.indexOf(QLatin1String(name));
        if (i < 0)
            return QVariant();
        const QVariant v = record.value(i);
        // An invalid value from a column that is present becomes a null text value, so only a
        // missing column is left invalid.
        return v.isValid() ? v : QVariant(QMetaType::fromType<QString>());
    };
    KsgMovement m;
    m.mkb = value("mkb");
    m.prof = value("prof");
    m.sh = value("sh");
    m.operListId = value("oper_list_id");
    m.mkbListId = value("mkb_list_id");
    m.onkSlList = value("onk_sl_list");
    return m;
}

bool ksgDateBefore(const QDate& a, const QDate& b)
{
    // Both dates missing gives false, a missing a with a present b gives true, and a present a
    // with a missing b gives false.
    if (!a.isValid() || !b.isValid())
        return !a.isValid() && b.isValid();
    return a < b;
}

bool ksgMainDiagnosisFrom(const KsgCaseMovement& last, const KsgCaseMovement& m)
{
    // Example: both discharges on day 5 and both admissions on day 2, with last.mkb "A10" and
    // m.mkb "B20", falls to the code test and gives true. Equal codes also give true.
    return ksgDateBefore(last.dateOut, m.dateOut) ||
           (last.dateOut == m.dateOut &&
            (ksgDateBefore(last.dateIn, m.dateIn) || (last.dateIn == m.dateIn && last.mkb <= m.mkb)));
}

int ksgListKey(const QVariant& key)
{
    // A blank text such as "  " counts as 0, like a null value. "12" gives 12, and "x" throws.
    if (key.isNull() || key.toString().trimmed().isEmpty())
        return 0;
    bool ok = false;
    const int k = key.toInt(&ok);
    if (!ok)
        throw KsgDataError(QStringLiteral("'%1' is not a valid integer value").arg(key.toString()));
    return k;
}

// ---------------------------------------------------------------- one case in memory

bool KsgCaseData::isThisCase(const CaseKey& key) const
{
    // m_key.lpu is stored already trimmed, so only the incoming key is trimmed here.
    return key.indef == m_key.indef && ksg::rtrimmed(key.lpu) == m_key.lpu;
}

QDate KsgCaseData::birthDate(const CaseKey& key)
{
    return isThisCase(key) ? birth : m_rest.birthDate(key);
}

std::vector<KsgCaseMovement> KsgCaseData::movements(const CaseKey& key)
{
    // For the same indef, stored holds the rows of every organisation. So an organisation with no
    // rows gives an empty list, and the rest source is not asked.
    if (key.indef != m_key.indef)
        return m_rest.movements(key);
    const QString organisation = ksg::rtrimmed(key.lpu);
    std::vector<KsgCaseMovement> rows;
    for (const KsgStoredMovement& m : stored)
        if (m.lpu == organisation)
            rows.push_back(m.row);
    return rows;
}

QStringList KsgCaseData::operations(int operListId)
{
    // readCase puts an entry, empty if need be, for every list a movement names and for key 0.
    // Those keys never reach the rest source.
    const auto it = operationLists.constFind(operListId);
    return it != operationLists.constEnd() ? *it : m_rest.operations(operListId);
}

QStringList KsgCaseData::extraDiagnoses(int mkbListId)
{
    const auto it = diagnosisLists.constFind(mkbListId);
    return it != diagnosisLists.constEnd() ? *it : m_rest.extraDiagnoses(mkbListId);
}

std::optional<int> KsgCaseData::fractions(int onkSlList)
{
    auto it = m_fractions.find(onkSlList);
    // The result is kept even when it is empty or nullopt, so the rest source is asked at most
    // once for each key for as long as this object lives.
    if (it == m_fractions.end())
        it = m_fractions.insert(onkSlList, m_rest.fractions(onkSlList));
    return *it;
}

QStringList KsgCaseData::drugSchemes(int onkSlList)
{
    auto it = m_schemes.find(onkSlList);
    if (it == m_schemes.end())
        it = m_schemes.insert(onkSlList, m_rest.drugSchemes(onkSlList));
    return *it;
}

std::vector<std::pair<QString, int>> KsgCaseData::drugInjections(int onkSlList)
{
    // Not cached: each call goes to the rest source.
    return m_rest.drugInjections(onkSlList);
}

std::shared_ptr<KsgCaseData> KsgCaseData::readCase(const CaseKey& key)
{
    // This object holds only one case, so any other case is read afresh by the source that built
    // it.
    return m_rest.readCase(key);
}

// ---------------------------------------------------------------- the database

namespace {

// These are indexed by the enum Statement of the header, so the order must match it. The
// static_assert ties the count to the eight entries.
const char* const statements[] = {
    "select bdate from pacient where indef = ? and lpu = ?",
    "select prof, mkb, date_in, date_out, kdfact, oper_list_id, mkb_list_id from pacmov where indef = ? and lpu = ?",
    "select nomk_id from operlist where id = ?",
    "select mkb from mkb_list where id = ?",
    "select sum(k_fr) from zno_lechenie where id_poly = ? and k_fr > 0",
    "select distinct code_sh from zno_lek_pr where id_poly = ?",
    "select regnum, count(*) from zno_lek_pr where id_poly = ? group by regnum",
    // The whole case: its movements (0), the operations (1) and further
    // diagnoses (2) of the lists they name, and the lists of the key 0 that
    // an empty key names.
    "select 0, m.pk, m.lpu, m.prof, m.mkb, m.sh, m.mesl, m.date_in, m.date_out, m.kdfact, m.oper_list_id, "
    "m.mkb_list_id, m.onk_sl_list from pacmov m where m.indef = ? "
    "union all select 1, m.pk, null, null, o.nomk_id, null, null, null, null, null, o.id, null, null "
    "from pacmov m join operlist o on o.id = m.oper_list_id where m.indef = ? "
    "union all select 2, m.pk, null, null, l.mkb, null, null, null, null, null, l.id, null, null "
    "from pacmov m join mkb_list l on l.id = m.mkb_list_id where m.indef = ? "
    "union all select 1, 0, null, null, o.nomk_id, null, null, null, null, null, o.id, null, null "
    "from operlist o where o.id = 0 "
    "union all select 2, 0, null, null, l.mkb, null, null, null, null, null, l.id, null, null "
    "from mkb_list l where l.id = 0",
};

static_assert(std::size(statements) == 8);

QStringList texts(QSqlQuery& q)
{
    QStringList out;
    while (q.next())
        out << ksg::rtrimmed(q.value(0).toString());
    // finish() releases the result so that the prepared statement can be run again for the next
    // key.
    q.finish();
    return out;
}

// A stored value as a grouper reads it: a null keeps its type.
QVariant stored(const QVariant& v, QMetaType type)
{
    return v.isNull() ? QVariant(type) : v;
}

} // namespace

SqlKsgCaseSource::SqlKsgCaseSource(QSqlDatabase db) : m_db(std::move(db)) {}

SqlKsgCaseSource::~SqlKsgCaseSource() = default;

sql::Statement& SqlKsgCaseSource::statement(Statement s)
{
    // Statements are prepared on first use and then reused for the life of the source.
    std::unique_ptr<sql::Statement>& st = m_statements[s];
    if (!st) {
        if (!m_db.isValid())
            throw KsgDataError(QStringLiteral("No database connection for the case data"));
        // The prepare runs inside ksg::reading, as every read in this file does.
        st = ksg::reading([&] { return std::make_unique<sql::Statement>(m_db, QString::fromLatin1(statements[s])); });
    }
    return *st;
}

QDate SqlKsgCaseSource::birthDate(const CaseKey& key)
{
    return ksg::reading([&] {
        QSqlQuery& q = statement(BirthDate).run({key.indef, key.lpu});
        // When no patient row is found, the result is an invalid date.
        const QDate d = q.next() ? q.value(0).toDate() : QDate();
        q.finish();
        return d;
    });
}

std::vector<KsgCaseMovement> SqlKsgCaseSource::movements(const CaseKey& key)
{
    return ksg::reading([&] {
        QSqlQuery& q = statement(Movements).run({key.indef, key.lpu});
        std::vector<KsgCaseMovement> rows;
        while (q.next()) {
            KsgCaseMovement m;
            m.prof = ksg::rtrimmed(q.value(0).toString());
            m.mkb = ksg::rtrimmed(q.value(1).toString());
            m.dateIn = q.value(2).toDate();
            m.dateOut = q.value(3).toDate();
            // A null kdfact stays an empty optional rather than 0.
            if (!q.value(4).isNull())
                m.kdfact = q.value(4).toInt();
            m.operListId = q.value(5).isNull() ? 0 : q.value(5).toInt();
            m.mkbListId = q.value(6).isNull() ? 0 : q.value(6).toInt();
            rows.push_back(std::move(m));
        }
        q.finish();
        return rows;
    });
}

QStringList SqlKsgCaseSource::operations(int operListId)
{
    return ksg::reading([&] { return texts(statement(Operations).run({operListId})); });
}

QStringList SqlKsgCaseSource::extraDiagnoses(int mkbListId)
{
    return ksg::reading([&] { return texts(statement(ExtraDiagnoses).run({mkbListId})); });
}

std::optional<int> SqlKsgCaseSource::fractions(int onkSlList)
{
    // A key of 0 names no oncology rows, so the database is not queried.
    if (onkSlList == 0)
        return std::nullopt;
    return ksg::reading([&] {
        QSqlQuery& q = statement(Fractions).run({onkSlList});
        std::optional<int> sum;
        // SQL sum over no matching rows gives null, which reads as nullopt rather than 0.
        if (q.next() && !q.value(0).isNull())
            sum = q.value(0).toInt();
        q.finish();
        return sum;
    });
}

QStringList SqlKsgCaseSource::drugSchemes(int onkSlList)
{
    if (onkSlList == 0)
        return {};
    return ksg::reading([&] {
        QSqlQuery& q = statement(DrugSchemes).run({onkSlList});
        QStringList out;
        while (q.next())
            if (!q.value(0).isNull())
                out << ksg::rtrimmed(q.value(0).toString());
        q.finish();
        return out;
    });
}

std::vector<std::pair<QString, int>> SqlKsgCaseSource::drugInjections(int onkSlList)
{
    if (onkSlList == 0)
        return {};
    return ksg::reading([&] {
        QSqlQuery& q = statement(DrugInjections).run({onkSlList});
        std::vector<std::pair<QString, int>> out;
        while (q.next())
            if (!q.value(0).isNull())
                out.emplace_back(q.value(0).toString(), q.value(1).toInt());
        q.finish();
        return out;
    });
}

std::shared_ptr<KsgCaseData> SqlKsgCaseSource::readCase(const CaseKey& key)
{
    // The key is stored trimmed, which is what isThisCase compares against. The birth date is read
    // through this source, not through the new data object.
    auto data = std::make_shared<KsgCaseData>(CaseKey{ksg::rtrimmed(key.lpu), key.indef}, *this);
    data->birth = birthDate(key);
    ksg::reading([&] {
        // The same indef is bound three times, once for each part of the union that reads
        // movements.
        QSqlQuery& q = statement(WholeCase).run({key.indef, key.indef, key.indef});
        // A list named by two movements is taken once, from the first.
        QHash<int, int> operationsFrom, diagnosesFrom;
        while (q.next()) {
            const int kind = q.value(0).toInt();
            const int pk = q.value(1).toInt();
            if (kind == 0) {
                KsgStoredMovement m;
                m.lpu = ksg::rtrimmed(q.value(2).toString());
                m.row.prof = ksg::rtrimmed(q.value(3).toString());
                m.row.mkb = ksg::rtrimmed(q.value(4).toString());
                m.meslNull = q.value(6).isNull();
                m.mesl = ksg::rtrimmed(q.value(6).toString());
                m.row.dateIn = q.value(7).toDate();
                m.row.dateOut = q.value(8).toDate();
                if (!q.value(9).isNull())
                    m.row.kdfact = q.value(9).toInt();
                m.row.operListId = q.value(10).isNull() ? 0 : q.value(10).toInt();
                m.row.mkbListId = q.value(11).isNull() ? 0 : q.value(11).toInt();
                const QMetaType text = QMetaType::fromType<QString>();
                const QMetaType integer = QMetaType::fromType<int>();
                m.columns.mkb = stored(q.value(4), text);
                m.columns.prof = stored(q.value(3), text);
                m.columns.sh = stored(q.value(5), text);
                m.columns.operListId = stored(q.value(10), integer);
                m.columns.mkbListId = stored(q.value(11), integer);
                m.columns.onkSlList = stored(q.value(12), integer);
                data->stored.push_back(std::move(m));
                continue;
            }
            const int key = q.value(10).toInt();
            QHash<int, int>& from = kind == 1 ? operationsFrom : diagnosesFrom;
            // value(key, pk) gives pk when the list has not been seen yet. Example: if list 7 is
            // named by movements 3 and 5 and rows of pk 3 come first, those rows are kept and the
            // rows of pk 5 are skipped.
            if (from.value(key, pk) != pk)
                continue;
            from.insert(key, pk);
            (kind == 1 ? data->operationLists : data->diagnosisLists)[key] << ksg::rtrimmed(q.value(4).toString());
        }
        q.finish();
    });
    // Lists the movements name hold no rows when none were read.
    for (const KsgStoredMovement& m : data->stored) {
        // A named list with no rows in its table still gets an empty entry, so KsgCaseData answers
        // it from memory.
        if (!data->operationLists.contains(m.row.operListId))
            data->operationLists.insert(m.row.operListId, {});
        if (!data->diagnosisLists.contains(m.row.mkbListId))
            data->diagnosisLists.insert(m.row.mkbListId, {});
    }
    // This keeps any rows already read for key 0 and adds an empty entry when there were none.
    data->operationLists.insert(0, data->operationLists.value(0));
    data->diagnosisLists.insert(0, data->diagnosisLists.value(0));
    return data;
}

} // namespace taven
