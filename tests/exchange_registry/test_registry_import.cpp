// A registry pair imported into the database: the fixture account exported
// and imported into a database holding only its reference rows, imported
// twice, with a broken case, with a person missing, and over stored cases.

#include "exchange_registry/RegistryFixtureScript.h"
#include "support/TestDatabase.h"

#include "data/DM.h"
#include "exchange/registry/AccountXmlExport.h"
#include "exchange/registry/RegistryImport.h"
#include "exchange/registry/RegistryStayWriter.h"
#include "exchange/registry/RegistryDataModule.h"
#include "exchange/registry/RegistryValues.h"
#include "exchange_xml/XmlTestSupport.h"
#include "platform/ScriptedUserDialogs.h"

#include <QDir>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace taven;
using namespace taven::xmltest;

namespace {

const QString kRegion = QStringLiteral("63");
const QString kDataName = QStringLiteral("CM630123S63009_24121.xml");
const QString kPersonsName = QStringLiteral("LCM630123S63009_24121.xml");

// The fixture account written as its pair into the folder.
void exportFixturePair(const QString& folder)
{
    test::TempDatabase source;
    ASSERT_TRUE(source.isValid()) << source.error().toStdString();
    regtest::loadFixture(source);
    SqlRegistryExportSource reads(source.db());
    AccountXmlExport exporter(reads, kRegion, {QStringLiteral("123")});
    const AccountXmlOutcome out = exporter.WriteAccountXml(regtest::fixtureAccount(), folder);
    ASSERT_TRUE(out.ok) << out.message.toStdString();
}

// A file of the pair as text, changed and written back.
void editFile(const QString& path, const std::function<void(QString&)>& change)
{
    QString text = decodeText(fileBytes(path), CodePage::Windows1251);
    const QString before = text;
    change(text);
    ASSERT_NE(text, before) << "the edit changed nothing in " << path.toStdString();
    writeBytes(path, encodeText(text, CodePage::Windows1251));
}

// What the database holds of the cases, one entry per value, keyed by the
// case-history number and the admission date (never by generated keys).
QMap<QString, QString> snapshot(test::TempDatabase& db)
{
    QMap<QString, QString> out;
    auto text = [](const QVariant& v) {
        if (v.isNull())
            return QStringLiteral("<null>");
        if (v.metaType().id() == QMetaType::QDate)
            return v.toDate().toString(Qt::ISODate);
        return v.toString().trimmed();
    };
    auto take = [&](const QString& prefix, const QString& sql, const QStringList& columns, int keyColumns,
                    const QVariantList& values = {}) {
        for (const QVariantList& row : db.rows(sql, values)) {
            QStringList key;
            for (int k = 0; k < keyColumns; ++k)
                key << text(row[k]);
            for (int c = keyColumns; c < columns.size(); ++c)
                out.insert(prefix + QLatin1Char(' ') + key.join(QLatin1Char(' ')) + QLatin1Char(' ') + columns[c],
                           text(row[c]));
        }
    };
    const QStringList caseColumns = {
        "NIB",      "LPU",       "SUR_NAME",  "FIRST_NAME", "LAST_NAME",   "DOCTYPE", "SERIA",    "NUMBER",
        "COMPANY",  "SEX",       "BDATE",     "PASPORTTYPE", "PSERIA",     "PNUMBER", "FORM_POM", "LPU_DIRECT",
        "NPR_DATE", "DIRECT_ID", "INSUR_C",   "NOVOR",      "BIRTHWEIGHT", "REZOBR",  "ISHOD",    "EFFECT",
        "RESULT",   "KONTING",   "PAYTYPE_ID", "ANONYM_ID", "PRIZ_ZNO",    "ACCOUNT"};
    take(QStringLiteral("PACIENT"), QStringLiteral("select %1 from PACIENT").arg(caseColumns.join(u',')), caseColumns, 1);
    const QStringList inoColumns = {"NIB",    "FIO",   "VPOLIS", "STATUS_P", "W_P",      "DR_P",    "MR",
                                    "SNILS",  "OKATOG", "COMPANY", "OGRN_SMO", "TERR", "VIDPOM"};
    QStringList inoSelect;
    for (const QString& c : inoColumns)
        inoSelect << (c == QLatin1String("NIB") ? QStringLiteral("P.NIB") : QStringLiteral("I.") + c);
    take(QStringLiteral("PACINO"),
         QStringLiteral("select %1 from PACINO I join PACIENT P on P.LPU = I.LPU and P.INDEF = I.INDEF")
             .arg(inoSelect.join(u',')),
         inoColumns, 1);

    const QStringList movColumns = {"NIB",    "DATE_IN", "DATE_OUT", "PROF",   "MESL",  "MKB",     "KDFACT",
                                    "DR_CODE", "PRVS",   "PROFIL",   "OTDELENIE", "VID_HMP", "METOD_HMP", "C_ZAB",
                                    "DS_ONK", "SH"};
    QStringList movSelect;
    for (const QString& c : movColumns)
        movSelect << (c == QLatin1String("NIB") ? QStringLiteral("P.NIB") : QStringLiteral("M.") + c);
    const QString movFrom = QStringLiteral(" from PACMOV M join PACIENT P on P.INDEF = M.INDEF");
    take(QStringLiteral("PACMOV"), QStringLiteral("select ") + movSelect.join(u',') + movFrom, movColumns, 2);

    // The lists of each movement, each as one sorted text.
    for (const QVariantList& m :
         db.rows(QStringLiteral("select P.NIB, M.DATE_IN, M.MKB_LIST_ID, M.OPER_LIST_ID, M.ONK_SL_LIST") + movFrom)) {
        const QString key = text(m[0]) + QLatin1Char(' ') + text(m[1]);
        auto list = [&](const QString& name, const QString& sql, const QVariant& listKey) {
            QStringList items;
            if (!listKey.isNull())
                for (const QVariantList& row : db.rows(sql, {listKey})) {
                    QStringList cells;
                    for (const QVariant& v : row)
                        cells << text(v);
                    items << cells.join(u'|');
                }
            items.sort();
            out.insert(QStringLiteral("LIST ") + key + QLatin1Char(' ') + name, items.join(QStringLiteral("; ")));
        };
        list(QStringLiteral("MKB_LIST"), QStringLiteral("select MKB from MKB_LIST where ID = ?"), m[2]);
        list(QStringLiteral("OPERLIST"),
             QStringLiteral("select NOMK_ID, DATA_OPER, PRVS, NPP_OPER from OPERLIST where ID = ?"), m[3]);
        const QVariant onk = m[4];
        const QVariant onkText = onk.isNull() ? QVariant() : QVariant(onk.toString());
        list(QStringLiteral("ONK_SL"),
             QStringLiteral("select DS1_T, STAD, ONK_T, ONK_N, ONK_M, MTSTZ, SOD from ONK_SL where ID = ?"), onk);
        list(QStringLiteral("DIAG_CODE_MOV"),
             QStringLiteral("select ID_IGH, STATUS, DIAG_DATE from DIAG_CODE_MOV where ID_POLY = ?"), onkText);
        list(QStringLiteral("DIAG_RSLT_MOV"),
             QStringLiteral("select ID_R_M, STATUS, DIAG_DATE from DIAG_RSLT_MOV where ID_POLY = ?"), onkText);
        list(QStringLiteral("CONS_MOV"), QStringLiteral("select ID_CONS, DATA_CONS from CONS_MOV where ID_POLY = ?"),
             onkText);
        list(QStringLiteral("ZNO_LECHENIE"),
             QStringLiteral("select ID, TIP_USL, LEK_TIP_L, LEK_TIP_V, PPTR, K_FR, WEI, HEI, BSA from ZNO_LECHENIE "
                            "where ID_POLY = ?"),
             onk);
        list(QStringLiteral("ZNO_LEK_PR"),
             QStringLiteral("select DATE_INJ, REGNUM, CODE_SH from ZNO_LEK_PR where ID_POLY = ?"), onk);
    }
    return out;
}

// "key: before -> after" for every value that differs.
QStringList differences(const QMap<QString, QString>& before, const QMap<QString, QString>& after)
{
    QStringList out;
    QStringList keys = before.keys() + after.keys();
    keys.removeDuplicates();
    keys.sort();
    for (const QString& k : keys) {
        const QString b = before.value(k, QStringLiteral("<none>"));
        const QString a = after.value(k, QStringLiteral("<none>"));
        if (a != b)
            out << k + QStringLiteral(": ") + b + QStringLiteral(" -> ") + a;
    }
    return out;
}

int count(test::TempDatabase& db, const char* table)
{
    return db.scalar(QStringLiteral("select count(*) from %1").arg(QLatin1String(table))).toInt();
}

// A database with the fixture's reference rows and a pair to import.
class RegistryImportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(db.isValid()) << db.error().toStdString();
        regtest::loadFixture(db, true);
        exportFixturePair(dir.path());
        persons = dir.filePath(kPersonsName);
        data = dir.filePath(kDataName);
    }

    XmlImportOutcome run(XmlImportMode mode)
    {
        RegistryImport import(dm, dialogs, kRegion);
        return import.importPair(persons, {}, mode, {}, &log);
    }

    test::TempDatabase db;
    ScriptedUserDialogs dialogs;
    TDM dm{db.connection(), dialogs};
    QTemporaryDir dir;
    QString persons, data;
    XmlLogMemo log;
};

} // namespace

