#pragma once
// The registry form: one small window with a page per mode (RegistryFormMode).
// A caller sets the program's registry selection, creates the form in a
// mode, runs it with exec() and releases it. The workbook modes do their
// work as soon as the form is shown and close it.

#include "accounts/AccountCertificates.h"
#include "accounts/RegistryForm.h"

#include <QAbstractItemView>
#include <QDialog>
#include <QPointer>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QListWidget;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QTreeWidget;

namespace taven {

class IniFile;
class TDM;
class UserDialogs;

class Treestrfrm : public QDialog {
    Q_OBJECT
public:
    Treestrfrm(TDM& dm, UserDialogs& dialogs, IniFile& settings, RegistryFormMode mode, QWidget* parent = nullptr);

    // The modes whose work this form does today.
    static bool builds(RegistryFormMode mode);

    RegistryFormMode mode() const { return m_mode; }
    RegistryFormPage page() const;
    int blockSize() const { return m_blockSize; }
    // Path of the saved registry workbook; empty when none was saved.
    const QString& savedWorkbook() const { return m_savedWorkbook; }
    // The grid the grid-copy mode writes; set before exec().
    void setCopiedGrid(const QAbstractItemView* grid) { m_copiedGrid = grid; }

    // Set by the statistics query dialog before exec() in the expression mode.
    void setHasValueList(bool has) { m_hasValueList = has; }

    struct RegistryPage {          // "reestr"
        QLabel* work = nullptr;    // what is being made, shown while it is
        QProgressBar* reestrbar = nullptr;
    };
    struct TariffPage {            // "tarif"
        QListWidget* clbtar = nullptr;
        QRadioButton* atDate = nullptr;      // RadioGroup1, item 0
        QRadioButton* changedAfter = nullptr; // item 1
        QDateEdit* DEMEs = nullptr;
        QProgressBar* progress = nullptr;
        QPushButton* selectAll = nullptr;   // BitBtn3
        QPushButton* unselectAll = nullptr; // BitBtn4
        QPushButton* build = nullptr;       // BitBtn5
        QPushButton* cancel = nullptr;      // BitBtn6
    };
    struct ExpressionPage {        // "expressionpage"
        QLineEdit* Edit1 = nullptr;
        QComboBox* ComboBox1 = nullptr;
        QComboBox* cbValues = nullptr;
        QLineEdit* Edit2 = nullptr;
        QPushButton* Button1 = nullptr;
        QPushButton* Button2 = nullptr;
    };
    struct StructurePage {         // "structpage"
        QTreeWidget* lvKur = nullptr;
        QDateEdit* deBegin = nullptr;
        QDateEdit* deEnd = nullptr;
        QPushButton* BitBtn1 = nullptr;
        QPushButton* BitBtn2 = nullptr;
    };
    struct OrderPage {             // "orderpage"
        QButtonGroup* RG2 = nullptr;
        QPushButton* BitBtn7 = nullptr;
        QPushButton* BitBtn8 = nullptr;
    };
    struct AccountListPage {       // "sprav1page"
        QTreeWidget* ListView = nullptr;
        QProgressBar* PB1 = nullptr;
        QPushButton* Okbtn1 = nullptr;
        QPushButton* kolvoprol = nullptr;
        QPushButton* Cancelbtn1 = nullptr;
    };
    RegistryPage registry;
    TariffPage tariff;
    ExpressionPage expression;
    StructurePage structure;
    OrderPage order;
    AccountListPage accounts;

    // The work of the mode; exec() runs it once the form is shown.
    void activate();
    // Puts the text on the page and paints the window before a long run.
    void showWork(const QString& text);

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildRegistryPage();
    QWidget* buildTariffPage();
    QWidget* buildExpressionPage();
    QWidget* buildStructurePage();
    QWidget* buildOrderPage();
    QWidget* buildAccountListPage();
    void fillAccountList();
    // The keys the ticked rows were filled from, in list order; the row
    // texts are only shown.
    std::vector<AccountKey> tickedAccounts() const;
    // The counting "Ок": certificates of treated patients and breakdowns.
    void countingOk();
    void fillCurationStructure();
    // The tariff page: the profiles, then the chosen table.
    void fillProfiles();
    void buildTariffTables();
    // The copied grid into temp/result.
    void copyTargetGrid();
    // Moves the bar case by case (or profile by profile).
    static RegistryProgress progressOn(QProgressBar* bar);
    void operatorChanged();
    void setUpExpression();

    TDM& m_dm;
    UserDialogs& m_dialogs;
    IniFile& m_settings;
    RegistryFormMode m_mode;
    QStackedWidget* m_pages = nullptr;
    int m_blockSize = 200;
    bool m_hasValueList = false;
    bool m_activated = false;
    QString m_savedWorkbook;
    std::vector<CertificateAccount> m_listAccounts;  // the rows of accounts.ListView, in order
    QPointer<const QAbstractItemView> m_copiedGrid;
};

// The pension-age dialog of the elderly certificate: the men's and women's
// pension ages in years.
class TForm7 : public QDialog {
    Q_OBJECT
public:
    explicit TForm7(QWidget* parent = nullptr);
    QSpinBox* Edit1 = nullptr;  // "Возраст муж", from 0
    QSpinBox* Edit2 = nullptr;  // "возраст жен", from 0
    QPushButton* Button1 = nullptr;
};

} // namespace taven
