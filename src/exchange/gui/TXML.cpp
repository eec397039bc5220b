/*
 * Builds the older package dialog: a list of the working organisation's accounts with check boxes,
 * a folder field with a browse button, and the package and test run buttons. Each time the dialog
 * is shown, fill reloads the folder from the settings file and the accounts from the database into
 * m_rows, adding one list item per row in the same order. Because of that order, tickedAccounts
 * can map list item i straight to m_rows[i]. Both runs build their settings from program state and
 * the settings file, then pass the ticked accounts and the typed folder to the XmlTestPackage
 * runs. A DataError from either run is shown as an error message.
 */
#include "exchange/gui/TXML.h"

#include "cost/CaseCostDispatcher.h"
#include "data/DM.h"
#include "data/DataError.h"
#include "exchange/RegionCode.h"
#include "exchange/package/XmlTestPackage.h"
#include "exchange/registry/AccountXmlExport.h"
#include "platform/ProgramState.h"
#include "platform/SettingsIni.h"
#include "platform/UserDialogs.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace taven {

TXML::TXML(TDM& dm, UserDialogs& dialogs, SettingsFile& settings, QString mainCaption, QWidget* parent)
    : QDialog(parent), m_dm(dm), m_dialogs(dialogs), m_settings(settings), m_mainCaption(std::move(mainCaption))
{
    setObjectName(QStringLiteral("XML"));
    setWindowTitle(QStringLiteral("XML"));
    auto* v = new QVBoxLayout(this);
    m_list = new QTreeWidget(this);
    m_list->setHeaderLabels({QStringLiteral("Номер счета"), QStringLiteral("Дата"), QStringLiteral("Тип счета"),
                             QStringLiteral("Комментарий")});
    m_list->setRootIsDecorated(false);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->addWidget(m_list);

    auto* folderRow = new QHBoxLayout;
    m_DE = new QLineEdit(this);
    m_DE->setObjectName(QStringLiteral("DE"));
    auto* browse = new QPushButton(QStringLiteral("..."), this);
    folderRow->addWidget(m_DE);
    folderRow->addWidget(browse);
    v->addLayout(folderRow);
    // A cancelled choice comes back empty and leaves the field as it was; a chosen folder is shown
    // with the platform's separators.
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString chosen = m_dialogs.chooseFolder(QStringLiteral("Выберите папку для выгрузки"), m_DE->text());
        if (!chosen.isEmpty())
            m_DE->setText(QDir::toNativeSeparators(chosen));
    });

    auto* buttons = new QHBoxLayout;
    auto* run = new QPushButton(QStringLiteral("Сформировать пакеты"), this);
    run->setObjectName(QStringLiteral("Button2"));
    auto* test = new QPushButton(QStringLiteral("Сформировать и повторить в тестовую папку"), this);
    test->setObjectName(QStringLiteral("Button3"));
    buttons->addStretch();
    buttons->addWidget(run);
    buttons->addWidget(test);
    v->addLayout(buttons);
    connect(run, &QPushButton::clicked, this, &TXML::runPackage);
    connect(test, &QPushButton::clicked, this, &TXML::runTest);
}

void TXML::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Filling after the base event reloads the list at every showing, so ticks from an earlier
    // showing are dropped.
    fill();
}

void TXML::fill()
{
    const QString path = m_settings.read(kv::PathAccPath);
    // A stored value of "error" is taken as no saved folder, and the program folder is shown in
    // its place.
    m_DE->setText(path == QLatin1String("error") ? QDir::toNativeSeparators(QDir::cleanPath(state().ProgramDir)) : path);
    m_list->clear();
    // In the order the database gives them.
    m_rows = packageAccountList(m_dm.database(), workingLpuCode(m_dm), -1);
    for (const PackageListAccount& a : m_rows) {
        auto* item = new QTreeWidgetItem(m_list, {QString::number(a.key.number), a.key.date.toString(QStringLiteral("dd.MM.yyyy")),
                                                  a.caption, a.comment});
        // Items start unchecked, so tickedAccounts returns only the accounts the user ticked since
        // the last fill.
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Unchecked);
    }
}

// Item i stands for m_rows[i] only while the list keeps fill's order; at() throws
// std::out_of_range if the two ever differ in length.
std::vector<PackageListAccount> TXML::tickedAccounts() const
{
    std::vector<PackageListAccount> out;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        if (m_list->topLevelItem(i)->checkState(0) == Qt::Checked)
            out.push_back(m_rows.at(size_t(i)));
    return out;
}

namespace {

// Collects everything both runs need from program state, the working organisation and the settings
// file; requiredRegionCode is called here, so its failure reaches the caller's DataError handler
// before any package is written.
exchange::XmlTestPackageSettings runSettings(TDM& dm, SettingsFile& settings, UserDialogs& dialogs,
                                            const QString& caption)
{
    const ProgramState& st = state();
    exchange::XmlTestPackageSettings s;
    s.programDir = st.ProgramDir;
    s.lpu = workingLpuCode(dm);
    s.regionCode = requiredRegionCode(settings);
    s.testFolder = exchange::xmlTestCopyFolder(settings, st.ProgramDir);
    s.caption = caption;
    // The parts are the organisation, package code, registry variant, registry kind and insurer
    // id, in that order.
    s.parts = {s.lpu, st.PackageCode, st.RegistryVariant, st.RegistryKind, st.PackageInsurerId};
    // A folder the settings file cannot keep is told once; the packages stand.
    s.rememberFolder = settingsTextKeeper(dialogs, settings, kv::PathAccPath, QStringLiteral("Папка для выгрузки"));
    return s;
}

} // namespace

void TXML::runPackage()
{
    const QString typed = m_DE->text();
    try {
        const exchange::XmlTestPackageSettings run = runSettings(m_dm, m_settings, m_dialogs, m_mainCaption);
        exchange::runXmlTestPackage(m_dm.database(), tickedAccounts(), typed, run, m_dialogs);
    } catch (const DataError& e) {
        m_dialogs.message(e.text(), MessageKind::Error);
    }
    // The field is set back to the text read before the run, also after an error.
    m_DE->setText(typed);
}

void TXML::runTest()
{
    const QString typed = m_DE->text();
    try {
        const exchange::XmlTestPackageSettings run = runSettings(m_dm, m_settings, m_dialogs, m_mainCaption);
        // Unlike runPackage, this also passes the run folder from the settings and does not set
        // the field back afterwards.
        exchange::runXmlTestPackageTwice(m_dm.database(), tickedAccounts(), typed,
                                         exchange::xmlTestRunFolder(m_settings, state().ProgramDir), run,
                                         m_dialogs);
    } catch (const DataError& e) {
        m_dialogs.message(e.text(), MessageKind::Error);
    }
}

} // namespace taven
