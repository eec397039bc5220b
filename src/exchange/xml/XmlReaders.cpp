// The readers of the registry pair and the required-field check. Values are
// found by exact element name among the children of their parent, in any
// order; unknown children are skipped; a failure empties one part and the
// read goes on.

#include "exchange/xml/XmlParser.h"

#include <libxml/tree.h>

#include <initializer_list>
#include <stdexcept>
#include <type_traits>

namespace taven {

namespace {

// Thrown for a whole number that does not read; it empties the part it is in.
struct BadNumber : std::runtime_error {
    // The readers catch this by its type only, and none of them shows the message.
    BadNumber() : std::runtime_error("not a whole number") {}
};

// One row of a field table: an element name and the QString member of R that receives its text.
template <typename R>
struct ReadField {
    const char* name;
    QString R::*field;
};

// The name as written in the file, prefix included, so "x:DS1" is not DS1.
bool hasName(const xmlNode* node, const char* name)
{
    // A null node, a non-element such as text or a comment, and any element with a namespace
    // prefix never match.
    if (!node || node->type != XML_ELEMENT_NODE || (node->ns && node->ns->prefix))
        return false;
    return qstrcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

bool isNamedElement(const xmlNode* node)
{
    // The same filter as hasName without the name test. readFields applies it before looking a
    // child up in its table.
    return node && node->type == XML_ELEMENT_NODE && !(node->ns && node->ns->prefix);
}

QString textOf(const xmlNode* node)
{
    // xmlNodeGetContent returns a new copy of all the text below the node, children's text
    // included, and that copy is released with xmlFree. Null content gives a null QString.
    xmlChar* content = xmlNodeGetContent(node);
    // libxml2 holds text in the tree as UTF-8 whatever the file's declared encoding, so it is
    // decoded with fromUtf8.
    const QString text = content ? QString::fromUtf8(reinterpret_cast<const char*>(content)) : QString();
    xmlFree(content);
    return text;
}

// Returns all matching children in document order. A null parent gives an empty list, so a missing
// root or section reads as one with no entries.
QList<xmlNode*> childrenNamed(const xmlNode* parent, const char* name)
{
    QList<xmlNode*> nodes;
    if (parent)
        for (xmlNode* child = parent->children; child; child = child->next)
            if (hasName(child, name))
                nodes.append(child);
    return nodes;
}

// Only the first match is returned, and later ones with the same name are ignored. A null parent
// gives null, which lets calls be chained, as ReadZapList does with ZGLV and SD_Z.
xmlNode* firstChildNamed(const xmlNode* parent, const char* name)
{
    if (parent)
        for (xmlNode* child = parent->children; child; child = child->next)
            if (hasName(child, name))
                return child;
    return nullptr;
}

// Decimal digits with an optional sign (blanks around are allowed), 32 bits.
qint32 wholeNumber(const QString& text)
{
    // For example, " -12 " reads as -12, while "", "+", "1.5" and "1e3" throw. The digit scan
    // allows nothing but digits after the sign, and toInt's ok flag then catches values beyond 32
    // bits, such as 3000000000.
    const QString t = text.trimmed();
    qsizetype i = (t.startsWith(QLatin1Char('+')) || t.startsWith(QLatin1Char('-'))) ? 1 : 0;
    // A sign without digits, or an empty text, is not a number.
    if (i == t.size())
        throw BadNumber();
    for (; i < t.size(); ++i)
        if (t[i] < QLatin1Char('0') || t[i] > QLatin1Char('9'))
            throw BadNumber();
    bool ok = false;
    const qint32 value = t.toInt(&ok);
    if (!ok)
        throw BadNumber();
    return value;
}

// The record rule: each child whose name is in the table puts its text into
// that field; the last of a repeated name wins.
template <typename R>
void readFields(const xmlNode* element, R& record,
                std::type_identity_t<std::initializer_list<ReadField<R>>> fields)
{
    // Children that are not in the table, and prefixed ones, are skipped. A field whose element is
    // missing keeps its current value, so callers start from an empty record.
    for (const xmlNode* child = element->children; child; child = child->next) {
        if (!isNamedElement(child))
            continue;
        for (const ReadField<R>& f : fields) {
            // The table is searched in order for each child and the first row with the name wins,
            // so a name listed twice fills only its first field.
            if (qstrcmp(reinterpret_cast<const char*>(child->name), f.name) == 0) {
                record.*f.field = textOf(child);
                break;
            }
        }
    }
}

// The list rule: one entry per child of that name, the list sized first; a
// failure stops the list and leaves the rest of its entries empty.
template <typename T, typename Fill>
void readList(const xmlNode* parent, const char* name, XmlList<T>& list, Fill fill)
{
    const QList<xmlNode*> nodes = childrenNamed(parent, name);
    // The list is sized before it is filled, so its size is the number of children found even when
    // filling stops early. No matching children gives an empty list. Only BadNumber is caught
    // here.
    list.SetSize(qint32(nodes.size()));
    try {
        for (qsizetype k = 0; k < nodes.size(); ++k)
            fill(nodes[k], list.Items[k]);
    } catch (const BadNumber&) {
        // The entries from the failing one on stay as sized: empty.
    }
}

xmlNode* rootNamed(_xmlDoc* document, const char* name)
{
    // Null when there is no document, no root, or a root with another name or with a prefix. Every
    // reader starts from this, and that null then passes harmlessly through childrenNamed and
    // firstChildNamed.
    xmlNode* root = document ? xmlDocGetRootElement(document) : nullptr;
    return hasName(root, name) ? root : nullptr;
}

// What is wrong with the root for a file that should have the named one.
QString rootProblem(_xmlDoc* document, const char* name)
{
    // Used when rootNamed gave null. It tells a document with no element apart from one with the
    // wrong root, and cuts the found name to 40 characters for the message.
    const xmlNode* root = document ? xmlDocGetRootElement(document) : nullptr;
    if (!root)
        return QStringLiteral("в файле нет ни одного элемента");
    return QStringLiteral("корневой элемент «%1», а нужен %2")
        .arg(QString::fromUtf8(reinterpret_cast<const char*>(root->name)).left(40), QLatin1String(name));
}

} // namespace

// ---------------------------------------------------------------- persons file

bool TXML_PARSER::ParsePersonsFile()
{
    using P = Struct_XML_PACIENT;
    // The persons file is read first of the pair, so the whole registry starts empty here, the
    // data file's part included.
    m_registry = Struct_XML();
    m_lastError.clear();
    try {
        const xmlNode* root = rootNamed(m_document, "PERS_LIST");
        const xmlNode* zglv = firstChildNamed(root, "ZGLV");
        if (!zglv) {
            // A null root means a missing or wrong root, described by rootProblem. A correct root
            // without ZGLV gets its own message.
            m_lastError = root ? QStringLiteral("нет заголовка ZGLV") : rootProblem(m_document, "PERS_LIST");
            return false;
        }
        Struct_XML_Handle& handle = m_registry.Handle;
        // In the persons file, FILENAME names the file itself and FILENAME1 names its data file.
        // The first character of that data file name is passed to FileTypeFromLetter to set
        // m_fileType.
        readFields(zglv, handle, {{"FILENAME", &Struct_XML_Handle::PersonFileName},
                                  {"FILENAME1", &Struct_XML_Handle::FileName}});
        m_fileType = quint8(FileTypeFromLetter(handle.FileName.left(1)));

        // There is one ZAP slot per PERS, in document order. ParseDataFile later reads the i-th
        // ZAP into the i-th slot, so document order, not ID_PAC, pairs the two files.
        const QList<xmlNode*> persons = childrenNamed(root, "PERS");
        m_registry.ZAPS.SetSize(qint32(persons.size()));
        for (qsizetype h = 0; h < persons.size(); ++h) {
            Struct_XML_PACIENT& p = m_registry.ZAPS.Items[h].PACIENT;
            readFields(persons[h], p,
                       {{"ID_PAC", &P::ID_PAC}, {"FAM", &P::FAM},         {"IM", &P::IM},
                        {"OT", &P::OT},         {"W", &P::W},             {"DR", &P::DR},
                        {"TEL", &P::TEL},       {"STAT_P", &P::STAT_P},   {"FAM_P", &P::FAM_P},
                        {"IM_P", &P::IM_P},     {"OT_P", &P::OT_P},       {"W_P", &P::W_P},
                        {"DR_P", &P::DR_P},     {"MR", &P::MR},           {"DOCTYPE", &P::DOCTYPE},
                        {"DOCSER", &P::DOCSER}, {"DOCNUM", &P::DOCNUM},   {"DOCDATE", &P::DOCDATE},
                        {"DOCORG", &P::DOCORG}, {"SNILS", &P::SNILS},     {"OKATOG", &P::OKATOG},
                        {"OKATOP", &P::OKATOP}, {"COMENTP", &P::COMENTP}});
            // The n-th DOST child fills slot n; values beyond the ten slots are dropped.
            int dost = 0;
            int dostP = 0;
            for (const xmlNode* child = persons[h]->children; child; child = child->next) {
                if (hasName(child, "DOST")) {
                    // Every DOST is counted, and each stored value is cut to DOST_SlotLength
                    // characters. DOST and DOST_P have separate counters, so interleaving them
                    // does not shift their slots.
                    if (dost < DostSlotCount)
                        p.DOST[dost] = textOf(child).left(DostSlotLength);
                    ++dost;
                } else if (hasName(child, "DOST_P")) {
                    if (dostP < DostSlotCount)
                        p.DOST_P[dostP] = textOf(child).left(DostSlotLength);
                    ++dostP;
                }
            }
        }
        return true;
    } catch (const BadNumber&) {
        m_lastError = QStringLiteral("список PERS не прочитан");
        return false;
    }
}

// ---------------------------------------------------------------- data file

bool TXML_PARSER::ParseDataFile()
{
    // All three parts are read even when one fails, so a bad header does not stop SCHET or ZAP
    // from being read. m_lastError keeps the first cause, because the later parts set it only
    // while it is still empty.
    m_lastError.clear();
    const bool header = ReadZglv();
    const bool account = ReadSchet();
    const bool cases = ReadZapList();
    return header && account && cases;
}

bool TXML_PARSER::ReadZglv()
{
    const xmlNode* root = rootNamed(m_document, "ZL_LIST");
    const xmlNode* zglv = firstChildNamed(root, "ZGLV");
    if (!zglv) {
        m_lastError = root ? QStringLiteral("нет заголовка ZGLV") : rootProblem(m_document, "ZL_LIST");
        return false;
    }
    Struct_XML_Handle& handle = m_registry.Handle;
    QString sdZ;
    try {
        // The last VERSION, DATA, FILENAME or SD_Z child wins. FILENAME overwrites the data file
        // name taken from the persons file's FILENAME1, and SD_Z overwrites the record count. sdZ
        // keeps the raw text so that the error can quote it.
        for (const xmlNode* child = zglv->children; child; child = child->next) {
            if (hasName(child, "VERSION"))
                handle.VersionForData = textOf(child);
            else if (hasName(child, "DATA"))
                handle.Data = textOf(child);
            else if (hasName(child, "FILENAME"))
                handle.FileName = textOf(child);
            else if (hasName(child, "SD_Z"))
                m_registry.ZAPS.Count = wholeNumber(sdZ = textOf(child));
            else if (hasName(child, "TAVEN_XML_VERSION"))
                handle.VersionTag = textOf(child);
        }
        return true;
    } catch (const BadNumber&) {
        // Children after a bad SD_Z are not read. For example, SD_Z "12a" stops the header there
        // and quotes "12a", cut to 40 characters.
        m_lastError = QStringLiteral("SD_Z «%1» не является целым числом").arg(sdZ.left(40));
        return false;
    }
}

bool TXML_PARSER::ReadSchet()
{
    using S = Struct_XML_SCHET;
    const xmlNode* root = rootNamed(m_document, "ZL_LIST");
    const xmlNode* schet = firstChildNamed(root, "SCHET");
    if (!schet) {
        // Without a root, ReadZglv has already recorded the root problem, so nothing is added
        // here.
        if (root && m_lastError.isEmpty())
            m_lastError = QStringLiteral("нет заголовка счёта SCHET");
        return false;
    }
    try {
        // Only the SCHET children that are present overwrite fields, and the others keep what the
        // record held.
        readFields(schet, m_registry.SCHET,
                   {{"CODE", &S::CODE},         {"CODE_MO", &S::CODE_MO},     {"YEAR", &S::YEAR},
                    {"MONTH", &S::MONTH},       {"NSCHET", &S::NSCHET},       {"DSCHET", &S::DSCHET},
                    {"PLAT", &S::PLAT},         {"SUMMAV", &S::SUMMAV},       {"COMMENTS", &S::COMMENTS},
                    {"SUMMAP", &S::SUMMAP},     {"SANK_MEK", &S::SANK_MEK},   {"SANK_MEE", &S::SANK_MEE},
                    {"SANK_EKMP", &S::SANK_EKMP}});
        return true;
    } catch (const BadNumber&) {
        return false;
    }
}

bool TXML_PARSER::ReadZapList()
{
    const xmlNode* root = rootNamed(m_document, "ZL_LIST");
    // A null root gives no ZAP, so found is 0.
    const QList<xmlNode*> zaps = childrenNamed(root, "ZAP");
    Struct_XML_ZAP_LIST& list = m_registry.ZAPS;
    const qint32 found = qint32(zaps.size());
    // Any mismatch between the ZAP elements found and list.Count fails the whole ZAP list before
    // any slot is touched. The log line and the error say whether SD_Z was absent or disagreed.
    // For example, SD_Z 3 with four ZAP elements fails and names both numbers.
    if (found != list.Count) {
        // Without SD_Z the count to match is the persons file's.
        if (!firstChildNamed(firstChildNamed(root, "ZGLV"), "SD_Z")) {
            Log(QStringLiteral("Import [ZAP] В заголовке нет SD_Z: записей ZAP[") + QString::number(found)
                + QStringLiteral("], а пациентов в файле пациентов[") + QString::number(list.Count)
                + QStringLiteral("]!"));
            if (m_lastError.isEmpty())
                m_lastError = QStringLiteral("в заголовке нет числа записей SD_Z, а записей ZAP в файле %1 "
                                             "при %2 пациентах в файле пациентов")
                                  .arg(found)
                                  .arg(list.Count);
            return false;
        }
        Log(QStringLiteral("Import [ZAP] Указанное кол-во записей[") + QString::number(list.Count)
            + QStringLiteral("] не совпадает с фактическим[") + QString::number(found) + QStringLiteral("]!"));
        if (m_lastError.isEmpty())
            m_lastError = QStringLiteral("в заголовке указано записей %1 (SD_Z), а в файле записей ZAP %2")
                              .arg(list.Count)
                              .arg(found);
        return false;
    }
    // A data file read without its persons file gets slots of its own.
    if (list.Items.size() < found)
        list.Items.resize(found);
    // i lives outside the loop so that the catch can name the record that failed.
    qint32 i = 0;
    try {
        for (; i < found; ++i) {
            Struct_XML_ZAP& slot = list.Items[i];
            // Each slot's data part is reset before its ZAP is read. PACIENT is left alone because
            // it carries the persons-file values that are merged with.
            slot.N_ZAP = 0;
            slot.PR_NOV.clear();
            slot.Z_SL = Struct_XML_Z_SL();
            for (const xmlNode* child = zaps[i]->children; child; child = child->next) {
                if (hasName(child, "N_ZAP")) {
                    // A bad N_ZAP stops the whole loop. The failing slot keeps whatever its
                    // earlier children put there, and later slots are not touched.
                    slot.N_ZAP = wholeNumber(textOf(child));
                } else if (hasName(child, "PR_NOV")) {
                    slot.PR_NOV = textOf(child);
                } else if (hasName(child, "PACIENT")) {
                    Struct_XML_PACIENT read;
                    ReadPacient(const_cast<xmlNode*>(child), read);
                    // The data part read here is combined with the persons part already in the
                    // slot, so a case holds values from both files.
                    slot.PACIENT = MergePacient(read, slot.PACIENT);
                } else if (hasName(child, "Z_SL")) {
                    Struct_XML_Z_SL read;
                    ReadZSl(const_cast<xmlNode*>(child), read);
                    slot.Z_SL = read;
                }
            }
        }
        return true;
    } catch (const BadNumber&) {
        if (m_lastError.isEmpty())
            m_lastError = QStringLiteral("запись ZAP № %1 по порядку не прочитана: N_ZAP не является целым числом").arg(i + 1);
        return false;
    }
}

void TXML_PARSER::ReadPacient(XmlNode node, Struct_XML_PACIENT& pacient)
{
    using P = Struct_XML_PACIENT;
    // The record starts empty so the result holds only what this PACIENT element has. Missing
    // fields stay empty.
    pacient = Struct_XML_PACIENT();
    try {
        readFields(node, pacient,
                   {{"ID_PAC", &P::ID_PAC},     {"VPOLIS", &P::VPOLIS}, {"SPOLIS", &P::SPOLIS},
                    {"NPOLIS", &P::NPOLIS},     {"ST_OKATO", &P::ST_OKATO}, {"SMO", &P::SMO},
                    {"SMO_OGRN", &P::SMO_OGRN}, {"SMO_OK", &P::SMO_OK}, {"SMO_NAM", &P::SMO_NAM},
                    {"INV", &P::INV},           {"MSE", &P::MSE},       {"NOVOR", &P::NOVOR},
                    {"VNOV_D", &P::VNOV_D},     {"SOCIUM", &P::SOCIUM}});
    } catch (const BadNumber&) {
        // On failure the patient part comes out empty, and only a fixed line is logged, without
        // the record.
        Log(QStringLiteral("IMPORT_PACIENT Error "));
        pacient = Struct_XML_PACIENT();
    }
}

void TXML_PARSER::ReadZSl(XmlNode node, Struct_XML_Z_SL& zsl)
{
    using Z = Struct_XML_Z_SL;
    zsl = Struct_XML_Z_SL();
    try {
        readFields(node, zsl,
                   {{"IDCASE", &Z::IDCASE},       {"USL_OK", &Z::USL_OK},     {"VIDPOM", &Z::VIDPOM},
                    {"FOR_POM", &Z::FOR_POM},     {"NPR_MO", &Z::NPR_MO},     {"NPR_DATE", &Z::NPR_DATE},
                    {"LPU", &Z::LPU},             {"DATE_Z_1", &Z::DATE_Z_1}, {"DATE_Z_2", &Z::DATE_Z_2},
                    {"KD_Z", &Z::KD_Z},           {"VNOV_M", &Z::VNOV_M},     {"RSLT", &Z::RSLT},
                    {"ISHOD", &Z::ISHOD},         {"OS_SLUCH", &Z::OS_SLUCH}, {"VB_P", &Z::VB_P},
                    {"IDSP", &Z::IDSP},           {"SUMV", &Z::SUMV},         {"OPLATA", &Z::OPLATA},
                    {"SUMP", &Z::SUMP},           {"CARETYPE", &Z::CARETYPE}, {"PR_M", &Z::PR_M},
                    {"DATE_TR", &Z::DATE_TR},     {"VID_TR", &Z::VID_TR},     {"LPU_PRIK", &Z::LPU_PRIK},
                    {"SOCIAL_C", &Z::SOCIAL_C},   {"ID_RECORD", &Z::ID_RECORD}, {"HOSP_EXTR", &Z::HOSP_EXTR},
                    {"DISEASE_H", &Z::DISEASE_H}, {"REPEAT", &Z::REPEAT},     {"DIRECT", &Z::DIRECT},
                    {"OTKAZ", &Z::OTKAZ}});
        // The SL children are read after the flat fields. Each ReadSl call catches its own
        // failure, so one bad stay does not empty the case.
        const QList<xmlNode*> stays = childrenNamed(node, "SL");
        zsl.SL.SetSize(qint32(stays.size()));
        for (qsizetype k = 0; k < stays.size(); ++k)
            ReadSl(stays[k], zsl.SL.Items[k]);
    } catch (const BadNumber&) {
        Log(QStringLiteral("IMPORT_Z_SL Error"));
        zsl = Struct_XML_Z_SL();
    }
}

void TXML_PARSER::ReadSl(XmlNode node, Struct_XML_SL& sl)
{
    using S = Struct_XML_SL;
    sl = Struct_XML_SL();
    try {
        readFields(node, sl,
                   {{"VID_HMP", &S::VID_HMP},   {"METOD_HMP", &S::METOD_HMP}, {"LPU_1", &S::LPU_1},
                    {"PODR", &S::PODR},         {"PROFIL", &S::PROFIL},       {"PROFIL_K", &S::PROFIL_K},
                    {"BED_PROF", &S::BED_PROF}, {"DET", &S::DET},             {"TAL_D", &S::TAL_D},
                    {"TAL_NUM", &S::TAL_NUM},   {"TAL_P", &S::TAL_P},         {"P_CEL", &S::P_CEL},
                    {"NHISTORY", &S::NHISTORY}, {"P_PER", &S::P_PER},         {"DATE_1", &S::DATE_1},
                    {"DATE_2", &S::DATE_2},     {"KD", &S::KD},               {"DS0", &S::DS0},
                    {"DS1", &S::DS1},           {"DS3", &S::DS3},             {"C_ZAB", &S::C_ZAB},
                    {"DS_ONK", &S::DS_ONK},     {"DN", &S::DN},               {"CODE_MES1", &S::CODE_MES1},
                    {"CODE_MES2", &S::CODE_MES2}, {"REAB", &S::REAB},         {"PRVS", &S::PRVS},
                    {"VERS_SPEC", &S::VERS_SPEC}, {"IDDOKT", &S::IDDOKT},     {"ED_COL", &S::ED_COL},
                    {"TARIF", &S::TARIF},       {"SUM_M", &S::SUM_M},         {"COMENTSL", &S::COMENTSL}});
        // SL_ID is the one whole number of a stay. The last SL_ID child wins, and a bad one
        // empties the whole stay.
        for (const xmlNode* child = node->children; child; child = child->next)
            if (hasName(child, "SL_ID"))
                sl.SL_ID = wholeNumber(textOf(child));
        // Each list helper sizes its list to the number of matching children and fills it in
        // document order.
        ReadDs2List(node, sl.DS2);
        ReadNaprList(node, sl.NAPR);
        ReadUslList(node, sl.USL);
        ReadKsgKpgList(node, sl.KSG_KPG);
        ReadOnkSl(node, sl.ONK_SL);
        ReadCons(node, sl.CONS);
    } catch (const BadNumber&) {
        // The stay comes out empty, with neither CONS nor ONK_SL.
        sl = Struct_XML_SL();
        // Both flags are set by hand because ReadOnkSl and ReadCons, which set them on a normal
        // read, run after the point where SL_ID can fail.
        sl.CONS.Absent = true;
        sl.ONK_SL.Absent = true;
    }
}

void TXML_PARSER::ReadDs2List(XmlNode node, Struct_XML_DS2_LIST& list)
{
    // The text of each DS2 child is one entry.
    readList(node, "DS2", list, [](const xmlNode* n, QString& entry) { entry = textOf(n); });
}

void TXML_PARSER::ReadNaprList(XmlNode node, Struct_XML_NAPR_LIST& list)
{
    using N = Struct_XML_NAPR;
    // One NAPR entry per NAPR child, each filled from its five text fields.
    readList(node, "NAPR", list, [](const xmlNode* n, Struct_XML_NAPR& napr) {
        readFields(n, napr,
                   {{"NAPR_DATE", &N::NAPR_DATE}, {"NAPR_MO", &N::NAPR_MO}, {"NAPR_V", &N::NAPR_V},
                    {"MET_ISSL", &N::MET_ISSL},   {"NAPR_USL", &N::NAPR_USL}});
    });
}

void TXML_PARSER::ReadCons(XmlNode node, Struct_XML_CONS& cons)
{
    using K = Struct_XML_CONS;
    cons = Struct_XML_CONS();
    // Absent stays true unless a CONS child exists. Only the first CONS is read, and a second one
    // is ignored.
    cons.Absent = true;
    const xmlNode* element = firstChildNamed(node, "CONS");
    if (!element)
        return;
    cons.Absent = false;
    readFields(element, cons, {{"PR_CONS", &K::PR_CONS}, {"DT_CONS", &K::DT_CONS}});
}

void TXML_PARSER::ReadOnkSl(XmlNode node, Struct_XML_ONK_SL& onk)
{
    using K = Struct_XML_ONK_SL;
    onk = Struct_XML_ONK_SL();
    onk.Absent = true;
    // Only the first ONK_SL child is read. Its B_DIAG, B_PROT and ONK_USL lists are looked up
    // under ONK_SL, not under the stay.
    XmlNode element = firstChildNamed(node, "ONK_SL");
    if (!element)
        return;
    try {
        // Absent is cleared before reading so that the catch can set it back when the read fails.
        onk.Absent = false;
        readFields(element, onk,
                   {{"DS1_T", &K::DS1_T}, {"STAD", &K::STAD},   {"ONK_T", &K::ONK_T}, {"ONK_N", &K::ONK_N},
                    {"ONK_M", &K::ONK_M}, {"MTSTZ", &K::MTSTZ}, {"SOD", &K::SOD},     {"K_FR", &K::K_FR},
                    {"WEI", &K::WEI},     {"HEI", &K::HEI},     {"BSA", &K::BSA}});
        ReadBDiagList(element, onk.B_DIAG);
        ReadBProtList(element, onk.B_PROT);
        ReadOnkUslList(element, onk.ONK_USL);
    } catch (const BadNumber&) {
        onk = Struct_XML_ONK_SL();
        onk.Absent = true;
    }
}

void TXML_PARSER::ReadBDiagList(XmlNode node, Struct_XML_B_DIAG_LIST& list)
{
    using D = Struct_XML_B_DIAG;
    readList(node, "B_DIAG", list, [](const xmlNode* n, Struct_XML_B_DIAG& diag) {
        readFields(n, diag,
                   {{"DIAG_DATE", &D::DIAG_DATE}, {"DIAG_TIP", &D::DIAG_TIP}, {"DIAG_CODE", &D::DIAG_CODE},
                    {"DIAG_RSLT", &D::DIAG_RSLT}, {"REC_RSLT", &D::REC_RSLT}});
    });
}

void TXML_PARSER::ReadBProtList(XmlNode node, Struct_XML_B_PROT_LIST& list)
{
    using B = Struct_XML_B_PROT;
    readList(node, "B_PROT", list, [](const xmlNode* n, Struct_XML_B_PROT& prot) {
        readFields(n, prot, {{"PROT", &B::PROT}, {"D_PROT", &B::D_PROT}});
    });
}

void TXML_PARSER::ReadOnkUslList(XmlNode node, Struct_XML_ONK_USL_LIST& list)
{
    using U = Struct_XML_ONK_USL;
    // Captures this so that each ONK_USL entry can read its nested LEK_PR list through the member
    // ReadLekPrList.
    readList(node, "ONK_USL", list, [this](xmlNode* n, Struct_XML_ONK_USL& usl) {
        readFields(n, usl,
                   {{"USL_TIP", &U::USL_TIP},     {"HIR_TIP", &U::HIR_TIP}, {"LEK_TIP_L", &U::LEK_TIP_L},
                    {"LEK_TIP_V", &U::LEK_TIP_V}, {"PPTR", &U::PPTR},       {"LUCH_TIP", &U::LUCH_TIP}});
        ReadLekPrList(n, usl.LEK_PR);
    });
}

void TXML_PARSER::ReadLekPrList(XmlNode node, Struct_XML_LEK_PR_LIST& list)
{
    using L = Struct_XML_LEK_PR;
    readList(node, "LEK_PR", list, [](const xmlNode* n, Struct_XML_LEK_PR& lek) {
        readFields(n, lek, {{"REGNUM", &L::REGNUM}, {"CODE_SH", &L::CODE_SH}});
        // DATE_INJ is a list inside each LEK_PR entry. Its own readList catches a failure, so it
        // cannot end the LEK_PR list early.
        readList(n, "DATE_INJ", lek.DATE_INJ, [](const xmlNode* d, QString& entry) { entry = textOf(d); });
    });
}

void TXML_PARSER::ReadKsgKpgList(XmlNode node, Struct_XML_KSG_KPG_LIST& list)
{
    using K = Struct_XML_KSG_KPG;
    // SL_KOEF and NPN are not taken.
    readList(node, "KSG_KPG", list, [](const xmlNode* n, Struct_XML_KSG_KPG& ksg) {
        readFields(n, ksg,
                   {{"N_KSG", &K::N_KSG},   {"VER_KSG", &K::VER_KSG}, {"KSG_PG", &K::KSG_PG},
                    {"N_KPG", &K::N_KPG},   {"KOEF_Z", &K::KOEF_Z},   {"KOEF_UP", &K::KOEF_UP},
                    {"BZTSZ", &K::BZTSZ},   {"KOEF_D", &K::KOEF_D},   {"KOEF_U", &K::KOEF_U},
                    {"CRIT", &K::CRIT},     {"SL_K", &K::SL_K},       {"IT_SL", &K::IT_SL}});
    });
}

void TXML_PARSER::ReadUslList(XmlNode node, Struct_XML_USL_LIST& list)
{
    using U = Struct_XML_USL;
    readList(node, "USL", list, [](const xmlNode* n, Struct_XML_USL& usl) {
        // Each USL child of the stay becomes one entry, with all its values kept as text.
        readFields(n, usl,
                   {{"IDSERV", &U::IDSERV},     {"LPU", &U::LPU},           {"LPU_1", &U::LPU_1},
                    {"PODR", &U::PODR},         {"PROFIL", &U::PROFIL},     {"VID_VME", &U::VID_VME},
                    {"DET", &U::DET},           {"DATE_IN", &U::DATE_IN},   {"DATE_OUT", &U::DATE_OUT},
                    {"DS", &U::DS},             {"CODE_USL", &U::CODE_USL}, {"KOL_USL", &U::KOL_USL},
                    {"TARIF", &U::TARIF},       {"SUMV_USL", &U::SUMV_USL}, {"PRVS", &U::PRVS},
                    {"CODE_MD", &U::CODE_MD},   {"NPL", &U::NPL},           {"COMENTU", &U::COMENTU}});
    });
}

// ---------------------------------------------------------------- required fields

void TXML_PARSER::CheckRequiredFields()
{
    // Logs the given line once for each empty value it is given. A case with several gaps logs
    // several lines, and the lines do not say which case is meant.
    auto check = [this](const QString& value, const char* line) {
        if (value.isEmpty())
            Log(QLatin1String(line));
    };
    const Struct_XML_SCHET& s = m_registry.SCHET;
    check(s.CODE, "SCHET.CODE is null");
    check(s.CODE_MO, "SCHET.CODE_MO is null");
    check(s.YEAR, "SCHET.YEAR is null");
    check(s.MONTH, "SCHET.MONTH is null");
    check(s.NSCHET, "SCHET.NSCHET is null");
    check(s.DSCHET, "SCHET.DSCHET is null");
    check(s.SUMMAV, "SCHET.SUMMAV is null");
    const Struct_XML_Handle& h = m_registry.Handle;
    check(h.VersionForL, "ZGLV.VersionForL is null");
    check(h.VersionForData, "ZGLV.VersionForData is null");
    check(h.Data, "ZGLV.Data is null");
    check(h.FileName, "ZGLV.FileName is null");
    check(h.PersonFileName, "ZGLV.PersonFileName is null");
    // The record count is a number, so it is checked for zero rather than for emptiness.
    if (m_registry.ZAPS.Count == 0)
        Log(QStringLiteral("Handle.SD_Z is 0"));

    for (qint32 i = 0; i < m_registry.ZAPS.Walked(); ++i) {
        const Struct_XML_ZAP& zap = m_registry.ZAPS.Items[i];
        check(zap.PR_NOV, "ZAPS.PR_NOV is null");
        const Struct_XML_PACIENT& p = zap.PACIENT;
        check(p.ID_PAC, "ZAPS.PACIENT.ID_PAC is null");
        check(p.VPOLIS, "ZAPS.PACIENT.VPOLIS is null");
        check(p.NPOLIS, "ZAPS.PACIENT.NPOLIS is null");
        check(p.NOVOR, "ZAPS.PACIENT.NOVOR is null");
        const Struct_XML_Z_SL& z = zap.Z_SL;
        check(z.IDCASE, "ZAPS.Z_SL.IDCASE is null");
        check(z.USL_OK, "ZAPS.Z_SL.USL_OK is null");
        check(z.VIDPOM, "ZAPS.Z_SL.VIDPOM is null");
        check(z.LPU, "ZAPS.Z_SL.LPU is null");
        check(z.DATE_Z_1, "ZAPS.Z_SL.DATE_Z_1 is null");
        check(z.DATE_Z_2, "ZAPS.Z_SL.DATE_Z_2 is null");
        check(z.RSLT, "ZAPS.Z_SL.RSLT is null");
        check(z.ISHOD, "ZAPS.Z_SL.ISHOD is null");
        check(z.IDSP, "ZAPS.Z_SL.IDSP is null");
        check(z.SUMV, "ZAPS.Z_SL.SUMV is null");
        check(z.CARETYPE, "ZAPS.CARETYPE is null");
        for (qint32 k = 0; k < z.SL.Walked(); ++k) {
            const Struct_XML_SL& sl = z.SL.Items[k];
            // VID_HMP and METOD_HMP are required only for the high-tech care type. That type comes
            // from m_fileType, as set by ParsePersonsFile or SetFileType.
            if (m_fileType == XmlFileTypeT) {
                check(sl.VID_HMP, "ZAPS.Z_SL.SL.VID_HMP is null");
                check(sl.METOD_HMP, "ZAPS.Z_SL.SL.METOD_HMP is null");
            }
            check(sl.PROFIL, "ZAPS.Z_SL.SL.PROFIL is null");
            check(sl.PROFIL_K, "ZAPS.Z_SL.SL.PROFIL_K is null");
            check(sl.DET, "ZAPS.Z_SL.SL.DET is null");
            check(sl.NHISTORY, "ZAPS.Z_SL.SL.NHISTORY is null");
            check(sl.DATE_1, "ZAPS.Z_SL.SL.DATE_1 is null");
            check(sl.DATE_2, "ZAPS.Z_SL.SL.DATE_2 is null");
            check(sl.DS1, "ZAPS.Z_SL.SL.DS1 is null");
            check(sl.PRVS, "ZAPS.Z_SL.SL.PRVS is null");
            check(sl.VERS_SPEC, "ZAPS.Z_SL.SL.VERS_SPEC is null");
            check(sl.IDDOKT, "ZAPS.Z_SL.SL.IDDOKT is null");
            check(sl.SUM_M, "ZAPS.Z_SL.SL.SUM_M is null");
        }
    }
}

} // namespace taven
