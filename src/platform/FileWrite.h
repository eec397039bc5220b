#pragma once
// Writing a file whole or not at all, and the words for why it was not
// written, so that the writers say a full disk the same way.

#include <QByteArray>
#include <QString>

namespace taven {

// The error replaceFileContent gives for an old file its owner marked read-only.
inline constexpr int FileMarkedReadOnly = -1;

// The disk (or the size a file may have) has no room left.
bool noRoomError(int systemError);

// Why a file was not written, in words for the user: "на диске нет места"
// for a full disk or a file size limit, "файл только для чтения" for
// FileMarkedReadOnly, else the system's own words.
QString fileWriteErrorText(int systemError);

// Writes the bytes into a new file beside the old one, flushed to disk and
// with the old file's permissions, and renames it over the old one: a
// failure at any point removes the new file and leaves the old one whole.
// Never writes into the old file itself; a link is followed. 0 when the
// file is written, else the system's error code (FileMarkedReadOnly for an
// old file marked read-only, which is not replaced, for root neither).
int replaceFileContent(const QString& path, const QByteArray& bytes);

// Puts a complete file written beside another (in the same folder) in its
// place, flushed to disk first: the other file is replaced whole or stays as
// it was. 0, else the system's error code.
int renameOver(const QString& from, const QString& to);

} // namespace taven
