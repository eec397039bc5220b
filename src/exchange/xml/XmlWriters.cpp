// The writers of the registry pair: every group element in its order, each
// text element with its mode, written as it goes (no document tree is
// built for a file that is only saved).

#include "exchange/xml/XmlParser.h"

#include "exchange/xml/XmlMarkup.h"

#include <QFile>

#include <exception>
#include <initializer_list>
#include <type_traits>

namespace taven {

namespace {

// These are short names for the three modes handed to TXML_PARSER::AdmitValue through text().
// text() treats only M specially: it logs a missing value when an admitted mandatory value is
// empty.
const int M = XmlModeMandatory;
const int C = XmlModeConditional;
const int O = XmlModeOptional;

// One row of a text-element table: the element name, its mode and a pointer to the QString member
// of R, which fields() reads with record.*field.
template <typename R>
struct TextField {
    const char* name;
    int mode;
    QString R::*field;
};

// The one MES code that the registry carries in CODE_MES1.
const QString kWrittenMes1 = QStringLiteral("6400001");

// The order of SL's children per file type; a type not listed writes SL_ID only.
const std::initializer_list<const char*> kSlOrderH = {
    "SL_ID",    "LPU_1",     "PODR",   "PROFIL",  "PROFIL_K",  "BED_PROF", "DET",    "P_CEL",
    "NHISTORY", "P_PER",     "DATE_1", "DATE_2",  "KD",        "DS0",      "DS1",    "DS2",
    "DS3",      "C_ZAB",     "DN",     "CODE_MES1", "CODE_MES2", "KSG_KPG", "REAB",   "PRVS",
    "VERS_SPEC", "IDDOKT",   "ED_COL", "TARIF",   "SUM_M",     "USL",      "COMENTSL"};
// Compared with H, T adds VID_HMP, METOD_HMP, the TAL_ fields, DS_ONK, NAPR, CONS and ONK_SL, and
// drops P_CEL, P_PER, KD, DN, KSG_KPG and REAB.
const std::initializer_list<const char*> kSlOrderT = {
    "SL_ID",  "VID_HMP", "METOD_HMP", "LPU_1",   "PODR",      "PROFIL",    "PROFIL_K", "BED_PROF",
    "DET",    "TAL_D",   "TAL_NUM",   "TAL_P",   "NHISTORY",  "DATE_1",    "DATE_2",   "DS0",
    "DS1",    "DS2",     "DS3",       "C_ZAB",   "DS_ONK",    "CODE_MES1", "CODE_MES2", "NAPR",
    "CONS",   "ONK_SL",  "PRVS",      "VERS_SPEC", "IDDOKT",  "ED_COL",    "TARIF",    "SUM_M",
    "USL",    "COMENTSL"};
// C holds every SL child of H and of T except VID_HMP, METOD_HMP and the TAL_ fields.
const std::initializer_list<const char*> kSlOrderC = {
    "SL_ID",    "LPU_1",  "PODR",   "PROFIL",    "PROFIL_K",  "BED_PROF", "DET",     "P_CEL",
    "NHISTORY", "P_PER",  "DATE_1", "DATE_2",    "KD",        "DS0",      "DS1",     "DS2",
    "DS3",      "C_ZAB",  "DS_ONK", "DN",        "CODE_MES1", "CODE_MES2", "NAPR",   "CONS",
    "ONK_SL",   "KSG_KPG", "REAB",  "PRVS",      "VERS_SPEC", "IDDOKT",   "ED_COL",  "TARIF",
    "SUM_M",    "USL",    "COMENTSL"};
// sl() chooses this for any file type other than H, T and C, so such a file's SL carries SL_ID
// alone.
const std::initializer_list<const char*> kSlOrderIdOnly = {"SL_ID"};

using SL = Struct_XML_SL;
// Supplies the member and mode for the plain SL texts; the order lists alone decide which appear
// and where. SL_ID, DS2, CODE_MES1 and the group children are absent because sl() handles them by
// name. A name in an order list that is found neither way is skipped silently.
const std::initializer_list<TextField<SL>> kSlTexts = {
    {"VID_HMP", M, &SL::VID_HMP},     {"METOD_HMP", M, &SL::METOD_HMP}, {"LPU_1", O, &SL::LPU_1},
    {"PODR", O, &SL::PODR},           {"PROFIL", M, &SL::PROFIL},       {"PROFIL_K", O, &SL::PROFIL_K},
    {"BED_PROF", O, &SL::BED_PROF},   {"DET", M, &SL::DET},             {"TAL_D", M, &SL::TAL_D},
    {"TAL_NUM", M, &SL::TAL_NUM},     {"TAL_P", M, &SL::TAL_P},         {"P_CEL", O, &SL::P_CEL},
    {"NHISTORY", M, &SL::NHISTORY},   {"P_PER", O, &SL::P_PER},         {"DATE_1", M, &SL::DATE_1},
    {"DATE_2", M, &SL::DATE_2},       {"KD", O, &SL::KD},               {"DS0", C, &SL::DS0},
    {"DS1", M, &SL::DS1},             {"DS3", O, &SL::DS3},             {"C_ZAB", O, &SL::C_ZAB},
    {"DS_ONK", M, &SL::DS_ONK},       {"DN", O, &SL::DN},               {"CODE_MES2", O, &SL::CODE_MES2},
    {"REAB", O, &SL::REAB},           {"PRVS", M, &SL::PRVS},           {"VERS_SPEC", M, &SL::VERS_SPEC},
    {"IDDOKT", M, &SL::IDDOKT},       {"ED_COL", O, &SL::ED_COL},       {"TARIF", O, &SL::TARIF},
    {"SUM_M", M, &SL::SUM_M},         {"COMENTSL", O, &SL::COMENTSL}};

// A linear scan comparing names with qstrcmp; nullptr means the name has no row. The pointer
// returned points into the table's backing array, which for the file-scope kSlTexts lives as long
// as the program.
template <typename R>
const TextField<R>* findField(const std::initializer_list<TextField<R>>& table, const char* name)
{
    for (const TextField<R>& f : table)
        if (qstrcmp(f.name, name) == 0)
            return &f;
    return nullptr;
}


} // namespace

// Writes the elements of one file of the pair into its text, keeping what a
// log line needs: the open element's values so far and the case written.
class XmlRecordWriter {
public:
    // Reads the file type once, so zsl() and sl() take their layout from the value the parser held
    // when the writer was built. The writer keeps references to the parser and its registry and
    // must not outlive them.
    XmlRecordWriter(TXML_PARSER& parser, QByteArray& out)
        : m_parser(parser), m_registry(parser.Registry()), m_fileType(parser.GetFileType()), m_markup(out)
    {
    }

