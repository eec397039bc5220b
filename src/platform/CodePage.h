#pragma once
// Text in the database, kv.ini and the registry XML is windows-1251; DBF
// tables are IBM866. A character the target code page cannot hold is an
// error, never a silent "?".

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <stdexcept>

namespace taven {

enum class CodePage { Windows1251, Ibm866 };

class CodePageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

const char* codePageName(CodePage cp);

// Throws CodePageError naming the first character that cannot be encoded.
QByteArray encodeText(const QString& text, CodePage cp);
// Appends the text to out, a "?" for each character the code page cannot
// hold; the index in the text of the first such character, -1 when none.
qsizetype appendEncoded(QByteArray& out, QStringView text, CodePage cp);
// The error text of encodeText: the character and its position (from 1).
QString unencodableCharacterText(QChar c, qsizetype position, CodePage cp);
// Every byte of both code pages maps to a character, so decoding never fails.
QString decodeText(const QByteArray& bytes, CodePage cp);
// True when every character of the text has a byte in the code page.
bool canEncode(const QString& text, CodePage cp);
// The text with each character the code page cannot hold replaced by "?"
// (for logs, where one such character must not cost the line).
QString encodableText(const QString& text, CodePage cp);

} // namespace taven
