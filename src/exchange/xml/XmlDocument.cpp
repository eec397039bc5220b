// The document layer of the registry XML: a libxml2 tree, our own serializer
// for the saved bytes, the element modes and the log.

#include "exchange/xml/XmlParser.h"

#include "exchange/xml/XmlLogMemo.h"
#include "platform/CodePage.h"
#include "platform/UserDialogs.h"

#include <QFile>
#include <QSaveFile>
#include <QTime>

#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <stdexcept>

namespace taven {

namespace {

const char kDeclaration[] = "<?xml version=\"1.0\"  encoding=\"windows-1251\"?>";
const QString kLineBreak = QStringLiteral("\r\n");

QString fromXml(const xmlChar* text)
{
    return text ? QString::fromUtf8(reinterpret_cast<const char*>(text)) : QString();
}

QString qualifiedName(const xmlNode* node)
{
    QString name = fromXml(node->name);
    if (node->ns && node->ns->prefix)
        name = fromXml(node->ns->prefix) + QLatin1Char(':') + name;
    return name;
}

QString contentOf(const xmlNode* node)
{
    xmlChar* content = xmlNodeGetContent(node);
    QString text = fromXml(content);
    xmlFree(content);
    return text;
}

bool isBlank(QChar c)
{
    return c.unicode() <= 0x20;
}

// Every line break of a value leaves the file as CR LF, as every other line.
void appendLineBreaks(QString& out, const QString& text, qsizetype& i)
{
    if (text[i] == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
        ++i;
    out += kLineBreak;
}

bool needsEscape(const QString& text)
{
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&': case '<': case '>': case '"': case '\'': case '\r': case '\n': return true;
        default: break;
        }
    }
    return false;
}

void appendEscapedText(QString& out, const QString& text)
{
    // Most values hold nothing to escape: one append rather than one a character.
    if (!needsEscape(text)) {
        out += text;
        return;
    }
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        case '\'': out += QLatin1String("&apos;"); break;
        case '\r':
        case '\n': appendLineBreaks(out, text, i); break;
        default: out += c;
        }
    }
}

void appendEscapedAttribute(QString& out, const QString& text)
{
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        case '\t': out += QLatin1String("&#9;"); break;
        case '\n': out += QLatin1String("&#10;"); break;
        case '\r': out += QLatin1String("&#13;"); break;
        default: out += c;
        }
    }
}

