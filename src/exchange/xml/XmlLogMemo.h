#pragma once
// The lines the registry XML writer and readers log (saved as xml.log by the
// package step, shown on the import page). The caller owns it and decides
// where it is saved.

#include <QString>
#include <QStringList>

namespace taven {

class XmlLogMemo {
public:
    void Add(const QString& line) { m_lines.append(line); }
    // Adds "<hh:mm:ss> >>> message", the form of every logged line.
    void AddMessage(const QString& message);
    void Clear() { m_lines.clear(); }
    const QStringList& Lines() const { return m_lines; }

    // Writes the lines to the file, windows-1251, each ending with CR LF.
    // Throws CodePageError for a character windows-1251 cannot hold and
    // std::runtime_error when the file cannot be written.
    void SaveToFile(const QString& path) const;

private:
    QStringList m_lines;
};

} // namespace taven
