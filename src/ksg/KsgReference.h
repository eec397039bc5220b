#pragma once
// The grouping reference data in memory: a period's grouping rules with the
// indexes the look-ups need, the KSG coefficients (SPR_KSG), the exception
// pairs and the polytrauma regions. These tables are read only, so a run over
// many movements loads each of them once (KsgReferenceCache).

#include <QDate>
#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <climits>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace taven {

class TDM;

// A stored null in an integer criterion: it matches nothing, as in SQL.
inline constexpr int kNullCriterion = INT_MIN;

// One grouping rule. Texts carry no trailing blanks (stored texts compare
// that way); a null text is flagged and equals nothing, not even "".
struct KsgGroupingRule {
    enum Field : unsigned { Ksg = 1, Mkb = 2, Mkb2 = 4, Mkb3 = 8, NomkId = 16, Sh = 32, Frakcii = 64 };

    QString ksg, mkb, mkb2, mkb3, nomkId, sh, frakcii;
    int age = 0;
    int sex = 0;
    int duration = 0; // duration_of_treatment
    unsigned nulls = 0;

    const QString& text(Field f) const;
    bool isNull(Field f) const { return (nulls & f) != 0; }
    bool blank(Field f) const { return !isNull(f) && text(f).isEmpty(); }
    bool is(Field f, const QString& value) const { return !isNull(f) && text(f) == value; }
    bool isIgnoringCase(Field f, const QString& value) const;
};

class KsgGroupingTable {
public:
    KsgGroupingTable() = default;
    explicit KsgGroupingTable(std::vector<KsgGroupingRule> rules);

    const std::vector<KsgGroupingRule>& rules() const { return m_rules; }
    const KsgGroupingRule& at(int row) const { return m_rules[static_cast<size_t>(row)]; }

    // Row numbers in stored order, by what the look-ups match on (a null
    // value is in no index).
    std::span<const int> withMkb(const QString& mkb) const { return find(m_byMkb, mkb); }
    std::span<const int> withNomkId(const QString& code) const { return find(m_byNomk, code); }
    std::span<const int> withKsg(const QString& ksg) const { return find(m_byKsg, ksg); }
    // The rules of a diagnosis (or of none: "") with a scheme, exact or
    // ignoring the case of the scheme.
    std::span<const int> withMkbAndSh(const QString& mkb, const QString& sh) const
    {
        return find(m_byMkbSh, pair(mkb, sh));
    }
    std::span<const int> withMkbAndShIgnoringCase(const QString& mkb, const QString& sh) const
    {
        return find(m_byMkbShUpper, pair(mkb, sh.toUpper()));
    }
    // The same among the rules without an operation (an empty nomk_id): the
    // operation rules without a diagnosis are a fifth of a table, and the
    // scheme look-ups of every movement would walk them all.
    std::span<const int> withMkbAndShWithoutOperation(const QString& mkb, const QString& sh) const
    {
        return find(m_byMkbShNoOperation, pair(mkb, sh));
    }
    std::span<const int> withMkbAndShWithoutOperationIgnoringCase(const QString& mkb, const QString& sh) const
    {
        return find(m_byMkbShUpperNoOperation, pair(mkb, sh.toUpper()));
    }

private:
    using Index = QHash<QString, std::vector<int>>;
    static std::span<const int> find(const Index& index, const QString& key);
    static QString pair(const QString& a, const QString& b) { return a + QChar(0x1f) + b; }

    std::vector<KsgGroupingRule> m_rules;
    Index m_byMkb, m_byNomk, m_byKsg, m_byMkbSh, m_byMkbShUpper, m_byMkbShNoOperation, m_byMkbShUpperNoOperation;
};

struct KsgCoefficientRow {
    QString ksg;
    double kf = 0.0;
    int ksgGroup = 0;
    QDate dateBegin, dateEnd;
    bool kfNull = false;       // a stored null: 0 for kfAt, last in a choice
    bool ksgGroupNull = false;
};

class KsgCoefficientTable {
public:
    KsgCoefficientTable() = default;
    explicit KsgCoefficientTable(std::vector<KsgCoefficientRow> rows);
    // kf of the first row of the code whose validity holds the date (both
    // ends included); none when there is no such row.
    std::optional<double> kfAt(const QString& code, const QDate& date) const;

