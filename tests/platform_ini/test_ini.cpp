/*
 * Exercises SettingsFile, the kv:: typed keys and the helpers around them against a real kv.ini in
 * a temporary folder. The fixture writes the file's bytes directly, usually as windows-1251 text
 * with CRLF ends. A SettingsFile opened on that path is then checked through its reads, its writes
 * and the exact bytes left on disk. Typed reads are shown to fall back to a default on missing or
 * unparsable values, and writes to keep the file's layout and existing section spellings. Refused
 * or failed writes leave the file byte for byte. The last tests tie readDatabaseLogin's password
 * to the file's permission bits and to the ISC_USER and ISC_PASSWORD environment.
 */
#include "platform/CodePage.h"
#include "platform/DatabaseLogin.h"
#include "platform/IniFile.h"
#include "platform/ScriptedUserDialogs.h"
#include "platform/SettingsIni.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

using namespace taven;

namespace {

// Each test gets a fresh temporary folder, so kv.ini is absent until a test writes it, and the
// folder goes away with the fixture.
class IniTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Declared after dir on purpose: members are built in declaration order, so dir already exists
    // when filePath is called on it.
    QString path = dir.filePath(QStringLiteral("kv.ini"));

    void writeBytes(const QByteArray& bytes)
    {
        QFile f(path);
        // ASSERT_TRUE in a void helper returns only from the helper, so after a failed open the
        // calling test still goes on.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    // Content given as UTF-8 source text, stored as windows-1251 with CRLF.
    void writeText(const char* utf8)
    {
        // Turning "\n" into "\r\n" before encoding lets the tests write plain literals yet get
        // CRLF lines in windows-1251 on disk.
        writeBytes(encodeText(QString::fromUtf8(utf8).replace(QLatin1String("\n"), QLatin1String("\r\n")),
                              CodePage::Windows1251));
    }
    QByteArray bytes() const
    {
        QFile f(path);
        // An absent or unreadable file gives an empty array rather than an error, so the byte
        // comparisons fail instead of throwing.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

QString u(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

} // namespace

// The expected bytes are built by hand: the known key goes under [Constants], and a section and
// key written by free name follow it, every line ended by CRLF. Reading back through a second
// SettingsFile with the names in other letter cases shows that lookups ignore case.
TEST_F(IniTest, CyrillicRoundTripIsWindows1251OnDisk)
{
    SettingsFile ini(path);
    ini.write(kv::ConstantsSmoplat, u("Страховая «Ёлка»"));
    ini.writeText(u("Раздел"), u("Ключ"), u("значение"));

    const QByteArray expected = QByteArray("[Constants]\r\nsmoplat=") +
                                encodeText(u("Страховая «Ёлка»"), CodePage::Windows1251) + "\r\n[" +
                                QByteArray("\xD0\xE0\xE7\xE4\xE5\xEB") + "]\r\n" + QByteArray("\xCA\xEB\xFE\xF7") +
                                "=" + QByteArray("\xE7\xED\xE0\xF7\xE5\xED\xE8\xE5") + "\r\n";
    EXPECT_EQ(bytes(), expected);
    SettingsFile again(path);
    EXPECT_EQ(again.read(kv::ConstantsSmoplat), u("Страховая «Ёлка»"));
    EXPECT_EQ(again.readText(u("РАЗДЕЛ"), u("ключ")), u("значение"));
}

// Two spellings of one section are kept as they stand in the file, yet reads treat them as one
// section, while [constans] stays a section apart from [constants].
TEST_F(IniTest, AliasedSectionSpellingsAreOneSection)
{
    writeText("[DefaultValForCard]\nstrahA=1\nstrah=3\n"
              "[DefaultValforcard]\nsocA=1\n"
              "[IncludeLpu]\nLPU_data=1\n"
              "[constants]\nMes_all=0\n"
              "[constans]\nmaxsize=500\n");
    SettingsFile ini(path);
    EXPECT_EQ(ini.readInt(u("Defaultvalforcard"), u("strah"), 1), 3);
    EXPECT_TRUE(kv::cardFlagIsSet(ini, u("strahA")));
    EXPECT_TRUE(kv::cardFlagIsSet(ini, u("socA")));
    EXPECT_TRUE(ini.read(kv::IncludeLpuData));
    EXPECT_FALSE(ini.read(kv::ConstantsMesAll));
    EXPECT_EQ(ini.read(kv::ConstansMaxsize), 500);
    EXPECT_FALSE(ini.hasKey(u("Constants"), u("maxsize")));  // constans is its own section
    // keys() merges both spellings in file order: first the two keys of the first block, then the
    // one of the second.
    EXPECT_EQ(ini.keys(u("DEFAULTVALFORCARD")), (QStringList{u("strahA"), u("strah"), u("socA")}));

    // A write lands in the existing spelling; no new section appears.
    ini.write(kv::CardPovtor, 2);
    // STRAH replaces the existing strah line in place, and the new povtor key is appended at the
    // end of the first spelling's block.
    ini.writeText(u("Defaultvalforcard"), u("STRAH"), u("4"));
    EXPECT_EQ(bytes(), QByteArray("[DefaultValForCard]\r\nstrahA=1\r\nstrah=4\r\npovtor=2\r\n"
                                  "[DefaultValforcard]\r\nsocA=1\r\n"
                                  "[IncludeLpu]\r\nLPU_data=1\r\n"
                                  "[constants]\r\nMes_all=0\r\n"
                                  "[constans]\r\nmaxsize=500\r\n"));
}

TEST_F(IniTest, TypedReadsFallBackToTheDefault)
{
    writeText("[Defaultvalforcard]\nukmp=0,75\nukmpA=2\nbdate=31.02.2020\npovtor=x\n"
              "[constans]\nmaxsize= 300 \nmonthp=1.5\ndel=\n"
              "[Constants]\nPdl=0.5\n"
              "[Up]\nup13=0\n");
    SettingsFile ini(path);
    // Each row overwrites ukmp and reads it back: only a dot decimal or an integer is taken, so
    // "0,75", "1,000", "abc" and "nan" all give the fallback 1.0.
    const struct { const char* key; const char* value; double expected; } reals[] = {
        {"ukmp", "0,75", 1.0}, {"ukmp", "0.75", 0.75}, {"ukmp", "1,000", 1.0}, {"ukmp", "abc", 1.0},
        {"ukmp", "nan", 1.0}, {"ukmp", "2", 2.0},
    };
    for (const auto& c : reals) {
        ini.writeText(u("Defaultvalforcard"), u(c.key), u(c.value));
        EXPECT_EQ(ini.read(kv::CardUkmp), c.expected) << c.value;
    }
    EXPECT_TRUE(ini.read(kv::CardUkmpOn));                     // any non-zero integer
    // 31.02.2020 names no real day, so the read gives the fallback date.
    EXPECT_EQ(ini.read(kv::CardBdate), QDate(1890, 1, 1));     // no such day
    // "x" is no integer, so povtor reads as 1.
    EXPECT_EQ(ini.read(kv::CardPovtor), 1);
    // The spaces around " 300 " are ignored.
    EXPECT_EQ(ini.read(kv::ConstansMaxsize), 300);
    EXPECT_EQ(ini.read(kv::ConstansMonthp), 1);
    EXPECT_EQ(ini.read(kv::ConstansDel), 0);
    // Pdl is a text key, so its value comes back verbatim.
    EXPECT_EQ(ini.read(kv::ConstantsPdl), u("0.5"));
    EXPECT_EQ(ini.read(kv::ConstansLeft), 239);                // missing key
    EXPECT_EQ(ini.read(kv::SiteDupCheckLpu), u("126"));        // missing section
    // A fallback passed to read is used in place of the key's own when the key is missing.
    EXPECT_EQ(ini.read(kv::StartLpu, u("001")), u("001"));
    // up13=0 reads false, while the missing up15 reads true.
    EXPECT_FALSE(ini.read(kv::upFlag("up13")));
    EXPECT_TRUE(ini.read(kv::upFlag("up15")));

    // Dates are written as dd.MM.yyyy, under the existing Defaultvalforcard spelling, which
    // readText then finds by another case.
    ini.write(kv::CardBdate, QDate(1900, 3, 5));
    EXPECT_EQ(ini.readText(u("DefaultValForCard"), u("bdate")), u("05.03.1900"));
    EXPECT_EQ(ini.read(kv::CardBdate), QDate(1900, 3, 5));
    // The double is written with a dot, the one form the read accepts.
    ini.write(kv::CardUkmp, 0.75);
    EXPECT_EQ(ini.readText(u("Defaultvalforcard"), u("ukmp")), u("0.75"));
}

// cardFlagIsSet counts only the exact text "1". For a missing key it falls back per flag: PayA
// counts as set, AnonA does not. readBool instead takes any non-zero value and returns its own
// fallback for a missing key.
TEST_F(IniTest, CardFlagsCountOnlyAnExactOne)
{
    writeText("[Defaultvalforcard]\nstrahA=2\nstrah=3\n");
    SettingsFile ini(path);
    EXPECT_FALSE(kv::cardFlagIsSet(ini, u("strahA")));   // shown ticked, not applied
    EXPECT_TRUE(ini.readBool(u("Defaultvalforcard"), u("strahA"), false));
    EXPECT_TRUE(kv::cardFlagIsSet(ini, u("PayA")));      // missing PayA counts as "1"
    EXPECT_FALSE(kv::cardFlagIsSet(ini, u("AnonA")));
    EXPECT_FALSE(ini.readBool(u("Defaultvalforcard"), u("PayA"), false));
}

// includedLpus reads <lpu>_0, <lpu>_1 and so on, and stops at the first missing index, so 001_3
// beyond the missing 001_2 is never listed.
TEST_F(IniTest, IncludedOrganisationsPerWorkingOrganisation)
{
    writeText("[IncludeLpu]\n001_0=002\n001_1=003\n001_3=005\n");
    SettingsFile ini(path);
    EXPECT_EQ(kv::includedLpus(ini, u("001")), (QStringList{u("002"), u("003")}));
    EXPECT_TRUE(kv::includedLpus(ini, u("002")).isEmpty());

    // After writing a one-item list, 001_1 no longer reads back.
    kv::writeIncludedLpus(ini, u("001"), {u("010")});
    EXPECT_EQ(kv::includedLpus(ini, u("001")), QStringList{u("010")});
    EXPECT_EQ(ini.readText(u("IncludeLpu"), u("001_3")), u("005"));  // beyond the first gap: left alone
}

// A hidden column is stored as its key with value "0" in the form's section. Unhiding "nib" takes
// out the key written as "NIB", so keys match without regard to case.
TEST_F(IniTest, HiddenColumnsAndKeyDeletion)
{
    SettingsFile ini(path);
    kv::setColumnHidden(ini, u("qpacient"), u("NIB"), true);
    kv::setColumnHidden(ini, u("qpacient"), u("FAM"), true);
    kv::setColumnHidden(ini, u("qpacient"), u("nib"), false);
    EXPECT_EQ(kv::hiddenColumns(ini, u("QPACIENT")), QStringList{u("FAM")});
    EXPECT_EQ(ini.readText(u("qpacient"), u("FAM")), u("0"));
}

// Written raw with LF ends and a spaced "Lpu = 001". The read trims around '=', and the new key
// lands right after the last key of [Start], before the blank line, with the file's own LF ending.
TEST_F(IniTest, CommentsBlankLinesAndOtherSectionsSurviveAWrite)
{
    writeBytes("; set up by hand\n[Start]\nLpu = 001\n\n[Other]\nx=1\n");  // LF line ends kept
    SettingsFile ini(path);
    EXPECT_EQ(ini.read(kv::StartLpu), u("001"));
    ini.write(kv::StartLpuSelect, true);
    EXPECT_EQ(bytes(), QByteArray("; set up by hand\n[Start]\nLpu = 001\nLpu_select=1\n\n[Other]\nx=1\n"));
}

// The SettingsFile is made before the file exists and first reads the default 200. The next read
// sees 1000, so values are not held from construction.
TEST_F(IniTest, ReadSeesAChangeMadeOnDisk)
{
    SettingsFile ini(path);
    EXPECT_EQ(ini.read(kv::ConstansMaxsize), 200);
    writeText("[constans]\nmaxsize=1000\n");
    EXPECT_EQ(ini.read(kv::ConstansMaxsize), 1000);
}

// Each refusal comes before anything is written: a value whose line break would start a new
// section, a value windows-1251 cannot encode, and a key holding '='.
TEST_F(IniTest, RefusedWritesChangeNothing)
{
    writeText("[Start]\nLpu=001\n");
    SettingsFile ini(path);
    EXPECT_THROW(ini.write(kv::StartLpu, u("a\r\n[DataBase]\r\npassword=x")), std::invalid_argument);
    EXPECT_THROW(ini.write(kv::StartLpu, u("日本")), CodePageError);
    EXPECT_THROW(ini.writeText(u("Start"), u("a=b"), u("1")), std::invalid_argument);
    EXPECT_EQ(bytes(), QByteArray("[Start]\r\nLpu=001\r\n"));

    // A folder that cannot exist (its parent is a file) refuses even root.
    writeBytes("x");
    const QString unwritable = path + QStringLiteral("/kv.ini");
    SettingsFile nowhere(unwritable);
    try {
        nowhere.write(kv::StartLpu, u("002"));
        ADD_FAILURE() << "write succeeded";
    } catch (const IniWriteError& e) {
        // The message is the fixed text and path, then the system's reason after ": ", which is
        // not pinned. what() carries the same text as UTF-8.
        EXPECT_TRUE(e.text().startsWith(u("Не удается записать файл настроек ") + unwritable + u(": ")))
            << e.text().toStdString();
        EXPECT_EQ(QString::fromUtf8(e.what()), e.text());
    }
    // Reading from a path that cannot exist gives an empty string, not an exception.
    EXPECT_EQ(nowhere.read(kv::StartLpu), QString());
}

// What a clerk's kv.ini holds beside the key being written: none of it may
// be lost by a write that fails.
constexpr const char* WholeSettings = "[DataBase]\nserver_name=srv:/db/kv.fdb\n[Site]\nRegionCode=26\n"
                                      "[Up]\nup13=0\nup40=0\n[CaseRemovalList]\nfile=C:\\list.txt\n";

// What a user typed and kv.ini cannot hold is refused before anything is
// written, naming the box; a run that keeps its folder once per account
// says so once and goes on; the handlers' guard tells such a write instead
// of throwing it out of a slot.
TEST_F(IniTest, ATextTheFileCannotHoldIsRefusedNamingItsBox)
{
    // head is the prefix of every refusal, and each row's why is appended to it. An empty why
    // means the text is accepted and settingsTextRefusal returns a null QString.
    const QString head = u("Значение поля «Индекс» не может быть сохранено в файле настроек kv.ini: ");
    const struct {
        const char* text;
        const char* why;  // empty: kept
    } table[] = {
        {"640 001 Курган «Ёлка»", ""},
        {"64ә01", "символ «ә» (U+04d9) в позиции 3 нельзя записать в кодировке windows-1251"},
        {"/data/données", "символ «é» (U+00e9) в позиции 11 нельзя записать в кодировке windows-1251"},
        {"64\r\n[DataBase]", "перевод строки в позиции 3"},
    };
    // The box is passed as "Индекс " yet is quoted trimmed, and positions count from 1: in
    // "/data/données" the é is the 11th character.
    for (const auto& row : table) {
        const QString why = u(row.why);
        EXPECT_EQ(settingsTextRefusal({{u("Индекс "), u(row.text)}}), why.isEmpty() ? QString() : head + why)
            << row.text;
    }
    // The refusal names the box whose text fails, not the first box given.
    EXPECT_TRUE(settingsTextRefusal({{u("Индекс"), u("64")}, {u("Район"), u("әл")}})
                    .startsWith(u("Значение поля «Район» не может быть сохранено")));

    writeText("[PathAcc]\npath=/data/out\n");
    const QByteArray before = bytes();
    SettingsFile ini(path);
    ScriptedUserDialogs dialogs;
    // The keeper is a callable bound to the dialogs, file, key and box. The same bad text given
    // twice shows one message, and the file keeps its bytes; ә is the 14th character of
    // "/data/пакеты-ә".
    const auto keep = settingsTextKeeper(dialogs, ini, kv::PathAccPath, u("Папка для пакетов"));
    keep(u("/data/пакеты-ә"));
    keep(u("/data/пакеты-ә"));
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].text, u("Значение поля «Папка для пакетов» не может быть сохранено в файле настроек "
                                       "kv.ini: символ «ә» (U+04d9) в позиции 14 нельзя записать в кодировке "
                                       "windows-1251"));
    EXPECT_EQ(bytes(), before);

    dialogs.clear();
    // settingsWritten turns the thrown refusal into one shown message and a false result.
    // keepSettingsText with an acceptable text writes it and returns true.
    EXPECT_FALSE(settingsWritten(dialogs, [&] { ini.write(kv::PathAccPath, u("ә")); }));
    EXPECT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(bytes(), before);
    EXPECT_TRUE(keepSettingsText(dialogs, ini, kv::PathAccPath, u("Папка для пакетов"), u("/data/пакеты")));
    EXPECT_EQ(ini.read(kv::PathAccPath), u("/data/пакеты"));
}

TEST_F(IniTest, AFileMarkedReadOnlyIsNeverWrittenEvenByRoot)
{
    writeText(WholeSettings);
    const QByteArray before = bytes();
    // Read-only bits alone must make the write refuse, whatever the process's privileges.
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    SettingsFile ini(path);
    try {
        ini.write(kv::ConstantsSmoplat, u("СОГАЗ"));
        ADD_FAILURE() << "write succeeded";
    } catch (const IniWriteError& e) {
        EXPECT_EQ(e.text(), u("Не удается записать файл настроек ") + path + u(": файл только для чтения"));
    }
    // deleteKey is refused on the same grounds as write.
    EXPECT_THROW(ini.deleteKey(u("Up"), u("up13")), IniWriteError);
    EXPECT_EQ(bytes(), before);
    EXPECT_EQ(ini.read(kv::SiteRegionCode), u("26"));
    EXPECT_FALSE(ini.hasKey(u("Constants"), u("smoplat")));
    // Only kv.ini is in the folder, so the attempted write left no side file behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{u("kv.ini")});
}

// The file system refuses the write halfway (as a full disk does): the old
// file stays byte for byte, nothing is left beside it, and the next write
// that goes through keeps every section.
TEST_F(IniTest, AWriteThatFailsHalfwayLeavesTheOldFileWhole)
{
    writeText(WholeSettings);
    const QByteArray before = bytes();
    SettingsFile ini(path);
    ASSERT_EQ(ini.read(kv::DataBaseServerName), u("srv:/db/kv.fdb"));

    // RLIMIT_FSIZE caps the size of any file this process writes. Ignoring SIGXFSZ makes going
    // over the cap a failed write rather than a killed process.
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Room for the old content plus 16 bytes, far short of the 200 added characters, so the write
    // has to fail partway.
    small.rlim_cur = rlim_t(before.size() + 16);  // room for part of the new file only
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    QString error;
    try {
        ini.write(kv::ConstantsSmoplat, QString(200, QLatin1Char('x')));
    } catch (const IniWriteError& e) {
        error = e.text();
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(error, u("Не удается записать файл настроек ") + path + u(": превышен допустимый размер файла"));
    EXPECT_EQ(bytes(), before);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{u("kv.ini")});
    // The failed write left no change in memory either.
    EXPECT_FALSE(ini.hasKey(u("Constants"), u("smoplat")));

    // With the cap lifted the write goes through, and a fresh SettingsFile still finds every
    // section of the old file.
    ini.write(kv::ConstantsSmoplat, u("СОГАЗ"));
    SettingsFile again(path);
    EXPECT_EQ(again.read(kv::DataBaseServerName), u("srv:/db/kv.fdb"));
    EXPECT_EQ(again.read(kv::SiteRegionCode), u("26"));
    EXPECT_FALSE(again.read(kv::upFlag("up40")));
    EXPECT_EQ(again.readText(u("CaseRemovalList"), u("file")), u("C:\\list.txt"));
    EXPECT_EQ(again.read(kv::ConstantsSmoplat), u("СОГАЗ"));
}

TEST_F(IniTest, WriteKeepsAPrivateFilePrivate)
{
    writeText("[DataBase]\npassword=secret\n");
    // The file starts readable and writable by its owner only; after a write isPrivateFile must
    // still hold.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    SettingsFile ini(path);
    ini.write(kv::StartLpu, u("001"));
    EXPECT_TRUE(isPrivateFile(path));
}

TEST_F(IniTest, DatabasePasswordOnlyFromAPrivateFile)
{
    writeText("[DataBase]\nserver_name=localhost:/db/kv.fdb\nuser_name=SYSDBA\npassword=masterkey\n");
    qunsetenv("ISC_USER");
    qunsetenv("ISC_PASSWORD");
    SettingsFile ini(path);

    // Any group or other read bit makes the password ignored with a warning. Owner-only modes,
    // with or without write, honour it, and the warning never quotes the password.
    const struct { QFileDevice::Permissions mode; bool honoured; } cases[] = {
        {QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther, false},
        {QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup, false},
        {QFileDevice::ReadOwner | QFileDevice::WriteOwner, true},
        {QFileDevice::ReadOwner, true},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(QFile::setPermissions(path, c.mode));
        const DatabaseLogin login = readDatabaseLogin(ini);
        EXPECT_EQ(login.serverName, u("localhost:/db/kv.fdb"));
        EXPECT_EQ(login.user, u("SYSDBA"));
        EXPECT_EQ(login.password, c.honoured ? u("masterkey") : QString()) << int(c.mode);
        EXPECT_EQ(login.warning.isEmpty(), c.honoured);
        EXPECT_FALSE(login.warning.contains(u("masterkey")));
        if (!c.honoured) {
            EXPECT_TRUE(login.warning.startsWith(u("Пароль базы данных из раздела [DataBase] файла ")))
                << login.warning.toStdString();
        }
    }

    // The environment of the database tools wins over the file.
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadOther));
    // ISC_USER and ISC_PASSWORD win even over an other-readable file, and then no warning is
    // given. They are unset right after so that later tests see the file alone.
    qputenv("ISC_USER", "CLERK");
    qputenv("ISC_PASSWORD", "fromenv");
    const DatabaseLogin env = readDatabaseLogin(ini);
    qunsetenv("ISC_USER");
    qunsetenv("ISC_PASSWORD");
    EXPECT_EQ(env.user, u("CLERK"));
    EXPECT_EQ(env.password, u("fromenv"));
    EXPECT_TRUE(env.warning.isEmpty());
}

TEST_F(IniTest, EmbeddedDatabaseWithoutPasswordGivesNoWarning)
{
    // The server name has no host part, and with no password in the file there is nothing to warn
    // about, even though the mode lets others read it.
    writeText("[DataBase]\nserver_name=/srv/taven/kv.fdb\n");
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
    qunsetenv("ISC_PASSWORD");
    SettingsFile ini(path);
    const DatabaseLogin login = readDatabaseLogin(ini);
    EXPECT_EQ(login.serverName, u("/srv/taven/kv.fdb"));
    EXPECT_TRUE(login.password.isEmpty());
    EXPECT_TRUE(login.warning.isEmpty());
}