// A value with every character XML 1.0 does not allow (C0 controls other
// than tab, line feed and carriage return; U+FFFE, U+FFFF; a surrogate half
// without its pair) replaced by a blank: a control character pasted from a
// word processor must not make the whole file unreadable.
QString xmlCharactersOnly(const QString& text, bool* replaced)
{
    QString out = text;
    *replaced = false;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const char16_t c = out[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < out.size() && out[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        const bool allowed = c == 0x9 || c == 0xA || c == 0xD
                             || (c >= 0x20 && c != 0xFFFE && c != 0xFFFF && !QChar::isSurrogate(c));
        if (!allowed) {
            out[i] = QLatin1Char(' ');
            *replaced = true;
        }
    }
    return out;
}

// A line break and the next line's indentation (a tab a level), without a temporary.
void newLine(QString& out, int depth)
{
    out += kLineBreak;
    for (int i = 0; i < depth; ++i)
        out += QLatin1Char('\t');
}

bool isElement(const xmlNode* node)
{
    return node && node->type == XML_ELEMENT_NODE;
}

// libxml2's UTF-8 appended without a QString of its own where it is ASCII,
// as the names and most values of a registry file are.
void appendUtf8(QString& out, const xmlChar* text)
{
    if (!text)
        return;
    const char* bytes = reinterpret_cast<const char*>(text);
    qsizetype size = 0;
    bool ascii = true;
    for (; bytes[size]; ++size)
        ascii = ascii && static_cast<unsigned char>(bytes[size]) < 0x80;
    if (ascii)
        out += QLatin1String(bytes, size);
    else
        out += QString::fromUtf8(bytes, size);
}

void appendQualifiedName(QString& out, const xmlNode* node)
{
    if (node->ns && node->ns->prefix) {
        appendUtf8(out, node->ns->prefix);
        out += QLatin1Char(':');
    }
    appendUtf8(out, node->name);
}

// A text node's value, escaped; the common value with nothing to escape
// goes in as it stands.
void appendTextContent(QString& out, const xmlChar* text)
{
    if (!text)
        return;
    for (const xmlChar* c = text; *c; ++c) {
        switch (*c) {
        case '&': case '<': case '>': case '"': case '\'': case '\r': case '\n':
            appendEscapedText(out, fromXml(text));
            return;
        default: break;
        }
    }
    appendUtf8(out, text);
}

// An element that holds elements puts each on its own line, one tab deeper,
// and its closing tag on a line of its own; text stays inline.
void appendElement(QString& out, const xmlNode* element, int depth)
{
    out += QLatin1Char('<');
    appendQualifiedName(out, element);
    for (const xmlNs* ns = element->nsDef; ns; ns = ns->next) {
        out += ns->prefix ? QStringLiteral(" xmlns:") + fromXml(ns->prefix) : QStringLiteral(" xmlns");
        out += QLatin1String("=\"");
        appendEscapedAttribute(out, fromXml(ns->href));
        out += QLatin1Char('"');
    }
    for (const xmlAttr* attr = element->properties; attr; attr = attr->next) {
        QString attrName = fromXml(attr->name);
        if (attr->ns && attr->ns->prefix)
            attrName = fromXml(attr->ns->prefix) + QLatin1Char(':') + attrName;
        out += QLatin1Char(' ') + attrName + QLatin1String("=\"");
        appendEscapedAttribute(out, contentOf(reinterpret_cast<const xmlNode*>(attr)));
        out += QLatin1Char('"');
    }
    if (!element->children) {
        out += QLatin1String("/>");
        return;
    }
    out += QLatin1Char('>');
    const int inner = depth + 1;
    if (isElement(element->children))
        newLine(out, inner);
    for (const xmlNode* child = element->children; child; child = child->next) {
        switch (child->type) {
        case XML_ELEMENT_NODE: appendElement(out, child, inner); break;
        case XML_TEXT_NODE:
        case XML_CDATA_SECTION_NODE: appendTextContent(out, child->content); break;
        case XML_COMMENT_NODE:
            out += QLatin1String("<!--") + fromXml(child->content) + QLatin1String("-->");
            break;
        case XML_ENTITY_REF_NODE: out += QLatin1Char('&') + fromXml(child->name) + QLatin1Char(';'); break;
        default: break;
        }
        if (isElement(child) && isElement(child->next))
            newLine(out, inner);
    }
    if (isElement(element->last))
        newLine(out, depth);
    out += QLatin1String("</");
    appendQualifiedName(out, element);
    out += QLatin1Char('>');
}

// The first error of a parse, as libxml2 reports it.
struct ParseFailure {
    bool seen = false;
    bool refused = false;  // stopped by us, not by a syntax error
    int code = 0;
    QString file;
    QString reason;
    int line = 0;
    int column = 0;
};

void recordParseError(void* context, xmlErrorPtr error)
{
    auto* failure = static_cast<ParseFailure*>(context);
    if (failure->seen || !error || error->level < XML_ERR_ERROR)
        return;
    failure->seen = true;
    failure->code = error->code;
    failure->file = QString::fromUtf8(error->file ? error->file : "");
    failure->reason = QString::fromUtf8(error->message ? error->message : "").trimmed();
    failure->line = error->line;
    failure->column = error->int2;
}

// A document type declaration may declare entities that expand without
// limit: registry files never carry one, so the parse stops at it, before
// anything of it is read.
void refuseDocumentType(void* context, const xmlChar*, const xmlChar*, const xmlChar*)
{
    auto* parser = static_cast<xmlParserCtxtPtr>(context);
    auto* failure = static_cast<ParseFailure*>(parser->_private);
    if (!failure->seen) {
        failure->seen = true;
        failure->refused = true;
        failure->code = XML_ERR_USER_STOP;
        failure->reason = QStringLiteral("документ с объявлением DOCTYPE (DTD) не принимается");
        failure->line = xmlSAX2GetLineNumber(context);
        failure->column = xmlSAX2GetColumnNumber(context);
    }
    xmlStopParser(parser);
}

// Why a file did not load, for the user; the log keeps the parser's own words.
QString loadFailureText(const ParseFailure& f)
{
    if (f.refused)
        return f.reason;
    if (!f.seen || (f.code >= XML_IO_UNKNOWN && f.code < XML_IO_UNKNOWN + 100))
        return QStringLiteral("файл не открывается");
    switch (f.code) {
    case XML_ERR_DOCUMENT_EMPTY:
        return QStringLiteral("файл пуст");
    case XML_ERR_UNDECLARED_ENTITY:
    case XML_WAR_UNDECLARED_ENTITY:
    case XML_ERR_UNPARSED_ENTITY:
    case XML_ERR_ENTITY_IS_EXTERNAL:
        return QStringLiteral("строка %1: ссылка на сущность, которой нет в файле (внешние сущности не принимаются)")
            .arg(f.line);
    case XML_ERR_TAG_NOT_FINISHED:
    case XML_ERR_LTSLASH_REQUIRED:
    case XML_ERR_DOCUMENT_END:
        if (f.reason.startsWith(QLatin1String("Premature end")) || f.reason.contains(QLatin1String("not found")))
            return QStringLiteral("файл обрывается на строке %1: документ не дописан до конца").arg(f.line);
        break;
    default:
        break;
    }
    return QStringLiteral("ошибка разметки XML в строке %1, позиция %2: %3").arg(f.line).arg(f.column).arg(f.reason);
}

QString sourceLine(const QString& path, int line)
{
    QFile file(path);
    if (line < 1 || !file.open(QIODevice::ReadOnly))
        return {};
    const QList<QByteArray> lines = file.readAll().split('\n');
    if (line > lines.size())
        return {};
    QByteArray text = lines[line - 1];
    if (text.endsWith('\r'))
        text.chop(1);
    return decodeText(text, CodePage::Windows1251);
}

} // namespace

