/*
 * Builds a text of quoted KSG codes, each followed by a comma.
 */
#include "ksg/KsgCandidateList.h"

namespace taven {

void appendKsgCandidates(QString& list, const QStringList& codes)
{
    for (const QString& code : codes)
        list += QLatin1Char('\'') + code + QStringLiteral("',");
}

} // namespace taven
