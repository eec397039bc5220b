// The steps of the start that bring the structure up to date: the helpers
// that add, widen and key columns, the corrections, version table and first
// seed (steps 1 to 3) and the structure steps 4 to 29.

#include "data/Startup.h"

#include "data/CaseIndexes.h"
#include "data/DM.h"
#include "data/DataError.h"
#include "data/Dataset.h"
#include "data/SqlScript.h"
#include "data/StarterReference.h"
#include "data/StartupParts.h"
#include "platform/SettingsIni.h"

#include <QRegularExpression>
#include <QSet>
#include <QSqlError>

namespace taven {

using startup::latin;

namespace {

// Names of the seed organisations belong to the installation; these stand in.
QString seedFullName(const QString& code)
{
    return QStringLiteral("Медицинская организация ") + code;
}

QString seedShortName(const QString& code)
{
    return QStringLiteral("МО ") + code;
}

const QString kCompany0Name = QStringLiteral("ЛУНДА ЮТГ");

// The body of a procedure as the server keeps it: the text after AS.
QString procedureBody(const QString& statement)
{
    static const QRegularExpression as(QStringLiteral("\\bAS\\b"), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = as.match(statement);
    return m.hasMatch() ? statement.mid(m.capturedEnd()) : QString();
}

QString procedureStatement(const QString& name)
{
    static const QStringList statements = splitSqlScript(schemaScript());
    const QRegularExpression head(
        QStringLiteral("^\\s*CREATE\\s+OR\\s+ALTER\\s+PROCEDURE\\s+%1\\b").arg(name),
        QRegularExpression::CaseInsensitiveOption);
    for (const QString& s : statements)
        if (head.match(s).hasMatch())
            return s;
    throw DataError(QStringLiteral("Нет текста процедуры ") + name);
}

} // namespace

// ---- structure helpers -----------------------------------------------------------------

void DataModuleStartup::addColumnOfKind(int kind, const QString& table, int length, const QString& column)
{
    if (s().hasColumn(table, column))
        return;
    beforeStructureChange();
    addColumn(m_dm, m_schema, kind, table, length, column);
    m_dirty = false;
    if (hooks.afterCommit)
        hooks.afterCommit(m_step);
}

void DataModuleStartup::widenColumnTo(const QString& table, const QString& column, int length)
{
    const ColumnInfo* c = s().column(table, column);
    if (!c || !c->isText() || c->charLength >= length)
        return;
    beforeStructureChange();
    widenColumn(m_dm, m_schema, table, column, length);
    m_dirty = false;
    if (hooks.afterCommit)
        hooks.afterCommit(m_step);
}

void DataModuleStartup::addColumnSql(const QString& table, const QString& column, const QString& type)
{
    if (s().hasColumn(table, column))
        return;
    ddl(QStringLiteral("ALTER TABLE %1 ADD %2 %3").arg(table, column, type));
}

void DataModuleStartup::addColumnsWhenNoneExists(const QString& table, const QList<QPair<QString, QString>>& columns)
{
    for (const auto& c : columns)
        if (s().hasColumn(table, c.first))
            return;
    QStringList parts;
    for (const auto& c : columns)
        parts << QStringLiteral("ADD %1 %2").arg(c.first, c.second);
    ddl(QStringLiteral("ALTER TABLE %1 %2").arg(table, parts.join(QStringLiteral(", "))));
}

void DataModuleStartup::createTable(const QString& table, const QString& columns)
{
    if (s().hasTable(table))
        return;
    ddl(QStringLiteral("CREATE TABLE %1 (%2)").arg(table, columns));
    commit();
}

void DataModuleStartup::createIndex(const QString& name, const QString& table, const QString& columns, bool silent)
{
    if (s().hasIndex(name))
        return;
    auto work = [&] {
        ddl(QStringLiteral("CREATE INDEX %1 ON %2 (%3)").arg(name, table, columns));
        commit();
    };
    if (silent)
        silentIgnore(work);
    else
        work();
}

// An account number and date is one account per organisation: the key is
// made unique once no two accounts share it. Accounts that do are listed for
// the user to mend, and the start goes on without the key.
void DataModuleStartup::accountKeyUnique()
{
    const QString name = QStringLiteral("ACCOUNT_IDX1");
    const IndexInfo* index = s().index(name);
    if (!s().hasTable(QStringLiteral("ACCOUNT")) || (index && index->unique))
        return;
    QStringList twice;
    QSqlQuery q = exec(QStringLiteral("SELECT FIRST 10 ACCOUNT, AC_DATE, LPU FROM ACCOUNT GROUP BY ACCOUNT, AC_DATE, LPU "
                                      "HAVING COUNT(*) > 1 ORDER BY AC_DATE, ACCOUNT, LPU"));
    while (q.next())
        twice << QStringLiteral("№%1 от %2, ЛПУ %3")
                     .arg(q.value(0).toString(), q.value(1).toDate().toString(QStringLiteral("dd.MM.yyyy")),
                          q.value(2).toString().trimmed());
    if (!twice.isEmpty()) {
        message(QStringLiteral("Счета с одинаковыми номером и датой в одной организации:\n%1\n"
                               "Номер счета не защищен от повторного формирования, пока они не исправлены.")
                    .arg(twice.join(QLatin1Char('\n'))),
                MessageKind::Warning);
        return;
    }
    if (index)
        ddl(QStringLiteral("DROP INDEX ") + name);
    ddl(QStringLiteral("CREATE UNIQUE INDEX %1 ON ACCOUNT (ACCOUNT, AC_DATE, LPU)").arg(name));
    commit();
}

void DataModuleStartup::createExpressionIndex(const char* name, const QString& table, const char* expression)
{
    if (s().hasIndex(QString::fromLatin1(name)))
        return;
    ddl(QStringLiteral("CREATE INDEX %1 ON %2 COMPUTED BY (%3)")
            .arg(QString::fromLatin1(name), table, QString::fromLatin1(expression)));
    commit();
}

void DataModuleStartup::createGenerator(const QString& name, qint64 value)
{
    ddl(QStringLiteral("CREATE GENERATOR %1").arg(name));
    commit();
    exec(QStringLiteral("SET GENERATOR %1 TO %2").arg(name).arg(value));
    commit();
}

// A change of type in place: one statement, the values converted by the
// server. Text keeps WIN1251.
void DataModuleStartup::retypeColumn(const QString& table, const QString& column, const QString& type)
{
    ddl(QStringLiteral("ALTER TABLE %1 ALTER %2 TYPE %3").arg(table, column, type));
    commit();
}

// A number column becomes text in place. The server takes no character set
// in ALTER ... TYPE from a number, so the column passes through a domain of
// the right set and then gets a plain type of its own again. Each change is
// committed by itself and looked for again, so a start that stopped between
// two of them goes on from there.
void DataModuleStartup::retypeToText(const QString& table, const QString& column, int length)
{
    const QString domain = QStringLiteral("TAVEN_TEXT_%1").arg(length);
    auto domainExists = [&] {
        return !scalar(QStringLiteral("SELECT 1 FROM RDB$FIELDS WHERE RDB$FIELD_NAME = ?"), {domain}).isNull();
    };
    const ColumnInfo* c = s().column(table, column);
    if (!c)
        return;
    if (!c->isText()) {
        if (!domainExists()) {
            ddl(QStringLiteral("CREATE DOMAIN %1 AS VARCHAR(%2) CHARACTER SET WIN1251").arg(domain).arg(length));
            commit();
        }
        retypeColumn(table, column, domain);
        c = s().column(table, column);
    }
    if (c->source == domain)
        retypeColumn(table, column, QStringLiteral("VARCHAR(%1)").arg(length));
    if (domainExists()) {
        ddl(QStringLiteral("DROP DOMAIN %1").arg(domain));
        commit();
    }
}

void DataModuleStartup::widenText(const QString& table, const QString& column, int length, bool notNull)
{
    const ColumnInfo* c = s().column(table, column);
    if (!c || !c->isText())
        return;
    const bool widen = c->charLength < length;
    const bool setNotNull = notNull && !c->notNull;
    if (!widen && !setNotNull)
        return;
    // One transaction: the width and the NOT NULL mark stand or fall together.
    if (widen)
        ddl(QStringLiteral("ALTER TABLE %1 ALTER %2 TYPE VARCHAR(%3)").arg(table, column).arg(length));
    if (setNotNull)
        ddl(QStringLiteral("ALTER TABLE %1 ALTER %2 SET NOT NULL").arg(table, column));
    commit();
}

// A text column of the table's primary key: the key is dropped, the column
// widened and the key put back as it was, in one transaction.
void DataModuleStartup::retypeKeyColumn(const QString& table, const QString& column, int length)
{
    const ColumnInfo* c = s().column(table, column);
    if (!c || !c->isText() || c->charLength >= length)
        return;
    const IndexInfo* pk = s().primaryKey(table);
    const bool inKey = pk && pk->segments.contains(column.toUpper());
    const QString keyName = inKey ? pk->constraintName : QString();
    const QString keyColumns = inKey ? pk->segments.join(QStringLiteral(", ")) : QString();
    if (inKey)
        ddl(QStringLiteral("ALTER TABLE %1 DROP CONSTRAINT %2").arg(table, keyName));
    ddl(QStringLiteral("ALTER TABLE %1 ALTER %2 TYPE VARCHAR(%3)").arg(table, column).arg(length));
    if (inKey)
        ddl(QStringLiteral("ALTER TABLE %1 ADD CONSTRAINT %2 PRIMARY KEY (%3)").arg(table, keyName, keyColumns));
    commit();
}

void DataModuleStartup::alignGenerator(const QString& generator, const QString& table)
{
    const bool hasTable = s().hasTable(table);
    if (!s().hasGenerator(generator)) {
        // A table not made yet counts as empty.
        const QVariant greatest = hasTable ? scalar(QStringLiteral("SELECT MAX(ID) FROM %1").arg(table)) : QVariant();
        createGenerator(generator, greatest.isNull() ? 0 : greatest.toLongLong() + 1);
        return;
    }
    if (!hasTable)
        return;
    // Only ids above the generator are read (through the index on ID), so
    // a generator that is ahead costs one look-up however long the table.
    const qint64 current = scalar(QStringLiteral("SELECT GEN_ID(%1, 0) FROM RDB$DATABASE").arg(generator)).toLongLong();
    const QVariant greatest = scalar(QStringLiteral("SELECT MAX(ID) FROM %1 WHERE ID > ?").arg(table), {current});
    if (greatest.isNull())
        return;
    exec(QStringLiteral("SET GENERATOR %1 TO %2").arg(generator).arg(greatest.toLongLong() + 1));
    commit();
}

void DataModuleStartup::writeProcedure(const QString& name)
{
    const QString statement = procedureStatement(name);
    // Written again only when its text differs: an unchanged procedure is
    // left alone, which keeps a start on an up-to-date database free of DDL.
    if (s().hasProcedure(name) && s().procedureSource(name).simplified() == procedureBody(statement).simplified())
        return;
    beforeStructureChange();
    m_schema.changed(statement);
    QSqlQuery q(m_dm.database());
    if (!q.exec(statement))  // no parameter parsing: the body's :names go to the server as they are
        throw DataError(q.lastError().text());
    m_dirty = true;
    commit();
}

void DataModuleStartup::seedOrganisation(const QString& code, int rang, const QVariant& type1, bool throughTable)
{
    if (!scalar(QStringLiteral("SELECT 1 FROM LPU_ALL WHERE LPU = ?"), {code}).isNull())
        return;
    if (throughTable) {
        exec(QStringLiteral("INSERT INTO LPU_ALL (LPU, LPU_RANG, FULLNAME, SHORTNAME, KK, TYPE1, K_ST10) "
                            "VALUES (?, ?, ?, ?, 1, ?, 1)"),
             {code, rang, seedFullName(code), seedShortName(code), type1});
    } else {
        exec(QStringLiteral("INSERT INTO LPU_ALL (LPU, LPU_RANG, FULLNAME, SHORTNAME, TYPE1) VALUES (?, ?, ?, ?, ?)"),
             {code, rang, seedFullName(code), seedShortName(code), type1});
    }
    commit();
}

Dataset* DataModuleStartup::dataset(const char* name)
{
    return hooks.findDataset ? hooks.findDataset(QString::fromLatin1(name)) : nullptr;
}

void DataModuleStartup::hideFields(const char* section, const char* datasetName)
{
    const QStringList keys = kv::hiddenColumns(m_settings, QString::fromLatin1(section));
    Dataset* ds = dataset(datasetName);
    if (!ds)
        return;
    for (const QString& key : keys) {
        if (ds->fieldCount() > 0 && !ds->hasField(key))
            throw DataError(QStringLiteral("%1: поле %2 не найдено").arg(QString::fromLatin1(section), key));
        ds->setFieldVisible(key, false);
    }
}

// ---- steps 1 to 3: corrections, version table, first seed ---------------------------------

void DataModuleStartup::applyCaseCorrections()
{
    // The starter's KSG coefficients that an earlier version left without an end.
    silentIgnore([&] { endStarterKsgRows(m_dm.connection()); });
    if (corrections.empty())
        return;
    ApplyCaseCorrections(m_dm, corrections, m_settings.read(kv::StartLpu), m_settings, m_programDir);
}

void DataModuleStartup::checkVersionTable()
{
    const bool exists = s().hasTable(QString::fromLatin1(VersionTable));
    if (!exists) {
        beforeStructureChange();
        m_schema.tableChanged(QString::fromLatin1(VersionTable));
    }
    CheckVersionTable(
        m_dm,
        [this] {
            if (hooks.afterCommit)
                hooks.afterCommit(m_step);
        },
        exists);
}

void DataModuleStartup::seedFirstOrganisations()
{
    for (const QString& code : seedOrganisations(3))
        silentIgnore([&] { seedOrganisation(code, 3, 1, true); });
}

// ---- steps 4 to 29: structure ------------------------------------------------------------

void DataModuleStartup::addMedicineMarkColumn()
{
    // The table comes with createMedicineTable; until then there is nothing to add to.
    if (!s().hasTable(QStringLiteral("ZNO_LEK_PR")))
        return;
    withMessage(QStringLiteral("Ошибка: добавить поле  не удалось (ZNO_LEK_PR)"), [&] {
        if (s().hasColumn(QStringLiteral("ZNO_LEK_PR"), QStringLiteral("COD_MARK")))
            return;
        ddl(QStringLiteral("ALTER TABLE ZNO_LEK_PR ADD COD_MARK VARCHAR(100)"));
        ddl(QStringLiteral("ALTER TABLE ZNO_LEK_PR ADD ED_IZM VARCHAR(3)"));
        ddl(QStringLiteral("ALTER TABLE ZNO_LEK_PR ADD DOSE_INJ DOUBLE PRECISION"));
        ddl(QStringLiteral("ALTER TABLE ZNO_LEK_PR ADD METHOD_INJ VARCHAR(3)"));
        ddl(QStringLiteral("ALTER TABLE ZNO_LEK_PR ADD COL_INJ INTEGER"));
        commit();
    });
}

void DataModuleStartup::addOperationNumberColumn()
{
    // The table comes with createOperationListTable.
    if (!s().hasTable(QStringLiteral("OPERLIST")))
        return;
    withMessage(QStringLiteral("Ошибка: добавить поле \"NPP_OPER\" не удалось (OPERLIST)"), [&] {
        if (!s().hasColumn(QStringLiteral("OPERLIST"), QStringLiteral("NPP_OPER"))) {
            ddl(QStringLiteral("ALTER TABLE OPERLIST ADD NPP_OPER INTEGER"));
            commit();
        }
        // Rows still without their record number, also after a start that
        // stopped between the add and the numbering. The numbers come from
        // the list generator, which alignListGenerators would only make
        // later on an old database.
        if (!scalar(QStringLiteral("SELECT FIRST 1 1 FROM OPERLIST WHERE NPP_OPER IS NULL")).isNull()) {
            alignGenerator(QStringLiteral("GEN_OPER_LIST"), QStringLiteral("OPERLIST"));
            exec(QStringLiteral("UPDATE OPERLIST SET NPP_OPER = GEN_ID(GEN_OPER_LIST, 1) WHERE NPP_OPER IS NULL"));
            commit();
        }
        createIndex(QStringLiteral("I_OL_002"), QStringLiteral("OPERLIST"), QStringLiteral("NPP_OPER"));
    });
}

void DataModuleStartup::createOperationDetailTables()
{
    struct Detail { const char* table; const char* columns; const char* prefix; };
    const Detail details[] = {
        {"MED_DEV",
         "ID INTEGER, NPP_OPER INTEGER, NPP INTEGER, DATE_MED DATE, CODE_MEDDEV INTEGER, NUMBER_SER VARCHAR(100)",
         "I_MD_"},
        {"OPER_USL", "ID INTEGER, NPP_OPER INTEGER, NPP INTEGER, DATE_USL DATE, CODE_USL VARCHAR(50)", "I_OUd_"},
        {"MR_USL_N", "ID INTEGER, NPP_OPER INTEGER, NPP INTEGER, MR_N INTEGER, PRVS INTEGER, CODE_MD VARCHAR(25)",
         "I_MUN_"},
    };
    for (const Detail& d : details) {
        const QString table = QString::fromLatin1(d.table);
        createTable(table, QString::fromLatin1(d.columns));
        // Each index by itself: a start may have stopped after the table.
        const QString prefix = QString::fromLatin1(d.prefix);
        createIndex(prefix + QStringLiteral("001"), table, QStringLiteral("ID, NPP_OPER"));
        createIndex(prefix + QStringLiteral("002"), table, QStringLiteral("NPP_OPER"));
        createIndex(prefix + QStringLiteral("003"), table, QStringLiteral("NPP"));
    }
}

void DataModuleStartup::addMovementDepartmentColumns()
{
    const std::pair<const char*, const char*> columns[] = {
        {"OTDELENIE", "VARCHAR(20)"}, {"HGR", "VARCHAR(10)"}, {"IDMODP", "VARCHAR(10)"}};
    for (const auto& [column, type] : columns) {
        const QString name = QString::fromLatin1(column);
        withMessage(QStringLiteral("Ошибка: добавить поле \"%1\" не удалось (PACMOV)").arg(name), [&] {
            if (s().hasColumn(QStringLiteral("PACMOV"), name))
                return;
            addColumnSql(QStringLiteral("PACMOV"), name, QString::fromLatin1(type));
            commit();
        });
    }
}

void DataModuleStartup::addCaseActualSumAndWidenColumns()
{
    if (!s().hasColumn(QStringLiteral("PACIENT"), QStringLiteral("SUMMAF"))) {
        addColumnSql(QStringLiteral("PACIENT"), QStringLiteral("SUMMAF"), QStringLiteral("DOUBLE PRECISION"));
        commit();
    }
    // Widths are only ever raised: a wider column is left as it is.
    widenText(QStringLiteral("PACIENT"), QStringLiteral("OUT_PROF"), 3);
    widenText(QStringLiteral("PACIENT"), QStringLiteral("LPU_DIRECT"), 6);
    widenText(QStringLiteral("PACMOV"), QStringLiteral("DR_CODE"), 5);
    retypeKeyColumn(QStringLiteral("PACMOV"), QStringLiteral("PROF"), 3);
    retypeKeyColumn(QStringLiteral("PROFILES"), QStringLiteral("PROF"), 3);
}

void DataModuleStartup::addFederalBankDetails()
{
    addColumnsWhenNoneExists(QStringLiteral("RECVIZ"), {{QStringLiteral("N_SCHET_FED"), QStringLiteral("VARCHAR(20)")},
                                                        {QStringLiteral("BANK_FED"), QStringLiteral("VARCHAR(45)")},
                                                        {QStringLiteral("BIK_FED"), QStringLiteral("VARCHAR(9)")},
                                                        {QStringLiteral("N_KSCHET_FED"), QStringLiteral("VARCHAR(100)")}});
    addColumnSql(QStringLiteral("RECVIZ"), QStringLiteral("N_L_SCHET"), QStringLiteral("VARCHAR(20)"));
    addColumnSql(QStringLiteral("RECVIZ"), QStringLiteral("EKC"), QStringLiteral("VARCHAR(20)"));
    commit();
    if (s().textLength(QStringLiteral("RECVIZ"), QStringLiteral("BANK")) == 45)
        widenText(QStringLiteral("RECVIZ"), QStringLiteral("BANK"), 70);
    if (s().textLength(QStringLiteral("RECVIZ"), QStringLiteral("BANK")) == 70)
        widenText(QStringLiteral("RECVIZ"), QStringLiteral("BANK"), 72);
    if (s().textLength(QStringLiteral("PACIENT"), QStringLiteral("NIB")) == 11)
        widenText(QStringLiteral("PACIENT"), QStringLiteral("NIB"), 30);
    if (s().textLength(QStringLiteral("PACMOV_KSG"), QStringLiteral("KSG")) == 10)
        widenText(QStringLiteral("PACMOV_KSG"), QStringLiteral("KSG"), 20);
}

void DataModuleStartup::widenHospitalCardDocument()
{
    withMessage(QStringLiteral("Ошибка: Размер поля \"номера счёта\" не увеличен (HOSPCARD)"), [&] {
        if (s().textLength(QStringLiteral("HOSPCARD"), QStringLiteral("DOC_MED")) >= 11)
            return;
        retypeColumn(QStringLiteral("HOSPCARD"), QStringLiteral("DOC_MED"), QStringLiteral("VARCHAR(11)"));
    });
    withMessage(QStringLiteral("Ошибка: добавить поле \"GERIA\" не удалось (HOSPCARD)"), [&] {
        if (s().hasColumn(QStringLiteral("HOSPCARD"), QStringLiteral("GERIA")))
            return;
        addColumnSql(QStringLiteral("HOSPCARD"), QStringLiteral("GERIA"), QStringLiteral("INTEGER"));
        commit();
    });
    widenText(QStringLiteral("RECVIZ"), QStringLiteral("N_KSCHET_FED"), 100);
    const ColumnInfo* account = s().column(QStringLiteral("PACIENT"), QStringLiteral("ACCOUNT"));
    if (account && account->type == short(FieldTypeCode::SmallInt))
        retypeColumn(QStringLiteral("PACIENT"), QStringLiteral("ACCOUNT"), QStringLiteral("INTEGER"));
}

void DataModuleStartup::writeProcedures()
{
    writeProcedure(QStringLiteral("LPU_ALL_INSERT_NEW"));
    const QString failure = QStringLiteral("Ошибка создания процедуры получения полных лет");
    withMessage(failure, [&] {
        writeProcedure(QStringLiteral("FULL_YEARS"));
        if (!s().hasProcedure(QStringLiteral("FULL_YEARS")))
            message(failure);
    });
}

void DataModuleStartup::addMovementTariffColumns()
{
    const QString d = QStringLiteral("DOUBLE PRECISION");
    addColumnsWhenNoneExists(QStringLiteral("PACMOV"), {{QStringLiteral("STF1"), d},
                                                        {QStringLiteral("STF2"), d},
                                                        {QStringLiteral("STF9"), d},
                                                        {QStringLiteral("STF10"), d},
                                                        {QStringLiteral("STF14"), d}});
    addColumnSql(QStringLiteral("PACMOV"), QStringLiteral("ST16"), d);
    addColumnSql(QStringLiteral("PACMOV"), QStringLiteral("NOMK_ID"), QStringLiteral("VARCHAR(50)"));
    addColumnSql(QStringLiteral("PACMOV"), QStringLiteral("MKB_LIST_ID"), QStringLiteral("INTEGER"));
    addColumnSql(QStringLiteral("PACMOV"), QStringLiteral("VID_HMP"), QStringLiteral("VARCHAR(9)"));
    addColumnSql(QStringLiteral("PACMOV"), QStringLiteral("METOD_HMP"), QStringLiteral("INTEGER"));
    addColumnSql(QStringLiteral("PACMOV"), QStringLiteral("OPER_LIST_ID"), QStringLiteral("INTEGER"));
    commit();
}

void DataModuleStartup::createOncologyTables()
{
    auto table = [&](const char* name, const char* columns, const char* index = nullptr,
                     const char* indexColumns = nullptr) {
        const QString t = QString::fromLatin1(name);
        createTable(t, QString::fromLatin1(columns));
        if (index)
            createIndex(QString::fromLatin1(index), t, QString::fromLatin1(indexColumns));
    };
    auto addWhenCount = [&](const char* name, int count, const char* columns) {
        const QString t = QString::fromLatin1(name);
        if (s().columnCount(t) != count)
            return;
        ddl(QStringLiteral("ALTER TABLE %1 %2").arg(t, QString::fromLatin1(columns)));
        commit();
    };
    table("ONK_SL",
          "ID INTEGER, DS1_T INTEGER, STAD INTEGER, ONK_T INTEGER, ONK_N INTEGER, ONK_M INTEGER, MTSTZ INTEGER, "
          "B_DIAG_LIST INTEGER, B_PROT INTEGER, SOD DOUBLE PRECISION",
          "ONK_SL_IDX1", "ID");
    table("DIAG_RSLT_MOV", "ID_R_M VARCHAR(10), STATUS VARCHAR(10), ID_POLY VARCHAR(10)", "DIAG_RSLT_MOV_IDX1",
          "ID_POLY");
    addWhenCount("DIAG_RSLT_MOV", 3, "ADD DIAG_DATE VARCHAR(10)");
    table("DIAG_CODE_MOV", "ID_IGH VARCHAR(10), STATUS VARCHAR(10), ID_POLY VARCHAR(10)", "DIAG_CODE_MOV_IDX1",
          "ID_POLY");
    addWhenCount("DIAG_CODE_MOV", 3, "ADD DIAG_DATE VARCHAR(10)");
    table("PROT_MOV", "ID_PROT VARCHAR(10), DATA VARCHAR(10), ID_POLY VARCHAR(10)", "PROT_MOV_IDX1", "ID_POLY");
    table("CONS_MOV", "ID_CONS VARCHAR(10), STATUS VARCHAR(10), ID_POLY VARCHAR(10)", "CONS_MOV_IDX1", "ID_POLY");
    addWhenCount("CONS_MOV", 3, "ADD DATA_CONS VARCHAR(10)");
    addWhenCount("CONS_MOV", 4, "ADD NPP INTEGER, ADD NPPD INTEGER");
    table("ZNO_PODOZRENIE",
          "ID_POLY INTEGER, NPP INTEGER, NPPD INTEGER, ID INTEGER, NAPR_DATE DATE, NAPR_V INTEGER, "
          "MET_ISSL INTEGER, NAPR_USL VARCHAR(30)");
    table("KOEF_KSG",
          "ID INTEGER, ID_INDEF INTEGER, N_KSG INTEGER, KSG VARCHAR(20), K_F_103 VARCHAR(10), "
          "VES_KSG_104 VARCHAR(10), KOEF_KSGLPULEVEL_109 VARCHAR(10), KOEF_AGE_110 VARCHAR(10), "
          "KOEF_REANIMAT_111 VARCHAR(10), KOEF_NUMBEROFKD_113114 VARCHAR(10), K_3D_115116 VARCHAR(10), "
          "KSKP_117 VARCHAR(10), K_ODNOTIP_118 VARCHAR(10), KOEF_SOP_15_119 VARCHAR(10), "
          "KOEF_HIR_16_120 VARCHAR(10), KOEF_KSLP_GERIA_121 VARCHAR(10), KOEF_28_122 VARCHAR(10), "
          "K_PR_M_123 VARCHAR(10)");
    addWhenCount("ZNO_PODOZRENIE", 8, "ADD PR_CONS INTEGER");
    addWhenCount("ZNO_PODOZRENIE", 9, "ADD NAPR_MO INTEGER");
    if (s().hasTable(QStringLiteral("ZNO_PODOZRENIE"))) {
        addColumnSql(QStringLiteral("ZNO_PODOZRENIE"), QStringLiteral("POD_ZNO"), QStringLiteral("INTEGER"));
        commit();
    }
}

void DataModuleStartup::alignListGenerators()
{
    constexpr std::pair<const char*, const char*> lists[] = {
        {"GEN_OPER_LIST", "OPERLIST"}, {"GEN_MKB_LIST", "MKB_LIST"}, {"GEN_ZNO_NAPR", "ZNO_PODOZRENIE"}};
    // A missing generator is made from its table; the others are compared
    // with their tables together: two readings, however many lists.
    QStringList generators;
    QStringList tables;
    for (const auto& [generator, table] : lists) {
        if (!s().hasGenerator(latin(generator)))
            alignGenerator(latin(generator), latin(table));
        else if (s().hasTable(latin(table))) {
            generators << latin(generator);
            tables << latin(table);
        }
    }
    if (generators.isEmpty())
        return;
    QStringList reads;
    for (const QString& generator : std::as_const(generators))
        reads << QStringLiteral("GEN_ID(%1, 0)").arg(generator);
    QVariantList current;
    {
        QSqlQuery q = exec(QStringLiteral("SELECT %1 FROM RDB$DATABASE").arg(reads.join(QStringLiteral(", "))));
        q.next();
        for (int i = 0; i < generators.size(); ++i)
            current << q.value(i).toLongLong();
    }
    // Only ids above each generator are read (through the index on ID), so
    // a generator that is ahead costs one look-up however long the table.
    reads.clear();
    for (const QString& table : std::as_const(tables))
        reads << QStringLiteral("(SELECT MAX(ID) FROM %1 WHERE ID > ?)").arg(table);
    QVariantList greatest;
    {
        QSqlQuery q =
            exec(QStringLiteral("SELECT %1 FROM RDB$DATABASE").arg(reads.join(QStringLiteral(", "))), current);
        q.next();
        for (int i = 0; i < tables.size(); ++i)
            greatest << q.value(i);
    }
    for (int i = 0; i < generators.size(); ++i) {
        if (greatest[i].isNull())
            continue;
        exec(QStringLiteral("SET GENERATOR %1 TO %2").arg(generators[i]).arg(greatest[i].toLongLong() + 1));
        commit();
    }
}

void DataModuleStartup::numberMovements()
{
    if (!s().hasColumn(QStringLiteral("PACMOV"), QStringLiteral("ID"))) {
        addColumnSql(QStringLiteral("PACMOV"), QStringLiteral("ID"), QStringLiteral("INTEGER"));
        commit();
    }
    // Movements still without their number are found through the index,
    // also after a start that stopped between the generator and the
    // numbering.
    createIndex(QStringLiteral("PACMOV_IDX1"), QStringLiteral("PACMOV"), QStringLiteral("ID"));
    if (!s().hasGenerator(QStringLiteral("GEN_ID_PACMOV")))
        createGenerator(QStringLiteral("GEN_ID_PACMOV"), 1);
    if (!scalar(QStringLiteral("SELECT FIRST 1 1 FROM PACMOV WHERE ID IS NULL")).isNull()) {
        exec(QStringLiteral("UPDATE PACMOV SET ID = GEN_ID(GEN_ID_PACMOV, 1) WHERE ID IS NULL"));
        commit();
    }
    if (!s().hasColumn(QStringLiteral("ACCOUNT"), QStringLiteral("ID"))) {
        addColumnSql(QStringLiteral("ACCOUNT"), QStringLiteral("ID"), QStringLiteral("INTEGER"));
        commit();
    }
    if (!s().hasGenerator(QStringLiteral("GEN_ID_ACCOUNT"))) {
        // A new numbering: every account, whatever its id.
        createGenerator(QStringLiteral("GEN_ID_ACCOUNT"), 1);
        exec(QStringLiteral("UPDATE ACCOUNT SET ID = GEN_ID(GEN_ID_ACCOUNT, 1)"));
        commit();
    } else if (!scalar(QStringLiteral("SELECT FIRST 1 1 FROM ACCOUNT WHERE ID IS NULL")).isNull()) {
        // A start that stopped after the generator, or accounts written
        // without their number.
        exec(QStringLiteral("UPDATE ACCOUNT SET ID = GEN_ID(GEN_ID_ACCOUNT, 1) WHERE ID IS NULL"));
        commit();
    }
    if (!s().hasGenerator(QStringLiteral("GEN_N_PAKETA")))
        createGenerator(QStringLiteral("GEN_N_PAKETA"), 0);
}

void DataModuleStartup::createMedicineTable()
{
    createTable(QStringLiteral("ZNO_LEK_PR"),
                QStringLiteral("ID_POLY INTEGER, ID_ONK_USL INTEGER, ID INTEGER, DATE_INJ DATE, REGNUM VARCHAR(100), "
                               "CODE_SH VARCHAR(20)"));
    // The record numbers the registry import writes, as a new database has them.
    addColumnSql(QStringLiteral("ZNO_LEK_PR"), QStringLiteral("NPP"), QStringLiteral("INTEGER"));
    addColumnSql(QStringLiteral("ZNO_LEK_PR"), QStringLiteral("NPPD"), QStringLiteral("INTEGER"));
    const QString t = QStringLiteral("ZNO_LECHENIE");
    if (s().columnCount(t) == 9) {
        ddl(QStringLiteral("ALTER TABLE ZNO_LECHENIE ADD NPP INTEGER, ADD NPPD INTEGER"));
        commit();
    }
    if (s().hasColumn(t, QStringLiteral("ID_ONK_USL"))) {
        ddl(QStringLiteral("ALTER TABLE ZNO_LECHENIE ALTER ID_ONK_USL TO ID"));
        commit();
    }
    addColumnSql(t, QStringLiteral("PPTR"), QStringLiteral("INTEGER"));
    addColumnSql(t, QStringLiteral("K_FR"), QStringLiteral("INTEGER"));
    addColumnSql(t, QStringLiteral("WEI"), QStringLiteral("VARCHAR(10)"));
    addColumnSql(t, QStringLiteral("HEI"), QStringLiteral("INTEGER"));
    addColumnSql(t, QStringLiteral("BSA"), QStringLiteral("VARCHAR(10)"));
    addColumnSql(QStringLiteral("ACCOUNT"), QStringLiteral("VERSION"), QStringLiteral("VARCHAR(25)"));
    commit();
}

void DataModuleStartup::addCaseOncologyColumns()
{
    if (s().columnCount(QStringLiteral("PACIENT")) == 67)
        addColumnSql(QStringLiteral("PACIENT"), QStringLiteral("PRIZ_ZNO"), QStringLiteral("INTEGER"));
    addColumnSql(QStringLiteral("PACIENT"), QStringLiteral("OS_SLUCH"), QStringLiteral("INTEGER"));
    addColumnSql(QStringLiteral("PACIENT"), QStringLiteral("NOVOR"), QStringLiteral("INTEGER"));
    commit();
}

void DataModuleStartup::createOperationListTable()
{
    const QString t = QStringLiteral("OPERLIST");
    createTable(t, QStringLiteral("ID INTEGER NOT NULL, NOMK_ID VARCHAR(50) NOT NULL"));
    createIndex(QStringLiteral("OPERLIST_IDX1"), t, QStringLiteral("ID"));
    if (s().columnCount(t) == 2) {
        ddl(QStringLiteral("ALTER TABLE OPERLIST ADD DATA_OPER DATE"));
        commit();
    }
    if (s().columnCount(t) == 3) {
        ddl(QStringLiteral("ALTER TABLE OPERLIST ADD PR_CONS INTEGER, ADD USL_TIP INTEGER, ADD HIR_TIP INTEGER, "
                           "ADD LEK_TIP_L INTEGER, ADD LEK_TIP_V INTEGER, ADD LUCH_TIP INTEGER"));
        commit();
    }
    // The profile and specialty the operation editor writes, as a new
    // database has them (after the record number of addOperationNumberColumn).
    if (s().hasColumn(t, QStringLiteral("NPP_OPER"))) {
        addColumnSql(t, QStringLiteral("PROFIL"), QStringLiteral("INTEGER"));
        addColumnSql(t, QStringLiteral("PRVS"), QStringLiteral("INTEGER"));
        commit();
    }
}

void DataModuleStartup::seedTypedOrganisations()
{
    const QStringList& codes = seedOrganisations(19);
    seedOrganisation(codes[0], 1, QVariant(QMetaType(QMetaType::Int)), false);
    // Also for a row that was there before.
    if (exec(QStringLiteral("UPDATE LPU_ALL SET TYPE1 = 1 WHERE LPU = ? AND TYPE1 IS NULL"), {codes[0]})
            .numRowsAffected() > 0)
        commit();
    seedOrganisation(codes[1], 2, QVariant(QMetaType(QMetaType::Int)), false);
    if (exec(QStringLiteral("UPDATE LPU_ALL SET TYPE1 = 1 WHERE LPU = ? AND TYPE1 IS NULL"), {codes[1]})
            .numRowsAffected() > 0)
        commit();
    seedOrganisation(codes[2], 2, 1, false);
}

void DataModuleStartup::addMovementDepartmentColumn()
{
    withMessage(QStringLiteral("Ошибка: добавить поле \"OTDELENIE\" не удалось (PACMOV)"), [&] {
        if (s().hasColumn(QStringLiteral("PACMOV"), QStringLiteral("OTDELENIE")))
            return;
        addColumnSql(QStringLiteral("PACMOV"), QStringLiteral("OTDELENIE"), QStringLiteral("VARCHAR(20)"));
        commit();
    });
}

void DataModuleStartup::addCaseDischargeColumns()
{
    // On every database: the case rows read and write both columns, whatever
    // the organisations.
    const std::pair<const char*, const char*> columns[] = {{"OUT_OTDEL", "VARCHAR(3)"}, {"OUT_MKB", "VARCHAR(10)"}};
    for (const auto& [column, type] : columns) {
        const QString name = QString::fromLatin1(column);
        withMessage(QStringLiteral("Ошибка: добавить поле \"%1\" не удалось (PACIENT)").arg(name), [&] {
            if (s().hasColumn(QStringLiteral("PACIENT"), name))
                return;
            addColumnSql(QStringLiteral("PACIENT"), name, QString::fromLatin1(type));
            commit();
        });
    }
}

void DataModuleStartup::seedMissingOrganisations()
{
    const QStringList& codes = seedOrganisations(22);
    // Which codes are there already, in one statement.
    QStringList marks;
    QVariantList values;
    for (const QString& code : codes) {
        marks << QStringLiteral("?");
        values << code;
    }
    QSet<QString> present;
    {
        QSqlQuery q = exec(QStringLiteral("SELECT LPU FROM LPU_ALL WHERE LPU IN (%1)").arg(marks.join(QLatin1Char(','))),
                           values);
        while (q.next())
            present.insert(q.value(0).toString().trimmed());
    }
    for (int i = 0; i < codes.size(); ++i) {
        const QString& code = codes[i];
        if (present.contains(code))
            continue;
        const bool second = i < 3 || code == QLatin1String("395");
        seedOrganisation(code, second && i < 3 ? 2 : 1, second ? 1 : 2, false);
        present.insert(code);
    }

    const std::pair<QString, QString> mkb[] = {
        {QStringLiteral("U07.1"), QStringLiteral("COVID-19")},
        {QStringLiteral("U07.2"), QStringLiteral("COVID-19 диагностируется клинически или эпидемиологически")},
    };
    const QString directName = QStringLiteral("ПЕРЕВЕДЕН ИЗ МО");
    // The other seed rows, looked for in one statement: the first insurer's
    // name (empty when it has none, null when the row is missing), the two
    // diagnoses, the direction.
    QVariantList found;
    {
        QSqlQuery q = exec(QStringLiteral("SELECT (SELECT FIRST 1 COALESCE(COMPANY_NAME, '') FROM COMPANY "
                                          "WHERE COMPANY_ID = 0), "
                                          "(SELECT FIRST 1 1 FROM SUBITEMSMKB WHERE MKB = ?), "
                                          "(SELECT FIRST 1 1 FROM SUBITEMSMKB WHERE MKB = ?), "
                                          "(SELECT FIRST 1 1 FROM DIRECT WHERE DIRECT_NAME = ?) FROM RDB$DATABASE"),
                           {mkb[0].first, mkb[1].first, directName});
        q.next();
        for (int i = 0; i < 4; ++i)
            found << q.value(i);
    }
    if (!found[0].isNull() && found[0].toString().toUpper() != kCompany0Name) {
        exec(QStringLiteral("UPDATE COMPANY SET COMPANY_NAME = ? WHERE COMPANY_ID = 0"), {kCompany0Name});
        commit();
    }
    for (int i = 0; i < 2; ++i) {
        if (!found[1 + i].isNull())
            continue;
        exec(QStringLiteral("INSERT INTO SUBITEMSMKB (MKB, MKB_NAME) VALUES (?, ?)"), {mkb[i].first, mkb[i].second});
        commit();
    }
    if (found[3].isNull()) {
        exec(QStringLiteral("INSERT INTO DIRECT (DIRECT_ID, DIRECT_NAME) VALUES (?, ?)"), {12, directName});
        commit();
    }
}

void DataModuleStartup::moveOperationsToList()
{
    withMessage(QStringLiteral("Ошибка обновления (операции в список)"), [&] {
        // The movements to convert are found through the index on the list
        // and the code, the codes through the index of the nomenclature, so
        // a database with nothing to convert costs two look-ups. Each branch
        // of the condition bounds both columns of the index: a movement
        // without a list and without a code is never read (nulls sort first,
        // so "< ''" alone would walk every such movement; hence the floor).
        createIndex(QStringLiteral("PACMOV_IDX2"), QStringLiteral("PACMOV"), QStringLiteral("OPER_LIST_ID, NOMK_ID"));
        createIndex(QStringLiteral("SPR_NOMK_OPER_IDX1"), QStringLiteral("SPR_NOMK_OPER"), QStringLiteral("ID"));
        // One statement for all of them: each movement gets the next list
        // id and its list the one row with the old code, numbered as every
        // operation record is. A list made before the record number existed
        // (a table made by createOperationListTable in this start) gets it at the next start.
        const QString toConvert = QStringLiteral(
            "((m.OPER_LIST_ID IS NULL AND m.NOMK_ID > '')\n"
            "          OR (m.OPER_LIST_ID IS NULL AND m.NOMK_ID < '' AND m.NOMK_ID >= ASCII_CHAR(0))\n"
            "          OR (m.OPER_LIST_ID = 0 AND m.NOMK_ID > '')\n"
            "          OR (m.OPER_LIST_ID = 0 AND m.NOMK_ID < '' AND m.NOMK_ID >= ASCII_CHAR(0)))\n"
            "        AND m.NOMK_ID <> '0'\n"
            "        AND EXISTS (SELECT 1 FROM SPR_NOMK_OPER o WHERE o.ID = m.NOMK_ID)");
        // The block (its update and insert compiled with it) only when a
        // movement is there to convert.
        if (scalar(QStringLiteral("SELECT FIRST 1 1 FROM PACMOV m WHERE ") + toConvert).isNull())
            return;
        const bool numbered = s().hasColumn(QStringLiteral("OPERLIST"), QStringLiteral("NPP_OPER"));
        const QString insert =
            numbered ? QStringLiteral("INSERT INTO OPERLIST (ID, NOMK_ID, NPP_OPER) "
                                      "VALUES (:LIST_ID, :NOMK, GEN_ID(GEN_OPER_LIST, 1));")
                     : QStringLiteral("INSERT INTO OPERLIST (ID, NOMK_ID) VALUES (:LIST_ID, :NOMK);");
        const QString block = QStringLiteral(
            "EXECUTE BLOCK RETURNS (CONVERTED INTEGER) AS\n"
            "  DECLARE VARIABLE MOVEMENT CHAR(8) CHARACTER SET OCTETS;\n"
            "  DECLARE VARIABLE NOMK TYPE OF COLUMN PACMOV.NOMK_ID;\n"
            "  DECLARE VARIABLE LIST_ID INTEGER;\n"
            "BEGIN\n"
            "  CONVERTED = 0;\n"
            "  FOR SELECT m.RDB$DB_KEY, m.NOMK_ID FROM PACMOV m WHERE %2\n"
            "      INTO :MOVEMENT, :NOMK DO\n"
            "  BEGIN\n"
            "    LIST_ID = GEN_ID(GEN_OPER_LIST, 1);\n"
            "    IF (LIST_ID = 0) THEN LIST_ID = 1;\n"
            "    UPDATE PACMOV SET OPER_LIST_ID = :LIST_ID WHERE RDB$DB_KEY = :MOVEMENT;\n"
            "    %1\n"
            "    CONVERTED = CONVERTED + 1;\n"
            "  END\n"
            "  SUSPEND;\n"
            "END")
                                  .arg(insert, toConvert);
        QSqlQuery q(m_dm.database());
        if (!q.exec(block) || !q.next())  // not prepared by Qt: the block's :names are its own
            throw DataError(q.lastError().text());
        const int converted = q.value(0).toInt();
        q.finish();
        if (converted > 0) {
            m_dirty = true;
            commit();
        }
    });
}

void DataModuleStartup::createKsgMoneyAndMkbListTables()
{
    createTable(QStringLiteral("KSG_MONEY"),
                QStringLiteral("INDEF INTEGER NOT NULL, LPU INTEGER NOT NULL, ST INTEGER, MONEY DOUBLE PRECISION"));
    createIndex(QStringLiteral("KSG_MONEY_IDX1"), QStringLiteral("KSG_MONEY"), QStringLiteral("INDEF, LPU"));
    createTable(QStringLiteral("MKB_LIST"),
                QStringLiteral("ID INTEGER NOT NULL, MKB VARCHAR(20) NOT NULL, "
                               "CONSTRAINT PK_MKB_LIST PRIMARY KEY (ID, MKB)"));
}

void DataModuleStartup::createLookupIndexes()
{
    createIndex(QStringLiteral("PACIENT_IDX2"), QStringLiteral("PACIENT"), QStringLiteral("LPU, ACCOUNT, AC_DATE, INDEF"));
    createIndex(QStringLiteral("KKN2020_001"), QStringLiteral("KOEF_KSG"), QStringLiteral("ID_INDEF, N_KSG"));
    createIndex(QStringLiteral("KKN2020_002"), QStringLiteral("SPR_MKB_ISKL"), QStringLiteral("MKB_OT, MKB_DO"));
    createIndex(QStringLiteral("KKN2020_003"), QStringLiteral("PACMOV_KSG"), QStringLiteral("INDEF, ID_PACMOV, N_KSG"),
                true);
    createIndex(QStringLiteral("PACIENT_IDX3"), QStringLiteral("PACIENT"), QStringLiteral("INDEF"));
    createIndex(QStringLiteral("PACINO_IDX2"), QStringLiteral("PACINO"), QStringLiteral("INDEF"));
    // Look-ups of the case lists, the KSG links and the oncology lists.
    createIndex(QStringLiteral("PACIENT_IDX6"), QStringLiteral("PACIENT"), QStringLiteral("LPU, NIB"));
    createIndex(QStringLiteral("PACMOV_IDX3"), QStringLiteral("PACMOV"), QStringLiteral("MKB_LIST_ID"));
    createIndex(QStringLiteral("PACMOV_KSG_IDX1"), QStringLiteral("PACMOV_KSG"), QStringLiteral("ID_PACMOV"), true);
    createIndex(QStringLiteral("ZNO_PODOZRENIE_IDX1"), QStringLiteral("ZNO_PODOZRENIE"), QStringLiteral("ID_POLY"));
    createIndex(QStringLiteral("ZNO_LECHENIE_IDX1"), QStringLiteral("ZNO_LECHENIE"), QStringLiteral("ID_POLY"));
    createIndex(QStringLiteral("ZNO_LEK_PR_IDX1"), QStringLiteral("ZNO_LEK_PR"), QStringLiteral("ID_POLY"));
    accountKeyUnique();
}

void DataModuleStartup::addCaseKsgColumns()
{
    const QString p = QStringLiteral("PACIENT");
    silentRollback([&] {
        if (s().hasColumn(p, QStringLiteral("MES_FED")))
            return;
        addColumnSql(p, QStringLiteral("MES_FED"), QStringLiteral("VARCHAR(7)"));
        commit();
    });
    const std::pair<const char*, const char*> first[] = {
        {"KSG", "VARCHAR(20) DEFAULT '0'"}, {"KSG2", "VARCHAR(20) DEFAULT '0'"}, {"GERIA", "INTEGER DEFAULT 0"},
        {"REZOBR", "INTEGER"},  {"IMMUNO", "INTEGER"},   {"POST", "INTEGER"},
        {"AMICROB", "INTEGER"}, {"KONS_GER", "INTEGER"}, {"REAB", "INTEGER"},
        {"CRIT_SOP", "INTEGER"}, {"SHRM", "VARCHAR(10)"}, {"IN_DATE", "DATE"},
        {"OUT_KDFACT", "INTEGER"},
    };
    for (const auto& [column, type] : first)
        addColumnSql(p, QString::fromLatin1(column), QString::fromLatin1(type));
    for (const char* column : {"FAM_P", "IM_P", "OT_P"})
        addColumnSql(QStringLiteral("PACINO"), QString::fromLatin1(column), QStringLiteral("VARCHAR(100)"));
    commit();
    withMessage(QStringLiteral("Ошибка: добавить поле \"VMP\" не удалось (PACIENT)"), [&] {
        if (s().hasColumn(p, QStringLiteral("VMP")))
            return;
        addColumnSql(p, QStringLiteral("VMP"), QStringLiteral("VARCHAR(3)"));
        commit();
    });
    addColumnSql(p, QStringLiteral("NPR_DATE"), QStringLiteral("DATE"));
    addColumnSql(p, QStringLiteral("TAL_D"), QStringLiteral("DATE"));
    addColumnSql(p, QStringLiteral("TAL_P"), QStringLiteral("DATE"));
    addColumnSql(p, QStringLiteral("TAL_NUM"), QStringLiteral("VARCHAR(20)"));
    addColumnSql(QStringLiteral("PACMOV"), QStringLiteral("SH"), QStringLiteral("VARCHAR(10)"));
    // The name of a paid service, for the operation editor's picker.
    if (s().hasTable(QStringLiteral("MES_DPL")))
        addColumnSql(QStringLiteral("MES_DPL"), QStringLiteral("NAME"), QStringLiteral("VARCHAR(1000)"));
    commit();
}

void DataModuleStartup::fillEmptyCaseKsg()
{
    const QString p = QStringLiteral("PACIENT");
    silentRollback([&] {
        if (scalar(QStringLiteral("SELECT FIRST 1 1 FROM PACIENT WHERE ACCOUNT IS NULL AND KSG IS NULL")).isNull())
            return;
        exec(QStringLiteral("UPDATE PACIENT SET KSG = '0' WHERE ACCOUNT IS NULL AND KSG IS NULL"));
        commit();
    });
    silentRollback([&] {
        if (!s().hasColumn(p, QStringLiteral("KSG")))
            return;
        // In place: every stored code becomes its text. A retype that
        // stopped half-way is finished from where it stands.
        retypeToText(p, QStringLiteral("KSG"), 20);
        // The default a new database has; a retyped column has none.
        const ColumnInfo* ksg = s().column(p, QStringLiteral("KSG"));
        if (ksg->defaultSource != QLatin1String("DEFAULT '0'")) {
            ddl(QStringLiteral("ALTER TABLE PACIENT ALTER KSG SET DEFAULT '0'"));
            commit();
        }
    });
    // Open cases without a KSG are found through this index at every later
    // start; it is made on the text column, after the retype.
    const ColumnInfo* ksg = s().column(p, QStringLiteral("KSG"));
    if (ksg && ksg->isText())
        createIndex(QStringLiteral("PACIENT_IDX4"), p, QStringLiteral("ACCOUNT, KSG"));
}

void DataModuleStartup::addCaseAndRepresentativeColumns()
{
    const QString p = QStringLiteral("PACIENT");
    if (!s().hasColumn(p, QStringLiteral("PORAKTANT_A"))) {
        addColumnSql(p, QStringLiteral("PORAKTANT_A"), QStringLiteral("SMALLINT DEFAULT 0"));
        commit();
    }
    createIndex(QStringLiteral("PACIENT_IDX5"), p, QStringLiteral("ACCOUNT, PORAKTANT_A"));
    // The cases the result and outcome fill-in of every start looks for
    // (REZOBR comes with addCaseKsgColumns).
    if (s().hasColumn(p, QStringLiteral("REZOBR")) && s().hasColumn(p, QStringLiteral("ISHOD"))) {
        createExpressionIndex(case_indexes::ResultDueIndex, p, case_indexes::ResultDue);
        createExpressionIndex(case_indexes::OutcomeDueIndex, p, case_indexes::OutcomeDue);
    }
    silentRollback([&] {
        if (scalar(QStringLiteral("SELECT FIRST 1 1 FROM PACIENT WHERE ACCOUNT IS NULL AND PORAKTANT_A IS NULL"))
                .isNull())
            return;
        exec(QStringLiteral("UPDATE PACIENT SET PORAKTANT_A = 0 WHERE ACCOUNT IS NULL AND PORAKTANT_A IS NULL"));
        commit();
    });
    addColumnSql(p, QStringLiteral("KANAK"), QStringLiteral("SMALLINT DEFAULT 0"));
    addColumnSql(p, QStringLiteral("BIRTHWEIGHT"), QStringLiteral("INTEGER DEFAULT 0"));
    addColumnSql(p, QStringLiteral("FORM_POM"), QStringLiteral("SMALLINT"));
    const std::pair<const char*, const char*> pacino[] = {
        {"W_P", "SMALLINT"},       {"DR_P", "DATE"},          {"MR", "VARCHAR(100)"},   {"SNILS", "VARCHAR(14)"},
        {"OKATOG", "VARCHAR(11)"}, {"OKATOP", "VARCHAR(11)"}, {"VIDPOM", "SMALLINT"}, {"VPOLIS", "SMALLINT"},
    };
    for (const auto& [column, type] : pacino)
        addColumnSql(QStringLiteral("PACINO"), QString::fromLatin1(column), QString::fromLatin1(type));
    commit();
}

void DataModuleStartup::keyMovementsByPk()
{
    const QString t = QStringLiteral("PACMOV");
    const ColumnInfo* pkColumn = s().column(t, QStringLiteral("PK"));
    const IndexInfo* key = s().primaryKey(t);
    const bool keyInPlace = key && key->constraintName == QLatin1String("PK_PACMOV");
    // Done when the column is there, filled, and the key stands on it; a
    // start interrupted half-way goes on from where it stopped.
    if (pkColumn && pkColumn->notNull && keyInPlace)
        return;
    if (!s().hasGenerator(QStringLiteral("GEN_PACMOV_PK")))
        createGenerator(QStringLiteral("GEN_PACMOV_PK"), 0);
    if (!pkColumn) {
        addColumnSql(t, QStringLiteral("PK"), QStringLiteral("INTEGER"));
        commit();
    }
    // Movements stored before get their numbers first: a key column may hold
    // no empty value.
    exec(QStringLiteral("UPDATE PACMOV SET PK = GEN_ID(GEN_PACMOV_PK, 1) WHERE PK IS NULL"));
    commit();
    // The key changes in one transaction: dropped, the column marked
    // NOT NULL, the new key added.
    if (const IndexInfo* old = s().primaryKey(t))
        ddl(QStringLiteral("ALTER TABLE PACMOV DROP CONSTRAINT %1").arg(old->constraintName));
    if (!s().column(t, QStringLiteral("PK"))->notNull)
        ddl(QStringLiteral("ALTER TABLE PACMOV ALTER PK SET NOT NULL"));
    ddl(QStringLiteral("ALTER TABLE PACMOV ADD CONSTRAINT PK_PACMOV PRIMARY KEY (INDEF, LPU, PROF, DATE_IN, PK)"));
    commit();
}

} // namespace taven
