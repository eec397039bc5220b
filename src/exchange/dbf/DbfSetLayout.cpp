/*
 * Holds the column layout of every table in the exchange set as constexpr arrays of field specs,
 * each field with its kind, width and decimals, and gathers them into one array of layouts.
 * dbfTableLayout finds a table by indexing that array with the DbfTable value, so the array has to
 * list the tables in enum order. dbfFileName and dbfFields turn a layout into the file name and
 * the dbf::Field list that the writer opens its files with. The static_assert lines fix the field
 * counts of the larger tables, so an edit that drops or doubles a field stops the build.
 */
#include "exchange/dbf/DbfSetLayout.h"

#include <array>

namespace taven::exchange {
namespace {

// C, N and D build the specs for character, numeric and date fields. A date is always 8 wide, and
// N takes 0 decimals unless told otherwise, so N("tariff_c", 4, 2) is four wide with two decimals.
constexpr DbfFieldSpec C(const char* n, int w) { return {n, 'C', w, 0}; }
constexpr DbfFieldSpec N(const char* n, int w, int dec = 0) { return {n, 'N', w, dec}; }
constexpr DbfFieldSpec D(const char* n) { return {n, 'D', 8, 0}; }

// The order inside each array is the column order of the file. Reordering or renaming a field
// changes the files the export writes and the layout the import reads against.
constexpr std::array kHospcard{
    C("id_record", 36), N("care_type", 2), N("lpu", 3), C("doc_med", 30), N("anonym", 2), N("lpu_send", 6),
    N("hosp_extr", 2), N("disease_h", 2), D("arrival_d"), N("base_prof", 3), N("bed_prof", 3), D("leave_d"),
    N("repeat", 2), C("ds_final", 8), C("mes_final", 7), N("effect", 2), N("result", 2), N("pay_type", 2),
    D("account_d"), N("account_n", 5), N("defect", 3), N("direct", 2), N("otkaz", 3), N("pr_m", 3),
    D("date_tr"), N("vid_tr", 2), C("ksg", 20), N("porakt", 5), N("kanak", 5), N("birthw", 5),
    N("for_pom", 5), N("npp", 5), C("profil", 6), C("PRVS", 6), C("KSG2", 10), N("GERIA", 3),
    D("NPR_DATE"), D("TAL_D"), D("TAL_P"), C("TAL_NUM", 20), N("OS_SLUCH", 2), N("NOVOR", 2),
    N("REZOBR", 3), N("ISHOD", 3), N("IMMUNO", 3), N("POST", 3), N("AMICROB", 3), N("KONS_GER", 3),
    N("RRB", 3), N("CRIT_SOP", 3), C("SHRM", 10),
};
// Whoever adds or removes a field in the array above must change this count with it.
static_assert(kHospcard.size() == 51);

constexpr std::array kPatinfo{
    C("id_record", 36), C("surname", 60), C("first_name", 40), C("sec_name", 40), D("birthday"), C("sex", 1),
    C("doc_type", 2), C("doc_s", 10), C("doc_n", 10), C("policy_s", 15), C("policy_n", 15), N("job_status", 2),
    N("estab_type", 2), C("estab_name", 150), N("social_c", 2), N("insur_c", 2), N("smo", 6), C("smo_name", 100),
    C("smo_place", 32), C("contract_n", 12), N("invalid_t", 2), N("invalid_g", 2), N("lpu_base", 3), N("area_c", 2),
    C("region", 150), N("region_c", 3), C("place", 150), N("place_c", 4), N("place_t", 2), C("street", 150),
    N("street_c", 4), N("street_t", 2), C("house_n", 3), C("house_l", 2), C("flat_n", 3), C("flat_l", 1),
    C("post_index", 6), C("fio", 80), D("update_d"), N("area_r", 2), N("s_opec", 2), D("p_beg"),
    D("p_end"), C("grajd", 3), C("os_sl", 4), N("q_np", 2), N("q_ul", 2), C("korp", 5),
    C("ogrn_si", 15), N("W_P", 2), D("DR_P"), C("MR", 100), C("SNILS", 14), C("OKATOG", 11),
    C("OKATOP", 11), N("VIDPOM", 2), N("VPOLIS", 2), N("PAS_TYP", 2), N("npp", 5), D("DOCDATE"),
    C("DOCORG", 250), C("FAM_P", 100), C("IM_P", 100), C("OT_P", 100),
};
static_assert(kPatinfo.size() == 64);

// WEI and BSA get the room a body weight (70.5) and a body surface (1.85)
// need; their declared sizes cannot hold either.
constexpr std::array kHospdep{
    C("id_record", 36), N("base_prof", 3), N("bed_prof", 3), D("arriv_d"), N("arriv_h", 2), D("leave_d"),
    C("ds_mkb", 8), C("mes", 7), N("group_cur", 2), N("tariff_c", 4, 2), N("ukmp", 5, 3), N("doctor_c", 5),
    C("doctor", 64), N("oper", 2), N("kdfact", 3), N("tarif", 9, 2), C("k_spec", 9), N("perv", 2),
    C("nomk_id", 50), N("op_list", 9), N("mkblist", 9), C("vid_hmp", 15), N("m_hmp", 9), N("npp", 5),
    N("nppd", 5), C("SH", 10), N("DS_ONK", 1), N("DS1_T", 1), N("STAD", 3), N("ONK_T", 3),
    N("ONK_M", 3), N("ONK_N", 3), N("MTSTZ", 1), N("SOD", 5, 2), N("C_ZAB", 1), N("K_FR", 1),
    N("WEI", 5, 1), N("HEI", 3), N("BSA", 4, 2), C("LPU_1", 8), N("PROFIL", 8), N("PRVS", 8),
    C("HGR", 10), C("IDMODP", 10),
};
static_assert(kHospdep.size() == 44);

constexpr std::array kHosppay{
    C("id_record", 36), N("bed_prof", 3), C("mes", 7), N("item", 2), N("tariff_c", 4, 2),
    N("sum_item", 12, 2), D("arriv_d"), D("leave_d"), N("npp", 5), N("nppd", 5),
};
static_assert(kHosppay.size() == 10);

constexpr std::array kDemand{
    N("lpu", 3), N("pack_type", 2), D("date_send"), D("account_d"), N("account_n", 5), N("account_s", 13, 2),
    D("beg_period"), D("end_period"), N("rec_cnt", 6), N("file_count", 3), N("c_sum", 6), C("version", 25),
};
static_assert(kDemand.size() == 12);

constexpr std::array kOperlist{
    N("id", 9), C("op_nomk", 50), D("DATA_OPER"), N("PR_CONS", 1), N("USL_TIP", 1), N("HIR_TIP", 1),
    N("LEK_TIP_L", 1), N("LEK_TIP_V", 1), N("LUCH_TIP", 1), N("PROFIL", 8), N("PRVS", 8), N("NPP_OPER", 9),
    N("SUMV_USL", 9, 2),
};
static_assert(kOperlist.size() == 13);

// This table and several of the small tables after it have no count check, so only review catches
// a lost field in them.
constexpr std::array kMkblist{N("id", 9), C("mkb", 50)};

constexpr std::array kKsgpay{C("id_record", 36), N("npp", 5), C("ksg", 20), N("item", 5), N("sum_item", 12, 2)};

constexpr std::array kBDiag{
    C("id_record", 36), N("npp", 5), N("nppd", 5), N("DIAG_TIP", 1),
    N("DIAG_CODE", 3), N("DIAG_RSLT", 3), D("DIAG_DATE"), N("REC_RSLT", 1),
};

constexpr std::array kNapr{
    C("id_record", 36), N("npp", 5), N("nppd", 5), D("NAPR_DATE"),
    N("NAPR_V", 1), N("MET_ISSL", 1), C("NAPR_USL", 15), C("NAPR_MO", 6),
};

constexpr std::array kCons{C("id_record", 36), N("npp", 5), N("nppd", 5), N("PR_CONS", 1), D("DT_CONS")};

constexpr std::array kOnkUsl{
    C("id_record", 36), N("npp", 5), N("nppd", 5), N("ID_ONK_USL", 7), N("USL_TIP", 1),
    N("HIR_TIP", 1), N("LEK_TIP_L", 1), N("LEK_TIP_V", 1), N("LUCH_TIP", 1), N("PPTR", 1),
};

constexpr std::array kLekPr{
    C("id_record", 36), N("npp", 5), N("nppd", 5), N("ID_ONK_USL", 7), C("REGNUM", 40), D("DATE_INJ"),
    C("code_sh", 10), C("COD_MARK", 100), C("ED_IZM", 3), N("DOSE_INJ", 5, 2), C("METHOD_INJ", 3), N("COL_INJ", 5),
};
static_assert(kLekPr.size() == 12);

constexpr std::array kBProt{C("id_record", 36), N("npp", 5), N("nppd", 5), N("prot", 1), D("D_PROT")};

constexpr std::array kMedDev{N("id", 9), N("NPP_OPER", 9), D("DATE_MED"), N("CODEMEDDEV", 6), C("NUMBER_SER", 100)};

constexpr std::array kOperUsl{N("id", 9), N("NPP_OPER", 9), D("DATE_USL"), C("CODE_USL", 50)};

constexpr std::array kMrUslN{N("id", 9), N("NPP_OPER", 9), N("MR_N", 2), N("PRVS", 4), C("CODE_MD", 25)};

// The position of each entry must equal its DbfTable value, because dbfTableLayout indexes this
// array by that value. The case of each name is the case of the file name, so "MED_DEV" gives
// MED_DEV.dbf and "demand" gives demand.dbf.
const std::array<DbfTableLayout, kDbfTableCount> kTables{{
    {DbfTable::Demand, "demand", kDemand},
    {DbfTable::Hospdep, "hospdep", kHospdep},
    {DbfTable::Hosppay, "hosppay", kHosppay},
    {DbfTable::Patinfo, "patinfo", kPatinfo},
    {DbfTable::Hospcard, "hospcard", kHospcard},
    {DbfTable::Operlist, "operlist", kOperlist},
    {DbfTable::Mkblist, "mkblist", kMkblist},
    {DbfTable::Ksgpay, "ksgpay", kKsgpay},
    {DbfTable::BDiag, "b_diag", kBDiag},
    {DbfTable::BProt, "b_prot", kBProt},
    {DbfTable::Napr, "napr", kNapr},
    {DbfTable::Cons, "cons", kCons},
    {DbfTable::OnkUsl, "onk_usl", kOnkUsl},
    {DbfTable::LekPr, "lek_pr", kLekPr},
    {DbfTable::MedDev, "MED_DEV", kMedDev},
    {DbfTable::MrUslN, "MR_USL_N", kMrUslN},
    {DbfTable::OperUsl, "OPER_USL", kOperUsl},
}};

} // namespace

// Returns every layout in enum order. The constructor of the writer walks this span to open one
// file per table.
std::span<const DbfTableLayout> dbfSetTables()
{
    return kTables;
}

const DbfTableLayout& dbfTableLayout(DbfTable table)
{
    // at() throws std::out_of_range for a value outside the seventeen tables instead of reading
    // past the array.
    return kTables.at(static_cast<std::size_t>(table));
}

QString dbfFileName(DbfTable table)
{
    // For example, DbfTable::MedDev gives "MED_DEV.dbf". The layout names are plain ASCII
    // literals, so reading them as Latin-1 keeps them unchanged.
    return QString::fromLatin1(dbfTableLayout(table).name) + QStringLiteral(".dbf");
}

QList<dbf::Field> dbfFields(DbfTable table)
{
    QList<dbf::Field> out;
    for (const DbfFieldSpec& f : dbfTableLayout(table).fields)
        out.append({QString::fromLatin1(f.name), static_cast<dbf::FieldType>(f.kind), f.width, f.decimals});
    return out;
}

} // namespace taven::exchange
