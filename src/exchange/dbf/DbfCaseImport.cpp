/*
 * Imports hospital cases from a set of DBF tables into PACIENT, PACMOV, PACINO and the list,
 * oncology and diagnosis tables under them. For each patinfo record, importRecord finds the one
 * hospcard row and the hospdep movement rows by id_record, and by npp when it is above 0. It looks
 * for a stored case with the same organisation, number and surname in the year, and then skips it,
 * overwrites it after taking its row, or stores it as new under a fresh INDEF. writeCase then
 * writes the case row, each movement with its operation, extra-diagnosis and oncology rows, and
 * the PACINO row. All of this runs inside one dm.part call, and a DataError or DbfError thrown
 * there becomes the record's failure line. The child tables are indexed once when Impl is built,
 * and each statement slot is prepared on first use and reused. takeCommitRequest reports, once,
 * whether the last record drew an operation-list id.
 */
#include "exchange/dbf/DbfCaseImport.h"

#include "card/CaseChecks.h"
#include "cost/CaseTake.h"
#include "data/CaseDerivedRows.h"
#include "data/CaseOwnLists.h"
#include "data/DM.h"
#include "data/DataError.h"
#include "data/RowMisfits.h"
#include "data/Sql.h"
#include "exchange/ImportOverwrite.h"
#include "exchange/registry/RegistryValues.h"
#include "platform/Utility.h"

#include <QHash>

#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

namespace taven::exchange {

namespace {

using Row = DbfImportRow;
// Column names, generator names and SQL texts here are plain ASCII, so a Latin-1 conversion is
// enough.
QString L(const char* s) { return QString::fromLatin1(s); }

// ---- the rules a column is read by -----------------------------------------------

// A whole number, or nothing for an empty value; junk ("1a") is an error
// naming the file, record and field, never a silent null or 0.
std::optional<qint64> wholeOf(const Row& r, const char* c, const QVariant& v)
{
    if (v.isNull())
        return std::nullopt;
    // dbfWhole is tried first, so numeric fields and clean numeric text pass. Only what it cannot
    // read falls to the text test, which lets a field of spaces count as empty while "1a" throws.
    if (const std::optional<qint64> w = dbfWhole(v))
        return w;
    const QString t = dbfText(v);
    if (t.trimmed().isEmpty())
        return std::nullopt;
    throw r.error(L(c), quotedValue(t) + QStringLiteral(" не число"));
}

// Whole number; 0 when absent or empty.
qint64 intRule(const Row& r, const char* c)
{
    // Only a column that tryValue cannot give is excused as 0. A value that is present but junk
    // still throws through wholeOf.
    const std::optional<QVariant> v = r.tryValue(L(c));
    return v ? wholeOf(r, c, *v).value_or(0) : 0;
}

// As read when its trimmed text is non-empty, else empty; absent or unreadable empty.
QString textRule(const Row& r, const char* c)
{
    const std::optional<QVariant> v = r.tryValue(L(c));
    const QString t = v ? dbfText(*v) : QString();
    // The untrimmed text is kept when it is not blank, so " AB " is stored with its spaces. Only
    // all-blank text becomes empty.
    return t.trimmed().isEmpty() ? QString() : t;
}

// As read; absent or unreadable give empty.
QString asRead(const Row& r, const char* c)
{
    const std::optional<QVariant> v = r.tryValue(L(c));
    return v ? dbfText(*v) : QString();
}

// The first characters of textRule.
QString leftRule(const Row& r, const char* c, int n)
{
    return textRule(r, c).left(n);
}

// A date; empty, absent or unreadable give no date (null).
QVariant dateRule(const Row& r, const char* c)
{
    const std::optional<QVariant> v = r.tryValue(L(c));
    return v && !v->isNull() ? *v : QVariant();
}

// A date that must read; empty gives no date.
QVariant dateValue(const Row& r, const char* c)
{
    // Unlike dateRule, this goes through value(), so a column that cannot be read is not quietly
    // turned into a null date.
    const QVariant v = r.value(L(c));
    return v.isNull() ? QVariant() : v;
}

// Whole number when the column exists and its trimmed text is non-empty, else 0.
qint64 presentInt(const Row& r, const char* c)
{
    return r.has(L(c)) ? intRule(r, c) : 0;
}

// A whole number that must read; empty gives `empty`.
qint64 wholeValue(const Row& r, const char* c, qint64 empty = 0)
{
    // value() rather than tryValue(): the column must be readable. A blank value gives `empty`,
    // and junk throws through wholeOf.
    return wholeOf(r, c, r.value(L(c))).value_or(empty);
}

// A number that must read, decimals kept; empty gives 0.
double realValue(const Row& r, const char* c)
{
    const QVariant v = r.value(L(c));
    if (v.isNull())
        return 0;
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::LongLong)
        return v.toDouble();
    const QString t = v.toString().trimmed();
    if (t.isEmpty())
        return 0;
    bool ok = false;
    const double x = t.toDouble(&ok);
    if (!ok)
        throw r.error(L(c), quotedValue(t) + QStringLiteral(" не число"));
    return x;
}

// The text with "0" in front when it is shorter than two characters.
QString profileText(const QString& t)
{
    // Examples: "7" becomes "07", "" becomes "0", and "123" stays as it is.
    return t.size() < 2 ? QStringLiteral("0") + t : t;
}

// Empty also when the trimmed text is "0".
QString textNotZero(const Row& r, const char* c)
{
    const QString t = textRule(r, c);
    return t.trimmed() == QStringLiteral("0") ? QString() : t;
}


// The patinfo record's npp when it is above 0: its rows are then also chosen by it.
std::optional<qint64> recordNpp(const Row& p)
{
    // An npp that is blank, 0 or negative gives nothing, and the record's rows are then chosen by
    // id_record alone. A junk npp throws.
    const std::optional<QVariant> v = p.tryValue(QStringLiteral("npp"));
    const std::optional<qint64> npp = v ? wholeOf(p, "npp", *v) : std::nullopt;
    return npp && *npp > 0 ? npp : std::nullopt;
}

// A missing number is bound as a database null rather than 0.
QVariant nullable(const std::optional<qint64>& v)
{
    return v ? QVariant(*v) : QVariant();
}

// ---- rows of the set by their keys ---------------------------------------------------------

// Rows of a table by a key column, in table order.
class KeyIndex {
public:
    // A missing key column is only remembered here. A set whose table lacks it fails only when a
    // record actually asks that table for rows, with a DbfError naming the file and the field.
    KeyIndex(const DbfImportTable& table, const char* column, bool numeric) : m_table(table), m_column(L(column))
    {
        m_missing = !table.has(m_column);
        if (m_missing)
            return;
        // Rows whose key cannot be read are left out of the index, so they never belong to any
        // record.
        for (int row = 0; row < table.size(); ++row) {
            const std::optional<QVariant> v = table.readable(row, m_column);
            if (!v)
                continue;
            m_rows[key(*v, numeric)].push_back(row);
        }
    }
    // Returns a reference into the hash, or to one shared empty vector. The reference stays valid
    // while the index lives, because the index is never changed after construction.
    const std::vector<int>& rows(const QString& key) const
    {
        if (m_missing)
            throw dbf::DbfError(QStringLiteral("В файле %1 нет поля %2").arg(m_table.path(), m_column));
        static const std::vector<int> none;
        const auto it = m_rows.constFind(key);
        return it == m_rows.constEnd() ? none : *it;
    }
    // For numeric keys, a value that dbfWhole reads as 7 indexes under "7", and callers look up
    // with QString::number. A value that is not a whole number falls back to its trimmed text.
    static QString key(const QVariant& v, bool numeric)
    {
        if (numeric)
            if (const std::optional<qint64> w = dbfWhole(v))
                return QString::number(*w);
        return dbfText(v).trimmed();
    }

private:
    const DbfImportTable& m_table;
    QString m_column;
    bool m_missing = false;
    QHash<QString, std::vector<int>> m_rows;
};

// Pairs a table of the set with its index. It converts to false when the set lacks the table, and
// callers test that before touching index or table.
struct TableRows {
    const DbfImportTable* table = nullptr;
    std::unique_ptr<KeyIndex> index;
    explicit operator bool() const { return table != nullptr; }
};

TableRows indexed(const DbfImportSet& set, DbfTable t, const char* column, bool numeric)
{
    TableRows out;
    out.table = set.table(t);
    if (out.table)
        out.index = std::make_unique<KeyIndex>(*out.table, column, numeric);
    return out;
}

// A key as the filter compares it: numbers by value.
bool sameNumber(const DbfImportTable& t, int row, const char* column, qint64 wanted)
{
    const std::optional<qint64> v = dbfWhole(t.value(row, L(column)));
    return v && *v == wanted;
}

// The fields of the set the text columns are written from ("TABLE.COLUMN"),
// for the messages.
const QHash<QString, QString>& dbfSources()
{
    static const QHash<QString, QString> sources = [] {
        QHash<QString, QString> m;
        const auto add = [&m](const char* table, std::initializer_list<std::pair<const char*, const char*>> pairs) {
            RowMisfits::addSources(m, table, pairs);
        };
        add("PACIENT", {{"NIB", "doc_med"}, {"SUR_NAME", "surname"}, {"FIRST_NAME", "first_name"},
                        {"LAST_NAME", "sec_name"}, {"SERIA", "policy_s"}, {"NUMBER", "policy_n"},
                        {"NDOG", "contract_n"}, {"POST_IDX", "post_index"}, {"RAION", "region"}, {"PLACE", "place"},
                        {"STREET", "street"}, {"HOME", "house_n"}, {"ROOM", "flat_n"}, {"LPU_DIRECT", "lpu_send"},
                        {"LPU_HOME", "lpu_base"}, {"OUT_PROF", "base_prof"}, {"OUT_MES", "mes_final"},
                        {"PSERIA", "doc_s"}, {"PNUMBER", "doc_n"}, {"KORP", "korp"}, {"KSG", "ksg"},
                        {"TAL_NUM", "TAL_NUM"}, {"DOCORG", "DOCORG"}, {"SHRM", "SHRM"}, {"OUT_MKB", "ds_final"}});
        add("PACMOV", {{"MESL", "mes"}, {"PROF", "base_prof"}, {"MKB", "ds_mkb"}, {"DR_CODE", "doctor_c"},
                       {"KOD_SPEC", "k_spec"}, {"NOMK_ID", "nomk_id"}, {"VID_HMP", "vid_hmp"}, {"SH", "SH"},
                       {"OTDELENIE", "LPU_1"}, {"HGR", "HGR"}, {"IDMODP", "IDMODP"}});
        add("PACINO", {{"COMPANY", "smo_name"}, {"COMP_PLACE", "smo_place"}, {"WORKPL", "estab_name"},
                       {"FIO", "fio"}, {"GRAJD", "grajd"}, {"OS_SL", "os_sl"}, {"OGRN_SMO", "ogrn_si"},
                       {"FAM_P", "FAM_P"}, {"IM_P", "IM_P"}, {"OT_P", "OT_P"}, {"MR", "MR"}, {"SNILS", "SNILS"},
                       {"OKATOG", "OKATOG"}, {"OKATOP", "OKATOP"}});
        return m;
    }();
    return sources;
}

template <std::size_t N>
QStringList columnList(const char* const (&columns)[N])
{
    QStringList out;
    for (const char* column : columns)
        out << L(column);
    return out;
}

// The order must stay in step with the value list in writeMovement, because the insert binds all
// 43 values by position.
constexpr const char* kPacmovColumns[] = {
    "LPU",  "INDEF", "MESL", "PROF", "DATE_IN", "DATE_OUT", "MKB", "KDFACT", "TIPE", "UKMP", "DR_CODE", "VR",
    "ST1",  "ST2",   "ST9",  "ST10", "ST14",    "SUMMA",    "SUMMA_12", "OPER", "KOD_SPEC", "PERV", "STF1", "STF2",
    "STF9", "STF10", "STF14", "ST16", "NOMK_ID", "OPER_LIST_ID", "MKB_LIST_ID", "VID_HMP", "METOD_HMP", "PK", "SH",
    "DS_ONK", "ONK_SL_LIST", "C_ZAB", "OTDELENIE", "PROFIL", "PRVS", "HGR", "IDMODP",
};

} // namespace

