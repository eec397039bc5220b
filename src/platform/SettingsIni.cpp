/*
 * Maps the typed setting descriptors onto string-keyed IniFile reads and writes, and checks texts
 * the user gives before they reach kv.ini. Handlers call settingsTextRefusal before writing, so a
 * refused text leaves the file unchanged, and then run the writes inside settingsWritten.
 * openSettingsIni must run before settingsIni, which throws until then. The kv helpers work
 * directly on an IniFile, with numbered key runs and sections where a key's presence is the value.
 */
#include "platform/SettingsIni.h"

#include "platform/CodePage.h"
#include "platform/ProgramState.h"
#include "platform/UserDialogs.h"

#include <QDir>

#include <memory>
#include <stdexcept>

namespace taven {
namespace {
// The setting tables hold const char* names, read here as UTF-8.
QString s(const char* text)
{
    return QString::fromUtf8(text);
}
} // namespace

// Passes section and key to the typed IniFile read with the caller's default; the one-argument
// overloads in the header supply the descriptor's own default.
QString SettingsFile::read(const TextSetting& t, const QString& def) const
{
    return readText(s(t.section), s(t.key), def);
}

int SettingsFile::read(const IntSetting& t, int def) const
{
    return readInt(s(t.section), s(t.key), def);
}

bool SettingsFile::read(const BoolSetting& t, bool def) const
{
    return readBool(s(t.section), s(t.key), def);
}

double SettingsFile::read(const RealSetting& t, double def) const
{
    return readReal(s(t.section), s(t.key), def);
}

QDate SettingsFile::read(const DateSetting& t, const QDate& def) const
{
    return readDate(s(t.section), s(t.key), def);
}

void SettingsFile::write(const TextSetting& t, const QString& value)
{
    writeText(s(t.section), s(t.key), value);
}

void SettingsFile::write(const IntSetting& t, int value)
{
    writeInt(s(t.section), s(t.key), value);
}

void SettingsFile::write(const BoolSetting& t, bool value)
{
    writeBool(s(t.section), s(t.key), value);
}

void SettingsFile::write(const RealSetting& t, double value)
{
    writeReal(s(t.section), s(t.key), value);
}

void SettingsFile::write(const DateSetting& t, const QDate& value)
{
    writeDate(s(t.section), s(t.key), value);
}

// Only IniWriteError and CodePageError are caught, and both end in false; writes after the
// throwing one in the same lambda do not run, and any other exception reaches the caller.
bool settingsWritten(UserDialogs& dialogs, const std::function<void()>& writes)
{
    try {
        writes();
        return true;
    } catch (const IniWriteError& e) {
        dialogs.message(e.text(), MessageKind::Error);
    } catch (const CodePageError& e) {
        dialogs.message(QString::fromUtf8(e.what()), MessageKind::Error);
    }
    return false;
}

QString settingsTextRefusal(const QList<SettingsText>& texts)
{
    // The first failing text ends the check; within a text, a line break (reported with its
    // 1-based position) is found before any encoding problem.
    const QString head = QStringLiteral("Значение поля «%1» не может быть сохранено в файле настроек %2: ");
    for (const SettingsText& t : texts) {
        const QString refused = head.arg(t.caption.trimmed(), s(SettingsFileName));
        for (qsizetype i = 0; i < t.text.size(); ++i)
            if (t.text.at(i) == u'\r' || t.text.at(i) == u'\n')
                return refused + QStringLiteral("перевод строки в позиции %1").arg(i + 1);
        QByteArray scratch;
        // A non-negative result is the index of the first character windows-1251 cannot encode.
        const qsizetype bad = appendEncoded(scratch, t.text, CodePage::Windows1251);
        if (bad >= 0) {
            QString why = unencodableCharacterText(t.text.at(bad), bad + 1, CodePage::Windows1251);
            // Lowercased so the explanation continues the sentence after the colon in head.
            why[0] = why.at(0).toLower();
            return refused + why;
        }
    }
    return {};
}

bool settingsTextsFit(UserDialogs& dialogs, const QList<SettingsText>& texts)
{
    const QString refusal = settingsTextRefusal(texts);
    if (refusal.isEmpty())
        return true;
    dialogs.message(refusal, MessageKind::Warning);
    return false;
}

bool keepSettingsText(UserDialogs& dialogs, SettingsFile& settings, const TextSetting& setting,
                      const QString& caption, const QString& value)
{
    // Short-circuit: a refused text is never written.
    return settingsTextsFit(dialogs, {{caption, value}})
           && settingsWritten(dialogs, [&] { settings.write(setting, value); });
}

std::function<void(const QString&)> settingsTextKeeper(UserDialogs& dialogs, SettingsFile& settings,
                                                       const TextSetting& setting, const QString& caption)
{
    // Shared by every copy of the returned function, so one refusal or failure silences all later
    // calls; dialogs and settings are held by reference and must outlive the function.
    auto given = std::make_shared<bool>(false);
    return [&dialogs, &settings, setting, caption, given](const QString& value) {
        if (!*given && !keepSettingsText(dialogs, settings, setting, caption, value))
            *given = true;
    };
}

SettingsFile& settingsIni()
{
    if (!state().SettingsIni)
        throw std::logic_error("kv.ini is not open yet");
    return *state().SettingsIni;
}

SettingsFile& openSettingsIni(const QString& programDir)
{
    // Replaces any earlier program-wide object, destroying it.
    state().SettingsIni = std::make_unique<SettingsFile>(QDir(programDir).filePath(s(SettingsFileName)));
    return *state().SettingsIni;
}

namespace kv {

bool cardFlagIsSet(const IniFile& ini, const QString& flagKey)
{
    // The key match ignores case, so "paya" also defaults to "1"; a stored text other than exactly
    // "1", such as "2", counts as not set.
    const QString def = flagKey.compare(s(CardPayFlag), Qt::CaseInsensitive) == 0 ? QStringLiteral("1")
                                                                                 : QStringLiteral("0");
    return ini.readText(s(CardDefaults), flagKey, def) == QLatin1String("1");
}

QStringList includedLpus(const IniFile& ini, const QString& lpu)
{
    QStringList out;
    for (int n = 0;; ++n) {
        const QString key = lpu + QLatin1Char('_') + QString::number(n);
        // The "error" default makes a missing key and a key holding "error" end the list alike;
        // for lpu "001" the keys are 001_0, 001_1 and so on.
        const QString code = ini.readText(s(IncludeLpu), key, QStringLiteral("error"));
        if (code == QLatin1String("error"))
            return out;
        out << code;
    }
}

void writeIncludedLpus(IniFile& ini, const QString& lpu, const QStringList& codes)
{
    // Deleting the old run first matters: replacing three codes with one leaves only 001_0, where
    // otherwise includedLpus would still read 001_1 and 001_2.
    for (int n = 0;; ++n) {
        const QString key = lpu + QLatin1Char('_') + QString::number(n);
        if (!ini.hasKey(s(IncludeLpu), key))
            break;
        ini.deleteKey(s(IncludeLpu), key);
    }
    for (int n = 0; n < codes.size(); ++n)
        ini.writeText(s(IncludeLpu), lpu + QLatin1Char('_') + QString::number(n), codes.at(n));
}

QStringList hiddenColumns(const IniFile& ini, const QString& dataset)
{
    return ini.keys(dataset);
}

void setColumnHidden(IniFile& ini, const QString& dataset, const QString& field, bool hidden)
{
    // hiddenColumns lists keys only, so the value written is irrelevant.
    if (hidden)
        ini.writeText(dataset, field, QStringLiteral("0"));
    else
        ini.deleteKey(dataset, field);
}

} // namespace kv
} // namespace taven
