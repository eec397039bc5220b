/*
 * Writes XML straight into a caller's byte buffer, one call per tag, text or comment, with no tree
 * kept. The constructor puts the declaration first. Calls to start, attribute, characters, markup
 * and end must then nest as the document does, and finish adds the last line break. A stack of
 * open elements records, for each one, whether its start tag is closed by '>' and whether its
 * latest content was an element, and that decides where line breaks and tabs go. All text passes
 * through the windows-1251 encoder, and only the first character it cannot hold is kept as the
 * error.
 */
#include "exchange/xml/XmlMarkup.h"

#include "platform/CodePage.h"

namespace taven {

namespace {

const QString kLineBreak = QStringLiteral("\r\n");
constexpr CodePage kCodePage = CodePage::Windows1251;
const char kDeclaration[] = "<?xml version=\"1.0\"  encoding=\"windows-1251\"?>\r\n";

// Every line break of a value leaves the file as CR LF, as every other line.
void appendLineBreaks(QString& out, const QString& text, qsizetype& i)
{
    // A CR followed directly by LF is one break, so i moves past the LF. A lone CR or a lone LF
    // also becomes CR LF, so "a\r\nb\nc" comes out as "a\r\nb\r\nc".
    if (text[i] == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
        ++i;
    out += kLineBreak;
}

// Lets characters() skip building an escaped copy when the text holds none of the characters that
// appendEscapedText changes.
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

// Tab, LF and CR go out as character references so that a reader's attribute-value normalisation
// does not turn them into blanks. '>' and the apostrophe stay as they are, because the value sits
// in double quotes.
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

// A line break and the next line's indentation (a tab a level).
void newLine(QByteArray& out, std::size_t depth)
{
    out += "\r\n";
    out.append(qsizetype(depth), '\t');
}

} // namespace

XmlMarkup::XmlMarkup(QByteArray& out) : m_out(out)
{
    m_out += kDeclaration;
}

void XmlMarkup::put(QStringView text)
{
    // A non-negative result is the index in text of the character that failed. windows-1251 writes
    // one byte per character, so the buffer size before the call plus that index plus one gives a
    // one-based position in the file. Only the first failure is recorded.
    const qsizetype at = m_out.size();
    const qsizetype failed = appendEncoded(m_out, text, kCodePage);
    if (failed >= 0 && m_error.isEmpty())
        m_error = unencodableCharacterText(text[failed], at + failed + 1, kCodePage);
}

void XmlMarkup::fill(bool element)
{
    // Precondition: an element is open. For example, start A, start B, end, end writes <A>, CR LF
    // and one tab, <B/>, CR LF, </A>. Text between elements sets lastElement to false, so an
    // element that follows text stays on the same line.
    Open& parent = m_open.back();
    const bool first = !parent.filled;
    if (first) {
        m_out += '>';
        parent.filled = true;
    }
    if (element && (first || parent.lastElement))
        newLine(m_out, m_open.size());
    parent.lastElement = element;
}

void XmlMarkup::openTag()
{
    if (!m_open.empty())
        fill(true);
    m_out += '<';
}

void XmlMarkup::start(QLatin1StringView name)
{
    openTag();
    m_out += QByteArrayView(name.data(), name.size());
    // The writers' names are literals: no copy of them is kept.
    m_open.push_back({QByteArray::fromRawData(name.data(), name.size())});
}

void XmlMarkup::start(const QString& name)
{
    openTag();
    // The encoded bytes of the name are kept so that end() repeats them exactly in the closing
    // tag.
    const qsizetype at = m_out.size();
    put(name);
    m_open.push_back({m_out.mid(at)});
}

void XmlMarkup::attribute(const QString& name, const QString& value)
{
    // This is written out without fill(), so it lands inside the start tag only while '>' has not
    // been written yet. The attribute name itself is not escaped.
    QString text = QStringLiteral(" ") + name + QStringLiteral("=\"");
    appendEscapedAttribute(text, value);
    text += QLatin1Char('"');
    put(text);
}

void XmlMarkup::characters(const QString& text)
{
    fill(false);
    if (!needsEscape(text)) {
        put(text);
        return;
    }
    QString escaped;
    appendEscapedText(escaped, text);
    put(escaped);
}

void XmlMarkup::markup(const QString& raw)
{
    fill(false);
    put(raw);
}

void XmlMarkup::end()
{
    // The element comes off the stack first, so the stack size then equals its own depth, and that
    // sets the indentation of its closing tag.
    const Open element = std::move(m_open.back());
    m_open.pop_back();
    if (!element.filled) {
        m_out += "/>";
        return;
    }
    if (element.lastElement)
        newLine(m_out, m_open.size());
    m_out += "</";
    m_out += element.name;
    m_out += '>';
}

void XmlMarkup::finish()
{
    m_out += "\r\n";
}

QString XmlMarkup::name() const
{
    // The stored encoded name is decoded back with the same code page.
    return m_open.empty() ? QString() : decodeText(m_open.back().name, kCodePage);
}

} // namespace taven