// An absent, null or non-numeric smo gives 10. Region-prefixed codes are compared as numbers. With
// region "63", a bare 9, 63009 or 63002 gives 2, 63001 gives 1 and 63004 gives 4. Any other number
// is returned as it is.
int dbfInsurerCode(const std::optional<QVariant>& smo, const QString& regionCode)
{
    if (!smo || smo->isNull())
        return 10;
    const std::optional<qint64> n = dbfWhole(*smo);
    if (!n)
        return 10;
    const auto regional = [&](const char* tail) { return (regionCode + L(tail)).toLongLong(); };
    if (*n == 9 || *n == regional("009") || *n == regional("002"))
        return 2;
    if (*n == regional("001"))
        return 1;
    if (*n == regional("004"))
        return 4;
    return int(*n);
}

// Pads a short referring-organisation code behind the region code to six characters. With region
// "63", "5" gives "630005", "52" gives "630052" and "266" gives "630266". A six-character code
// passes unchanged, an empty one gives "0", and lengths 4, 5 or over 6 give null.
QVariant dbfReferringLpu(const QString& lpuSend, const QString& regionCode)
{
    switch (lpuSend.size()) {
    case 0: return QStringLiteral("0");
    case 1: return regionCode + QStringLiteral("000") + lpuSend;
    case 2: return regionCode + QStringLiteral("00") + lpuSend;
    case 3: return regionCode + QStringLiteral("0") + lpuSend;
    case 6: return lpuSend;
    default: return QVariant();
    }
}

// The kDbfImportFailed prefix, then the record's id_record, then the reason in parentheses.
QString dbfFailureLine(const QString& idRecord, const QString& why)
{
    return QString::fromUtf8(kDbfImportFailed) + idRecord + QStringLiteral(" (") + why + QStringLiteral(")");
}

// Three PAS_TYP values are recoded (5 to 14, 11 to 3, 17 to 9). Every other value passes
// unchanged.
int dbfPassportType(int pasTyp)
{
    switch (pasTyp) {
    case 5: return 14;
    case 11: return 3;
    case 17: return 9;
    default: return pasTyp;
    }
}

// Per-run state. It holds references to the caller's dm, set, request and log, which must outlive
// it. The set must contain patinfo, because the constructor binds that table's reference directly.
struct DbfCaseImport::Impl {
    TDM& dm;
    const DbfImportSet& set;
    const DbfImportRequest& request;
    DbfImportLog& log;
    QSqlDatabase db;

    const DbfImportTable& patinfo;
    RowMisfits misfits{db};
    TableRows hospcard, hospdep, operlist, mkblist, medDev, mrUslN, operUsl;
    TableRows bDiag, napr, bProt, cons, onkUsl, lekPr;
    // Set when a record draws an operation-list id, and cleared at the start and on the failure of
    // each record and by takeCommitRequest.
    bool commitRequested = false;

