#pragma once
// Failure of the workbook layer: a file that cannot be read or written, a
// sheet or cell address that does not exist. The text is meant for the user.

#include <QString>

#include <stdexcept>

namespace taven {

class WorkbookError : public std::runtime_error {
public:
    explicit WorkbookError(const QString& text)
        : std::runtime_error(text.toStdString()), m_text(text)
    {
    }
    const QString& text() const { return m_text; }

private:
    QString m_text;
};

} // namespace taven