QString PadLeftText(const QString& text, const QString& pad, int minLength)
{
    auto trimmedLength = [](const QString& s) {
        qsizetype begin = 0;
        qsizetype end = s.size();
        while (begin < end && isBlank(s[begin]))
            ++begin;
        while (end > begin && isBlank(s[end - 1]))
            --end;
        return end - begin;
    };
    // A pad that trims to nothing would never lengthen the trimmed text.
    if (trimmedLength(pad) == 0)
        return text;
    QString result = text;
    while (trimmedLength(result) < minLength)
        result.prepend(pad);
    return result;
}

QString DataFileLetter(int fileType)
{
    switch (fileType) {
    case XmlFileTypeH: return QStringLiteral("H");
    case XmlFileTypeT: return QStringLiteral("T");
    case XmlFileTypeDx: return QStringLiteral("Dx");
    case XmlFileTypeC: return QStringLiteral("C");
    default: return QStringLiteral("Undefind");
    }
}

QString PersonsFileLetter(int fileType)
{
    switch (fileType) {
    case XmlFileTypeH: return QStringLiteral("L");
    case XmlFileTypeT: return QStringLiteral("LT");
    case XmlFileTypeDx: return QStringLiteral("Lx");
    case XmlFileTypeC: return QStringLiteral("LC");
    default: return QStringLiteral("Undefind");
    }
}

QString RegistryFileName(const QString& letter, const QString& regionCode, const QString& lpu,
                         const QString& insurer, const QString& periodYyMm,
                         const QString& packageNumber)
{
    const QString insurerCode = insurer == QLatin1String("2") ? QStringLiteral("9") : insurer;
    return letter + QLatin1Char('M') + regionCode + QLatin1Char('0') + lpu + QLatin1Char('S')
           + regionCode + QLatin1String("00") + insurerCode + QLatin1Char('_') + periodYyMm
           + packageNumber;
}

TXML_PARSER::TXML_PARSER(UserDialogs* dialogs) : m_dialogs(dialogs) {}

