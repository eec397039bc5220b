/*
 * Writes the DBF files of one exchange set. The constructor opens a DbfWriter for each table in
 * the folder. writeCase writes one case: its hospcard, patinfo and ksgpay rows, and for each
 * movement a hospdep row, its operation and oncology rows and its hosppay rows. writeDemand writes
 * the demand row, and close finishes the files. All data comes from a DbfExportSource. Impl keeps
 * the case being written (its movements, pacino row, id_record, npp and nppd) as state that every
 * write method reads, so writeCase sets that state first. Rows are built through Impl::Row, which
 * encodes each value for its field and logs a value that does not fit rather than failing. The
 * money of the ksgpay and hosppay rows adds up in a running total.
 */
#include "exchange/dbf/DbfSetWriter.h"

#include "card/CardRules.h"
#include "platform/CodePage.h"

#include <QDir>
#include <QHash>
#include <QLocale>

#include <cmath>
#include <optional>

namespace taven::exchange {
namespace {

// Stands for a missing date. dateOf and dbfIdRecord put it in place of a missing date, and
// dateOrEmpty turns it back into a blank field.
const QDate kZeroDate(1899, 12, 30);
const QDate kFebruary2010(2010, 2, 1);
const QDate kOctober2007(2007, 10, 1);
// A case whose out_mes equals this text is written by writeHospcard with effect 6 and ksg "0".
const QString kMesWithoutKsg = QStringLiteral("6400001");

// A text read as a real number; none for an empty or blank one.
std::optional<double> realOf(const QString& text)
{
    // A blank text gives no value. Any other text must read as a finite double, or the function
    // throws: "abc" throws, and so does a text that reads as infinity or NaN.
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    bool ok = false;
    const double x = t.toDouble(&ok);
    if (!ok || !std::isfinite(x))
        throw DbfConversionError(QStringLiteral("«%1» не число").arg(t));
    return x;
}

// The number rule: a whole number, halves to the even one; empty gives 0.
qint64 rounded(double x)
{
    // std::nearbyint rounds in the current rounding mode, which by default is to nearest with ties
    // to even. So 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2.
    return static_cast<qint64>(std::nearbyint(x));
}

qint64 numberOf(const QString& text)
{
    // "7" gives 7, "2.5" gives 2, a blank text gives 0, and "x" throws DbfConversionError from
    // realOf.
    const std::optional<double> x = realOf(text);
    return x ? rounded(*x) : 0;
}

qint64 numberOf(const DbfWhole& v)
{
    return v.value_or(0);
}

qint64 numberOf(const DbfReal& v)
{
    return v ? rounded(*v) : 0;
}

// A text that must read as a whole number; an empty one does not.
qint64 wholeOf(const QString& text)
{
    // Unlike numberOf, a blank text throws here, and so does "2.5", because toLongLong accepts no
    // fraction. Surrounding spaces are trimmed first, so " 12 " gives 12.
    const QString t = text.trimmed();
    bool ok = false;
    const qint64 n = t.toLongLong(&ok);
    if (!ok)
        throw DbfConversionError(QStringLiteral("«%1» не целое число").arg(t));
    return n;
}

double fractionOf(const DbfReal& v)
{
    return v.value_or(0.0);
}

QString textOf(const DbfWhole& v)
{
    return v ? QString::number(*v) : QString();
}

// A missing date is the zero date.
QDate dateOf(const QDate& d)
{
    return d.isValid() ? d : kZeroDate;
}

// Empty when missing or when it is the zero date.
QDate dateOrEmpty(const QDate& d)
{
    return d == kZeroDate ? QDate() : d;
}

QString textOrEmpty(const QString& v)
{
    // A text that is not blank is returned untrimmed. A blank one becomes a null QString, so
    // Row::put leaves the field blank instead of writing spaces.
    return v.trimmed().isEmpty() ? QString() : v;
}

// The histology result codes by result.
std::optional<int> histologyCode(qint64 result)
{
    // The table is indexed directly by result, and only results 1 to 25 are looked up, so entry 0
    // is never read. Any other result gives no code, and writeOncology then leaves DIAG_CODE
    // blank.
    static const int codes[] = {0, 1, 1, 2, 2, 3, 3, 3, 3, 4, 4, 5, 5, 6, 6, 6, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10};
    if (result >= 1 && result <= 25)
        return codes[result];
    return std::nullopt;
}

// Holds the state of one output file: its writer, its fields, and its field index in two forms.
struct Table {
    std::unique_ptr<dbf::DbfWriter> writer;
    QList<dbf::Field> fields;
    QHash<QString, int> index;           // lower-case name
    // The key is the address of the literal, not its text. Each literal pays for the
    // case-insensitive lookup once and is found by pointer after that; the same name written at
    // two call sites may be cached twice.
    QHash<const char*, int> byLiteral;   // the writers' field-name literals, found once
    QString name;

