// A database made from the schema script holds every object that the start-up
// upgrade would otherwise add, widen or re-type, so that the upgrade finds
// nothing to do; and the stored procedures answer as their callers expect.

#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>

#include <vector>

using taven::test::TempDatabase;

namespace {

// RDB$FIELDS.RDB$FIELD_TYPE codes.
enum class Kind { Text = 37, SmallInt = 7, Integer = 8, Date = 12, Double = 27 };
// How a text width is checked: exactly (the upgrade alters any other width)
// or at least (the upgrade only widens shorter columns, or only adds).
enum class Width { Exact, AtLeast };
// The RDB$CHARACTER_SET_ID every text column must have. EveryTextColumnIsWin1251 uses the literal
// 52 and must stay in step with it.
constexpr short kWin1251 = 52;

// One expected column. length and width are read only for Text. notNull only adds a check; false
// does not require the column to accept nulls.
struct ExpectedColumn {
    const char* table;
    const char* column;
    Kind kind;
    int length = 0;  // text only
    Width width = Width::Exact;
    bool notNull = false;
};

// Short aliases that keep each kColumns row on one line.
constexpr Kind T = Kind::Text;
constexpr Kind I = Kind::Integer;
constexpr Kind S = Kind::SmallInt;
constexpr Kind D = Kind::Date;
constexpr Kind F = Kind::Double;
constexpr Width AtLeast = Width::AtLeast;
constexpr Width Exact = Width::Exact;

// Every table, column, width and type that the start-up upgrade creates or
// changes.
const std::vector<ExpectedColumn> kColumns = {
    // Tables created when missing.
    {"MED_DEV", "ID", I}, {"MED_DEV", "NPP_OPER", I}, {"MED_DEV", "NPP", I}, {"MED_DEV", "DATE_MED", D},
    {"MED_DEV", "CODE_MEDDEV", I}, {"MED_DEV", "NUMBER_SER", T, 100},
    {"OPER_USL", "ID", I}, {"OPER_USL", "NPP_OPER", I}, {"OPER_USL", "NPP", I}, {"OPER_USL", "DATE_USL", D},
    {"OPER_USL", "CODE_USL", T, 50},
    {"MR_USL_N", "ID", I}, {"MR_USL_N", "NPP_OPER", I}, {"MR_USL_N", "NPP", I}, {"MR_USL_N", "MR_N", I},
    {"MR_USL_N", "PRVS", I}, {"MR_USL_N", "CODE_MD", T, 25},
    {"ONK_SL", "ID", I}, {"ONK_SL", "DS1_T", I}, {"ONK_SL", "STAD", I}, {"ONK_SL", "ONK_T", I},
    {"ONK_SL", "ONK_N", I}, {"ONK_SL", "ONK_M", I}, {"ONK_SL", "MTSTZ", I}, {"ONK_SL", "B_DIAG_LIST", I},
    {"ONK_SL", "B_PROT", I}, {"ONK_SL", "SOD", F},
    {"DIAG_RSLT_MOV", "ID_R_M", T, 10}, {"DIAG_RSLT_MOV", "STATUS", T, 10}, {"DIAG_RSLT_MOV", "ID_POLY", T, 10},
    {"DIAG_RSLT_MOV", "DIAG_DATE", T, 10},
    {"DIAG_CODE_MOV", "ID_IGH", T, 10}, {"DIAG_CODE_MOV", "STATUS", T, 10}, {"DIAG_CODE_MOV", "ID_POLY", T, 10},
    {"DIAG_CODE_MOV", "DIAG_DATE", T, 10},
    {"PROT_MOV", "ID_PROT", T, 10}, {"PROT_MOV", "DATA", T, 10}, {"PROT_MOV", "ID_POLY", T, 10},
    {"CONS_MOV", "ID_CONS", T, 10}, {"CONS_MOV", "STATUS", T, 10}, {"CONS_MOV", "ID_POLY", T, 10},
    {"CONS_MOV", "DATA_CONS", T, 10}, {"CONS_MOV", "NPP", I}, {"CONS_MOV", "NPPD", I},
    {"ZNO_PODOZRENIE", "ID_POLY", I}, {"ZNO_PODOZRENIE", "NPP", I}, {"ZNO_PODOZRENIE", "NPPD", I},
    {"ZNO_PODOZRENIE", "ID", I}, {"ZNO_PODOZRENIE", "NAPR_DATE", D}, {"ZNO_PODOZRENIE", "NAPR_V", I},
    {"ZNO_PODOZRENIE", "MET_ISSL", I}, {"ZNO_PODOZRENIE", "NAPR_USL", T, 30}, {"ZNO_PODOZRENIE", "PR_CONS", I},
    {"ZNO_PODOZRENIE", "NAPR_MO", I}, {"ZNO_PODOZRENIE", "POD_ZNO", I},
    {"KOEF_KSG", "ID", I}, {"KOEF_KSG", "ID_INDEF", I}, {"KOEF_KSG", "N_KSG", I}, {"KOEF_KSG", "KSG", T, 20},
    {"KOEF_KSG", "K_F_103", T, 10}, {"KOEF_KSG", "VES_KSG_104", T, 10}, {"KOEF_KSG", "KOEF_KSGLPULEVEL_109", T, 10},
    {"KOEF_KSG", "KOEF_AGE_110", T, 10}, {"KOEF_KSG", "KOEF_REANIMAT_111", T, 10},
    {"KOEF_KSG", "KOEF_NUMBEROFKD_113114", T, 10}, {"KOEF_KSG", "K_3D_115116", T, 10},
    {"KOEF_KSG", "KSKP_117", T, 10}, {"KOEF_KSG", "K_ODNOTIP_118", T, 10}, {"KOEF_KSG", "KOEF_SOP_15_119", T, 10},
    {"KOEF_KSG", "KOEF_HIR_16_120", T, 10}, {"KOEF_KSG", "KOEF_KSLP_GERIA_121", T, 10},
    {"KOEF_KSG", "KOEF_28_122", T, 10}, {"KOEF_KSG", "K_PR_M_123", T, 10},
    {"ZNO_LEK_PR", "ID_POLY", I}, {"ZNO_LEK_PR", "ID_ONK_USL", I}, {"ZNO_LEK_PR", "ID", I},
    {"ZNO_LEK_PR", "DATE_INJ", D}, {"ZNO_LEK_PR", "REGNUM", T, 100}, {"ZNO_LEK_PR", "CODE_SH", T, 10, AtLeast},
    {"ZNO_LEK_PR", "COD_MARK", T, 100}, {"ZNO_LEK_PR", "ED_IZM", T, 3}, {"ZNO_LEK_PR", "DOSE_INJ", F},
    {"ZNO_LEK_PR", "METHOD_INJ", T, 3}, {"ZNO_LEK_PR", "COL_INJ", I},
    {"OPERLIST", "ID", I, 0, Exact, true}, {"OPERLIST", "NOMK_ID", T, 50, Exact, true},
    {"OPERLIST", "NPP_OPER", I}, {"OPERLIST", "DATA_OPER", D}, {"OPERLIST", "PR_CONS", I},
    {"OPERLIST", "USL_TIP", I}, {"OPERLIST", "HIR_TIP", I}, {"OPERLIST", "LEK_TIP_L", I},
    {"OPERLIST", "LEK_TIP_V", I}, {"OPERLIST", "LUCH_TIP", I},
    {"KSG_MONEY", "INDEF", I, 0, Exact, true}, {"KSG_MONEY", "LPU", I, 0, Exact, true},
    {"KSG_MONEY", "ST", I}, {"KSG_MONEY", "MONEY", F},
    {"MKB_LIST", "ID", I, 0, Exact, true}, {"MKB_LIST", "MKB", T, 20, Exact, true},
    {"UPMES", "UPMES_ID", I, 0, Exact, true}, {"UPMES", "DATE_UP", D}, {"UPMES", "DATE_REAL", D},
    {"SMO_INO", "COD", I}, {"SMO_INO", "NAME", T, 100},
    {"SPR_OTKAZ", "OTKAZ_ID", I, 0, Exact, true}, {"SPR_OTKAZ", "OTKAZ_NAME", T, 32},
    {"VERSION_TAVEN", "ID", I}, {"VERSION_TAVEN", "PRIM", T, 300},
    // Columns added to the base tables, and widths and types brought up.
    {"ZNO_LECHENIE", "ID", I}, {"ZNO_LECHENIE", "NPP", I}, {"ZNO_LECHENIE", "NPPD", I},
    {"ZNO_LECHENIE", "PPTR", I}, {"ZNO_LECHENIE", "K_FR", I}, {"ZNO_LECHENIE", "WEI", T, 10},
    {"ZNO_LECHENIE", "HEI", I}, {"ZNO_LECHENIE", "BSA", T, 10},
    {"PACMOV", "PK", I, 0, Exact, true}, {"PACMOV", "ID", I}, {"PACMOV", "PROF", T, 3, Exact, true},
    {"PACMOV", "DR_CODE", T, 5}, {"PACMOV", "MESL", T, 7}, {"PACMOV", "OTDELENIE", T, 20},
    {"PACMOV", "HGR", T, 10}, {"PACMOV", "IDMODP", T, 10}, {"PACMOV", "STF1", F}, {"PACMOV", "STF2", F},
    {"PACMOV", "STF9", F}, {"PACMOV", "STF10", F}, {"PACMOV", "STF14", F}, {"PACMOV", "ST16", F},
    {"PACMOV", "NOMK_ID", T, 50}, {"PACMOV", "MKB_LIST_ID", I}, {"PACMOV", "VID_HMP", T, 9, AtLeast},
    {"PACMOV", "METOD_HMP", I}, {"PACMOV", "OPER_LIST_ID", I}, {"PACMOV", "SH", T, 10},
    {"PACMOV", "KOD_SPEC", T, 9},
    {"PACIENT", "SUMMAF", F}, {"PACIENT", "OUT_PROF", T, 3}, {"PACIENT", "LPU_DIRECT", T, 6, AtLeast},
    {"PACIENT", "NIB", T, 30, AtLeast}, {"PACIENT", "ACCOUNT", I}, {"PACIENT", "PRIZ_ZNO", I},
    {"PACIENT", "OS_SLUCH", I}, {"PACIENT", "NOVOR", I}, {"PACIENT", "OUT_OTDEL", T, 3},
    {"PACIENT", "OUT_MKB", T, 10}, {"PACIENT", "MES_FED", T, 7}, {"PACIENT", "KSG", T, 20},
    {"PACIENT", "KSG2", T, 20}, {"PACIENT", "GERIA", I}, {"PACIENT", "REZOBR", I}, {"PACIENT", "IMMUNO", I},
    {"PACIENT", "POST", I}, {"PACIENT", "AMICROB", I}, {"PACIENT", "KONS_GER", I}, {"PACIENT", "REAB", I},
    {"PACIENT", "CRIT_SOP", I}, {"PACIENT", "SHRM", T, 10}, {"PACIENT", "IN_DATE", D},
    {"PACIENT", "OUT_KDFACT", I}, {"PACIENT", "VMP", T, 3}, {"PACIENT", "NPR_DATE", D},
    {"PACIENT", "TAL_D", D}, {"PACIENT", "TAL_P", D}, {"PACIENT", "TAL_NUM", T, 20},
    {"PACIENT", "PORAKTANT_A", S}, {"PACIENT", "KANAK", S}, {"PACIENT", "BIRTHWEIGHT", I},
    {"PACIENT", "FORM_POM", S}, {"PACIENT", "OTKAZ", I}, {"PACIENT", "PR_M", I},
    {"PACIENT", "SUR_NAME", T, 60}, {"PACIENT", "FIRST_NAME", T, 40}, {"PACIENT", "LAST_NAME", T, 40},
    {"PACIENT", "SERIA", T, 15}, {"PACIENT", "NUMBER", T, 15}, {"PACIENT", "RAION", T, 150},
    {"PACIENT", "PLACE", T, 150}, {"PACIENT", "STREET", T, 150}, {"PACIENT", "KOD_PLACE", I},
    {"PACIENT", "KOD_STREET", I}, {"PACIENT", "KORP", T, 5}, {"PACIENT", "DATE_TR", D},
    {"PACIENT", "VID_TR", I}, {"PACIENT", "OUT_MES", T, 7},
    {"PACINO", "FAM_P", T, 100}, {"PACINO", "IM_P", T, 100}, {"PACINO", "OT_P", T, 100},
    {"PACINO", "W_P", S}, {"PACINO", "DR_P", D}, {"PACINO", "MR", T, 100}, {"PACINO", "SNILS", T, 14},
    {"PACINO", "OKATOG", T, 11}, {"PACINO", "OKATOP", T, 11}, {"PACINO", "VIDPOM", S},
    {"PACINO", "VPOLIS", S}, {"PACINO", "COMPANY", T, 100}, {"PACINO", "WORKPL", T, 150},
    {"PACINO", "TERR_REG", I}, {"PACINO", "STATUS_P", I}, {"PACINO", "P_BEGIN", D}, {"PACINO", "P_END", D},
    {"PACINO", "GRAJD", T, 3}, {"PACINO", "OS_SL", T, 4}, {"PACINO", "OGRN_SMO", T, 15},
    {"PROFILES", "PROF", T, 3, Exact, true},
    {"RECVIZ", "N_SCHET_FED", T, 20}, {"RECVIZ", "BANK_FED", T, 45}, {"RECVIZ", "BIK_FED", T, 9},
    {"RECVIZ", "N_KSCHET_FED", T, 100, AtLeast}, {"RECVIZ", "N_L_SCHET", T, 20}, {"RECVIZ", "EKC", T, 20},
    {"RECVIZ", "BANK", T, 72}, {"RECVIZ", "KPP", T, 15}, {"RECVIZ", "NAME", T, 80, Exact, true},
    {"RECVIZ", "LICENSE", T, 32},
    {"COMPANY", "COMPANY_NAME", T, 80, Exact, true},
    {"HOSPCARD", "DOC_MED", T, 11, AtLeast}, {"HOSPCARD", "GERIA", I},
    {"ACCOUNT", "ID", I}, {"ACCOUNT", "VERSION", T, 25}, {"ACCOUNT", "COMM1", T, 64},
    {"PACMOV_KSG", "KSG", T, 20},
    {"LPU_ALL", "SHORTNAME", T, 80},
    {"FIRSTN", "FIRSTNAME", T, 40}, {"LASTN", "LASTNAME", T, 40},
    {"MES_DPL", "NAME", T, 1000},
};

// An index looked up by name. Its segment names, in field-position order, are joined with commas
// and compared with segments.
struct ExpectedIndex {
    const char* name;
    const char* table;
    const char* segments;  // comma-separated, in key order
};

// Indexes and primary keys (the index behind a key has the key's name).
const std::vector<ExpectedIndex> kIndexes = {
    {"PACIENT_IDX2", "PACIENT", "LPU,ACCOUNT,AC_DATE,INDEF"},
    {"PACIENT_IDX3", "PACIENT", "INDEF"},
    {"PACINO_IDX2", "PACINO", "INDEF"},
    {"KKN2020_001", "KOEF_KSG", "ID_INDEF,N_KSG"},
    {"KKN2020_002", "SPR_MKB_ISKL", "MKB_OT,MKB_DO"},
    {"KKN2020_003", "PACMOV_KSG", "INDEF,ID_PACMOV,N_KSG"},
    {"I_OL_002", "OPERLIST", "NPP_OPER"},
    {"OPERLIST_IDX1", "OPERLIST", "ID"},
    {"I_MD_001", "MED_DEV", "ID,NPP_OPER"}, {"I_MD_002", "MED_DEV", "NPP_OPER"}, {"I_MD_003", "MED_DEV", "NPP"},
    {"I_OUD_001", "OPER_USL", "ID,NPP_OPER"}, {"I_OUD_002", "OPER_USL", "NPP_OPER"},
    {"I_OUD_003", "OPER_USL", "NPP"},
    {"I_MUN_001", "MR_USL_N", "ID,NPP_OPER"}, {"I_MUN_002", "MR_USL_N", "NPP_OPER"},
    {"I_MUN_003", "MR_USL_N", "NPP"},
    {"ONK_SL_IDX1", "ONK_SL", "ID"},
    {"DIAG_RSLT_MOV_IDX1", "DIAG_RSLT_MOV", "ID_POLY"},
    {"DIAG_CODE_MOV_IDX1", "DIAG_CODE_MOV", "ID_POLY"},
    {"PROT_MOV_IDX1", "PROT_MOV", "ID_POLY"},
    {"CONS_MOV_IDX1", "CONS_MOV", "ID_POLY"},
    {"KSG_MONEY_IDX1", "KSG_MONEY", "INDEF,LPU"},
    {"PK_PACMOV", "PACMOV", "INDEF,LPU,PROF,DATE_IN,PK"},
    {"PROFILESPRIMARYKEY1", "PROFILES", "LPU,PROF"},
    {"RECVIZPRIMARYKEY1", "RECVIZ", "LPU,TIPE,NAME"},
    {"PK_MKB_LIST", "MKB_LIST", "ID,MKB"},
    // Look-ups of the next parts and of what the start looks for at every start.
    {"PACMOV_KSG_IDX1", "PACMOV_KSG", "ID_PACMOV"},
    {"ZNO_LEK_PR_IDX1", "ZNO_LEK_PR", "ID_POLY"},
    {"ZNO_LECHENIE_IDX1", "ZNO_LECHENIE", "ID_POLY"},
    {"ZNO_PODOZRENIE_IDX1", "ZNO_PODOZRENIE", "ID_POLY"},
    {"PACIENT_IDX6", "PACIENT", "LPU,NIB"},
    {"SPR_NOMK_OPER_IDX1", "SPR_NOMK_OPER", "ID"},
    {"PACIENT_IDX4", "PACIENT", "ACCOUNT,KSG"},
    {"PACIENT_IDX5", "PACIENT", "ACCOUNT,PORAKTANT_A"},
    {"PACMOV_IDX1", "PACMOV", "ID"},
    {"PACMOV_IDX2", "PACMOV", "OPER_LIST_ID,NOMK_ID"},
    {"PACMOV_IDX3", "PACMOV", "MKB_LIST_ID"},
};

// Each of these must read back as a PRIMARY KEY constraint. Each is also listed in kIndexes, since
// the index behind a key carries the key's name.
const char* const kPrimaryKeys[] = {"PK_PACMOV", "PROFILESPRIMARYKEY1", "RECVIZPRIMARYKEY1", "PK_MKB_LIST"};

// Each name must appear exactly once in RDB$GENERATORS. GEN_N_PAKETA must also read 0.
const char* const kGenerators[] = {
    "GEN_OPER_LIST", "GEN_MKB_LIST", "GEN_ID_PACMOV", "GEN_ID_ACCOUNT", "GEN_N_PAKETA",
    "GEN_PACMOV_PK", "PACIENT_INDEF_GEN", "GEN_ONK", "GEN_ZNO_NAPR",
};

// Each must exist as a user procedure. LPU_ALL_INSERT_NEW, FULL_YEARS and GET_PACIENT_INDEF are
// also called by the tests below.
const char* const kProcedures[] = {"LPU_ALL_INSERT_NEW", "FULL_YEARS", "GET_PACIENT_INDEF", "GET_RECVIZ_ID"};

// One database serves the whole suite. Tests that write do so inside a savepoint and roll it back,
// so later tests see the schema as created.
class SchemaTest : public ::testing::Test {
protected:
    // Built once per suite, because each test only reads or undoes its writes.
    static void SetUpTestSuite() { s_db = new TempDatabase(); }
    static void TearDownTestSuite()
    {
        delete s_db;
        s_db = nullptr;
    }
    // If the database could not be made, each test stops here with its error text instead of
    // failing on every query.
    void SetUp() override { ASSERT_TRUE(s_db->isValid()) << s_db->error().toStdString(); }

