/*
 * Builds the removal tab: a label counting the entries of the kv.ini removal list, the button and
 * a read-only memo. A click runs the removal on the working organisation and appends each returned
 * report line to the memo.
 */
#include "app/gui/CaseRemovalPage.h"

#include "accounts/CaseRemovalList.h"
#include "data/DM.h"
#include "data/DataError.h"
#include "platform/RunInProgress.h"
#include "platform/SettingsIni.h"
#include "platform/UserDialogs.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <stdexcept>

namespace taven {

CaseRemovalPage::CaseRemovalPage(TDM& dm, UserDialogs& dialogs, QWidget* parent)
    : QWidget(parent), m_dm(dm), m_dialogs(dialogs)
{
    // The count is taken once here, so the label does not follow later edits of kv.ini.
    const auto entries = readCaseRemovalList(settingsIni());
    listLabel = new QLabel(QStringLiteral("Исключение случаев из счетов по списку [%1] файла kv.ini, записей: %2")
                               .arg(QString::fromLatin1(CaseRemovalListSection))
                               .arg(entries.size()),
                           this);
    listLabel->setWordWrap(true);
    Button1 = new QPushButton(QStringLiteral("Исключить"), this);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setReadOnly(true);
    connect(Button1, &QPushButton::clicked, this, &CaseRemovalPage::removeListed);
    auto* l = new QVBoxLayout(this);
    l->addWidget(listLabel);
    l->addWidget(Button1, 0, Qt::AlignLeft);
    l->addWidget(Memo1);
}

void CaseRemovalPage::removeListed()
{
    // the settings dialog opens from the statistics browser during a run too
    if (refusedWhileRunning(m_dialogs))
        return;
    // The list is read again on each click, so the run uses what kv.ini holds now, not what the
    // label counted.
    const SettingsFile& ini = settingsIni();
    try {
        for (const QString& line : removeListedCases(m_dm, workingLpuCode(m_dm), readCaseRemovalList(ini)))
            Memo1->appendPlainText(line);
    } catch (const std::invalid_argument& e) {
        m_dialogs.message(QString::fromStdString(e.what()), MessageKind::Error);
    } catch (const DataError& e) {
        m_dialogs.message(e.text(), MessageKind::Error);
    }
}

} // namespace taven
