#include "exchange/xml/XmlMarkup.h"

namespace taven {

namespace {

const QString kLineBreak = QStringLiteral("\r\n");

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

// A line break and the next line's indentation (a tab a level), without a temporary.
void newLine(QString& out, std::size_t depth)
{
    out += kLineBreak;
    for (std::size_t i = 0; i < depth; ++i)
        out += QLatin1Char('\t');
}

} // namespace

void XmlMarkup::fill(bool element)
{
    Open& parent = m_open.back();
    const bool first = !parent.filled;
    if (first) {
        m_out += QLatin1Char('>');
        parent.filled = true;
    }
    if (element && (first || parent.lastElement))
        newLine(m_out, m_open.size());
    parent.lastElement = element;
}

void XmlMarkup::start(const QString& name)
{
    if (!m_open.empty())
        fill(true);
    m_out += QLatin1Char('<');
    m_out += name;
    m_open.push_back({name});
}

void XmlMarkup::attribute(const QString& name, const QString& value)
{
    m_out += QLatin1Char(' ');
    m_out += name;
    m_out += QLatin1String("=\"");
    appendEscapedAttribute(m_out, value);
    m_out += QLatin1Char('"');
}

void XmlMarkup::characters(const QString& text)
{
    fill(false);
    appendEscapedText(m_out, text);
}

void XmlMarkup::markup(const QString& raw)
{
    fill(false);
    m_out += raw;
}

void XmlMarkup::end()
{
    const Open element = std::move(m_open.back());
    m_open.pop_back();
    if (!element.filled) {
        m_out += QLatin1String("/>");
        return;
    }
    if (element.lastElement)
        newLine(m_out, m_open.size());
    m_out += QLatin1String("</");
    m_out += element.name;
    m_out += QLatin1Char('>');
}

} // namespace taven