    static QVariant scalar(const QString& sql, const QVariantList& values = {})
    {
        return s_db->scalar(sql, values);
    }
    // Counts the table's rows in RDB$RELATION_FIELDS, which is its number of columns. A missing
    // table gives 0. The name must be given in the upper case the system tables store.
    static int columnCount(const char* table)
    {
        return scalar(QStringLiteral("select count(*) from rdb$relation_fields where rdb$relation_name = ?"),
                      {QString::fromLatin1(table)})
            .toInt();
    }

    static TempDatabase* s_db;
};

TempDatabase* SchemaTest::s_db = nullptr;

TEST_F(SchemaTest, EveryColumnOfTheUpgradeIsInPlaceWithItsTypeAndWidth)
{
    QSqlQuery q(s_db->db());
    // RDB$FIELD_SOURCE links the column to its domain in RDB$FIELDS. NOT NULL may sit on the
    // column or on the domain, so the coalesce takes the column's flag first, then the domain's,
    // and otherwise 0.
    ASSERT_TRUE(q.prepare(QStringLiteral(
        "select f.rdb$field_type, f.rdb$character_length, f.rdb$field_length, f.rdb$character_set_id, "
        "       coalesce(rf.rdb$null_flag, f.rdb$null_flag, 0) "
        "from rdb$relation_fields rf join rdb$fields f on f.rdb$field_name = rf.rdb$field_source "
        "where rf.rdb$relation_name = ? and rf.rdb$field_name = ?")));
    // The query is prepared once and rebound for each column. finish() at the end of the loop
    // closes the result before the next exec.
    for (const ExpectedColumn& c : kColumns) {
        // Names the column in every failure below, since the loop's EXPECTs would not say which
        // row failed.
        SCOPED_TRACE(std::string(c.table) + "." + c.column);
        q.bindValue(0, QString::fromLatin1(c.table));
        q.bindValue(1, QString::fromLatin1(c.column));
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
        // ASSERT ends the whole test at the first missing column, so columns after it are reported
        // only once it exists.
        ASSERT_TRUE(q.next()) << "column missing";
        // Compares the numeric type code from Kind, for example 37 for Text. A column of another
        // text type, such as code 14, fails here.
        EXPECT_EQ(q.value(0).toInt(), static_cast<int>(c.kind));
        if (c.kind == Kind::Text) {
            // The upgrade compares RDB$FIELD_LENGTH, which counts bytes: one per
            // character in WIN1251.
            EXPECT_EQ(q.value(3).toInt(), kWin1251);
            // Equal character and byte lengths mean one byte per character. In a multi-byte set
            // the byte length would be larger.
            EXPECT_EQ(q.value(2).toInt(), q.value(1).toInt());
            // Exact width is for columns the upgrade alters at any other width. AtLeast is for
            // columns it only widens; PACIENT.NIB passes at 30 or more.
            if (c.width == Width::Exact) {
                EXPECT_EQ(q.value(1).toInt(), c.length);
            } else {
                EXPECT_GE(q.value(1).toInt(), c.length);
            }
        }
        if (c.notNull) {
            // Reads the value the coalesce gave: 1 from either the column or its domain.
            EXPECT_EQ(q.value(4).toInt(), 1) << "should be NOT NULL";
        }
        q.finish();
    }
}

TEST_F(SchemaTest, EveryTextColumnIsWin1251)
{
    // Widths are checked in bytes by the upgrade; a column in another
    // character set would look wider than it is.
    const QVariant others = scalar(QStringLiteral(
        "select count(*) from rdb$relation_fields rf "
        "join rdb$relations r on r.rdb$relation_name = rf.rdb$relation_name "
        "join rdb$fields f on f.rdb$field_name = rf.rdb$field_source "
        "where coalesce(r.rdb$system_flag, 0) = 0 and f.rdb$field_type in (14, 37) "
        "and f.rdb$character_set_id <> 52"));
    EXPECT_EQ(others.toInt(), 0);
}

TEST_F(SchemaTest, StepsThatCountColumnsFindNothingToAdd)
{
    // Steps adding columns when a table has exactly N columns must not fire on
    // a complete table (they would add a column that already exists).
    struct Count { const char* table; std::vector<int> trigger; };
    // For each table, the column counts at which an upgrade step would add columns. A complete
    // table must have any other count; PACIENT, for instance, must not have exactly 67.
    const Count counts[] = {
        {"PACIENT", {67}}, {"DIAG_RSLT_MOV", {3}}, {"DIAG_CODE_MOV", {3}}, {"CONS_MOV", {3, 4}},
        {"ZNO_PODOZRENIE", {8, 9}}, {"ZNO_LECHENIE", {9}}, {"OPERLIST", {2, 3}},
    };
    for (const Count& c : counts) {
        const int n = columnCount(c.table);
        // A misspelled or missing table counts 0, which would pass every EXPECT_NE below. This
        // check catches it.
        EXPECT_GT(n, 0) << c.table;
        for (int trigger : c.trigger) {
            EXPECT_NE(n, trigger) << c.table;
        }
    }
    // Six matches the six CONS_MOV entries in kColumns.
    EXPECT_EQ(columnCount("CONS_MOV"), 6);
    // The old name of ZNO_LECHENIE.ID would be renamed onto the existing ID.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from rdb$relation_fields "
                                    "where rdb$relation_name = 'ZNO_LECHENIE' and rdb$field_name = 'ID_ONK_USL'"))
                  .toInt(),
              0);
}

