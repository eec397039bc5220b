/*
 * A dialog for the two period ends and four KSG conditions of an ad-hoc report. Each end has a
 * month box and a year box that only steer its calendar. period() reads the two calendars'
 * selected dates, so a day picked on a calendar counts as well. ksgConditions() turns each of the
 * four sign and number pairs into a KsgCondition each time it is asked.
 */
#include "app/gui/ReportParamsDialog.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QDate>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>

#include <algorithm>

namespace taven {

namespace {

QString l(const char* s) { return QString::fromUtf8(s); }

const char* const Months[] = {"Январь", "Февраль", "Март",     "Апрель",  "Май",    "Июнь",
                              "Июль",   "Август",  "Сентябрь", "Октябрь", "Ноябрь", "Декабрь"};

// The calendar keeps its day, clamped to the last day of the month chosen.
void moveCalendar(QCalendarWidget* calendar, int year, int month)
{
    // Example: 31 March is selected and February 2023 is then picked. daysInMonth of 1 February
    // gives 28, so the new date is 28 February and stays valid.
    const int day = calendar->selectedDate().day();
    const QDate first(year, month, 1);
    calendar->setSelectedDate(QDate(year, month, std::min(day, first.daysInMonth())));
}

} // namespace

ReportParamsDialog::ReportParamsDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(l("Дополнительные параметры"));
    auto* layout = new QGridLayout(this);
    const QDate today = QDate::currentDate();
    // Builds one period end at the given row with its calendar on the row below. It is called for
    // rows 0 and 2, so the calendars land on rows 1 and 3 and the conditions fit on row 4.
    auto periodEnd = [&](int row, const char* label, QComboBox*& month, QSpinBox*& year, QCalendarWidget*& cal) {
        layout->addWidget(new QLabel(l(label)), row, 0);
        month = new QComboBox;
        for (const char* m : Months)
            month->addItem(l(m));
        // The combo index is the month minus one; the handlers below add the one back.
        month->setCurrentIndex(today.month() - 1);
        year = new QSpinBox;
        // The calendar and date range follow this spin box, so years outside 1900 to 2100 can only
        // be reached on the calendar itself.
        year->setRange(1900, 2100);
        year->setValue(today.year());
        cal = new QCalendarWidget;
        cal->setSelectedDate(today);
        layout->addWidget(month, row, 1);
        layout->addWidget(year, row, 2);
        layout->addWidget(cal, row + 1, 0, 1, 3);
        // The connected lambdas hold copies of the three widget pointers, not this lambda's
        // parameters, which exist only while the constructor runs.
        QComboBox* m = month;
        QSpinBox* y = year;
        QCalendarWidget* c = cal;
        connect(month, &QComboBox::currentIndexChanged, this,
                [c, y](int index) { moveCalendar(c, y->value(), index + 1); });
        connect(year, &QSpinBox::valueChanged, this,
                [c, m](int value) { moveCalendar(c, value, m->currentIndex() + 1); });
    };
    periodEnd(0, "Начало лечения ", m_month1, m_year1, m_calendar1);
    periodEnd(2, "Окончание лечения ", m_month2, m_year2, m_calendar2);

    // A sign is chosen from the five operators, never typed; numbers are digits.
    auto* conditions = new QGridLayout;
    conditions->addWidget(new QLabel(l("знак(=,<=,>=,<,>)")), 0, 1);
    conditions->addWidget(new QLabel(l("КСГ")), 0, 2);
    conditions->addWidget(new QLabel(l("знак(=,<=,>=,<,>)")), 0, 3);
    conditions->addWidget(new QLabel(l("КСГ")), 0, 4);
    conditions->addWidget(new QLabel(l("КСГ1")), 1, 0);
    conditions->addWidget(new QLabel(l("КСГ2")), 2, 0);
    // Condition i goes to row 1 + i/2 and to column pair 1 + 2*(i%2). Conditions 0 and 1 fill the
    // KSG1 row, and 2 and 3 fill the KSG2 row, under the header labels above.
    for (int i = 0; i < 4; ++i) {
        m_signs[i] = new QComboBox;
        // The empty first item lets a condition be left without a sign.
        m_signs[i]->addItem(QString());
        for (const char* op : KsgOperatorTexts)
            m_signs[i]->addItem(QString::fromLatin1(op));
        m_numbers[i] = new QLineEdit;
        // At most nine digits, so any accepted text fits in an int for toInt.
        m_numbers[i]->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,9}")),
                                                                   m_numbers[i]));
        conditions->addWidget(m_signs[i], 1 + i / 2, 1 + 2 * (i % 2));
        conditions->addWidget(m_numbers[i], 1 + i / 2, 2 + 2 * (i % 2));
    }
    layout->addLayout(conditions, 4, 0, 1, 3);
    auto* ok = new QPushButton(l("OK"));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(ok, 5, 2);
}

ReportPeriod ReportParamsDialog::period() const
{
    return {m_calendar1->selectedDate(), m_calendar2->selectedDate()};
}

KsgConditions ReportParamsDialog::ksgConditions() const
{
    auto condition = [this](int i) {
        KsgCondition c;
        // The sign is taken from the shown text, so the empty first item and the operator texts
        // all go through ksgOperatorOf.
        c.sign = ksgOperatorOf(m_signs[i]->currentText());
        bool ok = false;
        // An empty box makes toInt fail, which leaves number at its default value.
        const int n = m_numbers[i]->text().toInt(&ok);
        if (ok)
            c.number = n;
        return c;
    };
    // The four conditions come back in the order of m_signs: KSG1 first and second, then KSG2
    // first and second.
    return {condition(0), condition(1), condition(2), condition(3)};
}

} // namespace taven
