#pragma once
// The XML package form without its widgets: the organisation's account list
// with its ticks and test export, the viewer's text and outline, and the
// import page's file list run through an injected import of one pair.

#include "exchange/registry/RegistryDataModule.h"
#include "exchange/registry/XmlImportInfo.h"
#include "exchange/xml/XmlLogMemo.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

namespace taven {

class AccountXmlExport;
struct AccountXmlOutcome;
class IniFile;
class UserDialogs;

// The viewer: the whole XML text of a file, or nothing when it does not parse.
QString xmlTextForView(const QString& path);
// The outline of the viewer's lines: for each line the index of the line it
// nests under by leading indentation, -1 at the top.
std::vector<int> outlineParents(const QStringList& lines);

struct XmlImportRow {
    QString personsFile;               // "Файл Person"
    QString dataFile = QStringLiteral("***");  // "Файл данных"
    QString folder;                    // "Путь", with its trailing separator
    QString info;                      // "Информация"
    XmlRowPicture picture = XmlRowPicture::None;
};

class XmlPackagePages {
public:
    XmlPackagePages(TxmlDM& dm, AccountXmlExport& exporter, UserDialogs& dialogs);

    // --- account page
    // The organisation field's button: its code and the organisation's accounts, none ticked.
    void openAccounts(const QString& lpu);
    const QString& lpu() const { return m_lpu; }
    void setLpu(const QString& lpu) { m_lpu = lpu; }
    const std::vector<LpuAccountRow>& accounts() const { return m_accounts; }
    void setTicked(int row, bool ticked);
    bool ticked(int row) const;
    // "Export": the ticked rows in grid order, each written as its pair into
    // [Site] XmlTestFolder; nothing when none is ticked.
    QList<AccountXmlOutcome> exportTicked(const QString& folder);
    // The status panel's text after "Export": the pair and the folder, how
    // many pairs of how many for several, or that no row was ticked.
    const QString& exportStatus() const { return m_exportStatus; }

    // --- import page
    void setImportAction(XmlPairImportAction action) { m_import = std::move(action); }
    // "Выбрать файлы": the list anew from the chosen files whose name begins
    // with "L" (persons files); the others are skipped.
    void chooseImportFiles(const QStringList& paths);
    const QList<XmlImportRow>& importRows() const { return m_rows; }
    // "Импорт": every listed row with the mode (1 to 3; 0 when none is
    // chosen). rowChanged is told each row before and after its pair;
    // status each record's "i / n = N_ZAP" for the status panel.
    void runImport(int mode, const std::function<void(int row)>& rowChanged = {},
                   const std::function<void(const QString&)>& status = {});
    // The lines of the tab "Ошибки": the run's log (the readers' messages,
    // the required-field check, the cases that failed).
    const QStringList& importErrors() const { return m_log.Lines(); }

private:
    TxmlDM& m_dm;
    AccountXmlExport& m_exporter;
    UserDialogs& m_dialogs;
    QString m_lpu;
    std::vector<LpuAccountRow> m_accounts;
    std::vector<bool> m_ticked;
    QString m_exportStatus;
    XmlPairImportAction m_import;
    QList<XmlImportRow> m_rows;
    XmlLogMemo m_log;
};

} // namespace taven
