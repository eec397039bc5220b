/*
 * Replaces the rows of reference tables with the records of dBASE files found in the program
 * folder. Each entry of kFiles names a file, its table and how each field is copied.
 * replaceReferenceRows checks the fields against the table's columns, creating the table from the
 * schema script if it is missing. It then deletes all rows and inserts each record, converting
 * every value first by the copy's kind and then by the column's type. importReferenceFile runs
 * this in the connection's transaction and moves the file aside before the commit, so a file
 * disappears only when its rows are kept.
 */
#include "data/RefImport.h"

#include "data/Sql.h"

#include "data/DM.h"
#include "data/DataError.h"
#include "data/SqlFolders.h"
#include "data/SqlScript.h"
#include "platform/UserDialogs.h"
#include "platform/dbf/Dbf.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

#include <cmath>

namespace taven {
namespace {

using K = CopyKind;

// A column's engine type code, scale and character length, as columnsOf reads them. forColumn
// chooses its conversion by these.
struct Column {
    int type = 0;    // RDB$FIELD_TYPE
    int scale = 0;
    int length = 0;  // characters of a text column
};

// The RDB$FIELD_TYPE codes that forColumn tells apart; any other code is treated as text.
enum : int {
    SmallInt = 7,
    Int = 8,
    Float = 10,
    Date = 12,
    Time = 13,
    Char = 14,
    BigInt = 16,
    Double = 27,
    Timestamp = 35,
    Varchar = 37,
};

// Names are trimmed and uppercased, which is the form replaceReferenceRows looks columns up by. A
// table that does not exist yields an empty hash, and that is how a missing table is detected.
QHash<QString, Column> columnsOf(Connection& c, const QString& table)
{
    QSqlQuery q = sql::run(c.database(),
                           QStringLiteral("SELECT TRIM(RF.RDB$FIELD_NAME), F.RDB$FIELD_TYPE, F.RDB$FIELD_SCALE, "
                                          "F.RDB$CHARACTER_LENGTH FROM RDB$RELATION_FIELDS RF "
                                          "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
                                          "WHERE RF.RDB$RELATION_NAME = ?"),
                           {table});
    QHash<QString, Column> columns;
    while (q.next())
        columns.insert(q.value(0).toString().toUpper(),
                       Column{q.value(1).toInt(), q.value(2).toInt(), q.value(3).toInt()});
    return columns;
}

// A missing table is made as the program's schema makes it.
void createTable(Connection& c, const QString& table)
{
    // Matches only the statement that creates this very table, e.g. "CREATE TABLE OKSM (" in any
    // case or spacing. A longer name such as OKSM2 does not match, because the name must be
    // followed by optional blanks and the parenthesis.
    const QRegularExpression head(
        QStringLiteral("^\\s*CREATE\\s+TABLE\\s+%1\\s*\\(").arg(QRegularExpression::escape(table)),
        QRegularExpression::CaseInsensitiveOption);
    for (const QString& statement : splitSqlScript(schemaScript())) {
        if (!head.match(statement).hasMatch())
            continue;
        try {
            sql::exec(c.database(), statement);
        } catch (const DataError& e) {
            throw DataError(QStringLiteral("таблица %1 не создана: %2").arg(table, e.text()));
        }
        // The new table is committed before rows go into it, so a later rollback of the import
        // removes the rows but keeps the table.
        c.commitRestart();
        return;
    }
    throw DataError(QStringLiteral("в схеме базы нет таблицы %1").arg(table));
}

QDate dateFromText(const QString& text)
{
    const QString t = text.trimmed();
    // Formats are tried in order and the first valid date wins. "05.03.2024" and "5.3.2024" are
    // read day first; "2024-03-05" and "20240305" are read year first. Anything else gives an
    // invalid date, which callers report as not a date.
    for (const char* format : {"dd.MM.yyyy", "d.M.yyyy", "yyyy-MM-dd", "yyyyMMdd"}) {
        const QDate d = QDate::fromString(t, QLatin1String(format));
        if (d.isValid())
            return d;
    }
    return {};
}

// Only 64-bit integers and doubles count as numbers; values of other types go to the callers'
// other branches.
bool isNumber(const QVariant& v)
{
    return v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Double;
}

QString numberText(const QVariant& v)
{
    // Doubles print with up to 15 significant digits in the shortest form, so 12.5 gives "12.5"
    // and 3.0 gives "3".
    return v.typeId() == QMetaType::Double ? QString::number(v.toDouble(), 'g', 15) : v.toString();
}

// The file's value (as the DBF layer reads it) after the kind of copy.
QVariant byKind(const QVariant& v, CopyKind kind, QString* why)
{
    // Null and blank text count alike as empty, so a field of spaces holds no value.
    const bool empty = v.isNull() || (v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty());
    switch (kind) {
    case K::Integer:
    case K::Number: {
        // An empty numeric field becomes 0, not null.
        if (empty)
            return kind == K::Integer ? QVariant(qlonglong(0)) : QVariant(0.0);
        if (isNumber(v))
            return kind == K::Integer && v.typeId() == QMetaType::Double ? QVariant(qRound64(v.toDouble())) : v;
        if (v.typeId() == QMetaType::QString) {
            bool ok = false;
            const QString t = v.toString().trimmed();
            // Text is tried as a whole number first, so "12" stays an integer even for Number.
            // Failing that, it is read as a double: "12.7" gives 13 for Integer and 12.7 for
            // Number.
            const qlonglong whole = t.toLongLong(&ok);
            if (ok)
                return whole;
            const double x = t.toDouble(&ok);
            if (ok)
                return kind == K::Integer ? QVariant(qRound64(x)) : QVariant(x);
        }
        *why = QStringLiteral("«%1» не число").arg(v.toString());
        return {};
    }
    // Value keeps the file's own type; only empty values become null.
    case K::Value:
        return empty ? QVariant() : v;
    case K::Text:
        if (empty)
            return {};
        if (isNumber(v))
            return numberText(v);
        // A logical field becomes the text True or False.
        if (v.typeId() == QMetaType::Bool)
            return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        return v; // text, or a date that stays a date until the column says otherwise
    case K::Date:
        if (empty)
            return {};
        // A date field passes as it is; text must match one of dateFromText's formats.
        if (v.typeId() == QMetaType::QDate)
            return v;
        if (v.typeId() == QMetaType::QString) {
            const QDate d = dateFromText(v.toString());
            if (d.isValid())
                return d;
        }
        *why = QStringLiteral("«%1» не дата").arg(v.toString());
        return {};
    }
    return {};
}

// The value in the type of the column it goes to. A text longer than the
// column is cut to its width, as the table's text fields always did.
QVariant forColumn(const QVariant& v, const Column& c, QString* why)
{
    // A null from byKind, including one that failed with *why set, passes on as null, and the
    // caller then checks why.
    if (!v.isValid() || v.isNull())
        return {};
    switch (c.type) {
    case SmallInt:
    case Int:
    case BigInt:
        // Integer columns with scale 0 take whole numbers only. A double is rounded, and text must
        // parse as an integer. So the text "12.5" is refused, while the number 12.5 becomes 13.
        if (c.scale == 0) {
            if (v.typeId() == QMetaType::LongLong)
                return v;
            if (v.typeId() == QMetaType::Double)
                return qRound64(v.toDouble());
            if (v.typeId() == QMetaType::QString) {
                bool ok = false;
                const qlonglong whole = v.toString().trimmed().toLongLong(&ok);
                if (ok)
                    return whole;
            }
            *why = QStringLiteral("«%1» не целое число").arg(v.toString());
            return {};
        }
        // A nonzero scale means the integer-typed column holds an exact fraction, so the value
        // goes in as a double, as for a floating column.
        [[fallthrough]];
    case Float:
    case Double: {
        if (isNumber(v))
            return v.toDouble();
        bool ok = false;
        // Text is read as a double; a value of any other type is refused.
        const double x = v.typeId() == QMetaType::QString ? v.toString().trimmed().toDouble(&ok) : 0.0;
        if (ok)
            return x;
        *why = QStringLiteral("«%1» не число").arg(v.toString());
        return {};
    }
    case Date:
    // Date and timestamp columns both accept a date or date text.
    case Timestamp: {
        if (v.typeId() == QMetaType::QDate)
            return v;
        const QDate d = v.typeId() == QMetaType::QString ? dateFromText(v.toString()) : QDate();
        if (d.isValid())
            return d;
        *why = QStringLiteral("«%1» не дата").arg(v.toString());
        return {};
    }
    // Text columns, and any type without its own case, get text: a date as dd.MM.yyyy, a number
    // through numberText. Only CHAR and VARCHAR with a known length are cut, e.g. a 7-character
    // value in a 5-character column keeps its first 5.
    default: {
        QString text = v.typeId() == QMetaType::QDate ? v.toDate().toString(QStringLiteral("dd.MM.yyyy"))
                       : isNumber(v)                  ? numberText(v)
                                                      : v.toString();
        if ((c.type == Varchar || c.type == Char) && c.length > 0 && text.size() > c.length)
            text.truncate(c.length);
        // Text that ends up empty is stored as null.
        if (text.isEmpty())
            return {};
        return text;
    }
    }
}

// A dBASE file as the import reads it.
class DbfRows : public ReferenceRows {
public:
    // The reader is held by reference, so it must outlive this object; importReferenceFile keeps
    // both in one scope.
    explicit DbfRows(dbf::DbfReader& file) : m_file(file) {}
    int fieldIndex(const QString& name) const override { return m_file.fieldIndex(name); }
    QString fieldName(int index) const override { return m_file.fields().at(index).name; }
    bool next() override { return m_file.next(); }
    // The position is the reader's record number plus one and appears in replaceReferenceRows'
    // error texts.
    QString position() const override { return QStringLiteral("запись %1").arg(m_file.recordNumber() + 1); }
    QVariant value(int index) const override
    {
        // A DBF read error becomes a DataError so that replaceReferenceRows reports it with its
        // record and field.
        try {
            return m_file.value(index);
        } catch (const dbf::DbfError& e) {
            throw DataError(e.text());
        }
    }

private:
    dbf::DbfReader& m_file;
};

// Turns an entry's Latin-1 names into the FieldCopy list that replaceReferenceRows takes, keeping
// the order, kind and optional flag.
QList<FieldCopy> copiesOf(const ReferenceFile& ref)
{
    QList<FieldCopy> copies;
    for (const ReferenceCopy& copy : ref.copies)
        copies.append({QString::fromLatin1(copy.field), QString::fromLatin1(copy.column), copy.kind, copy.optional});
    return copies;
}

// The reference files, in the order ImportReferenceFiles takes those of one step. Each entry gives
// the routine name written to the update log, the step, the file name, the table, the field
// copies, a success message (null: none shown) and a failure message.
const QList<ReferenceFile> kFiles = {
    {"ImportSprVpolis", 30, "spr_vpolis.dbf", "SPR_VPOLIS",
     {{"ID_VPOLIS", "ID_VPOLIS", K::Integer}, {"VPOLIS_NAM", "VPOLIS_NAME", K::Text}},
     "Обновление справочника подтверждающего факт страхования произведено",
     "Обновление  справочника подтверждающего факт страхования не было произведено."},
    {"ImportResult", 30, "spr_result.dbf", "RESULT",
     {{"RESULTID", "RESULTID", K::Integer}, {"RESULTNAME", "RESULTNAME", K::Text}, {"COD_INO", "COD_INO", K::Value}},
     nullptr, "Обновление  результатов не было произведено."},
    {"ImportSprVidpom", 30, "vidpom.dbf", "SPR_VIDPOM",
     {{"ID_VIDPOM", "ID_VIDPOM", K::Integer},
      {"VIDPOM_NAM", "VIDPOM_NAME", K::Text},
      {"DATE_BEG", "DATE_BEG", K::Text},
      {"DATE_END", "DATE_END", K::Text}},
     "Обновление справочников видов помощи произведено",
     "Обновление  справочников видов помощи не было произведено."},
    {"ImportOksm", 36, "oksm.dbf", "OKSM", {{"kod", "KOD", K::Text}, {"name11", "NAME11", K::Text}}, nullptr,
     "Обновление  ОКСМ не было произведено."},
    {"ImportDoctype", 36, "spr_doc.dbf", "DOCTYPE",
     {{"id", "DOCTYPE_ID", K::Integer},
      {"name", "DOCTYPE_NAME", K::Text},
      {"namel", "DOCTYPE_NAMEL", K::Text},
      {"cod_o", "COD_O", K::Value},
      {"cod_s", "COD_S", K::Value}},
     nullptr, "Обновление  типов документов не было произведено."},
    {"ImportEffect", 36, "spr_eff.dbf", "EFFECT",
     {{"effect_id", "EFFECT_ID", K::Integer},
      {"effect_nam", "EFFECT_NAME", K::Text},
      {"cod_o", "COD_O", K::Integer},
      {"cod_s", "COD_S", K::Integer}},
     nullptr, "Обновление  исхода лечения не было произведено."},
    {"ImportKonting", 36, "spr_kont.dbf", "KONTING",
     {{"code", "CODE", K::Integer},
      {"name", "NAME", K::Text},
      {"typek", "TYPEK", K::Integer},
      {"cod_o", "COD_O", K::Value},
      {"cod_s", "COD_S", K::Value}},
     nullptr, "Обновление  социального положения не было произведено."},
    {"ImportArea", 36, "spr_area.dbf", "AREA",
     {{"code", "CODE", K::Integer}, {"name", "NAME", K::Text}, {"cod2", "COD2", K::Text}}, nullptr,
     "Обновление  регионов не было произведено."},
    {"ImportSprPred", 36, "spr_pred.dbf", "SPR_PRED", {{"id", "ID", K::Integer}, {"namepred", "NAMEPRED", K::Text}},
     nullptr, "Обновление  представителей не было произведено."},
    {"ImportSprSpec", 36, "spr_spec.dbf", "SPR_SPEC",
     {{"cod", "COD", K::Text},
      {"namespec", "NAMESPEC", K::Text},
      {"DATE_BEGIN", "DATE_BEGIN", K::Text},
      {"DATE_END", "DATE_END", K::Text}},
     "Обновление специальностей произведено", "Обновление  специальностей не было произведено."},
    {"ImportSprStreet", 36, "spr_street.dbf", "SPR_STREET",
     {{"cod", "COD", K::Integer}, {"name_p", "NAME_STREET", K::Text}}, nullptr,
     "Обновление видов улиц не было произведено."},
    {"ImportSprPunkt", 36, "spr_punkt.dbf", "SPR_PUNKT",
     {{"cod", "COD", K::Integer}, {"name_p", "NAME_PUNKT", K::Text}}, nullptr,
     "Обновление видов населенных пунктов не было произведено."},
    {"ImportErrtype", 36, "errors.dbf", "ERRTYPE",
     {{"errtype_id", "ERRTYPE_ID", K::Integer}, {"errtype_na", "ERRTYPE_NAME", K::Text}},
     "Обновление ошибок произведено", "Обновление не было произведено.", true},
    {"ImportMkb", 36, "mkb.dbf", "SUBITEMSMKB", {{"ds", "MKB", K::Text}, {"name_ds", "MKB_NAME", K::Text}},
     "Обновление МКБ произведено", "Обновление МКБ не было произведено."},
    {"ImportSprTravma", 41, "spr_trav.dbf", "SPR_TRAVMA", {{"cod", "COD", K::Integer}, {"name_t", "NAME_T", K::Text}},
     nullptr, "Обновление справочника видов травм не было произведено."},
    {"ImportSmoIno", 41, "smo_ino_m.dbf", "SMO_INO",
     {{"cod", "COD", K::Integer},
      {"name", "NAME", K::Text},
      {"okato", "OKATO", K::Text, true},
      {"ogrn", "OGRN", K::Text, true}},
     "Обновление иногородних СМО произведено", "Обновление иногородних СМО не было произведено."},
    {"ImportDopSt", 41, "dop_st.dbf", "DOP_ST",
     {{"cod", "COD", K::Integer},
      {"name", "NAME", K::Text},
      {"st1", "ST1", K::Number},
      {"st2", "ST2", K::Number},
      {"st9", "ST9", K::Number},
      {"st10", "ST10", K::Number},
      {"st14", "ST14", K::Number},
      {"summa", "SUMMA", K::Number},
      {"date_begin", "DATE_BEGIN", K::Date},
      {"date_end", "DATE_END", K::Date}},
     "Обновление ДС произведено", "Обновление ДС не было произведено."},
};

// A file name without an entry gives false, and nothing is imported.
bool importNamed(TDM& dm, const char* fileName, const QString& path)
{
    const ReferenceFile* ref = referenceFile(QString::fromLatin1(fileName));
    return ref && importReferenceFile(dm, *ref, path);
}

} // namespace

void replaceReferenceRows(Connection& connection, const QString& table, const QList<FieldCopy>& copies,
                          ReferenceRows& rows)
{
    // An empty column list means the table is missing; it is created from the schema script and
    // read again.
    QHash<QString, Column> columns = columnsOf(connection, table);
    if (columns.isEmpty()) {
        createTable(connection, table);
        columns = columnsOf(connection, table);
    }

    struct Target {
        int field;
        CopyKind kind;
        Column column;
    };
    QList<Target> targets;
    QStringList names;
    // Every field and column is checked before anything is deleted, so a file missing a required
    // field, or one naming an unknown column, leaves the table's rows as they were. An optional
    // field absent from the file is left out of the insert.
    for (const FieldCopy& copy : copies) {
        const int field = rows.fieldIndex(copy.field);
        if (field < 0) {
            if (copy.optional)
                continue;
            throw DataError(QStringLiteral("в файле нет поля %1").arg(copy.field));
        }
        const QString column = copy.column.toUpper();
        if (!columns.contains(column))
            throw DataError(QStringLiteral("в таблице %1 нет столбца %2").arg(table, column));
        targets.append({field, copy.kind, columns.value(column)});
        names.append(column);
    }

    // All rows are deleted first; if any record then fails, the caller's rollback brings them
    // back.
    try {
        sql::exec(connection.database(), QStringLiteral("DELETE FROM ") + table);
    } catch (const DataError& e) {
        throw DataError(QStringLiteral("строки таблицы %1 не удалены: %2").arg(table, e.text()));
    }
    // One statement is prepared for all records, with columns in target order, so each record's
    // values line up with names.
    sql::Statement insert(connection.database(),
                          QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                              .arg(table, names.join(QStringLiteral(", ")), sql::placeholders(names.size())));
    QVariantList values;
    while (rows.next()) {
        values.clear();
        for (int i = 0; i < targets.size(); ++i) {
            const Target& t = targets.at(i);
            QString why;
            QVariant v;
            try {
                // Both conversion steps share why. A failure in byKind returns null, which
                // forColumn passes on untouched, so the first reason stands.
                v = forColumn(byKind(rows.value(t.field), t.kind, &why), t.column, &why);
            } catch (const DataError& e) {
                why = e.text();
            }
            // One bad value stops the whole file; the message names the record and the file's
            // field.
            if (!why.isEmpty())
                throw DataError(QStringLiteral("%1, поле %2: %3").arg(rows.position(), rows.fieldName(t.field), why));
            values << v;
        }
        try {
            insert.exec(values);
        } catch (const DataError& e) {
            // A record the table refuses also stops the file, and its position is named.
            throw DataError(QStringLiteral("%1 не принята таблицей %2: %3").arg(rows.position(), table, e.text()));
        }
    }
}

const QList<ReferenceFile>& referenceFiles()
{
    return kFiles;
}

// File names compare case-insensitively; the first matching entry wins, and null means none
// matches.
const ReferenceFile* referenceFile(const QString& fileName)
{
    for (const ReferenceFile& ref : kFiles)
        if (fileName.compare(QLatin1String(ref.fileName), Qt::CaseInsensitive) == 0)
            return &ref;
    return nullptr;
}

// The exact name is tried first. Then the folder is listed by name, hidden and system files
// included, and the first case-insensitive match is taken. An empty result means the file is not
// there.
QString findReferenceFile(const QString& programDir, const QString& fileName)
{
    QDir dir(programDir);
    if (QFileInfo(dir.filePath(fileName)).isFile())
        return dir.filePath(fileName);
    for (const QFileInfo& entry : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name))
        if (entry.fileName().compare(fileName, Qt::CaseInsensitive) == 0)
            return entry.filePath();
    return {};
}