TEST_F(SchemaTest, GeneratorsProceduresIndexesAndKeysExist)
{
    for (const char* g : kGenerators) {
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from rdb$generators where rdb$generator_name = ?"),
                         {QString::fromLatin1(g)})
                      .toInt(),
                  1)
            << g;
    }
    // gen_id with step 0 reads the current value without moving it, so the check leaves the
    // generator at 0.
    EXPECT_EQ(scalar(QStringLiteral("select gen_id(GEN_N_PAKETA, 0) from rdb$database")).toLongLong(), 0);

    for (const char* p : kProcedures) {
        // The system-flag filter stops a system procedure of the same name from counting.
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from rdb$procedures where rdb$procedure_name = ? "
                                        "and coalesce(rdb$system_flag, 0) = 0"),
                         {QString::fromLatin1(p)})
                      .toInt(),
                  1)
            << p;
    }

    QSqlQuery q(s_db->db());
    // Ordering by field position lists the segments in key order. An unknown index returns no
    // rows, so table stays empty and the comparisons fail.
    ASSERT_TRUE(q.prepare(QStringLiteral(
        "select i.rdb$relation_name, s.rdb$field_name from rdb$indices i "
        "left join rdb$index_segments s on s.rdb$index_name = i.rdb$index_name "
        "where i.rdb$index_name = ? order by s.rdb$field_position")));
    for (const ExpectedIndex& e : kIndexes) {
        SCOPED_TRACE(e.name);
        q.bindValue(0, QString::fromLatin1(e.name));
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
        // Reset for each index, so results from the previous index cannot carry over.
        QString table;
        QStringList segments;
        while (q.next()) {
            // System-table names come back padded with spaces, so they are trimmed before
            // comparing.
            table = q.value(0).toString().trimmed();
            segments << q.value(1).toString().trimmed();
        }
        EXPECT_EQ(table.toStdString(), e.table);
        EXPECT_EQ(segments.join(QLatin1Char(',')).toStdString(), e.segments);
    }

    for (const char* k : kPrimaryKeys) {
        // A missing constraint reads as a null value, which becomes an empty string and fails the
        // comparison.
        EXPECT_EQ(scalar(QStringLiteral("select rdb$constraint_type from rdb$relation_constraints "
                                        "where rdb$constraint_name = ?"),
                         {QString::fromLatin1(k)})
                      .toString()
                      .trimmed()
                      .toStdString(),
                  "PRIMARY KEY")
            << k;
    }
}

