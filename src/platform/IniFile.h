#pragma once
// A settings file in the INI layout, windows-1251. Section and key names are
// matched without regard to letter case; sections spelled differently in one
// file (DefaultValForCard and Defaultvalforcard) are one section, the first
// occurrence of a key winning. Every write goes to the file at once; the file
// is reread when it changed on disk, so a read always sees the last write.
// Lines that are not read (comments, other sections) are kept as they are.

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <stdexcept>

namespace taven {

// A write the file system refused (a file marked read-only, a full disk).
// Its text, also what() in UTF-8, is the message a user is shown.
class IniWriteError : public std::runtime_error {
public:
    IniWriteError(const QString& path, const QString& reason);
    const QString& path() const { return m_path; }
    const QString& reason() const { return m_reason; }
    // "Не удается записать файл настроек <file>: <reason>"
    QString text() const;

private:
    QString m_path;
    QString m_reason;
};

class IniFile {
public:
    explicit IniFile(const QString& path);
    ~IniFile();
    IniFile(const IniFile&) = delete;
    IniFile& operator=(const IniFile&) = delete;

    const QString& path() const { return m_path; }

    // Reads: a missing key, or an integer, boolean, real or date value that
    // does not parse, gives the default. Texts are taken as stored (blanks
    // around the value dropped).
    QString readText(const QString& section, const QString& key, const QString& def = {}) const;
    int readInt(const QString& section, const QString& key, int def) const;
    // An integer, any non-zero value being true.
    bool readBool(const QString& section, const QString& key, bool def) const;
    // "." as the decimal separator; "0,75" does not parse.
    double readReal(const QString& section, const QString& key, double def) const;
    // dd.mm.yyyy
    QDate readDate(const QString& section, const QString& key, const QDate& def) const;

    bool hasKey(const QString& section, const QString& key) const;
    // Key names of the section in file order, each once, as spelled in the file.
    QStringList keys(const QString& section) const;

    // Writes: each one is a new file beside the old one, renamed over it
    // once it is whole on disk. They throw IniWriteError when the file cannot
    // be written or is marked read-only (no write permission for its owner,
    // which holds for root too): the file then stays byte for byte as it was
    // and reads go on seeing it. They throw CodePageError for a character
    // windows-1251 cannot hold and std::invalid_argument for a line break in
    // a value or a name that the layout cannot hold.
    void writeText(const QString& section, const QString& key, const QString& value);
    void writeInt(const QString& section, const QString& key, int value);
    void writeBool(const QString& section, const QString& key, bool value);  // "1" / "0"
    void writeReal(const QString& section, const QString& key, double value);
    void writeDate(const QString& section, const QString& key, const QDate& value);
    // Deletes the key from every spelling of the section; nothing when missing.
    void deleteKey(const QString& section, const QString& key);

    // Runs several writes as one: the file is written once, when they are
    // done; when one of them or that write fails, the file and what reads
    // see stay as they were before the first, and the error goes on.
    void writeTogether(const std::function<void()>& writes);

private:
    struct Data;
    void refresh() const;
    void save(Data& changed);

    QString m_path;
    mutable std::unique_ptr<Data> m_data;
    int m_together = 0;     // writeTogether runs: save() keeps the change in memory
    bool m_pending = false; // a change kept in memory for writeTogether
};

} // namespace taven
