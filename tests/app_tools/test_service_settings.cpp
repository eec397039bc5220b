// The settings page's values in kv.ini, the UKMP check and the sort order.

#include "app/ServiceSettings.h"
#include "platform/SettingsIni.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <set>

using namespace taven;

namespace {

// Tests the settings page against a temporary kv.ini. The page is read with readSettingsPage,
// edited and written back with writeSettingsPage. Checks cover the exact key sets left in each
// section, the per-organisation IncludeLpu list, the rejection of a bad region code before
// anything is written, and clearing defaults. The UKMP check and the sort order are tested as
// plain functions with no file involved.
QString s(const char* text) { return QString::fromUtf8(text); }

// Keys are lowercased before comparison, since a key written as W_0 may be listed as w_0.
std::set<QString> keysOf(const IniFile& ini, const char* section)
{
    std::set<QString> out;
    for (const QString& k : ini.keys(QString::fromLatin1(section)))
        out.insert(k.toLower());
    return out;
}

class ServiceSettings : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A [DataBase] section is written in advance so the tests can show that writing the page
        // leaves unrelated keys alone.
        QFile f(dir.filePath(QStringLiteral("kv.ini")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[DataBase]\r\nserver_name=x.fdb\r\n");
        f.close();
        // The file is closed before SettingsFile opens it, so it sees the written bytes.
        ini = std::make_unique<SettingsFile>(f.fileName());
    }
    QTemporaryDir dir;
    std::unique_ptr<SettingsFile> ini;
};

TEST_F(ServiceSettings, OkWritesExactlyThePagesKeys)
{
    // Page values for organisation 001, read from a file that has no page keys yet.
    SettingsPageValues v = readSettingsPage(*ini, s("001"));
    v.includedLpus = {s("005"), s("007")};
    writeSettingsPage(*ini, s("001"), v);

    std::set<QString> card;
    // Each card default has both a flag key and a value key, and both must be written.
    for (const kv::CardDefault& d : kv::CardDefaultPairs) {
        card.insert(QString::fromLatin1(d.flagKey).toLower());
        card.insert(QString::fromLatin1(d.valueKey).toLower());
    }
    for (const char* k : {"ukmpA", "ukmp", "PayA", "AnonA", "otchA", "povtor", "accounttree", "accountclose", "bdate",
                          "NPPa"})
        card.insert(QString::fromLatin1(k).toLower());
    // Set equality: no page key is missing from the section and no other key is in it.
    EXPECT_EQ(keysOf(*ini, kv::CardDefaults), card);
    EXPECT_EQ(keysOf(*ini, kv::Constans), (std::set<QString>{s("maxsize"), s("monthp"), s("del")}));
    // The IncludeLpu keys are the organisation code followed by the index in the list.
    EXPECT_EQ(keysOf(*ini, kv::IncludeLpu), (std::set<QString>{s("001_0"), s("001_1")}));
    EXPECT_EQ(ini->readText(s("DataBase"), s("server_name")), s("x.fdb"));
    // the reader defaults as written
    EXPECT_EQ(ini->read(kv::CardBdate), QDate(1890, 1, 1));
    EXPECT_EQ(ini->read(kv::ConstansMaxsize), 200);
    EXPECT_EQ(ini->readInt(s("Defaultvalforcard"), s("strah"), 0), 1);
    EXPECT_EQ(ini->readText(s("Defaultvalforcard"), s("IndexA")), s("0"));
}

TEST_F(ServiceSettings, IncludedOrganisationsFollowTheList)
{
    SettingsPageValues v = readSettingsPage(*ini, s("W"));
    v.includedLpus = {s("005"), s("007")};
    writeSettingsPage(*ini, s("W"), v);
    EXPECT_EQ(ini->readText(s("IncludeLpu"), s("W_0")), s("005"));
    EXPECT_EQ(ini->readText(s("IncludeLpu"), s("W_1")), s("007"));

    // Reading the page back gives the list in key order.
    v = readSettingsPage(*ini, s("W"));
    EXPECT_EQ(v.includedLpus, (QStringList{s("005"), s("007")}));
    v.includedLpus.removeFirst();
    writeSettingsPage(*ini, s("W"), v);
    // Removing the first entry moves 007 to index 0 and deletes the W_1 key.
    EXPECT_EQ(keysOf(*ini, kv::IncludeLpu), (std::set<QString>{s("w_0")}));
    EXPECT_EQ(ini->readText(s("IncludeLpu"), s("W_0")), s("007"));

    // An empty list leaves no IncludeLpu key for the organisation.
    v.includedLpus.clear();
    writeSettingsPage(*ini, s("W"), v);
    EXPECT_TRUE(keysOf(*ini, kv::IncludeLpu).empty());
}

// The region code of the page is [Site] RegionCode: two digits or nothing;
// anything else stops the OK before a key is written.
TEST_F(ServiceSettings, RegionCodeIsTwoDigitsOrEmpty)
{
    // kv.ini has no [Site] section yet, so the code reads as empty.
    SettingsPageValues v = readSettingsPage(*ini, s("001"));
    EXPECT_TRUE(v.regionCode.isEmpty());
    // Surrounding spaces are trimmed, so " 45 " is stored as 45.
    v.regionCode = s(" 45 ");
    writeSettingsPage(*ini, s("001"), v);
    EXPECT_EQ(ini->read(kv::SiteRegionCode), s("45"));
    EXPECT_EQ(readSettingsPage(*ini, s("001")).regionCode, s("45"));

    // One digit, three digits, a letter, and full-width digits that are not ASCII.
    for (const char* refused : {"4", "456", "4a", "４５"}) {
        SCOPED_TRACE(refused);
        v = readSettingsPage(*ini, s("001"));
        v.regionCode = s(refused);
        // An organisation is added so that any partial write before the check would leave an
        // IncludeLpu key behind.
        v.includedLpus = {s("005")};
        try {
            writeSettingsPage(*ini, s("001"), v);
            ADD_FAILURE() << "taken";
        } catch (const SettingsValueError& e) {
            EXPECT_EQ(QString::fromStdString(e.what()),
                      s("Код региона «%1» не принят: он состоит из двух цифр").arg(s(refused)));
        }
        // The stored code is still the earlier 45.
        EXPECT_EQ(ini->read(kv::SiteRegionCode), s("45"));
        EXPECT_TRUE(keysOf(*ini, kv::IncludeLpu).empty()) << "nothing written";
    }
    // An empty code is accepted and clears the stored value.
    v = readSettingsPage(*ini, s("001"));
    v.regionCode.clear();
    writeSettingsPage(*ini, s("001"), v);
    EXPECT_TRUE(ini->read(kv::SiteRegionCode).isEmpty());
}

TEST_F(ServiceSettings, LookupWithoutValue)
{
    // The stored prof of 40 is the value that must survive below.
    ini->writeInt(s("Defaultvalforcard"), s("prof"), 40);
    SettingsPageValues v = readSettingsPage(*ini, s("001"));
    // prof and mes are cleared together, and the write accepts them.
    for (CardDefaultValue& d : v.defaults)
        if (qstrcmp(d.valueKey, "prof") == 0 || qstrcmp(d.valueKey, "mes") == 0)
            d.value.clear();
    writeSettingsPage(*ini, s("001"), v);
    EXPECT_EQ(ini->readInt(s("Defaultvalforcard"), s("prof"), 0), 40);  // kept
    // v still has prof and mes cleared; clearing strah as well makes the write throw.
    for (CardDefaultValue& d : v.defaults)
        if (qstrcmp(d.valueKey, "strah") == 0)
            d.value.clear();
    EXPECT_THROW(writeSettingsPage(*ini, s("001"), v), SettingsValueError);
}

TEST(UkmpCheck, RangeLengthAndFormat)
{
    // The three messages: the range is 0.1 to 1, at most three decimals, and a format error.
    const QString range = s("Неверное значение УКМП.Значение может быть от 0.1 до 1");
    const QString length = s("Неверное значение УКМП.Возможно 3 знака после запятой");
    const QString format = s("Неверное значение УКМП. Возможно ошибка формата.");
    // nullopt means accepted. Both range ends and three decimals pass; 0.05 and 1.01 fail on
    // range, 0.1255 on length, and a comma or empty text on format.
    const std::pair<const char*, std::optional<QString>> cases[] = {
        {"0.1", std::nullopt}, {"1", std::nullopt},  {"0.125", std::nullopt}, {"0.05", range},
        {"1.01", range},       {"0.1255", length},   {"0,5", format},         {"", format},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(ukmpError(s(text)), expected) << text;
}

TEST(SortOrder, FieldsOfTheChosenTitlesWithTheirMarks)
{
    // Maps each column title to its field; the NIB column is not chosen below and must not appear.
    const QList<SortColumn> columns{{s("Фамилия"), s("SUR_NAME")}, {s("Поступил"), s("DATE_IN")},
                                    {s("№ истории"), s("NIB")}};
    // true means descending: " desc" is added to the field and (У) to the caption. false adds no
    // suffix and puts (В) in the caption.
    const SortOrder order = buildSortOrder({{s("Фамилия"), true}, {s("Поступил"), false}}, columns);
    // The clause starts with a space and separates fields with a comma.
    EXPECT_EQ(order.orderBy, s(" order by SUR_NAME desc,DATE_IN"));
    EXPECT_EQ(order.caption, s("Фамилия (У),Поступил (В)"));
    // No titles chosen gives an empty clause and an empty caption.
    const SortOrder none = buildSortOrder({}, columns);
    EXPECT_EQ(none.orderBy, QString());
    EXPECT_EQ(none.caption, QString());
}

} // namespace
