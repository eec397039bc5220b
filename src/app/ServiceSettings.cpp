/*
 * Moves the settings page's values to and from kv.ini. readSettingsPage reads each card default
 * pair from the CardDefaults section and the other keys through kv. writeSettingsPage checks the
 * region code, then writes in a fixed order and can stop partway with a SettingsValueError.
 * ukmpError checks the UKMP box's text. buildSortOrder turns the chosen sort entries into an order
 * clause and a caption.
 */
#include "app/ServiceSettings.h"

#include "exchange/RegionCode.h"
#include "platform/SettingsIni.h"


namespace taven {

namespace {

QString l(const char* s) { return QString::fromUtf8(s); }
QString key(const char* s) { return QString::fromLatin1(s); }
const QString Section = QString::fromLatin1(kv::CardDefaults);

// A flag shows ticked when it reads as a non-zero integer.
bool flagTicked(const IniFile& ini, const char* flagKey)
{
    // A missing key reads as 0, so its box shows unticked; "2" shows ticked just like "1".
    return ini.readInt(Section, key(flagKey), 0) != 0;
}

} // namespace

SettingsPageValues readSettingsPage(const SettingsFile& ini, const QString& workingLpu)
{
    SettingsPageValues v;
    for (const kv::CardDefault& d : kv::CardDefaultPairs) {
        CardDefaultValue value{d.flagKey, d.valueKey, d.integer, false, QString()};
        value.ticked = flagTicked(ini, d.flagKey);
        // An integer lookup with no stored value reads as 1; a text value is read as stored.
        value.value = d.integer ? QString::number(ini.readInt(Section, key(d.valueKey), 1))
                                : ini.readText(Section, key(d.valueKey));
        v.defaults.push_back(value);
    }
    v.ukmpOn = ini.read(kv::CardUkmpOn);
    v.ukmp = ini.read(kv::CardUkmp);
    v.payTicked = flagTicked(ini, kv::CardPayFlag);
    v.anonTicked = flagTicked(ini, kv::CardAnonFlag);
    v.nppTicked = ini.read(kv::CardNPPa);
    v.patronymicBySex = ini.read(kv::CardOtchA);
    v.povtor = ini.read(kv::CardPovtor);
    v.birthDateWarning = ini.read(kv::CardBdate);
    v.deleteKey = ini.read(kv::ConstansDel);
    v.blockSize = ini.read(kv::ConstansMaxsize);
    v.extraMonths = ini.read(kv::ConstansMonthp);
    v.accountTreeByYears = ini.read(kv::CardAccountTree);
    v.keepBatchDialogOpen = ini.read(kv::CardAccountClose);
    v.includedLpus = kv::includedLpus(ini, workingLpu);
    // The working organisation is taken out of the list, so the page shows only the other
    // organisations.
    v.includedLpus.removeAll(workingLpu);
    v.regionCode = ini.read(kv::SiteRegionCode).trimmed();
    return v;
}

void writeSettingsPage(SettingsFile& ini, const QString& workingLpu, const SettingsPageValues& v)
{
    const QString region = v.regionCode.trimmed();
    // An empty code passes and is written empty; " 77 " is trimmed to "77" and passes, while "7"
    // throws before anything is written.
    if (!region.isEmpty() && !isRegionCode(region))
        throw SettingsValueError(l("Код региона «%1» не принят: он состоит из двух цифр").arg(region).toStdString());
    ini.write(kv::SiteRegionCode, region);
    kv::writeIncludedLpus(ini, workingLpu, v.includedLpus);
    ini.write(kv::CardPovtor, v.povtor);
    // The pairs are written in order, so a throw here leaves the region, the included
    // organisations, povtor and the earlier pairs already written.
    for (const CardDefaultValue& d : v.defaults) {
        ini.writeBool(Section, key(d.flagKey), d.ticked);
        if (!d.integer) {
            ini.writeText(Section, key(d.valueKey), d.value);
            continue;
        }
        bool ok = false;
        const int code = d.value.trimmed().toInt(&ok);
        // For "prof" or "mes", a value that is not an integer (an empty one, say) writes only the
        // tick and leaves the stored code as it was.
        if (ok) {
            ini.writeInt(Section, key(d.valueKey), code);
        } else if (qstrcmp(d.valueKey, "prof") != 0 && qstrcmp(d.valueKey, "mes") != 0) {
            throw SettingsValueError(
                l("\"%1\" не является целым числом").arg(d.value).toStdString());
        }
    }
    ini.write(kv::CardUkmpOn, v.ukmpOn);
    ini.write(kv::CardUkmp, v.ukmp);
    ini.writeBool(Section, key(kv::CardPayFlag), v.payTicked);
    ini.writeBool(Section, key(kv::CardAnonFlag), v.anonTicked);
    ini.write(kv::CardOtchA, v.patronymicBySex);
    ini.write(kv::ConstansMaxsize, v.blockSize);
    ini.write(kv::ConstansMonthp, v.extraMonths);
    ini.write(kv::ConstansDel, v.deleteKey);
    ini.write(kv::CardAccountTree, v.accountTreeByYears);
    ini.write(kv::CardAccountClose, v.keepBatchDialogOpen);
    ini.write(kv::CardBdate, v.birthDateWarning);
    ini.write(kv::CardNPPa, v.nppTicked);
}

std::optional<QString> ukmpError(const QString& text)
{
    bool ok = false;
    // A comma separator such as "0,5" fails here and gets the format message.
    const double value = text.trimmed().toDouble(&ok);  // C locale: the separator is "."
    if (!ok)
        return l("Неверное значение УКМП. Возможно ошибка формата.");
    // Both ends are allowed: 0.1 and 1 pass, while 0.05 or 1.5 fail.
    if (value < 0.1 || value > 1)
        return l("Неверное значение УКМП.Значение может быть от 0.1 до 1");
    // The length is checked only after the range, so "0.123" passes and "0.1234" (six characters)
    // fails, and so does "1.0000".
    if (text.trimmed().size() > 5)
        return l("Неверное значение УКМП.Возможно 3 знака после запятой");
    return std::nullopt;
}

QString sortMark(bool descending) { return descending ? l("У") : l("В"); }

SortOrder buildSortOrder(const QList<SortEntry>& entries, const QList<SortColumn>& columns)
{
    QString list, caption;
    for (const SortEntry& e : entries) {
        // An entry whose title matches no column adds nothing to the clause but still shows in the
        // caption; a title shared by two columns adds both fields.
        for (const SortColumn& c : columns)
            if (c.title == e.title)
                list += c.field + (e.descending ? l(" desc") : QString()) + QLatin1Char(',');
        caption += e.title + l(" (") + sortMark(e.descending) + l("),");
    }
    // chop drops the trailing comma and does nothing when the text is empty.
    list.chop(1);
    caption.chop(1);
    // An entry Фамилия, descending, bound to SUR_NAME gives " order by SUR_NAME desc" and the
    // caption "Фамилия (У)"; no entries give an empty clause and an empty caption.
    return {list.isEmpty() ? QString() : l(" order by ") + list, caption};
}

} // namespace taven
