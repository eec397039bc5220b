/*
 * Wraps libxml2 for reading and writing workbook package parts. parse turns bytes into an owned
 * Doc or throws WorkbookError naming the part, and dump and dumpNode turn a whole document or one
 * node back into bytes. The element and attribute helpers match local element names and attributes
 * without a namespace, and return empty values instead of null. copyNode makes a deep copy that
 * shares the document's namespace declarations. appendEscaped serves XML built by hand, and
 * encodeXString and decodeXString map characters XML cannot hold to and from the "_xHHHH_" form.
 */
#include "platform/workbook/XmlTools.h"

#include "platform/workbook/WorkbookError.h"

#include <libxml/parser.h>
#include <libxml/xmlsave.h>

namespace taven::xml {

Doc parse(const QByteArray& data, const QString& partName)
{
    // XML_PARSE_NONET keeps the parser from fetching external resources, XML_PARSE_HUGE lifts
    // libxml2's size limits for large parts, and the two quiet flags stop printed diagnostics, so
    // a failure shows only as a null result.
    xmlDoc* d = xmlReadMemory(data.constData(), int(data.size()), nullptr, nullptr,
                              XML_PARSE_NONET | XML_PARSE_HUGE | XML_PARSE_NOWARNING | XML_PARSE_NOERROR);
    // A document without a root element counts as damaged too; it is freed before the throw
    // because no Doc owns it yet.
    if (!d || !xmlDocGetRootElement(d)) {
        if (d)
            xmlFreeDoc(d);
        throw WorkbookError(QStringLiteral("Повреждена часть книги Excel: %1").arg(partName));
    }
    return Doc(d);
}

QByteArray dump(xmlDoc* doc)
{
    xmlChar* mem = nullptr;
    int size = 0;
    // The buffer is allocated by libxml2, so it is released with xmlFree once copied into the
    // QByteArray.
    xmlDocDumpMemoryEnc(doc, &mem, &size, "UTF-8");
    QByteArray out(reinterpret_cast<const char*>(mem), size);
    xmlFree(mem);
    return out;
}

QByteArray dumpNode(xmlDoc* doc, xmlNode* node)
{
    xmlBuffer* buf = xmlBufferCreate();
    // Level 0 and format 0 write the node as it stands, with no indentation added.
    xmlNodeDump(buf, doc, node, 0, 0);
    QByteArray out(reinterpret_cast<const char*>(xmlBufferContent(buf)), xmlBufferLength(buf));
    xmlBufferFree(buf);
    return out;
}

bool isElement(const xmlNode* n, const char* localName)
{
    return n && n->type == XML_ELEMENT_NODE && xmlStrcmp(n->name, BAD_CAST localName) == 0;
}

xmlNode* firstChild(xmlNode* parent, const char* localName)
{
    if (!parent)
        return nullptr;
    for (xmlNode* c = parent->children; c; c = c->next)
        if (isElement(c, localName))
            return c;
    return nullptr;
}

QByteArray attr(const xmlNode* n, const char* name)
{
    // Only attributes without a namespace match, so a prefixed attribute with the same local name,
    // such as r:id, is skipped; relAttr reads those.
    for (xmlAttr* a = n->properties; a; a = a->next) {
        if (a->ns == nullptr && xmlStrcmp(a->name, BAD_CAST name) == 0) {
            // Entity and character references in the value are resolved, and an attribute with no
            // value text yields an empty array.
            xmlChar* v = xmlNodeListGetString(n->doc, a->children, 1);
            QByteArray out(v ? reinterpret_cast<const char*>(v) : "");
            xmlFree(v);
            return out;
        }
    }
    // A missing attribute also returns an empty array; hasAttr tells the two cases apart.
    return {};
}

bool hasAttr(const xmlNode* n, const char* name)
{
    for (xmlAttr* a = n->properties; a; a = a->next)
        if (a->ns == nullptr && xmlStrcmp(a->name, BAD_CAST name) == 0)
            return true;
    return false;
}

QString attrText(const xmlNode* n, const char* name)
{
    return QString::fromUtf8(attr(n, name));
}

QByteArray relAttr(const xmlNode* n, const char* name)
{
    // Matched by the relationships namespace URI, whatever prefix the part uses for it.
    xmlChar* v = xmlGetNsProp(n, BAD_CAST name, BAD_CAST kRelNs);
    QByteArray out(v ? reinterpret_cast<const char*>(v) : "");
    xmlFree(v);
    return out;
}

void setAttr(xmlNode* n, const char* name, const QByteArray& value)
{
    // Replaces an attribute of this name or adds a new one.
    xmlSetProp(n, BAD_CAST name, BAD_CAST value.constData());
}

void removeAttr(xmlNode* n, const char* name)
{
    xmlUnsetProp(n, BAD_CAST name);
}

QString text(const xmlNode* n)
{
    xmlChar* v = xmlNodeGetContent(n);
    QString out = QString::fromUtf8(v ? reinterpret_cast<const char*>(v) : "");
    xmlFree(v);
    return out;
}

void setText(xmlNode* n, const QString& text)
{
    // Passing null removes all existing children; the text is then added with its byte length and
    // is escaped when the document is written.
    xmlNodeSetContent(n, nullptr);
    const QByteArray utf8 = text.toUtf8();
    xmlNodeAddContentLen(n, BAD_CAST utf8.constData(), int(utf8.size()));
}

namespace {
// Walks the node, its following siblings and their subtrees, and points each element or attribute
// that uses a declaration from defs at the declaration with the same URI found from scope;
// afterwards nothing refers to defs, so they can be freed.
void repointNs(xmlNode* n, xmlNs* defs, xmlDoc* doc, xmlNode* scope)
{
    for (; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE)
            continue;
        for (xmlNs* d = defs; d; d = d->next) {
            if (n->ns == d)
                n->ns = xmlSearchNsByHref(doc, scope, d->href);
            for (xmlAttr* a = n->properties; a; a = a->next)
                if (a->ns == d)
                    a->ns = xmlSearchNsByHref(doc, scope, d->href);
        }
        repointNs(n->children, defs, doc, scope);
    }
}
} // namespace

