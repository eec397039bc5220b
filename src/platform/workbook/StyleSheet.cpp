/*
 * Keeps a workbook's styles part as a libxml2 document and answers, for each cell format index
 * (xf), its number format, boldness, alignment and borders. The with... methods never edit an xf
 * in place: they copy its node, change the copy and pass it to adoptXf. adoptXf reuses an
 * identical xf or appends the copy, so one index may serve many cells. Fonts and borders are
 * shared the same way, keyed by their serialised XML, and m_derived remembers each derivation by
 * source index and arguments. The node vectors and m_xfs follow the document's child order, so
 * their positions are the ids that cells and xfs use.
 */
#include "platform/workbook/StyleSheet.h"

#include "platform/workbook/WorkbookError.h"

#include <libxml/parser.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace taven {

namespace {

const QHash<int, QString>& builtinFormats()
{
    // Predefined number format ids, which need no numFmt element in the file. An id found neither
    // here nor in the file reads as "General".
    static const QHash<int, QString> formats = {
        {0, QStringLiteral("General")},
        {1, QStringLiteral("0")},
        {2, QStringLiteral("0.00")},
        {3, QStringLiteral("#,##0")},
        {4, QStringLiteral("#,##0.00")},
        {9, QStringLiteral("0%")},
        {10, QStringLiteral("0.00%")},
        {11, QStringLiteral("0.00E+00")},
        {12, QStringLiteral("# ?/?")},
        {13, QStringLiteral("# ?\?/??")},
        {14, QStringLiteral("mm-dd-yy")},
        {15, QStringLiteral("d-mmm-yy")},
        {16, QStringLiteral("d-mmm")},
        {17, QStringLiteral("mmm-yy")},
        {18, QStringLiteral("h:mm AM/PM")},
        {19, QStringLiteral("h:mm:ss AM/PM")},
        {20, QStringLiteral("h:mm")},
        {21, QStringLiteral("h:mm:ss")},
        {22, QStringLiteral("m/d/yy h:mm")},
        {37, QStringLiteral("#,##0 ;(#,##0)")},
        {38, QStringLiteral("#,##0 ;[Red](#,##0)")},
        {39, QStringLiteral("#,##0.00;(#,##0.00)")},
        {40, QStringLiteral("#,##0.00;[Red](#,##0.00)")},
        {45, QStringLiteral("mm:ss")},
        {46, QStringLiteral("[h]:mm:ss")},
        {47, QStringLiteral("mmss.0")},
        {48, QStringLiteral("##0.0E+0")},
        {49, QStringLiteral("@")},
    };
    return formats;
}

bool isBuiltinDate(int id)
{
    // Predefined ids whose formats show a date or a time. Custom ids are judged by their code
    // instead.
    return (id >= 14 && id <= 22) || (id >= 45 && id <= 47);
}

int intAttr(const xmlNode* n, const char* name)
{
    // A value that does not parse as a number reads as 0, as toInt gives.
    return xml::attr(n, name).toInt();
}

// The attribute spelling of each horizontal alignment. alignment() reads a value back by comparing
// it with these.
const char* hName(HAlign h)
{
    switch (h) {
    case HAlign::General: return "general";
    case HAlign::Left: return "left";
    case HAlign::Center: return "center";
    case HAlign::Right: return "right";
    case HAlign::Fill: return "fill";
    case HAlign::Justify: return "justify";
    case HAlign::CenterContinuous: return "centerContinuous";
    case HAlign::Distributed: return "distributed";
    }
    return "general";
}

const char* vName(VAlign v)
{
    switch (v) {
    case VAlign::Top: return "top";
    case VAlign::Center: return "center";
    case VAlign::Bottom: return "bottom";
    case VAlign::Justify: return "justify";
    case VAlign::Distributed: return "distributed";
    }
    return "bottom";
}

// None has no style name, so borderWith writes such an edge as an empty element.
const char* lineName(BorderLine l)
{
    switch (l) {
    case BorderLine::None: return "";
    case BorderLine::Thin: return "thin";
    case BorderLine::Medium: return "medium";
    case BorderLine::Thick: return "thick";
    case BorderLine::Dashed: return "dashed";
    case BorderLine::Dotted: return "dotted";
    case BorderLine::Double: return "double";
    case BorderLine::Hair: return "hair";
    }
    return "";
}

BorderLine lineFromName(const QByteArray& n)
{
    // Styles without a BorderLine of their own fold into the nearest one: medium dash styles into
    // Medium, the other dash styles into Dashed, and any unknown name into Thin.
    if (n.isEmpty() || n == "none")
        return BorderLine::None;
    if (n == "thin")
        return BorderLine::Thin;
    if (n == "medium" || n == "mediumDashed" || n == "mediumDashDot" || n == "mediumDashDotDot")
        return BorderLine::Medium;
    if (n == "thick")
        return BorderLine::Thick;
    if (n == "dashed" || n == "dashDot" || n == "dashDotDot" || n == "slantDashDot")
        return BorderLine::Dashed;
    if (n == "dotted")
        return BorderLine::Dotted;
    if (n == "double")
        return BorderLine::Double;
    if (n == "hair")
        return BorderLine::Hair;
    return BorderLine::Thin;
}

// Child names of one edge, first the usual one, then its alternative.
struct EdgeNames {
    BorderEdge edge;
    const char* name;
    const char* alt;
};
// Left and right may also be written "start" and "end", while top and bottom have no alternative.
// The edge values are bits, tested with & in borderWith.
constexpr std::array<EdgeNames, 4> kEdges{{{EdgeLeft, "left", "start"},
                                            {EdgeRight, "right", "end"},
                                            {EdgeTop, "top", nullptr},
                                            {EdgeBottom, "bottom", nullptr}}};

xmlNode* edgeNode(xmlNode* border, const EdgeNames& e)
{
    // The alternative name is looked up only when the usual one is absent.
    xmlNode* n = xml::firstChild(border, e.name);
    if (!n && e.alt)
        n = xml::firstChild(border, e.alt);
    return n;
}

} // namespace