bool importReferenceFile(TDM& dm, const ReferenceFile& ref, const QString& path, QString* error)
{
    // Every failure before the commit rolls back the transaction, undoing the delete and the
    // inserts, and starts a new one.
    const auto fail = [&](const QString& why) {
        dm.rollbackRestart();
        if (error)
            *error = why;
        return false;
    };
    try {
        // The file is read as it lies; the reader is closed before the file
        // is moved.
        dbf::DbfReader file(path);
        DbfRows rows(file);
        replaceReferenceRows(dm.connection(), QString::fromLatin1(ref.table), copiesOf(ref), rows);
    } catch (const dbf::DbfError& e) {
        return fail(e.text());
    } catch (const DataError& e) {
        return fail(e.text());
    } catch (const CodePageError& e) {
        return fail(QString::fromStdString(e.what()));
    }

    // The file must go with the commit: it is moved aside first, so a file
    // that cannot be removed fails the import, and a failed commit gives the
    // file back for the next start.
    const QString aside = path + QStringLiteral(".taken");
    // An old .taken file is removed first, because a rename does not replace an existing file.
    QFile::remove(aside);
    if (!QFile::rename(path, aside))
        return fail(QStringLiteral("файл %1 не удаляется").arg(path));
    // A failed commit puts the file back under its own name and reports the commit's error.
    try {
        dm.commitRestart();
    } catch (const DataError& e) {
        QFile::rename(aside, path);
        if (error)
            *error = e.text();
        return false;
    }
    // The moved file goes only after the commit; then the reference data is told of the change and
    // the error text is cleared.
    QFile::remove(aside);
    dm.referenceData.changed();
    if (error)
        error->clear();
    return true;
}

