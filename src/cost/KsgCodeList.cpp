/*
 * Builds named sets of code texts. Literals are read as Latin-1, and repeated codes collapse into
 * one set entry.
 */
#include "cost/KsgCodeList.h"

namespace taven {

QStringList codeTexts(std::initializer_list<const char*> codes)
{
    QStringList out;
    for (const char* c : codes)
        out << QString::fromLatin1(c);
    return out;
}

KsgCodeList::KsgCodeList(const char* name, std::initializer_list<const char*> codes)
    : KsgCodeList(name, codeTexts(codes))
{
}

KsgCodeList::KsgCodeList(const char* name, const QStringList& codes)
    : m_name(name), m_codes(codes.begin(), codes.end())
{
}

// Works on a copy, so this list keeps its name and codes; size() of the result counts a code once
// even if it was already present.
KsgCodeList KsgCodeList::with(const char* name, const QStringList& more) const
{
    KsgCodeList l = *this;
    l.m_name = name;
    for (const QString& c : more)
        l.m_codes.insert(c);
    return l;
}

} // namespace taven