StyleSheet::StyleSheet(xml::Doc doc) : m_doc(std::move(doc))
{
    xmlNode* root = xmlDocGetRootElement(m_doc.get());
    // numFmts is not created here; numFmtIdFor adds it with the first new custom format.
    m_numFmts = xml::firstChild(root, "numFmts");
    // Fonts, borders and cellXfs are created when missing, in schema order, so the rest of the
    // class can rely on them.
    m_fonts = ensureContainer("fonts", nullptr);
    m_borders = ensureContainer("borders", nullptr);
    m_cellXfs = ensureContainer("cellXfs", nullptr);
    if (m_numFmts) {
        for (xmlNode* n = m_numFmts->children; n; n = n->next) {
            if (!xml::isElement(n, "numFmt"))
                continue;
            const int id = intAttr(n, "numFmtId");
            const QString code = xml::attrText(n, "formatCode");
            // Every id maps to its code. A code listed twice keeps its first id in document order,
            // and numFmtIdFor reuses that id.
            m_customFormats.insert(id, code);
            if (!m_customFormatIds.contains(code))
                m_customFormatIds.insert(code, id);
        }
    }
    for (xmlNode* n = m_fonts->children; n; n = n->next) {
        if (!xml::isElement(n, "font"))
            continue;
        // The key is the font's serialised XML. For two identical fonts the later index wins in
        // the map, and both stay in m_fontNodes so font ids keep their positions.
        m_fontIndex.insert(xml::dumpNode(m_doc.get(), n), int(m_fontNodes.size()));
        m_fontNodes.push_back(n);
    }
    for (xmlNode* n = m_borders->children; n; n = n->next) {
        if (!xml::isElement(n, "border"))
            continue;
        m_borderIndex.insert(xml::dumpNode(m_doc.get(), n), int(m_borderNodes.size()));
        m_borderNodes.push_back(n);
    }
    for (xmlNode* n = m_cellXfs->children; n; n = n->next) {
        if (!xml::isElement(n, "xf"))
            continue;
        const QByteArray key = xml::dumpNode(m_doc.get(), n);
        // For duplicate xfs, adoptXf reuses the first one's index. Every xf still gets its XfInfo,
        // so indices match the document.
        if (!m_xfIndex.contains(key))
            m_xfIndex.insert(key, int(m_xfs.size()));
        m_xfs.push_back(makeInfo(n));
    }
    if (m_fontNodes.empty()) {
        xmlNode* list = nullptr;
        const char text[] = "<font><sz val=\"11\"/><name val=\"Calibri\"/></font>";
        // A file without fonts gets an 11-point Calibri font as font 0, parsed as a child of the
        // fonts element.
        xmlParseInNodeContext(m_fonts, text, int(sizeof text - 1), 0, &list);
        if (list) {
            xmlAddChild(m_fonts, list);
            m_fontIndex.insert(xml::dumpNode(m_doc.get(), list), 0);
            m_fontNodes.push_back(list);
            setCount(m_fonts);
        }
    }
    // info() falls back to xf 0, so one must exist. An xf that uses format, font, fill and border
    // 0 is added when there is none.
    if (m_xfs.empty()) {
        xmlNode* xf = xmlNewChild(m_cellXfs, m_cellXfs->ns, BAD_CAST "xf", nullptr);
        xml::setAttr(xf, "numFmtId", "0");
        xml::setAttr(xf, "fontId", "0");
        xml::setAttr(xf, "fillId", "0");
        xml::setAttr(xf, "borderId", "0");
        m_xfIndex.insert(xml::dumpNode(m_doc.get(), xf), 0);
        m_xfs.push_back(makeInfo(xf));
        setCount(m_cellXfs);
    }
}

