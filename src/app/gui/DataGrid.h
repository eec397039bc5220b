#pragma once
// The data grid of the main window: read-only, dense, whole-row selection,
// resizable columns whose widths are kept per dataset (section
// "mainfrm.<dataset>" of kv.ini, written when the window closes), Enter and
// double click to open the row, Insert to add one.

#include "data/DatasetModel.h"

#include <QHash>
#include <QTableView>

namespace taven {

class IniFile;

class DataGrid : public QTableView {
    Q_OBJECT
public:
    explicit DataGrid(const QString& name, QWidget* parent = nullptr);

    // The settings the widths are read from (null: none) and the name of the
    // dataset shown now, which names the section.
    void setWidthStore(IniFile* ini) { m_ini = ini; }
    void setWidthSection(const QString& dataset);
    const QString& widthSection() const { return m_section; }
    // Widths of the shown columns: kept ones, else from kv.ini, else by the
    // field's width. Runs by itself whenever the model's columns change.
    void applyColumnWidths();
    // Writes every width kept in this run.
    void saveColumnWidths() const;

    void setModel(QAbstractItemModel* model) override;

signals:
    void entered(DataGrid* grid);   // the grid got the focus
    void openRow();                 // Enter or double click on a row
    void insertReleased();          // the Insert key released

protected:
    void focusInEvent(QFocusEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;

private:
    IniFile* m_ini = nullptr;
    QString m_section;
    QHash<QString, QHash<QString, int>> m_widths;  // section -> field -> width
    bool m_applying = false;
};

} // namespace taven
