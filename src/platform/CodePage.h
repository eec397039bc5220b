#pragma once
// Text in the database, kv.ini and the registry XML is windows-1251; DBF
// tables are IBM866. A character the target code page cannot hold is an
// error, never a silent "?".

#include <QByteArray>
#include <QString>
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
// Every byte of both code pages maps to a character, so decoding never fails.
QString decodeText(const QByteArray& bytes, CodePage cp);
// True when every character of the text has a byte in the code page.
bool canEncode(const QString& text, CodePage cp);
// The text with each character the code page cannot hold replaced by "?"
// (for logs, where one such character must not cost the line).
QString encodableText(const QString& text, CodePage cp);

} // namespace taven