QByteArray StyleSheet::minimalXml()
{
    // A styles part with one font, two fills, one empty border, one style xf and one cell xf. This
    // is enough for a new workbook's cells to use xf 0.
    return QByteArrayLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        "<fonts count=\"1\"><font><sz val=\"11\"/><color theme=\"1\"/><name val=\"Calibri\"/>"
        "<family val=\"2\"/><charset val=\"204\"/><scheme val=\"minor\"/></font></fonts>"
        "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
        "<fill><patternFill patternType=\"gray125\"/></fill></fills>"
        "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
        "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
        "<cellXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/></cellXfs>"
        "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
        "</styleSheet>");
}

xmlNode* StyleSheet::ensureContainer(const char* name, const char*)
{
    xmlNode* root = xmlDocGetRootElement(m_doc.get());
    // Returns the root's child of that name, creating it when absent. The new element goes before
    // the first child that ranks later in order, otherwise last. For example, with fonts and
    // cellXfs present, a new "borders" goes just before cellXfs. A name not in order ranks 11.
    if (xmlNode* n = xml::firstChild(root, name))
        return n;
    // Order of the style sheet's parts; a missing one goes before the first
    // part that must follow it.
    static const char* const order[] = {"numFmts", "fonts", "fills", "borders", "cellStyleXfs",
                                        "cellXfs", "cellStyles", "dxfs", "tableStyles", "colors", "extLst"};
    int rank = 0;
    while (rank < 11 && std::strcmp(order[rank], name) != 0)
        ++rank;
    xmlNode* created = xmlNewDocNode(m_doc.get(), root->ns, BAD_CAST name, nullptr);
    for (xmlNode* c = root->children; c; c = c->next) {
        if (c->type != XML_ELEMENT_NODE)
            continue;
        int r = 0;
        while (r < 11 && xmlStrcmp(c->name, BAD_CAST order[r]) != 0)
            ++r;
        if (r > rank) {
            xmlAddPrevSibling(c, created);
            return created;
        }
    }
    xmlAddChild(root, created);
    return created;
}