TEST(RegistryImportTexts, CountersAndModes)
{
    TInfo info;
    EXPECT_EQ(info.ToText(), QStringLiteral(" Добавлено 0; Обновлено 0; В счетах 0; Ошибок 0"));
    info = TInfo{12, 3, 1, 2};
    EXPECT_EQ(info.ToText(), QStringLiteral(" Добавлено 12; Обновлено 3; В счетах 1; Ошибок 2"));
    XmlImportOutcome out;
    out.personsRead = out.dataRead = out.committed = true;
    out.Records = 18;
    out.Info = info;
    EXPECT_EQ(out.infoText(), QStringLiteral(" Добавлено 12; Обновлено 3; В счетах 1; Ошибок 2 из [18]"));
    info.Clear();
    EXPECT_EQ(info.Added + info.Updated + info.InAccounts + info.Errors, 0);

    EXPECT_EQ(xmlImportModeTexts(),
              QStringList({QStringLiteral("Добавить все как новые."), QStringLiteral("Добавить только новые записи. "),
                           QStringLiteral("Обновить существующие и добавить новые.")}));
    EXPECT_EQ(int(XmlImportMode::AddAllAsNew), 1);
    EXPECT_EQ(int(XmlImportMode::UpdateAndAdd), 3);
}

// What an exported pair imported into an empty database gives otherwise
// than the database it came from. "*" stands for every case (and movement)
// of the account the line names.
const char* const kRoundTripDifferences[] = {
    // The import writes no account link; payment kind 1, not anonymous (2).
    "PACIENT * ACCOUNT: 7 -> <null>",
    "PACIENT * PAYTYPE_ID: <null> -> 1",
    "PACIENT * ANONYM_ID: <null> -> 2",
    // The case's results go into EFFECT and RESULT.
    "PACIENT * REZOBR: 101 -> <null>",
    "PACIENT * ISHOD: 101 -> <null>",
    "PACIENT * EFFECT: <null> -> 101",
    "PACIENT * RESULT: <null> -> 101",
    // No birth weight in the file is no weight; the malignancy flag is set
    // by the case routines (the oncology stay's C34.1).
    "PACIENT * BIRTHWEIGHT: 0 -> <null>",
    "PACIENT * PRIZ_ZNO: <null> -> 0",
    "PACIENT 4/25 PRIZ_ZNO: <null> -> 1",
    // A locally insured case stores the policy kind as the file gives it;
    // series and case MES are stored as the file's (empty) text.
    "PACIENT * DOCTYPE: 6 -> 1",
    "PACIENT * SERIA: <null> -> ",
    "PACMOV * MESL: <null> -> ",
    "PACMOV * DS_ONK: <null> -> 0",
    // Every imported case gets its out-of-region row.
    "PACINO * FIO: <none> -> ",
    "PACINO * MR: <none> -> ",
    "PACINO * SNILS: <none> -> ",
    "PACINO * OKATOG: <none> -> ",
    "PACINO * VPOLIS: <none> -> 1",
    "PACINO * VIDPOM: <none> -> 3",
    "PACINO * COMPANY: <none> -> <null>",
    "PACINO * OGRN_SMO: <none> -> <null>",
    "PACINO * TERR: <none> -> <null>",
    "PACINO * STATUS_P: <none> -> <null>",
    "PACINO * W_P: <none> -> <null>",
    "PACINO * DR_P: <none> -> <null>",
    "PACINO * VIDPOM: <null> -> 3",
    // The payer of the file (not the regional fund) makes every case a
    // locally insured one: the newborn's out-of-region insurer is not kept,
    // its policy kind is the file's, its name is not in the pair.
    "PACIENT 6/25 INSUR_C: 3 -> 1",
    "PACIENT 6/25 DOCTYPE: 26 -> 3",
    "PACIENT 6/25 COMPANY: 2 -> 0",
    "PACIENT 6/25 SUR_NAME: Смирнова -> ",
    "PACIENT 6/25 FIRST_NAME: Дочь -> ",
    "PACIENT 6/25 LAST_NAME: <null> -> ",
    "PACIENT 6/25 PASPORTTYPE: <null> -> 9",
    "PACIENT 6/25 PSERIA: <null> -> ",
    "PACIENT 6/25 PNUMBER: <null> -> ",
    "PACINO 6/25 COMPANY: РЕСО-Мед -> <null>",
    "PACINO 6/25 OGRN_SMO: 1027700000000 -> <null>",
    "PACINO 6/25 TERR: 45 -> <null>",
    // Bed profiles without a V020 code come back as "00".
    "PACMOV 2/25 2024-12-05 PROF: 30 -> 00",
    "PACMOV 3/25 2024-12-10 PROF: 55 -> 00",
    // An oncology registry carries no high-tech method.
    "PACMOV 5/25 2024-12-04 VID_HMP: 09.00.34.001 -> <null>",
    "PACMOV 5/25 2024-12-04 METOD_HMP: 450 -> <null>",
    // DS2 never repeats DS1; services are not numbered within their list.
    "LIST 2/25 2024-12-01 MKB_LIST: I10; I63.5 -> I10",
    "LIST 3/25 2024-12-10 OPERLIST: A11.20.017|2024-12-11|76|1; A11.20.017|2024-12-13|76|2 -> "
    "A11.20.017|2024-12-11|76|<null>; A11.20.017|2024-12-13|76|<null>",
    // The oncology values as the file writes them: SOD 0.00, weight with two
    // decimals, a zero PPTR left out, the registration number of six digits;
    // the services numbered from 1.
    "LIST 4/25 2024-12-03 ONK_SL: 1|17|182|99|51|<null>|<null> -> 1|17|182|99|51|<null>|0",
    "LIST 4/25 2024-12-03 ZNO_LECHENIE: 401|2|3|1|0|<null>|70.5|176|1.86 -> 1|2|3|1|<null>|<null>|70.50|176|1.86",
    "LIST 4/25 2024-12-03 ZNO_LEK_PR: 2024-12-04|1234|sh0019; 2024-12-06|1234|sh0019 -> "
    "2024-12-04|001234|sh0019; 2024-12-06|001234|sh0019",
};

