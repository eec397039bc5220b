#pragma once
// The older package form ("XML"): the working organisation's accounts with
// check boxes, the folder of the archives, the package run ("Button2") and
// the test run ("Button3"). The runs live in XmlTestPackage.

#include "accounts/PackageAccountList.h"

#include <QDialog>

class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace taven {

class SettingsFile;
class TDM;
class UserDialogs;

class TXML : public QDialog {
    Q_OBJECT
public:
    // caption: the main window's, written into the read-me.
    TXML(TDM& dm, UserDialogs& dialogs, SettingsFile& settings, QString mainCaption, QWidget* parent = nullptr);

    QTreeWidget* accountList() const { return m_list; }
    QLineEdit* folderField() const { return m_DE; }

    // Fills the folder field and the list (on every activation).
    void fill();
    void runPackage();
    void runTest();

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::vector<PackageListAccount> tickedAccounts() const;

    TDM& m_dm;
    UserDialogs& m_dialogs;
    SettingsFile& m_settings;
    QString m_mainCaption;
    std::vector<PackageListAccount> m_rows;
    QTreeWidget* m_list = nullptr;
    QLineEdit* m_DE = nullptr;
};

} // namespace taven
