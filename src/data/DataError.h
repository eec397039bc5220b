#pragma once
// Errors of the data layer. DataError carries a text for the user (the
// database's own message where there is one); SilentAbort stops the current
// operation without a message, the way an entry refused by a field rule does.

#include <QString>
#include <stdexcept>

namespace taven {

class DataError : public std::runtime_error {
public:
    explicit DataError(const QString& text)
        : std::runtime_error(text.toStdString()), m_text(text) {}
    const QString& text() const { return m_text; }

private:
    QString m_text;
};

class SilentAbort : public std::exception {
public:
    const char* what() const noexcept override { return "operation aborted"; }
};

} // namespace taven
