#include "exchange/xml/XmlLogMemo.h"

#include "platform/CodePage.h"

#include <QSaveFile>

#include <stdexcept>

namespace taven {

void XmlLogMemo::SaveToFile(const QString& path) const
{
    QByteArray bytes;
    for (const QString& line : m_lines) {
        bytes += encodeText(line, CodePage::Windows1251);
        bytes += "\r\n";
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw std::runtime_error(QStringLiteral("Не удалось записать файл %1: %2")
                                     .arg(path, file.errorString())
                                     .toStdString());
}

} // namespace taven
