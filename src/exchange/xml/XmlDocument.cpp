// The document layer of the registry XML: a libxml2 tree, our own serializer
// for the saved bytes, the element modes and the log.

#include "exchange/xml/XmlParser.h"

#include "exchange/xml/XmlLogMemo.h"
#include "exchange/xml/XmlMarkup.h"
#include "platform/CodePage.h"
#include "platform/FileWrite.h"
#include "platform/UserDialogs.h"

#include <QFile>

#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <algorithm>
#include <stdexcept>

namespace taven {

namespace {


// A null pointer, which libxml2 uses for an absent name, prefix or content, gives a null QString.
QString fromXml(const xmlChar* text)
{
    return text ? QString::fromUtf8(reinterpret_cast<const char*>(text)) : QString();
}

// A prefixed namespace gives "prefix:name". A default namespace or none gives the bare name.
QString qualifiedName(const xmlNode* node)
{
    QString name = fromXml(node->name);
    if (node->ns && node->ns->prefix)
        name = fromXml(node->ns->prefix) + QLatin1Char(':') + name;
    return name;
}

QString contentOf(const xmlNode* node)
{
    // xmlNodeGetContent returns a copy the caller must free. For an element it joins the text of
    // all its descendants, and for an attribute node it gives the value.
    xmlChar* content = xmlNodeGetContent(node);
    QString text = fromXml(content);
    xmlFree(content);
    return text;
}

bool isBlank(QChar c)
{
    // Every code point up to 0x20 counts, control characters as well as the blank.
    return c.unicode() <= 0x20;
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
        // A valid surrogate pair is stepped over as one unit. A high half at the end, or one not
        // followed by a low half, falls through to the test and becomes a blank. "A\x01B" gives "A
        // B" with *replaced set.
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

// The element and everything in it, through the markup of the exchange form.
void writeElement(XmlMarkup& markup, const xmlNode* element)
{
    // Namespace declarations are written first as xmlns attributes, then the attributes, then the
    // children in document order. CDATA is written as ordinary escaped characters, comments and
    // entity references as raw markup, and any other node kind, such as a processing instruction,
    // is dropped.
    markup.start(qualifiedName(element));
    for (const xmlNs* ns = element->nsDef; ns; ns = ns->next)
        markup.attribute(ns->prefix ? QStringLiteral("xmlns:") + fromXml(ns->prefix) : QStringLiteral("xmlns"),
                         fromXml(ns->href));
    for (const xmlAttr* attr = element->properties; attr; attr = attr->next) {
        QString attrName = fromXml(attr->name);
        if (attr->ns && attr->ns->prefix)
            attrName = fromXml(attr->ns->prefix) + QLatin1Char(':') + attrName;
        // The attribute node is read through the element content call, which gives its value as
        // one text.
        markup.attribute(attrName, contentOf(reinterpret_cast<const xmlNode*>(attr)));
    }
    for (const xmlNode* child = element->children; child; child = child->next) {
        switch (child->type) {
        case XML_ELEMENT_NODE: writeElement(markup, child); break;
        case XML_TEXT_NODE:
        case XML_CDATA_SECTION_NODE: markup.characters(fromXml(child->content)); break;
        case XML_COMMENT_NODE: markup.markup(QLatin1String("<!--") + fromXml(child->content) + QLatin1String("-->")); break;
        case XML_ENTITY_REF_NODE: markup.markup(QLatin1Char('&') + fromXml(child->name) + QLatin1Char(';')); break;
        default: break;
        }
    }
    markup.end();
}

// The first error of a parse, as libxml2 reports it.
struct ParseFailure {
    bool seen = false;
    // Set only by refuseDocumentType. loadFailureText then reports the refusal as it stands.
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
    // Only the first error of level XML_ERR_ERROR or above is kept, so the log shows the cause and
    // not its follow-on errors, and warnings are ignored. Because refuseDocumentType marks the
    // failure as seen, the stop error libxml2 raises afterwards cannot overwrite the refusal. int2
    // carries the column in libxml2's error record.
    failure->column = error->int2;
}

// A document type declaration may declare entities that expand without
// limit: registry files never carry one, so the parse stops at it, before
// anything of it is read.
void refuseDocumentType(void* context, const xmlChar*, const xmlChar*, const xmlChar*)
{
    auto* parser = static_cast<xmlParserCtxtPtr>(context);
    // _private is set to the ParseFailure by LoadDocument before the parse starts.
    auto* failure = static_cast<ParseFailure*>(parser->_private);
    if (!failure->seen) {
        failure->seen = true;
        failure->refused = true;
        failure->code = XML_ERR_USER_STOP;
        failure->reason = QStringLiteral("документ с объявлением DOCTYPE (DTD) не принимается");
        failure->line = xmlSAX2GetLineNumber(context);
        failure->column = xmlSAX2GetColumnNumber(context);
    }
    // The parser is stopped even when an earlier error was already recorded, so nothing of the
    // declaration is read.
    xmlStopParser(parser);
}

// The failing line as the log quotes it. A file without line breaks is one
// line of megabytes: a long line is cut to the stretch around the position.
constexpr qsizetype kQuotedAround = 60;

struct FaultLine {
    QString quoted;
    bool atFileEnd = false;  // the fault is past the file's last character
};

// Reads the file line by line up to the failing line. A line number below 1, a file that won't
// open, or a line past the end gives an empty quote. The bytes are decoded as Windows-1251
// whatever encoding the file declares.
FaultLine faultLine(const QString& path, int line, int column)
{
    QFile file(path);
    if (line < 1 || !file.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes;
    for (int n = 1; n <= line; ++n) {
        if (file.atEnd())
            return {};
        bytes = file.readLine();
    }
    const bool lastLine = file.atEnd();
    while (bytes.endsWith('\n') || bytes.endsWith('\r'))
        bytes.chop(1);
    const QString text = decodeText(bytes, CodePage::Windows1251);
    FaultLine out;
    // The fault counts as past the file's end only on the last line and only when the column lies
    // beyond that line's text.
    out.atFileEnd = lastLine && column > text.size();
    // Lines of up to 120 characters are quoted whole.
    if (text.size() <= 2 * kQuotedAround) {
        out.quoted = text;
        return out;
    }
    // A 500-character line with column 300 gives at 299, from 239 and to 359. The quote is "…",
    // then 120 characters, then "…".
    const qsizetype at = std::clamp<qsizetype>(column - 1, 0, text.size());
    const qsizetype from = std::max<qsizetype>(0, at - kQuotedAround);
    const qsizetype to = std::min<qsizetype>(text.size(), at + kQuotedAround);
    out.quoted = (from > 0 ? QStringLiteral("…") : QString()) + text.mid(from, to - from)
                 + (to < text.size() ? QStringLiteral("…") : QString());
    return out;
}

// Why a file did not load, for the user; the log keeps the parser's own words.
QString loadFailureText(const ParseFailure& f, const FaultLine& at)
{
    // The checks run in order: the DOCTYPE refusal first, then a parse without any error or with
    // an I/O code, then a file cut short. After those come the specific codes, and a generic line
    // with position and the parser's reason comes last.
    if (f.refused)
        return f.reason;
    // libxml2 numbers its I/O errors in a block starting at XML_IO_UNKNOWN. A code in the first
    // hundred of that block is treated as a file that cannot be opened.
    if (!f.seen || (f.code >= XML_IO_UNKNOWN && f.code < XML_IO_UNKNOWN + 100))
        return QStringLiteral("файл не открывается");
    const QString cut = QStringLiteral("файл обрывается на строке %1: документ не дописан до конца").arg(f.line);
    // Whatever the parser expected there, a file that stops inside its
    // markup was not written to its end.
    if (at.atFileEnd && f.code != XML_ERR_DOCUMENT_EMPTY && f.code != XML_ERR_TAG_NAME_MISMATCH)
        return cut;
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
        // Tests libxml2's own English wording of the message to tell a cut-off file from a
        // misplaced tag.
        if (f.reason.startsWith(QLatin1String("Premature end")) || f.reason.contains(QLatin1String("not found")))
            return cut;
        break;
    default:
        break;
    }
    return QStringLiteral("ошибка разметки XML в строке %1, позиция %2: %3").arg(f.line).arg(f.column).arg(f.reason);
}

} // namespace

QString PadLeftText(const QString& text, const QString& pad, int minLength)
{
    // Prepends the whole pad until the text, measured without leading and trailing blanks, reaches
    // minLength. The result can grow past minLength. "7" with pad "0" and length 3 gives "007".
    // "7" with pad " 0" gives " 07" (trimmed length 2) and then " 0 07" (trimmed length 4).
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
    // The letter of a data file for each file type. Any other type gives the text "Undefind".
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
    // The persons-file letter for each file type, with the same "Undefind" for any other type.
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
    // An insurer "2" is written as "9". Region "63", organisation "0001" and insurer "2" give
    // "HM6300001S63009_" after letter "H", followed by the period and the package number.
    const QString insurerCode = insurer == QLatin1String("2") ? QStringLiteral("9") : insurer;
    return letter + QLatin1Char('M') + regionCode + QLatin1Char('0') + lpu + QLatin1Char('S')
           + regionCode + QLatin1String("00") + insurerCode + QLatin1Char('_') + periodYyMm
           + packageNumber;
}

// dialogs may be null. Refusals are then only kept in the last error, without a message to the
// user.
TXML_PARSER::TXML_PARSER(UserDialogs* dialogs) : m_dialogs(dialogs) {}

TXML_PARSER::~TXML_PARSER()
{
    CloseDocument();
}

// The version line goes to the new memo at once. A null memo makes Log write nothing.
void TXML_PARSER::SetLogMemo(XmlLogMemo* memo)
{
    m_logMemo = memo;
    Log(QStringLiteral(" CONST_TavenXMLVersion ") + QLatin1String(CONST_TavenXMLVersion));
}

void TXML_PARSER::Log(const QString& message)
{
    if (m_logMemo)
        m_logMemo->AddMessage(message);
}

// Returns true only when no document is open. Otherwise it tells the user and sets the last error,
// so NewDocument never replaces an open document silently. LoadDocument closes the open document
// instead of calling this.
bool TXML_PARSER::RefuseSecondDocument()
{
    if (!m_document)
        return true;
    if (m_dialogs)
        m_dialogs->message(QStringLiteral("Открыт другой документ! Завершите работу с предыдущем докуменом!"));
    m_lastError = QStringLiteral("открыт другой документ");
    return false;
}

bool TXML_PARSER::NewDocument(const QString& rootName)
{
    if (!RefuseSecondDocument())
        return false;
    m_document = xmlNewDoc(BAD_CAST "1.0");
    if (!m_document)
        return false;
    const QByteArray name = rootName.toUtf8();
    xmlNode* root = xmlNewDocNode(m_document, nullptr, BAD_CAST name.constData(), nullptr);
    // A document whose root can't be created is closed again, so no document is left open without
    // a root.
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

// Throws when no document is open. An element without a parent is remembered as unattached, so the
// caller can attach it later or CloseDocument frees it. Otherwise it becomes the parent's last
// child, and it is freed again when appending fails.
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

void TXML_PARSER::LogValue(const QString& parent, const QString& name, const QString& what,
                           const QString& writtenCase)
{
    // Gives "[o] parent [name] what", with "; случай" and the case added when one is given.
    QString line = QStringLiteral("[o] ") + parent + QStringLiteral(" [") + name + QStringLiteral("] ") + what;
    if (!writtenCase.isEmpty())
        line += QStringLiteral("; случай ") + writtenCase;
    Log(line);
}

void TXML_PARSER::LogMissingValue(const QString& parent, const QString& parentValues, const QString& name,
                                  const QString& writtenCase)
{
    // The values so far show quotes and apostrophes as ~quot; and ~apos;.
    QString values = parentValues;
    values.replace(QLatin1Char('"'), QLatin1String("~quot;"));
    values.replace(QLatin1Char('\''), QLatin1String("~apos;"));
    LogValue(parent, name, QStringLiteral("is null!         values=[") + values + QLatin1Char(']'), writtenCase);
}

// Only the conditional and optional modes drop an empty value, so no element is written. Every
// other mode keeps even an empty element. The empty test looks at the raw text, so a value made
// only of control characters becomes blanks and is written.
std::optional<QString> TXML_PARSER::AdmitValue(const QString& raw, int mode, bool* replaced)
{
    *replaced = false;
    if ((mode == XmlModeConditional || mode == XmlModeOptional) && raw.isEmpty())
        return std::nullopt;
    return xmlCharactersOnly(raw, replaced);
}

void TXML_PARSER::LogReplacedCharacter(const QString& parent, const QString& name, const QString& writtenCase)
{
    LogValue(parent, name, QStringLiteral("символ, недопустимый в XML, заменён пробелом"), writtenCase);
}

// A dropped value returns null and logs nothing. A replaced character is logged under the parent's
// name. A mandatory element with an empty value is still created, then logged as missing together
// with the parent's text so far.
XmlNode TXML_PARSER::AddTextElement(XmlNode parent, const QString& name, const QString& rawValue, int mode)
{
    bool replaced = false;
    const std::optional<QString> value = AdmitValue(rawValue, mode, &replaced);
    if (!value)
        return nullptr;
    const QString parentName = parent ? qualifiedName(parent) : QString();
    if (replaced)
        LogReplacedCharacter(parentName, name, {});
    XmlNode node = AddElement(parent, name);
    if (!value->isEmpty()) {
        const QByteArray utf8 = value->toUtf8();
        // Raw text: the serializer escapes it.
        xmlNodeAddContentLen(node, BAD_CAST utf8.constData(), int(utf8.size()));
    }
    if (mode == XmlModeMandatory && value->isEmpty())
        LogMissingValue(parentName, parent ? contentOf(parent) : QString(), name);
    return node;
}

// Serialises through writeElement and XmlMarkup rather than libxml2's writer. Without a root it
// returns false and leaves the last error as it was.
bool TXML_PARSER::SaveDocument(const QString& path)
{
    const xmlNode* root = GetRoot();
    if (!root)
        return false;
    QByteArray bytes;
    XmlMarkup markup(bytes);
    writeElement(markup, root);
    markup.finish();
    return SaveFile(markup, bytes, path);
}

// A markup error wins over writing: it is logged, and no file is touched. A write error only sets
// the last error, and success clears it.
bool TXML_PARSER::SaveFile(const XmlMarkup& markup, const QByteArray& bytes, const QString& path)
{
    if (!markup.error().isEmpty()) {
        m_lastError = markup.error();
        Log(m_lastError);
        return false;
    }
    if (const int error = replaceFileContent(path, bytes); error != 0) {
        m_lastError = fileWriteErrorText(error);
        return false;
    }
    m_lastError.clear();
    return true;
}

// Any previous document is closed first. The failure recorder replaces the structured error
// handler only for the parse, and the previous handler is restored afterwards. NONET keeps libxml2
// from fetching anything over the network. NOBLANKS drops text that is only whitespace between
// elements.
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
        // These are libxml2's globals for the current handler, saved so that whatever handler was
        // installed before is put back.
        void* previousContext = xmlStructuredErrorContext;
        xmlStructuredErrorFunc previousHandler = xmlStructuredError;
        xmlSetStructuredErrorFunc(&failure, recordParseError);
        const QByteArray file = QFile::encodeName(path);
        document = xmlCtxtReadFile(context, file.constData(), nullptr, XML_PARSE_NOBLANKS | XML_PARSE_NONET);
        // libxml2 can return a tree after errors it recovered from. Only a tree without
        // well-formedness or namespace errors, and not refused, is kept.
        parsed = document && context->wellFormed && context->nsWellFormed && !failure.refused;
        xmlSetStructuredErrorFunc(previousContext, previousHandler);
        xmlFreeParserCtxt(context);
    }
    if (parsed) {
        m_document = document;
        m_lastError.clear();
        return true;
    }
    const FaultLine at = faultLine(path, failure.line, failure.column);
    m_lastError = loadFailureText(failure, at);
    if (document)
        xmlFreeDoc(document);
    // The document stays open, with no content.
    m_document = xmlNewDoc(BAD_CAST "1.0");
    // Six log lines carry the file, the code, the parser's words, the quoted line and the
    // position, while the user gets the shorter text from loadFailureText.
    Log(QStringLiteral("file    : ") + (failure.file.isEmpty() ? path : failure.file));
    Log(QStringLiteral("code : ") + QString::number(failure.code));
    Log(QStringLiteral("error : ") + failure.reason);
    Log(QStringLiteral("text   : ") + at.quoted);
    Log(QStringLiteral("string : ") + QString::number(failure.line));
    Log(QStringLiteral("position: ") + QString::number(failure.column));
    return false;
}

bool TXML_PARSER::CloseDocument()
{
    // An unattached node that was later given a parent goes with the document's tree. Only nodes
    // still loose are freed here.
    for (XmlNode node : std::as_const(m_unattached))
        if (!node->parent)
            xmlFreeNode(node);
    m_unattached.clear();
    if (m_document) {
        xmlFreeDoc(m_document);
        m_document = nullptr;
    }
    // Always succeeds, with or without an open document.
    return true;
}

int TXML_PARSER::FileTypeFromLetter(const QString& letter)
{
    // The reverse of DataFileLetter. It is case-sensitive, the persons letters are not recognised,
    // and any other text gives XmlFileTypeNone.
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
    // The persons part is the base, so the name, birth and document fields come from the persons
    // file. The patient id, policy, insurer, disability, newborn and social fields are taken from
    // the data part.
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
        // Each DOST and DOST_P slot is taken from the persons part and cut to DostSlotLength
        // characters.
        result.DOST[i] = personPart.DOST[i].left(DostSlotLength);
        result.DOST_P[i] = personPart.DOST_P[i].left(DostSlotLength);
    }
    return result;
}

} // namespace taven
