/*
 * Builds test copies of an account's XML files as lists of lines, each read straight from the
 * database by account number, date and organisation. personsTestCopy writes the PERS_LIST of the
 * account's patients. dataTestCopy writes the ZL_LIST of its stays with their oncology part and
 * KSG coefficients. Values pass through one text helper and are wrapped into elements as they are.
 * saveTestCopy joins the lines with CRLF, encodes them as Windows-1251 and writes the file through
 * QSaveFile.
 */
#include "exchange/package/PackageTestCopies.h"

#include "data/Sql.h"
#include "platform/CodePage.h"

#include <QFile>
#include <QSaveFile>
#include <QSqlQuery>
#include <QSqlRecord>

#include <map>
#include <stdexcept>

namespace taven::exchange {

namespace {

// A column's text as the forms show it: dates dd.mm.yyyy, null empty.
QString text(const QVariant& v)
{
    // A null becomes empty text. Dates and date-times both print only the date, so any time part
    // is dropped, and every other value is trimmed.
    if (v.isNull())
        return {};
    if (v.metaType().id() == QMetaType::QDate)
        return v.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    if (v.metaType().id() == QMetaType::QDateTime)
        return v.toDateTime().date().toString(QStringLiteral("dd.MM.yyyy"));
    return v.toString().trimmed();
}

QString element(const char* name, const QString& value)
{
    const QString tag = QString::fromLatin1(name);
    // The value is inserted exactly as given, and an empty value gives an open tag followed by a
    // close tag, not a self-closed tag.
    return u'<' + tag + u'>' + value + QStringLiteral("</") + tag + u'>';
}
QString openTag(const char* name) { return u'<' + QString::fromLatin1(name) + u'>'; }
QString closeTag(const char* name) { return QStringLiteral("</") + QString::fromLatin1(name) + u'>'; }

// One row of a statement as name -> text.
using Row = std::map<QString, QString>;

// Columns are keyed by their upper-cased name, so at() must be given upper-case names, and an
// alias such as INO_PRVS becomes the key. If two columns share a name, the last value wins.
std::vector<Row> rows(const QSqlDatabase& db, const char* statement, const QVariantList& values)
{
    QSqlQuery q = sql::run(db, QString::fromLatin1(statement), values);
    std::vector<Row> out;
    while (q.next()) {
        Row r;
        const QSqlRecord rec = q.record();
        for (int i = 0; i < rec.count(); ++i)
            r[rec.fieldName(i).toUpper()] = text(q.value(i));
        out.push_back(std::move(r));
    }
    return out;
}

QString at(const Row& r, const char* column)
{
    // A missing column gives empty text, the same as a null value.
    const auto it = r.find(QString::fromLatin1(column));
    return it == r.end() ? QString() : it->second;
}
// Only the first row is used. An empty result gives empty text, so the element is still written,
// just empty.
QString first(const std::vector<Row>& rs, const char* column) { return rs.empty() ? QString() : at(rs.front(), column); }

// True for any text except empty text and exactly "0", so "00" counts as filled.
bool filledNotZero(const QString& v) { return !v.isEmpty() && v != u'0'; }
// Empty or non-numeric text gives 0 through toInt, so such values fail the > 0 tests below.
int whole(const QString& v) { return v.toInt(); }

// Bound in the order of every account filter here: ACCOUNT, AC_DATE, LPU.
QVariantList accountValues(const TestCopyAccount& a) { return {a.key.number, a.key.date, a.lpu}; }

// The oncology part of a stay; with no oncology key every part is empty.
void oncologyPart(QStringList& out, const QSqlDatabase& db, const QString& key)
{
    // The key is the stay's ONK_SL_LIST text. When it is empty no query runs and every first()
    // gives empty text, so DS_ONK, NAPR, CONS and ONK_SL are still written, with empty elements.
    const bool keyed = !key.isEmpty();
    // ZNO_PODOZRENIE, ONK_SL, ZNO_LECHENIE and ZNO_LEK_PR get the key as an integer. CONS_MOV,
    // DIAG_CODE_MOV and PROT_MOV get it as text.
    const QVariant id = keyed ? QVariant(key.toInt()) : QVariant();
    const std::vector<Row> referrals = keyed ? rows(db, "select POD_ZNO, NAPR_DATE, NAPR_V, NAPR_USL from ZNO_PODOZRENIE"
                                                        " where ID_POLY = ? order by ID", {id})
                                             : std::vector<Row>{};
    // Only the first referral by ID is written, even when there are several.
    out << element("DS_ONK", first(referrals, "POD_ZNO"));
    out << openTag("NAPR") << element("NAPR_DATE", first(referrals, "NAPR_DATE"))
        << element("NAPR_V", first(referrals, "NAPR_V")) << element("NAPR_USL", first(referrals, "NAPR_USL"))
        << closeTag("NAPR");
    const std::vector<Row> councils =
        keyed ? rows(db, "select ID_CONS, DATA_CONS from CONS_MOV where ID_POLY = ?", {key}) : std::vector<Row>{};
    out << openTag("CONS") << element("PR_CONS", first(councils, "ID_CONS"))
        << element("DT_CONS", first(councils, "DATA_CONS")) << closeTag("CONS");

    // ONK_SL is matched on its own ID, while the other tables are matched on ID_POLY.
    const std::vector<Row> onk =
        keyed ? rows(db, "select DS1_T, STAD, ONK_T, ONK_N, ONK_M, MTSTZ, SOD from ONK_SL where ID = ?", {id})
              : std::vector<Row>{};
    const std::vector<Row> treatments =
        keyed ? rows(db, "select ID, TIP_USL, HIR_TIP, LEK_TIP_L, LEK_TIP_V, LUCH_TIP, PPTR, K_FR, WEI, HEI, BSA"
                         " from ZNO_LECHENIE where ID_POLY = ? order by ID", {id})
              : std::vector<Row>{};
    out << openTag("ONK_SL");
    for (const char* c : {"DS1_T", "STAD", "ONK_T", "ONK_N", "ONK_M", "MTSTZ", "SOD"})
        out << element(c, first(onk, c));
    // K_FR, WEI, HEI and BSA come from the first treatment row, not from ONK_SL.
    for (const char* c : {"K_FR", "WEI", "HEI", "BSA"})
        out << element(c, first(treatments, c));

    const std::vector<Row> markers =
        keyed ? rows(db, "select ID_IGH, STATUS, DIAG_DATE from DIAG_CODE_MOV where ID_POLY = ?", {key})
              : std::vector<Row>{};
    // Each marker becomes one B_DIAG. Example: STATUS "5" with a date gives DIAG_TIP 1, DIAG_CODE
    // 5 and the marker's ID_IGH as DIAG_RSLT. STATUS "0", or any status without a date, gives
    // DIAG_TIP 2, an empty DIAG_CODE and the status as DIAG_RSLT.
    for (const Row& m : markers) {
        // The marker table keeps no histology code: only the marker's own
        // result and date decide its kind.
        const QString status = at(m, "STATUS");
        const QString date = at(m, "DIAG_DATE");
        out << openTag("B_DIAG") << element("DIAG_DATE", date);
        if (filledNotZero(status) && !date.isEmpty())
            out << element("DIAG_TIP", QStringLiteral("1")) << element("DIAG_CODE", status)
                << element("DIAG_RSLT", at(m, "ID_IGH"));
        else
            out << element("DIAG_TIP", QStringLiteral("2")) << element("DIAG_CODE", QString())
                << element("DIAG_RSLT", status);
        // REC_RSLT is 1 when either the marker id or its status is filled and not "0", and 0
        // otherwise.
        out << element("REC_RSLT", filledNotZero(at(m, "ID_IGH")) || filledNotZero(status) ? QStringLiteral("1")
                                                                                            : QStringLiteral("0"))
            << closeTag("B_DIAG");
    }
    const std::vector<Row> refusals =
        keyed ? rows(db, "select ID_PROT, DATA from PROT_MOV where ID_POLY = ?", {key}) : std::vector<Row>{};
    // B_PROT is left out entirely when there are no refusals, unlike the blocks above, which are
    // always written.
    if (!refusals.empty()) {
        out << openTag("B_PROT");
        for (const Row& r : refusals)
            out << element("PROT", at(r, "ID_PROT")) << element("D_PROT", at(r, "DATA"));
        out << closeTag("B_PROT");
    }
    if (!treatments.empty()) {
        out << openTag("ONK_USL");
        for (const Row& t : treatments) {
            // USL_TIP always comes first. HIR_TIP is added only for type 1, and the drug-type pair
            // only for type 2 with LEK_TIP_L above 0.
            const QString tip = at(t, "TIP_USL");
            out << element("USL_TIP", tip);
            if (tip == u'1')
                out << element("HIR_TIP", at(t, "HIR_TIP"));
            if (tip == u'2' && whole(at(t, "LEK_TIP_L")) > 0)
                out << element("LEK_TIP_L", at(t, "LEK_TIP_L")) << element("LEK_TIP_V", at(t, "LEK_TIP_V"));
            // This runs one extra query per treatment, keyed by the stay and the treatment's ID.
            // Every drug adds a REGNUM, but CODE_SH and DATE_INJ come from the first drug only.
            const std::vector<Row> drugs = rows(db, "select REGNUM, CODE_SH, DATE_INJ from ZNO_LEK_PR"
                                                    " where ID_POLY = ? and ID_ONK_USL = ? order by ID",
                                                {id, at(t, "ID").toInt()});
            if (!drugs.empty()) {
                out << openTag("LEK_PR");
                for (const Row& d : drugs)
                    out << element("REGNUM", at(d, "REGNUM"));
                out << element("CODE_SH", first(drugs, "CODE_SH")) << element("DATE_INJ", first(drugs, "DATE_INJ"))
                    << closeTag("LEK_PR");
            }
            // PPTR and LUCH_TIP are added for any treatment type whenever they are positive.
            if (whole(at(t, "PPTR")) > 0)
                out << element("PPTR", at(t, "PPTR"));
            if (whole(at(t, "LUCH_TIP")) > 0)
                out << element("LUCH_TIP", at(t, "LUCH_TIP"));
        }
        out << closeTag("ONK_USL");
    }
    out << closeTag("ONK_SL");
}

} // namespace

QStringList personsTestCopy(const QSqlDatabase& db, const TestCopyAccount& account)
{
    // The declaration names windows-1251, the encoding saveTestCopy writes with.
    QStringList out{QStringLiteral("<?xml version=\"1.0\" encoding=\"windows-1251\"?>"), openTag("PERS_LIST"),
                    openTag("ZGLV"), element("VERSION", QStringLiteral("3.1")),
                    element("DATA", account.today.toString(QStringLiteral("yyyy-MM-dd"))),
                    element("FILENAME", QStringLiteral("FILENAME")), element("FILENAME1", QStringLiteral("FILENAME1")),
                    closeTag("ZGLV")};
    // The inner join leaves out any case without a PACINO row. Cases come in case-key order.
    const std::vector<Row> cases =
        rows(db,
             "select p.INDEF, p.SUR_NAME, p.FIRST_NAME, p.LAST_NAME, p.SEX, p.BDATE, i.FIO, i.W_P, i.DR_P, i.MR,"
             " p.PASPORTTYPE, p.PSERIA, p.PNUMBER, i.SNILS, i.OKATOG, i.OKATOP"
             " from PACIENT p join PACINO i on i.LPU = p.LPU and i.INDEF = p.INDEF"
             " where p.ACCOUNT = ? and p.AC_DATE = ? and p.LPU = ? order by p.INDEF",
             accountValues(account));
    for (const Row& c : cases) {
        // The FIO text is written unchanged into each of FAM_P, IM_P and OT_P.
        const QString fio = at(c, "FIO");
        out << openTag("PERS") << element("ID_PAC", at(c, "INDEF")) << element("FAM", at(c, "SUR_NAME"))
            << element("IM", at(c, "FIRST_NAME")) << element("OT", at(c, "LAST_NAME")) << element("W", at(c, "SEX"))
            << element("DR", at(c, "BDATE")) << element("DOST", QStringLiteral("DOST"))
            << element("TEL", QStringLiteral("'")) << element("FAM_P", fio) << element("IM_P", fio)
            << element("OT_P", fio) << element("W_P", at(c, "W_P")) << element("DR_P", at(c, "DR_P"))
            << element("DOST_P", QStringLiteral("DOST_P")) << element("MR", at(c, "MR"))
            << element("DOCTYPE", at(c, "PASPORTTYPE")) << element("DOCSER", at(c, "PSERIA"))
            << element("DOCNUM", at(c, "PNUMBER")) << element("SNILS", at(c, "SNILS"))
            << element("OKATOG", at(c, "OKATOG")) << element("OKATOP", at(c, "OKATOP"))
            << element("COMENTP", QStringLiteral("COMENTP")) << closeTag("PERS");
    }
    out << closeTag("PERS_LIST");
    return out;
}

QStringList dataTestCopy(const QSqlDatabase& db, const TestCopyAccount& account)
{
    const QVariantList key = accountValues(account);
    // SD_Z counts the account's cases, but the stays query below yields one record per stay, so
    // the number of ZAP records may differ from SD_Z.
    const QString caseCount =
        text(sql::scalar(db, QStringLiteral("select count(*) from PACIENT where ACCOUNT = ? and AC_DATE = ? and LPU = ?"), key));
    QStringList out{QStringLiteral("<?xml version='1.0' encoding='windows-1251' ?>"), openTag("ZL_LIST"), openTag("ZGLV"),
                    element("VERSION", QStringLiteral("3.1")),
                    element("DATA", account.today.toString(QStringLiteral("yyyy-MM-dd"))),
                    element("FILENAME", QStringLiteral("FILENAME")), element("SD_Z", caseCount), closeTag("ZGLV"),
                    openTag("SCHET")};

    // There is one row per PACMOV stay of each case. PACINO is left-joined, so a case without it
    // still appears, with an empty PRVS. The order by case, admission date and PK keeps a case's
    // stays together and in time order.
    const std::vector<Row> stays =
        rows(db,
             "select p.INDEF, p.LPU, p.DOCTYPE, p.SERIA, p.NUMBER, p.COMPANY, p.NOVOR, p.FORM_POM, p.LPU_DIRECT,"
             " p.NPR_DATE, p.BIRTHWEIGHT, p.RESULT, p.EFFECT, p.OS_SLUCH, p.OUT_PROF, p.NIB, p.DIRECT_ID, p.OUT_MKB,"
             " p.KSG, p.KSG2, p.OUT_DATE, p.SUMMA, m.PROF, m.DATE_IN, m.DATE_OUT, m.KDFACT, m.MKB, m.C_ZAB,"
             " m.NOMK_ID, m.OPER_LIST_ID, m.MKB_LIST_ID, m.ONK_SL_LIST, m.DR_CODE, i.PRVS as INO_PRVS"
             " from PACIENT p join PACMOV m on m.LPU = p.LPU and m.INDEF = p.INDEF"
             " left join PACINO i on i.LPU = p.LPU and i.INDEF = p.INDEF"
             " where p.ACCOUNT = ? and p.AC_DATE = ? and p.LPU = ? order by p.INDEF, m.DATE_IN, m.PK",
             key);
    // The case's first admission, last discharge and the further diagnoses
    // of its latest admission.
    struct CaseSpan {
        // in and out are the earliest admission and latest discharge over all stays of a case.
        // latestIn and latestMkbList follow the latest admission.
        QDate in, out, latestIn;
        QString latestMkbList;
    };
    std::map<QString, CaseSpan> spans;
    const auto date = [](const QString& t) { return QDate::fromString(t, QStringLiteral("dd.MM.yyyy")); };
    // A first pass over every stay is needed because each stay's DATE_Z_1 and DATE_Z_2 carry the
    // span of the whole case.
    for (const Row& s : stays) {
        CaseSpan& span = spans[at(s, "INDEF")];
        const QDate in = date(at(s, "DATE_IN"));
        const QDate outDate = date(at(s, "DATE_OUT"));
        // Dates are parsed back from the dd.MM.yyyy text made by text(), and an empty or
        // unparsable date is ignored. Example: stays 01.03–05.03 and 05.03–12.03 give in 01.03 and
        // out 12.03.
        if (in.isValid() && (!span.in.isValid() || in < span.in))
            span.in = in;
        if (outDate.isValid() && (!span.out.isValid() || outDate > span.out))
            span.out = outDate;
        // Because of >=, a later row with the same admission date wins, which in the query's order
        // is the stay with the higher PK.
        if (in.isValid() && (!span.latestIn.isValid() || in >= span.latestIn)) {
            span.latestIn = in;
            span.latestMkbList = at(s, "MKB_LIST_ID");
        }
    }
    const QString dmy = QStringLiteral("dd.MM.yyyy");
    // CODE_MO is the region code, then "0", then the stay's LPU.
    const QString codeMo = account.regionCode + u'0';
    int n = 0;
    // In the second pass each stay becomes its own ZAP, numbered n from 1, and SL_ID takes the
    // same number.
    for (const Row& s : stays) {
        ++n;
        const QString nText = QString::number(n);
        // This only reads the entry the first pass made for this case key.
        const CaseSpan& span = spans[at(s, "INDEF")];
        // The account header elements are repeated before every ZAP. YEAR and NSCHET are wrapped
        // in single quotes, so account 17 of 2019 gives '2019' and '17'.
        out << element("CODE", QStringLiteral("1")) << element("CODE_MO", codeMo + at(s, "LPU"))
            << element("YEAR", u'\'' + QString::number(account.key.date.year()) + u'\'')
            << element("MONTH", account.key.date.toString(QStringLiteral("MM")))
            << element("NSCHET", u'\'' + QString::number(account.key.number) + u'\'')
            << element("DSCHET", account.key.date.toString(QStringLiteral("yyyy-MM-dd")))
            << element("PLAT", QStringLiteral("PLAT")) << element("SUMMAV", QString()) << element("SUMMAP", QString());
        out << openTag("ZAP") << element("N_ZAP", nText) << element("PR_NOV", QStringLiteral("0")) << openTag("PACIENT")
            << element("ID_PAC", at(s, "INDEF")) << element("VPOLIS", at(s, "DOCTYPE"))
            << element("SPOLIS", at(s, "SERIA")) << element("NPOLIS", at(s, "NUMBER"))
            << element("SMO_NAM", at(s, "COMPANY")) << element("NOVOR", at(s, "NOVOR")) << closeTag("PACIENT");
        out << openTag("Z_SL") << element("USL_OK", QStringLiteral("1")) << element("VIDPOM", QStringLiteral("VIDPOM"))
            << element("FOR_POM", at(s, "FORM_POM")) << element("NPR_MO", at(s, "LPU_DIRECT"))
            << element("NPR_DATE", at(s, "NPR_DATE")) << element("LPU", at(s, "LPU"))
            << element("DATE_Z_1", span.in.toString(dmy)) << element("DATE_Z_2", span.out.toString(dmy))
            << element("KD_Z", at(s, "KDFACT")) << element("VNOV_M", at(s, "BIRTHWEIGHT"))
            << element("RSLT", at(s, "RESULT")) << element("ISHOD", at(s, "EFFECT"))
            << element("OS_SLUCH", at(s, "OS_SLUCH"));

        QString ds2;
        // Each further diagnosis of the latest admission is preceded by ", ". Example: MKB rows
        // I10 and E11 give ", E11, I10", ordered by MKB.
        if (!span.latestMkbList.isEmpty())
            for (const Row& d : rows(db, "select MKB from MKB_LIST where ID = ? order by MKB", {span.latestMkbList.toInt()}))
                ds2 += QStringLiteral(", ") + at(d, "MKB");
        out << openTag("SL") << element("SL_ID", nText) << element("PROFIL", at(s, "OUT_PROF"))
            << element("PROFIL_K", at(s, "PROF")) << element("DET", QStringLiteral("0"))
            << element("NHISTORY", at(s, "NIB")) << element("P_PER", at(s, "DIRECT_ID"))
            << element("DATE_1", at(s, "DATE_IN")) << element("DATE_2", at(s, "DATE_OUT"))
            << element("KD", at(s, "KDFACT")) << element("DS0", at(s, "MKB")) << element("DS1", at(s, "OUT_MKB"))
            << element("DS2", ds2) << element("C_ZAB", at(s, "C_ZAB"));
        // The oncology block is written for every stay, and it is empty when the stay has no
        // ONK_SL_LIST.
        oncologyPart(out, db, at(s, "ONK_SL_LIST"));

        const QString ksg = at(s, "KSG");
        const QDate outDate = date(at(s, "OUT_DATE"));
        // KOEF_Z is the first KF of this KSG whose validity period contains the discharge date. A
        // missing start or end counts as open.
        const QString koefZ = text(sql::scalar(
            db, QStringLiteral("select first 1 KF from SPR_KSG where KSG = ? and (DATE_BEGIN is null or DATE_BEGIN <= ?)"
                               " and (DATE_END is null or DATE_END >= ?)"),
            {ksg, outDate, outDate}));
        // KOEF_U is looked up by case key and KSG code, and it is empty when no row exists.
        const auto levelOf = [&](const QString& code) {
            return text(sql::scalar(db, QStringLiteral("select first 1 KOEF_KSGLPULEVEL_109 from KOEF_KSG"
                                                       " where ID_INDEF = ? and KSG = ?"),
                                    {at(s, "INDEF").toInt(), code}));
        };
        out << openTag("KSG_KPG") << element("N_KSG", ksg) << element("VER_KSG", QStringLiteral("2019"))
            << element("KSG_PG", QStringLiteral("0")) << element("KOEF_Z", koefZ)
            << element("KOEF_UP", QStringLiteral("1")) << element("BZTSZ", QStringLiteral("25710"))
            << element("KOEF_D", QStringLiteral("1")) << element("KOEF_U", levelOf(ksg));
        // A second KSG adds a second KOEF_U element inside the same KSG_KPG, unless KSG2 is empty
        // or "0".
        const QString ksg2 = at(s, "KSG2");
        if (!ksg2.isEmpty() && ksg2 != u'0')
            out << element("KOEF_U", levelOf(ksg2));
        out << element("SL_K", QStringLiteral("0")) << closeTag("KSG_KPG");

        out << element("PRVS", at(s, "INO_PRVS")) << element("VERS_SPEC", QStringLiteral("V021"))
            << element("IDDOKT", QStringLiteral("IDDOKT")) << element("TARIF", at(s, "SUMMA"))
            << element("SUM_M", at(s, "SUMMA"));
        // Services are written only when both NOMK_ID and OPER_LIST_ID are set. The list rows come
        // in NPP_OPER order, and each row's date serves as both start and end.
        if (!at(s, "NOMK_ID").isEmpty() && !at(s, "OPER_LIST_ID").isEmpty()) {
            for (const Row& o : rows(db, "select NOMK_ID, DATA_OPER, PRVS from OPERLIST where ID = ? order by NPP_OPER",
                                     {at(s, "OPER_LIST_ID").toInt()})) {
                out << openTag("USL") << element("IDSERV", at(s, "INDEF")) << element("LPU", at(s, "LPU"))
                    << element("profil", at(s, "PROF")) << element("DET", QStringLiteral("0"))
                    << element("DATE_IN", at(o, "DATA_OPER")) << element("DATE_OUT", at(o, "DATA_OPER"))
                    << element("DS", at(s, "MKB")) << element("CODE_USL", at(o, "NOMK_ID"))
                    << element("KOL_USL", QStringLiteral("1"))
                    << element("SUMV_USL", QStringLiteral("DIALIZ SPRAVOCHNIK")) << element("PRVS", at(o, "PRVS"))
                    << element("CODE_MD", at(s, "DR_CODE")) << element("NPL", QStringLiteral("UMER_I_TD"))
                    << closeTag("USL");
            }
        }
        out << closeTag("SL") << closeTag("Z_SL") << closeTag("ZAP");
    }
    out << closeTag("SCHET") << closeTag("ZL_LIST");
    return out;
}

// Only these three type captions get a data test copy, and they must match the caption text
// exactly.
bool savesDataTestCopy(const QString& typeCaption)
{
    return typeCaption == QStringLiteral("Иногородние(осн.)") || typeCaption == QStringLiteral("Застрахованные(осн.)")
        || typeCaption == QStringLiteral("Застрахованные(ЗНО.)");
}

void saveTestCopy(const QStringList& lines, const QString& path)
{
    // Every line, the last one included, ends in CRLF, and encodeText converts the text to
    // Windows-1251.
    const QByteArray bytes = encodeText(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"), CodePage::Windows1251);
    QSaveFile file(path);
    // QSaveFile replaces the target only on commit, so a failed write leaves any earlier file at
    // the path in place. The failure becomes a std::runtime_error, the type runPayerPackage
    // catches for each account.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw std::runtime_error(QStringLiteral("Не удалось записать файл %1").arg(path).toStdString());
}

} // namespace taven::exchange