TXML_PARSER::~TXML_PARSER()
{
    CloseDocument();
}

void TXML_PARSER::SetLogMemo(XmlLogMemo* memo)
{
    m_logMemo = memo;
    Log(QStringLiteral(" CONST_TavenXMLVersion ") + QLatin1String(CONST_TavenXMLVersion));
}

void TXML_PARSER::Log(const QString& message)
{
    if (m_logMemo)
        m_logMemo->Add(QTime::currentTime().toString(QStringLiteral("hh:mm:ss")) + QLatin1String(" >>> ")
                       + message);
}

bool TXML_PARSER::NewDocument(const QString& rootName)
{
    if (m_document) {
        if (m_dialogs)
            m_dialogs->message(
                QStringLiteral("Открыт другой документ! Завершите работу с предыдущем докуменом!"));
        return false;
    }
    m_document = xmlNewDoc(BAD_CAST "1.0");
    if (!m_document)
        return false;
    const QByteArray name = rootName.toUtf8();
    xmlNode* root = xmlNewDocNode(m_document, nullptr, BAD_CAST name.constData(), nullptr);
    if (!root) {
        CloseDocument();
        return false;
    }
    xmlDocSetRootElement(m_document, root);
    return true;
}

XmlNode TXML_PARSER::GetRoot() const
{
    return m_document ? xmlDocGetRootElement(m_document) : nullptr;
}

XmlNode TXML_PARSER::AddElement(XmlNode parent, const QString& name)
{
    if (!m_document)
        throw std::runtime_error("no XML document is open");
    const QByteArray utf8 = name.toUtf8();
    xmlNode* node = xmlNewDocNode(m_document, nullptr, BAD_CAST utf8.constData(), nullptr);
    if (!node)
        throw std::runtime_error("cannot create an XML element");
    if (!parent) {
        m_unattached.append(node);
    } else if (!xmlAddChild(parent, node)) {
        xmlFreeNode(node);
        throw std::runtime_error("cannot append an XML element");
    }
    return node;
}

void TXML_PARSER::LogValue(XmlNode parent, const QString& name, const QString& what, bool namingCase)
{
    QString line = QStringLiteral("[o] ") + (parent ? qualifiedName(parent) : QString()) + QStringLiteral(" [")
                   + name + QStringLiteral("] ") + what;
    if (namingCase && !m_writtenCase.isEmpty())
        line += QStringLiteral("; случай ") + m_writtenCase;
    Log(line);
}

void TXML_PARSER::LogMissingValue(XmlNode parent, const QString& name, bool namingCase)
{
    // The values so far show quotes and apostrophes as ~quot; and ~apos;.
    QString values;
    if (parent) {
        values = contentOf(parent);
        values.replace(QLatin1Char('"'), QLatin1String("~quot;"));
        values.replace(QLatin1Char('\''), QLatin1String("~apos;"));
    }
    LogValue(parent, name, QStringLiteral("is null!         values=[") + values + QLatin1Char(']'), namingCase);
}

XmlNode TXML_PARSER::AddTextElement(XmlNode parent, const QString& name, const QString& rawValue, int mode)
{
    if ((mode == XmlModeConditional || mode == XmlModeOptional) && rawValue.isEmpty())
        return nullptr;
    bool replaced = false;
    const QString value = xmlCharactersOnly(rawValue, &replaced);
    if (replaced)
        LogValue(parent, name, QStringLiteral("символ, недопустимый в XML, заменён пробелом"));
    XmlNode node = AddElement(parent, name);
    if (!value.isEmpty()) {
        const QByteArray utf8 = value.toUtf8();
        // Raw text: the serializer escapes it.
        xmlNodeAddContentLen(node, BAD_CAST utf8.constData(), int(utf8.size()));
    }
    if (mode == XmlModeMandatory && value.isEmpty())
        LogMissingValue(parent, name, /*namingCase=*/false);
    return node;
}