// Exported from one database and imported into another, the cases come back
// but for the differences above.
TEST_F(RegistryImportTest, ExportedPairComesBackIntoAnEmptyDatabase)
{
    test::TempDatabase source;
    ASSERT_TRUE(source.isValid());
    regtest::loadFixture(source);

    const XmlImportOutcome out = run(XmlImportMode::AddOnlyNew);
    ASSERT_TRUE(out.committed) << out.message.toStdString();
    EXPECT_EQ(out.dataFileName, kDataName);
    EXPECT_EQ(out.infoText(), QStringLiteral(" Добавлено 6; Обновлено 0; В счетах 0; Ошибок 0 из [6]"));
    EXPECT_EQ(out.picture(), XmlRowPicture::Imported);
    EXPECT_TRUE(out.failures.isEmpty());

    // The run committed: another connection sees the cases.
    QString error;
    const std::unique_ptr<Connection> other = db.openConnection(&error);
    ASSERT_TRUE(other) << error.toStdString();
    EXPECT_EQ(sql::scalar(other->database(), QStringLiteral("select count(*) from PACIENT")).toInt(), 6);

    QSet<QString> expected;
    for (const char* line : kRoundTripDifferences)
        expected << QString::fromUtf8(line);
    QSet<QString> seen;
    static const QRegularExpression anyCase(QStringLiteral("^(\\w+) \\S+( \\d{4}-\\d\\d-\\d\\d)? "));
    for (const QString& d : differences(snapshot(source), snapshot(db))) {
        QString general = d;
        general.replace(anyCase, QStringLiteral("\\1 * "));
        if (expected.contains(d))
            seen << d;
        else if (expected.contains(general))
            seen << general;
        else
            ADD_FAILURE() << "unexpected: " << d.toStdString();
    }
    for (const QString& line : expected - seen)
        ADD_FAILURE() << "no longer differs: " << line.toStdString();
    // The case routines ran on every case: summary columns and a validation code.
    EXPECT_EQ(db.rows(QStringLiteral("select OUT_DATE, IN_DATE, OUT_KDFACT from PACIENT where NIB = '2/25'")),
              (QList<QVariantList>{{QDate(2024, 12, 9), QDate(2024, 12, 1), 8}}));
    EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from PACIENT where DIRECT is null or OUT_DATE is null")).toInt(),
              0);
    // Money is the pricing's: the import stores none.
    EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from PACIENT where SUMMA <> 0")).toInt(), 0);
    EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from PACMOV where SUMMA <> 0")).toInt(), 0);
}

