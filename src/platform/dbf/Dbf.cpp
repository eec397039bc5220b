/*
 * Reads and writes dBASE tables through shapelib, routing its file access through per-thread hooks
 * that open only the path placed in t_path just before DBFOpenLL or DBFCreateLL. A reader first
 * checks the header itself against the file's size, then lets shapelib open the file and must
 * agree with it before decoding records fetched by DBFReadTuple. A writer validates its fields,
 * creates the table, and builds each record as one buffer for DBFWriteTuple. Writes pass through a
 * per-file window, and the first failed system call is kept in t_writeErrno for appendEncoded and
 * close to report.
 */
#include "platform/dbf/Dbf.h"

#include "platform/FileWrite.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <shapefil.h>
#include <vector>

namespace taven::dbf {
namespace {

// shapelib derives the names it opens from the path it is given (it swaps the
// extension for ".dbf"/".DBF" and looks for a ".cpg" beside it) and may remove
// a ".cpg". The hooks below open exactly the path we name, ignore ".cpg" files
// and never remove anything, and keep shapelib's error text for our messages.
thread_local QByteArray t_path;
// Last message shapelib sent to hookError; cleared before each open, read and write so
// shapelibError shows only that call's text.
thread_local QString t_error;
// The system's error of the first write or close that failed since it was
// last cleared: stdio keeps what it could not write and tells only later.
thread_local int t_writeErrno = 0;

// A file of the hooks. shapelib seeks before every record it writes, and
// after a record it writes the end-of-file mark that the next record
// overwrites: through stdio each of those seeks would flush, one system
// call a record. Writes are kept in a window of the file instead, and a
// seek only moves the cursor; the window goes to the file when a write or
// read falls outside it, when it is full, and at flush and close.
struct HookFile {
    // Owned by the HookFile; only hookClose closes it, and it then deletes the HookFile too.
    FILE* stream = nullptr;
    SAOffset cursor = 0;         // where shapelib stands
    std::vector<char> window;    // bytes not yet written, from windowStart on
    // File offset of window[0]; meaningful only while the window holds bytes.
    SAOffset windowStart = 0;
    // Set false by every write, window flush and moving seek, which makes hookRead fseek before it
    // reads.
    bool streamAtCursor = true;  // stdio stands where shapelib does (for reads)
};

// Once the window reaches this size, hookWrite flushes it; a single large write may make it bigger
// first.
constexpr std::size_t kWindowSize = 1 << 16;

// SAFile is opaque to shapelib; every one these hooks hand out is a HookFile made by hookOpen.
HookFile* fileOf(SAFile file) { return reinterpret_cast<HookFile*>(file); }

// Any name not ending in .dbf (case ignored) is refused, so shapelib's look for a .cpg finds
// nothing. A .dbf opens t_path, not name, so t_path must be set before each shapelib open or
// create: "x.CPG" gives nullptr, while "x.DBF" opens t_path.
SAFile hookOpen(const char* name, const char* access)
{
    const QByteArray n = QByteArray(name).toLower();
    if (!n.endsWith(".dbf"))
        return nullptr;
    FILE* stream = std::fopen(t_path.constData(), access);
    if (!stream)
        return nullptr;
    auto* f = new HookFile;
    f->stream = stream;
    return reinterpret_cast<SAFile>(f);
}

// Reports success without removing anything, so a removal shapelib asks for never reaches the
// disk.
int hookRemove(const char*)
{
    return 0;
}

// Runs a stdio call on the file; one that fails (`failed` of its result)
// keeps the system's error for the writer to report.
template <typename Call, typename Failed>
auto noted(Call call, Failed failed)
{
    // errno is cleared first so a stale value is not blamed; a failure that leaves errno 0 is kept
    // as EIO. Only the first failure stays until a caller resets t_writeErrno.
    errno = 0;
    const auto result = call();
    if (failed(result) && t_writeErrno == 0)
        t_writeErrno = errno != 0 ? errno : EIO;
    return result;
}

// Failure test for fseek, fflush and fclose, which return 0 on success.
bool nonZero(int r) { return r != 0; }

// Writes the window where it belongs; false (the error noted) when the
// system refuses.
bool flushWindow(HookFile* f)
{
    // With nothing pending, the stream and streamAtCursor are left as they are.
    if (f->window.empty())
        return true;
    // The fseek below moves stdio away from shapelib's cursor, so the next read must reposition.
    f->streamAtCursor = false;
    const std::size_t size = f->window.size();
    // The fwrite runs only after a successful seek; either call that fails notes its errno.
    const bool written =
        noted([&] { return std::fseek(f->stream, long(f->windowStart), SEEK_SET); }, nonZero) == 0
        && noted([&] { return std::fwrite(f->window.data(), 1, size, f->stream); },
                 [&](std::size_t n) { return n < size; }) == size;
    // The window is emptied even when the write failed: the failure survives only in the false
    // result and t_writeErrno.
    f->window.clear();
    return written;
}

// Returns count on success and 0 when a needed flush fails. A write joins the window when the
// cursor lies inside it or exactly at its end; otherwise the window is flushed and restarted at
// the cursor. Example: a window over 100..131 with the cursor at 132 takes 4 bytes at index 32 and
// grows to 36; a seek back to 100 then overwrites in place.
SAOffset hookWrite(void* data, SAOffset size, SAOffset count, SAFile file)
{
    HookFile* f = fileOf(file);
    const std::size_t bytes = std::size_t(size * count);
    // An empty window never contains the cursor, so the first write after a flush always sets
    // windowStart.
    const bool inWindow = !f->window.empty() && f->cursor >= f->windowStart
                          && f->cursor <= f->windowStart + f->window.size();
    if (!inWindow) {
        if (!flushWindow(f))
            return 0;
        f->windowStart = f->cursor;
    }
    const std::size_t at = std::size_t(f->cursor - f->windowStart);
    // The window grows only when the write passes its end; an overwrite inside keeps its size.
    if (f->window.size() < at + bytes)
        f->window.resize(at + bytes);
    std::memcpy(f->window.data() + at, data, bytes);
    f->cursor += bytes;
    f->streamAtCursor = false;
    // The size check comes after the copy, so a failure here returns 0 for bytes that were already
    // taken.
    if (f->window.size() >= kWindowSize && !flushWindow(f))
        return 0;
    return count;
}

// Pending writes are flushed first so a read sees them. stdio is repositioned only when something
// moved it off the cursor, so consecutive reads run on stdio's buffer without a seek.
SAOffset hookRead(void* data, SAOffset size, SAOffset count, SAFile file)
{
    HookFile* f = fileOf(file);
    if (!flushWindow(f))
        return 0;
    if (!f->streamAtCursor && std::fseek(f->stream, long(f->cursor), SEEK_SET) != 0)
        return 0;
    const SAOffset read = SAOffset(std::fread(data, size, count, f->stream));
    // The cursor advances by whole items only; a short read leaves streamAtCursor false because
    // stdio may stand inside a partial item.
    f->cursor += size * read;
    f->streamAtCursor = read == count;
    return read;
}

// SEEK_SET and SEEK_CUR only move the cursor, touch no file and never fail. Any other whence goes
// to stdio: the window is flushed, stdio seeks, and the cursor is taken from ftell.
SAOffset hookSeek(SAFile file, SAOffset offset, int whence)
{
    HookFile* f = fileOf(file);
    if (whence == SEEK_SET || whence == SEEK_CUR) {
        const SAOffset target = whence == SEEK_SET ? offset : f->cursor + offset;
        // A seek to where the file stands keeps stdio's read buffer.
        if (target != f->cursor) {
            f->cursor = target;
            f->streamAtCursor = false;
        }
        return 0;
    }
    // Flushing first makes the file's end include the bytes still in the window.
    if (!flushWindow(f) || noted([&] { return std::fseek(f->stream, long(offset), whence); }, nonZero) != 0)
        return SAOffset(-1);
    f->cursor = SAOffset(std::ftell(f->stream));
    f->streamAtCursor = true;
    return 0;
}

SAOffset hookTell(SAFile file)
{
    return fileOf(file)->cursor;
}

// fflush runs even when the window flush failed; either failure gives EOF.
int hookFlush(SAFile file)
{
    HookFile* f = fileOf(file);
    const bool flushed = flushWindow(f);
    return noted([&] { return std::fflush(f->stream); }, nonZero) == 0 && flushed ? 0 : EOF;
}

// The HookFile is deleted whatever happened, so the SAFile is dead afterwards. A failed window
// flush or fclose gives EOF, with its errno noted.
int hookClose(SAFile file)
{
    HookFile* f = fileOf(file);
    const bool flushed = flushWindow(f);
    const int r = noted([&] { return std::fclose(f->stream); }, nonZero);
    delete f;
    return r == 0 && flushed ? 0 : EOF;
}

// shapelib's text is taken in the local 8-bit encoding; only the last message is kept.
void hookError(const char* message)
{
    t_error = QString::fromLocal8Bit(message);
}

// Starts from shapelib's defaults, so any hook not replaced here keeps its default behaviour.
SAHooks hooks()
{
    SAHooks h;
    SASetupDefaultHooks(&h);
    h.FOpen = hookOpen;
    h.FRead = hookRead;
    h.FWrite = hookWrite;
    h.FSeek = hookSeek;
    h.FTell = hookTell;
    h.FFlush = hookFlush;
    h.FClose = hookClose;
    h.Remove = hookRemove;
    h.Error = hookError;
    return h;
}

// Gives an empty string, or the message in parentheses after a space, ready to append to an error
// text.
QString shapelibError()
{
    return t_error.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(t_error);
}

// Little-endian, with each byte taken as unsigned first so bytes of 0x80 and above do not
// sign-extend: bytes 10 00 00 00 give 16.
quint32 le32(const QByteArray& b, int at)
{
    const auto u = [&](int i) { return static_cast<quint32>(static_cast<unsigned char>(b.at(at + i))); };
    return u(0) | u(1) << 8 | u(2) << 16 | u(3) << 24;
}

// Two bytes, little-endian: bytes 41 01 give 0x141, which is 321.
quint32 le16(const QByteArray& b, int at)
{
    const auto u = [&](int i) { return static_cast<quint32>(static_cast<unsigned char>(b.at(at + i))); };
    return u(0) | u(1) << 8;
}

// Type letter and width for messages: a Numeric field of width 10 gives "N 10".
QString typeName(const Field& f)
{
    return QStringLiteral("%1 %2").arg(QChar(static_cast<char>(f.type))).arg(f.width);
}

// What readHeader finds before shapelib opens the file; records is lowered below declared only for
// a cut file read with CutTail::Skip.
struct Header {
    unsigned char languageDriver = 0;
    qint64 records = 0;  // whole records in the file
    qint64 declared = 0; // as the header says
    // Bytes before the first record: the 32-byte prefix, the descriptors and their terminator.
    int headerLength = 0;
    int recordLength = 0;
    QList<Field> fields;
    // Byte offset of each field within a record, parallel to fields; the first is 1, just past the
    // deletion mark.
    QList<int> offsets;
};

// The header must describe the file exactly: a damaged file is refused
// before any record is read; a cut one too, unless its whole records are asked for.
Header readHeader(const QString& path, CutTail cut)
{
    QFile f(path);
    if (!f.exists())
        throw DbfError(QStringLiteral("Файл %1 не найден").arg(path));
    if (!f.open(QIODevice::ReadOnly))
        throw DbfError(QStringLiteral("Файл %1 не открывается: %2").arg(path, f.errorString()));
    const auto broken = [&](const QString& why) {
        return DbfError(QStringLiteral("Файл %1 не является таблицей dBASE или повреждён: %2").arg(path, why));
    };

    const QByteArray head = f.read(32);
    if (head.size() < 32)
        throw broken(QStringLiteral("заголовок короче 32 байт"));
    Header h;
    h.records = le32(head, 4);
    h.headerLength = static_cast<int>(le16(head, 8));
    h.recordLength = static_cast<int>(le16(head, 10));
    h.languageDriver = static_cast<unsigned char>(head.at(29));
    // The smallest acceptable length is the prefix, one descriptor and the terminator byte: 65.
    if (h.headerLength < 32 + 32 + 1)
        throw broken(QStringLiteral("длина заголовка %1").arg(h.headerLength));

    const QByteArray desc = f.read(h.headerLength - 32);
    if (desc.size() < h.headerLength - 32)
        throw broken(QStringLiteral("заголовок обрезан"));
    int offset = 1; // the deletion mark comes first
    // A header without a terminator uses all of its whole 32-byte entries.
    for (int at = 0; at + 32 <= desc.size() && desc.at(at) != '\x0D'; at += 32) {
        const QByteArray d = desc.mid(at, 32);
        // The name is the first 11 bytes, cut at the first NUL and trimmed.
        QByteArray name = d.left(11);
        const int nul = name.indexOf('\0');
        if (nul >= 0)
            name.truncate(nul);
        name = name.trimmed();
        if (name.isEmpty())
            throw broken(QStringLiteral("поле %1 без имени").arg(h.fields.size() + 1));
        Field fld;
        fld.name = QString::fromLatin1(name);
        fld.type = static_cast<FieldType>(d.at(11));
        // Only numbers have decimals; elsewhere byte 17 widens the field
        // beyond 255, as some writers of long text fields use it.
        const int low = static_cast<unsigned char>(d.at(16));
        const int high = static_cast<unsigned char>(d.at(17));
        const bool numeric = fld.type == FieldType::Numeric || fld.type == FieldType::Float;
        // Example: a C field with byte 16 = 0x2C and byte 17 = 0x01 is 44 + 256 = 300 wide; an N
        // field with 10 and 2 is 10 wide with 2 decimals.
        fld.width = numeric ? low : low + high * 256;
        fld.decimals = numeric ? high : 0;
        if (fld.width == 0)
            throw broken(QStringLiteral("поле %1 нулевой длины").arg(fld.name));
        h.fields.append(fld);
        h.offsets.append(offset);
        offset += fld.width;
    }
    if (h.fields.isEmpty())
        throw broken(QStringLiteral("нет полей"));
    // offset ends as 1 plus every width, so a descriptor list that misplaces any byte of the
    // record is refused.
    if (offset != h.recordLength)
        throw broken(QStringLiteral("длина записи %1 не равна сумме длин полей %2").arg(h.recordLength).arg(offset));
    h.declared = h.records;
    // Example: header 97 bytes and 3 records of 20 bytes give needed 157; a 158-byte file passes
    // only if byte 157 is the end mark.
    const qint64 needed = qint64(h.headerLength) + h.records * h.recordLength;
    if (f.size() > needed) {
        // The counted records end at the end mark, or the file holds records
        // its header does not count.
        char mark = 0;
        const bool endMark = f.seek(needed) && f.getChar(&mark) && mark == '\x1A';
        if (!endMark) {
            char last = 0;
            const bool marked = f.seek(f.size() - 1) && f.getChar(&last) && last == '\x1A';
            // A started record counts as one: with header 97 and record length 20, a 160-byte
            // unmarked file has body 63, and (63 + 19) / 20 gives held 4.
            const qint64 body = f.size() - h.headerLength - (marked ? 1 : 0);
            const qint64 held = (body + h.recordLength - 1) / h.recordLength;
            throw DbfCountError(QStringLiteral("Файл %1 не является таблицей dBASE или повреждён: в заголовке записей "
                                               "%2, а в файле %3")
                                    .arg(path)
                                    .arg(h.records)
                                    .arg(held),
                                h.records, held);
        }
    }
    // Skip keeps only whole records: a 150-byte file with header 97 and record length 20 gives
    // (150 - 97) / 20 = 2.
    if (f.size() < needed && cut == CutTail::Skip)
        h.records = std::max<qint64>(0, (f.size() - h.headerLength) / h.recordLength);
    else if (f.size() < needed)
        throw broken(QStringLiteral("записей %1, а файл обрезан (%2 байт из %3)").arg(h.records).arg(f.size()).arg(needed));
    return h;
}

// Linear and case-insensitive, returning the first match; the writer's duplicate check relies on
// this over its earlier fields.
int indexOf(const QList<Field>& fields, const QString& name)
{
    for (int i = 0; i < fields.size(); ++i)
        if (fields.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

} // namespace

// Classifies the stored system code with noRoomError.
bool DbfWriteError::noRoom() const
{
    return noRoomError(m_errorCode);
}

// Only the integer and floating QMetaTypes listed count; a QString or QByteArray of digits does
// not, nor does bool.
bool isNumberValue(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// Every code page but Windows1251 is written with 866's byte.
unsigned char languageDriverOf(CodePage cp)
{
    return cp == CodePage::Windows1251 ? LanguageDriver1251 : LanguageDriver866;
}

// Any byte but 1251's, 0 included, maps to Ibm866.
CodePage codePageOfLanguageDriver(unsigned char byte)
{
    return byte == LanguageDriver1251 ? CodePage::Windows1251 : CodePage::Ibm866;
}

// ---------------------------------------------------------------- reader

struct DbfReader::Impl {
    QString path;
    Header header;
    CodePage codePage = CodePage::Ibm866;
    // Opened by the constructor and closed by the destructor; it stays null only when the
    // constructor threw after closing it.
    DBFHandle handle = nullptr;
    // Index of the record next() last stopped on, deleted ones included; -1 before the first call.
    int current = -1;
    // Copy of the current record, deletion mark included; it is empty before the first next() and
    // after next() returns false, which value and isBlank treat as no current record.
    QByteArray record;

    // Needs a non-empty record; the offset and width come from the header.
    QByteArray raw(int i) const { return record.mid(header.offsets.at(i), header.fields.at(i).width); }
    // Messages number records from 1, so current 0 is reported as record 1.
    [[noreturn]] void fail(int i, const QString& why) const
    {
        throw DbfError(QStringLiteral("Файл %1, запись %2, поле %3: %4")
                           .arg(path)
                           .arg(current + 1)
                           .arg(header.fields.at(i).name, why));
    }
};

// readHeader runs before shapelib so a broken file is reported in this layer's terms. shapelib
// must then see the same field count and the declared record count, not the whole-record count a
// cut file may have.
DbfReader::DbfReader(const QString& path, CutTail cut) : d(std::make_unique<Impl>())
{
    d->path = path;
    d->header = readHeader(path, cut);
    d->codePage = codePageOfLanguageDriver(d->header.languageDriver);

    SAHooks h = hooks();
    // Set just before the open because hookOpen ignores the name shapelib passes and opens this
    // path.
    t_path = QFile::encodeName(path);
    t_error.clear();
    d->handle = DBFOpenLL(t_path.constData(), "rb", &h);
    if (!d->handle)
        throw DbfError(QStringLiteral("Файл %1 не открывается как таблица dBASE%2").arg(path, shapelibError()));
    if (DBFGetFieldCount(d->handle) != d->header.fields.size()
        || DBFGetRecordCount(d->handle) != d->header.declared) {
        DBFClose(d->handle);
        d->handle = nullptr;
        throw DbfError(QStringLiteral("Файл %1 не является таблицей dBASE или повреждён: описание полей не сходится").arg(path));
    }
}

DbfReader::~DbfReader()
{
    if (d->handle)
        DBFClose(d->handle);
}

const QString& DbfReader::path() const { return d->path; }
unsigned char DbfReader::languageDriver() const { return d->header.languageDriver; }
CodePage DbfReader::codePage() const { return d->codePage; }
const QList<Field>& DbfReader::fields() const { return d->header.fields; }
// Whole records only; with CutTail::Skip this may be fewer than the header declares.
int DbfReader::recordCount() const { return static_cast<int>(d->header.records); }
// Declared minus whole records, which is 0 unless Skip lowered the count.
int DbfReader::cutRecordCount() const { return static_cast<int>(d->header.declared - d->header.records); }
int DbfReader::recordNumber() const { return d->current; }

int DbfReader::fieldIndex(const QString& name) const
{
    return indexOf(d->header.fields, name);
}

// current advances over deleted records too, so recordNumber stays the position among all records;
// the loop stops at the first record whose mark is not '*'.
bool DbfReader::next()
{
    while (d->current + 1 < d->header.records) {
        ++d->current;
        t_error.clear();
        // Exactly recordLength bytes are copied into record at once, so value() reads this layer's
        // own buffer.
        const char* tuple = DBFReadTuple(d->handle, d->current);
        if (!tuple)
            throw DbfError(QStringLiteral("Файл %1: запись %2 не читается%3")
                               .arg(d->path)
                               .arg(d->current + 1)
                               .arg(shapelibError()));
        d->record = QByteArray(tuple, d->header.recordLength);
        if (d->record.at(0) != '*')
            return true;
    }
    // Clearing the record makes later value calls throw instead of returning the last record's
    // data.
    d->record.clear();
    return false;
}

QVariant DbfReader::value(const QString& name) const
{
    const int i = fieldIndex(name);
    if (i < 0)
        throw DbfError(QStringLiteral("В файле %1 нет поля %2").arg(d->path, name));
    return value(i);
}

bool DbfReader::isBlank(const QString& name) const
{
    const int i = fieldIndex(name);
    if (i < 0)
        throw DbfError(QStringLiteral("В файле %1 нет поля %2").arg(d->path, name));
    if (d->record.isEmpty())
        throw DbfError(QStringLiteral("Файл %1: нет текущей записи").arg(d->path));
    return d->raw(i).trimmed().isEmpty();
}

QVariant DbfReader::value(int i) const
{
    if (i < 0 || i >= d->header.fields.size())
        throw DbfError(QStringLiteral("В файле %1 нет поля номер %2").arg(d->path).arg(i));
    if (d->record.isEmpty())
        throw DbfError(QStringLiteral("Файл %1: нет текущей записи").arg(d->path));
    const Field& f = d->header.fields.at(i);
    QByteArray raw = d->raw(i);
    switch (f.type) {
    case FieldType::Character: {
        // Trailing blanks and NULs both count as padding; leading blanks stay.
        while (!raw.isEmpty() && (raw.back() == ' ' || raw.back() == '\0'))
            raw.chop(1);
        return decodeText(raw, d->codePage);
    }
    case FieldType::Numeric:
    case FieldType::Float: {
        const QByteArray t = raw.trimmed();
        // A field of blanks or of '*' only gives a null QVariant.
        if (t.isEmpty() || t.count('*') == t.size())
            return {};
        bool ok = false;
        // The integer path is taken only when the field declares no decimals and the text has no
        // point or exponent. "  42" gives qlonglong 42; "42.0", or digits too large for qlonglong,
        // fall through to double.
        if (f.decimals == 0 && !t.contains('.') && !t.contains('e') && !t.contains('E')) {
            const qlonglong v = t.toLongLong(&ok);
            if (ok)
                return v;
        }
        const double v = t.toDouble(&ok);
        if (!ok || !std::isfinite(v))
            d->fail(i, QStringLiteral("«%1» не число").arg(QString::fromLatin1(t)));
        return v;
    }
    case FieldType::Date: {
        const QByteArray t = raw.trimmed();
        // All blanks or eight zeros means no date.
        if (t.isEmpty() || t == "00000000")
            return {};
        const QDate date = QDate::fromString(QString::fromLatin1(t), QStringLiteral("yyyyMMdd"));
        if (!date.isValid())
            d->fail(i, QStringLiteral("«%1» не дата").arg(QString::fromLatin1(t)));
        return date;
    }
    case FieldType::Logical: {
        // Only the first byte counts; an empty field reads as blank.
        const char c = raw.isEmpty() ? ' ' : raw.at(0);
        if (c == 'T' || c == 't' || c == 'Y' || c == 'y')
            return true;
        if (c == 'F' || c == 'f' || c == 'N' || c == 'n')
            return false;
        if (c == ' ' || c == '?')
            return {};
        d->fail(i, QStringLiteral("«%1» не логическое значение").arg(QChar(c)));
    }
    }
    // Reached for field types outside the switch, such as memo fields.
    d->fail(i, QStringLiteral("поля типа %1 не читаются").arg(QChar(static_cast<char>(f.type))));
}

// ---------------------------------------------------------------- writer

struct DbfWriter::Impl {
    QString path;
    // Copy of the constructor's fields after normalization: D forced to width 8, L to width 1, and
    // decimals zeroed where unused.
    QList<Field> fields;
    CodePage codePage = CodePage::Ibm866;
    DBFHandle handle = nullptr;
    // Reused buffer of the full record length, refilled with blanks for each append.
    QByteArray record;  // the record being appended

    // Returns the value's bytes without padding, or empty for a blank field.
    QByteArray encode(int i, const QVariant& v) const;
    [[noreturn]] void fail(int i, const QString& why) const
    {
        const Field& f = fields.at(i);
        throw DbfError(QStringLiteral("Файл %1, поле %2 (%3): %4").arg(path, f.name, typeName(f), why));
    }
};

namespace {

// Integer QVariant types only: a double holding 3.0 is not whole.
bool isWhole(const QVariant& v)
{
    return isNumberValue(v) && v.typeId() != QMetaType::Double && v.typeId() != QMetaType::Float;
}

// Whole values get their digits plus `decimals` zeros; reals are rounded by 'f' formatting. Int 5
// with 2 decimals gives "5.00", and double -0.004 gives "-0.00", then "0.00". A non-finite double
// gives an empty result, which encode refuses.
QByteArray numberText(const QVariant& v, int decimals)
{
    if (isWhole(v)) {
        QByteArray t = QByteArray::number(v.toLongLong());
        if (decimals > 0)
            t += '.' + QByteArray(decimals, '0');
        return t;
    }
    const double x = v.toDouble();
    if (!std::isfinite(x))
        return {};
    QByteArray t = QByteArray::number(x, 'f', decimals);
    // True only when every character but the leading sign is '0' or '.'.
    if (t.startsWith('-') && t.count('0') + t.count('.') + 1 == t.size())
        t.remove(0, 1); // a value rounded to zero is written without a sign
    return t;
}

} // namespace

QByteArray DbfWriter::Impl::encode(int i, const QVariant& v) const
{
    const Field& f = fields.at(i);
    // Null or invalid means blank whatever the field's type, so no conversion is tried.
    if (!v.isValid() || v.isNull())
        return {};
    QByteArray out;
    switch (f.type) {
    case FieldType::Character: {
        QString text;
        // A date goes into text as dd.MM.yyyy, and a double with up to 15 significant digits, so
        // 0.1 stays "0.1".
        if (v.typeId() == QMetaType::QDate)
            text = v.toDate().toString(QStringLiteral("dd.MM.yyyy"));
        else if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
            text = QString::number(v.toDouble(), 'g', 15);
        else if (v.canConvert<QString>())
            text = v.toString();
        else
            fail(i, QStringLiteral("значение не преобразуется в текст"));
        // Rethrown with the file and field in front; the original message is kept.
        try {
            out = encodeText(text, codePage);
        } catch (const CodePageError& e) {
            throw CodePageError(QStringLiteral("Файл %1, поле %2: %3").arg(path, f.name, QString::fromStdString(e.what())).toStdString());
        }
        // Trailing blanks are the field's own padding.
        while (out.size() > f.width && out.back() == ' ')
            out.chop(1);
        if (out.size() > f.width)
            fail(i, QStringLiteral("текст «%1» длиннее поля").arg(text));
        return out;
    }
    case FieldType::Numeric:
    case FieldType::Float: {
        QVariant n = v;
        // Text is parsed here as an integer first, so "12" stays whole with exact digits, and
        // otherwise as a double. bool and other non-text types are refused.
        if (!isNumberValue(v)) {
            if (v.typeId() != QMetaType::QString && v.typeId() != QMetaType::QByteArray)
                fail(i, QStringLiteral("значение не число"));
            const QString t = v.toString().trimmed();
            if (t.isEmpty())
                return {};
            bool ok = false;
            const qlonglong whole = t.toLongLong(&ok);
            if (ok) {
                n = whole;
            } else {
                const double x = t.toDouble(&ok);
                if (!ok)
                    fail(i, QStringLiteral("«%1» не число").arg(t));
                n = x;
            }
        }
        out = numberText(n, f.decimals);
        if (out.isEmpty())
            fail(i, QStringLiteral("значение не число"));
        if (out.size() > f.width)
            fail(i, QStringLiteral("число %1 не помещается в поле").arg(QString::fromLatin1(out)));
        // Numbers are right-aligned: "5.00" in a field of width 8 gets four blanks in front.
        return QByteArray(f.width - out.size(), ' ') + out;
    }
    case FieldType::Date: {
        QDate date;
        if (v.typeId() == QMetaType::QDate)
            date = v.toDate();
        else if (v.typeId() == QMetaType::QDateTime)
            date = v.toDateTime().date();
        else if (v.typeId() == QMetaType::QString) {
            const QString t = v.toString().trimmed();
            if (t.isEmpty())
                return {};
            // dd.MM.yyyy is tried first, then yyyyMMdd.
            date = QDate::fromString(t, QStringLiteral("dd.MM.yyyy"));
            if (!date.isValid())
                date = QDate::fromString(t, QStringLiteral("yyyyMMdd"));
            if (!date.isValid())
                fail(i, QStringLiteral("«%1» не дата").arg(t));
        } else
            fail(i, QStringLiteral("значение не дата"));
        // An invalid QDate or QDateTime passed in gives a blank field, not an error.
        if (!date.isValid())
            return {};
        // Only years 1 to 9999 fit the eight yyyyMMdd digits.
        if (date.year() < 1 || date.year() > 9999)
            fail(i, QStringLiteral("год %1 не помещается в поле").arg(date.year()));
        return date.toString(QStringLiteral("yyyyMMdd")).toLatin1();
    }
    case FieldType::Logical:
        // Only a real bool is taken; the text "T" or the number 1 is refused.
        if (v.typeId() != QMetaType::Bool)
            fail(i, QStringLiteral("значение не логическое"));
        return v.toBool() ? "T" : "F";
    }
    // Keeps the function from running off its end for any type outside the switch.
    fail(i, QStringLiteral("поля этого типа не записываются"));
}

// Every field is validated and normalized before shapelib creates anything, so a field refused
// here leaves no file. The language byte goes to shapelib as an LDID/ code-page string; the date
// and fields follow in order.
DbfWriter::DbfWriter(const QString& path, const QList<Field>& fields, CodePage cp, const QDate& lastModified)
    : d(std::make_unique<Impl>())
{
    d->path = path;
    d->codePage = cp;
    d->fields = fields;
    if (fields.isEmpty())
        throw DbfError(QStringLiteral("Таблица %1 без полей").arg(path));
    for (int i = 0; i < fields.size(); ++i) {
        Field& f = d->fields[i];
        const auto bad = [&](const QString& why) {
            return DbfError(QStringLiteral("Таблица %1, поле «%2»: %3").arg(path, f.name, why));
        };
        // Names are 1 to 10 characters of ASCII letters, digits and '_'.
        if (f.name.isEmpty() || f.name.size() > 10)
            throw bad(QStringLiteral("имя поля должно быть от 1 до 10 символов"));
        for (QChar c : f.name)
            if (!(c.unicode() < 0x80 && (c.isLetterOrNumber() || c == u'_')))
                throw bad(QStringLiteral("в имени поля допустимы латинские буквы, цифры и «_»"));
        // Compared case-insensitively with earlier fields only: "Name" after "NAME" is refused.
        if (indexOf(d->fields.mid(0, i), f.name) >= 0)
            throw bad(QStringLiteral("поле повторяется"));
        switch (f.type) {
        case FieldType::Character:
            if (f.width < 1 || f.width > 254)
                throw bad(QStringLiteral("длина текстового поля от 1 до 254"));
            f.decimals = 0;
            break;
        case FieldType::Numeric:
        case FieldType::Float:
            // Width 1 to 20, and decimals must leave room for a digit and the point: width 10
            // allows at most 8.
            if (f.width < 1 || f.width > 20 || f.decimals < 0 || (f.decimals > 0 && f.decimals > f.width - 2))
                throw bad(QStringLiteral("неверные длина или число знаков после точки"));
            break;
        case FieldType::Date:
            // D and L widths are forced, whatever the caller gave.
            f.width = 8;
            f.decimals = 0;
            break;
        case FieldType::Logical:
            f.width = 1;
            f.decimals = 0;
            break;
        default:
            throw bad(QStringLiteral("тип поля не поддерживается"));
        }
    }

    // Starts at 1 for the deletion mark.
    int recordLength = 1;
    for (const Field& f : std::as_const(d->fields))
        recordLength += f.width;
    d->record = QByteArray(recordLength, ' ');

    SAHooks h = hooks();
    t_path = QFile::encodeName(path);
    t_error.clear();
    // Example: Ibm866 gives "LDID/38", 38 being 0x26 in decimal.
    const QByteArray ldid = "LDID/" + QByteArray::number(languageDriverOf(cp));
    d->handle = DBFCreateLL(t_path.constData(), ldid.constData(), &h);
    if (!d->handle)
        throw DbfError(QStringLiteral("Не удалось создать файл %1%2").arg(path, shapelibError()));
    const QDate date = lastModified.isValid() ? lastModified : QDate::currentDate();
    // shapelib takes the year as years since 1900.
    DBFSetLastModifiedDate(d->handle, date.year() - 1900, date.month(), date.day());
    for (const Field& f : d->fields) {
        const QByteArray name = f.name.toLatin1();
        // The type letter is passed as shapelib's native type, so each field keeps the kind
        // validated above; on failure the handle is closed and nulled so the destructor skips it.
        if (DBFAddNativeFieldType(d->handle, name.constData(), static_cast<char>(f.type), f.width, f.decimals) < 0) {
            DBFClose(d->handle);
            d->handle = nullptr;
            throw DbfError(QStringLiteral("Таблица %1: поле %2 не добавлено%3").arg(path, f.name, shapelibError()));
        }
    }
}

DbfWriter::~DbfWriter()
{
    if (d->handle)
        DBFClose(d->handle);
}

// t_writeErrno is reset so only failures during this DBFClose are reported. The handle is nulled
// before any throw, so a second call and the destructor do nothing.
void DbfWriter::close()
{
    if (!d->handle)
        return;
    t_writeErrno = 0;
    DBFClose(d->handle);
    d->handle = nullptr;
    if (t_writeErrno != 0)
        throw DbfWriteError(QStringLiteral("Таблица %1 не записана: %2").arg(d->path, fileWriteErrorText(t_writeErrno)),
                            t_writeErrno);
}

const QList<Field>& DbfWriter::fields() const { return d->fields; }

int DbfWriter::fieldIndex(const QString& name) const
{
    return indexOf(d->fields, name);
}

// Gives 0 once the table is closed.
int DbfWriter::recordCount() const
{
    return d->handle ? DBFGetRecordCount(d->handle) : 0;
}

// Every value is encoded before anything is written, so a bad value throws with the table
// unchanged.
int DbfWriter::appendRecord(const QVariantList& values)
{
    if (values.size() > d->fields.size())
        throw DbfError(QStringLiteral("Таблица %1: значений %2, а полей %3").arg(d->path).arg(values.size()).arg(d->fields.size()));
    QList<QByteArray> encoded;
    encoded.reserve(values.size());
    for (int i = 0; i < values.size(); ++i)
        encoded.append(encodeField(i, values.at(i)));
    return appendEncoded(encoded);
}

QByteArray DbfWriter::encodeField(int field, const QVariant& value) const
{
    if (field < 0 || field >= d->fields.size())
        throw DbfError(QStringLiteral("В таблице %1 нет поля номер %2").arg(d->path).arg(field));
    QByteArray out = d->encode(field, value);
    // Checked after encoding, so a NUL from any type's conversion is refused.
    if (out.contains('\0'))
        d->fail(field, QStringLiteral("текст содержит нулевой символ"));
    return out;
}

// Only the count and each width are checked, not the content. Shorter values are left-aligned and
// padded with blanks, which is why encode pads numbers on the left itself.
int DbfWriter::appendEncoded(const QList<QByteArray>& values)
{
    if (!d->handle)
        throw DbfError(QStringLiteral("Таблица %1 закрыта").arg(d->path));
    if (values.size() > d->fields.size())
        throw DbfError(QStringLiteral("Таблица %1: значений %2, а полей %3").arg(d->path).arg(values.size()).arg(d->fields.size()));
    for (int i = 0; i < values.size(); ++i)
        if (values.at(i).size() > d->fields.at(i).width)
            d->fail(i, QStringLiteral("значение длиннее поля"));
    // The new record's 0-based number is the count before the write.
    const int record = DBFGetRecordCount(d->handle);
    // The whole record at once, laid out as the table keeps it: the deletion
    // mark, then each value left in its field and padded with blanks.
    d->record.fill(' ');
    // Byte 0, the deletion mark, stays a blank, meaning not deleted.
    char* at = d->record.data() + 1;
    for (int i = 0; i < d->fields.size(); ++i) {
        if (i < values.size())
            std::memcpy(at, values.at(i).constData(), std::size_t(values.at(i).size()));
        at += d->fields.at(i).width;
    }
    t_error.clear();
    // Both are cleared so what follows belongs to this write. Because writes are windowed, a
    // system failure seen here may come from flushing bytes of earlier records; it is reported as
    // DbfWriteError before any shapelib failure.
    t_writeErrno = 0;
    const bool written = DBFWriteTuple(d->handle, record, d->record.data());
    if (t_writeErrno != 0)
        throw DbfWriteError(QStringLiteral("Таблица %1: запись %2 не записана: %3")
                                .arg(d->path)
                                .arg(record + 1)
                                .arg(fileWriteErrorText(t_writeErrno)),
                            t_writeErrno);
    if (!written)
        throw DbfError(QStringLiteral("Таблица %1: запись %2 не записана%3").arg(d->path).arg(record + 1).arg(shapelibError()));
    return record;
}

// Keys match fields case-insensitively; when two keys name the same field, the one later in
// QVariantMap's key order wins.
int DbfWriter::appendRecord(const QVariantMap& valuesByName)
{
    QVariantList values;
    for (int i = 0; i < d->fields.size(); ++i)
        values.append(QVariant());
    for (auto it = valuesByName.cbegin(); it != valuesByName.cend(); ++it) {
        const int i = fieldIndex(it.key());
        if (i < 0)
            throw DbfError(QStringLiteral("В таблице %1 нет поля %2").arg(d->path, it.key()));
        values[i] = it.value();
    }
    return appendRecord(values);
}

// Only already appended records, 0-based, can be marked; a closed table, a bad number or a
// shapelib failure all throw DbfError.
void DbfWriter::markDeleted(int record, bool deleted)
{
    if (!d->handle || record < 0 || record >= DBFGetRecordCount(d->handle)
        || !DBFMarkRecordDeleted(d->handle, record, deleted ? 1 : 0))
        throw DbfError(QStringLiteral("Таблица %1: запись %2 не помечена").arg(d->path).arg(record + 1));
}

} // namespace taven::dbf