bool TXML_PARSER::SaveDocument(const QString& path)
{
    const xmlNode* root = GetRoot();
    if (!root)
        return false;
    QString text = QLatin1String(kDeclaration) + kLineBreak;
    appendElement(text, root, 0);
    text += kLineBreak;
    QByteArray bytes;
    try {
        bytes = encodeText(text, CodePage::Windows1251);
    } catch (const CodePageError& e) {
        Log(QString::fromUtf8(e.what()));
        return false;
    }
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

bool TXML_PARSER::LoadDocument(const QString& path)
{
    CloseDocument();
    ParseFailure failure;
    xmlParserCtxtPtr context = xmlNewParserCtxt();
    xmlDocPtr document = nullptr;
    bool parsed = false;
    if (context) {
        context->_private = &failure;
        context->sax->internalSubset = refuseDocumentType;
        void* previousContext = xmlStructuredErrorContext;
        xmlStructuredErrorFunc previousHandler = xmlStructuredError;
        xmlSetStructuredErrorFunc(&failure, recordParseError);
        const QByteArray file = QFile::encodeName(path);
        document = xmlCtxtReadFile(context, file.constData(), nullptr, XML_PARSE_NOBLANKS | XML_PARSE_NONET);
        parsed = document && context->wellFormed && context->nsWellFormed && !failure.refused;
        xmlSetStructuredErrorFunc(previousContext, previousHandler);
        xmlFreeParserCtxt(context);
    }
    if (parsed) {
        m_document = document;
        m_lastError.clear();
        return true;
    }
    m_lastError = loadFailureText(failure);
    if (document)
        xmlFreeDoc(document);
    // The document stays open, with no content.
    m_document = xmlNewDoc(BAD_CAST "1.0");
    Log(QStringLiteral("file    : ") + (failure.file.isEmpty() ? path : failure.file));
    Log(QStringLiteral("code : ") + QString::number(failure.code));
    Log(QStringLiteral("error : ") + failure.reason);
    Log(QStringLiteral("text   : ") + sourceLine(path, failure.line));
    Log(QStringLiteral("string : ") + QString::number(failure.line));
    Log(QStringLiteral("position: ") + QString::number(failure.column));
    return false;
}

bool TXML_PARSER::CloseDocument()
{
    for (XmlNode node : std::as_const(m_unattached))
        if (!node->parent)
            xmlFreeNode(node);
    m_unattached.clear();
    if (m_document) {
        xmlFreeDoc(m_document);
        m_document = nullptr;
    }
    return true;
}

int TXML_PARSER::FileTypeFromLetter(const QString& letter)
{
    if (letter == QLatin1String("H"))
        return XmlFileTypeH;
    if (letter == QLatin1String("T"))
        return XmlFileTypeT;
    if (letter == QLatin1String("Dx"))
        return XmlFileTypeDx;
    if (letter == QLatin1String("C"))
        return XmlFileTypeC;
    return XmlFileTypeNone;
}

Struct_XML_PACIENT TXML_PARSER::MergePacient(const Struct_XML_PACIENT& dataPart,
                                             const Struct_XML_PACIENT& personPart)
{
    Struct_XML_PACIENT result = personPart;
    result.ID_PAC = dataPart.ID_PAC;
    result.VPOLIS = dataPart.VPOLIS;
    result.SPOLIS = dataPart.SPOLIS;
    result.NPOLIS = dataPart.NPOLIS;
    result.ST_OKATO = dataPart.ST_OKATO;
    result.SMO = dataPart.SMO;
    result.SMO_OGRN = dataPart.SMO_OGRN;
    result.SMO_OK = dataPart.SMO_OK;
    result.SMO_NAM = dataPart.SMO_NAM;
    result.INV = dataPart.INV;
    result.MSE = dataPart.MSE;
    result.NOVOR = dataPart.NOVOR;
    result.VNOV_D = dataPart.VNOV_D;
    result.SOCIUM = dataPart.SOCIUM;
    for (int i = 0; i < DostSlotCount; ++i) {
        result.DOST[i] = personPart.DOST[i].left(DostSlotLength);
        result.DOST_P[i] = personPart.DOST_P[i].left(DostSlotLength);
    }
    return result;
}

} // namespace taven