// Runs the entries of one step. A file not found is passed over silently, and an entry that asks
// first goes ahead only after a Yes. A failure is written to the update log with the routine, path
// and reason, and the entry's failure message is shown. Each file commits on its own, so one
// failure does not undo the others.
void ImportReferenceFiles(TDM& dm, const QString& programDir, int step)
{
    for (const ReferenceFile& ref : kFiles) {
        if (ref.step != step)
            continue;
        const QString path = findReferenceFile(programDir, QString::fromLatin1(ref.fileName));
        if (path.isEmpty())
            continue;
        if (ref.askFirst
            && dm.dialogs().question(QStringLiteral("Будет произведено обновление справочника ошибок. Продолжить ?"),
                                     DialogButton::Yes | DialogButton::No, MessageKind::Warning,
                                     QStringLiteral("Предупреждение"))
                   != DialogButton::Yes)
            continue;
        QString error;
        if (importReferenceFile(dm, ref, path, &error)) {
            if (ref.successMessage)
                dm.dialogs().message(QString::fromUtf8(ref.successMessage), MessageKind::Information);
        } else {
            appendUpdateLog(programDir, QStringLiteral("%1: файл %2 не принят: %3").arg(QLatin1String(ref.routine), path, error));
            dm.dialogs().message(QString::fromUtf8(ref.failureMessage), MessageKind::Error);
        }
    }
}

