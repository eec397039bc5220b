/*
 * Writes an error list as a text file. errorListPath puts it in the given folder, or the current
 * directory when the folder is empty, named by a prefix plus the day as ddMMyy. The constructor
 * refuses a folder that cannot be written. add opens and truncates the file on its first call and
 * appends lines in Windows-1251 with CRLF endings. finish deletes a file that got no lines and
 * returns whether any were written; discard always deletes it.
 */
#include "data/ErrorListFile.h"

#include "data/DataError.h"
#include "platform/CodePage.h"

#include <QDir>
#include <QFileInfo>

namespace taven {

QString errorListPath(const QString& prefix, const QString& folder, const QDate& day)
{
    const QString dir = folder.isEmpty() ? QDir::currentPath() : folder;
    return QDir(dir).filePath(prefix + day.toString(QStringLiteral("ddMMyy")));
}

ErrorListFile::ErrorListFile(const QString& path) : m_file(path)
{
    const QFileInfo folder(QFileInfo(path).absolutePath());
    if (!folder.isDir() || !folder.isWritable())
        throw DataError(QStringLiteral("Не удается создать файл %1: папка %2 недоступна для записи")
                            .arg(path, folder.absoluteFilePath()));
}

void ErrorListFile::add(const QString& nib, const QString& fallback)
{
    if (!m_file.isOpen() && !m_file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw DataError(QStringLiteral("Не удается создать файл %1: %2").arg(m_file.fileName(), m_file.errorString()));
    // Text that Windows-1251 cannot hold is replaced by the fallback; with an empty fallback, the
    // original text is encoded anyway.
    const QString text = canEncode(nib, CodePage::Windows1251) || fallback.isEmpty() ? nib : fallback;
    const QByteArray line = encodeText(text, CodePage::Windows1251) + "\r\n";
    // A short write or a failed flush throws, so m_count counts only lines that reached the file.
    if (m_file.write(line) != line.size() || !m_file.flush())
        throw DataError(QStringLiteral("Не удается записать файл %1: %2").arg(m_file.fileName(), m_file.errorString()));
    ++m_count;
}

bool ErrorListFile::finish()
{
    m_file.close();
    if (m_count == 0 && m_file.exists())
        m_file.remove();
    return m_count > 0;
}

void ErrorListFile::discard()
{
    m_file.close();
    if (m_file.exists())
        m_file.remove();
}

} // namespace taven
