/*
 * Keeps an ini file as parsed lines that also hold their raw text, so writes preserve comments,
 * spacing and the file's line ending. Every read calls refresh first, which rereads the file only
 * when its stat stamp has changed. Each write copies the current Data, edits the copy and hands it
 * to save. save replaces the whole file in Windows-1251 and adopts the copy only after the write
 * succeeds. writeTogether holds saves back, so that several writes become one file replacement.
 */
#include "platform/IniFile.h"

#include "platform/CodePage.h"
#include "platform/FileWrite.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <sys/stat.h>
#include <vector>

namespace taven {
namespace {

// An Other line (a comment, a blank line or a line with no '=') keeps only its raw text and is
// written back unchanged.
struct Line {
    enum Kind { Other, Section, Entry };
    QString raw;
    Kind kind = Other;
    QString name;   // section name or key, trimmed
    QString value;  // value of an entry, trimmed
};

// What identifies the file's content on disk; a change means rereading.
struct Stamp {
    bool exists = false;
    // Device and inode change when the file is replaced by a rename, as replaceFileContent does,
    // so such a replacement is noticed even when the size and times are equal.
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    struct timespec mtime = {};
    struct timespec ctime = {};

    bool operator==(const Stamp& o) const
    {
        return exists == o.exists && dev == o.dev && ino == o.ino && size == o.size &&
               mtime.tv_sec == o.mtime.tv_sec && mtime.tv_nsec == o.mtime.tv_nsec &&
               ctime.tv_sec == o.ctime.tv_sec && ctime.tv_nsec == o.ctime.tv_nsec;
    }
};

Stamp stampOf(const QString& path)
{
    Stamp s;
    struct stat st {};
    // A missing or unreadable path gives a stamp with exists false, so a file that appears later
    // compares different and is read.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return s;
    s.exists = true;
    s.dev = st.st_dev;
    s.ino = st.st_ino;
    s.size = st.st_size;
    s.mtime = st.st_mtim;
    s.ctime = st.st_ctim;
    return s;
}

Line parseLine(const QString& raw)
{
    Line line;
    line.raw = raw;
    const QString t = raw.trimmed();
    if (t.startsWith(QLatin1Char('['))) {
        const qsizetype close = t.indexOf(QLatin1Char(']'));
        // A '[' line with no ']' stays Other; "[]" becomes a section with an empty name.
        if (close > 0) {
            line.kind = Line::Section;
            line.name = t.mid(1, close - 1).trimmed();
        }
        return line;
    }
    if (t.startsWith(QLatin1Char(';')))
        return line;
    const qsizetype eq = t.indexOf(QLatin1Char('='));
    // eq > 0 requires a non-empty key, so "=x" stays Other. Only the first '=' splits, so "a=b=c"
    // has the value "b=c".
    if (eq > 0) {
        line.kind = Line::Entry;
        line.name = t.left(eq).trimmed();
        line.value = t.mid(eq + 1).trimmed();
    }
    return line;
}

bool same(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QString reasonOf(int error)
{
    switch (error) {
    case ENOSPC:
    // Quota and a full disk share fileWriteErrorText's full-disk words, while EFBIG gets its own
    // wording here.
    case EDQUOT: return fileWriteErrorText(error);
    case EFBIG: return QStringLiteral("превышен допустимый размер файла");
    case EACCES:
    case EPERM: return QStringLiteral("нет прав на запись");
    case EROFS: return QStringLiteral("диск только для чтения");
    default: return QString::fromLocal8Bit(std::strerror(error));
    }
}

// The whole file or nothing: a failure leaves the old file whole.
void replaceFile(const QString& path, const QByteArray& bytes)
{
    const int error = replaceFileContent(path, bytes);
    if (error != 0)
        throw IniWriteError(path, error == FileMarkedReadOnly ? fileWriteErrorText(error) : reasonOf(error));
}

} // namespace

IniWriteError::IniWriteError(const QString& path, const QString& reason)
    : std::runtime_error(QStringLiteral("Не удается записать файл настроек %1: %2").arg(path, reason).toStdString()),
      m_path(path), m_reason(reason)
{
}

QString IniWriteError::text() const
{
    return QString::fromUtf8(what());
}

struct IniFile::Data {
    std::vector<Line> lines;
    // CRLF is the ending for a file that does not exist or has no line break yet.
    QString eol = QStringLiteral("\r\n");
    Stamp stamp;
    bool loaded = false;

