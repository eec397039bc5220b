/*
 * Builds a checklist of a dataset's fields, ticked by their current visibility, and writes the
 * ticks back into the settings file on request. The section name is the dataset's name, captured
 * at construction. The settings are written only when the caller calls store, typically after the
 * dialog is accepted.
 */
#include "batch/gui/StatColumnsDialog.h"

#include "batch/StatColumns.h"
#include "data/Dataset.h"
#include "platform/SettingsIni.h"

#include <QDialogButtonBox>
#include <QListWidget>
#include <QVBoxLayout>

namespace taven {

StatColumnsDialog::StatColumnsDialog(const Dataset& dataset, QWidget* parent)
    : QDialog(parent), m_section(dataset.name())
{
    setWindowTitle(QStringLiteral("Настройка таблицы"));
    auto* layout = new QVBoxLayout(this);
    m_list = new QListWidget(this);
    for (int i = 0; i < dataset.fieldCount(); ++i) {
        const FieldDef& f = dataset.fieldDef(i);
        // A field with an empty caption is shown and filtered under its name.
        const QString caption = f.caption.isEmpty() ? f.name : f.caption;
        // A field the filter rejects gets no item, so store never writes its key and its saved
        // state stays as it was.
        if (!isUserFacingCaption(caption, true))
            continue;
        auto* item = new QListWidgetItem(caption, m_list);
        // The field name, not the shown caption, is kept with the item because the settings are
        // keyed by name.
        item->setData(Qt::UserRole, f.name);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(f.visible ? Qt::Checked : Qt::Unchecked);
    }
    layout->addWidget(m_list);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("Ок"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

void StatColumnsDialog::store(IniFile& ini) const
{
    for (int i = 0; i < m_list->count(); ++i) {
        const QListWidgetItem* item = m_list->item(i);
        // Each item's hidden flag is the inverse of its tick, and only fields that were listed are
        // written.
        kv::setColumnHidden(ini, m_section, item->data(Qt::UserRole).toString(), item->checkState() != Qt::Checked);
    }
}

} // namespace taven
