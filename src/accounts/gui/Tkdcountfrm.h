#pragma once
// The batch dialog: four pages (batch, formation, import, package), the one
// shown and its set-up chosen by the mode it opens in; "Ок" runs the mode's
// action from the table the program wires (BatchDialogModel). The caller
// creates it in a mode, runs exec() and releases it.

#include "accounts/BatchDialogModel.h"
#include "platform/gui/RunButtons.h"

#include <QDialog>

#include <memory>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTreeWidget;
class QLabel;

namespace taven {

class DateBox;
class SettingsFile;
class TDM;
class UserDialogs;

class Tkdcountfrm : public QDialog {
    Q_OBJECT
public:
    Tkdcountfrm(TDM& dm, UserDialogs& dialogs, SettingsFile& settings, int actionCode, const BatchActions& actions,
                std::function<void(bool rebuildAccountTree)> afterRun = {}, QWidget* parent = nullptr);
    ~Tkdcountfrm() override;

    int actionCode() const { return m_model.actionCode(); }
    BatchPage page() const { return m_page; }

    // The controls' values as the runs read them.
    BatchFilterControls filterControls() const;
    AccountFormInput formationInput() const;

    struct BatchControls {  // KDCountPage
        QCheckBox* dateCheckBox = nullptr;
        DateBox* beginDateEdit = nullptr;
        DateBox* EndDateEdit = nullptr;
        QCheckBox* VidOplBox = nullptr;
        QGroupBox* payTypeGroup = nullptr;  // "Вид оплаты"
        QCheckBox* payTypes[5] = {};
        QGroupBox* recordsGroup = nullptr;  // "Тип записей"
        QRadioButton* erroneous = nullptr;
        QRadioButton* valid = nullptr;
        QRadioButton* all = nullptr;
        QCheckBox* inclLPUCb = nullptr;
        QCheckBox* DelAcccb = nullptr;
        QProgressBar* kdcountbar = nullptr;
        QPushButton* Oksb = nullptr;
        QPushButton* cancel = nullptr;
    };
    struct FormationControls {  // Accountfullpage
        DateBox* beginDateEdit1 = nullptr;
        DateBox* endDateEdit1 = nullptr;
        QComboBox* compcombo = nullptr;
        QGroupBox* typeGroup = nullptr;
        QComboBox* typecb = nullptr;
        QGroupBox* accountGroup = nullptr;
        QLineEdit* numacc = nullptr;
        DateBox* accdate = nullptr;
        QGroupBox* commentGroup = nullptr;
        QLineEdit* Edit1 = nullptr;
        QProgressBar* kdcountbar2 = nullptr;
        QPushButton* ok = nullptr;  // BitBtn2
        QPushButton* cancel = nullptr;
    };
    struct ImportControls {  // recdatapage
        QGroupBox* RadioGroup1 = nullptr;
        QButtonGroup* modes = nullptr;
        QLineEdit* RecdataFile = nullptr;
        QPushButton* chooseFolder = nullptr;  // the folder dialog beside it
        QProgressBar* progress = nullptr;
        QLabel* Label8 = nullptr;  // the bar's position as a number
        QPushButton* Recdatabtn = nullptr;
        QPushButton* cancel = nullptr;
    };
    struct PackageControls {  // paketpage
        QLineEdit* DE = nullptr;
        QPushButton* chooseFolder = nullptr;  // the folder dialog beside it
        QComboBox* ComboBox1 = nullptr;
        QTreeWidget* ListView = nullptr;
        QProgressBar* PB1 = nullptr;
        QLabel* status = nullptr;
        QPushButton* Okbtn1 = nullptr;
        QPushButton* cancel = nullptr;
    };
    const BatchControls& batchControls() const { return m_batch; }
    const FormationControls& formationControls() const { return m_formation; }
    const ImportControls& importControls() const { return m_import; }
    const PackageControls& packageControls() const { return m_package; }

    // The package page's accounts of the working organisation in the stored
    // date order; "Упорядочить" asks for the order and fills it again.
    void fillPackageAccountList();
    void orderPackageAccountList();

    // Sets the page up for the current mode (on show and after each run).
    void setUpPage();

    void reject() override;

private:
    class BarDialogs;

    void buildBatchPage();
    void buildFormationPage();
    void buildImportPage();
    void buildPackagePage();
    void setUpPackagePage();
    void runOk();
    void run();
    QProgressBar* currentBar() const;

    TDM& m_dm;
    UserDialogs& m_dialogs;
    SettingsFile& m_settings;
    std::unique_ptr<BarDialogs> m_barDialogs;
    BatchDialogModel m_model;
    BatchPage m_page = BatchPage::Batch;
    QStackedWidget* m_pages = nullptr;
    BatchControls m_batch;
    FormationControls m_formation;
    ImportControls m_import;
    QString m_packageMarker;  // what the package run appended to its status
    PackageControls m_package;
    bool m_setUpDone = false;
    // The package page is set up until a package run starts; after it the
    // list keeps its ticks for another run.
    bool m_packageListFlag = true;
    std::vector<PackageListAccount> m_packageRows;
    // Every page's run button: one run at a time.
    RunButtons m_runs;

protected:
    void showEvent(QShowEvent* event) override;
};

} // namespace taven
