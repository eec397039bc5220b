/*
 * Builds the shared environment of a grouping run and checks that a grouper has it. The
 * constructors chain into the one that takes the reference cache: the plain-database form creates
 * a fresh cache, and the data-module form uses the cache the module keeps. Each constructor
 * creates a new SQL case source for the given connection.
 */
#include "ksg/KsgGrouper.h"

#include "data/DM.h"

#include <stdexcept>

namespace taven {

KsgEnvironment::KsgEnvironment(const QSqlDatabase& db, UserDialogs* dialogs, QStringList onkoOperLpu)
    : KsgEnvironment(std::make_shared<KsgReferenceCache>(db), db, dialogs, std::move(onkoOperLpu))
{
}

KsgEnvironment::KsgEnvironment(std::shared_ptr<KsgReferenceCache> reference, const QSqlDatabase& db,
                               UserDialogs* dialogs, QStringList onkoOperLpu)
    : reference(std::move(reference)),
      cases(std::make_shared<SqlKsgCaseSource>(db)),
      db(db),
      dialogs(dialogs),
      onkoOperLpu(std::move(onkoOperLpu))
{
}

KsgEnvironment::KsgEnvironment(TDM& dm, QStringList onkoOperLpu)
    : KsgEnvironment(ksgReferenceOf(dm), dm.database(), &dm.dialogs(), std::move(onkoOperLpu))
{
}

void KsgGrouper::requireEnvironment() const
{
    // A default-constructed environment has neither part, so a grouper built with one throws here.
    if (!m_env.reference || !m_env.cases)
        throw std::logic_error("a grouper needs the reference data and the case source of its environment");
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