    // Calls f(index) for every entry of the key in every spelling of the
    // section, in file order, until f returns false.
    template <typename F>
    void forEntries(const QString& section, const QString& key, F f) const
    {
        bool inSection = false;
        for (size_t i = 0; i < lines.size(); ++i) {
            const Line& l = lines[i];
            // Each header sets inSection again, so a section repeated later in the file is entered
            // again, and every repetition is visited. Section and key compare without regard to
            // case.
            if (l.kind == Line::Section)
                inSection = same(l.name, section);
            else if (inSection && l.kind == Line::Entry && (key.isNull() || same(l.name, key)))
                if (!f(i))
                    return;
        }
    }

    const Line* find(const QString& section, const QString& key) const
    {
        const Line* found = nullptr;
        forEntries(section, key, [&](size_t i) {
            // Stopping at the first match makes the first occurrence in the file win for every
            // read.
            found = &lines[i];
            return false;
        });
        return found;
    }
};

IniFile::IniFile(const QString& path) : m_path(path), m_data(std::make_unique<Data>()) {}

IniFile::~IniFile() = default;

void IniFile::refresh() const
{
    const Stamp now = stampOf(m_path);
    if (m_data->loaded && now == m_data->stamp)
        return;
    // The new Data is built aside and moved in whole. A file that cannot be opened gives an empty
    // list of lines.
    auto fresh = std::make_unique<Data>();
    fresh->stamp = now;
    fresh->loaded = true;
    QFile file(m_path);
    if (now.exists && file.open(QIODevice::ReadOnly)) {
        const QString text = decodeText(file.readAll(), CodePage::Windows1251);
        // LF is chosen only when the text has no CRLF at all. A mixed file keeps CRLF, and each
        // row's trailing '\r' is dropped below.
        if (!text.contains(QLatin1String("\r\n")) && text.contains(QLatin1Char('\n')))
            fresh->eol = QStringLiteral("\n");
        QStringList rows = text.split(QLatin1Char('\n'));
        // A final line break leaves an empty last row; dropping it stops save from adding one more
        // blank line each time.
        if (!rows.isEmpty() && rows.last().isEmpty())
            rows.removeLast();
        for (QString& row : rows) {
            if (row.endsWith(QLatin1Char('\r')))
                row.chop(1);
            fresh->lines.push_back(parseLine(row));
        }
    }
    m_data = std::move(fresh);
}

void IniFile::save(Data& changed)
{
    // Inside writeTogether the edit lives only in memory, and the stamp stays that of the file
    // still on disk.
    if (m_together > 0) {
        *m_data = std::move(changed);
        m_pending = true;
        return;
    }
    QString text;
    for (const Line& l : changed.lines)
        text += l.raw + changed.eol;
    replaceFile(m_path, encodeText(text, CodePage::Windows1251));
    // The stamp is taken after the replacement, so the next refresh does not reread the file just
    // written.
    changed.stamp = stampOf(m_path);
    changed.loaded = true;
    *m_data = std::move(changed);
}

void IniFile::writeTogether(const std::function<void()>& writes)
{
    refresh();
    const Data before = *m_data;
    // A nested writeTogether only runs its writes; the save and any rollback happen once, in the
    // outermost call.
    const bool outer = m_together == 0;
    ++m_together;
    try {
        writes();
    } catch (...) {
        --m_together;
        // Only the outermost call rolls back, discarding every held-back change and returning
        // memory to the state read before the writes.
        if (outer) {
            *m_data = before;
            m_pending = false;
        }
        throw;
    }
    --m_together;
    if (!outer || !m_pending)
        return;
    m_pending = false;
    // The edits are taken out and m_data is set back to the file's state before saving. If the
    // replacement throws, memory still matches the file, because save adopts the edits only on
    // success.
    Data changed = *m_data;
    *m_data = before;
    save(changed);
}

QString IniFile::readText(const QString& section, const QString& key, const QString& def) const
{
    refresh();
    const Line* l = m_data->find(section, key);
    return l ? l->value : def;
}

int IniFile::readInt(const QString& section, const QString& key, int def) const
{
    bool ok = false;
    // Text that is not an integer, including the empty text of a missing key, gives def.
    const int v = readText(section, key).toInt(&ok);
    return ok ? v : def;
}

bool IniFile::readBool(const QString& section, const QString& key, bool def) const
{
    // Any nonzero integer reads as true; a value that is not a number falls back to def.
    return readInt(section, key, def ? 1 : 0) != 0;
}

double IniFile::readReal(const QString& section, const QString& key, double def) const
{
    bool ok = false;
    const double v = readText(section, key).toDouble(&ok);
    return ok && std::isfinite(v) ? v : def;
}

QDate IniFile::readDate(const QString& section, const QString& key, const QDate& def) const
{
    // Only day.month.year with a four-digit year is read: "5.3.2024" gives 5 March 2024.
    // "31.02.2024" matches the pattern but is no valid date, so it gives def.
    static const QRegularExpression form(QStringLiteral("^(\\d{1,2})\\.(\\d{1,2})\\.(\\d{4})$"));
    const QRegularExpressionMatch m = form.match(readText(section, key));
    if (!m.hasMatch())
        return def;
    const QDate d(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
    return d.isValid() ? d : def;
}

bool IniFile::hasKey(const QString& section, const QString& key) const
{
    refresh();
    return m_data->find(section, key) != nullptr;
}

QStringList IniFile::keys(const QString& section) const
{
    refresh();
    QStringList out;
    m_data->forEntries(section, QString(), [&](size_t i) {
        const QString& name = m_data->lines[i].name;
        // A key repeated in the section, in any case, is listed once under its first spelling.
        if (!out.contains(name, Qt::CaseInsensitive))
            out << name;
        return true;
    });
    return out;
}

void IniFile::writeText(const QString& section, const QString& key, const QString& value)
{
    auto bad = [](const QString& s, const char* chars) {
        for (const char* c = chars; *c; ++c)
            if (s.contains(QLatin1Char(*c)))
                return true;
        return false;
    };
    const QString s = section.trimmed();
    const QString k = key.trimmed();
    // Names are checked after trimming because parseLine trims them. A key starting with '[' or
    // ';' would read back as a section or a comment, and an '=' in a key would move the split.
    if (s.isEmpty() || bad(s, "]\r\n") || k.isEmpty() || bad(k, "=\r\n") || k.startsWith(QLatin1Char('[')) ||
        k.startsWith(QLatin1Char(';')))
        throw std::invalid_argument("Недопустимое имя раздела или параметра: [" + section.toStdString() + "] " +
                                    key.toStdString());
    if (bad(value, "\r\n"))
        throw std::invalid_argument("Значение параметра " + key.toStdString() + " содержит перевод строки");
    encodeText(s + k + value, CodePage::Windows1251);  // a clear error before anything changes

    refresh();
    Data changed = *m_data;
    bool replaced = false;
    changed.forEntries(s, k, [&](size_t i) {
        Line& l = changed.lines[i];
        // Only the first matching entry is rewritten, keeping its key spelling; later duplicates
        // stay, and reads still return the first.
        l = parseLine(l.name + QLatin1Char('=') + value);
        replaced = true;
        return false;
    });
    if (!replaced) {
        const Line entry = parseLine(k + QLatin1Char('=') + value);
        size_t header = changed.lines.size();
        for (size_t i = 0; i < changed.lines.size(); ++i)
            if (changed.lines[i].kind == Line::Section && same(changed.lines[i].name, s)) {
                header = i;
                break;
            }
        if (header == changed.lines.size()) {
            // A missing section is appended at the end of the file, with the entry under it.
            changed.lines.push_back(parseLine(QLatin1Char('[') + s + QLatin1Char(']')));
            changed.lines.push_back(entry);
        } else {
            // After the section's last non-blank line, keeping blank lines
            // before the next section where they were.
            size_t last = header;
            for (size_t i = header + 1; i < changed.lines.size() && changed.lines[i].kind != Line::Section; ++i)
                if (!changed.lines[i].raw.trimmed().isEmpty())
                    last = i;
            // For the lines "[A]", "x=1", "", "[B]" the new entry goes after "x=1", and the blank
            // line stays before "[B]".
            changed.lines.insert(changed.lines.begin() + static_cast<std::ptrdiff_t>(last + 1), entry);
        }
    }
    save(changed);
}

void IniFile::writeInt(const QString& section, const QString& key, int value)
{
    writeText(section, key, QString::number(value));
}

void IniFile::writeBool(const QString& section, const QString& key, bool value)
{
    writeText(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void IniFile::writeReal(const QString& section, const QString& key, double value)
{
    // Fifteen significant digits keep values such as 0.1 written as "0.1" rather than with the
    // noise of full precision.
    writeText(section, key, QString::number(value, 'g', 15));
}

void IniFile::writeDate(const QString& section, const QString& key, const QDate& value)
{
    // This is the day.month.year form that readDate accepts.
    writeText(section, key, value.toString(QStringLiteral("dd.MM.yyyy")));
}

void IniFile::deleteKey(const QString& section, const QString& key)
{
    refresh();
    Data changed = *m_data;
    std::vector<size_t> doomed;
    // Unlike writeText, every entry of the key is removed, in every repetition of the section.
    changed.forEntries(section, key, [&](size_t i) {
        doomed.push_back(i);
        return true;
    });
    // Deleting a key that is not there writes nothing to the file.
    if (doomed.empty())
        return;
    // Erasing from the back keeps the collected indices of earlier lines valid.
    for (auto it = doomed.rbegin(); it != doomed.rend(); ++it)
        changed.lines.erase(changed.lines.begin() + static_cast<std::ptrdiff_t>(*it));
    save(changed);
}

} // namespace taven
