#pragma once
// Grid columns never narrower than their titles: a column set to a width of
// its own in pixels still shows its whole title.

class QTableView;

namespace taven {

// Widens every visible column that is narrower than its title needs.
void widenColumnsToTitles(QTableView& view);
// The width column's title needs (text, margins and sort mark).
int titleWidth(const QTableView& view, int column);

} // namespace taven
