/*
 * Converts registry text into column values and back. Whole numbers, decimals and dates are
 * parsed, and bad text raises a RegistryValueError that quotes it, plus the element where the
 * caller names one; empty text mostly becomes null. Dates move between the XML's yyyy-MM-dd and
 * the forms' dd.MM.yyyy text, and blank date masks count as no date. The file also splits full
 * names, builds regional codes, maps work statuses and document types to registry codes through
 * fixed tables, and chooses the passport code list by discharge date. It also holds the
 * column-to-element map that RowMisfits uses to name a failing element.
 */
#include "exchange/registry/RegistryValues.h"

#include "data/DMStartup.h"
#include "data/RowMisfits.h"

#include <QStringList>

#include <initializer_list>
#include <utility>

namespace taven {

namespace {

// DateToXml(QDate) treats this date as no date, the same as an invalid one.
const QDate kZeroDate(1899, 12, 30);

// The blank mask of a date box ("  .  .    ") is taken with or without its
// outer blanks: the export's source reads every text trimmed.
bool isEmptyDateText(const QString& text)
{
    // Because the text is trimmed, both the blank mask "  .  .    " and its trimmed form ".  ."
    // count as empty.
    const QString t = text.trimmed();
    return t.isEmpty() || t == QLatin1String(".  .") || t == QLatin1String("30.12.1899")
        || t == QLatin1String("00.00.0000");
}

QDate readDate(const QString& text, const QString& format, const char* element = nullptr)
{
    // The text is trimmed before parsing, but the error message quotes it untrimmed.
    const QDate d = QDate::fromString(text.trimmed(), format);
    if (!d.isValid())
        throw RegistryValueError((element ? QLatin1String(element) + QStringLiteral(": ") : QString())
                                 + quotedValue(text) + QStringLiteral(" не является датой"));
    return d;
}

Decimal readNumber(const QString& text)
{
    const std::optional<Decimal> d = Decimal::fromText(text);
    if (!d)
        throw RegistryValueError(quotedValue(text) + QStringLiteral(" не является числом"));
    return *d;
}

QString formatNumber(const QString& text, bool keepEmpty, int decimals)
{
    if (keepEmpty && text.isEmpty())
        return {};
    // Without keepEmpty, empty text prints as zero: FormatMoneyText("") gives "0.00".
    if (text.isEmpty() || text == QLatin1String("0"))
        return FixedDecimalText(Decimal(), decimals);
    return FixedDecimalText(readNumber(text), decimals);
}

bool isWhole(const QString& text)
{
    bool ok = false;
    // Leading and trailing blanks are allowed; a value beyond the qint64 range is not whole.
    text.trimmed().toLongLong(&ok);
    return ok;
}

} // namespace

QVariant TextOrNull(const QString& text)
{
    // Only the empty string becomes null; text made of blanks is kept as text.
    return text.isEmpty() ? QVariant() : QVariant(text);
}

QVariant IntOrNull(qint64 value)
{
    // Zero counts as absent.
    return value == 0 ? QVariant() : QVariant(value);
}

QVariant IntTextOrNull(const QString& text)
{
    if (text.isEmpty())
        return {};
    // Unlike registryWholeOrNull, "0" comes out null here, through IntOrNull.
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    if (!ok)
        throw RegistryValueError(quotedValue(text) + QStringLiteral(" не является целым числом"));
    return IntOrNull(v);
}

QVariant XmlDateToVariant(const QString& text)
{
    const QString d = XmlDateToText(text);
    return d.isEmpty() ? QVariant() : QVariant(d);
}

int registryWhole(const QString& text, const char* element)
{
    bool ok = false;
    // toInt fails for text beyond the int range as well as for non-digits, so both throw.
    const int v = text.trimmed().toInt(&ok);
    if (!ok)
        throw RegistryValueError(QLatin1String(element) + QStringLiteral(": ") + quotedValue(text)
                                 + QStringLiteral(" не является целым числом"));
    return v;
}

QVariant registryWholeOrNull(const QString& text, const char* element)
{
    // Only empty text becomes null: "0" binds 0, and "  " throws.
    return text.isEmpty() ? QVariant() : QVariant(registryWhole(text, element));
}

QVariant registryNumberOrNull(const QString& text, const char* element)
{
    if (text.isEmpty())
        return {};
    bool ok = false;
    // Parsed as a double, so SOD keeps its fraction; surrounding blanks are trimmed first.
    const double v = text.trimmed().toDouble(&ok);
    if (!ok)
        throw RegistryValueError(QLatin1String(element) + QStringLiteral(": ") + quotedValue(text)
                                 + QStringLiteral(" не является числом"));
    return v;
}

QVariant registryDate(const QString& text, const char* element)
{
    if (text.isEmpty())
        return {};
    // The variant carries a QDate, not text.
    return readDate(text, QStringLiteral("yyyy-MM-dd"), element);
}

QString DateToXml(const QString& text)
{
    if (isEmptyDateText(text))
        return {};
    // Text that already holds a dash is taken as ISO and returned unchecked.
    if (text.contains(u'-'))
        return text;
    // "05.03.2024" becomes "2024-03-05"; an impossible date throws.
    return readDate(text, QStringLiteral("dd.MM.yyyy")).toString(QStringLiteral("yyyy-MM-dd"));
}

QString DateToXml(const QDate& date)
{
    if (!date.isValid() || date == kZeroDate)
        return {};
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

QString XmlDateToText(const QString& text)
{
    // Only these exact forms count as empty here, and the mask is compared untrimmed.
    if (text.isEmpty() || text == QLatin1String("  .  .    ") || text == QLatin1String("30.12.1899"))
        return {};
    QString t = text;
    t.replace(u'-', u'.');
    // Reorders the text by position: "2024-03-05" becomes "2024.03.05", then "05" + "." + "03" +
    // "." + "2024". readDate then rejects anything that is not a date.
    const QString rearranged = t.mid(8, 2) + u'.' + t.mid(5, 2) + u'.' + t.left(4);
    return readDate(rearranged, QStringLiteral("dd.MM.yyyy")).toString(QStringLiteral("dd.MM.yyyy"));
}

QString FixedDecimalText(const Decimal& value, int decimals)
{
    // Rounds half away from zero before padding: 2.345 at two places gives "2.35".
    QString t = value.rounded(decimals, Rounding::HalfAwayFromZero).toText();
    if (decimals <= 0)
        return t;
    qsizetype dot = t.indexOf(u'.');
    // A whole result gains a dot: "3" at two places becomes "3." and then "3.00".
    if (dot < 0) {
        t += u'.';
        dot = t.size() - 1;
    }
    const qsizetype have = t.size() - dot - 1;
    // Pads with zeros up to the requested places, so 12.5 at five places gives "12.50000".
    return t + QString(decimals - have, u'0');
}

QString ShortestDecimalText(const Decimal& value)
{
    return value.toText();
}

QString FormatMoneyText(const QString& text, bool keepEmpty)
{
    return formatNumber(text, keepEmpty, 2);
}

QString FormatCoefText(const QString& text, bool keepEmpty)
{
    return formatNumber(text, keepEmpty, 5);
}

QString RegionalCode(const QString& regionCode, int zeros, const QString& code)
{
    // The region code followed by the given zeros forms a base, and the code is added to it.
    // Region "63" with 4 zeros and code "12" gives 630000 + 12 = "630012"; an empty code yields
    // the base alone.
    const QString base = regionCode.trimmed() + QString(zeros, u'0');
    const QString c = code.trimmed();
    if (!isWhole(base) || (!c.isEmpty() && !isWhole(c)))
        throw RegistryValueError(QStringLiteral("код «%1» или код региона «%2» не является числом").arg(code, regionCode));
    return QString::number(base.toLongLong() + (c.isEmpty() ? 0 : c.toLongLong()));
}

QString RegionalLpuCode(const QString& regionCode, const QString& lpu)
{
    const QString c = lpu.trimmed();
    // A six-character code is taken as already regional and returned unchanged, without a numeric
    // check.
    if (c.size() == 6)
        return c;
    return RegionalCode(regionCode, 4, c);
}

FIOSTRUCT SplitFio(const QString& fullName)
{
    FIOSTRUCT parts;
    QString name = fullName;
    // Runs of blanks collapse to one; then blanks and slashes both separate words.
    while (name.contains(QLatin1String("  ")))
        name.replace(QLatin1String("  "), QLatin1String(" "));
    name.replace(u' ', u'\n');
    name.replace(u'/', u'\n');
    QStringList words = name.split(u'\n');
    if (!words.isEmpty() && words.last().isEmpty())
        words.removeLast(); // a separator at the very end adds no word
    // With fewer than two words, nothing is filled. Every word past the second joins the
    // patronymic with single blanks, so "A B C D" gives surname A, first name B and patronymic "C
    // D".
    if (words.size() < 2)
        return parts;
    parts.surname = words.at(0);
    parts.firstName = words.at(1);
    if (words.size() > 2)
        parts.patronymic = words.mid(2).join(u' ');
    return parts;
}

QString FioSurname(const QString& fullName)
{
    const qsizetype blank = fullName.indexOf(u' ');
    // Takes the text up to the first blank, or the whole text when there is none, trimmed and
    // upper-cased.
    return (blank < 0 ? fullName : fullName.left(blank)).trimmed().toUpper();
}

QString FioFirstName(const QString& fullName)
{
    const qsizetype first = fullName.indexOf(u' ');
    if (first < 0)
        return {};
    const qsizetype second = fullName.indexOf(u' ', first + 1);
    // Takes the text between the first and second blanks. Blanks are not collapsed, so two blanks
    // in a row give an empty first name.
    const QString rest = second < 0 ? fullName.mid(first + 1) : fullName.mid(first + 1, second - first - 1);
    return rest.trimmed().toUpper();
}

QString FioPatronymic(const QString& fullName)
{
    const qsizetype first = fullName.indexOf(u' ');
    const qsizetype second = first < 0 ? -1 : fullName.indexOf(u' ', first + 1);
    // Takes everything after the second blank, neither trimmed nor upper-cased.
    return second < 0 ? QString() : fullName.mid(second + 1);
}

namespace {

// The three registry codes picked together for one work status; IdspForAccountType,
// VidpomForAccountType and CaretypeForAccountType each read one field.
struct AccountTypeCodes {
    const char* idsp;
    const char* vidpom;
    const char* caretype;
};

AccountTypeCodes codesOf(int workStatus)
{
    switch (workStatus) {
    case 3:
    case 5:
    case 6:
    case 7:
    case 8:
    case 103:
    case 105:
        return {"33", "31", "1"};
    case 4:
        return {"33", "31", ""};
    case 9:
    case 99:
        return {"32", "32", "35"};
    case 1003:
    case 1004:
    case 1005:
    case 1103:
    case 1105:
        return {"29", "13", "10"};
    // An unknown status yields three empty strings, not an error.
    default:
        return {"", "", ""};
    }
}

} // namespace

QString IdspForAccountType(int workStatus)
{
    return QString::fromLatin1(codesOf(workStatus).idsp);
}

QString VidpomForAccountType(int workStatus)
{
    return QString::fromLatin1(codesOf(workStatus).vidpom);
}

QString CaretypeForAccountType(int workStatus)
{
    return QString::fromLatin1(codesOf(workStatus).caretype);
}

bool IsRefusalWorkStatus(int workStatus)
{
    // Returns true for exactly the five statuses that codesOf puts in its last group.
    switch (workStatus) {
    case 1003:
    case 1004:
    case 1005:
    case 1103:
    case 1105:
        return true;
    default:
        return false;
    }
}

int VidpomToLocal(int vidpom)
{
    // The listed two-digit codes map to their first digit (31 → 3); 4 maps only from itself, and
    // anything else gives -1.
    switch (vidpom) {
    case 1: case 11: case 12: case 13: case 14: return 1;
    case 2: case 21: case 22: case 23: return 2;
    case 3: case 31: case 32: case 33: return 3;
    case 4: return 4;
    default: return -1;
    }
}

int DocTypeToPassportType(int docType)
{
    // Type 1 stays 1, 14 becomes 5, and any other type gives 9.
    return docType == 1 ? 1 : docType == 14 ? 5 : 9;
}

int PolicyTypeToDocType(int vpolis)
{
    // Policy types 1, 2 and 3 map to 6, 26 and 7; anything else gives -1.
    return vpolis == 1 ? 6 : vpolis == 2 ? 26 : vpolis == 3 ? 7 : -1;
}

namespace {

QString localListDocType(const QString& pasporttype)
{
    // Reverses DocTypeToPassportType for this list: 1 → "1", 5 → "14". Anything else gives "18",
    // including text that is not a number, which toInt reads as 0.
    const int kind = pasporttype.trimmed().toInt();
    return kind == 1 ? QStringLiteral("1") : kind == 5 ? QStringLiteral("14") : QStringLiteral("18");
}

// In this list the stored PASPORTTYPE, trimmed, is the document type itself, and the reverse
// mapping below is the identity.
QString federalListDocType(const QString& pasporttype) { return pasporttype.trimmed(); }

int federalListPassportType(int docType) { return docType; }

// The code list PASPORTTYPE holds, by the first discharge day of each.
struct PassportListRow {
    QDate from;
    QString (*docType)(const QString& pasporttype);
    int (*passportType)(int docType);
};
// Rows ascend by start date; the first has no start and serves as the default.
const PassportListRow kPassportLists[] = {
    {QDate(), localListDocType, DocTypeToPassportType},
    {FederalDocumentListFrom, federalListDocType, federalListPassportType},
};

const PassportListRow& passportListOf(const QDate& discharge)
{
    const PassportListRow* found = &kPassportLists[0];
    for (const PassportListRow& row : kPassportLists)
        if (discharge.isValid() && row.from.isValid() && discharge >= row.from)
            found = &row;
    return *found;
}

} // namespace

QString DocTypeOfPassport(const QString& pasporttype, const QDate& discharge)
{
    return passportListOf(discharge).docType(pasporttype);
}

int PassportTypeOfDocType(int docType, const QDate& discharge)
{
    return passportListOf(discharge).passportType(docType);
}

const QHash<QString, QString>& ImportedColumnSources()
{
    // Built once, on the first call, as a function-local static, and shared afterwards.
    static const QHash<QString, QString> sources = [] {
        QHash<QString, QString> m;
        // Each pair is a table column and the XML element or elements its value came from, keyed
        // for RowMisfits.
        const auto add = [&m](const char* table, std::initializer_list<std::pair<const char*, const char*>> pairs) {
            RowMisfits::addSources(m, table, pairs);
        };
        // EFFECT and RESULT take RSLT or ISHOD by the payer: named by column only.
        add("PACIENT", {{"LPU", "CODE_MO"},         {"NIB", "NHISTORY"},      {"SUR_NAME", "FAM"},
                        {"FIRST_NAME", "IM"},       {"LAST_NAME", "OT"},      {"DOCTYPE", "VPOLIS"},
                        {"SERIA", "SPOLIS"},        {"NUMBER", "NPOLIS"},     {"SEX", "W"},
                        {"LPU_HOME", "LPU_PRIK"},   {"DELIVERY", "HOSP_EXTR"}, {"HOSPIT", "REPEAT"},
                        {"KONTING", "SOCIAL_C"},    {"DISEASEH", "DISEASE_H"}, {"DIRECT_ID", "DIRECT"},
                        {"PASPORTTYPE", "DOCTYPE"}, {"PSERIA", "DOCSER"},     {"PNUMBER", "DOCNUM"},
                        {"OTKAZ", "OTKAZ"},         {"PR_M", "PR_M"},         {"VID_TR", "VID_TR"},
                        {"BIRTHWEIGHT", "VNOV_D"},  {"SOCIUM", "SOCIUM"},     {"FORM_POM", "FOR_POM"},
                        {"KSG", "N_KSG"},           {"OS_SLUCH", "OS_SLUCH"}, {"NOVOR", "NOVOR"},
                        {"LPU_DIRECT", "NPR_MO"},   {"TAL_NUM", "TAL_NUM"},   {"REZOBR", "RSLT"},
                        {"ISHOD", "ISHOD"}});
        // FIO is filled from three elements, so all three are named together.
        add("PACINO", {{"FIO", "FAM_P, IM_P, OT_P"}, {"STATUS_P", "STAT_P"}, {"W_P", "W_P"}, {"MR", "MR"},
                       {"SNILS", "SNILS"}, {"OKATOG", "OKATOG"}, {"OKATOP", "OKATOP"}, {"VIDPOM", "VIDPOM"},
                       {"VPOLIS", "VPOLIS"}, {"OGRN_SMO", "SMO_OGRN"}, {"COMPANY", "SMO_NAM"}});
        add("PACMOV", {{"MESL", "CODE_MES1"}, {"PROF", "PROFIL_K"}, {"MKB", "DS1"}, {"KDFACT", "KD"},
                       {"DR_CODE", "IDDOKT"}, {"VID_HMP", "VID_HMP"}, {"METOD_HMP", "METOD_HMP"},
                       {"OTDELENIE", "LPU_1"}, {"DS_ONK", "DS_ONK"}, {"C_ZAB", "C_ZAB"}, {"PROFIL", "PROFIL"},
                       {"PRVS", "PRVS"}, {"SH", "CRIT"}});
        add("MKB_LIST", {{"MKB", "DS2"}});
        add("OPERLIST", {{"NOMK_ID", "VID_VME"}, {"PROFIL", "PROFIL"}, {"PRVS", "PRVS"}});
        add("ONK_SL", {{"DS1_T", "DS1_T"}, {"STAD", "STAD"}, {"ONK_T", "ONK_T"}, {"ONK_N", "ONK_N"},
                       {"ONK_M", "ONK_M"}, {"MTSTZ", "MTSTZ"}, {"SOD", "SOD"}});
        add("DIAG_CODE_MOV", {{"ID_IGH", "DIAG_CODE"}, {"STATUS", "DIAG_RSLT"}});
        add("DIAG_RSLT_MOV", {{"ID_R_M", "DIAG_RSLT"}, {"STATUS", "DIAG_CODE"}});
        add("PROT_MOV", {{"ID_PROT", "PROT"}});
        add("CONS_MOV", {{"ID_CONS", "PR_CONS"}});
        add("ZNO_LECHENIE", {{"TIP_USL", "USL_TIP"}, {"HIR_TIP", "HIR_TIP"}, {"LEK_TIP_L", "LEK_TIP_L"},
                             {"LEK_TIP_V", "LEK_TIP_V"}, {"LUCH_TIP", "LUCH_TIP"}, {"PPTR", "PPTR"},
                             {"K_FR", "K_FR"}, {"WEI", "WEI"}, {"HEI", "HEI"}, {"BSA", "BSA"}});
        add("ZNO_LEK_PR", {{"REGNUM", "REGNUM"}, {"CODE_SH", "CODE_SH"}});
        add("ZNO_PODOZRENIE", {{"NAPR_V", "NAPR_V"}, {"MET_ISSL", "MET_ISSL"}, {"NAPR_USL", "NAPR_USL"},
                               {"NAPR_MO", "NAPR_MO"}});
        return m;
    }();
    return sources;
}

} // namespace taven