    // Each slot holds one prepared statement, created on first use and reused for every later
    // record of the run.
    std::unique_ptr<sql::Statement> matchByAdmission, matchByDischarge, newKey, insertCase, updateCase;
    // Takes a stored case's row for this run before an overwrite reads it again.
    CaseTake caseTake{db};
    std::unique_ptr<sql::Statement> removeMovements, removeOutOfRegion;
    CaseOwnLists removeLists{db};
    CaseDerivedRows removeDerived{db};
    std::unique_ptr<sql::Statement> passport, outOfRegion, movement, operation, device, worker, service, mkb;
    std::unique_ptr<sql::Statement> onkSl, diagResult, diagCode, referral, consilium, treatment, drug, contra;
    // Reference lookups for the result and outcome codes. The two select statements differ in the
    // column they filter on, so they need separate slots.
    std::unique_ptr<sql::Statement> v009ByResult, v009ByEffect, v012ByResult, v012ByEffect;

    Impl(TDM& dm_, const DbfImportSet& set_, const DbfImportRequest& request_, DbfImportLog& log_)
        : dm(dm_), set(set_), request(request_), log(log_), db(dm_.database()),
          patinfo(*set_.table(DbfTable::Patinfo))
    {
        // The per-record tables are keyed by id_record as trimmed text. The list tables are keyed
        // numerically by id, matching the QString::number keys the list functions look up with.
        hospcard = indexed(set, DbfTable::Hospcard, "id_record", false);
        hospdep = indexed(set, DbfTable::Hospdep, "id_record", false);
        operlist = indexed(set, DbfTable::Operlist, "id", true);
        mkblist = indexed(set, DbfTable::Mkblist, "id", true);
        medDev = indexed(set, DbfTable::MedDev, "id", true);
        mrUslN = indexed(set, DbfTable::MrUslN, "id", true);
        operUsl = indexed(set, DbfTable::OperUsl, "id", true);
        bDiag = indexed(set, DbfTable::BDiag, "id_record", false);
        napr = indexed(set, DbfTable::Napr, "id_record", false);
        bProt = indexed(set, DbfTable::BProt, "id_record", false);
        cons = indexed(set, DbfTable::Cons, "id_record", false);
        onkUsl = indexed(set, DbfTable::OnkUsl, "id_record", false);
        lekPr = indexed(set, DbfTable::LekPr, "id_record", false);
    }

    // Prepares only when the slot is empty. Later calls reuse the statement whatever text they
    // pass, so each slot must always be given the same SQL.
    sql::Statement& statement(std::unique_ptr<sql::Statement>& slot, const QString& text)
    {
        if (!slot)
            slot = std::make_unique<sql::Statement>(db, text);
        return *slot;
    }
    sql::Statement& statement(std::unique_ptr<sql::Statement>& slot, const char* text)
    {
        return sql::prepareOnce(slot, db, text);
    }
    // Runs a statement of the slot; a row the database refuses is told by
    // the field whose value does not fit, where one is at fault.
    void exec(std::unique_ptr<sql::Statement>& slot, const QString& text, const QVariantList& values)
    {
        try {
            statement(slot, text).exec(values);
        } catch (const DataError& e) {
            throw explained(e, text, values);
        }
    }
    DataError explained(const DataError& e, const QString& text, const QVariantList& values)
    {
        return misfits.explained(e, text, values, dbfSources());
    }
    // The text is made a QString only to be prepared or explained.
    void exec(std::unique_ptr<sql::Statement>& slot, const char* text, const QVariantList& values)
    {
        try {
            statement(slot, text).exec(values);
        } catch (const DataError& e) {
            throw explained(e, QString::fromLatin1(text), values);
        }
    }
    // Draws the next value of the named database generator through dm.
    qint64 next(const char* generator) { return dm.nextGeneratorValue(L(generator)); }

    // The record's rows of a table: by id_record and, when the record has an
    // npp above 0, by npp too; with nppd, the movement's rows.
    std::vector<int> rowsOf(const TableRows& t, const QString& id, std::optional<qint64> npp,
                            std::optional<qint64> nppd = std::nullopt) const
    {
        // Example: with npp 2 and nppd 3, only the id's rows whose npp is 2 and whose nppd is 3
        // are kept. When npp is given, a row with a blank or junk npp is dropped. A table missing
        // from the set gives no rows.
        std::vector<int> out;
        if (!t)
            return out;
        for (int row : t.index->rows(id))
            if ((!npp || sameNumber(*t.table, row, "npp", *npp)) && (!nppd || sameNumber(*t.table, row, "nppd", *nppd)))
                out.push_back(row);
        return out;
    }

    std::optional<DbfImportedCase> importRecord(int patinfoRow);
    void writeCase(const Row& p, const Row& hc, const std::vector<int>& movements, DbfImportedCase& c, bool overwrite);
    QVariantList caseValues(const Row& p, const Row& hc, const Row& firstMovement, const DbfImportedCase& c);
    void writeMovement(const Row& hc, const Row& m, const DbfImportedCase& c, const QString& id,
                       std::optional<qint64> npp);
    qint64 operationList(const Row& m);
    qint64 mkbList(const Row& m);
    QVariant oncology(const Row& m, const QString& id, std::optional<qint64> npp);
    void writeOutOfRegion(const Row& p, const Row& hc, const DbfImportedCase& c);
    QVariant lookup(std::unique_ptr<sql::Statement>& slot, const char* text, int status, qint64 value);
    qint64 resultCode(const Row& p, const Row& hc);
    qint64 outcomeCode(const Row& p, const Row& hc);
};

// The case row's columns in the order of the statement.
constexpr const char* kPacientColumns[] = {
    "LPU", "INDEF", "NIB", "SUR_NAME", "FIRST_NAME", "LAST_NAME", "DOCTYPE", "SERIA", "NUMBER", "COMPANY", "NDOG",
    "SEX", "BDATE", "PEOPLE", "SOCIUM", "POST_IDX", "RAION", "PLACE", "STREET", "HOME", "ROOM", "DIRECT",
    "LPU_DIRECT", "LPU_HOME", "DELIVERY", "HOSPIT", "OUT_DATE", "OUT_PROF", "OUT_MES", "EFFECT", "SUMMA", "KONTING",
    "INSUR_C", "RESULT", "DISEASEH", "PAYTYPE_ID", "ANONYM_ID", "DIRECT_ID", "PASPORTTYPE", "PSERIA", "PNUMBER",
    "OTKAZ", "PR_M", "KOD_PLACE", "KOD_STREET", "KORP", "DATE_TR", "VID_TR", "SUMMAF", "KSG", "PORAKTANT_A",
    "BIRTHWEIGHT", "FORM_POM", "KANAK", "GERIA", "NPR_DATE", "TAL_D", "TAL_P", "TAL_NUM", "OS_SLUCH", "NOVOR",
    "REZOBR", "ISHOD", "DOCDATE", "DOCORG", "VMP", "IMMUNO", "POST", "AMICROB", "REAB", "CRIT_SOP", "SHRM",
    "OUT_MKB", "OUT_KDFACT",
};

// Binds status and value and returns the first column of the first row, or 0 when the reference
// table has no match.
QVariant DbfCaseImport::Impl::lookup(std::unique_ptr<sql::Statement>& slot, const char* text, int status,
                                     qint64 value)
{
    QSqlQuery& q = statement(slot, text).run({status, value});
    return q.next() ? q.value(0) : QVariant(0);
}

