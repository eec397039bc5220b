#pragma once
// What the files of the data module's start share: the guards a step wraps
// its work in, and the text of a table or column name the code keeps as a
// C string. Only those files include it.

#include "data/Startup.h"

#include <QString>

#include <exception>

namespace taven {

namespace startup {

inline QString latin(const char* name)
{
    return QString::fromLatin1(name);
}

} // namespace startup

template <class F>
void DataModuleStartup::withMessage(const QString& text, F&& work)
{
    try {
        work();
    } catch (const std::exception&) {
        rollback();
        m_schema.invalidate();
        message(text);
    }
}

template <class F>
void DataModuleStartup::silentRollback(F&& work)
{
    try {
        work();
    } catch (const std::exception&) {
        rollback();
        m_schema.invalidate();
    }
}

template <class F>
void DataModuleStartup::silentIgnore(F&& work)
{
    try {
        work();
    } catch (const std::exception&) {
        // A failed statement leaves nothing behind; the work before it stays
        // in the transaction for the next commit.
        m_schema.invalidate();
    }
}

} // namespace taven
