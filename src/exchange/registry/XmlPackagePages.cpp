/*
 * Holds the package form's state without its widgets. An organisation's account list carries one
 * tick per row, and the ticked rows go to the exporter. The viewer turns a parsed file back into
 * indented text and rebuilds its nesting from the indentation. The import page keeps a list of
 * persons files and runs them row by row through an injected import of one pair. openAccounts has
 * to come before ticking and export, because it sizes the tick vector to the account list.
 * chooseImportFiles builds the rows that runImport then walks, reporting every row change and
 * every record's progress through callbacks.
 */
#include "exchange/registry/XmlPackagePages.h"

#include "data/DataError.h"
#include "exchange/registry/AccountXmlExport.h"
#include "exchange/xml/XmlParser.h"
#include "platform/UserDialogs.h"

#include <QDir>
#include <QFileInfo>

#include <libxml/tree.h>

#include <algorithm>

namespace taven {

QString TInfo::ToText() const
{
    return QStringLiteral(" Добавлено %1; Обновлено %2; В счетах %3; Ошибок %4").arg(Added).arg(Updated).arg(InAccounts).arg(Errors);
}

QStringList xmlImportModeTexts()
{
    // runImport accepts a mode only from 1 to the size of this list, so adding an item here widens
    // the modes it accepts.
    return {QStringLiteral("Добавить все как новые."), QStringLiteral("Добавить только новые записи. "),
            QStringLiteral("Обновить существующие и добавить новые.")};
}

// Parses with a parser of its own. A failed load returns an empty text, and so does a loaded
// document without a root.
QString xmlTextForView(const QString& path)
{
    TXML_PARSER reader;
    if (!reader.LoadDocument(path))
        return {};
    XmlNode root = reader.GetRoot();
    if (!root || !root->doc)
        return {};
    xmlChar* text = nullptr;
    int size = 0;
    // Format 1 makes libxml2 indent nested elements, and outlineParents reads the nesting from
    // that indentation. The buffer libxml2 allocates is copied into a QString and then freed.
    xmlDocDumpFormatMemoryEnc(root->doc, &text, &size, "UTF-8", 1);
    const QString out = QString::fromUtf8(reinterpret_cast<const char*>(text), size);
    xmlFree(text);
    return out;
}

// Keeps a stack of open lines whose indentation strictly increases. Each line pops every line
// indented as deep as it or deeper, and whatever is left on top is its parent. Indents 0, 2, 4, 2
// give parents -1, 0, 1, 0, because the last line pops (4,2) and (2,1) and finds (0,0). A tab
// counts as one column, like a blank. An empty line has indentation 0, so it closes every open
// line.
std::vector<int> outlineParents(const QStringList& lines)
{
    auto indentOf = [](const QString& line) {
        int n = 0;
        while (n < line.size() && (line.at(n) == u' ' || line.at(n) == u'\t'))
            ++n;
        return n;
    };
    std::vector<int> parents;
    std::vector<std::pair<int, int>> open;  // (indentation, line) of the lines that may take children
    for (int i = 0; i < lines.size(); ++i) {
        const int indent = indentOf(lines.at(i));
        while (!open.empty() && open.back().first >= indent)
            open.pop_back();
        parents.push_back(open.empty() ? -1 : open.back().second);
        open.emplace_back(indent, i);
    }
    return parents;
}

XmlPackagePages::XmlPackagePages(TxmlDM& dm, AccountXmlExport& exporter, UserDialogs& dialogs)
    : m_dm(dm), m_exporter(exporter), m_dialogs(dialogs)
{
}

void XmlPackagePages::openAccounts(const QString& lpu)
{
    m_lpu = lpu;
    m_accounts = m_dm.OpenLpuAccountList(lpu);
    // Every reload unticks every row and gives one tick per account row, which exportTicked relies
    // on when it indexes both vectors together.
    m_ticked.assign(m_accounts.size(), false);
}

void XmlPackagePages::setTicked(int row, bool ticked)
{
    // A row outside the list is ignored, and so is a row before any list is loaded.
    if (row >= 0 && size_t(row) < m_ticked.size())
        m_ticked[size_t(row)] = ticked;
}

bool XmlPackagePages::ticked(int row) const { return row >= 0 && size_t(row) < m_ticked.size() && m_ticked[size_t(row)]; }

// The exporter is called even when no row is ticked. Only one ticked row that is written gets the
// pair's own text. Anything else counts the outcomes marked ok: three ticked with two written
// gives "Записано пар: 2 из 3", and one ticked that fails gives "0 из 1".
QList<AccountXmlOutcome> XmlPackagePages::exportTicked(const QString& folder)
{
    std::vector<LpuAccountRow> rows;
    for (size_t i = 0; i < m_accounts.size(); ++i)
        if (m_ticked[i])
            rows.push_back(m_accounts[i]);
    const QList<AccountXmlOutcome> outcomes = m_exporter.WriteTestExport(m_lpu, rows, folder);
    const qsizetype written = std::count_if(outcomes.begin(), outcomes.end(),
                                            [](const AccountXmlOutcome& o) { return o.ok; });
    if (rows.empty())
        m_exportStatus = QStringLiteral("Ни один счёт не отмечен: файлы не записаны");
    else if (rows.size() == 1 && written == 1)
        m_exportStatus = testExportText(outcomes.constFirst(), folder);
    else
        m_exportStatus = QStringLiteral("Записано пар: %1 из %2, в папку %3")
                             .arg(written)
                             .arg(rows.size())
                             .arg(QDir::toNativeSeparators(folder));
    return outcomes;
}

void XmlPackagePages::chooseImportFiles(const QStringList& paths)
{
    // The log is cleared together with the list, so the "Ошибки" tab never shows lines from files
    // that are no longer listed.
    m_rows.clear();
    m_log.Clear();
    for (const QString& path : paths) {
        const QFileInfo file(path);
        // Persons files only: their name begins with a capital L.
        if (!file.fileName().startsWith(u'L'))
            continue;
        XmlImportRow row;
        row.personsFile = file.fileName();
        // The folder is kept with native separators and a trailing separator. runImport turns it
        // back before joining it with the file name.
        row.folder = QDir::toNativeSeparators(file.absolutePath() + u'/');
        m_rows.append(row);
    }
}

// An unchosen mode or a missing import action only warns and leaves the rows untouched. Each run
// clears the log, so importErrors holds this run only. Each row is marked Importing and reported
// before its pair is read. The empty data-file argument makes the import take the data file the
// persons file names.
void XmlPackagePages::runImport(int mode, const std::function<void(int)>& rowChanged,
                                const std::function<void(const QString&)>& status)
{
    if (mode < 1 || mode > xmlImportModeTexts().size()) {
        m_dialogs.message(QStringLiteral("Выберите режим импорта!"), MessageKind::Warning);
        return;
    }
    if (!m_import) {
        m_dialogs.message(QStringLiteral("Импорт пар XML в этой версии пока недоступен"), MessageKind::Warning);
        return;
    }
    m_log.Clear();
    // status is optional. Position 5 of 120 records with N_ZAP 37 shows "5 / 120 = 37".
    const XmlImportProgress progress = [&status](int position, int count, const QString& nZap) {
        if (status)
            status(QStringLiteral("%1 / %2 = %3").arg(position).arg(count).arg(nZap));
    };
    for (int i = 0; i < m_rows.size(); ++i) {
        XmlImportRow& row = m_rows[i];
        row.picture = XmlRowPicture::Importing;
        row.info.clear();
        if (rowChanged)
            rowChanged(i);
        const QString personsPath = QDir(QDir::fromNativeSeparators(row.folder)).filePath(row.personsFile);
        XmlPairImportResult r;
        try {
            r = m_import(personsPath, QString(), mode, progress, &m_log);
        } catch (const DataError& e) {
            // Refused before the pair was read (no region code): the row says
            // why and the run stops there.
            row.info = e.text();
            row.picture = XmlRowPicture::NotReadOrFailed;
            if (rowChanged)
                rowChanged(i);
            // The rows after the failing one keep their previous state, and the DataError goes on
            // to the caller.
            throw;
        }
        if (!r.dataFileName.isEmpty())
            row.dataFile = r.dataFileName;
        // The import's own outcome text wins over the counters. Without one the row shows the
        // TInfo line, such as " Добавлено 3; Обновлено 0; В счетах 1; Ошибок 0".
        row.info = r.infoText.isEmpty() ? r.Info.ToText() : r.infoText;
        row.picture = r.picture;
        if (rowChanged)
            rowChanged(i);
    }
}

} // namespace taven
