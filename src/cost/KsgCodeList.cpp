#include "cost/KsgCodeList.h"

namespace taven {

KsgCodeList::KsgCodeList(const char* name, std::initializer_list<const char*> codes) : m_name(name)
{
    for (const char* c : codes)
        m_codes.insert(QString::fromLatin1(c));
}

KsgCodeList::KsgCodeList(const char* name, const QStringList& codes)
    : m_name(name), m_codes(codes.begin(), codes.end())
{
}

KsgCodeList KsgCodeList::with(const char* name, const QStringList& more) const
{
    KsgCodeList l = *this;
    l.m_name = name;
    for (const QString& c : more)
        l.m_codes.insert(c);
    return l;
}

} // namespace taven
