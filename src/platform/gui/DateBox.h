#pragma once
// A date typed as ДД.ММ.ГГГГ under an input mask: the digits alone fill it
// (12031960 reads 12.03.1960), and no part of the date is corrected while the
// others are still being typed, as a spin-box date edit corrects a day 29 by
// the year it is about to lose.

#include <QDate>
#include <QLineEdit>

namespace taven {

class DateBox : public QLineEdit {
public:
    explicit DateBox(QWidget* parent = nullptr);

    // Invalid while the text is no whole date.
    QDate date() const;
    void setDate(const QDate& date);

    // What a box that holds no date is told to hold.
    static QString expectedForm();
    // The mask, for a line edit that cannot be a DateBox (a grid's cell editor).
    static QString inputMaskText();
};

// What a line edit holds as typed: a box under an input mask with no digit
// typed (an empty date box reads "..") holds nothing.
QString typedText(const QLineEdit& box);

} // namespace taven