// The federal result code; any failure gives 0.
qint64 DbfCaseImport::Impl::resultCode(const Row& p, const Row& hc)
{
    // Order of precedence. A non-zero REZOBR from the file wins; text that is not a whole number
    // gives 0. Next, effect 6 gives 301. Next, when a REZOBR column exists, mes_final 6400001 also
    // gives 301. Otherwise insur_c 3 looks V009 up by result with status 1, and anything else
    // looks it up by effect with status 2.
    try {
        const qint64 effect = intRule(hc, "effect");
        if (hc.has(L("REZOBR"))) {
            const QString t = textRule(hc, "REZOBR").trimmed();
            if (!t.isEmpty() && t != QStringLiteral("0"))
                return dbfWhole(t).value_or(0);
        }
        if (effect == 6)
            return 301;
        if (hc.has(L("REZOBR")) && textRule(hc, "mes_final").trimmed() == QStringLiteral("6400001"))
            return 301;
        if (intRule(p, "insur_c") == 3)
            return sql::keyOf(lookup(v009ByResult,
                                     "select distinct V009 from SPR_V009_V012 where STATUS = ? and RESULT = ?", 1,
                                     intRule(hc, "result")));
        return sql::keyOf(
            lookup(v009ByEffect, "select distinct V009 from SPR_V009_V012 where STATUS = ? and EFFECT = ?", 2, effect));
    } catch (const DataError&) {
        // A DataError while reading a field or running a lookup stores 0 instead of failing the
        // record.
        return 0;
    }
}

// The federal outcome code; any failure gives 0.
qint64 DbfCaseImport::Impl::outcomeCode(const Row& p, const Row& hc)
{
    // With an ISHOD column, a non-zero value wins, and a blank or "0" value with mes_final 6400001
    // gives 304. Otherwise effect 6 looks V012 up by result with status 6, insur_c 3 looks it up
    // by effect with status 1, and anything else looks it up by result with status 2.
    try {
        if (hc.has(L("ISHOD"))) {
            const QString t = textRule(hc, "ISHOD").trimmed();
            if (!t.isEmpty() && t != QStringLiteral("0"))
                return dbfWhole(t).value_or(0);
            if (textRule(hc, "mes_final").trimmed() == QStringLiteral("6400001"))
                return 304;
        }
        // Both by-result lookups share the slot v012ByResult, so they must bind this same text.
        const char* byResult = "select distinct V012 from SPR_V009_V012 where STATUS = ? and RESULT = ?";
        if (intRule(hc, "effect") == 6)
            return sql::keyOf(lookup(v012ByResult, byResult, 6, intRule(hc, "result")));
        if (intRule(p, "insur_c") == 3)
            return sql::keyOf(lookup(v012ByEffect,
                                     "select distinct V012 from SPR_V009_V012 where STATUS = ? and EFFECT = ?", 1,
                                     intRule(hc, "effect")));
        return sql::keyOf(lookup(v012ByResult, byResult, 2, intRule(hc, "result")));
    } catch (const DataError&) {
        return 0;
    }
}

// Builds the 74 values bound, in order, to kPacientColumns for both the insert and the update. A
// change to either list must be made in the other at the same place.
QVariantList DbfCaseImport::Impl::caseValues(const Row& p, const Row& hc, const Row& firstMovement,
                                             const DbfImportedCase& c)
{
    const auto address = [&](const char* column) {
        // The one column outside the required layout that must be there.
        const QString t = dbfText(p.value(L(column)));
        return t.trimmed().isEmpty() ? QString() : t.left(30);
    };
    // Stored padded by PadZeros to three characters unless it is blank or "0", which both give
    // empty.
    const QString lpuBase = textRule(p, "lpu_base").trimmed();
    const QVariant outDate = dateValue(hc, "leave_d");
    const QString outProf = dbfText(hc.value(L("base_prof"))).trimmed();
    const QString ksg = textRule(hc, "ksg");
    // firstMovement is an empty Row when the case has no movements, and exists() keeps these reads
    // off it. VMP becomes "99" only when vid_hmp and m_hmp of the first movement are both
    // non-blank and not "0".
    const QString vidHmp = firstMovement.exists() ? textRule(firstMovement, "vid_hmp").trimmed() : QString();
    const QString mHmp = firstMovement.exists() ? textRule(firstMovement, "m_hmp").trimmed() : QString();
    const bool highTech = !vidHmp.isEmpty() && !mHmp.isEmpty() && vidHmp != QStringLiteral("0")
                          && mHmp != QStringLiteral("0");
    // tryValue, so a set without DOCDATE gives a null date rather than an error.
    const std::optional<QVariant> docDate = p.tryValue(L("DOCDATE"));

    return {
        sql::text(c.lpu),
        c.indef,
        sql::text(c.nib),
        sql::text(dbfText(p.value(L("surname"))).trimmed()),
        sql::text(textRule(p, "first_name")),
        sql::text(textRule(p, "sec_name")),
        wholeValue(p, "doc_type"),
        sql::text(textNotZero(p, "policy_s")),
        sql::text(textNotZero(p, "policy_n")),
        dbfInsurerCode(p.tryValue(L("smo")), request.regionCode),
        sql::text(textRule(p, "contract_n")),
        intRule(p, "sex"),
        dateRule(p, "birthday"),
        0,
        intRule(p, "job_status"),
        sql::text(textRule(p, "post_index")),
        sql::text(address("region")),
        sql::text(address("place")),
        sql::text(address("street")),
        sql::text(asRead(p, "house_n").trimmed()),
        sql::text(asRead(p, "flat_n").trimmed()),
        kCodeImportedUnchecked,
        dbfReferringLpu(textRule(hc, "lpu_send").trimmed(), request.regionCode),
        sql::text(!lpuBase.isEmpty() && lpuBase != QStringLiteral("0") ? PadZeros(lpuBase, 3) : QString()),
        intRule(hc, "hosp_extr"),
        intRule(hc, "repeat"),
        outDate,
        sql::text(profileText(outProf)),
        sql::text(asRead(hc, "mes_final").trimmed()),
        intRule(hc, "effect"),
        0,
        intRule(p, "social_c"),
        intRule(p, "insur_c"),
        intRule(hc, "result"),
        intRule(hc, "disease_h"),
        intRule(hc, "pay_type"),
        intRule(hc, "anonym"),
        intRule(hc, "direct"),
        intRule(p, "PAS_TYP"),
        sql::text(textNotZero(p, "doc_s")),
        sql::text(textNotZero(p, "doc_n")),
        intRule(hc, "otkaz"),
        intRule(hc, "pr_m"),
        intRule(p, "q_np"),
        intRule(p, "q_ul"),
        sql::text(asRead(p, "korp")),
        dateRule(hc, "date_tr"),
        intRule(hc, "vid_tr"),
        0,
        sql::text(ksg.isEmpty() ? QStringLiteral("0") : ksg),
        intRule(hc, "porakt"),
        intRule(hc, "birthw"),
        intRule(hc, "for_pom"),
        intRule(hc, "kanak"),
        presentInt(hc, "GERIA"),
        dateRule(hc, "NPR_DATE"),
        dateRule(hc, "TAL_D"),
        dateRule(hc, "TAL_P"),
        sql::text(textRule(hc, "TAL_NUM")),
        presentInt(hc, "OS_SLUCH"),
        presentInt(hc, "NOVOR"),
        resultCode(p, hc),
        outcomeCode(p, hc),
        docDate && !docDate->isNull() ? *docDate : QVariant(),
        sql::text(asRead(p, "DOCORG")),
        sql::text(highTech ? QStringLiteral("99") : QString()),
        presentInt(hc, "IMMUNO"),
        presentInt(hc, "POST"),
        presentInt(hc, "AMICROB"),
        presentInt(hc, "RRB"),
        presentInt(hc, "CRIT_SOP"),
        sql::text(asRead(hc, "SHRM")),
        sql::text(asRead(hc, "ds_final")),
        0,
    };
}