// The same pair again finds every case by the discharge date the first run
// stored, and leaves the database as it was.
TEST_F(RegistryImportTest, SecondImportChangesNothing)
{
    ASSERT_TRUE(run(XmlImportMode::AddOnlyNew).committed);
    const QMap<QString, QString> first = snapshot(db);
    const int movements = count(db, "PACMOV");
    const int diagnoses = count(db, "MKB_LIST");
    const int operations = count(db, "OPERLIST");
    const struct {
        XmlImportMode mode;
        const char* info;
    } again[] = {
        {XmlImportMode::AddOnlyNew, " Добавлено 0; Обновлено 0; В счетах 0; Ошибок 0 из [6]"},
        {XmlImportMode::UpdateAndAdd, " Добавлено 0; Обновлено 6; В счетах 0; Ошибок 0 из [6]"},
    };
    for (const auto& row : again) {
        const XmlImportOutcome out = run(row.mode);
        EXPECT_EQ(out.infoText().toStdString(), row.info);
        EXPECT_EQ(differences(first, snapshot(db)), QStringList()) << int(row.mode);
        EXPECT_EQ(count(db, "PACIENT"), 6);
        EXPECT_EQ(count(db, "PACMOV"), movements);
        // the overwrite replaced the lists rather than adding to them
        EXPECT_EQ(count(db, "MKB_LIST"), diagnoses);
        EXPECT_EQ(count(db, "OPERLIST"), operations);
        EXPECT_EQ(count(db, "PACINO"), 6);
    }
}

