// The writers of the registry pair: every group element in its order, each
// text element with its mode.

#include "exchange/xml/XmlParser.h"

#include <exception>
#include <initializer_list>
#include <type_traits>

namespace taven {

namespace {

// The case a log line names while its elements are written.
class WrittenCase {
public:
    WrittenCase(QString& current, const Struct_XML_ZAP& zap) : m_current(current)
    {
        m_current = QStringLiteral("N_ZAP=%1, IDCASE=%2").arg(zap.N_ZAP).arg(zap.Z_SL.IDCASE);
    }
    ~WrittenCase() { m_current.clear(); }
    WrittenCase(const WrittenCase&) = delete;
    WrittenCase& operator=(const WrittenCase&) = delete;

private:
    QString& m_current;
};

const int M = XmlModeMandatory;
const int C = XmlModeConditional;
const int O = XmlModeOptional;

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
const std::initializer_list<const char*> kSlOrderT = {
    "SL_ID",  "VID_HMP", "METOD_HMP", "LPU_1",   "PODR",      "PROFIL",    "PROFIL_K", "BED_PROF",
    "DET",    "TAL_D",   "TAL_NUM",   "TAL_P",   "NHISTORY",  "DATE_1",    "DATE_2",   "DS0",
    "DS1",    "DS2",     "DS3",       "C_ZAB",   "DS_ONK",    "CODE_MES1", "CODE_MES2", "NAPR",
    "CONS",   "ONK_SL",  "PRVS",      "VERS_SPEC", "IDDOKT",  "ED_COL",    "TARIF",    "SUM_M",
    "USL",    "COMENTSL"};
const std::initializer_list<const char*> kSlOrderC = {
    "SL_ID",    "LPU_1",  "PODR",   "PROFIL",    "PROFIL_K",  "BED_PROF", "DET",     "P_CEL",
    "NHISTORY", "P_PER",  "DATE_1", "DATE_2",    "KD",        "DS0",      "DS1",     "DS2",
    "DS3",      "C_ZAB",  "DS_ONK", "DN",        "CODE_MES1", "CODE_MES2", "NAPR",   "CONS",
    "ONK_SL",   "KSG_KPG", "REAB",  "PRVS",      "VERS_SPEC", "IDDOKT",   "ED_COL",  "TARIF",
    "SUM_M",    "USL",    "COMENTSL"};
const std::initializer_list<const char*> kSlOrderIdOnly = {"SL_ID"};

using SL = Struct_XML_SL;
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

template <typename R>
const TextField<R>* findField(const std::initializer_list<TextField<R>>& table, const char* name)
{
    for (const TextField<R>& f : table)
        if (qstrcmp(f.name, name) == 0)
            return &f;
    return nullptr;
}

// A text element per field, in the order given.
template <typename R>
void writeFields(TXML_PARSER& parser, XmlNode node, const R& record,
                 std::type_identity_t<std::initializer_list<TextField<R>>> fields)
{
    for (const TextField<R>& f : fields)
        parser.AddTextElement(node, QLatin1String(f.name), record.*f.field, f.mode);
}

} // namespace


bool TXML_PARSER::WriteDataFile(const QString& path)
{
    if (!NewDocument(QStringLiteral("ZL_LIST")))
        return false;
    bool saved = false;
    try {
        WriteDataBody(GetRoot());
        saved = SaveDocument(path);
    } catch (const std::exception&) {
        saved = false;
    }
    CloseDocument();
    return saved;
}

bool TXML_PARSER::WritePersonsFile(const QString& path)
{
    if (!NewDocument(QStringLiteral("PERS_LIST")))
        return false;
    bool saved = false;
    try {
        WritePersonsBody(GetRoot());
        saved = SaveDocument(path);
    } catch (const std::exception&) {
        saved = false;
    }
    CloseDocument();
    return saved;
}

bool TXML_PARSER::WriteDataBody(XmlNode root)
{
    WriteDataZglv(root);
    WriteSchet(root);
    WriteZapList(root);
    return true;
}

bool TXML_PARSER::WriteDataZglv(XmlNode parent)
{
    try {
        const Struct_XML_Handle& h = m_registry.Handle;
        XmlNode zglv = AddElement(parent, QStringLiteral("ZGLV"));
        AddTextElement(zglv, QStringLiteral("VERSION"), h.VersionForData, M);
        AddTextElement(zglv, QStringLiteral("DATA"), h.Data, M);
        AddTextElement(zglv, QStringLiteral("FILENAME"), h.FileName, M);
        AddTextElement(zglv, QStringLiteral("TAVEN_XML_VERSION"), h.VersionTag, O);
        // The number of ZAP that follow.
        AddTextElement(zglv, QStringLiteral("SD_Z"), QString::number(m_registry.ZAPS.Walked()), M);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool TXML_PARSER::WriteSchet(XmlNode parent)
{
    try {
        using S = Struct_XML_SCHET;
        const S& schet = m_registry.SCHET;
        XmlNode node = AddElement(parent, QStringLiteral("SCHET"));
        writeFields(*this, node, schet, {{"CODE", M, &S::CODE}, {"CODE_MO", M, &S::CODE_MO},
                           {"YEAR", M, &S::YEAR}, {"MONTH", M, &S::MONTH}, {"NSCHET", M, &S::NSCHET},
                           {"DSCHET", M, &S::DSCHET}, {"PLAT", O, &S::PLAT}, {"SUMMAV", M, &S::SUMMAV},
                           {"COMMENTS", O, &S::COMMENTS}, {"SUMMAP", O, &S::SUMMAP}});
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool TXML_PARSER::WriteZapList(XmlNode parent)
{
    const Struct_XML_ZAP_LIST& zaps = m_registry.ZAPS;
    for (qint32 i = 0; i < zaps.Walked(); ++i) {
        const Struct_XML_ZAP& zap = zaps.Items[i];
        const WrittenCase writing(m_writtenCase, zap);
        XmlNode node = nullptr;
        try {
            node = AddElement(parent, QStringLiteral("ZAP"));
            AddTextElement(node, QStringLiteral("N_ZAP"), QString::number(zap.N_ZAP), M);
            AddTextElement(node, QStringLiteral("PR_NOV"), zap.PR_NOV, M);
        } catch (const std::exception&) {
            return false;
        }
        WritePacient(node, zap.PACIENT);
        WriteZSl(node, zap.Z_SL);
    }
    return true;
}

bool TXML_PARSER::WritePacient(XmlNode parent, const Struct_XML_PACIENT& pacient)
{
    try {
        using P = Struct_XML_PACIENT;
        XmlNode node = AddElement(parent, QStringLiteral("PACIENT"));
        writeFields(*this, node, pacient, {{"ID_PAC", M, &P::ID_PAC}, {"VPOLIS", M, &P::VPOLIS},
                           {"SPOLIS", O, &P::SPOLIS}, {"NPOLIS", M, &P::NPOLIS},
                           {"ST_OKATO", O, &P::ST_OKATO}, {"SMO", O, &P::SMO},
                           {"SMO_OGRN", O, &P::SMO_OGRN}, {"SMO_OK", O, &P::SMO_OK},
                           {"SMO_NAM", O, &P::SMO_NAM}, {"NOVOR", M, &P::NOVOR},
                           {"VNOV_D", O, &P::VNOV_D}, {"SOCIUM", O, &P::SOCIUM}});
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool TXML_PARSER::WriteZSl(XmlNode parent, const Struct_XML_Z_SL& zsl)
{
    try {
        using Z = Struct_XML_Z_SL;
        XmlNode node = AddElement(parent, QStringLiteral("Z_SL"));
        writeFields(*this, node, zsl, {{"IDCASE", M, &Z::IDCASE}, {"USL_OK", M, &Z::USL_OK},
                           {"VIDPOM", M, &Z::VIDPOM}, {"FOR_POM", M, &Z::FOR_POM},
                           {"NPR_MO", O, &Z::NPR_MO}, {"NPR_DATE", O, &Z::NPR_DATE}, {"LPU", M, &Z::LPU},
                           {"DATE_Z_1", M, &Z::DATE_Z_1}, {"DATE_Z_2", M, &Z::DATE_Z_2},
                           {"KD_Z", O, &Z::KD_Z}, {"VNOV_M", O, &Z::VNOV_M}, {"RSLT", M, &Z::RSLT},
                           {"ISHOD", M, &Z::ISHOD}, {"OS_SLUCH", C, &Z::OS_SLUCH}});
        if (m_fileType == XmlFileTypeH || m_fileType == XmlFileTypeC)
            AddTextElement(node, QStringLiteral("VB_P"), zsl.VB_P, O);
        for (qint32 i = 0; i < zsl.SL.Walked(); ++i)
            WriteSl(node, zsl.SL.Items[i]);
        writeFields(*this, node, zsl, {{"IDSP", M, &Z::IDSP}, {"SUMV", M, &Z::SUMV},
                           {"OPLATA", O, &Z::OPLATA}, {"SUMP", O, &Z::SUMP}, {"SANK_IT", O, &Z::SANK_IT},
                           {"CARETYPE", O, &Z::CARETYPE}, {"PR_M", O, &Z::PR_M},
                           {"DATE_TR", O, &Z::DATE_TR}, {"VID_TR", O, &Z::VID_TR},
                           {"LPU_PRIK", O, &Z::LPU_PRIK}, {"SOCIAL_C", O, &Z::SOCIAL_C},
                           {"ID_RECORD", O, &Z::ID_RECORD}, {"HOSP_EXTR", O, &Z::HOSP_EXTR},
                           {"DISEASE_H", O, &Z::DISEASE_H}, {"REPEAT", O, &Z::REPEAT},
                           {"DIRECT", O, &Z::DIRECT}, {"OTKAZ", O, &Z::OTKAZ}});
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool TXML_PARSER::WriteSl(XmlNode parent, const Struct_XML_SL& sl)
{
    try {
        XmlNode node = AddElement(parent, QStringLiteral("SL"));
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
                AddTextElement(node, element, QString::number(sl.SL_ID), M);
            } else if (element == QLatin1String("DS2")) {
                for (qint32 i = 0; i < sl.DS2.Walked(); ++i)
                    AddTextElement(node, element, sl.DS2.Items[i], O);
            } else if (element == QLatin1String("CODE_MES1")) {
                AddTextElement(node, element, sl.CODE_MES1 == kWrittenMes1 ? sl.CODE_MES1 : QString(), O);
            } else if (element == QLatin1String("NAPR")) {
                for (qint32 i = 0; i < sl.NAPR.Walked(); ++i)
                    WriteNapr(node, sl.NAPR.Items[i]);
            } else if (element == QLatin1String("CONS")) {
                WriteCons(node, sl.CONS);
            } else if (element == QLatin1String("ONK_SL")) {
                WriteOnkSl(node, sl.ONK_SL);
            } else if (element == QLatin1String("KSG_KPG")) {
                for (qint32 i = 0; i < sl.KSG_KPG.Walked(); ++i)
                    WriteKsgKpg(node, sl.KSG_KPG.Items[i]);
            } else if (element == QLatin1String("USL")) {
                for (qint32 i = 0; i < sl.USL.Walked(); ++i)
                    WriteUsl(node, sl.USL.Items[i]);
            } else if (const TextField<SL>* f = findField(kSlTexts, name)) {
                AddTextElement(node, element, sl.*f->field, f->mode);
            }
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool TXML_PARSER::WriteKsgKpg(XmlNode parent, const Struct_XML_KSG_KPG& ksg)
{
    try {
        using K = Struct_XML_KSG_KPG;
        XmlNode node = AddElement(parent, QStringLiteral("KSG_KPG"));
        writeFields(*this, node, ksg, {{"N_KSG", O, &K::N_KSG}, {"VER_KSG", M, &K::VER_KSG},
                           {"KSG_PG", M, &K::KSG_PG}, {"N_KPG", O, &K::N_KPG}, {"KOEF_Z", M, &K::KOEF_Z},
                           {"KOEF_UP", M, &K::KOEF_UP}, {"BZTSZ", M, &K::BZTSZ}, {"KOEF_D", M, &K::KOEF_D},
                           {"KOEF_U", M, &K::KOEF_U}, {"CRIT", O, &K::CRIT}, {"SL_K", M, &K::SL_K},
                           {"IT_SL", O, &K::IT_SL}, {"NPN", O, &K::NPN}});
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool TXML_PARSER::WriteNapr(XmlNode parent, const Struct_XML_NAPR& napr)
{
    try {
        using N = Struct_XML_NAPR;
        XmlNode node = AddElement(parent, QStringLiteral("NAPR"));
        writeFields(*this, node, napr, {{"NAPR_DATE", M, &N::NAPR_DATE}, {"NAPR_MO", O, &N::NAPR_MO},
                           {"NAPR_V", M, &N::NAPR_V}, {"MET_ISSL", O, &N::MET_ISSL},
                           {"NAPR_USL", O, &N::NAPR_USL}});
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool TXML_PARSER::WriteCons(XmlNode parent, const Struct_XML_CONS& cons)
{
    if (cons.PR_CONS.isEmpty() && cons.DT_CONS.isEmpty())
        return true;
    try {
        XmlNode node = AddElement(parent, QStringLiteral("CONS"));
        AddTextElement(node, QStringLiteral("PR_CONS"), cons.PR_CONS, M);
        AddTextElement(node, QStringLiteral("DT_CONS"), cons.DT_CONS, O);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool TXML_PARSER::WriteOnkSl(XmlNode parent, const Struct_XML_ONK_SL& onk)
{
    if (onk.Absent)
        return true;
    try {
        using K = Struct_XML_ONK_SL;
        XmlNode node = AddElement(parent, QStringLiteral("ONK_SL"));
        writeFields(*this, node, onk, {{"DS1_T", M, &K::DS1_T}, {"STAD", O, &K::STAD},
                           {"ONK_T", O, &K::ONK_T}, {"ONK_N", O, &K::ONK_N}, {"ONK_M", O, &K::ONK_M},
                           {"MTSTZ", O, &K::MTSTZ}, {"SOD", O, &K::SOD}, {"K_FR", O, &K::K_FR},
                           {"WEI", O, &K::WEI}, {"HEI", O, &K::HEI}, {"BSA", O, &K::BSA}});
        for (qint32 i = 0; i < onk.B_DIAG.Walked(); ++i)
            WriteBDiag(node, onk.B_DIAG.Items[i]);
        for (qint32 i = 0; i < onk.B_PROT.Walked(); ++i)
            WriteBProt(node, onk.B_PROT.Items[i]);
        for (qint32 i = 0; i < onk.ONK_USL.Walked(); ++i)
            WriteOnkUsl(node, onk.ONK_USL.Items[i]);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool TXML_PARSER::WriteBDiag(XmlNode parent, const Struct_XML_B_DIAG& diag)
{
    try {
        using D = Struct_XML_B_DIAG;
        XmlNode node = AddElement(parent, QStringLiteral("B_DIAG"));
        writeFields(*this, node, diag, {{"DIAG_DATE", M, &D::DIAG_DATE}, {"DIAG_TIP", M, &D::DIAG_TIP},
                           {"DIAG_CODE", M, &D::DIAG_CODE}, {"DIAG_RSLT", O, &D::DIAG_RSLT},
                           {"REC_RSLT", O, &D::REC_RSLT}});
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool TXML_PARSER::WriteBProt(XmlNode parent, const Struct_XML_B_PROT& prot)
{
    try {
        XmlNode node = AddElement(parent, QStringLiteral("B_PROT"));
        AddTextElement(node, QStringLiteral("PROT"), prot.PROT, M);
        AddTextElement(node, QStringLiteral("D_PROT"), prot.D_PROT, M);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool TXML_PARSER::WriteOnkUsl(XmlNode parent, const Struct_XML_ONK_USL& usl)
{
    try {
        XmlNode node = AddElement(parent, QStringLiteral("ONK_USL"));
        AddTextElement(node, QStringLiteral("USL_TIP"), usl.USL_TIP, M);
        AddTextElement(node, QStringLiteral("HIR_TIP"), usl.HIR_TIP, O);
        AddTextElement(node, QStringLiteral("LEK_TIP_L"), usl.LEK_TIP_L, O);
        AddTextElement(node, QStringLiteral("LEK_TIP_V"), usl.LEK_TIP_V, O);
        for (qint32 i = 0; i < usl.LEK_PR.Walked(); ++i)
            WriteLekPr(node, usl.LEK_PR.Items[i]);
        AddTextElement(node, QStringLiteral("PPTR"), usl.PPTR, O);
        AddTextElement(node, QStringLiteral("LUCH_TIP"), usl.LUCH_TIP, O);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool TXML_PARSER::WriteLekPr(XmlNode parent, const Struct_XML_LEK_PR& lek)
{
    try {
        XmlNode node = AddElement(parent, QStringLiteral("LEK_PR"));
        // Registration numbers have at least six digits. The fund's schema
        // refuses an empty REGNUM (and with it the whole file), so a missing
        // one goes out padded as "000000"; the missing-value line still
        // tells, with the case.
        const QString regnum = PadLeftText(lek.REGNUM, QStringLiteral("0"), 6);
        if (lek.REGNUM.trimmed().isEmpty())
            LogMissingValue(node, QStringLiteral("REGNUM"), /*namingCase=*/true);
        AddTextElement(node, QStringLiteral("REGNUM"), regnum, M);
        AddTextElement(node, QStringLiteral("CODE_SH"), lek.CODE_SH, M);
        for (qint32 i = 0; i < lek.DATE_INJ.Walked(); ++i)
            AddTextElement(node, QStringLiteral("DATE_INJ"), lek.DATE_INJ.Items[i], M);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool TXML_PARSER::WriteUsl(XmlNode parent, const Struct_XML_USL& usl)
{
    try {
        using U = Struct_XML_USL;
        XmlNode node = AddElement(parent, QStringLiteral("USL"));
        writeFields(*this, node, usl, {{"IDSERV", M, &U::IDSERV}, {"LPU", M, &U::LPU},
                           {"LPU_1", O, &U::LPU_1}, {"PODR", O, &U::PODR}, {"PROFIL", M, &U::PROFIL},
                           {"VID_VME", O, &U::VID_VME}, {"DET", M, &U::DET}, {"DATE_IN", M, &U::DATE_IN},
                           {"DATE_OUT", M, &U::DATE_OUT}, {"DS", M, &U::DS}, {"CODE_USL", M, &U::CODE_USL},
                           {"KOL_USL", M, &U::KOL_USL}, {"TARIF", O, &U::TARIF}});
        AddTextElement(node, QStringLiteral("SUMV_USL"), usl.SUMV_USL.isEmpty() ? QStringLiteral("0") : usl.SUMV_USL, M);
        writeFields(*this, node, usl, {{"PRVS", M, &U::PRVS}, {"CODE_MD", M, &U::CODE_MD}, {"NPL", O, &U::NPL},
                           {"COMENTU", O, &U::COMENTU}});
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool TXML_PARSER::WritePersonsBody(XmlNode root)
{
    WritePersZglv(root);
    WritePersList(root);
    return true;
}

bool TXML_PARSER::WritePersZglv(XmlNode parent)
{
    try {
        const Struct_XML_Handle& h = m_registry.Handle;
        XmlNode zglv = AddElement(parent, QStringLiteral("ZGLV"));
        AddTextElement(zglv, QStringLiteral("VERSION"), h.VersionForL, M);
        AddTextElement(zglv, QStringLiteral("DATA"), h.Data, M);
        AddTextElement(zglv, QStringLiteral("FILENAME"), h.PersonFileName, M);
        AddTextElement(zglv, QStringLiteral("FILENAME1"), h.FileName, M);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool TXML_PARSER::WritePersList(XmlNode parent)
{
    using P = Struct_XML_PACIENT;
    const Struct_XML_ZAP_LIST& zaps = m_registry.ZAPS;
    for (qint32 i = 0; i < zaps.Walked(); ++i) {
        const Struct_XML_PACIENT& p = zaps.Items[i].PACIENT;
        const WrittenCase writing(m_writtenCase, zaps.Items[i]);
        XmlNode node = nullptr;
        try {
            node = AddElement(parent, QStringLiteral("PERS"));
        } catch (const std::exception&) {
            return false;
        }
        try {
            auto writeDost = [&](const char* name, const Struct_XML_DOST& dost) {
                for (const QString& slot : dost)
                    AddTextElement(node, QLatin1String(name), slot.left(DostSlotLength), O);
            };
            writeFields(*this, node, p, {{"ID_PAC", M, &P::ID_PAC}, {"FAM", M, &P::FAM}, {"IM", O, &P::IM},
                               {"OT", O, &P::OT}, {"W", M, &P::W}, {"DR", M, &P::DR}});
            writeDost("DOST", p.DOST);
            writeFields(*this, node, p, {{"TEL", O, &P::TEL}, {"STAT_P", O, &P::STAT_P},
                               {"FAM_P", O, &P::FAM_P}, {"IM_P", O, &P::IM_P}, {"OT_P", O, &P::OT_P},
                               {"W_P", O, &P::W_P}, {"DR_P", O, &P::DR_P}});
            writeDost("DOST_P", p.DOST_P);
            writeFields(*this, node, p, {{"MR", O, &P::MR}, {"DOCTYPE", O, &P::DOCTYPE},
                               {"DOCSER", O, &P::DOCSER}, {"DOCNUM", O, &P::DOCNUM},
                               {"DOCDATE", O, &P::DOCDATE}, {"DOCORG", O, &P::DOCORG},
                               {"SNILS", O, &P::SNILS}, {"OKATOG", O, &P::OKATOG},
                               {"OKATOP", O, &P::OKATOP}, {"COMENTP", O, &P::COMENTP}});
        } catch (const std::exception&) {
            // This PERS stays partly written; the list goes on.
        }
    }
    return true;
}

} // namespace taven