std::optional<DbfImportedCase> DbfCaseImport::Impl::importRecord(int patinfoRow)
{
    // Example id "1266230001234" gives organisation "266" (characters 2-4), year digits "23" and
    // number "0001234", which becomes "1234". All leading zeros go, so a number of only zeros
    // becomes empty.
    const Row p(&patinfo, patinfoRow);
    // The key: insurance digit, organisation, two year digits, case-history number.
    const QString id = asRead(p, "id_record").trimmed();
    DbfImportedCase c;
    c.lpu = id.mid(1, 3);
    QString nib = id.mid(6);
    while (nib.startsWith(u'0'))
        nib.remove(0, 1);
    // Cleared first so that takeCommitRequest reflects only this record.
    commitRequested = false;
    // A case stored without its organisation's code shows under none.
    if (c.lpu.trimmed().size() != 3) {
        log.failed(dbfFailureLine(id, QStringLiteral("в id_record нет трёхзначного кода медицинской организации "
                                                     "(знаки 2-4); случай не загружен")));
        return std::nullopt;
    }
    try {
        std::optional<DbfImportedCase> written;
        dm.part([&] {
            const std::optional<qint64> npp = recordNpp(p);
            const std::vector<int> cards = rowsOf(hospcard, id, npp);
            if (cards.size() > 1) {
                // Which of them holds the case is not known.
                QStringList numbers;
                for (int row : cards)
                    numbers << QString::number(hospcard.table->recordNumber(row));
                throw dbf::DbfError(QStringLiteral("в hospcard.dbf несколько записей этого случая (записи %1), "
                                                   "случай не загружен")
                                        .arg(numbers.join(QStringLiteral(", "))));
            }
            // The case row's dates, results and discharge come from it: a
            // case without it would be stored (or overwrite one) with none.
            if (cards.empty())
                throw dbf::DbfError(QStringLiteral("в hospcard.dbf нет записи этого случая, случай не загружен"));
            const Row hc(hospcard.table, cards.front());
            const std::vector<int> movements = rowsOf(hospdep, id, npp);
            const QString docMed = dbfText(hc.value(L("doc_med"))).trimmed();
            // doc_med wins only when it is longer than the number taken from id_record. With nib
            // "1234" and doc_med "A1234" the case gets "A1234", while a doc_med of equal length is
            // ignored.
            c.nib = docMed.size() > nib.size() ? docMed : nib;

            // Matching: the same organisation, number and surname in the year
            // of admission or discharge.
            bool overwrite = false;
            // A mode other than AllAsNew with check 0 matches by admission year, and check 1
            // matches by discharge year. Any other check value skips matching, so the record is
            // always stored as new.
            const int check = request.duplicateCheckMode;
            if (request.mode != DbfImportMode::AllAsNew && (check == 0 || check == 1)) {
                const QVariant d = dateRule(hc, check == 0 ? "arrival_d" : "leave_d");
                // Without the date, the year comes from characters 5-6 of id_record: "23" gives
                // 2023, and non-digits give 2000. The window is that whole calendar year.
                const int year = d.isNull() ? 2000 + id.mid(4, 2).toInt() : d.toDate().year();
                const QVariantList values{sql::text(c.lpu), sql::text(c.nib),
                                          sql::text(dbfText(p.value(L("surname"))).trimmed()), QDate(year, 1, 1),
                                          QDate(year, 12, 31)};
                const auto match = [&]() -> QSqlQuery& {
                    return check == 0
                        ? statement(matchByAdmission,
                                    "select p.INDEF, p.ACCOUNT, p.NIB from PACIENT p where p.LPU = ? and p.NIB = ? "
                                    "and trim(p.SUR_NAME) = ? and exists (select 1 from PACMOV m where "
                                    "m.INDEF = p.INDEF and m.DATE_IN between ? and ?)")
                              .run(values)
                        : statement(matchByDischarge,
                                    "select p.INDEF, p.ACCOUNT, p.NIB from PACIENT p where p.LPU = ? and p.NIB = ? "
                                    "and trim(p.SUR_NAME) = ? and p.OUT_DATE between ? and ?")
                              .run(values);
                };
                struct Stored {
                    qint64 indef = 0;
                    qint64 account = 0;
                    QString nib;
                };
                // The first case that matches, or the one of the key when it
                // still matches.
                const auto stored = [&](std::optional<qint64> key) -> std::optional<Stored> {
                    QSqlQuery* found = nullptr;
                    try {
                        found = &match();
                    } catch (const DataError& e) {
                        // The values compared are those of the case row.
                        throw explained(e, QStringLiteral("insert into PACIENT (LPU, NIB, SUR_NAME) values (?, ?, ?)"),
                                        values.mid(0, 3));
                    }
                    QSqlQuery& q = *found;
                    std::optional<Stored> out;
                    // With a key, rows are read until that INDEF appears. A null ACCOUNT reads as
                    // 0, which the checks below treat as not in an account.
                    while (!out && q.next())
                        if (!key || sql::keyOf(q.value(0)) == *key)
                            out = Stored{sql::keyOf(q.value(0)), q.value(1).isNull() ? 0 : sql::keyOf(q.value(1)),
                                         sql::textOf(q.value(2)).trimmed()};
                    // Ends the result so that the same prepared statement can run again for the
                    // reread after the take.
                    q.finish();
                    return out;
                };
                std::optional<Stored> found = stored(std::nullopt);
                // Another user may have put the case into an account or
                // changed it since: an overwrite goes only by what is read
                // once the row is ours.
                if (found && found->account == 0 && request.mode != DbfImportMode::OnlyNew) {
                    const qint64 indef = found->indef;
                    found = takenForOverwrite(caseTake, {c.lpu, int(indef)}, [&] { return stored(indef); });
                }
                if (found) {
                    const qint64 indef = found->indef;
                    const qint64 account = found->account;
                    const QString foundNib = found->nib;
                    if (account != 0) {
                        log.failed(QStringLiteral("Запись включена в счёт %1 - перезаписать нельзя; lpu = %2"
                                                  "      ID_RECORD: %3")
                                       .arg(account)
                                       .arg(c.lpu, foundNib));
                        // Returning from the lambda leaves written empty, so the record ends with
                        // nothing stored and only this line in the log.
                        return;
                    }
                    if (request.mode == DbfImportMode::OnlyNew) {
                        log.line(QStringLiteral("По требованиям приема, запись существует - перезаписать нельзя; "
                                                "lpu = %1   ID_RECORD: %2      indef=%3")
                                     .arg(c.lpu, foundNib)
                                     .arg(indef));
                        return;
                    }
                    overwrite = true;
                    c.indef = indef;
                }
            }
            // Both new cases and records that matched nothing get a fresh INDEF from
            // GET_PACIENT_INDEF.
            if (!overwrite)
                c.indef = sql::keyOf(statement(newKey, "select PACIENT_INDEF from GET_PACIENT_INDEF").scalar());
            writeCase(p, hc, movements, c, overwrite);
            // Set only after writeCase returns, so a record that throws anywhere inside reports no
            // case.
            written = c;
        });
        return written;
    } catch (const DataError& e) {
        log.failed(dbfFailureLine(id, e.text()));
    } catch (const dbf::DbfError& e) {
        log.failed(dbfFailureLine(id, e.text()));
    }
    // A failed record does not ask for a commit, even if it drew an operation-list id before it
    // failed.
    commitRequested = false;
    return std::nullopt;
}

