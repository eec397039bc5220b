#pragma once
// A failed read of the case or of the grouping reference data. Inside
// Execute it turns into the KSG "0"; GetObstetricKsg2 lets it through.

#include <QString>
#include <stdexcept>

namespace taven {

class KsgDataError : public std::runtime_error {
public:
    explicit KsgDataError(const QString& text) : std::runtime_error(text.toStdString()), text_(text) {}
    const QString& text() const { return text_; }

private:
    QString text_;
};

} // namespace taven
