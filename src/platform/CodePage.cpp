/*
 * Converts text to and from windows-1251 and IBM866 through two lazily built 256-entry tables, one
 * per code page. A byte-to-character array serves decoding, and a character-to-byte hash serves
 * encoding. appendEncoded does the encoding, replacing unmappable characters with "?" and
 * reporting the first one. encodeText turns that report into a CodePageError with a 1-based
 * position. canEncode and encodableText run the same lookup without producing bytes.
 */
#include "platform/CodePage.h"

#include <QHash>
#include <QStringDecoder>
#include <QStringEncoder>
#include <array>
#include <mutex>

namespace taven {
namespace {

// Both code pages are single-byte: a table of 256 characters each, built once
// through Qt's converter, gives exact round trips and a precise error.
struct Table {
    // A byte the decoder gives nothing for holds U+FFFD.
    std::array<char16_t, 256> toUnicode{};
    // When several bytes decode to one character, the lowest byte is kept (see the contains check
    // below).
    QHash<char16_t, unsigned char> fromUnicode;
};

const Table& table(CodePage cp)
{
    static Table tables[2];
    static std::once_flag once[2];
    // Windows1251 uses slot 0 and any other code page slot 1. If the building lambda throws,
    // std::call_once leaves the flag unset and the next call tries again.
    const int i = cp == CodePage::Windows1251 ? 0 : 1;
    std::call_once(once[i], [&] {
        QStringDecoder dec(codePageName(cp));
        if (!dec.isValid())
            throw CodePageError(std::string("code page not available: ") + codePageName(cp));
        for (int b = 0; b < 256; ++b) {
            const char byte = static_cast<char>(b);
            const QString s = dec.decode(QByteArrayView(&byte, 1));
            // The lower half is ASCII in both (ICU's IBM866 would map some
            // control bytes to graphic characters).
            const char16_t ch = b < 0x80 ? char16_t(b) : s.isEmpty() ? char16_t(0xFFFD) : s.at(0).unicode();
            tables[i].toUnicode[b] = ch;
            // U+FFFD is never added, so the replacement character itself is unencodable.
            if (ch != 0xFFFD && !tables[i].fromUnicode.contains(ch))
                tables[i].fromUnicode.insert(ch, static_cast<unsigned char>(b));
        }
    });
    return tables[i];
}

} // namespace

const char* codePageName(CodePage cp)
{
    return cp == CodePage::Windows1251 ? "windows-1251" : "IBM866";
}

QString unencodableCharacterText(QChar c, qsizetype position, CodePage cp)
{
    // The position is shown as passed. The code point is zero-padded to four lowercase hex digits,
    // for example U+00e9.
    return QStringLiteral("Символ «%1» (U+%2) в позиции %3 нельзя записать в кодировке %4")
        .arg(QString(c))
        .arg(static_cast<unsigned>(c.unicode()), 4, 16, QLatin1Char('0'))
        .arg(position)
        .arg(QString::fromLatin1(codePageName(cp)));
}

qsizetype appendEncoded(QByteArray& out, QStringView text, CodePage cp)
{
    const Table& t = table(cp);
    const qsizetype start = out.size();
    qsizetype failed = -1;
    // One byte a character: written in place, not appended one by one.
    out.resize(start + text.size());
    char* bytes = out.data() + start;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t ch = text[i].unicode();
        if (ch < 0x80) {
            bytes[i] = static_cast<char>(ch);
            continue;
        }
        auto it = t.fromUnicode.constFind(ch);
        if (it != t.fromUnicode.constEnd()) {
            bytes[i] = static_cast<char>(it.value());
        } else {
            bytes[i] = '?';
            // Only the first failure is kept; later ones still become "?".
            if (failed < 0)
                failed = i;
        }
    }
    return failed;
}

QByteArray encodeText(const QString& text, CodePage cp)
{
    QByteArray out;
    const qsizetype failed = appendEncoded(out, text, cp);
    if (failed >= 0)
        throw CodePageError(unencodableCharacterText(text[failed], failed + 1, cp).toStdString());
    return out;
}

QString decodeText(const QByteArray& bytes, CodePage cp)
{
    const Table& t = table(cp);
    QString out;
    out.reserve(bytes.size());
    for (char c : bytes)
        out.append(QChar(t.toUnicode[static_cast<unsigned char>(c)]));
    return out;
}

bool canEncode(const QString& text, CodePage cp)
{
    const Table& t = table(cp);
    for (QChar c : text)
        if (c.unicode() >= 0x80 && !t.fromUnicode.contains(c.unicode()))
            return false;
    return true;
}

QString encodableText(const QString& text, CodePage cp)
{
    const Table& t = table(cp);
    QString out = text;
    for (QChar& c : out)
        if (c.unicode() >= 0x80 && !t.fromUnicode.contains(c.unicode()))
            c = u'?';
    return out;
}

} // namespace taven
