#include "cost/KsgCodeList.h"

namespace taven {

KsgCodeList::KsgCodeList(const char* name, std::initializer_list<const char*> codes) : name_(name)
{
    for (const char* c : codes)
        codes_.insert(QString::fromLatin1(c));
}

KsgCodeList::KsgCodeList(const char* name, const QStringList& codes)
    : name_(name), codes_(codes.begin(), codes.end())
{
}

KsgCodeList KsgCodeList::with(const char* name, const QStringList& more) const
{
    KsgCodeList l = *this;
    l.name_ = name;
    for (const QString& c : more)
        l.codes_.insert(c);
    return l;
}

} // namespace taven