    int fieldIndex(const char* field)
    {
        const auto it = byLiteral.constFind(field);
        if (it != byLiteral.cend())
            return *it;
        // A name the layout lacks throws std::logic_error. That marks an error in the writer code,
        // not in the data, and it is not a DbfConversionError, so the catch blocks that handle
        // conversion errors let it pass.
        const int i = index.value(QString::fromLatin1(field).toLower(), -1);
        if (i < 0)
            throw std::logic_error(std::string("no field ") + field + " in " + name.toStdString());
        byLiteral.insert(field, i);
        return i;
    }
};

} // namespace

QString demandChecksumText(const DbfDemand& m)
{
    const auto number = [](qint64 n) { return QString::number(n); };
    const auto date = [](const QDate& d) { return d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy")) : QString(); };
    QString sum = m.accountSum.roundedHalfAwayFromZero(2).toText(0);
    QString lpu = m.lpu.trimmed();
    bool ok = false;
    const qint64 lpuNumber = lpu.toLongLong(&ok);
    if (ok)
        lpu = number(lpuNumber);
    return lpu + number(1) + date(m.dateSend) + number(m.recordCount) + number(5) + date(m.begPeriod)
        + date(m.endPeriod) + date(m.accountDate) + number(m.accountNumber) + sum;
}

int demandChecksum(const QByteArray& text)
{
    // Each byte is reduced modulo the entry chosen by (i + 1) % 7, and the sum of all bytes modulo
    // 19 is added at the end. For "AB": 65 % 5 = 0 and 66 % 7 = 3 give a sum of 3; all is 131, and
    // 131 % 19 = 17; the result is 20. An empty text gives 0.
    static const int moduli[] = {3, 5, 7, 11, 13, 17, 19};
    int sum = 0;
    int all = 0;
    for (int i = 0; i < text.size(); ++i) {
        const int byte = static_cast<unsigned char>(text.at(i));
        sum += byte % moduli[(i + 1) % 7];
        all += byte;
    }
    return text.isEmpty() ? 0 : sum + all % 19;
}

QString dbfIdRecord(const DbfCase& c, const std::vector<DbfMovement>& movements)
{
    const QString lpu = c.lpu;
    QDate earliest;
    for (const DbfMovement& m : movements) {
        const QDate in = m.date_in;
        if (m.lpu == lpu && in.isValid() && (!earliest.isValid() || in < earliest))
            earliest = in;
    }
    if (!earliest.isValid())
        earliest = kZeroDate;
    const QString status = c.insur_c == 6 ? QStringLiteral("6") : QStringLiteral("1");
    return status + lpu + QString::number(earliest.year() % 100).rightJustified(2, u'0')
        + c.nib.trimmed().rightJustified(10, u'0');
}

struct DbfSetWriter::Impl {
    DbfExportSource& source;
    DbfSetSettings settings;
    std::array<Table, kDbfTableCount> tables;
    Money total;

    // the case being written
    const DbfCase* kase = nullptr;
    // Empty when the source has no pacino row for the case. Several patinfo fields and the
    // out-of-region warning depend on this.
    std::optional<DbfPacino> pacino;
    std::vector<DbfMovement> movements;
    QString idRecord;
    // npp is the case number given by the caller. nppd numbers the movements of the case from 1
    // and is raised after each movement is written.
    int npp = 0;
    int nppd = 0;
    // Holds the messages of the current case only. writeCase clears it at the start, so caseLog
    // must be read before the next case.
    QStringList log;

    Impl(DbfExportSource& s, const DbfSetSettings& st) : source(s), settings(st) {}

    Table& table(DbfTable t) { return tables.at(static_cast<std::size_t>(t)); }

    void logField(const QString& field, const QString& value)
    {
        // Each message adds two entries: a heading with the case's nib, then "field - value".
        log << QStringLiteral("Ошибка в случае - ") + (kase ? kase->nib : QString()) << field + QStringLiteral(" - ") + value;
    }

    class Row {
    public:
        // Starts with one empty value per field of the table. Any field that no put reaches stays
        // empty, just as blank() leaves it.
        Row(Impl& impl, DbfTable t) : m_impl(impl), m_table(impl.table(t)), m_values(m_table.fields.size()) {}

        // Puts a value into a field of any kind. A text goes into a number
        // field as the number it reads as (DbfConversionError when it is
        // none) and into a date field as dd.mm.yyyy or yyyymmdd; a null or
        // blank one leaves the field blank. A number that does not fit its
        // field is logged and gives the fallback.
        void put(const char* field, const QString& value, std::optional<qint64> fallback = 0)
        {
            const int i = m_table.fieldIndex(field);
            const dbf::Field& f = m_table.fields.at(i);
            // A null text blanks a field of any kind. A non-null empty text in a character field
            // still goes through encode as an empty text.
            if (value.isNull()) {
                m_values[i].clear();
                return;
            }
            if (f.type == dbf::FieldType::Character || f.type == dbf::FieldType::Date) {
                encode(i, value, value, fallback);
                return;
            }
            const QString t = value.trimmed();
            if (t.isEmpty()) {
                m_values[i].clear();
                return;
            }
            bool whole = false;
            const qint64 n = t.toLongLong(&whole);
            // A text such as "12" goes in as a whole number, and "1.5" as a double through realOf.
            // A text such as "x" throws with the table and field names added, for example
            // "hospdep.PROFIL: ...".
            if (whole) {
                encode(i, n, value, fallback);
                return;
            }
            try {
                encode(i, *realOf(t), value, fallback);
            } catch (const DbfConversionError& e) {
                throw DbfConversionError(QStringLiteral("%1.%2: %3").arg(m_table.name, f.name, QString::fromStdString(e.what())));
            }
        }

        void put(const char* field, qint64 value, std::optional<qint64> fallback = 0)
        {
            encode(m_table.fieldIndex(field), value, QString::number(value), fallback);
        }

        void put(const char* field, int value, std::optional<qint64> fallback = 0)
        {
            put(field, qint64(value), fallback);
        }

        void put(const char* field, double value, std::optional<qint64> fallback = 0)
        {
            // The shortest form that reads back as the same double, so the log shows 1.25 and not
            // 1.25000.
            encode(m_table.fieldIndex(field), value, QString::number(value, 'g', QLocale::FloatingPointShortest), fallback);
        }

        // None leaves the field blank.
        void put(const char* field, const DbfWhole& value, std::optional<qint64> fallback = 0)
        {
            if (value)
                put(field, *value, fallback);
            else
                blank(field);
        }

        // An invalid date leaves the field blank.
        void put(const char* field, const QDate& value)
        {
            if (value.isValid())
                encode(m_table.fieldIndex(field), value, value.toString(QStringLiteral("dd.MM.yyyy")), 0);
            else
                blank(field);
        }

        void blank(const char* field) { m_values[m_table.fieldIndex(field)].clear(); }

        // Appends the values as one record. Nothing is reset afterwards, so each Row object serves
        // a single record.
        void post() { m_table.writer->appendEncoded(m_values); }

    private:
        // A value of the field's kind, or a text for a character field;
        // shown is the value as the log and the errors tell it.
        void encode(int i, const QVariant& value, const QString& shown, std::optional<qint64> fallback)
        {
            const dbf::Field& f = m_table.fields.at(i);
            // Every value goes to a character field as its shown text, so a number put there is
            // written as its decimal digits. A date that the writer rejects becomes a
            // DbfConversionError, which leaves the row unposted unless the caller catches it.
            switch (f.type) {
            case dbf::FieldType::Character:
                m_values[i] = text(i, f, shown);
                return;
            case dbf::FieldType::Date:
                try {
                    m_values[i] = m_table.writer->encodeField(i, value);
                } catch (const dbf::DbfError&) {
                    throw DbfConversionError(QStringLiteral("%1.%2: «%3» не дата").arg(m_table.name, f.name, shown));
                }
                return;
            default:
                break;
            }
            try {
                // A number the field cannot take, for example 123 in a 2-wide field, is logged.
                // The fallback is written in its place, or the field stays blank when the fallback
                // is nullopt.
                m_values[i] = m_table.writer->encodeField(i, value);
            } catch (const dbf::DbfError&) {
                m_impl.logField(f.name, shown);
                m_values[i] = fallback ? m_table.writer->encodeField(i, *fallback) : QByteArray();
            }
        }

        QByteArray text(int i, const dbf::Field& f, const QString& value)
        {
            // A text that fits and encodes in IBM 866 goes in unchanged, with no log.
            if (value.size() <= f.width && canEncode(value, CodePage::Ibm866))
                return m_table.writer->encodeField(i, value);
            QString clean = value;
            bool replaced = false;
            // Only characters that IBM 866 cannot encode become '?'. Trailing spaces are dropped
            // only while the text is still too wide, and after that the text is cut to width. With
            // width 3, "ab  " loses one space, becomes "ab " and is not logged.
            if (!canEncode(clean, CodePage::Ibm866)) {
                for (QChar& c : clean)
                    if (!canEncode(QString(c), CodePage::Ibm866)) {
                        c = u'?';
                        replaced = true;
                    }
            }
            while (clean.size() > f.width && clean.back() == u' ')
                clean.chop(1);
            const bool cut = clean.size() > f.width;
            if (cut)
                clean.truncate(f.width);
            // The log shows the original value, not the cleaned one.
            if (replaced || cut)
                m_impl.logField(f.name, value);
            return m_table.writer->encodeField(i, clean);
        }

        Impl& m_impl;
        Table& m_table;
        QList<QByteArray> m_values;
    };

    void writeHospcard();
    void writePatinfo();
    void writeKsgPay();
    void writeMovement(const DbfMovement& m);
    void writeOperations(const DbfMovement& m);
    void writeOncology(const DbfMovement& m);
    void writeHospPay(const DbfMovement& m, const DbfReal& amount, int article, const std::array<double, 4>& koef);
    std::array<double, 4> coefficients();
};

DbfSetWriter::DbfSetWriter(const QString& folder, DbfExportSource& source, const DbfSetSettings& settings,
                           const QDate& runDate)
    : d(std::make_unique<Impl>(source, settings))
{
    for (const DbfTableLayout& layout : dbfSetTables()) {
        Table& t = d->table(layout.table);
        t.name = QString::fromLatin1(layout.name);
        t.fields = dbfFields(layout.table);
        for (int i = 0; i < t.fields.size(); ++i)
            t.index.insert(t.fields.at(i).name.toLower(), i);
        // Each writer creates its file in the folder under the layout's exact name and writes it
        // in the IBM 866 code page.
        t.writer = std::make_unique<dbf::DbfWriter>(QDir(folder).filePath(dbfFileName(layout.table)), t.fields,
                                                    CodePage::Ibm866, runDate);
    }
}

DbfSetWriter::~DbfSetWriter() = default;

const QStringList& DbfSetWriter::caseLog() const { return d->log; }
Money DbfSetWriter::moneyTotal() const { return d->total; }

void DbfSetWriter::close()
{
    // A table whose writer is null is skipped.
    for (Table& t : d->tables)
        if (t.writer)
            t.writer->close();
}

void DbfSetWriter::writeCase(const DbfCase& c, int npp)
{
    // The shared case state is set before any table is written. The movements are loaded before
    // idRecord because the id takes the year of the earliest movement date.
    d->log.clear();
    d->kase = &c;
    d->npp = npp;
    d->nppd = 1;
    d->movements = d->source.movements(c.indef);
    d->pacino = d->source.pacino(dbfCaseKey(c));
    d->idRecord = dbfIdRecord(c, d->movements);
    // Insurance statuses 3 to 5 are out-of-region: their row is expected.
    if (const qint64 status = numberOf(c.insur_c); !d->pacino && status >= 3 && status <= 5)
        d->log << QStringLiteral("Ошибка в случае - ") + c.nib << QString::fromUtf8(kDbfNoOutOfRegionRow);
    d->writeHospcard();
    d->writePatinfo();
    d->writeKsgPay();
    // Movements are written in the order the source returns them, and nppd runs 1, 2, 3 over them.
    for (const DbfMovement& m : d->movements) {
        d->writeMovement(m);
        ++d->nppd;
    }
}

void DbfSetWriter::Impl::writeHospcard()
{
    const DbfCase& c = *kase;
    Row r(*this, DbfTable::Hospcard);
    // A case without KSG gets effect 6 and ksg "0" whatever its own values are.
    const bool withoutKsg = c.out_mes == kMesWithoutKsg;
    r.put("id_record", idRecord);
    r.put("care_type", 1);
    // An lpu that is not a whole number is logged and leaves the field blank, but the row is still
    // written.
    try {
        r.put("lpu", wholeOf(c.lpu));
    } catch (const DbfConversionError&) {
        log << QStringLiteral("Ошибка в коде МО");
    }
    r.put("doc_med", c.nib);
    r.put("anonym", numberOf(c.anonym_id));
    const QString lpuDirect = c.lpu_direct.trimmed();
    // A referring lpu equal to the region code followed by "0000" is left blank. With no fallback,
    // a value too wide for the field is logged and left blank, and a text that is no number is
    // dropped without a log.
    if (!lpuDirect.isEmpty() && lpuDirect != settings.regionCode + QStringLiteral("0000")) {
        try {
            r.put("lpu_send", c.lpu_direct, std::nullopt);
        } catch (const DbfConversionError&) {
        }
    }
    r.put("hosp_extr", numberOf(c.delivery));
    r.put("disease_h", numberOf(c.diseaseh));
    // The arrival date comes from the first movement and ds_final from the last one. With no
    // movements both stay blank.
    if (!movements.empty())
        r.put("arrival_d", movements.front().date_in);
    r.put("leave_d", c.out_date);
    r.put("repeat", numberOf(c.hospit));
    if (!movements.empty())
        r.put("ds_final", movements.back().mkb);
    r.put("mes_final", c.out_mes);
    r.put("effect", withoutKsg ? 6 : numberOf(c.effect));
    r.put("result", numberOf(c.result));
    r.put("pay_type", numberOf(c.paytype_id));
    r.put("account_d", c.ac_date);
    r.put("account_n", c.account.value_or(0));
    r.put("defect", 0);
    r.put("direct", numberOf(c.direct_id));
    r.put("otkaz", numberOf(c.otkaz));
    r.put("pr_m", c.pr_m.value_or(0));
    // dateOrEmpty writes the zero date as a blank field.
    r.put("date_tr", dateOrEmpty(c.date_tr));
    r.put("vid_tr", c.vid_tr);
    r.put("ksg", withoutKsg || c.ksg.isEmpty() ? QStringLiteral("0") : c.ksg);
    r.put("porakt", numberOf(c.poraktant_a));
    r.put("kanak", numberOf(c.kanak));
    r.put("birthw", numberOf(c.birthweight));
    r.put("for_pom", numberOf(c.form_pom));
    r.put("npp", npp);
    // One guarded step: the first field that fails leaves it and the rest empty.
    try {
        r.put("base_prof", wholeOf(c.out_prof));
        r.put("bed_prof", wholeOf(c.out_prof));
        if (pacino) {
            r.put("profil", pacino->profil);
            r.put("PRVS", pacino->prvs);
        }
        r.put("KSG2", textOrEmpty(c.ksg2));
        r.put("GERIA", c.geria);
    } catch (const DbfConversionError&) {
        log << QStringLiteral("Ошибка в коде профиле или КСГ");
    }
    r.put("NPR_DATE", dateOrEmpty(c.npr_date));
    r.put("TAL_D", dateOrEmpty(c.tal_d));
    r.put("TAL_P", dateOrEmpty(c.tal_p));
    // A tal_num equal to this literal of spaces and dots is not written.
    if (c.tal_num != QStringLiteral("  .    .     ."))
        r.put("TAL_NUM", c.tal_num);
    // Only a positive OS_SLUCH is written as it is; zero, a negative value or a missing one gives
    // 0.
    r.put("OS_SLUCH", numberOf(c.os_sluch) > 0 ? *c.os_sluch : 0);
    // A newborn code too wide for its field gives its first digit.
    const QString novor = textOf(c.novor);
    // Example: a novor of 123 does not fit the 2-wide field, so it is logged and the first digit,
    // 1, is written instead.
    r.put("NOVOR", c.novor.value_or(0), novor.isEmpty() ? 0 : numberOf(novor.left(1)));
    r.put("REZOBR", numberOf(c.rezobr));
    r.put("ISHOD", numberOf(c.ishod));
    r.put("POST", numberOf(c.post));
    r.put("RRB", numberOf(c.reab));
    r.put("CRIT_SOP", numberOf(c.crit_sop));
    r.put("SHRM", c.shrm);
    r.post();
}

void DbfSetWriter::Impl::writePatinfo()
{
    const DbfCase& c = *kase;
    const DbfPacino none;
    // Without a pacino row, every field read from p comes from a default DbfPacino.
    const DbfPacino& p = pacino ? *pacino : none;
    Row r(*this, DbfTable::Patinfo);
    r.put("id_record", idRecord);
    r.put("surname", c.sur_name);
    r.put("first_name", c.first_name);
    r.put("sec_name", c.last_name);
    r.put("birthday", c.bdate);
    // sex and doc_type are character fields, so the number goes in as its digits, and a missing
    // value becomes "0".
    r.put("sex", QString::number(numberOf(c.sex)));
    r.put("doc_type", QString::number(numberOf(c.doctype)));
    r.put("doc_s", c.pseria);
    r.put("doc_n", c.pnumber);
    r.put("policy_s", c.seria);
    r.put("policy_n", c.number);
    r.put("job_status", numberOf(c.socium));
    r.put("estab_type", 0);
    r.put("estab_name", p.workpl);
    r.put("social_c", numberOf(c.konting));
    r.put("insur_c", numberOf(c.insur_c));
    r.put("smo", numberOf(c.company));
    r.put("smo_name", p.company);
    r.put("smo_place", p.comp_place);
    r.put("contract_n", c.ndog);
    r.put("invalid_t", 0);
    r.put("invalid_g", 0);
    // A blank lpu_home gives 0. Any other text that is not a whole number throws out of
    // writePatinfo and writeCase, and the row is not written.
    r.put("lpu_base", c.lpu_home.trimmed().isEmpty() ? 0 : wholeOf(c.lpu_home));
    if (pacino)
        r.put("area_c", numberOf(p.terr));
    else
        r.put("area_c", settings.regionCode);
    r.put("region", c.raion);
    r.put("region_c", 0);
    r.put("place", c.place);
    r.put("place_c", 0);
    r.put("place_t", 0);
    r.put("street", c.street);
    r.put("street_c", 0);
    r.put("street_t", 0);
    r.put("house_n", c.home);
    r.put("flat_n", c.room);
    r.put("post_index", c.post_idx);
    if (pacino)
        r.put("area_r", settings.regionCode);
    r.put("p_beg", p.p_begin);
    r.put("p_end", p.p_end);
    r.put("grajd", p.grajd);
    r.put("os_sl", p.os_sl);
    r.put("q_np", c.kod_place);
    r.put("q_ul", c.kod_street);
    r.put("korp", c.korp);
    r.put("ogrn_si", p.ogrn_smo);
    r.put("MR", p.mr);
    r.put("OKATOG", p.okatog);
    r.put("OKATOP", p.okatop);
    r.put("VIDPOM", p.vidpom);
    if (pacino) {
        const int policyLength = c.seria.trimmed().size() + c.number.trimmed().size();
        // A policy whose trimmed series and number add up to 16 characters, for example no series
        // and a 16-digit number, forces VPOLIS 3.
        r.put("VPOLIS", policyLength == 16 ? DbfWhole(3) : p.vpolis);
    }
    r.put("PAS_TYP", numberOf(c.pasporttype));
    r.put("npp", npp);
    r.put("DOCDATE", dateOrEmpty(c.docdate));
    r.put("DOCORG", textOrEmpty(c.docorg));
    const qint64 insur = numberOf(c.insur_c);
    // The representative fields are filled only for konting 10 or insurance statuses 3 to 5.
    if (numberOf(c.konting) == 10 || insur == 3 || insur == 4 || insur == 5) {
        if (numberOf(p.w_p) > 0)
            r.put("W_P", numberOf(p.w_p));
        r.put("DR_P", dateOrEmpty(p.dr_p));
        const QString fio = p.fio.trimmed();
        const RepresentativeName split = splitRepresentative(p.fio);
        // A surname or name of its own is used only when it is longer than one character; an own
        // patronymic counts when it is not blank. Otherwise each part comes from splitting fio,
        // but only when the trimmed fio is longer than one character.
        if (p.fam_p.trimmed().size() > 1)
            r.put("FAM_P", p.fam_p);
        else if (fio.size() > 1)
            r.put("FAM_P", split.fam);
        if (p.im_p.trimmed().size() > 1)
            r.put("IM_P", p.im_p);
        else if (fio.size() > 1)
            r.put("IM_P", split.im);
        if (!p.ot_p.trimmed().isEmpty())
            r.put("OT_P", p.ot_p);
        else if (fio.size() > 1)
            r.put("OT_P", split.ot);
        r.put("s_opec", numberOf(p.status_p));
        r.put("SNILS", p.snils);
        r.put("fio", p.fio);
    }
    r.post();
}

void DbfSetWriter::Impl::writeKsgPay()
{
    const DbfCase& c = *kase;
    // Nothing is written when ksg is "0" or vmp is "99".
    if (c.ksg == QStringLiteral("0") || c.vmp == QStringLiteral("99"))
        return;
    for (const DbfKsgMoney& k : source.ksgMoney(dbfCaseKey(c))) {
        // Rounding to cents before the amount is written and added keeps the file and moneyTotal
        // in agreement.
        const Money amount = Money::fromDouble(fractionOf(k.money)).roundedHalfAwayFromZero(2);
        Row r(*this, DbfTable::Ksgpay);
        r.put("id_record", idRecord);
        r.put("npp", npp);
        r.put("ksg", c.ksg);
        r.put("item", k.st);
        r.put("sum_item", amount.toText(2));
        r.post();
        total += amount;
    }
}

void DbfSetWriter::Impl::writeMovement(const DbfMovement& m)
{
    const DbfCase& c = *kase;
    // The oncology list key of the movement is read once. It is used to look up the suspicion, the
    // onk_sl row and the treatments.
    const qint64 onkList = numberOf(m.onk_sl_list);
    Row r(*this, DbfTable::Hospdep);
    r.put("id_record", idRecord);
    // When m.prof does not convert, the throw comes from base_prof, so bed_prof is never put, and
    // both fields stay blank.
    try {
        r.put("base_prof", m.prof);
        r.put("bed_prof", m.prof);
    } catch (const DbfConversionError&) {
        r.blank("base_prof");
    }
    r.put("arriv_d", m.date_in);
    r.put("arriv_h", 0);
    r.put("leave_d", m.date_out);
    r.put("ds_mkb", m.mkb);
    r.put("mes", m.mesl);
    r.put("k_spec", m.kod_spec);
    r.put("nomk_id", m.nomk_id);
    r.put("op_list", numberOf(m.oper_list_id));
    r.put("mkblist", numberOf(m.mkb_list_id));
    r.put("vid_hmp", m.vid_hmp);
    r.put("m_hmp", numberOf(m.metod_hmp));
    r.put("SH", m.sh);
    r.put("PROFIL", m.profil);
    r.put("PRVS", m.prvs);
    r.put("HGR", m.hgr);
    r.put("IDMODP", m.idmodp);
    // Only the first suspicion of the list is written; with none, DS_ONK stays blank.
    if (const std::optional<DbfSuspicion> suspicion = source.firstSuspicion(onkList))
        r.put("DS_ONK", numberOf(suspicion->podZno));
    const std::optional<DbfOnkSl> onk = source.onkSl(onkList);
    const DbfOnkSl noOnk;
    const DbfOnkSl& o = onk ? *onk : noOnk;
    // A value too wide for its field leaves it blank.
    const std::pair<const char*, qint64> onkFields[] = {
        {"DS1_T", numberOf(o.ds1_t)}, {"STAD", numberOf(o.stad)},   {"ONK_T", numberOf(o.onk_t)},
        {"ONK_N", numberOf(o.onk_n)}, {"ONK_M", numberOf(o.onk_m)}, {"MTSTZ", numberOf(o.mtstz)},
        {"SOD", numberOf(o.sod)},
    };
    // With a nullopt fallback, a value too wide for its field is logged and left blank.
    for (const auto& [field, value] : onkFields)
        r.put(field, value, std::nullopt);
    r.put("C_ZAB", numberOf(m.c_zab));
    r.put("npp", npp);
    r.put("nppd", nppd);
    // The largest weight, height and body surface of the treatments, by value.
    qint64 fractions = 0;
    std::optional<double> wei, bsa;
    QString weiText, bsaText;
    qint64 hei = 0;
    try {
        for (const DbfTreatment& t : source.treatments(onkList)) {
            fractions += numberOf(t.k_fr);
            if (const std::optional<double> w = realOf(t.wei); w && (!wei || *w > *wei)) {
                wei = w;
                weiText = t.wei;
            }
            if (const std::optional<double> b = realOf(t.bsa); b && (!bsa || *b > *bsa)) {
                bsa = b;
                bsaText = t.bsa;
            }
            hei = std::max(hei, numberOf(t.hei));
        }
    } catch (const DbfConversionError& e) {
        logField(QStringLiteral("WEI/BSA/HEI"), QString::fromStdString(e.what()));
    }
    r.put("K_FR", fractions);
    r.put("WEI", wei ? weiText : QStringLiteral("0"));
    r.put("BSA", bsa ? bsaText : QStringLiteral("0"));
    r.put("HEI", hei);
    r.put("kdfact", numberOf(m.kdfact));

    writeOperations(m);

    const QDate caseOut = c.out_date;
    const QDate movementOut = m.date_out;
    std::optional<DbfMesRow> mesRow = source.mes(m.mesl, caseOut);
    // The tariff is looked up by the case's leave date first. When that fails, it is looked up by
    // the movement's leave date, unless the movement ended before February 2010 and the case on or
    // after that date. For example, movement out 2010-01-20 and case out 2010-02-05 give no second
    // lookup, so group_cur and tarif are 0.
    if (!mesRow && !(movementOut.isValid() && movementOut < kFebruary2010 && caseOut.isValid() && caseOut >= kFebruary2010))
        mesRow = source.mes(m.mesl, movementOut);
    r.put("group_cur", mesRow ? numberOf(mesRow->kur) : 0);
    r.put("tarif", mesRow ? fractionOf(mesRow->summa) : 0.0);
    r.put("tariff_c", 0);
    r.put("ukmp", fractionOf(m.ukmp));
    // A doctor's code that is no number gives 0.
    try {
        r.put("doctor_c", numberOf(m.dr_code));
    } catch (const DbfConversionError&) {
        r.put("doctor_c", 0);
    }
    r.put("oper", numberOf(m.oper));
    r.put("perv", numberOf(m.perv));
    // The doctor's name is written only for a non-empty code that the source finds for the case's
    // lpu.
    if (!m.dr_code.isEmpty())
        if (const std::optional<QString> name = source.doctorName(c.lpu, m.dr_code))
            r.put("doctor", *name);
    r.post();

    writeOncology(m);

    const std::array<double, 4> koef = coefficients();
    // The st amounts go to articles 1, 2, 9, 10, 14 and 16, and the stf amounts to the same
    // articles plus 20. Every amount that is not negative gets its own hosppay row, a zero amount
    // included.
    const std::pair<const DbfReal*, int> articles[] = {
        {&m.st1, 1},   {&m.st2, 2},   {&m.st9, 9},   {&m.st10, 10}, {&m.st14, 14}, {&m.st16, 16},
        {&m.stf1, 21}, {&m.stf2, 22}, {&m.stf9, 29}, {&m.stf10, 30}, {&m.stf14, 34},
    };
    for (const auto& [amount, article] : articles)
        writeHospPay(m, *amount, article, koef);
}

// k1, k9, k16 and the article 10 coefficient of the case.
std::array<double, 4> DbfSetWriter::Impl::coefficients()
{
    const QDate out = kase->out_date;
    // By default k1, k9 and k16 are 0 and the article 10 coefficient is 1. When several rows share
    // an article, the last one wins.
    std::array<double, 4> k{0.0, 0.0, 0.0, 1.0};
    for (const DbfLpuCoefficient& row : source.lpuCoefficients(settings.workingLpu, out, {1, 9, 10, 16})) {
        const double v = fractionOf(row.koef);
        switch (row.st) {
        case 1: k[0] = v; break;
        case 9: k[1] = v; break;
        case 16: k[2] = v; break;
        case 10: k[3] = v; break;
        default: break;
        }
    }
    // When the case belongs to another lpu than the working one, its article 10 coefficient comes
    // only from that lpu's rows, and is 0 when there are none.
    if (kase->lpu != settings.workingLpu) {
        k[3] = 0.0;
        for (const DbfLpuCoefficient& row : source.lpuCoefficients(kase->lpu, out, {10}))
            k[3] = fractionOf(row.koef);
    }
    return k;
}

void DbfSetWriter::Impl::writeHospPay(const DbfMovement& m, const DbfReal& source, int article,
                                      const std::array<double, 4>& k)
{
    const Money amount = Money::fromDouble(fractionOf(source)).roundedHalfAwayFromZero(2);
    // A negative amount is logged and gets no row, and it is left out of the total.
    if (amount < Money()) {
        logField(QStringLiteral("sum_item (статья %1)").arg(article), amount.toText(2));
        return;
    }
    double coefficient = 1.0;
    // Articles 14, 16 plus 20 and the other stf articles fall to the default of 1.0. Only 1, 2, 9,
    // 10 and 16 take a coefficient of the case.
    switch (article) {
    case 1:
    case 2: coefficient = k[0]; break;
    case 9: coefficient = k[1]; break;
    case 10: coefficient = k[3]; break;
    case 16: coefficient = k[2]; break;
    default: break;
    }
    // For article 10 on a case with otkaz above 0 that left on or after October 2007, the
    // coefficient is forced to 1.0. For article 9 on a movement whose lpu is in article9Lpus, it
    // is forced to 1.25.
    if (article == 10 && numberOf(kase->otkaz) > 0 && kase->out_date >= kOctober2007)
        coefficient = 1.0;
    if (article == 9 && settings.article9Lpus.contains(m.lpu))
        coefficient = 1.25;
    Row r(*this, DbfTable::Hosppay);
    r.put("id_record", idRecord);
    r.put("bed_prof", m.prof);
    r.put("mes", m.mesl);
    r.put("item", article);
    r.put("tariff_c", coefficient);
    r.put("sum_item", amount.toText(2));
    r.put("arriv_d", m.date_in);
    r.put("leave_d", m.date_out);
    r.put("npp", npp);
    r.put("nppd", nppd);
    r.post();
    total += amount;
}

void DbfSetWriter::Impl::writeOperations(const DbfMovement& m)
{
    // A list key of 0 writes no operations; the same holds for the extra diagnoses below.
    if (const qint64 list = numberOf(m.oper_list_id); list != 0) {
        for (const DbfOperation& o : source.operations(list)) {
            Row r(*this, DbfTable::Operlist);
            r.put("id", numberOf(o.id));
            r.put("op_nomk", o.nomk_id);
            r.put("DATA_OPER", o.data_oper);
            r.put("PR_CONS", numberOf(o.pr_cons));
            r.put("USL_TIP", numberOf(o.usl_tip));
            r.put("HIR_TIP", numberOf(o.hir_tip));
            r.put("LEK_TIP_L", numberOf(o.lek_tip_l));
            r.put("LEK_TIP_V", numberOf(o.lek_tip_v));
            r.put("LUCH_TIP", numberOf(o.luch_tip));
            r.put("PROFIL", o.profil);
            r.put("PRVS", o.prvs);
            r.put("NPP_OPER", numberOf(o.npp_oper));
            r.post();
            const qint64 id = numberOf(o.id);
            const qint64 nppOper = numberOf(o.npp_oper);
            // The rows of an operation record start with its list key and number.
            const auto recordRow = [&](DbfTable t) {
                Row x(*this, t);
                x.put("id", id);
                x.put("NPP_OPER", nppOper);
                return x;
            };
            for (const DbfMedDevice& dev : source.medDevices(id, nppOper)) {
                Row x = recordRow(DbfTable::MedDev);
                // dateOf writes a missing device or service date as the zero date, not as a blank.
                x.put("DATE_MED", dateOf(dev.dateMed));
                x.put("CODEMEDDEV", numberOf(dev.codeMeddev));
                x.put("NUMBER_SER", dev.numberSer);
                x.post();
            }
            for (const DbfWorker& w : source.workers(id, nppOper)) {
                Row x = recordRow(DbfTable::MrUslN);
                const qint64 n = numberOf(w.mrN);
                // Example: an MR_N of 150 is logged and written as 1.
                if (n >= 100)
                    logField(QStringLiteral("MR_N"), QString::number(n));
                x.put("MR_N", n < 100 ? n : 1);
                x.put("PRVS", numberOf(w.prvs));
                x.put("CODE_MD", w.codeMd);
                x.post();
            }
            for (const DbfService& s : source.services(id, nppOper)) {
                Row x = recordRow(DbfTable::OperUsl);
                x.put("DATE_USL", dateOf(s.dateUsl));
                x.put("CODE_USL", s.codeUsl);
                x.post();
            }
        }
    }
    if (const qint64 list = numberOf(m.mkb_list_id); list != 0) {
        for (const QString& mkb : source.extraDiagnoses(list)) {
            Row r(*this, DbfTable::Mkblist);
            // Each extra diagnosis becomes its own row keyed by the list number.
            r.put("id", list);
            r.put("mkb", mkb);
            r.post();
        }
    }
}

void DbfSetWriter::Impl::writeOncology(const DbfMovement& m)
{
    const qint64 list = numberOf(m.onk_sl_list);
    // A list's rows go out once for every movement of the case that carries it.
    std::vector<const DbfMovement*> paired;
    for (const DbfMovement& other : movements)
        if (numberOf(other.onk_sl_list) == list)
            paired.push_back(&other);
    // The b_diag and b_prot rows are written only when the list has an onk_sl row. The napr, cons,
    // onk_usl and lek_pr rows are written without one.
    const bool withHeader = source.onkSl(list).has_value();
    const auto keys = [&](Row& r) {
        r.put("id_record", idRecord);
        r.put("npp", npp);
        r.put("nppd", nppd);
    };

    if (withHeader) {
        // One b_diag row: 1 histology, 2 marker; REC_RSLT tells whether a result is given.
        const auto diagnostic = [&](int tip, std::optional<qint64> code, std::optional<qint64> result,
                                    const QString& date) {
            Row r(*this, DbfTable::BDiag);
            keys(r);
            r.put("DIAG_TIP", tip);
            if (code)
                r.put("DIAG_CODE", *code);
            if (result)
                r.put("DIAG_RSLT", *result);
            if (!date.trimmed().isEmpty())
                r.put("DIAG_DATE", date);
            // REC_RSLT is 1 only when a nonzero result is given.
            r.put("REC_RSLT", result.value_or(0) != 0 ? 1 : 0);
            r.post();
        };
        const auto given = [](const QString& v) { return !v.trimmed().isEmpty(); };
        const std::vector<DbfDiagnostic> histology = source.histology(list);
        const std::vector<DbfDiagnostic> markers = source.markers(list);
        for (std::size_t n = 0; n < paired.size(); ++n) {
            for (const DbfDiagnostic& h : histology) {
                // A histology row is skipped when its status is 0, or when its code is below 1 and
                // it has no date. The code text is the result: a result of 0 takes the status as
                // DIAG_CODE, and any other result goes through histologyCode.
                if (numberOf(h.status) == 0 || (numberOf(h.code) < 1 && !given(h.date)))
                    continue;
                std::optional<qint64> code, result;
                if (given(h.code)) {
                    result = numberOf(h.code);
                    if (*result == 0)
                        code = numberOf(h.status);
                    else if (const std::optional<int> c = histologyCode(*result))
                        code = *c;
                }
                diagnostic(1, code, result, h.date);
            }
            for (const DbfDiagnostic& mk : markers) {
                // A marker is skipped when its code is 0, or when its status is below 1 and it has
                // no date. Its status, when given, is the result.
                if (numberOf(mk.code) == 0 || (numberOf(mk.status) < 1 && !given(mk.date)))
                    continue;
                diagnostic(2, numberOf(mk.code),
                           given(mk.status) ? std::optional<qint64>(numberOf(mk.status)) : std::nullopt, mk.date);
            }
        }
    }

    const std::vector<DbfReferral> referrals = source.referrals(list);
    const std::vector<DbfConsilium> consilia = source.consilia(list);
    const std::vector<DbfTreatment> treatments = source.treatments(list);
    for (std::size_t n = 0; n < paired.size(); ++n) {
        for (const DbfReferral& f : referrals) {
            Row r(*this, DbfTable::Napr);
            keys(r);
            r.put("NAPR_DATE", dateOf(f.napr_date));
            r.put("NAPR_V", numberOf(f.napr_v));
            r.put("MET_ISSL", numberOf(f.met_issl));
            r.put("NAPR_USL", f.napr_usl);
            r.put("NAPR_MO", f.napr_mo);
            r.post();
        }
        for (const DbfConsilium& k : consilia) {
            Row r(*this, DbfTable::Cons);
            keys(r);
            const QString date = k.dataCons;
            // The consilium date is skipped when it is empty or equals one of the two literal
            // blank forms. Otherwise it goes through the text path of put and must read as a date.
            if (!date.isEmpty() && date != QStringLiteral("  .  .    ") && date != QStringLiteral("00.00.0000"))
                r.put("DT_CONS", k.dataCons);
            if (!k.idCons.isEmpty())
                r.put("PR_CONS", numberOf(k.idCons));
            r.post();
        }
        for (const DbfTreatment& t : treatments) {
            Row r(*this, DbfTable::OnkUsl);
            keys(r);
            r.put("ID_ONK_USL", numberOf(t.id));
            r.put("USL_TIP", numberOf(t.tip_usl));
            r.put("HIR_TIP", numberOf(t.hir_tip));
            r.put("LEK_TIP_L", numberOf(t.lek_tip_l));
            r.put("LEK_TIP_V", numberOf(t.lek_tip_v));
            r.put("LUCH_TIP", numberOf(t.luch_tip));
            r.put("PPTR", numberOf(t.pptr));
            r.post();
        }
    }

    const std::vector<DbfInjection> injections = source.injections(list);
    for (const DbfMovement* p : paired) {
        const QDate in = p->date_in;
        const QDate out = p->date_out;
        for (const DbfInjection& j : injections) {
            const QDate at = j.date_inj;
            // An injection is written for each paired movement whose dates, both ends included,
            // take in the injection date, so one injection can appear under several movements.
            // Every row uses the nppd of the current movement.
            if (!at.isValid() || !in.isValid() || !out.isValid() || at < in || at > out)
                continue;
            Row r(*this, DbfTable::LekPr);
            keys(r);
            r.put("REGNUM", j.regnum);
            r.put("ID_ONK_USL", numberOf(j.id_onk_usl));
            r.put("DATE_INJ", j.date_inj);
            r.put("code_sh", j.code_sh);
            r.put("COD_MARK", j.cod_mark);
            r.put("ED_IZM", j.ed_izm);
            // A dose or count too wide for its field is logged and written as 1.
            r.put("DOSE_INJ", fractionOf(j.dose_inj), 1);
            r.put("METHOD_INJ", j.method_inj);
            r.put("COL_INJ", numberOf(j.col_inj), 1);
            r.post();
        }
    }

    if (withHeader) {
        const std::vector<DbfProtocol> protocols = source.protocols(list);
        for (std::size_t n = 0; n < paired.size(); ++n)
            for (const DbfProtocol& p : protocols) {
                Row r(*this, DbfTable::BProt);
                keys(r);
                r.put("prot", numberOf(p.idProt));
                // A protocol without a date is dated with the zero date; an empty one stays blank.
                if (p.data.isNull())
                    r.put("D_PROT", kZeroDate);
                else
                    r.put("D_PROT", p.data);
                r.post();
            }
    }
}

void DbfSetWriter::writeDemand(const DbfDemand& demand)
{
    Impl::Row r(*d, DbfTable::Demand);
    // The lpu text goes into a numeric field through the text form of put, so a text that is no
    // number throws DbfConversionError.
    r.put("lpu", demand.lpu);
    r.put("pack_type", 1);
    r.put("date_send", demand.dateSend);
    r.put("account_d", demand.accountDate);
    r.put("account_n", demand.accountNumber);
    r.put("account_s", demand.accountSum.roundedHalfAwayFromZero(2).toText(2));
    r.put("beg_period", demand.begPeriod);
    r.put("end_period", demand.endPeriod);
    r.put("rec_cnt", demand.recordCount);
    // This 5, the pack_type 1 above and the constants in demandChecksumText have to agree, or
    // c_sum will not match the row.
    r.put("file_count", 5);
    // Without a checksum, c_sum and version stay blank.
    if (demand.withChecksum) {
        r.put("c_sum", demandChecksum(demandChecksumText(demand).toLatin1()));
        r.put("version", demand.version);
    }
    r.post();
}

} // namespace taven::exchange
