/*
 * Takes each column's title width from the header's size hint and widens any visible column
 * narrower than that; hidden columns and a view without a model are left as they are.
 */
#include "platform/gui/GridTitles.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QTableView>

namespace taven {

int titleWidth(const QTableView& view, int column)
{
    return view.horizontalHeader()->sectionSizeHint(column);
}

void widenColumnsToTitles(QTableView& view)
{
    if (!view.model())
        return;
    for (int c = 0; c < view.model()->columnCount(); ++c) {
        if (view.isColumnHidden(c))
            continue;
        const int needed = titleWidth(view, c);
        if (view.columnWidth(c) < needed)
            view.setColumnWidth(c, needed);
    }
}

} // namespace taven
