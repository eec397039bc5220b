#include "ksg/KsgCaseSource.h"

#include "ksg/KsgClasses.h"
#include "ksg/KsgError.h"

#include <QSqlError>

namespace taven {

KsgMovement KsgMovement::fromRecord(const QSqlRecord& record)
{
    // A null value stays distinguishable from a missing column.
    auto value = [&record](const char* name) {
        const int i = record.indexOf(QLatin1String(name));
        if (i < 0)
            return QVariant();
        const QVariant v = record.value(i);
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
    if (!a.isValid() || !b.isValid())
        return !a.isValid() && b.isValid();
    return a < b;
}

bool ksgMainDiagnosisFrom(const KsgCaseMovement& last, const KsgCaseMovement& m)
{
    return ksgDateBefore(last.dateOut, m.dateOut) ||
           (last.dateOut == m.dateOut &&
            (ksgDateBefore(last.dateIn, m.dateIn) || (last.dateIn == m.dateIn && last.mkb <= m.mkb)));
}

int ksgListKey(const QVariant& key)
{
    if (key.isNull() || key.toString().trimmed().isEmpty())
        return 0;
    bool ok = false;
    const int k = key.toInt(&ok);
    if (!ok)
        throw KsgDataError(QStringLiteral("'%1' is not a valid integer value").arg(key.toString()));
    return k;
}

namespace {
const char* const statements[] = {
    "select bdate from pacient where indef = ? and lpu = ?",
    "select prof, mkb, date_in, date_out, kdfact, oper_list_id, mkb_list_id from pacmov where indef = ? and lpu = ?",
    "select nomk_id from operlist where id = ?",
    "select mkb from mkb_list where id = ?",
    "select sum(k_fr) from zno_lechenie where id_poly = ? and k_fr > 0",
    "select distinct code_sh from zno_lek_pr where id_poly = ?",
};
} // namespace

SqlKsgCaseSource::SqlKsgCaseSource(QSqlDatabase db) : db_(std::move(db)) {}

SqlKsgCaseSource::~SqlKsgCaseSource() = default;

QSqlQuery& SqlKsgCaseSource::run(Statement s, const QVariantList& values)
{
    std::unique_ptr<QSqlQuery>& q = queries_[s];
    if (!q) {
        if (!db_.isValid())
            throw KsgDataError(QStringLiteral("No database connection for the case data"));
        auto prepared = std::make_unique<QSqlQuery>(db_);
        prepared->setForwardOnly(true);
        if (!prepared->prepare(QString::fromLatin1(statements[s])))
            throw KsgDataError(prepared->lastError().text());
        q = std::move(prepared);
    }
    q->finish();
    for (int i = 0; i < values.size(); ++i)
        q->bindValue(i, values[i]);
    if (!q->exec())
        throw KsgDataError(q->lastError().text());
    return *q;
}

QDate SqlKsgCaseSource::birthDate(const QString& lpu, int indef)
{
    QSqlQuery& q = run(BirthDate, {indef, lpu});
    const QDate d = q.next() ? q.value(0).toDate() : QDate();
    q.finish();
    return d;
}

std::vector<KsgCaseMovement> SqlKsgCaseSource::movements(const QString& lpu, int indef)
{
    QSqlQuery& q = run(Movements, {indef, lpu});
    std::vector<KsgCaseMovement> rows;
    while (q.next()) {
        KsgCaseMovement m;
        m.prof = ksg::rtrimmed(q.value(0).toString());
        m.mkb = ksg::rtrimmed(q.value(1).toString());
        m.dateIn = q.value(2).toDate();
        m.dateOut = q.value(3).toDate();
        if (!q.value(4).isNull())
            m.kdfact = q.value(4).toInt();
        m.operListId = q.value(5).isNull() ? 0 : q.value(5).toInt();
        m.mkbListId = q.value(6).isNull() ? 0 : q.value(6).toInt();
        rows.push_back(std::move(m));
    }
    q.finish();
    return rows;
}

namespace {
QStringList texts(QSqlQuery& q)
{
    QStringList out;
    while (q.next())
        out << ksg::rtrimmed(q.value(0).toString());
    q.finish();
    return out;
}
} // namespace

QStringList SqlKsgCaseSource::operations(int operListId)
{
    return texts(run(Operations, {operListId}));
}

QStringList SqlKsgCaseSource::extraDiagnoses(int mkbListId)
{
    return texts(run(ExtraDiagnoses, {mkbListId}));
}

std::optional<int> SqlKsgCaseSource::fractions(int onkSlList)
{
    QSqlQuery& q = run(Fractions, {onkSlList});
    std::optional<int> sum;
    if (q.next() && !q.value(0).isNull())
        sum = q.value(0).toInt();
    q.finish();
    return sum;
}

QStringList SqlKsgCaseSource::drugSchemes(int onkSlList)
{
    QSqlQuery& q = run(DrugSchemes, {onkSlList});
    QStringList out;
    while (q.next())
        if (!q.value(0).isNull())
            out << ksg::rtrimmed(q.value(0).toString());
    q.finish();
    return out;
}

} // namespace taven
