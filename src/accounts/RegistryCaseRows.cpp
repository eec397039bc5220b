/*
 * Reads cases and their movements for the grouped registry lists. It also reads the case keys of a
 * statistics selection. RegistryMovementReader prepares its two statements once and reuses them
 * for every case. read attaches the movements and, on request, looks up each movement's MES
 * standard and amount. The account reader, the selection reader and readShortNames all work on
 * GroupedCase values built from the same column list.
 */
#include "accounts/RegistryCaseRows.h"

#include "data/Sql.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include <memory>

namespace taven {

namespace {

QString textOf(const QVariant& v) { return sql::textOf(v).trimmed(); }

// Both case readers use this select list, so the column positions in groupedCaseOf hold for each
// of them.
constexpr const char* CaseColumns =
    "select p.LPU, p.INDEF, p.OUT_PROF, p.SERIA, p.NUMBER, p.NDOG, p.NIB, p.SUR_NAME, p.FIRST_NAME, p.LAST_NAME,"
    " p.EFFECT, p.LPU_HOME, p.OUT_DATE, p.SUMMA from PACIENT p";

GroupedCase groupedCaseOf(const QSqlQuery& q)
{
    GroupedCase c;
    c.key = {textOf(q.value(0)), int(sql::keyOf(q.value(1)))};
    c.profile = textOf(q.value(2));
    c.policySeries = textOf(q.value(3));
    c.policyNumber = textOf(q.value(4));
    c.contract = textOf(q.value(5));
    c.historyNumber = textOf(q.value(6));
    c.surname = textOf(q.value(7));
    c.firstName = textOf(q.value(8));
    c.patronymic = textOf(q.value(9));
    c.effect = sql::intOf(q.value(10));
    c.attachmentLpu = textOf(q.value(11));
    c.discharge = sql::dateOf(q.value(12));
    c.sum = sql::moneyOf(q.value(13));
    return c;
}

} // namespace

RegistryMovementReader::RegistryMovementReader(const QSqlDatabase& db)
    : m_moves(std::make_unique<sql::Statement>(
          db, QStringLiteral("select PROF, DATE_IN, DATE_OUT, MKB, KDFACT, VID_HMP, METOD_HMP, UKMP, MESL, SUMMA"
                             " from PACMOV where INDEF = ? and LPU = ? order by DATE_OUT, DATE_IN, MESL desc"))),
      m_mes(std::make_unique<sql::Statement>(
          db, QStringLiteral("select SUMMA, STD from MES_ALL_NEW where DATE_BEGIN <= ? and DATE_END >= ? and MES = ?")))
{
}

RegistryMovementReader::~RegistryMovementReader() = default;

std::vector<RegistryMovement> RegistryMovementReader::movements(const CaseKey& key)
{
    std::vector<RegistryMovement> out;
    QSqlQuery& q = m_moves->run({key.indef, sql::text(key.lpu)});
    while (q.next()) {
        RegistryMovement m;
        m.profile = textOf(q.value(0));
        m.admission = sql::dateOf(q.value(1));
        m.discharge = sql::dateOf(q.value(2));
        m.mkb = textOf(q.value(3));
        m.bedDays = sql::intOf(q.value(4));
        m.vmpKind = textOf(q.value(5));
        m.vmpMethod = textOf(q.value(6));
        m.ukmp = q.value(7).toDouble();
        // The MES is kept untrimmed, unlike the other text fields, because read trims only the
        // first movement's MES.
        m.mes = sql::textOf(q.value(8));
        m.sum = sql::moneyOf(q.value(9));
        out.push_back(std::move(m));
    }
    return out;
}

// Without standards, only the movements are filled, and standard and mesAmount keep their
// defaults.
void RegistryMovementReader::read(GroupedCase& c, bool withStandards)
{
    c.movements = movements(c.key);
    if (!withStandards)
        return;
    bool first = true;
    for (RegistryMovement& m : c.movements) {
        // The case's first row looks its MES up trimmed, "1" for none.
        QString mes = m.mes;
        if (first) {
            mes = mes.trimmed();
            if (mes.isEmpty())
                mes = QStringLiteral("1");
        }
        first = false;
        // It tries the MES valid on the case's discharge first, then the one valid on the
        // movement's discharge. When both miss, the standard stays 0 and the amount stays at its
        // default.
        if (!lookUp(m, mes, c.discharge))
            lookUp(m, mes, m.discharge);
        // A movement with no bed days gets standard 0 even when the lookup found one.
        if (m.bedDays == 0)
            m.standard = 0;
    }
}

bool RegistryMovementReader::lookUp(RegistryMovement& m, const QString& mes, const QDate& on)
{
    // Both bounds of the validity window are inclusive. Only the first matching row is used.
    QSqlQuery& q = m_mes->run({on, on, sql::text(mes)});
    if (!q.next())
        return false;
    m.mesAmount = sql::moneyOf(q.value(0));
    m.standard = sql::intOf(q.value(1));
    return true;
}


// Named parameters become positional ones. Each name occurrence is bound to the parameter with
// that name, compared case-insensitively. If two parameters share a name, the last one wins. A
// name with no parameter is bound to a null QVariant.
std::vector<CaseKey> readSelection(const QSqlDatabase& db, const CaseSelection& selection)
{
    const sql::PositionalSql text = sql::positional(selection.sql);
    QVariantList values;
    for (const QString& name : text.names) {
        QVariant value;
        for (const auto& [n, v] : selection.params)
            if (n.compare(name, Qt::CaseInsensitive) == 0)
                value = v;
        values << value;
    }
    QSqlQuery q = sql::run(db, text.text, values);
    const int indef = q.record().indexOf(QStringLiteral("INDEF"));
    const int lpu = q.record().indexOf(QStringLiteral("LPU"));
    std::vector<CaseKey> out;
    // If the result lacks an INDEF or LPU column, the result is empty and no error is raised.
    if (indef < 0 || lpu < 0)
        return out;
    while (q.next())
        out.push_back({textOf(q.value(lpu)), int(sql::keyOf(q.value(indef)))});
    return out;
}

std::vector<GroupedCase> readAccountGroupedCases(const RegistryReader& reader, bool byHistoryNumber)
{
    QSqlQuery q = sql::run(reader.database(),
                           QString::fromLatin1(CaseColumns) + QStringLiteral(" where p.ACCOUNT = ? and p.AC_DATE = ?") +
                               reader.lpuCondition("p.LPU") +
                               (byHistoryNumber ? QStringLiteral(" order by p.LPU, p.OUT_PROF, p.NIB")
                                                : QStringLiteral(" order by p.LPU, p.OUT_PROF, p.SUR_NAME")),
                           reader.accountValues());
    std::vector<GroupedCase> out;
    while (q.next())
        out.push_back(groupedCaseOf(q));
    RegistryMovementReader moves(reader.database());
    for (GroupedCase& c : out)
        moves.read(c, false);
    return out;
}

std::vector<GroupedCase> readSelectionGroupedCases(const RegistryReader& reader, const std::vector<CaseKey>& refs)
{
    sql::Statement one(reader.database(), QString::fromLatin1(CaseColumns) +
                                              QStringLiteral(" where p.INDEF = ? and p.LPU = ?"));
    RegistryMovementReader moves(reader.database());
    std::vector<GroupedCase> out;
    for (const CaseKey& r : refs) {
        QSqlQuery& q = one.run({r.indef, sql::text(r.lpu)});
        // A key with no PACIENT row is skipped. The remaining cases keep the order of refs.
        if (!q.next())
            continue;
        GroupedCase c = groupedCaseOf(q);
        moves.read(c, true);
        out.push_back(std::move(c));
    }
    return out;
}

std::map<QString, QString> readShortNames(const RegistryReader& reader, const std::vector<GroupedCase>& cases)
{
    std::map<QString, QString> out;
    sql::Statement one(reader.database(), QStringLiteral("select SHORTNAME from LPU_ALL where LPU = ?"));
    for (const GroupedCase& c : cases) {
        // Each organisation is looked up once. One missing from LPU_ALL is stored with an empty
        // name, so it is not queried again.
        if (out.contains(c.key.lpu))
            continue;
        QSqlQuery& q = one.run({sql::text(c.key.lpu)});
        out[c.key.lpu] = q.next() ? textOf(q.value(0)) : QString();
    }
    return out;
}

} // namespace taven