TEST_F(SchemaTest, NewDatabaseHasBeenThroughEveryDataMigration)
{
    // Rows 1 and 2 record that the data migrations have run. The maximum of 2 shows no other
    // migration row exists.
    EXPECT_EQ(scalar(QStringLiteral("select max(id) from version_taven")).toInt(), 2);
    EXPECT_EQ(scalar(QStringLiteral("select prim from version_taven where id = 1")).toString(),
              QStringLiteral("Документы обновлены"));
    EXPECT_EQ(scalar(QStringLiteral("select prim from version_taven where id = 2")).toString(),
              QStringLiteral("Документы обновлены повторно"));
}

TEST_F(SchemaTest, GetPacientIndefGivesKeysNoCaseHolds)
{
    // Rolled back at the end of the test. Only EXPECT checks come between, and they do not return
    // early, so the inserted cases are always removed.
    s_db->connection().savepoint(QStringLiteral("INDEF_KEYS"));
    // Cases stored with keys of their own, ahead of the generator.
    for (int indef : {1, 2, 3, 7})
        s_db->exec(QStringLiteral("insert into pacient (lpu, indef) values ('001', ?)"), {indef});

    QList<int> keys;
    // Three separate calls. Each key must be positive, held by no case (so 1, 2, 3 and 7 are
    // skipped) and different from the other two.
    for (int i = 0; i < 3; ++i)
        keys << scalar(QStringLiteral("select pacient_indef from get_pacient_indef")).toInt();
    for (int key : keys) {
        EXPECT_GT(key, 0);
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from pacient where indef = ?"), {key}).toInt(), 0) << key;
    }
    EXPECT_NE(keys[0], keys[1]);
    EXPECT_NE(keys[1], keys[2]);
    EXPECT_NE(keys[0], keys[2]);
    s_db->connection().rollbackToSavepoint(QStringLiteral("INDEF_KEYS"));
}

