#pragma once
// The report parameter dialog (form "Form1", caption "Дополнительные
// параметры"): the period of an ad-hoc report and the KSG conditions.

#include "app/AdHocReports.h"

#include <QDialog>

class QCalendarWidget;
class QComboBox;
class QLineEdit;
class QSpinBox;

namespace taven {

class ReportParamsDialog : public QDialog {
    Q_OBJECT
public:
    explicit ReportParamsDialog(QWidget* parent = nullptr);

    ReportPeriod period() const;
    KsgConditions ksgConditions() const;

    QComboBox* monthBox(int which) const { return which == 0 ? m_month1 : m_month2; }
    QSpinBox* yearBox(int which) const { return which == 0 ? m_year1 : m_year2; }
    QCalendarWidget* calendar(int which) const { return which == 0 ? m_calendar1 : m_calendar2; }
    // Conditions 0..3: KSG1 first and second, KSG2 first and second.
    QComboBox* signBox(int condition) const { return m_signs[condition]; }
    QLineEdit* numberBox(int condition) const { return m_numbers[condition]; }

private:
    QComboBox* m_month1 = nullptr;
    QComboBox* m_month2 = nullptr;
    QSpinBox* m_year1 = nullptr;
    QSpinBox* m_year2 = nullptr;
    QCalendarWidget* m_calendar1 = nullptr;
    QCalendarWidget* m_calendar2 = nullptr;
    QComboBox* m_signs[4] = {};
    QLineEdit* m_numbers[4] = {};
};

} // namespace taven