// Each function takes the file at the given path, using the table entry found by its fixed file
// name.
bool ImportSprVpolis(TDM& dm, const QString& path) { return importNamed(dm, "spr_vpolis.dbf", path); }
bool ImportResult(TDM& dm, const QString& path) { return importNamed(dm, "spr_result.dbf", path); }
bool ImportSprVidpom(TDM& dm, const QString& path) { return importNamed(dm, "vidpom.dbf", path); }
bool ImportOksm(TDM& dm, const QString& path) { return importNamed(dm, "oksm.dbf", path); }
bool ImportDoctype(TDM& dm, const QString& path) { return importNamed(dm, "spr_doc.dbf", path); }
bool ImportEffect(TDM& dm, const QString& path) { return importNamed(dm, "spr_eff.dbf", path); }
bool ImportKonting(TDM& dm, const QString& path) { return importNamed(dm, "spr_kont.dbf", path); }
bool ImportArea(TDM& dm, const QString& path) { return importNamed(dm, "spr_area.dbf", path); }
bool ImportSprPred(TDM& dm, const QString& path) { return importNamed(dm, "spr_pred.dbf", path); }
bool ImportSprSpec(TDM& dm, const QString& path) { return importNamed(dm, "spr_spec.dbf", path); }
bool ImportSprStreet(TDM& dm, const QString& path) { return importNamed(dm, "spr_street.dbf", path); }
bool ImportSprPunkt(TDM& dm, const QString& path) { return importNamed(dm, "spr_punkt.dbf", path); }
bool ImportErrtype(TDM& dm, const QString& path) { return importNamed(dm, "errors.dbf", path); }
bool ImportMkb(TDM& dm, const QString& path) { return importNamed(dm, "mkb.dbf", path); }
bool ImportSprTravma(TDM& dm, const QString& path) { return importNamed(dm, "spr_trav.dbf", path); }
bool ImportSmoIno(TDM& dm, const QString& path) { return importNamed(dm, "smo_ino_m.dbf", path); }
bool ImportDopSt(TDM& dm, const QString& path) { return importNamed(dm, "dop_st.dbf", path); }

} // namespace taven