    // Each writes one whole document, from its root element to XmlMarkup::finish(); WriteFile
    // calls exactly one of them on a fresh writer.
    void dataFile();
    void personsFile();
    const XmlMarkup& markup() const { return m_markup; }

private:
    // Marks where this element's values start in m_values. Every open() must be matched by a
    // close() in the same method, or the start marks stop matching the open elements.
    void open(const char* name)
    {
        m_markup.start(QLatin1String(name));
        m_valuesFrom.push_back(m_values.size());
    }
    void close()
    {
        m_markup.end();
        m_valuesFrom.pop_back();
        // Only the open elements' values can still be asked for, and no
        // value stands in the root itself: a group in the root done, its
        // values go.
        if (m_valuesFrom.size() <= 1)
            m_values.resize(0);
    }
    // The values written into the open element so far.
    QString openValues() const { return m_values.mid(m_valuesFrom.back()); }

    void text(const char* name, const QString& value, int mode);
    // type_identity_t keeps the braced list out of template deduction, so R comes from the record
    // alone and each {name, mode, &R::member} converts to a TextField<R>. Rows are written in list
    // order.
    template <typename R>
    void fields(const R& record, std::type_identity_t<std::initializer_list<TextField<R>>> list)
    {
        for (const TextField<R>& f : list)
            text(f.name, record.*f.field, f.mode);
    }
    // For a gap the caller handles itself: logs the open element's name and values and, unlike the
    // check inside text(), the current case label.
    void logMissing(const char* name)
    {
        m_parser.LogMissingValue(m_markup.name(), openValues(), QLatin1String(name), m_writtenCase);
    }

