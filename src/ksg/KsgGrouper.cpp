#include "ksg/KsgGrouper.h"

namespace taven {

KsgEnvironment::KsgEnvironment(const QSqlDatabase& db, UserDialogs* dialogs, QStringList onkoOperLpu)
    : reference(std::make_shared<KsgReferenceCache>(db)),
      cases(std::make_shared<SqlKsgCaseSource>(db)),
      db(db),
      dialogs(dialogs),
      onkoOperLpu(std::move(onkoOperLpu))
{
}

QStringList parseOnkoOperLpu(const QString& setting)
{
    QStringList codes;
    for (const QString& part : setting.split(QLatin1Char(',')))
        if (const QString code = part.trimmed(); !code.isEmpty())
            codes << code;
    return codes;
}

} // namespace taven