void DbfCaseImport::Impl::writeCase(const Row& p, const Row& hc, const std::vector<int>& movements,
                                    DbfImportedCase& c, bool overwrite)
{
    const Row first = movements.empty() ? Row() : Row(hospdep.table, movements.front());
    const QVariantList values = caseValues(p, hc, first, c);
    // Built once from kPacientColumns and shared by the insert and the update texts.
    static const QStringList columns = columnList(kPacientColumns);
    // On an overwrite, the case's lists, derived rows, movements and PACINO row are removed before
    // the update. They are all written anew below from the file, so none of the old rows remains
    // beside them.
    if (overwrite) {
        const QVariantList key{sql::text(c.lpu), c.indef};
        // The old lists go, but those another case's stays share.
        removeLists.remove({c.lpu, int(c.indef)});
        // The old pricing's rows go with the movements they were derived from.
        removeDerived.remove(c.indef);
        exec(removeMovements, "delete from PACMOV where LPU = ? and INDEF = ?", key);
        exec(removeOutOfRegion, "delete from PACINO where LPU = ? and INDEF = ?", key);
        // The SET list is rebuilt on every call but always comes out as the same text, so the
        // single updateCase slot stays valid.
        QStringList sets;
        for (const QString& column : columns)
            sets << column + QStringLiteral(" = ?");
        // No account condition: the case was taken before it was read again
        // in no account, and no one else can stamp it until the run ends.
        const QString text =
            QStringLiteral("update PACIENT set %1 where LPU = ? and INDEF = ?").arg(sets.join(QStringLiteral(", ")));
        // The 74 column values fill the SET list, and the two key values fill the WHERE clause.
        exec(updateCase, text, values + key);
    } else {
        static const QString text = sql::insertText(QStringLiteral("PACIENT"), columns);
        exec(insertCase, text, values);
    }

    const QString id = asRead(p, "id_record").trimmed();
    const std::optional<qint64> npp = recordNpp(p);
    // A case without a single movement is no case; one without some of its
    // movements would carry bed days and money of part of the stay: a
    // movement that fails fails the whole record.
    if (movements.empty())
        throw dbf::DbfError(QStringLiteral("в hospdep.dbf нет ни одного движения случая"));
    for (int row : movements)
        writeMovement(hc, Row(hospdep.table, row), c, id, npp);

    // The passport type, recoded; its failure is of no consequence.
    try {
        // The case row was written with the raw PAS_TYP, for example 5, and this update turns it
        // into the recoded value, 14. When the update fails, the raw value stays.
        dm.part([&] {
            exec(passport, "update PACIENT set PASPORTTYPE = ? where LPU = ? and INDEF = ?", {dbfPassportType(int(intRule(p, "PAS_TYP"))), sql::text(c.lpu), c.indef});
        });
    } catch (const DataError&) {
    }
    writeOutOfRegion(p, hc, c);
}

void DbfCaseImport::Impl::writeOutOfRegion(const Row& p, const Row& hc, const DbfImportedCase& c)
{
    const QString fio = textRule(p, "fio");
    // A person's name part comes from its own column when that is not blank, otherwise it is split
    // out of fio by the given function. A blank fio gives empty.
    const auto person = [&](const char* column, QString (*part)(const QString&)) {
        const QString own = textRule(p, column);
        if (!own.isEmpty())
            return own;
        return fio.trimmed().isEmpty() ? QString() : part(fio);
    };
    qint64 vidpom = intRule(p, "VIDPOM");
    // A VIDPOM of 3 on a case with otkaz 1 or more becomes 12 when prvs is 76 or 95, and 13
    // otherwise.
    if (vidpom == 3 && intRule(hc, "otkaz") >= 1) {
        const qint64 prvs = intRule(hc, "prvs");
        vidpom = prvs == 76 || prvs == 95 ? 12 : 13;
    }
    QVariant drP;
    // A DR_P of 1899-12-30 is stored as null, like an empty date.
    if (const std::optional<QVariant> v = p.tryValue(L("DR_P")); v && !v->isNull() && v->toDate() != QDate(1899, 12, 30))
        drP = *v;
    // TERR_REG gets the region code as a number, and POST is always stored as empty text.
    exec(outOfRegion, "insert into PACINO (LPU, INDEF, COMPANY, COMP_PLACE, TERR, WORKPL, POST, FIO, TERR_REG, STATUS_P, "
              "P_BEGIN, P_END, GRAJD, OS_SL, OGRN_SMO, W_P, DR_P, FAM_P, IM_P, OT_P, MR, SNILS, OKATOG, OKATOP, "
              "VIDPOM, VPOLIS, PROFIL, PRVS) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
              "?, ?, ?, ?, ?, ?)", {sql::text(c.lpu), c.indef, sql::text(asRead(p, "smo_name").left(100)),
               sql::text(asRead(p, "smo_place").left(30)), intRule(p, "area_c"), sql::text(leftRule(p, "estab_name", 150)),
               sql::text(QString()), sql::text(asRead(p, "fio").left(80)), request.regionCode.toLongLong(),
               intRule(p, "s_opec"), dateRule(p, "p_beg"), dateRule(p, "p_end"), sql::text(asRead(p, "grajd")),
               sql::text(asRead(p, "os_sl")), sql::text(asRead(p, "ogrn_si")), intRule(p, "W_P"), drP,
               sql::text(person("FAM_P", FioSurname)), sql::text(person("IM_P", FioFirstName)),
               sql::text(person("OT_P", FioPatronymic)), sql::text(asRead(p, "MR")), sql::text(asRead(p, "SNILS")),
               sql::text(asRead(p, "OKATOG")), sql::text(asRead(p, "OKATOP")), vidpom, intRule(p, "VPOLIS"),
               intRule(hc, "profil"), intRule(hc, "PRVS")});
}

void DbfCaseImport::Impl::writeMovement(const Row& hc, const Row& m, const DbfImportedCase& c, const QString& id,
                                        std::optional<qint64> npp)
{
    // The first 11 characters, upper-cased, are trimmed only after the cut.
    const QString mkbText = dbfText(m.value(L("ds_mkb"))).left(11).toUpper().trimmed();
    const std::optional<QVariant> kdfact = m.tryValue(L("kdfact"));
    // A nomk_id of "0" is stored as empty; any other value keeps its untrimmed text.
    const QString nomk = textRule(m, "nomk_id").trimmed() == QStringLiteral("0") ? QString() : textRule(m, "nomk_id");
    // value(), so ukmp must be readable; a null ukmp is stored as 0.
    const QVariant ukmp = m.value(L("ukmp"));
    // The list ids and the PK are drawn, and the list rows written, before the movement row, so
    // that their keys can be bound into it.
    const qint64 operListId = operationList(m);
    const qint64 mkbListId = mkbList(m);
    const qint64 pk = next("GEN_PACMOV_PK");
    qint64 cZab = 0;
    // C_ZAB is set only when the column exists in the set. A 0 on a case with otkaz 1 or more
    // becomes 1, and an absent column stays 0.
    if (m.has(L("C_ZAB"))) {
        cZab = intRule(m, "C_ZAB");
        if (cZab == 0 && intRule(hc, "otkaz") >= 1)
            cZab = 1;
    }
    // Writes the movement's oncology rows first and gives back the key they share, or null, for
    // ONK_SL_LIST.
    const QVariant onkKey = oncology(m, id, npp);
    static const QString text = sql::insertText(QStringLiteral("PACMOV"), columnList(kPacmovColumns));
    // kdfact gives null when the column is absent or blank, and throws on junk.
    exec(movement, text,
         {sql::text(c.lpu),
               c.indef,
               sql::text(asRead(m, "mes")),
               sql::text(profileText(dbfText(m.value(L("base_prof"))).trimmed())),
               dateValue(m, "arriv_d"),
               dateValue(m, "leave_d"),
               sql::text(mkbText),
               kdfact ? nullable(wholeOf(m, "kdfact", *kdfact)) : QVariant(),
               0,
               ukmp.isNull() ? QVariant(0) : ukmp,
               sql::text(textRule(m, "doctor_c")),
               0, 0, 0, 0, 0, 0, 0, 0,
               wholeValue(m, "oper"),
               sql::text(textRule(m, "k_spec")),
               intRule(m, "perv"),
               0, 0, 0, 0, 0, 0,
               sql::text(nomk),
               operListId,
               mkbListId,
               sql::text(textRule(m, "vid_hmp")),
               intRule(m, "m_hmp"),
               pk,
               sql::text(asRead(m, "SH")),
               m.has(L("DS_ONK")) ? QVariant(intRule(m, "DS_ONK")) : QVariant(),
               onkKey,
               cZab,
               sql::text(asRead(m, "LPU_1")),
               intRule(m, "PROFIL"),
               intRule(m, "PRVS"),
               sql::text(asRead(m, "HGR")),
               sql::text(asRead(m, "IDMODP"))});
}