TEST_F(SchemaTest, FullYearsCountsBirthdaysReachedByDischarge)
{
    struct Case { int indef; const char* lpu; QDate birth; QDate discharge; int years; };
    // Years count only birthdays reached by the discharge date. Born 1990-05-20, the case is 33 on
    // 2024-05-19 and 34 on 2024-05-20. Born on 29 February 2000, it is 23 on 2024-02-28.
    const Case cases[] = {
        {101, "001", QDate(1990, 5, 20), QDate(2024, 5, 19), 33},  // day before the birthday
        {102, "001", QDate(1990, 5, 20), QDate(2024, 5, 20), 34},  // on the birthday
        {103, "001", QDate(1990, 5, 20), QDate(2024, 6, 1), 34},   // later month
        {104, "001", QDate(1990, 5, 20), QDate(2024, 4, 30), 33},  // earlier month
        {105, "266", QDate(2000, 2, 29), QDate(2024, 2, 28), 23},  // leap-day birthday
        {106, "266", QDate(2024, 1, 10), QDate(2024, 1, 12), 0},   // newborn
    };
    // All six cases are inserted in this savepoint and rolled back at the end.
    s_db->connection().savepoint(QStringLiteral("FULL_YEARS"));
    for (const Case& c : cases)
        s_db->exec(QStringLiteral("insert into pacient (lpu, indef, bdate, out_date) values (?, ?, ?, ?)"),
                   {QString::fromLatin1(c.lpu), c.indef, c.birth, c.discharge});
    for (const Case& c : cases) {
        // The organisation is passed as a number parsed from the text code: "001" gives 1 and
        // "266" gives 266.
        EXPECT_EQ(scalar(QStringLiteral("select years from full_years(?, ?)"),
                         {c.indef, QString::fromLatin1(c.lpu).toInt()})
                      .toInt(),
                  c.years)
            << c.indef;
    }
    // The organisation is part of the key: the same case key under another
    // organisation, or no such case, gives a row with no years.
    EXPECT_TRUE(scalar(QStringLiteral("select years from full_years(101, 266)")).isNull());
    // A case key that no case holds also gives a null.
    EXPECT_TRUE(scalar(QStringLiteral("select years from full_years(999, 1)")).isNull());
    s_db->connection().rollbackToSavepoint(QStringLiteral("FULL_YEARS"));
}

