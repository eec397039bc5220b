#pragma once
// The XML package form: normally the small progress window of the payer
// package's XML step; a double click on its status bar shows the tabs of
// its other pages (the organisation's accounts with a test export, the XML
// viewer, the import of pairs and the writer's log). Rules live in
// XmlPackagePages; the form only shows them.

#include "exchange/registry/XmlImportInfo.h"
#include "platform/gui/RunButtons.h"

#include <QDialog>
#include <QStringList>

#include <functional>
#include <memory>

class QComboBox;
class QSqlDatabase;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTreeWidget;

namespace taven {

class AccountXmlExport;
class IniFile;
class TxmlDM;
class UserDialogs;
class XmlPackagePages;
struct AccountXmlOutcome;
struct Struct_Account;

class TfXML : public QDialog {
    Q_OBJECT
public:
    // The form owns its data module on the connection and its exporter, so
    // every xml.log it saves holds the lines of all accounts it wrote.
    TfXML(const QSqlDatabase& db, const QString& regionCode, const QStringList& setCodes, UserDialogs& dialogs,
          const IniFile& settings, QWidget* parent = nullptr);
    ~TfXML() override;

    // The pair and xml.log of one account into the folder, shown as the
    // progress window meanwhile; hidden again afterwards.
    AccountXmlOutcome ExportAccount(const Struct_Account& account, const QString& folder);

    void setImportAction(XmlPairImportAction action);
    // The region and organisation set of the next exports.
    void setExportScope(const QString& regionCode, const QStringList& setCodes);
    void setOrganisation(const QString& lpu);
    // The form as a window of its own: the account page with every tab
    // shown; the organisation field takes lpu when it is still empty.
    void ShowPages(const QString& lpu);

    struct Controls {
        QTabWidget* pages = nullptr;
        QLineEdit* cxLPU = nullptr;
        QPushButton* lpuButton = nullptr;
        QPushButton* exportButton = nullptr;
        QTreeWidget* accounts = nullptr;
        QPushButton* openFile = nullptr;
        QPlainTextEdit* viewer = nullptr;
        QTreeWidget* outline = nullptr;
        QPushButton* chooseFiles = nullptr;
        QPushButton* importButton = nullptr;
        QComboBox* importMode = nullptr;
        QTreeWidget* files = nullptr;
        QPlainTextEdit* importErrors = nullptr;
        QPlainTextEdit* mErrorLog = nullptr;
        QLabel* progress = nullptr;
        QLabel* status = nullptr;
    };
    const Controls& controls() const { return m_c; }
    XmlPackagePages& pages() { return *m_pages; }

    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildAccountPage();
    void buildViewerPage();
    void buildImportPage();
    void fillAccounts();
    void exportTicked();
    void openFile();
    void chooseImportFiles();
    void runImport();
    void showImportRow(int row);
    void showImportLog();
    void showLog();
    // A slot's work: the data and file errors it raises are shown.
    void guarded(const std::function<void()>& work);

    UserDialogs& m_dialogs;
    const IniFile& m_settings;
    std::unique_ptr<TxmlDM> m_dm;
    std::unique_ptr<AccountXmlExport> m_exporter;
    std::unique_ptr<XmlPackagePages> m_pages;
    Controls m_c;
    // The import and the export, one at a time; the file choice waits too,
    // as the import walks the chosen rows.
    RunButtons m_runs;
};

} // namespace taven