void StyleSheet::setCount(xmlNode* container)
{
    // Counts element children only, so whitespace text nodes do not add to "count".
    int n = 0;
    for (xmlNode* c = container->children; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE)
            ++n;
    xml::setAttr(container, "count", QByteArray::number(n));
}

QByteArray StyleSheet::save() const
{
    return xml::dump(m_doc.get());
}

const StyleSheet::XfInfo& StyleSheet::info(int xf) const
{
    // An out-of-range index falls back to xf 0, which the constructor ensures exists.
    if (xf < 0 || xf >= int(m_xfs.size()))
        return m_xfs.front();
    return m_xfs[size_t(xf)];
}

StyleSheet::XfInfo StyleSheet::makeInfo(xmlNode* node) const
{
    XfInfo i;
    i.node = node;
    // Caches the ids along with two flags. The text flag is set when the code is "@". The date
    // flag comes from the code for a custom id and from the predefined table otherwise: id 14
    // without a custom entry is a date, while a custom "dd.mm.yyyy" is judged by isDateFormatCode.
    i.numFmtId = intAttr(node, "numFmtId");
    i.fontId = intAttr(node, "fontId");
    i.borderId = intAttr(node, "borderId");
    const QString code = formatCode(i.numFmtId);
    i.text = code == u"@";
    i.date = m_customFormats.contains(i.numFmtId) ? isDateFormatCode(code) : isBuiltinDate(i.numFmtId);
    return i;
}

QString StyleSheet::formatCode(int id) const
{
    // A custom numFmt overrides a predefined format of the same id.
    if (const auto it = m_customFormats.constFind(id); it != m_customFormats.constEnd())
        return *it;
    return builtinFormats().value(id, QStringLiteral("General"));
}

QString StyleSheet::numberFormat(int xf) const
{
    return formatCode(info(xf).numFmtId);
}

bool StyleSheet::isDateFormatCode(const QString& code)
{
    // Strips whatever cannot show a date part: quoted text, the character after "\", "_" or "*",
    // and bracketed sections. An elapsed-time bracket such as "[h]" counts as hours. The lowered
    // rest is a date format when it holds d, m, y, h or s, so "#,##0.00" is not a date and
    // "[Red]dd.mm" is.
    QString plain;
    bool quoted = false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        if (quoted) {
            if (c == u'"')
                quoted = false;
            continue;
        }
        if (c == u'"') {
            quoted = true;
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            ++i;
        } else if (c == u'[') {
            // An unclosed "[" ends the scan.
            const qsizetype end = code.indexOf(u']', i);
            const QString inner = code.mid(i + 1, end - i - 1).toLower();
            if (inner == u"h" || inner == u"hh" || inner == u"m" || inner == u"mm" || inner == u"s" || inner == u"ss")
                plain += u'h';
            i = end < 0 ? code.size() : end;
        } else {
            plain += c.toLower();
        }
    }
    if (plain == u"general")
        return false;
    for (QChar c : plain)
        if (c == u'd' || c == u'm' || c == u'y' || c == u'h' || c == u's')
            return true;
    return false;
}

bool StyleSheet::isBold(int xf) const
{
    // A "b" element with no val, or with "1" or "true", means bold. A font id out of range reads
    // as not bold.
    const int font = info(xf).fontId;
    if (font < 0 || font >= int(m_fontNodes.size()))
        return false;
    xmlNode* b = xml::firstChild(m_fontNodes[size_t(font)], "b");
    if (!b)
        return false;
    const QByteArray v = xml::attr(b, "val");
    return v.isEmpty() || v == "1" || v == "true";
}