TEST_F(SchemaTest, LpuAllInsertNewAddsOnlyAMissingOrganisation)
{
    s_db->connection().savepoint(QStringLiteral("LPU_NEW"));
    // The second call names the same organisation code with other names and type. It must change
    // nothing.
    s_db->exec(QStringLiteral("execute procedure lpu_all_insert_new ?, ?, ?, ?"),
               {QStringLiteral("372"), QStringLiteral("Полное"), QStringLiteral("Краткое"), 2});
    s_db->exec(QStringLiteral("execute procedure lpu_all_insert_new ?, ?, ?, ?"),
               {QStringLiteral("372"), QStringLiteral("Другое"), QStringLiteral("Другое"), 5});
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from lpu_all where lpu = '372'")).toInt(), 1);
    // The short name and type of the first call remain, which shows the second call left the row
    // alone.
    EXPECT_EQ(scalar(QStringLiteral("select shortname from lpu_all where lpu = '372'")).toString(),
              QStringLiteral("Краткое"));
    EXPECT_EQ(scalar(QStringLiteral("select type1 from lpu_all where lpu = '372'")).toInt(), 2);
    // lpu_rang is not passed, yet it reads 1 after the insert.
    EXPECT_EQ(scalar(QStringLiteral("select lpu_rang from lpu_all where lpu = '372'")).toInt(), 1);
    s_db->connection().rollbackToSavepoint(QStringLiteral("LPU_NEW"));
}

} // namespace