// The operation list of a movement: its id, or 0.
qint64 DbfCaseImport::Impl::operationList(const Row& m)
{
    // Gives 0, writing nothing, when the set has no operlist table or the movement's op_list is
    // blank or 0.
    if (!operlist)
        return 0;
    const qint64 dbfList = wholeValue(m, "op_list");
    if (dbfList == 0)
        return 0;
    qint64 listId = next("GEN_OPER_LIST");
    // A generator value of 0 is replaced by 1, so a list that exists never gets the id 0.
    if (listId == 0)
        listId = 1;
    // Set as soon as a list id is drawn, even when no operlist row carries that id.
    commitRequested = true;
    const QString key = QString::number(dbfList);
    for (int row : operlist.index->rows(key)) {
        const Row o(operlist.table, row);
        const auto operDate = [](const Row& r, const char* column) {
            const QVariant d = dateRule(r, column);
            return d.isNull() || d.toDate() == QDate(1899, 12, 30) ? QVariant() : d;
        };
        // Each operation draws its own number from the same generator as the list id, and that
        // number becomes NPP_OPER in the database. The DBF NPP_OPER only links the operation to
        // its child rows.
        const qint64 operationNumber = next("GEN_OPER_LIST");
        exec(operation, "insert into OPERLIST (ID, NOMK_ID, PR_CONS, USL_TIP, HIR_TIP, LEK_TIP_L, LEK_TIP_V, "
                             "LUCH_TIP, DATA_OPER, PROFIL, PRVS, NPP_OPER) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)", {listId, sql::text(dbfText(o.value(L("op_nomk")))), presentInt(o, "PR_CONS"),
                   presentInt(o, "USL_TIP"), presentInt(o, "HIR_TIP"), presentInt(o, "LEK_TIP_L"),
                   presentInt(o, "LEK_TIP_V"), presentInt(o, "LUCH_TIP"), operDate(o, "DATA_OPER"),
                   intRule(o, "PROFIL"), intRule(o, "PRVS"), operationNumber});
        // An operation whose NPP_OPER is blank, 0 or negative gets no devices, workers or
        // services; junk there throws.
        const std::optional<qint64> dbfNumber = wholeOf(o, "NPP_OPER", o.value(L("NPP_OPER")));
        if (!dbfNumber || *dbfNumber <= 0)
            continue;
        // The operation's devices, workers and services, each table only when
        // it was in the set.
        const auto children = [&](const TableRows& t, const std::function<void(const Row&, qint64)>& write) {
            if (!t)
                return;
            for (int childRow : t.index->rows(key))
                if (sameNumber(*t.table, childRow, "NPP_OPER", *dbfNumber))
                    write(Row(t.table, childRow), next("GEN_OPER_LIST"));
        };
        children(medDev, [&](const Row& r, qint64 number) {
            exec(device, "insert into MED_DEV (ID, NPP_OPER, NPP, DATE_MED, CODE_MEDDEV, NUMBER_SER) "
                              "values (?, ?, ?, ?, ?, ?)", {listId, operationNumber, number, operDate(r, "DATE_MED"),
                       nullable(wholeOf(r, "CODEMEDDEV", r.value(L("CODEMEDDEV")))), sql::text(dbfText(r.value(L("NUMBER_SER"))))});
        });
        children(mrUslN, [&](const Row& r, qint64 number) {
            exec(worker, "insert into MR_USL_N (ID, NPP_OPER, NPP, MR_N, PRVS, CODE_MD) values (?, ?, ?, ?, ?, ?)", {listId, operationNumber, number, nullable(wholeOf(r, "MR_N", r.value(L("MR_N")))),
                       nullable(wholeOf(r, "PRVS", r.value(L("PRVS")))), sql::text(dbfText(r.value(L("CODE_MD"))))});
        });
        children(operUsl, [&](const Row& r, qint64 number) {
            exec(service, "insert into OPER_USL (ID, NPP_OPER, NPP, DATE_USL, CODE_USL) values (?, ?, ?, ?, ?)", {listId, operationNumber, number, operDate(r, "DATE_USL"),
                       sql::text(dbfText(r.value(L("CODE_USL"))))});
        });
    }
    return listId;
}

// The extra-diagnosis list of a movement: its id, or 0.
qint64 DbfCaseImport::Impl::mkbList(const Row& m)
{
    if (!mkblist)
        return 0;
    // The list id is drawn before the rows are known, and it is returned whenever the list has
    // rows, even when all their codes are blank.
    const qint64 listId = next("GEN_MKB_LIST");
    // A blank mkblist reads as 0 and is looked up as the key "0".
    const std::vector<int>& rows = mkblist.index->rows(QString::number(wholeValue(m, "mkblist")));
    for (int row : rows) {
        const QString code = dbfText(mkblist.table->value(row, QStringLiteral("mkb")));
        if (!code.trimmed().isEmpty())
            exec(mkb, "insert into MKB_LIST (ID, MKB) values (?, ?)", {listId, sql::text(code)});
    }
    return rows.empty() ? 0 : listId;
}

