/*
 * Stores and reloads criteria sets in an ini file, under keys built from the set number, list
 * name, entry index and part. Writing deletes earlier Str keys of each list, then writes the Value
 * marker, both criteria lists and the caption inside one writeTogether call. Reading treats the
 * text "error" as the mark of a missing key, gives up on the whole set when Value is missing, and
 * ends each list at its first missing Str key.
 */
#include "batch/SavedSelections.h"

#include "platform/IniFile.h"

namespace taven {

namespace {

// What a reader gets back for a missing key.
const QString Missing = QStringLiteral("error");
// How many Str keys of a list are deleted before that list is written.
constexpr int ClearedKeys = 16;

QString key(int n, const char* list, int i, const char* part)
{
    // For n = 3, list "Pacient", entry 2 and part "Str" this gives "V3Pacient2Str".
    return QStringLiteral("V%1%2%3%4").arg(n).arg(QLatin1String(list)).arg(i).arg(QLatin1String(part));
}

void writeList(IniFile& ini, const QString& section, int n, const char* list, const QList<Criterion>& criteria)
{
    for (int i = 1; i <= ClearedKeys; ++i)
        ini.deleteKey(section, key(n, list, i, "Str"));
    int i = 1;
    for (const Criterion& c : criteria) {
        ini.writeText(section, key(n, list, i, "Str"), c.text);
        ini.writeText(section, key(n, list, i, "Field"), c.field);
        ++i;
    }
}

QList<Criterion> readList(const IniFile& ini, const QString& section, int n, const char* list)
{
    QList<Criterion> out;
    // No upper bound: the loop stops at the first index whose Str key reads back as the Missing
    // text.
    for (int i = 1;; ++i) {
        const QString text = ini.readText(section, key(n, list, i, "Str"), Missing);
        if (text == Missing)
            break;
        out.append({text, ini.readText(section, key(n, list, i, "Field"), Missing)});
    }
    return out;
}

} // namespace

void writeSavedSet(IniFile& ini, const QString& section, int n, const SavedSet& set)
{
    // a set is stored whole or not at all
    ini.writeTogether([&] {
        ini.writeText(section, QStringLiteral("Value%1").arg(n), QString::number(n));
        writeList(ini, section, n, "Pacient", set.caseCriteria);
        writeList(ini, section, n, "Pacmov", set.movementCriteria);
        ini.writeText(section, QStringLiteral("V%1Caption").arg(n), set.caption);
    });
}

std::optional<SavedSet> readSavedSet(const IniFile& ini, const QString& section, int n)
{
    // The Value<n> key alone decides whether set n exists.
    if (ini.readText(section, QStringLiteral("Value%1").arg(n), Missing) == Missing)
        return std::nullopt;
    SavedSet set;
    set.caption = ini.readText(section, QStringLiteral("V%1Caption").arg(n), Missing);
    if (set.caption == Missing)
        set.caption = QStringLiteral("Выборка %1").arg(n);
    set.caseCriteria = readList(ini, section, n, "Pacient");
    set.movementCriteria = readList(ini, section, n, "Pacmov");
    return set;
}

} // namespace taven
