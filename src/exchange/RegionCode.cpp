/*
 * Reads the home region's code from the settings and checks it. requiredRegionCode trims the
 * stored value and throws DataError when it is empty or is not two ASCII digits; either message
 * says where the clerk sets the code.
 */
#include "exchange/RegionCode.h"

#include "data/DataError.h"
#include "platform/SettingsIni.h"

namespace taven {

QString regionCodeMissingText()
{
    return QStringLiteral("Не задан код региона (ключ RegionCode раздела [Site] файла kv.ini): из него строятся "
                          "коды медицинской организации, плательщика и страховой компании и имена файлов обмена. "
                          "Укажите двузначный код региона в окне «Параметры» (Сервис → Параметры..., вкладка «ЛПУ»).");
}

bool isRegionCode(const QString& code)
{
    // QChar::isDigit also accepts digits of other scripts, such as Arabic-Indic ones. The
    // code-point test below 128 keeps only '0' to '9', so only two Latin digits pass.
    return code.size() == 2 && code[0].isDigit() && code[1].isDigit() && code[0].unicode() < 128 &&
           code[1].unicode() < 128;
}

QString requiredRegionCode(const SettingsFile& settings)
{
    // Trimming comes first, so a value made only of spaces counts as empty and gets the
    // missing-setting message rather than the malformed one.
    const QString code = settings.read(kv::SiteRegionCode).trimmed();
    if (code.isEmpty())
        throw DataError(regionCodeMissingText());
    if (!isRegionCode(code))
        throw DataError(QStringLiteral("Код региона «%1» (ключ RegionCode раздела [Site] файла kv.ini) не принят: "
                                       "он состоит из двух цифр. Исправьте его в окне «Параметры» "
                                       "(Сервис → Параметры..., вкладка «ЛПУ»).")
                            .arg(code));
    return code;
}

} // namespace taven
