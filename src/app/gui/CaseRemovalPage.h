#pragma once
// The "Обновление" tab of the settings dialog: takes the cases of the site's
// removal list out of their accounts and reports in its memo.

#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace taven {

class TDM;
class UserDialogs;

class CaseRemovalPage : public QWidget {
    Q_OBJECT
public:
    CaseRemovalPage(TDM& dm, UserDialogs& dialogs, QWidget* parent = nullptr);

    QLabel* listLabel = nullptr;
    QPushButton* Button1 = nullptr;  // "Исключить"
    QPlainTextEdit* Memo1 = nullptr;

    // "Исключить": applies the list of kv.ini and adds the report lines.
    void removeListed();

private:
    TDM& m_dm;
    UserDialogs& m_dialogs;
};

} // namespace taven
