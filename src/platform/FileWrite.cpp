/*
 * Implements all-or-nothing file replacement with POSIX calls. The content goes into a temporary
 * file from mkstemp beside the target and gets the old file's mode. It is flushed with fsync and
 * renamed over the target, and then the folder itself is synced so that the new entry is on disk.
 * renameOver applies the same flush-and-rename step to a file the caller has already written.
 * Errors come back as errno values, plus the negative FileMarkedReadOnly, and fileWriteErrorText
 * turns them into words for the user.
 */
#include "platform/FileWrite.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace taven {

bool noRoomError(int systemError)
{
    return systemError == ENOSPC || systemError == EDQUOT || systemError == EFBIG;
}

QString fileWriteErrorText(int systemError)
{
    if (systemError == FileMarkedReadOnly)
        return QStringLiteral("файл только для чтения");
    if (noRoomError(systemError))
        return QStringLiteral("на диске нет места");
    return QString::fromLocal8Bit(std::strerror(systemError));
}

namespace {

// The rename and the folder's new entry on disk; the caller has flushed the
// file. A folder that cannot be synced keeps the name all the same.
int renameSynced(const QByteArray& from, const QByteArray& to, const QString& folder)
{
    if (::rename(from.constData(), to.constData()) != 0)
        return errno;
    const int dir = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return 0;
}

} // namespace

int renameOver(const QString& from, const QString& to)
{
    const QByteArray fromName = QFile::encodeName(from);
    const int fd = ::open(fromName.constData(), O_RDONLY);
    if (fd < 0)
        return errno;
    const int synced = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    if (synced != 0)
        return synced;
    return renameSynced(fromName, QFile::encodeName(to), QFileInfo(to).absolutePath());
}

int replaceFileContent(const QString& path, const QByteArray& bytes)
{
    const QFileInfo old(path);
    // A link is resolved to its real file, so the rename replaces that file and leaves the link in
    // place.
    const QString target = old.exists() ? old.canonicalFilePath() : old.absoluteFilePath();
    struct stat oldStat {};
    const QByteArray targetName = QFile::encodeName(target);
    const bool existed = ::stat(targetName.constData(), &oldStat) == 0;
    mode_t mode = 0;
    if (existed) {
        // A cleared owner-write bit and a failing access() both count as read-only; root passes
        // access() but is still stopped by the mode bit.
        if (!(oldStat.st_mode & S_IWUSR) || ::access(targetName.constData(), W_OK) != 0)
            return FileMarkedReadOnly;
        mode = oldStat.st_mode & 07777;
    } else {
        // umask can only be read by setting it, so it is set to 0 and put back at once. The new
        // file then gets 0666 minus the mask, the same mode an ordinary open would give.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }

    QByteArray temp = targetName + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return errno;
    const auto abandon = [&](int error) {
        ::close(fd);
        ::unlink(temp.constData());
        return error;
    };
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        // A write of zero bytes makes no progress, so it is treated as no room, which keeps the
        // loop from spinning.
        if (n <= 0)
            return abandon(n < 0 ? errno : ENOSPC);
        done += n;
    }
    // mkstemp creates the file with mode 0600, so the intended mode is set explicitly before the
    // flush.
    if (::fchmod(fd, mode) != 0 || ::fsync(fd) != 0)
        return abandon(errno);
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temp.constData());
        return error;
    }
    if (const int error = renameSynced(temp, targetName, QFileInfo(target).absolutePath()); error != 0) {
        ::unlink(temp.constData());
        return error;
    }
    return 0;
}

} // namespace taven
