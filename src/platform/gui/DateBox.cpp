/*
 * A line edit for dates under a fixed digit mask: construction sets the mask and tooltip, and
 * date() and setDate() move between its text and a QDate in day.month.year form.
 */
#include "platform/gui/DateBox.h"

#include <algorithm>

namespace taven {

namespace {
const QString kFormat = QStringLiteral("dd.MM.yyyy");
}

DateBox::DateBox(QWidget* parent) : QLineEdit(parent)
{
    setInputMask(inputMaskText());
    setToolTip(expectedForm());
}

QDate DateBox::date() const { return QDate::fromString(text(), kFormat); }

void DateBox::setDate(const QDate& date) { setText(date.isValid() ? date.toString(kFormat) : QString()); }

QString DateBox::expectedForm() { return QStringLiteral("Дата вводится в виде ДД.ММ.ГГГГ"); }

QString DateBox::inputMaskText() { return QStringLiteral("99.99.9999;_"); }

QString typedText(const QLineEdit& box)
{
    const QString text = box.text();
    // A mask keeps its dots in the text, so a masked box with no digit typed counts as empty.
    if (!box.inputMask().isEmpty() && std::ranges::none_of(text, [](QChar c) { return c.isDigit(); }))
        return QString();
    return text;
}

} // namespace taven
