/*
 * Changes the structure and stored data of the database at start: it probes, adds and widens
 * columns through a SchemaCheck snapshot, brings VERSION_TAVEN up to version 2 by recoding
 * PASPORTTYPE in two migrations, and applies listed one-off corrections of cases and accounts.
 * Every statement runs through sql::run on dm's database. Each change is made permanent by
 * dm.commitRestart, and a refused correction is undone by dm.rollbackRestart. Applied corrections
 * are written to an IniFile section keyed by entry id, and an entry whose key is there is skipped
 * on later starts.
 */
#include "data/DMStartup.h"
#include "data/Sql.h"

#include "data/DM.h"
#include "data/DataError.h"
#include "data/SchemaCheck.h"
#include "data/SqlFolders.h"
#include "platform/IniFile.h"
#include "platform/UserDialogs.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

namespace taven {

namespace {

// Table and column names reach DDL only from the code; still, refuse anything
// that is not a plain identifier.
QString identifier(const QString& name)
{
    // The pattern takes one letter and then up to 62 letters, digits, _ or $, so at most 63
    // characters. The name is upper-cased so the unquoted DDL matches the catalogue, e.g.
    // "pacient" becomes "PACIENT".
    static const QRegularExpression re(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]{0,62}$"));
    if (!re.match(name).hasMatch())
        throw DataError(QStringLiteral("Недопустимое имя объекта базы: ") + name);
    return name.toUpper();
}

QString columnType(int kind, int length)
{
    // kind is cast without a check. A value outside 1..3 matches no case and falls through to the
    // empty string, which addColumn takes as "do nothing".
    switch (ColumnKind(kind)) {
    case ColumnKind::Text:
        return QStringLiteral("VARCHAR(%1) CHARACTER SET WIN1251 COLLATE WIN1251").arg(length);
    case ColumnKind::Integer:
        return QStringLiteral("INTEGER");
    case ColumnKind::Date:
        return QStringLiteral("DATE");
    }
    return {};
}

// Migration 1 as old -> new pairs; codes not listed (and 1 -> 1, 3 -> 3) stay.
struct CodePair { int from, to; };
// Pairs with from == to are skipped by recodeDocuments and only show codes that stay. Several old
// codes share a target: 5 and 14 both end as 14, and 9 and 25 both end as 18.
constexpr CodePair kMigration1[] = {
    {1, 1},   {3, 3},   {5, 14},  {9, 18},  {10, 2},  {11, 3},  {12, 4},  {13, 5},  {14, 14}, {15, 7},
    {16, 8},  {17, 9},  {18, 10}, {19, 11}, {20, 12}, {21, 13}, {22, 15}, {23, 16}, {24, 17}, {25, 18},
};
// The second migration turns 6 into 14 and 0 into 3.
constexpr CodePair kMigration2[] = {{6, 14}, {0, 3}};

// One UPDATE with a CASE over the old code: every row is recoded from its
// stored value, so a code produced by one pair is never recoded again.
template <std::size_t N>
void recodeDocuments(TDM& dm, const CodePair (&pairs)[N])
{
    QString cases;
    QString list;
    QVariantList values;
    // For kMigration2 this loop builds cases " WHEN 6 THEN 14 WHEN 0 THEN 3" and list "6,0", so
    // the IN clause limits the UPDATE to rows whose code actually changes.
    for (const CodePair& p : pairs) {
        if (p.from == p.to)
            continue;
        cases += QStringLiteral(" WHEN %1 THEN %2").arg(p.from).arg(p.to);
        if (!list.isEmpty())
            list += QLatin1Char(',');
        list += QString::number(p.from);
    }
    // Codes are formatted into the text as integers, while the cut-off date is bound as a
    // parameter. Only cases discharged on or after FederalDocumentListFrom are touched.
    sql::run(dm.database(),
            QStringLiteral("UPDATE PACIENT SET PASPORTTYPE = CASE PASPORTTYPE%1 ELSE PASPORTTYPE END "
                           "WHERE OUT_DATE >= ? AND PASPORTTYPE IN (%2)")
                .arg(cases, list),
            {FederalDocumentListFrom});
}

int maxVersion(TDM& dm)
{
    const QVariant v = sql::scalar(dm.database(), QStringLiteral("SELECT MAX(ID) FROM VERSION_TAVEN"));
    // MAX over an empty table yields NULL, which is read as version 0.
    return v.isNull() ? 0 : v.toInt();
}

} // namespace

// ---- columns -----------------------------------------------------------------

bool FieldExists(TDM& dm, const QString& table, const QString& column)
{
    // Both names are trimmed and upper-cased before the exact catalogue lookup, so "pacient "
    // finds PACIENT.
    return CatalogueHasColumn(dm.database(), table.trimmed().toUpper(), column.trimmed().toUpper());
}

bool CatalogueHasColumn(const QSqlDatabase& db, const QString& table, const QString& column)
{
    // The result is whether the query yields at least one row. Any DataError, such as unreadable
    // system tables, is reported as "no column" rather than thrown.
    try {
        return sql::run(db,
                       QStringLiteral("SELECT rf.RDB$FIELD_NAME FROM RDB$FIELDS f JOIN RDB$RELATION_FIELDS rf "
                                      "ON rf.RDB$FIELD_SOURCE = f.RDB$FIELD_NAME "
                                      "WHERE rf.RDB$RELATION_NAME = ? AND rf.RDB$FIELD_NAME = ?"),
                       {table, column})
            .next();
    } catch (const DataError&) {
        return false;
    }
}

void addColumn(TDM& dm, SchemaCheck& schema, int kind, const QString& table, int length, const QString& column)
{
    // The snapshot already lists the column: nothing runs and nothing commits.
    if (schema->hasColumn(table, column))
        return;
    const QString type = columnType(kind, length);
    if (type.isEmpty())
        return;
    // identifier() throws DataError for a name that is not a plain identifier before any statement
    // runs.
    sql::run(dm.database(), QStringLiteral("ALTER TABLE %1 ADD %2 %3").arg(identifier(table), identifier(column), type));
    // The table is marked changed so that later steps sharing this snapshot read it again; only
    // then is the change committed.
    schema.tableChanged(table);
    dm.commitRestart();
}

void widenColumn(TDM& dm, SchemaCheck& schema, const QString& table, const QString& column, int length)
{
    const ColumnInfo* c = schema->column(table, column);
    // Missing columns, non-text columns and columns already wide enough are left alone. A
    // VARCHAR(50) asked for 40 stays 50; asked for 100, it becomes VARCHAR(100).
    if (!c || !c->isText() || c->charLength >= length)
        return;
    // In place: the column keeps its values, character set and collation.
    sql::run(dm.database(), QStringLiteral("ALTER TABLE %1 ALTER %2 TYPE VARCHAR(%3)")
                    .arg(identifier(table), identifier(column))
                    .arg(length));
    schema.tableChanged(table);
    dm.commitRestart();
}

void AddColumn(TDM& dm, int kind, const QString& table, int length, const QString& column)
{
    // Each call builds a fresh snapshot from dm's connection. A run of many steps shares one
    // snapshot through addColumn instead.
    SchemaCheck schema(dm.connection());
    addColumn(dm, schema, kind, table, length, column);
}

void WidenColumn(TDM& dm, const QString& table, const QString& column, int length)
{
    SchemaCheck schema(dm.connection());
    widenColumn(dm, schema, table, column, length);
}

// ---- version table -------------------------------------------------------------

void CheckVersionTable(TDM& dm, const std::function<void()>& afterCommit, bool tableExists)
{
    // Every commit of the migration is followed by the caller's afterCommit hook, when one is set.
    auto commit = [&] {
        dm.commitRestart();
        if (afterCommit)
            afterCommit();
    };
    // When tableExists is set, the catalogue lookup is skipped. Otherwise the table exists when
    // RDB$RELATIONS returns a non-null value for its name.
    const bool exists =
        tableExists
        || !sql::scalar(dm.database(), QStringLiteral("SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = ?"),
                        {QString::fromLatin1(VersionTable)})
                .isNull();
    if (!exists) {
        sql::run(dm.database(), QStringLiteral("CREATE TABLE VERSION_TAVEN (ID INTEGER, PRIM VARCHAR(300))"));
        commit();
    }
    // Whether the table has a row and its version, in one reading: a
    // database that is up to date needs no other.
    bool hasRow = false;
    int version = 0;
    {
        // Both subselects are read from RDB$DATABASE, which holds one row, so a row comes back
        // even when VERSION_TAVEN is empty. The first column is then NULL.
        QSqlQuery q = sql::run(dm.database(), QStringLiteral("SELECT (SELECT FIRST 1 1 FROM VERSION_TAVEN), "
                                                             "(SELECT MAX(ID) FROM VERSION_TAVEN) FROM RDB$DATABASE"));
        if (q.next()) {
            hasRow = !q.value(0).isNull();
            version = q.value(1).isNull() ? 0 : q.value(1).toInt();
        }
    }
    // The table's own row, also when a start stopped right after the table.
    if (!hasRow) {
        sql::run(dm.database(), QStringLiteral("INSERT INTO VERSION_TAVEN (ID, PRIM) VALUES (?, ?)"),
                {0, QStringLiteral("begin")});
        commit();
        version = maxVersion(dm);
    }
    // A table with only the begin row has version 0. It runs migration 1, records ID 1, then falls
    // through to migration 2 and records ID 2. Each recode is committed together with its row, so
    // a start stopped between them resumes at the next one.
    if (version <= 0) {
        recodeDocuments(dm, kMigration1);
        sql::run(dm.database(), QStringLiteral("INSERT INTO VERSION_TAVEN (ID, PRIM) VALUES (?, ?)"),
                {1, QStringLiteral("Документы обновлены")});
        commit();
        version = maxVersion(dm);
    }
    // Version 2 or above means both migrations are done.
    if (version > 1)
        return;
    recodeDocuments(dm, kMigration2);
    sql::run(dm.database(), QStringLiteral("INSERT INTO VERSION_TAVEN (ID, PRIM) VALUES (?, ?)"),
            {2, QStringLiteral("Документы обновлены повторно")});
    commit();
}

// ---- one-off corrections ---------------------------------------------------------

const std::vector<CaseCorrection>& builtinCaseCorrections()
{
    static const std::vector<CaseCorrection> list;
    return list;
}

void SetManualKsgCost(TDM& dm, const CaseKey& key, Money st41, Money st42, Money st43, const QString& ksg1,
                      const QString& ksg2)
{
    bool numeric = false;
    // KSG_MONEY keeps LPU as a number, while PACMOV and PACIENT are matched on key.lpu as text. A
    // non-numeric code throws before anything changes.
    const int lpuNumber = key.lpu.trimmed().toInt(&numeric);
    if (!numeric)
        throw DataError(QStringLiteral("Код организации не число: ") + key.lpu);
    // The old articles are removed and the movements' money zeroed before the three new articles
    // and the total are written. Nothing is committed until the end, so a throw leaves the
    // rollback to the caller.
    sql::run(dm.database(), QStringLiteral("DELETE FROM KSG_MONEY WHERE INDEF = ? AND LPU = ?"),
             {key.indef, lpuNumber});
    sql::run(dm.database(),
            QStringLiteral("UPDATE PACMOV SET ST1 = 0, ST2 = 0, ST9 = 0, ST10 = 0, ST12 = 0, ST14 = 0, ST16 = 0, "
                           "SUMMA = 0 WHERE INDEF = ? AND LPU = ?"),
            {key.indef, key.lpu});
    const std::pair<int, Money> articles[] = {{41, st41}, {42, st42}, {43, st43}};
    for (const auto& [st, money] : articles)
        sql::run(dm.database(), QStringLiteral("INSERT INTO KSG_MONEY (INDEF, LPU, ST, MONEY) VALUES (?, ?, ?, ?)"),
                {key.indef, lpuNumber, st, money.toDouble()});
    // For example, 1000 + 200 + 50 gives a SUMMA of 1250.
    const Money total = st41 + st42 + st43;
    sql::run(dm.database(), QStringLiteral("UPDATE PACIENT SET SUMMA = ?, KSG = ?, KSG2 = ? WHERE INDEF = ? AND LPU = ?"),
            {total.toDouble(), ksg1, ksg2, key.indef, key.lpu});
    dm.commitRestart();
}

namespace {

std::optional<CaseKey> findCase(TDM& dm, const CaseCorrection& c)
{
    const QString nibCondition = c.nibIsPattern ? QStringLiteral("NIB LIKE ?") : QStringLiteral("NIB = ?");
    QSqlQuery q = sql::run(dm.database(),
                          QStringLiteral("SELECT INDEF, LPU FROM PACIENT WHERE %1 AND ACCOUNT = ? AND AC_DATE = ? "
                                         "ORDER BY INDEF")
                              .arg(nibCondition),
                          {c.nib, c.account, c.accountDate});
    // Rows come in INDEF order, so among several matches of the organisation the lowest INDEF
    // wins.
    while (q.next()) {
        // The organisation is compared as a number: code 009 is entry 9.
        bool numeric = false;
        const QString lpu = q.value(1).toString();
        if (lpu.trimmed().toInt(&numeric) == c.lpu && numeric)
            return CaseKey{lpu, q.value(0).toInt()};
    }
    return std::nullopt;
}

void setMovementAmounts(TDM& dm, const CaseKey& found, const MovementAmounts& m)
{
    // With MovementChoice::All every movement of the case gets the amounts. The two date choices
    // narrow the update to movements whose DATE_IN or DATE_OUT equals m.date. No commit happens
    // here.
    QString sql = QStringLiteral("UPDATE PACMOV SET ST1 = ?, ST2 = ?, SUMMA = ? WHERE INDEF = ? AND LPU = ?");
    QVariantList values{m.st1.toDouble(), m.st2.toDouble(), m.summa.toDouble(), found.indef, found.lpu};
    if (m.choice == MovementChoice::ByAdmissionDate) {
        sql += QStringLiteral(" AND DATE_IN = ?");
        values << m.date;
    } else if (m.choice == MovementChoice::ByDischargeDate) {
        sql += QStringLiteral(" AND DATE_OUT = ?");
        values << m.date;
    }
    sql::run(dm.database(), sql, values);
}

QString lpuText(int lpu)
{
    // A code is padded to three digits: 9 becomes "009", while 1234 stays "1234".
    return QString::number(lpu).rightJustified(3, QLatin1Char('0'));
}

} // namespace

QStringList ApplyCaseCorrections(TDM& dm, const std::vector<CaseCorrection>& list, const QString& workingLpu,
                                 IniFile& record, const QString& programDir)
{
    QStringList applied;
    bool numeric = false;
    const int lpu = workingLpu.trimmed().toInt(&numeric);
    // A working organisation that is not a number applies nothing and returns an empty list.
    if (!numeric)
        return applied;
    const QString section = QString::fromLatin1(CorrectionsSection);
    for (const CaseCorrection& c : list) {
        // Entries of other organisations, entries without an id and entries already recorded are
        // skipped.
        if (c.lpu != lpu || c.id.isEmpty() || record.hasKey(section, c.id))
            continue;
        QString done;
        if (c.isAccountEntry()) {
            // An account's LPU may be stored padded or plain, so both "009" and "9" are matched.
            QSqlQuery q = sql::run(dm.database(),
                                  QStringLiteral("UPDATE ACCOUNT SET WORK_STATUS = ? WHERE LPU IN (?, ?) AND ACCOUNT = ? "
                                                 "AND AC_DATE = ?"),
                                  {*c.workStatus, lpuText(c.lpu), QString::number(c.lpu), c.account,
                                   c.accountDate});
            // No account matched: the update is rolled back and the entry is not recorded, so it
            // is tried again at the next start.
            if (q.numRowsAffected() <= 0) {
                dm.rollbackRestart();
                continue;
            }
            dm.commitRestart();
            done = QStringLiteral("счет %1 от %2: тип %3")
                       .arg(c.account)
                       .arg(c.accountDate.toString(QStringLiteral("dd.MM.yyyy")))
                       .arg(*c.workStatus);
        } else {
            const std::optional<CaseKey> found = findCase(dm, c);
            if (!found)
                continue;
            if (c.split) {
                // Any std::exception from the split, DataError included, rolls back, shows the
                // message and leaves the entry unrecorded.
                try {
                    SetManualKsgCost(dm, *found, c.split->st41, c.split->st42, c.split->st43, c.split->ksg1,
                                     c.split->ksg2);
                } catch (const std::exception&) {
                    dm.rollbackRestart();
                    dm.dialogs().message(QStringLiteral("Ошибка расчёта КСГ"), MessageKind::Error);
                    continue;
                }
            }
            // Movements are set after the split, so they overwrite the zeros SetManualKsgCost
            // wrote to ST1, ST2 and SUMMA. caseTotal likewise replaces the split's sum.
            for (const MovementAmounts& m : c.movements)
                setMovementAmounts(dm, *found, m);
            if (c.caseTotal)
                sql::run(dm.database(), QStringLiteral("UPDATE PACIENT SET SUMMA = ? WHERE INDEF = ? AND LPU = ?"),
                        {c.caseTotal->toDouble(), found->indef, found->lpu});
            dm.commitRestart();
            done = QStringLiteral("случай %1 (история %2, счет %3 от %4)")
                       .arg(found->indef)
                       .arg(c.nib)
                       .arg(c.account)
                       .arg(c.accountDate.toString(QStringLiteral("dd.MM.yyyy")));
        }
        // Recording happens only after the commit, with today's date as the value. The entry is
        // then logged and returned.
        record.writeText(section, c.id, QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")));
        appendUpdateLog(programDir, QStringLiteral("Исправление %1 выполнено: %2").arg(c.id, done));
        applied << c.id;
    }
    return applied;
}

} // namespace taven
