#pragma once
// The error list of a batch run: a text file in the working folder named by
// a prefix and the day as ddmmyy, no extension ("errval150324"). One
// case-history number a line as the run goes. The file is made (an earlier
// list of the day overwritten) with the first line, so a run that is killed
// before anything failed leaves no empty list behind; at the end a run that
// listed nothing leaves no list of the day.

#include <QDate>
#include <QFile>
#include <QString>

namespace taven {

// The list's path: the folder (empty: the working folder) + prefix + ddmmyy.
QString errorListPath(const QString& prefix, const QString& folder, const QDate& day);

class ErrorListFile {
public:
    // Throws DataError when the list's folder cannot take a file; makes none.
    explicit ErrorListFile(const QString& path);
    // One line (windows-1251); a number the code page cannot hold is written
    // as `fallback`. Throws DataError when the write fails.
    void add(const QString& nib, const QString& fallback = {});
    // Closes it; with nothing listed no list of the day is left. True when it is kept.
    bool finish();
    // Closes and removes it: what it listed was undone.
    void discard();

    QString path() const { return m_file.fileName(); }
    int count() const { return m_count; }

private:
    QFile m_file;
    int m_count = 0;
};

} // namespace taven