    // The best of the codes: among their rows (valid at the date when one is
    // given), the one with the highest kf, ties to the lower ksg_group, nulls
    // of either last, the first stored among equal ones; none when no row
    // qualifies.
    std::optional<QString> best(const QStringList& codes, const std::optional<QDate>& date) const;

private:
    QHash<QString, std::vector<KsgCoefficientRow>> m_byKsg;
};

struct KsgExceptionRow {
    QString ksgMkb;  // the KSG found as a candidate
    QString ksgNomk; // its partner
    QDate dateBegin, dateEnd;
};

class KsgExceptionTable {
public:
    KsgExceptionTable() = default;
    // The rows in the order given (loaded by ksg_mkb, ksg_nomk and dates).
    explicit KsgExceptionTable(std::vector<KsgExceptionRow> rows);
    // Rows of the KSG valid at the date, in that order.
    std::vector<const KsgExceptionRow*> rowsAt(const QString& ksg, const QDate& date) const;

private:
    QHash<QString, std::vector<KsgExceptionRow>> m_byKsg;
};

struct KsgPolytraumaRow {
    QString mkb;
    int obl = 0; // body region
};

class KsgPolytraumaTable {
public:
    KsgPolytraumaTable() = default;
    explicit KsgPolytraumaTable(std::vector<KsgPolytraumaRow> rows);
    // Distinct regions of the diagnoses, ascending.
    std::vector<int> regions(const QStringList& diagnoses) const;

private:
    QHash<QString, std::vector<int>> m_byMkb;
};

// Diagnosis ranges of SPR_MKB_ISKL (both ends included, text order).
class KsgExclusionRanges {
public:
    KsgExclusionRanges() = default;
    explicit KsgExclusionRanges(std::vector<std::pair<QString, QString>> ranges) : m_ranges(std::move(ranges)) {}
    bool contains(const QString& mkb) const;

private:
    std::vector<std::pair<QString, QString>> m_ranges;
};

// SPR_KSG_LEK: the KSG of a drug given a number of times.
class KsgDrugTable {
public:
    KsgDrugTable() = default;
    struct Row {
        int idLek = 0;
        int count = 0;
        QString ksg;
    };
    explicit KsgDrugTable(const std::vector<Row>& rows);
    // The KSGs of the drug and count, in stored order.
    QStringList ksgs(int idLek, int count) const;

private:
    QHash<QString, QStringList> m_byDrug;
};

// Loads each reference table from the database on first use and keeps it.
// Tests may set the tables by hand instead. A failed load throws
// KsgDataError and is tried again on the next use.
class KsgReferenceCache {
public:
    KsgReferenceCache() = default;
    explicit KsgReferenceCache(QSqlDatabase db) : m_db(std::move(db)) {}

    // table: one of the grouping-table names of ksg/KsgTables.h.
    const KsgGroupingTable& groupingTable(const char* table);
    const KsgCoefficientTable& coefficients();
    const KsgExceptionTable& exceptions();
    const KsgPolytraumaTable& polytrauma();
    const KsgExclusionRanges& exclusionRanges();
    const KsgDrugTable& drugs();

    void setGroupingTable(const char* table, std::vector<KsgGroupingRule> rules);
    void setCoefficients(std::vector<KsgCoefficientRow> rows);
    void setExceptions(std::vector<KsgExceptionRow> rows);
    void setPolytrauma(std::vector<KsgPolytraumaRow> rows);
    void setExclusionRanges(std::vector<std::pair<QString, QString>> ranges);

    // Forget every loaded table (after the reference data changed).
    void clear();

private:
    QSqlDatabase m_db;
    std::map<std::string, KsgGroupingTable> m_grouping;
    std::optional<KsgCoefficientTable> m_coefficients;
    std::optional<KsgExceptionTable> m_exceptions;
    std::optional<KsgPolytraumaTable> m_polytrauma;
    std::optional<KsgExclusionRanges> m_exclusionRanges;
    std::optional<KsgDrugTable> m_drugs;
};

// The grouping reference tables of the data module's run: loaded once while
// the program runs (each table on first use), and anew after the reference
// data changed (a reference import, a script folder, the reference book).
std::shared_ptr<KsgReferenceCache> ksgReferenceOf(TDM& dm);

// The same read anew. A run over many cases (a KSG recount, a pricing run,
// an account's recalculation) starts with it, so that rows other users or a
// script committed since the last read count; the card's grouping then goes
// on with this read.
std::shared_ptr<KsgReferenceCache> readKsgReferenceAnew(TDM& dm);

} // namespace taven
