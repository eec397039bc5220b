/*
 * Keeps log lines in memory, stamps each message with the current time, and writes every line out
 * at once in windows-1251 with CR LF endings.
 */
#include "exchange/xml/XmlLogMemo.h"

#include "platform/CodePage.h"
#include "platform/FileWrite.h"

#include <QDir>
#include <QTime>

#include <stdexcept>

namespace taven {

void XmlLogMemo::AddMessage(const QString& message)
{
    Add(QTime::currentTime().toString(QStringLiteral("hh:mm:ss")) + QLatin1String(" >>> ") + message);
}

void XmlLogMemo::SaveToFile(const QString& path) const
{
    // The whole file is built in memory first, so a line that cannot be encoded throws before
    // replaceFileContent touches the file.
    QByteArray bytes;
    for (const QString& line : m_lines) {
        bytes += encodeText(line, CodePage::Windows1251);
        bytes += "\r\n";
    }
    // A non-zero result is an error code, put into words by fileWriteErrorText next to the native
    // form of the path.
    if (const int error = replaceFileContent(path, bytes); error != 0)
        throw std::runtime_error(QStringLiteral("Не удалось записать файл %1: %2")
                                     .arg(QDir::toNativeSeparators(path), fileWriteErrorText(error))
                                     .toStdString());
}

} // namespace taven
