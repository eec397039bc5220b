#pragma once
// Small helpers over libxml2 for the parts of a workbook package.

#include <QByteArray>
#include <QString>

#include <libxml/tree.h>

#include <memory>

namespace taven::xml {

struct DocDeleter {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
using Doc = std::unique_ptr<xmlDoc, DocDeleter>;

// Parses one part; throws WorkbookError naming the part when it is not XML.
Doc parse(const QByteArray& data, const QString& partName);
QByteArray dump(xmlDoc* doc);
QByteArray dumpNode(xmlDoc* doc, xmlNode* node);

bool isElement(const xmlNode* n, const char* localName);
xmlNode* firstChild(xmlNode* parent, const char* localName);
QByteArray attr(const xmlNode* n, const char* name);
bool hasAttr(const xmlNode* n, const char* name);
QString attrText(const xmlNode* n, const char* name);
// Attribute in the relationships namespace (r:id).
QByteArray relAttr(const xmlNode* n, const char* name);
void setAttr(xmlNode* n, const char* name, const QByteArray& value);
void removeAttr(xmlNode* n, const char* name);
QString text(const xmlNode* n);
void setText(xmlNode* n, const QString& text);
// Deep copy of a node for the same document, to be placed beside the
// original: takes no namespace declarations of its own.
xmlNode* copyNode(xmlDoc* doc, xmlNode* node);

// Appends text escaped for element content or, with quotes, attribute values.
void appendEscaped(QByteArray& out, const QString& text, bool attribute = false);
void appendEscaped(QByteArray& out, const QByteArray& utf8, bool attribute = false);

// Spreadsheet strings carry characters that XML cannot hold (control
// characters, a carriage return that parsers would turn into a line feed) as
// "_xHHHH_"; a literal "_xHHHH_" in the text has its underscore escaped.
QString encodeXString(const QString& text);
QString decodeXString(const QString& text);

inline constexpr const char* kRelNs =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

} // namespace taven::xml