xmlNode* copyNode(xmlDoc* doc, xmlNode* node)
{
    xmlNode* c = xmlDocCopyNode(node, doc, 1);
    // The copy may get declarations for namespaces the original only inherited from its ancestors;
    // when the original declares none itself, these are dropped so the copy, placed beside the
    // original, resolves through the same ancestors.
    if (c && c->nsDef && !node->nsDef) {
        xmlNs* defs = c->nsDef;
        c->nsDef = nullptr;
        xmlNode* next = c->next;
        // The next link is cut for the walk because repointNs also follows siblings; it is
        // restored afterwards.
        c->next = nullptr;
        // The search starts at the original node, whose ancestors hold the declarations the copy
        // should share.
        repointNs(c, defs, doc, node);
        c->next = next;
        xmlFreeNsList(defs);
    }
    return c;
}

void appendEscaped(QByteArray& out, const QByteArray& s, bool attribute)
{
    // Bytes are checked one by one; UTF-8 multi-byte sequences never contain these ASCII bytes. In
    // attributes, quotes, line feeds and tabs are escaped too, so the value does not end early and
    // its whitespace is not normalised: a"b plus a line feed becomes a&quot;b&#10;.
    for (char c : s) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            if (attribute)
                out += "&quot;";
            else
                out += c;
            break;
        case '\n':
            if (attribute)
                out += "&#10;";
            else
                out += c;
            break;
        case '\t':
            if (attribute)
                out += "&#9;";
            else
                out += c;
            break;
        default:
            out += c;
        }
    }
}

void appendEscaped(QByteArray& out, const QString& text, bool attribute)
{
    appendEscaped(out, text.toUtf8(), attribute);
}

namespace {
bool isHex(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}
bool escapeAt(const QString& s, qsizetype i)
{
    // Matches "_x", four hex digits and "_" starting at i; the first test keeps s[i + 6] in range.
    return i + 6 < s.size() && s[i] == u'_' && s[i + 1] == u'x' && isHex(s[i + 2]) && isHex(s[i + 3])
        && isHex(s[i + 4]) && isHex(s[i + 5]) && s[i + 6] == u'_';
}
} // namespace

QString encodeXString(const QString& text)
{
    bool needed = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // First pass only looks, so text needing no escapes is returned as it is.
        if ((c < 0x20 && c != u'\t' && c != u'\n') || c == 0xFFFE || c == 0xFFFF || escapeAt(text, i)) {
            needed = true;
            break;
        }
    }
    if (!needed)
        return text;
    QString out;
    out.reserve(text.size() + 16);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // toUpper makes the digits and the x upper case, and replace lowers the x again: a
        // character 0x01 becomes "_x0001_". A literal "_x0041_" has its underscore written as
        // "_x005F_", so it reads back unchanged.
        if ((c < 0x20 && c != u'\t' && c != u'\n') || c == 0xFFFE || c == 0xFFFF || escapeAt(text, i))
            out += QStringLiteral("_x%1_").arg(unsigned(c), 4, 16, QLatin1Char('0')).toUpper().replace(u'X', u'x');
        else
            out += text[i];
    }
    return out;
}

QString decodeXString(const QString& text)
{
    if (!text.contains(QLatin1String("_x")))
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (escapeAt(text, i)) {
            // Four hex digits give one UTF-16 unit, and i skips past the escape's closing
            // underscore: "_x005F_x0041_" decodes to "_x0041_", because after the first escape the
            // rest is copied as it is.
            out += QChar(char16_t(text.mid(i + 2, 4).toUShort(nullptr, 16)));
            i += 6;
        } else {
            out += text[i];
        }
    }
    return out;
}

} // namespace taven::xml
