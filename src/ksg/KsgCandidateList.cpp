#include "ksg/KsgCandidateList.h"

namespace taven {

QString KsgCandidateList;

void appendKsgCandidate(const QString& code)
{
    KsgCandidateList += QLatin1Char('\'') + code + QStringLiteral("',");
}

} // namespace taven