// A case in an account: never changed, counted in every mode; the first
// mode adds it again all the same.
TEST_F(RegistryImportTest, ModesOverACaseInAnAccount)
{
    const struct {
        XmlImportMode mode;
        const char* info;
        int cases;
    } modes[] = {
        {XmlImportMode::AddAllAsNew, " Добавлено 6; Обновлено 0; В счетах 1; Ошибок 0 из [6]", 12},
        {XmlImportMode::AddOnlyNew, " Добавлено 0; Обновлено 0; В счетах 1; Ошибок 0 из [6]", 6},
        {XmlImportMode::UpdateAndAdd, " Добавлено 0; Обновлено 5; В счетах 1; Ошибок 0 из [6]", 6},
    };
    for (const auto& row : modes) {
        test::TempDatabase target;
        ASSERT_TRUE(target.isValid());
        regtest::loadFixture(target, true);
        ScriptedUserDialogs quiet;
        TDM targetDm{target.connection(), quiet};
        RegistryImport import(targetDm, quiet, kRegion);
        ASSERT_TRUE(import.importPair(persons, {}, XmlImportMode::AddOnlyNew).committed);
        target.exec(QStringLiteral("update PACIENT set ACCOUNT = 7, AC_DATE = '2025-01-15', FIRST_NAME = 'Счет' "
                                   "where NIB = '3/25'"));
        targetDm.commitRestart();

        const XmlImportOutcome out = import.importPair(persons, {}, row.mode);
        EXPECT_EQ(out.infoText().toStdString(), row.info) << int(row.mode);
        EXPECT_EQ(target.scalar(QStringLiteral("select count(*) from PACIENT")).toInt(), row.cases);
        EXPECT_EQ(target.scalar(QStringLiteral("select FIRST_NAME from PACIENT where ACCOUNT = 7")).toString(),
                  QStringLiteral("Счет"));
    }
}