Alignment StyleSheet::alignment(int xf) const
{
    Alignment a;
    xmlNode* al = xml::firstChild(info(xf).node, "alignment");
    if (!al)
        return a;
    // A missing or unknown horizontal or vertical value leaves Alignment's default, and wrap is
    // set only by "1" or "true".
    const QByteArray h = xml::attr(al, "horizontal");
    for (HAlign v : {HAlign::General, HAlign::Left, HAlign::Center, HAlign::Right, HAlign::Fill, HAlign::Justify,
                     HAlign::CenterContinuous, HAlign::Distributed})
        if (h == hName(v))
            a.horizontal = v;
    const QByteArray vv = xml::attr(al, "vertical");
    for (VAlign v : {VAlign::Top, VAlign::Center, VAlign::Bottom, VAlign::Justify, VAlign::Distributed})
        if (vv == vName(v))
            a.vertical = v;
    const QByteArray w = xml::attr(al, "wrapText");
    a.wrap = w == "1" || w == "true";
    return a;
}

BorderLine StyleSheet::border(int xf, BorderEdge edge) const
{
    // A bad border id, or an edge without an element, reads as None.
    const int id = info(xf).borderId;
    if (id < 0 || id >= int(m_borderNodes.size()))
        return BorderLine::None;
    for (const auto& e : kEdges) {
        if (e.edge != edge)
            continue;
        xmlNode* n = edgeNode(m_borderNodes[size_t(id)], e);
        return n ? lineFromName(xml::attr(n, "style")) : BorderLine::None;
    }
    return BorderLine::None;
}

int StyleSheet::adoptXf(xmlNode* copy)
{
    // Takes ownership of copy, so callers must not use it afterwards. When an identical xf exists,
    // copy is freed and that xf's index is returned. Otherwise copy is appended, the count is
    // updated and the new index is recorded.
    const QByteArray key = xml::dumpNode(m_doc.get(), copy);
    if (const auto it = m_xfIndex.constFind(key); it != m_xfIndex.constEnd()) {
        xmlFreeNode(copy);
        return *it;
    }
    xmlAddChild(m_cellXfs, copy);
    setCount(m_cellXfs);
    const int index = int(m_xfs.size());
    m_xfs.push_back(makeInfo(copy));
    m_xfIndex.insert(key, index);
    return index;
}

int StyleSheet::numFmtIdFor(const QString& code)
{
    // A custom code is looked up first, then the predefined table, so "0.00" gives 2 and adds
    // nothing.
    if (const auto it = m_customFormatIds.constFind(code); it != m_customFormatIds.constEnd())
        return *it;
    const auto& builtin = builtinFormats();
    for (auto it = builtin.cbegin(); it != builtin.cend(); ++it)
        if (it.value() == code)
            return it.key();
    // A new id is one above both 163 and every custom id present: 164 in a file with none, 170
    // when 169 is the highest.
    int id = 163;
    for (auto it = m_customFormats.cbegin(); it != m_customFormats.cend(); ++it)
        id = std::max(id, it.key());
    ++id;
    // numFmts belongs first among the root's elements, so it goes before the first element child.
    if (!m_numFmts) {
        m_numFmts = xmlNewDocNode(m_doc.get(), xmlDocGetRootElement(m_doc.get())->ns, BAD_CAST "numFmts", nullptr);
        xmlNode* root = xmlDocGetRootElement(m_doc.get());
        xmlNode* first = root->children;
        while (first && first->type != XML_ELEMENT_NODE)
            first = first->next;
        if (first)
            xmlAddPrevSibling(first, m_numFmts);
        else
            xmlAddChild(root, m_numFmts);
    }
    xmlNode* n = xmlNewChild(m_numFmts, m_numFmts->ns, BAD_CAST "numFmt", nullptr);
    xml::setAttr(n, "numFmtId", QByteArray::number(id));
    xml::setAttr(n, "formatCode", code.toUtf8());
    setCount(m_numFmts);
    m_customFormats.insert(id, code);
    m_customFormatIds.insert(code, id);
    return id;
}

