/*
 * Sets up a read-only, row-selecting table view and keeps column widths per width section in
 * m_widths. User resizes are recorded by field name under the current section. applyColumnWidths
 * lays out the widths when the model is set, reset, relaid out or gains columns, and when the
 * section changes. saveColumnWidths later writes the recorded widths to the ini store under
 * "mainfrm.<section>".
 */
#include "app/gui/DataGrid.h"

#include "platform/IniFile.h"
#include "platform/gui/GridTitles.h"

#include <QHeaderView>
#include <QKeyEvent>

namespace taven {

DataGrid::DataGrid(const QString& name, QWidget* parent) : QTableView(parent)
{
    setObjectName(name);
    // Until setWidthSection is called, the grid's own name is the width section.
    m_section = name;
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAlternatingRowColors(true);
    setWordWrap(false);
    setTabKeyNavigation(false);
    setCornerButtonEnabled(false);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalHeader()->setVisible(false);
    verticalHeader()->setMinimumSectionSize(fontMetrics().height() + 2);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 5);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setMinimumSectionSize(16);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setStretchLastSection(false);
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            emit openRow();
    });
    // m_applying skips the resizes made by applyColumnWidths itself, so only user drags are
    // recorded; a column without a field name is not kept.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int section, int, int size) {
        if (m_applying || !model())
            return;
        const QString field = model()->headerData(section, Qt::Horizontal, FieldNameRole).toString();
        if (!field.isEmpty())
            m_widths[m_section][field] = size;
    });
}

void DataGrid::setModel(QAbstractItemModel* model)
{
    // Drops every connection from the old model to this grid, so a replaced model no longer
    // triggers width updates.
    if (this->model())
        disconnect(this->model(), nullptr, this, nullptr);
    QTableView::setModel(model);
    if (!model)
        return;
    connect(model, &QAbstractItemModel::modelReset, this, &DataGrid::applyColumnWidths);
    connect(model, &QAbstractItemModel::layoutChanged, this, &DataGrid::applyColumnWidths);
    connect(model, &QAbstractItemModel::columnsInserted, this, &DataGrid::applyColumnWidths);
    applyColumnWidths();
}

void DataGrid::setWidthSection(const QString& dataset)
{
    m_section = dataset;
    applyColumnWidths();
}

void DataGrid::focusInEvent(QFocusEvent* e)
{
    QTableView::focusInEvent(e);
    emit entered(this);
}

void DataGrid::keyPressEvent(QKeyEvent* e)
{
    // Enter without modifiers is consumed here and never reaches the view's own key handling.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && e->modifiers() == Qt::NoModifier) {
        emit openRow();
        return;
    }
    QTableView::keyPressEvent(e);
}

void DataGrid::keyReleaseEvent(QKeyEvent* e)
{
    // Insert acts on release, and auto-repeated releases are ignored, so holding the key signals
    // once.
    if (e->key() == Qt::Key_Insert && !e->isAutoRepeat() && e->modifiers() == Qt::NoModifier) {
        emit insertReleased();
        return;
    }
    QTableView::keyReleaseEvent(e);
}

void DataGrid::applyColumnWidths()
{
    if (!model())
        return;
    m_applying = true;
    const QFontMetrics fm = fontMetrics();
    const int charWidth = fm.horizontalAdvance(QLatin1Char('0'));
    const QString section = QStringLiteral("mainfrm.") + m_section;
    QHash<QString, int>& kept = m_widths[m_section];
    for (int c = 0; c < model()->columnCount(); ++c) {
        const QString field = model()->headerData(c, Qt::Horizontal, FieldNameRole).toString();
        int width = 0;
        // The order of precedence is a width kept in this run, then kv.ini, then the computed
        // width. For example, a field size of 40 with a character width of 7 gives qBound(2, 40,
        // 16) = 16 and 16*7+10 = 122, raised to the title width if that is wider. A size of 0
        // counts as 10 characters.
        if (kept.contains(field)) {
            width = kept.value(field);
        } else {
            const int chars = model()->headerData(c, Qt::Horizontal, FieldWidthRole).toInt();
            width = qBound(2, chars > 0 ? chars : 10, 16) * charWidth + 10;
            width = qMax(width, titleWidth(*this, c));
            if (m_ini && !field.isEmpty())
                width = m_ini->readInt(section, field, width);
        }
        // Whatever its source, the final width is clamped to 16..1000.
        setColumnWidth(c, qBound(16, width, 1000));
    }
    m_applying = false;
}

void DataGrid::saveColumnWidths() const
{
    if (!m_ini)
        return;
    // Reading with a default of -1 makes an entry missing from the file count as changed, so only
    // new or different widths are written.
    for (auto s = m_widths.cbegin(); s != m_widths.cend(); ++s) {
        const QString section = QStringLiteral("mainfrm.") + s.key();
        for (auto f = s.value().cbegin(); f != s.value().cend(); ++f)
            if (m_ini->readInt(section, f.key(), -1) != f.value())
                m_ini->writeInt(section, f.key(), f.value());
    }
}

} // namespace taven
