#pragma once
// Failure of the workbook layer: a file that cannot be read or written, a
// sheet or cell address that does not exist. The text is meant for the user.

#include <QString>

#include <stdexcept>

namespace taven {

class WorkbookError : public std::runtime_error {
public:
    explicit WorkbookError(const QString& text)
        : std::runtime_error(text.toStdString()), text_(text)
    {
    }
    const QString& text() const { return text_; }

private:
    QString text_;
};

} // namespace taven