int StyleSheet::withNumberFormat(int xf, const QString& code)
{
    // The memo key joins a letter for the kind of change, the source xf and the argument, for
    // example "n3:#0.00". A repeated request for the same source returns at once.
    const QByteArray memo = "n" + QByteArray::number(xf) + ':' + code.toUtf8();
    if (const auto it = m_derived.constFind(memo); it != m_derived.constEnd())
        return *it;
    const int id = numFmtIdFor(code);
    xmlNode* copy = xml::copyNode(m_doc.get(), info(xf).node);
    xml::setAttr(copy, "numFmtId", QByteArray::number(id));
    xml::setAttr(copy, "applyNumberFormat", "1");
    const int result = adoptXf(copy);
    m_derived.insert(memo, result);
    return result;
}

int StyleSheet::fontWithBold(int fontId, bool bold)
{
    // A bad font id starts from font 0. Every "b" is removed, and for bold one "b" is put first.
    // An existing font with the same serialisation is then reused.
    if (fontId < 0 || fontId >= int(m_fontNodes.size()))
        fontId = 0;
    xmlNode* copy = xml::copyNode(m_doc.get(), m_fontNodes[size_t(fontId)]);
    for (xmlNode* c = copy->children; c;) {
        xmlNode* next = c->next;
        if (xml::isElement(c, "b")) {
            xmlUnlinkNode(c);
            xmlFreeNode(c);
        }
        c = next;
    }
    if (bold) {
        xmlNode* b = xmlNewDocNode(m_doc.get(), copy->ns, BAD_CAST "b", nullptr);
        if (copy->children)
            xmlAddPrevSibling(copy->children, b);
        else
            xmlAddChild(copy, b);
    }
    const QByteArray key = xml::dumpNode(m_doc.get(), copy);
    if (const auto it = m_fontIndex.constFind(key); it != m_fontIndex.constEnd()) {
        xmlFreeNode(copy);
        return *it;
    }
    xmlAddChild(m_fonts, copy);
    setCount(m_fonts);
    const int index = int(m_fontNodes.size());
    m_fontNodes.push_back(copy);
    m_fontIndex.insert(key, index);
    return index;
}

int StyleSheet::withBold(int xf, bool bold)
{
    // Keyed by xf and weight, for example "b3:1". The xf's copy points at the font chosen by
    // fontWithBold.
    const QByteArray memo = "b" + QByteArray::number(xf) + ':' + (bold ? '1' : '0');
    if (const auto it = m_derived.constFind(memo); it != m_derived.constEnd())
        return *it;
    const int font = fontWithBold(info(xf).fontId, bold);
    xmlNode* copy = xml::copyNode(m_doc.get(), info(xf).node);
    xml::setAttr(copy, "fontId", QByteArray::number(font));
    xml::setAttr(copy, "applyFont", "1");
    const int result = adoptXf(copy);
    m_derived.insert(memo, result);
    return result;
}

int StyleSheet::withAlignment(int xf, std::optional<HAlign> h, std::optional<VAlign> v, std::optional<bool> wrap)
{
    // An unset optional leaves that attribute as the xf has it, and -1 stands for it in the memo
    // key.
    const QByteArray memo = "a" + QByteArray::number(xf) + ':' + QByteArray::number(h ? int(*h) : -1) + ':'
        + QByteArray::number(v ? int(*v) : -1) + ':' + QByteArray::number(wrap ? int(*wrap) : -1);
    if (const auto it = m_derived.constFind(memo); it != m_derived.constEnd())
        return *it;
    xmlNode* copy = xml::copyNode(m_doc.get(), info(xf).node);
    xmlNode* al = xml::firstChild(copy, "alignment");
    if (!al) {
        al = xmlNewDocNode(m_doc.get(), copy->ns, BAD_CAST "alignment", nullptr);
        // A new alignment element goes first among the xf's children.
        if (copy->children)
            xmlAddPrevSibling(copy->children, al);
        else
            xmlAddChild(copy, al);
    }
    if (h) {
        // General, Bottom and false are written by removing the attribute rather than setting it.
        if (*h == HAlign::General)
            xml::removeAttr(al, "horizontal");
        else
            xml::setAttr(al, "horizontal", hName(*h));
    }
    if (v) {
        if (*v == VAlign::Bottom)
            xml::removeAttr(al, "vertical");
        else
            xml::setAttr(al, "vertical", vName(*v));
    }
    if (wrap) {
        if (*wrap)
            xml::setAttr(al, "wrapText", "1");
        else
            xml::removeAttr(al, "wrapText");
    }
    xml::setAttr(copy, "applyAlignment", "1");
    const int result = adoptXf(copy);
    m_derived.insert(memo, result);
    return result;
}