// A case that cannot be written is left out whole and named; the others
// are imported and the run commits.
TEST_F(RegistryImportTest, BrokenCaseIsListedAndTheOthersImported)
{
    // The second stay of case 2 (the case row and its first stay are written
    // before it fails).
    editFile(data, [](QString& t) {
        t.replace(QStringLiteral("<DATE_1>2024-12-05</DATE_1>"), QStringLiteral("<DATE_1>2024-13-05</DATE_1>"));
    });
    const XmlImportOutcome out = run(XmlImportMode::AddOnlyNew);
    ASSERT_TRUE(out.committed);
    EXPECT_EQ(out.infoText(), QStringLiteral(" Добавлено 5; Обновлено 0; В счетах 0; Ошибок 1 из [6]"));
    EXPECT_EQ(out.picture(), XmlRowPicture::NotReadOrFailed);
    ASSERT_EQ(out.failures.size(), 1);
    EXPECT_EQ(out.failures[0].record, 1);
    EXPECT_TRUE(out.failures[0].line().startsWith(QStringLiteral("N_ZAP 2, Петров, история 2/25: ")))
        << out.failures[0].line().toStdString();
    EXPECT_TRUE(out.failures[0].reason.contains(QStringLiteral("2024-13-05")));
    const QStringList lines = logMessages(log);
    EXPECT_TRUE(lines.contains(QStringLiteral("[CM630123S63009_24121][0162d00d52.f][1]on CkeckPos(3) "
                                              "RegistryValueError : ")
                               + out.failures[0].reason))
        << lines.join(u'\n').toStdString();

    EXPECT_EQ(count(db, "PACIENT"), 5);
    EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from PACIENT where NIB = '2/25'")).toInt(), 0);
    EXPECT_EQ(count(db, "PACMOV"), 5);
    EXPECT_EQ(count(db, "PACINO"), 5);
    EXPECT_EQ(count(db, "MKB_LIST"), 0);
}

// Overwriting a stored case that fails leaves the stored case as it was:
// its movements, lists and out-of-region row are not lost.
TEST_F(RegistryImportTest, FailedOverwriteKeepsTheStoredCase)
{
    ASSERT_TRUE(run(XmlImportMode::AddOnlyNew).committed);
    const QMap<QString, QString> stored = snapshot(db);
    editFile(data, [](QString& t) {
        t.replace(QStringLiteral("<DATE_1>2024-12-05</DATE_1>"), QStringLiteral("<DATE_1>2024-13-05</DATE_1>"));
    });
    const XmlImportOutcome out = run(XmlImportMode::UpdateAndAdd);
    EXPECT_TRUE(out.committed);
    EXPECT_EQ(out.infoText(), QStringLiteral(" Добавлено 0; Обновлено 5; В счетах 0; Ошибок 1 из [6]"));
    EXPECT_EQ(differences(stored, snapshot(db)), QStringList());
    EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from PACMOV M join PACIENT P on P.INDEF = M.INDEF "
                                       "where P.NIB = '2/25'"))
                  .toInt(),
              2);
}

// Persons and cases are joined by position: a persons file without a
// case's person (or with its persons in another order) is refused whole.
TEST_F(RegistryImportTest, PersonsFileLackingAPersonIsRefused)
{
    const struct {
        const char* name;
        std::function<void(QString&)> edit;
        const char* message;
    } files[] = {
        {"person 3 missing",
         [](QString& t) {
             const qsizetype from = t.indexOf(QStringLiteral("<PERS>"), t.indexOf(QStringLiteral("<ID_PAC>3<")) - 20);
             const qsizetype to = t.indexOf(QStringLiteral("</PERS>"), from) + 7;
             t.remove(from, to - from);
         },
         "В файле LCM630123S63009_24121.xml нет пациента ID_PAC 3. Файл не загружен."},
        {"persons 1 and 2 swapped",
         [](QString& t) {
             t.replace(QStringLiteral("<ID_PAC>1<"), QStringLiteral("<ID_PAC>x<"));
             t.replace(QStringLiteral("<ID_PAC>2<"), QStringLiteral("<ID_PAC>1<"));
             t.replace(QStringLiteral("<ID_PAC>x<"), QStringLiteral("<ID_PAC>2<"));
         },
         "Порядок пациентов в файле LCM630123S63009_24121.xml не совпадает с файлом данных (ID_PAC 1). "
         "Файл не загружен."},
    };
    const QByteArray original = fileBytes(persons);
    for (const auto& f : files) {
        writeBytes(persons, original);
        editFile(persons, f.edit);
        const XmlImportOutcome out = run(XmlImportMode::AddAllAsNew);
        EXPECT_EQ(out.message, QString::fromUtf8(f.message)) << f.name;
        EXPECT_EQ(out.infoText(), out.message);
        EXPECT_EQ(out.picture(), XmlRowPicture::NotReadOrFailed);
        EXPECT_FALSE(out.committed);
        EXPECT_EQ(count(db, "PACIENT"), 0) << f.name;
        EXPECT_EQ(count(db, "PACMOV"), 0) << f.name;
    }
}