// The oncology rows of a movement under its one key; the key, or null.
QVariant DbfCaseImport::Impl::oncology(const Row& m, const QString& id, std::optional<qint64> npp)
{
    // The movement's one oncology key is drawn lazily, at most once. It is shared by every row
    // written in the steps below and returned as null when nothing drew it.
    std::optional<qint64> key;
    const auto draw = [&] {
        if (!key)
            key = next("GEN_ONK");
        return *key;
    };
    // A column absent from the set gives 0, while a present but blank column gives 0 through
    // wholeValue.
    const auto whole = [](const Row& r, const char* column) { return r.has(L(column)) ? wholeValue(r, column) : 0; };

    // 1. The oncology record, when a stage or a TNM category is given.
    if (m.has(L("STAD")) || m.has(L("DS1_T")) || m.has(L("ONK_T")) || m.has(L("ONK_N")) || m.has(L("ONK_M"))) {
        bool staged = false;
        for (const char* column : {"STAD", "ONK_T", "ONK_N", "ONK_M"})
            if ((staged = wholeValue(m, column) > 0))
                break;
        if (staged)
            exec(onkSl, "insert into ONK_SL (ID, DS1_T, STAD, ONK_T, ONK_N, ONK_M, MTSTZ, SOD) "
                             "values (?, ?, ?, ?, ?, ?, ?, ?)", {draw(), whole(m, "DS1_T"), whole(m, "STAD"), whole(m, "ONK_T"), whole(m, "ONK_N"),
                       whole(m, "ONK_M"), whole(m, "MTSTZ"), m.has(L("SOD")) ? realValue(m, "SOD") : 0.0});
    }
    // The movement's nppd links it to its rows in the oncology tables; blank gives 0.
    const qint64 nppd = wholeValue(m, "nppd");

    // 2. Diagnostics: a case that has any gives every movement a key.
    if (bDiag) {
        const std::vector<int> rows = rowsOf(bDiag, id, npp);
        // The key is drawn when the record has any diagnostic rows at all, even when none belong
        // to this movement, so every movement of such a case gets a key.
        if (!rows.empty())
            draw();
        const bool dated = bDiag.table->has(QStringLiteral("DIAG_DATE"));
        for (int row : rows) {
            const Row r(bDiag.table, row);
            if (!sameNumber(*bDiag.table, row, "NPPD", nppd))
                continue;
            const qint64 type = wholeValue(r, "DIAG_TIP");
            // DIAG_DATE is optional in the set and is bound as text.
            const QVariant date = dated ? sql::text(dbfText(r.value(L("DIAG_DATE")))) : QVariant();
            // Type 1 stores DIAG_RSLT as the result and DIAG_CODE as the status. Type 2 stores
            // DIAG_CODE as the code and DIAG_RSLT as the status. Rows of any other type are
            // skipped, and the key is bound as text.
            if (type == 1) {
                exec(diagResult, "insert into DIAG_RSLT_MOV (ID_R_M, STATUS, ID_POLY, DIAG_DATE) values (?, ?, ?, ?)", {QString::number(wholeValue(r, "DIAG_RSLT")), QString::number(wholeValue(r, "DIAG_CODE")),
                           QString::number(*key), date});
            } else if (type == 2) {
                exec(diagCode, "insert into DIAG_CODE_MOV (ID_IGH, STATUS, ID_POLY, DIAG_DATE) values (?, ?, ?, ?)", {QString::number(wholeValue(r, "DIAG_CODE")), sql::text(dbfText(r.value(L("DIAG_RSLT")))),
                           QString::number(*key), date});
            }
        }
    }

    // 3. Referrals on suspicion of cancer, numbered within the movement.
    int number = 0;
    for (int row : rowsOf(napr, id, npp, nppd)) {
        const Row r(napr.table, row);
        QVariant mo;
        // NAPR_MO is null when the column is absent or blank.
        if (r.has(L("NAPR_MO")) && !dbfText(r.value(L("NAPR_MO"))).trimmed().isEmpty())
            mo = wholeValue(r, "NAPR_MO");
        exec(referral, "insert into ZNO_PODOZRENIE (NPP, NPPD, NAPR_DATE, NAPR_V, MET_ISSL, NAPR_USL, NAPR_MO, "
                            "ID_POLY, ID) values (?, ?, ?, ?, ?, ?, ?, ?, ?)", {wholeValue(r, "npp"), wholeValue(r, "nppd"), dateValue(r, "NAPR_DATE"), wholeValue(r, "NAPR_V"),
                   wholeValue(r, "MET_ISSL"), sql::text(dbfText(r.value(L("NAPR_USL")))), mo, draw(), ++number});
    }

    // 4. Consilia.
    for (int row : rowsOf(cons, id, npp, nppd)) {
        const Row r(cons.table, row);
        // A null PR_CONS is stored as null; otherwise its whole number is stored as text.
        const QVariant purpose = r.value(L("PR_CONS"));
        exec(consilium, "insert into CONS_MOV (NPP, NPPD, DATA_CONS, ID_POLY, ID_CONS) values (?, ?, ?, ?, ?)", {wholeValue(r, "npp"), wholeValue(r, "nppd"), sql::text(dbfText(r.value(L("DT_CONS")))),
                   QString::number(draw()),
                   purpose.isNull() ? QVariant() : QVariant(QString::number(wholeValue(r, "PR_CONS")))});
    }

    // 5. Treatment services: the fractions go with the first only.
    bool firstService = true;
    for (int row : rowsOf(onkUsl, id, npp, nppd)) {
        const Row r(onkUsl.table, row);
        // K_FR is taken from the movement for the first service only. WEI, HEI and BSA come from
        // the movement and repeat on every service.
        exec(treatment, "insert into ZNO_LECHENIE (NPP, NPPD, TIP_USL, HIR_TIP, LEK_TIP_L, LEK_TIP_V, LUCH_TIP, "
                             "PPTR, ID_POLY, ID, K_FR, WEI, HEI, BSA) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)", {wholeValue(r, "npp"), wholeValue(r, "nppd"), wholeValue(r, "USL_TIP"), wholeValue(r, "HIR_TIP"),
                   wholeValue(r, "LEK_TIP_L"), wholeValue(r, "LEK_TIP_V"), wholeValue(r, "LUCH_TIP"),
                   r.has(L("PPTR")) ? wholeValue(r, "PPTR") : 0, draw(), wholeValue(r, "ID_ONK_USL"),
                   firstService ? intRule(m, "K_FR") : 0, sql::text(asRead(m, "WEI")), intRule(m, "HEI"),
                   sql::text(asRead(m, "BSA"))});
        firstService = false;
    }

    // 6. Drug injections, numbered within the movement; the dose keeps its decimals.
    number = 0;
    for (int row : rowsOf(lekPr, id, npp, nppd)) {
        const Row r(lekPr.table, row);
        // NPP comes from the movement rather than from the drug row, and NPPD is the movement's.
        // ID counts 1, 2, and so on within the movement.
        exec(drug, "insert into ZNO_LEK_PR (NPP, NPPD, REGNUM, ID_ONK_USL, DATE_INJ, ID_POLY, ID, CODE_SH, "
                        "COD_MARK, ED_IZM, METHOD_INJ, DOSE_INJ, COL_INJ) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)", {wholeValue(m, "npp"), nppd, sql::text(dbfText(r.value(L("REGNUM")))), wholeValue(r, "ID_ONK_USL"),
                   dateValue(r, "DATE_INJ"), draw(), ++number, sql::text(dbfText(r.value(L("code_sh")))),
                   sql::text(asRead(r, "COD_MARK")), sql::text(asRead(r, "ED_IZM")), sql::text(asRead(r, "METHOD_INJ")),
                   r.has(L("DOSE_INJ")) ? realValue(r, "DOSE_INJ") : 0.0, whole(r, "COL_INJ")});
    }

    // 7. Contraindications: under the movement's own key, drawn for them too.
    for (int row : rowsOf(bProt, id, npp, nppd)) {
        const Row r(bProt.table, row);
        // Each contraindication draws the key too, so a movement with only these rows still gets
        // one.
        exec(contra, "insert into PROT_MOV (ID_PROT, DATA, ID_POLY) values (?, ?, ?)", {QString::number(wholeValue(r, "prot")), sql::text(dbfText(r.value(L("D_PROT")))),
                   QString::number(draw())});
    }
    return key ? QVariant(*key) : QVariant();
}

DbfCaseImport::DbfCaseImport(TDM& dm, const DbfImportSet& set, const DbfImportRequest& request, DbfImportLog& log)
    : d(std::make_unique<Impl>(dm, set, request, log))
{
}

DbfCaseImport::~DbfCaseImport() = default;

std::optional<DbfImportedCase> DbfCaseImport::importRecord(int patinfoRow)
{
    return d->importRecord(patinfoRow);
}

// Returns the flag and clears it, so each request is seen once. A record that failed never reports
// one, because importRecord clears the flag on failure.
bool DbfCaseImport::takeCommitRequest()
{
    const bool requested = d->commitRequested;
    d->commitRequested = false;
    return requested;
}

} // namespace taven::exchange