int StyleSheet::borderWith(int borderId, unsigned edges, BorderLine line)
{
    xmlNode* old = borderId >= 0 && borderId < int(m_borderNodes.size()) ? m_borderNodes[size_t(borderId)] : nullptr;
    // Builds the new border as text. It starts with the old element's attributes, then gives left,
    // right, top and bottom in that order. Each chosen edge gets the new style with a colour, or
    // an empty element for None. Each other edge is copied from the old border under whichever
    // name it had. Then come the old border's other children, or an empty diagonal when there is
    // no old border.
    QByteArray text = "<border";
    if (old) {
        for (xmlAttr* a = old->properties; a; a = a->next) {
            text += ' ';
            text += reinterpret_cast<const char*>(a->name);
            text += "=\"";
            xml::appendEscaped(text, xml::attr(old, reinterpret_cast<const char*>(a->name)), true);
            text += '"';
        }
    }
    text += '>';
    for (const auto& e : kEdges) {
        if (edges & e.edge) {
            const char* style = lineName(line);
            if (*style)
                text += QByteArray("<") + e.name + " style=\"" + style + "\"><color indexed=\"64\"/></" + e.name + '>';
            else
                text += QByteArray("<") + e.name + "/>";
        } else if (xmlNode* n = old ? edgeNode(old, e) : nullptr) {
            text += xml::dumpNode(m_doc.get(), n);
        } else {
            text += QByteArray("<") + e.name + "/>";
        }
    }
    if (old) {
        for (xmlNode* c = old->children; c; c = c->next) {
            if (c->type != XML_ELEMENT_NODE)
                continue;
            bool isEdge = false;
            for (const auto& e : kEdges)
                if (xml::isElement(c, e.name) || (e.alt && xml::isElement(c, e.alt)))
                    isEdge = true;
            if (!isEdge)
                text += xml::dumpNode(m_doc.get(), c);
        }
    } else {
        text += "<diagonal/>";
    }
    text += "</border>";
    xmlNode* list = nullptr;
    // A failed parse throws WorkbookError. Otherwise the parsed border is shared by its
    // serialisation, like fonts.
    if (xmlParseInNodeContext(m_borders, text.constData(), int(text.size()), 0, &list) != XML_ERR_OK || !list)
        throw WorkbookError(QStringLiteral("Не удалось задать границы ячеек"));
    const QByteArray key = xml::dumpNode(m_doc.get(), list);
    if (const auto it = m_borderIndex.constFind(key); it != m_borderIndex.constEnd()) {
        xmlFreeNodeList(list);
        return *it;
    }
    xmlAddChild(m_borders, list);
    setCount(m_borders);
    const int index = int(m_borderNodes.size());
    m_borderNodes.push_back(list);
    m_borderIndex.insert(key, index);
    return index;
}

int StyleSheet::withBorders(int xf, unsigned edges, BorderLine line)
{
    // edges is a set of edge bits; the memo key joins the source xf, those bits and the line.
    const QByteArray memo = "r" + QByteArray::number(xf) + ':' + QByteArray::number(edges) + ':'
        + QByteArray::number(int(line));
    if (const auto it = m_derived.constFind(memo); it != m_derived.constEnd())
        return *it;
    const int border = borderWith(info(xf).borderId, edges, line);
    xmlNode* copy = xml::copyNode(m_doc.get(), info(xf).node);
    xml::setAttr(copy, "borderId", QByteArray::number(border));
    xml::setAttr(copy, "applyBorder", "1");
    const int result = adoptXf(copy);
    m_derived.insert(memo, result);
    return result;
}

} // namespace taven