// A data file that is not there, and a persons file that does not load.
TEST_F(RegistryImportTest, MissingFiles)
{
    QFile::remove(data);
    XmlImportOutcome out = run(XmlImportMode::AddAllAsNew);
    const QString folder = QDir(dir.path()).absolutePath() + QLatin1Char('/');
    EXPECT_EQ(out.message, kDataName + QStringLiteral(" FILENOTFOUND ") + folder + kDataName);
    EXPECT_EQ(out.picture(), XmlRowPicture::PartlyRead);
    EXPECT_TRUE(logMessages(log).contains(out.message));

    QFile::remove(persons);
    out = run(XmlImportMode::AddAllAsNew);
    EXPECT_FALSE(out.personsRead);
    EXPECT_EQ(out.picture(), XmlRowPicture::NotReadOrFailed);
    EXPECT_EQ(count(db, "PACIENT"), 0);
}

// The payer decides the insurance: the regional fund ("63000") makes every
// case of the file an out-of-region one.
TEST_F(RegistryImportTest, PayerDecidesOutOfRegionColumns)
{
    db.exec(QStringLiteral("insert into SMO_INO (COD, NAME) values (45, ' ск здоровье')"));
    db.connection().commitRestart();
    // Case 1 with a result other than its outcome, to tell the two apart.
    editFile(data, [](QString& t) {
        t.replace(t.indexOf(QStringLiteral("<RSLT>101</RSLT>")), 16, QStringLiteral("<RSLT>102</RSLT>"));
    });
    const QByteArray local = fileBytes(data);
    const struct {
        const char* plat;
        int insurC, doctype, effect, result;
        QVariant inoCompany, terr;
    } payers[] = {
        {"63009", 1, 1, 102, 101, QVariant(), QVariant()},
        {"63000", 3, 6, 101, 102, QStringLiteral("СК Здоровье"), 45},
    };
    for (const auto& p : payers) {
        writeBytes(data, local);
        if (QLatin1String(p.plat) != QLatin1String("63009"))
            editFile(data, [&](QString& t) {
            t.replace(QStringLiteral("<PLAT>63009</PLAT>"), QStringLiteral("<PLAT>%1</PLAT>").arg(QLatin1String(p.plat)));
        });
        ASSERT_TRUE(run(XmlImportMode::AddAllAsNew).committed) << p.plat;
        const QList<QVariantList> rows = db.rows(QStringLiteral(
            "select P.INSUR_C, P.DOCTYPE, P.EFFECT, P.RESULT, I.COMPANY, I.TERR from PACIENT P join PACINO I on "
            "I.LPU = P.LPU and I.INDEF = P.INDEF where P.NIB = '1/25' order by P.INDEF desc"));
        ASSERT_FALSE(rows.isEmpty());
        const QVariantList& r = rows.first();
        EXPECT_EQ(r[0].toInt(), p.insurC) << p.plat;
        EXPECT_EQ(r[1].toInt(), p.doctype) << p.plat;
        EXPECT_EQ(r[2].toInt(), p.effect) << p.plat;
        EXPECT_EQ(r[3].toInt(), p.result) << p.plat;
        EXPECT_EQ(r[4].toString(), p.inoCompany.toString()) << p.plat;
        EXPECT_EQ(r[5].isNull(), p.terr.isNull()) << p.plat;
        EXPECT_EQ(r[5].toInt(), p.terr.toInt()) << p.plat;
    }
    // The newborn's policy has no series: its number stays whole.
    const QList<QVariantList> newborn = db.rows(QStringLiteral(
        "select SERIA, NUMBER, DOCTYPE from PACIENT where NIB = '6/25' and INSUR_C = 3"));
    ASSERT_EQ(newborn.size(), 1);
    EXPECT_EQ(newborn[0][0].toString(), QString());
    EXPECT_EQ(newborn[0][1].toString(), QStringLiteral("770000000000002"));
    EXPECT_EQ(newborn[0][2].toInt(), 7);
}
