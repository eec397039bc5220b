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

QString requiredRegionCode(const SettingsFile& settings)
{
    const QString code = settings.read(kv::SiteRegionCode).trimmed();
    if (code.isEmpty())
        throw DataError(regionCodeMissingText());
    return code;
}

} // namespace taven
