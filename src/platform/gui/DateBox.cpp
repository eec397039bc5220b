#include "platform/gui/DateBox.h"

namespace taven {

namespace {
const QString kFormat = QStringLiteral("dd.MM.yyyy");
}

DateBox::DateBox(QWidget* parent) : QLineEdit(parent)
{
    setInputMask(QStringLiteral("99.99.9999;_"));
    setToolTip(expectedForm());
}

QDate DateBox::date() const { return QDate::fromString(text(), kFormat); }

void DateBox::setDate(const QDate& date) { setText(date.isValid() ? date.toString(kFormat) : QString()); }

QString DateBox::expectedForm() { return QStringLiteral("Дата вводится в виде ДД.ММ.ГГГГ"); }

} // namespace taven
