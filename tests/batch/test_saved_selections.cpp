// Criteria sets in kv.ini: the keys a set is written under, what a reader
// makes of missing keys, and sets read back by a new settings object as
// after a restart.

#include "batch/SavedSelections.h"
#include "platform/IniFile.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace taven;

namespace {

// Each test gets its own folder; separate IniFile objects on the same path see what the others
// have written.
class SavedSets : public ::testing::Test {
protected:
    QString path() const { return dir.filePath(QStringLiteral("kv.ini")); }
    QTemporaryDir dir;
};

// Builds a criterion from its UTF-8 text and a Latin-1 field name.
Criterion crit(const char* text, const char* field) { return {QString::fromUtf8(text), QLatin1String(field)}; }

TEST_F(SavedSets, SetTwoIsWrittenUnderItsKeysAndOldMovementCriteriaGo)
{
    {
        // This object lives in its own block, so it is gone before the file is read again below.
        IniFile ini(path());
        // Stale movement criteria of set 2. They are absent from the key list at the next check,
        // so writing a set with no movement criteria removes them.
        ini.writeText(QStringLiteral("SavedSearchValues"), QStringLiteral("V2Pacmov1Str"), QStringLiteral("МЭС = 1"));
        ini.writeText(QStringLiteral("SavedSearchValues"), QStringLiteral("V2Pacmov16Str"), QStringLiteral("МЭС = 2"));
        writeSavedSet(ini, QString::fromLatin1(SavedSetsSection), 2,
                      {QStringLiteral("Мои"),
                       {crit("Фамилия = ИВАНОВ", "SUR_NAME"), crit("Пол = 1", "SEX")},
                       {}});
    }
    IniFile ini(path());  // a new object, as after a restart
    const QString s = QStringLiteral("SavedSearchValues");
    // Value2 holds the set's number, then comes one Str and Field pair for each case criterion,
    // numbered from 1, and then the caption.
    EXPECT_EQ(ini.keys(s), (QStringList{"Value2", "V2Pacient1Str", "V2Pacient1Field", "V2Pacient2Str",
                                        "V2Pacient2Field", "V2Caption"}));
    EXPECT_EQ(ini.readText(s, QStringLiteral("Value2")), QStringLiteral("2"));
    EXPECT_EQ(ini.readText(s, QStringLiteral("V2Pacient2Str")), QStringLiteral("Пол = 1"));
    EXPECT_EQ(ini.readText(s, QStringLiteral("V2Pacient2Field")), QStringLiteral("SEX"));
    EXPECT_EQ(ini.readText(s, QStringLiteral("V2Caption")), QStringLiteral("Мои"));

    // readSavedSet returns an empty optional when the set is missing, so the test asserts before
    // it dereferences.
    const auto set = readSavedSet(ini, s, 2);
    ASSERT_TRUE(set);
    EXPECT_EQ(set->caption, QStringLiteral("Мои"));
    EXPECT_EQ(set->caseCriteria, (QList<Criterion>{crit("Фамилия = ИВАНОВ", "SUR_NAME"), crit("Пол = 1", "SEX")}));
    EXPECT_TRUE(set->movementCriteria.isEmpty());
}

TEST_F(SavedSets, FewerCriteriaLeaveOldFieldKeysThatAreNeverRead)
{
    IniFile ini(path());
    const QString s = QString::fromLatin1(SavedSetsSection);
    writeSavedSet(ini, s, 3, {QString(), {crit("Имя = А", "FIRST_NAME"), crit("Имя = Б", "FIRST_NAME")},
                              {crit("МЭС = 7", "MESL")}});
    // Rewriting set 3 with one criterion drops the second Str key and the movement criterion, but
    // the second Field key stays.
    writeSavedSet(ini, s, 3, {QString(), {crit("Имя = В", "FIRST_NAME")}, {}});
    // The leftover V3Pacient2Field has no Str beside it, and the read below returns only the first
    // criterion.
    EXPECT_TRUE(ini.hasKey(s, QStringLiteral("V3Pacient2Field")));
    EXPECT_FALSE(ini.hasKey(s, QStringLiteral("V3Pacient2Str")));
    const auto set = readSavedSet(ini, s, 3);
    ASSERT_TRUE(set);
    EXPECT_EQ(set->caseCriteria, (QList<Criterion>{crit("Имя = В", "FIRST_NAME")}));
    EXPECT_TRUE(set->movementCriteria.isEmpty());
    // A set saved with an empty caption reads back empty; only a missing caption key gets the
    // default name seen below.
    EXPECT_EQ(set->caption, QString());  // saved without a name
}

TEST_F(SavedSets, MissingKeysAsAReaderSeesThem)
{
    QFile f(path());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The file is written as raw bytes rather than through IniFile, and it holds set 4 without a
    // caption or a field key, a Str of set 5 without Value5, and a set in the other section.
    f.write("[SavedSearchValues]\nValue4=4\nV4Pacient1Str=\xd4\xe0\xec\xe8\xeb\xe8\xff = X\n"
            "V5Pacient1Str=lost\n[SavedSearchValues1]\nValue1=1\nV1Pacmov1Str=\xcc\xdd\xd1 = 1\n"
            "V1Pacmov1Field=MESL\n");
    f.close();
    IniFile ini(path());
    const auto four = readSavedSet(ini, QString::fromLatin1(SavedSetsSection), 4);
    ASSERT_TRUE(four);
    // A missing caption becomes "Выборка" plus the set number, and a Str without a Field key gets
    // the field "error".
    EXPECT_EQ(four->caption, QStringLiteral("Выборка 4"));
    EXPECT_EQ(four->caseCriteria, (QList<Criterion>{{QStringLiteral("Фамилия = X"), QStringLiteral("error")}}));
    // A set exists only when its Value key does; V5Pacient1Str alone is ignored.
    EXPECT_FALSE(readSavedSet(ini, QString::fromLatin1(SavedSetsSection), 5));  // no Value5
    // LastSelectionSection is a different section, with its own numbering from 1.
    const auto last = readSavedSet(ini, QString::fromLatin1(LastSelectionSection), 1);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->movementCriteria, (QList<Criterion>{crit("МЭС = 1", "MESL")}));
}

} // namespace