    void zglv();
    void schet();
    void zap(const Struct_XML_ZAP& zap);
    void pacient(const Struct_XML_PACIENT& pacient);
    void zsl(const Struct_XML_Z_SL& zsl);
    void sl(const Struct_XML_SL& sl);
    void ksgKpg(const Struct_XML_KSG_KPG& ksg);
    void napr(const Struct_XML_NAPR& napr);
    void cons(const Struct_XML_CONS& cons);
    void onkSl(const Struct_XML_ONK_SL& onk);
    void bDiag(const Struct_XML_B_DIAG& diag);
    void bProt(const Struct_XML_B_PROT& prot);
    void onkUsl(const Struct_XML_ONK_USL& usl);
    void lekPr(const Struct_XML_LEK_PR& lek);
    void usl(const Struct_XML_USL& usl);
    void persZglv();
    void pers(const Struct_XML_PACIENT& p);

    TXML_PARSER& m_parser;
    const Struct_XML& m_registry;
    const quint8 m_fileType;
    XmlMarkup m_markup;
    // Values are appended without separators: N_ZAP 5 followed by PR_NOV 0 leaves "50" in ZAP's
    // part.
    QString m_values;                     // every value written inside the open elements
    std::vector<qsizetype> m_valuesFrom;  // where each open element's values begin
    QString m_writtenCase;                // "N_ZAP=.., IDCASE=.." while a case is written
};

// Asks AdmitValue whether the raw text is written, and as what; when it declines, nothing is
// emitted or logged. An admitted empty value still gives an empty element. Only non-empty values
// join m_values, so openValues() shows what the group really carries.
void XmlRecordWriter::text(const char* name, const QString& raw, int mode)
{
    const QLatin1String element(name);
    bool replaced = false;
    const std::optional<QString> value = TXML_PARSER::AdmitValue(raw, mode, &replaced);
    if (!value)
        return;
    if (replaced)
        m_parser.LogReplacedCharacter(m_markup.name(), element, m_writtenCase);
    m_markup.start(element);
    if (!value->isEmpty()) {
        m_markup.characters(*value);
        m_values += *value;
    }
    m_markup.end();
    // Runs after the element is written, so an empty mandatory element appears in the output as
    // well as in the log.
    if (mode == XmlModeMandatory && value->isEmpty())
        m_parser.LogMissingValue(m_markup.name(), openValues(), element);
}

// Writes ZGLV, SCHET and then one ZAP per walked entry, all inside ZL_LIST; when Walked() is zero
// the file has no ZAP and SD_Z reads 0.
void XmlRecordWriter::dataFile()
{
    open("ZL_LIST");
    zglv();
    schet();
    for (qint32 i = 0; i < m_registry.ZAPS.Walked(); ++i)
        zap(m_registry.ZAPS.Items[i]);
    close();
    m_markup.finish();
}

void XmlRecordWriter::zglv()
{
    const Struct_XML_Handle& h = m_registry.Handle;
    open("ZGLV");
    text("VERSION", h.VersionForData, M);
    text("DATA", h.Data, M);
    text("FILENAME", h.FileName, M);
    text("TAVEN_XML_VERSION", h.VersionTag, O);
    // The number of ZAP that follow.
    text("SD_Z", QString::number(m_registry.ZAPS.Walked()), M);
    close();
}

void XmlRecordWriter::schet()
{
    using S = Struct_XML_SCHET;
    open("SCHET");
    fields(m_registry.SCHET, {{"CODE", M, &S::CODE}, {"CODE_MO", M, &S::CODE_MO}, {"YEAR", M, &S::YEAR},
                              {"MONTH", M, &S::MONTH}, {"NSCHET", M, &S::NSCHET}, {"DSCHET", M, &S::DSCHET},
                              {"PLAT", O, &S::PLAT}, {"SUMMAV", M, &S::SUMMAV}, {"COMMENTS", O, &S::COMMENTS},
                              {"SUMMAP", O, &S::SUMMAP}});
    close();
}

void XmlRecordWriter::zap(const Struct_XML_ZAP& zap)
{
    // Set before ZAP opens so that every log line raised inside carries the case; N_ZAP 12 with
    // IDCASE 7 gives "N_ZAP=12, IDCASE=7". It is cleared after close, so later lines carry none.
    m_writtenCase = QStringLiteral("N_ZAP=%1, IDCASE=%2").arg(zap.N_ZAP).arg(zap.Z_SL.IDCASE);
    open("ZAP");
    text("N_ZAP", QString::number(zap.N_ZAP), M);
    text("PR_NOV", zap.PR_NOV, M);
    pacient(zap.PACIENT);
    zsl(zap.Z_SL);
    close();
    m_writtenCase.clear();
}

void XmlRecordWriter::pacient(const Struct_XML_PACIENT& pacient)
{
    using P = Struct_XML_PACIENT;
    open("PACIENT");
    // INV and MSE are not among these rows, so the data file never carries them.
    fields(pacient, {{"ID_PAC", M, &P::ID_PAC}, {"VPOLIS", M, &P::VPOLIS}, {"SPOLIS", O, &P::SPOLIS},
                     {"NPOLIS", M, &P::NPOLIS}, {"ST_OKATO", O, &P::ST_OKATO}, {"SMO", O, &P::SMO},
                     {"SMO_OGRN", O, &P::SMO_OGRN}, {"SMO_OK", O, &P::SMO_OK}, {"SMO_NAM", O, &P::SMO_NAM},
                     {"NOVOR", M, &P::NOVOR}, {"VNOV_D", O, &P::VNOV_D}, {"SOCIUM", O, &P::SOCIUM}});
    close();
}

void XmlRecordWriter::zsl(const Struct_XML_Z_SL& zsl)
{
    using Z = Struct_XML_Z_SL;
    open("Z_SL");
    fields(zsl, {{"IDCASE", M, &Z::IDCASE}, {"USL_OK", M, &Z::USL_OK}, {"VIDPOM", M, &Z::VIDPOM},
                 {"FOR_POM", M, &Z::FOR_POM}, {"NPR_MO", O, &Z::NPR_MO}, {"NPR_DATE", O, &Z::NPR_DATE},
                 {"LPU", M, &Z::LPU}, {"DATE_Z_1", M, &Z::DATE_Z_1}, {"DATE_Z_2", M, &Z::DATE_Z_2},
                 {"KD_Z", O, &Z::KD_Z}, {"VNOV_M", O, &Z::VNOV_M}, {"RSLT", M, &Z::RSLT}, {"ISHOD", M, &Z::ISHOD},
                 {"OS_SLUCH", C, &Z::OS_SLUCH}});
    // VB_P sits between OS_SLUCH and the stays only in H and C files.
    if (m_fileType == XmlFileTypeH || m_fileType == XmlFileTypeC)
        text("VB_P", zsl.VB_P, O);
    // The stays come between the head texts and IDSP, in walked order.
    for (qint32 i = 0; i < zsl.SL.Walked(); ++i)
        sl(zsl.SL.Items[i]);
    fields(zsl, {{"IDSP", M, &Z::IDSP}, {"SUMV", M, &Z::SUMV}, {"OPLATA", O, &Z::OPLATA}, {"SUMP", O, &Z::SUMP},
                 {"SANK_IT", O, &Z::SANK_IT}, {"CARETYPE", O, &Z::CARETYPE}, {"PR_M", O, &Z::PR_M},
                 {"DATE_TR", O, &Z::DATE_TR}, {"VID_TR", O, &Z::VID_TR}, {"LPU_PRIK", O, &Z::LPU_PRIK},
                 {"SOCIAL_C", O, &Z::SOCIAL_C}, {"ID_RECORD", O, &Z::ID_RECORD}, {"HOSP_EXTR", O, &Z::HOSP_EXTR},
                 {"DISEASE_H", O, &Z::DISEASE_H}, {"REPEAT", O, &Z::REPEAT}, {"DIRECT", O, &Z::DIRECT},
                 {"OTKAZ", O, &Z::OTKAZ}});
    close();
}

void XmlRecordWriter::sl(const Struct_XML_SL& sl)
{
    open("SL");
    // Starts as SL_ID only and is replaced by the list for H, T or C.
    const std::initializer_list<const char*>* order = &kSlOrderIdOnly;
    if (m_fileType == XmlFileTypeH)
        order = &kSlOrderH;
    else if (m_fileType == XmlFileTypeT)
        order = &kSlOrderT;
    else if (m_fileType == XmlFileTypeC)
        order = &kSlOrderC;
    for (const char* name : *order) {
        const QLatin1String element(name);
        if (element == QLatin1String("SL_ID")) {
            text(name, QString::number(sl.SL_ID), M);
        } else if (element == QLatin1String("DS2")) {
            // Each walked DS2 entry is its own optional element; with none, nothing is written.
            for (qint32 i = 0; i < sl.DS2.Walked(); ++i)
                text(name, sl.DS2.Items[i], O);
        } else if (element == QLatin1String("CODE_MES1")) {
            // Only the fixed code goes out. Any other CODE_MES1 is passed as empty text, which
            // AdmitValue then rules on like any empty optional value.
            text(name, sl.CODE_MES1 == kWrittenMes1 ? sl.CODE_MES1 : QString(), O);
        } else if (element == QLatin1String("NAPR")) {
            for (qint32 i = 0; i < sl.NAPR.Walked(); ++i)
                napr(sl.NAPR.Items[i]);
        } else if (element == QLatin1String("CONS")) {
            // cons() and onkSl() each decide for themselves whether their element appears.
            cons(sl.CONS);
        } else if (element == QLatin1String("ONK_SL")) {
            onkSl(sl.ONK_SL);
        } else if (element == QLatin1String("KSG_KPG")) {
            for (qint32 i = 0; i < sl.KSG_KPG.Walked(); ++i)
                ksgKpg(sl.KSG_KPG.Items[i]);
        } else if (element == QLatin1String("USL")) {
            for (qint32 i = 0; i < sl.USL.Walked(); ++i)
                usl(sl.USL.Items[i]);
        } else if (const TextField<SL>* f = findField(kSlTexts, name)) {
            text(name, sl.*f->field, f->mode);
        }
    }
    close();
}

void XmlRecordWriter::ksgKpg(const Struct_XML_KSG_KPG& ksg)
{
    using K = Struct_XML_KSG_KPG;
    open("KSG_KPG");
    fields(ksg, {{"N_KSG", O, &K::N_KSG}, {"VER_KSG", M, &K::VER_KSG}, {"KSG_PG", M, &K::KSG_PG},
                 {"N_KPG", O, &K::N_KPG}, {"KOEF_Z", M, &K::KOEF_Z}, {"KOEF_UP", M, &K::KOEF_UP},
                 {"BZTSZ", M, &K::BZTSZ}, {"KOEF_D", M, &K::KOEF_D}, {"KOEF_U", M, &K::KOEF_U},
                 {"CRIT", O, &K::CRIT}, {"SL_K", M, &K::SL_K}, {"IT_SL", O, &K::IT_SL}, {"NPN", O, &K::NPN}});
    close();
}

void XmlRecordWriter::napr(const Struct_XML_NAPR& napr)
{
    using N = Struct_XML_NAPR;
    open("NAPR");
    fields(napr, {{"NAPR_DATE", M, &N::NAPR_DATE}, {"NAPR_MO", O, &N::NAPR_MO}, {"NAPR_V", M, &N::NAPR_V},
                  {"MET_ISSL", O, &N::MET_ISSL}, {"NAPR_USL", O, &N::NAPR_USL}});
    close();
}

void XmlRecordWriter::cons(const Struct_XML_CONS& cons)
{
    // The Absent flag is not consulted here. When PR_CONS is empty but DT_CONS is set, CONS is
    // still written and the empty mandatory PR_CONS is logged.
    if (cons.PR_CONS.isEmpty() && cons.DT_CONS.isEmpty())
        return;
    open("CONS");
    text("PR_CONS", cons.PR_CONS, M);
    text("DT_CONS", cons.DT_CONS, O);
    close();
}

void XmlRecordWriter::onkSl(const Struct_XML_ONK_SL& onk)
{
    // Absent alone decides. A present ONK_SL whose texts are all empty is still written, and its
    // empty DS1_T is logged as missing.
    if (onk.Absent)
        return;
    using K = Struct_XML_ONK_SL;
    open("ONK_SL");
    fields(onk, {{"DS1_T", M, &K::DS1_T}, {"STAD", O, &K::STAD}, {"ONK_T", O, &K::ONK_T}, {"ONK_N", O, &K::ONK_N},
                 {"ONK_M", O, &K::ONK_M}, {"MTSTZ", O, &K::MTSTZ}, {"SOD", O, &K::SOD}, {"K_FR", O, &K::K_FR},
                 {"WEI", O, &K::WEI}, {"HEI", O, &K::HEI}, {"BSA", O, &K::BSA}});
    // Children follow the texts in this order: every B_DIAG, then every B_PROT, then every
    // ONK_USL.
    for (qint32 i = 0; i < onk.B_DIAG.Walked(); ++i)
        bDiag(onk.B_DIAG.Items[i]);
    for (qint32 i = 0; i < onk.B_PROT.Walked(); ++i)
        bProt(onk.B_PROT.Items[i]);
    for (qint32 i = 0; i < onk.ONK_USL.Walked(); ++i)
        onkUsl(onk.ONK_USL.Items[i]);
    close();
}

void XmlRecordWriter::bDiag(const Struct_XML_B_DIAG& diag)
{
    using D = Struct_XML_B_DIAG;
    open("B_DIAG");
    fields(diag, {{"DIAG_DATE", M, &D::DIAG_DATE}, {"DIAG_TIP", M, &D::DIAG_TIP}, {"DIAG_CODE", M, &D::DIAG_CODE},
                  {"DIAG_RSLT", O, &D::DIAG_RSLT}, {"REC_RSLT", O, &D::REC_RSLT}});
    close();
}

void XmlRecordWriter::bProt(const Struct_XML_B_PROT& prot)
{
    open("B_PROT");
    text("PROT", prot.PROT, M);
    text("D_PROT", prot.D_PROT, M);
    close();
}

void XmlRecordWriter::onkUsl(const Struct_XML_ONK_USL& usl)
{
    open("ONK_USL");
    text("USL_TIP", usl.USL_TIP, M);
    text("HIR_TIP", usl.HIR_TIP, O);
    text("LEK_TIP_L", usl.LEK_TIP_L, O);
    text("LEK_TIP_V", usl.LEK_TIP_V, O);
    // Drug entries sit between LEK_TIP_V and PPTR.
    for (qint32 i = 0; i < usl.LEK_PR.Walked(); ++i)
        lekPr(usl.LEK_PR.Items[i]);
    text("PPTR", usl.PPTR, O);
    text("LUCH_TIP", usl.LUCH_TIP, O);
    close();
}

void XmlRecordWriter::lekPr(const Struct_XML_LEK_PR& lek)
{
    open("LEK_PR");
    // Registration numbers have at least six digits. The fund's schema
    // refuses an empty REGNUM (and with it the whole file), so a missing
    // one goes out padded as "000000"; the missing-value line still
    // tells, with the case.
    const QString regnum = PadLeftText(lek.REGNUM, QStringLiteral("0"), 6);
    // Trimmed so that a whitespace-only REGNUM is reported too. The call comes while LEK_PR is
    // open but before anything is written in it, so the values logged are empty.
    if (lek.REGNUM.trimmed().isEmpty())
        logMissing("REGNUM");
    text("REGNUM", regnum, M);
    text("CODE_SH", lek.CODE_SH, M);
    for (qint32 i = 0; i < lek.DATE_INJ.Walked(); ++i)
        text("DATE_INJ", lek.DATE_INJ.Items[i], M);
    close();
}

void XmlRecordWriter::usl(const Struct_XML_USL& usl)
{
    using U = Struct_XML_USL;
    open("USL");
    fields(usl, {{"IDSERV", M, &U::IDSERV}, {"LPU", M, &U::LPU}, {"LPU_1", O, &U::LPU_1}, {"PODR", O, &U::PODR},
                 {"PROFIL", M, &U::PROFIL}, {"VID_VME", O, &U::VID_VME}, {"DET", M, &U::DET},
                 {"DATE_IN", M, &U::DATE_IN}, {"DATE_OUT", M, &U::DATE_OUT}, {"DS", M, &U::DS},
                 {"CODE_USL", M, &U::CODE_USL}, {"KOL_USL", M, &U::KOL_USL}, {"TARIF", O, &U::TARIF}});
    // An empty sum goes out as "0", so the mandatory check never fires for it; a whitespace-only
    // sum is passed unchanged.
    text("SUMV_USL", usl.SUMV_USL.isEmpty() ? QStringLiteral("0") : usl.SUMV_USL, M);
    fields(usl, {{"PRVS", M, &U::PRVS}, {"CODE_MD", M, &U::CODE_MD}, {"NPL", O, &U::NPL}, {"COMENTU", O, &U::COMENTU}});
    close();
}

// Writes one PERS per walked ZAP, in the same order and with no merging, so a patient named in two
// ZAP gives two PERS. The case label is set around each PERS just as zap() sets it for the data
// file.
void XmlRecordWriter::personsFile()
{
    open("PERS_LIST");
    persZglv();
    const Struct_XML_ZAP_LIST& zaps = m_registry.ZAPS;
    for (qint32 i = 0; i < zaps.Walked(); ++i) {
        m_writtenCase = QStringLiteral("N_ZAP=%1, IDCASE=%2").arg(zaps.Items[i].N_ZAP).arg(zaps.Items[i].Z_SL.IDCASE);
        pers(zaps.Items[i].PACIENT);
        m_writtenCase.clear();
    }
    close();
    m_markup.finish();
}

void XmlRecordWriter::persZglv()
{
    const Struct_XML_Handle& h = m_registry.Handle;
    open("ZGLV");
    text("VERSION", h.VersionForL, M);
    text("DATA", h.Data, M);
    text("FILENAME", h.PersonFileName, M);
    // FILENAME1 repeats the FileName that the data file's ZGLV writes as FILENAME.
    text("FILENAME1", h.FileName, M);
    close();
}

void XmlRecordWriter::pers(const Struct_XML_PACIENT& p)
{
    using P = Struct_XML_PACIENT;
    open("PERS");
    // Passes all ten slots in order, each cut to DostSlotLength characters. Whether an empty slot
    // yields an element is up to AdmitValue for an optional value.
    auto writeDost = [&](const char* name, const Struct_XML_DOST& dost) {
        for (const QString& slot : dost)
            text(name, slot.left(DostSlotLength), O);
    };
    fields(p, {{"ID_PAC", M, &P::ID_PAC}, {"FAM", M, &P::FAM}, {"IM", O, &P::IM}, {"OT", O, &P::OT},
               {"W", M, &P::W}, {"DR", M, &P::DR}});
    writeDost("DOST", p.DOST);
    fields(p, {{"TEL", O, &P::TEL}, {"STAT_P", O, &P::STAT_P}, {"FAM_P", O, &P::FAM_P}, {"IM_P", O, &P::IM_P},
               {"OT_P", O, &P::OT_P}, {"W_P", O, &P::W_P}, {"DR_P", O, &P::DR_P}});
    writeDost("DOST_P", p.DOST_P);
    fields(p, {{"MR", O, &P::MR}, {"DOCTYPE", O, &P::DOCTYPE}, {"DOCSER", O, &P::DOCSER},
               {"DOCNUM", O, &P::DOCNUM}, {"DOCDATE", O, &P::DOCDATE}, {"DOCORG", O, &P::DOCORG},
               {"SNILS", O, &P::SNILS}, {"OKATOG", O, &P::OKATOG}, {"OKATOP", O, &P::OKATOP},
               {"COMENTP", O, &P::COMENTP}});
    close();
}

bool TXML_PARSER::WriteDataFile(const QString& path)
{
    return WriteFile(path, &XmlRecordWriter::dataFile);
}

bool TXML_PARSER::WritePersonsFile(const QString& path)
{
    return WriteFile(path, &XmlRecordWriter::personsFile);
}

// Builds the whole document in memory and calls SaveFile only after the writer body returns. An
// exception from the body skips the save; its message, decoded from the local 8-bit encoding,
// becomes m_lastError.
bool TXML_PARSER::WriteFile(const QString& path, void (XmlRecordWriter::*body)())
{
    // Another document open refuses the write as it refuses a new document.
    if (!RefuseSecondDocument())
        return false;
    QByteArray bytes;
    try {
        // A fresh writer per call, so the value marks and the case label never carry over from one
        // file to the next.
        XmlRecordWriter writer(*this, bytes);
        (writer.*body)();
        return SaveFile(writer.markup(), bytes, path);
    } catch (const std::exception& e) {
        m_lastError = QString::fromLocal8Bit(e.what());
        return false;
    }
}

} // namespace taven
