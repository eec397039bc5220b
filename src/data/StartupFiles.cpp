// The steps of the start that take in what stands beside the program (the
// reference files, the SQL script folders, the report folders), a few later
// seeds and columns, and the one-time steps of section [Up].

#include "data/Startup.h"

#include "data/DM.h"
#include "data/DataError.h"
#include "data/Dataset.h"
#include "data/StartupParts.h"
#include "platform/ProgramState.h"
#include "platform/SettingsIni.h"

#include <QDate>
#include <QDir>

namespace taven {

using startup::latin;

namespace {

// The name addThirdCompany gives to company 3 when the COMPANY table has no row with that key.
const QString kCompany3Name = QStringLiteral("СТРАХОВАЯ МЕДИЦИНСКАЯ ОРГАНИЗАЦИЯ 3");

// The one-time steps that make database objects, with what they make: a
// flag that says done while the database lacks them runs its step again.
struct ColumnWidth {
    const char* table;
    const char* column;
    int length;
};
// Each row gives the least text length step up40 widens a column to; oneTimeStepDue checks the
// same rows, so PACIENT.SUR_NAME found at 50 characters (under 60) makes up40 due again even when
// its flag reads done.
constexpr ColumnWidth kPersonColumnWidths[] = {
    {"PACIENT", "SUR_NAME", 60}, {"PACIENT", "FIRST_NAME", 40}, {"PACIENT", "LAST_NAME", 40},
    {"PACIENT", "SERIA", 15},    {"PACIENT", "NUMBER", 15},     {"PACIENT", "RAION", 150},
    {"PACIENT", "PLACE", 150},   {"PACIENT", "STREET", 150},    {"PACINO", "WORKPL", 150},
    {"LPU_ALL", "SHORTNAME", 80},
};
// The widths of step up44, checked and applied the same way as the table of up40.
constexpr ColumnWidth kOutOfRegionInsurerWidths[] = {{"PACINO", "COMPANY", 100}};
// The widths of step up46, checked and applied the same way.
constexpr ColumnWidth kNameListWidths[] = {{"FIRSTN", "FIRSTNAME", 40}, {"LASTN", "LASTNAME", 40}};
// The widths of step up47; both MES code columns need at least 7 characters.
constexpr ColumnWidth kMesCodeWidths[] = {{"PACIENT", "OUT_MES", 7}, {"PACMOV", "MESL", 7}};

// A column to add through addColumnOfKind: the kind and the length go to it as they stand, and the
// length is set only in the rows of kind 1 below.
struct KindColumn {
    int kind;
    const char* table;
    int length;
    const char* column;
};
// The eleven columns step up41 adds; oneTimeStepDue counts up41 as in place only when every one of
// them exists.
constexpr KindColumn kRegistryColumns[] = {
    {2, "PACINO", 0, "TERR_REG"},  {2, "PACINO", 0, "STATUS_P"},   {3, "PACINO", 0, "P_BEGIN"},
    {3, "PACINO", 0, "P_END"},     {1, "PACINO", 3, "GRAJD"},      {1, "PACINO", 4, "OS_SL"},
    {1, "PACINO", 15, "OGRN_SMO"}, {2, "PACIENT", 0, "KOD_PLACE"}, {2, "PACIENT", 0, "KOD_STREET"},
    {1, "PACIENT", 5, "KORP"},     {1, "PACMOV", 9, "KOD_SPEC"},
};
// The two columns step up45 adds, checked in the same all-or-nothing way.
constexpr KindColumn kTransferColumns[] = {{3, "PACIENT", 0, "DATE_TR"}, {2, "PACIENT", 0, "VID_TR"}};

} // namespace

// ---- steps 30 to 41: reference files, scripts, seeds, one-time steps ---------------------------

void DataModuleStartup::importFirstReferenceFiles()
{
    // The step number tells the hook which set of reference files to take in; with no hook set,
    // step 30 does nothing.
    if (hooks.importReferenceFiles)
        hooks.importReferenceFiles(30);
}

void DataModuleStartup::addThirdCompany()
{
    // Any failure inside rolls back and shows this text, and the start goes on to the next step.
    withMessage(QStringLiteral("Обновление  company не было произведено."), [&] {
        // The check by key makes the insert happen once; every later start finds the row and
        // writes nothing.
        if (scalar(QStringLiteral("SELECT COUNT(*) FROM COMPANY WHERE COMPANY_ID = 3")).toInt() > 0)
            return;
        // Positional values with no column list, so the order id, name must match the column order
        // of COMPANY.
        exec(QStringLiteral("INSERT INTO COMPANY VALUES (?, ?)"), {3, kCompany3Name});
        commit();
    });
}

void DataModuleStartup::runSqlFolders()
{
    if (hooks.runSqlFolders)
        hooks.runSqlFolders();
}

void DataModuleStartup::seedMoreOrganisations()
{
    // The codes of step 33 are tried in their listed order, each with rang 3 and TYPE1 1;
    // silentIgnore lets one failing code pass without stopping the rest.
    for (const QString& code : seedOrganisations(33))
        silentIgnore([&] { seedOrganisation(code, 3, 1, true); });
}

void DataModuleStartup::readDuplicateCheckMode()
{
    // The kv.ini value is stored in the program state cut to a 16-bit integer.
    state().DuplicateCheckMode = std::int16_t(m_settings.read(kv::CardPovtor));
}

void DataModuleStartup::createReportFolders()
{
    // Without the hook only the temp folder under the program folder is made; mkpath also makes
    // missing parents and succeeds when the folder already exists.
    if (hooks.prepareReportFolders)
        hooks.prepareReportFolders();
    else
        QDir(m_programDir).mkpath(QStringLiteral("temp"));
}

void DataModuleStartup::importSecondReferenceFiles()
{
    if (hooks.importReferenceFiles)
        hooks.importReferenceFiles(36);
}

void DataModuleStartup::addBankKppColumn()
{
    // The snapshot answers the check, so a database that has the column passes without sending a
    // statement.
    if (s().hasColumn(QStringLiteral("RECVIZ"), QStringLiteral("KPP")))
        return;
    addColumnSql(QStringLiteral("RECVIZ"), QStringLiteral("KPP"), QStringLiteral("VARCHAR(15)"));
    commit();
}

void DataModuleStartup::addAccountCommentColumn()
{
    // Whatever the flag says: an older database beside a newer kv.ini lacks
    // the column all the same.
    if (s().hasColumn(QStringLiteral("ACCOUNT"), QStringLiteral("COMM1")))
        return;
    addColumnSql(QStringLiteral("ACCOUNT"), QStringLiteral("COMM1"), QStringLiteral("VARCHAR(64)"));
    commit();
    // The flag is cleared only on the path that added the column; when the column is already there
    // the flag is left as it reads.
    setUpFlag("up13", false);
}

void DataModuleStartup::createMesUpdateTable()
{
    // The table keeps its key UPMES_ID; the seed row below is looked up by that key whether the
    // table was just made or was already there.
    createTable(QStringLiteral("UPMES"),
                QStringLiteral("UPMES_ID INTEGER NOT NULL, DATE_UP DATE, DATE_REAL DATE, PRIMARY KEY (UPMES_ID)"));
    // The row by its key, whether the table is new or not.
    if (!scalar(QStringLiteral("SELECT 1 FROM UPMES WHERE UPMES_ID = 1")).isNull())
        return;
    // An existing row 1 keeps its own dates; only a missing row gets these two fixed ones.
    exec(QStringLiteral("INSERT INTO UPMES (UPMES_ID, DATE_UP, DATE_REAL) VALUES (?, ?, ?)"),
         {1, QDate(2005, 8, 1), QDate(2005, 11, 8)});
    commit();
}

void DataModuleStartup::runOneTimeSteps()
{
    // The flags are taken in this fixed order; steps behind oneTimeStepDue also run when their
    // objects are missing, while those behind upFlag run only while their flag reads true.
    if (oneTimeStepDue("up15"))
        rekeyBankDetails();
    // upTemplates checks its flag itself, so it is called without a guard.
    upTemplates("up16");
    if (upFlag("up17"))
        markOrganisation104();
    if (oneTimeStepDue("up20"))
        widenInsurerAndCreateSmoIno();
    if (oneTimeStepDue("up21"))
        addCaseRefusalColumn();
    upTemplates("up22");
    if (oneTimeStepDue("up23"))
        widenLicense();
    if (upFlag("up24"))
        revalidateEffect6Cases();
    if (oneTimeStepDue("up26"))
        addCaseMarkColumn();
    upTemplates("up27");
    upTemplates("up29");
    if (oneTimeStepDue("up40"))
        widenPersonColumnsAfterBackup();
    if (oneTimeStepDue("up41"))
        addRegistryColumns();
    upTemplates("up42");
    if (upFlag("up43"))
        revalidateInsurer3Cases();
    if (oneTimeStepDue("up44"))
        widenOutOfRegionInsurer();
    if (oneTimeStepDue("up45"))
        addCaseTransferColumns();
    if (oneTimeStepDue("up46"))
        widenNameLists();
    if (oneTimeStepDue("up47"))
        widenMesCodes();
    if (upFlag("up48"))
        nameCategoryLevels();
    upTemplates("up49");
    // No work runs under up50; the flag is only cleared.
    if (upFlag("up50"))
        setUpFlag("up50", false);
}

void DataModuleStartup::importLastReferenceFiles()
{
    if (hooks.importReferenceFiles)
        hooks.importReferenceFiles(41);
}

// ---- the one-time steps ----------------------------------------------------------------------

// A one-time step that makes database objects runs while its flag reads
// true, and also when the flag says done but the database lacks what the
// step makes (a restored backup or a copied file beside a newer kv.ini).
bool DataModuleStartup::oneTimeStepDue(const char* flag)
{
    // A flag that reads true is always due, with no look at the structure.
    if (upFlag(flag))
        return true;
    // Example: RECVIZ.NAME as VARCHAR(60) checked against 80 gives false, so up15 is due; a
    // nullable column fails whenever notNull is asked, whatever its length.
    auto wide = [&](const char* table, const char* column, int length, bool notNull = false) {
        // A column that is not there has nothing to widen.
        const ColumnInfo* c = s().column(latin(table), latin(column));
        return !c || !c->isText() || (c->charLength >= length && (!notNull || c->notNull));
    };
    // True only when every row of the table meets its width; the first narrow column ends the
    // loop.
    auto allWide = [&](const auto& list) {
        for (const ColumnWidth& w : list)
            if (!wide(w.table, w.column, w.length))
                return false;
        return true;
    };
    // True only when every listed column exists in the snapshot.
    auto allThere = [&](const auto& list) {
        for (const KindColumn& c : list)
            if (!s().hasColumn(latin(c.table), latin(c.column)))
                return false;
        return true;
    };
    const QByteArray f(flag);
    // A flag with no branch below keeps inPlace true, so it is due only while it reads true.
    bool inPlace = true;
    if (f == "up15") {
        const IndexInfo* pk = s().primaryKey(QStringLiteral("RECVIZ"));
        // Without a NAME column the key counts as right; otherwise only the constraint's name is
        // compared here, not its columns.
        const bool keyRight = !s().hasColumn(QStringLiteral("RECVIZ"), QStringLiteral("NAME")) ||
                              (pk && pk->constraintName == QLatin1String("RECVIZPRIMARYKEY1"));
        inPlace = keyRight && wide("RECVIZ", "NAME", 80, true) && wide("COMPANY", "COMPANY_NAME", 80, true);
    } else if (f == "up20") {
        inPlace = wide("PACINO", "COMPANY", 50) && s().hasTable(QStringLiteral("SMO_INO"));
    } else if (f == "up21") {
        inPlace = s().hasColumn(QStringLiteral("PACIENT"), QStringLiteral("OTKAZ")) &&
                  s().hasTable(QStringLiteral("SPR_OTKAZ"));
    } else if (f == "up23") {
        inPlace = wide("RECVIZ", "LICENSE", 32);
    } else if (f == "up26") {
        inPlace = s().hasColumn(QStringLiteral("PACIENT"), QStringLiteral("PR_M"));
    } else if (f == "up40") {
        inPlace = allWide(kPersonColumnWidths);
    } else if (f == "up41") {
        inPlace = allThere(kRegistryColumns);
    } else if (f == "up44") {
        inPlace = allWide(kOutOfRegionInsurerWidths);
    } else if (f == "up45") {
        inPlace = allThere(kTransferColumns);
    } else if (f == "up46") {
        inPlace = allWide(kNameListWidths);
    } else if (f == "up47") {
        inPlace = allWide(kMesCodeWidths);
    }
    // Due when anything the step makes is missing or too narrow.
    return !inPlace;
}

void DataModuleStartup::upTemplates(const char* flag)
{
    // With no hook set the flag stays true, so a later start that has the hook still rewrites the
    // templates.
    if (!upFlag(flag) || !hooks.rewriteTemplates)
        return;
    hooks.rewriteTemplates(QString::fromLatin1(flag));
    setUpFlag(flag, false);
}

void DataModuleStartup::rekeyBankDetails()
{
    try {
        const QString r = QStringLiteral("RECVIZ");
        const ColumnInfo* name = s().column(r, QStringLiteral("NAME"));
        // A missing NAME column counts as a failure: the catch below keeps up15 set and shows its
        // message.
        if (!name)
            throw DataError(QStringLiteral("RECVIZ.NAME"));
        const IndexInfo* pk = s().primaryKey(r);
        const QStringList keyColumns{QStringLiteral("LPU"), QStringLiteral("TIPE"), QStringLiteral("NAME")};
        // The key counts as right only with the expected name and exactly the columns LPU, TIPE,
        // NAME in that order.
        const bool keyRight = pk && pk->constraintName == QLatin1String("RECVIZPRIMARYKEY1") &&
                              pk->segments == keyColumns;
        const bool widen = name->charLength < 80;
        // Any one of the three gaps rebuilds the key; a database with none of them goes straight
        // to the COMPANY widening.
        if (widen || !name->notNull || !keyRight) {
            // One transaction: the key off, the column widened in place and
            // marked NOT NULL, the key on again.
            if (pk)
                ddl(QStringLiteral("ALTER TABLE RECVIZ DROP CONSTRAINT %1").arg(pk->constraintName));
            if (widen)
                ddl(QStringLiteral("ALTER TABLE RECVIZ ALTER NAME TYPE VARCHAR(80)"));
            if (!name->notNull)
                ddl(QStringLiteral("ALTER TABLE RECVIZ ALTER NAME SET NOT NULL"));
            // The key always comes back under this name, which is the name oneTimeStepDue looks
            // for.
            ddl(QStringLiteral("ALTER TABLE RECVIZ ADD CONSTRAINT RECVIZPRIMARYKEY1 PRIMARY KEY (LPU, TIPE, NAME)"));
            commit();
            // The dataset is closed, if the data module has one, after its table changed under it.
            if (Dataset* rekviz = dataset("rekviz"))
                rekviz->close();
        }
        // Runs on every pass of up15, whether or not the key was rebuilt.
        widenText(QStringLiteral("COMPANY"), QStringLiteral("COMPANY_NAME"), 80, true);
        setUpFlag("up15", false);
    } catch (const std::exception&) {
        // Undoes what part of the key rebuild had run before the failure.
        rollback();
        // The snapshot may no longer match the database after a partial change, so it is read
        // afresh at the next check.
        m_schema.invalidate();
        // The flag stays true so the next start tries the step again.
        setUpFlag("up15", true);
        message(QStringLiteral("Обновление не произведено2"));
    }
}

void DataModuleStartup::markOrganisation104()
{
    // Runs at each start while up17 reads true; the update has the same effect each time it runs.
    exec(QStringLiteral("UPDATE LPU_ALL SET TYPE1 = 1 WHERE LPU = ?"), {QStringLiteral("104")});
    commit();
    setUpFlag("up17", false);
}

void DataModuleStartup::widenInsurerAndCreateSmoIno()
{
    try {
        // The width is checked on its own; a column already 50 characters or wider stays as it is.
        widenText(QStringLiteral("PACINO"), QStringLiteral("COMPANY"), 50);
        // As a new database has it, with the two columns the reference file brings.
        createTable(QStringLiteral("SMO_INO"),
                    QStringLiteral("COD INTEGER, NAME VARCHAR(100) CHARACTER SET WIN1251 COLLATE WIN1251, "
                                   "OKATO VARCHAR(10) CHARACTER SET WIN1251 COLLATE WIN1251, "
                                   "OGRN VARCHAR(20) CHARACTER SET WIN1251 COLLATE WIN1251"));
        setUpFlag("up20", false);
    } catch (const std::exception&) {
        rollback();
        m_schema.invalidate();
        setUpFlag("up20", true);
        message(QStringLiteral("Обновление не произведено1"));
    }
}

void DataModuleStartup::addCaseRefusalColumn()
{
    // A failure adding OTKAZ rolls back without a message, and the table part below is tried all
    // the same.
    silentRollback([&] {
        if (s().hasColumn(QStringLiteral("PACIENT"), QStringLiteral("OTKAZ")))
            return;
        addColumnSql(QStringLiteral("PACIENT"), QStringLiteral("OTKAZ"), QStringLiteral("INTEGER"));
        commit();
    });
    try {
        createTable(QStringLiteral("SPR_OTKAZ"),
                    QStringLiteral("OTKAZ_ID INTEGER NOT NULL, OTKAZ_NAME VARCHAR(32) CHARACTER SET WIN1251 "
                                   "COLLATE WIN1251, PRIMARY KEY (OTKAZ_ID)"));
        const char* names[] = {"НЕТ МЕСТ", "ОТКАЗ", "АМБ. БОЛЬНОЙ", "НЕПРОФИЛЬНЫЙ", "КОНСУЛЬТАЦИЯ", "ПРОЧЕЕ"};
        // Ids 1 to 6 take names[id - 1], so id 3 gets the third name; an id already present is
        // skipped, which fills in a partly seeded table without rewriting existing names.
        for (int id = 1; id <= 6; ++id) {
            if (!scalar(QStringLiteral("SELECT 1 FROM SPR_OTKAZ WHERE OTKAZ_ID = ?"), {id}).isNull())
                continue;
            exec(QStringLiteral("INSERT INTO SPR_OTKAZ (OTKAZ_ID, OTKAZ_NAME) VALUES (?, ?)"),
                 {id, QString::fromUtf8(names[id - 1])});
        }
        commit();
        setUpFlag("up21", false);
    } catch (const std::exception&) {
        rollback();
        m_schema.invalidate();
        setUpFlag("up21", true);
        message(QStringLiteral("Обновление 21 не произведено"));
    }
}

void DataModuleStartup::widenLicense()
{
    try {
        const ColumnInfo* license = s().column(QStringLiteral("RECVIZ"), QStringLiteral("LICENSE"));
        if (!license)
            throw DataError(QStringLiteral("RECVIZ.LICENSE"));
        // Only a column under 32 characters is widened; a wider one just clears the flag.
        if (license->charLength < 32) {
            widenText(QStringLiteral("RECVIZ"), QStringLiteral("LICENSE"), 32);
            if (Dataset* rekviz = dataset("rekviz"))
                rekviz->close();
        }
        setUpFlag("up23", false);
    } catch (const std::exception&) {
        rollback();
        m_schema.invalidate();
        setUpFlag("up23", true);
        message(QStringLiteral("Обновление не произведено 23"));
    }
}

void DataModuleStartup::revalidate(const QString& condition, const QVariantList& values, const char* flag,
                                   const QString& failure)
{
    // Without the validation routine the step waits for a later start.
    if (!hooks.validateBatchCase)
        return;
    // The batch datasets walk the cases; their movements and out-of-region
    // row follow the current case for the validation.
    Dataset& cases = m_dm.sets.tmpqpacient;
    Dataset* details[] = {&m_dm.sets.tmpqpacmov, &m_dm.sets.tmpqpacino};
    // The batch dataset's own statement is kept and put back once the walk ends.
    const QString statement = cases.sql();
    try {
        cases.close();
        // The condition is joined after the fixed filter; its parameters are named p0, p1, … by
        // their index in values.
        cases.setSql(QStringLiteral("select * from PACIENT where ACCOUNT is null and DIRECT = 0 and ") + condition);
        for (int i = 0; i < values.size(); ++i)
            cases.setParam(QStringLiteral("p%1").arg(i), values[i]);
        cases.open();
        // A database without such cases (a new one) has nothing to wait for.
        if (!cases.isEmpty())
            message(QStringLiteral("Будет произведено обновление базы.Возможно это займет несколько минут"),
                    MessageKind::Information);
        // The detail datasets are opened after the cases so that they follow the current case.
        for (Dataset* d : details)
            d->open();
        // The progress counts one step per selected case.
        m_dm.dialogs().progressStart(cases.recordCount(), QStringLiteral("Проверка случаев"));
        // The isEmpty test keeps the loop from stepping when the selection has no rows.
        for (cases.first(); !cases.isEmpty() && !cases.eof(); cases.next()) {
            // The hook validates whatever case the batch datasets stand on now.
            const int code = hooks.validateBatchCase();
            // Only cases with DIRECT 0 are selected: a case that passes gets 0 back, one that
            // fails gets its nonzero code, and each is found by INDEF and LPU.
            exec(QStringLiteral("UPDATE PACIENT SET DIRECT = ? WHERE INDEF = ? AND LPU = ?"),
                 {code, cases.value(QStringLiteral("INDEF")), cases.value(QStringLiteral("LPU"))});
            m_dm.dialogs().progressStep();
        }
        // All the updates of the walk go in one commit.
        commit();
    } catch (const std::exception&) {
        // A failure shows the step's own text; the cleanup below runs on both paths.
        message(failure);
    }
    m_dm.dialogs().progressFinish();
    m_progressShown = false;
    // The start's own upgrade progress replaces the one this walk used.
    resumeUpgradeProgress();
    for (Dataset* d : details)
        d->close();
    cases.close();
    cases.setSql(statement);
    // The flag is cleared on both paths.
    setUpFlag(flag, false);
}

void DataModuleStartup::revalidateEffect6Cases()
{
    // Only unbilled cases with EFFECT 6 and an OUT_DATE on or after the given date are checked
    // again.
    revalidate(QStringLiteral("OUT_DATE >= :p0 and EFFECT = 6"), {QDate(2007, 10, 1)}, "up24",
               QStringLiteral("Ошибка обновления базы 24"));
}

void DataModuleStartup::revalidateInsurer3Cases()
{
    // The same walk over unbilled cases with insurer code 3 from the given date on.
    revalidate(QStringLiteral("OUT_DATE >= :p0 and INSUR_C = 3"), {QDate(2009, 12, 1)}, "up43",
               QStringLiteral("Ошибка обновления базы 43"));
}

void DataModuleStartup::addCaseMarkColumn()
{
    if (s().hasColumn(QStringLiteral("PACIENT"), QStringLiteral("PR_M")))
        return;
    try {
        addColumnSql(QStringLiteral("PACIENT"), QStringLiteral("PR_M"), QStringLiteral("INTEGER"));
        commit();
        setUpFlag("up26", false);
    } catch (const std::exception&) {
        rollback();
        m_schema.invalidate();
        setUpFlag("up26", true);
        message(QStringLiteral("Обновление не произведено 26"));
    }
}

void DataModuleStartup::widenPersonColumnsAfterBackup()
{
    // A real backup first; without one the columns are not touched.
    const QString backup = QDir(m_programDir).filePath(QStringLiteral("kv1.bak"));
    // With no backup service the step counts as failed, with this text as the reason.
    const QString failure = hooks.backupDatabase ? hooks.backupDatabase(backup)
                                                 : QStringLiteral("резервное копирование недоступно");
    // Without a copy nothing is widened and up40 stays set, so a later start tries the backup
    // again.
    if (!failure.isEmpty()) {
        message(QStringLiteral("Не удалось сделать резервную копию базы данных (%1), обновление отложено: %2")
                    .arg(backup, failure));
        return;
    }
    // The widths are applied one column at a time, in the order of the table.
    for (const ColumnWidth& w : kPersonColumnWidths)
        widenColumnTo(latin(w.table), latin(w.column), w.length);
    setUpFlag("up40", false);
}

void DataModuleStartup::addRegistryColumns()
{
    // The columns are added in the order of the table, each with its kind and length.
    for (const KindColumn& c : kRegistryColumns)
        addColumnOfKind(c.kind, latin(c.table), c.length, latin(c.column));
    setUpFlag("up41", false);
}

void DataModuleStartup::widenOutOfRegionInsurer()
{
    for (const ColumnWidth& w : kOutOfRegionInsurerWidths)
        widenColumnTo(latin(w.table), latin(w.column), w.length);
    setUpFlag("up44", false);
}

void DataModuleStartup::addCaseTransferColumns()
{
    for (const KindColumn& c : kTransferColumns)
        addColumnOfKind(c.kind, latin(c.table), c.length, latin(c.column));
    setUpFlag("up45", false);
}

void DataModuleStartup::widenNameLists()
{
    for (const ColumnWidth& w : kNameListWidths)
        widenColumnTo(latin(w.table), latin(w.column), w.length);
    setUpFlag("up46", false);
}

void DataModuleStartup::widenMesCodes()
{
    for (const ColumnWidth& w : kMesCodeWidths)
        widenColumnTo(latin(w.table), latin(w.column), w.length);
    setUpFlag("up47", false);
}

void DataModuleStartup::nameCategoryLevels()
{
    // KAT 1 to 3 take the name "<n> уровень"; for KAT 2 that is "2 уровень".
    for (int kat = 1; kat <= 3; ++kat)
        exec(QStringLiteral("UPDATE KKAT SET NAME = ? WHERE KAT = ?"), {QStringLiteral("%1 уровень").arg(kat), kat});
    commit();
    setUpFlag("up48", false);
}

} // namespace taven
