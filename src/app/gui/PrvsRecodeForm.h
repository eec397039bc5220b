#pragma once
// The PRVS recode tool: the period, the validation
// choice and whether cases in accounts are recoded too. It lives for the
// run, so its choices stay for the next opening.

#include "app/PrvsRecode.h"

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QDateEdit;
class QRadioButton;

namespace taven {

class TDM;
class UserDialogs;

class PrvsRecodeForm : public QDialog {
    Q_OBJECT
public:
    PrvsRecodeForm(TDM& dm, UserDialogs& dialogs, QWidget* parent = nullptr);

    // The recode runs only in mode 1.
    void setMode(int mode) { m_mode = mode; }
    RecodeChoice choice() const;

    QDateEdit* firstDay() const { return m_first; }
    QDateEdit* lastDay() const { return m_last; }
    QRadioButton* validityButton(RecodeChoice::Validity v) const;
    QCheckBox* accountsTick() const { return m_accounts; }
    // "Выполнить"
    void run();

private:
    TDM& m_dm;
    UserDialogs& m_dialogs;
    int m_mode = 0;
    QDateEdit* m_first = nullptr;
    QDateEdit* m_last = nullptr;
    QButtonGroup* m_validity = nullptr;
    QCheckBox* m_accounts = nullptr;
};

} // namespace taven
