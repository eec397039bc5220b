#pragma once
// The movement grid of the case card: the case's movements (qpacmov) in the
// card's columns, its keys (add, delete, walk along a row, pick a code for
// the focused column), its pop-up menu and the buttons of the list columns.
// Adding, deleting and writing a pick are MovementList's; the grid only
// moves keys, focus and dialogs.

#include "card/CardLists.h"
#include "data/DatasetModel.h"
#include "data/Sprav.h"

#include <QStyledItemDelegate>
#include <QTableView>

#include <functional>

class QMenu;

namespace taven {

// The movement columns: fixed titles, the read-only ones, the check box of
// OPER, and the calculated list texts.
class MovementGridModel : public DatasetModel {
    Q_OBJECT
public:
    explicit MovementGridModel(Dataset* pacmov, QObject* parent = nullptr);

    // Columns whose cell has a button that opens a list or the oncology editor.
    static bool hasButton(const QString& field);
    QString fieldName(int column) const;
};

class MovementGrid;

// Paints the button of a list column, gives the date columns the card's
// date mask and passes the keys of an open cell editor to the grid first.
class MovementGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit MovementGridDelegate(MovementGrid* grid);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    static QRect buttonRect(const QRect& cell);
    // Writes what the editor holds and closes it; false when the entry was
    // refused (the value is not taken).
    bool finishEditor(QWidget* editor);
    // Whether the last entry written from an editor was refused.
    bool entryRefused() const { return m_refused; }

protected:
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    MovementGrid* m_grid;
    mutable bool m_refused = false;
};

class MovementGrid : public QTableView {
    Q_OBJECT
public:
    MovementGrid(TDM& dm, UserDialogs& dialogs, QWidget* parent = nullptr);
    ~MovementGrid() override;

    MovementGridModel* gridModel() const { return m_model; }
    MovementList& movements() { return m_movements; }
    QMenu* popupMenu() const { return m_menu; }

    // The field of the focused column, and focusing one on the current row.
    QString currentField() const;
    bool setCurrentField(const QString& field);

    // F8: the card's OK.
    void setSaveHandler(std::function<void()> save) { m_save = std::move(save); }

    // The dialogs the grid opens, replaceable for the tests. The picker gets
    // its mode and hands back its pick (nothing when closed without one); the
    // list page gets the movement's list kind; the oncology editor works on
    // the current movement.
    using PickerOpener = std::function<std::optional<SpravPick>(SpravMode mode)>;
    using ListOpener = std::function<void(MovementListsPage::Kind kind)>;
    using OncologyOpener = std::function<void()>;
    void setPickerOpener(PickerOpener opener) { m_openPicker = std::move(opener); }
    void setListOpener(ListOpener opener) { m_openList = std::move(opener); }
    void setOncologyOpener(OncologyOpener opener) { m_openOncology = std::move(opener); }

    // "Добавить запись" and "Удалить запись".
    void addRecord();
    void deleteRecord();
    // F1: the picker of the focused column; nothing for a column without one.
    void pickForCurrentColumn();
    // The button (or F2) of a list column.
    void openColumnButton(const QString& field);

    // A key of the grid or of its open cell editor; true when the grid took it.
    bool gridKey(QKeyEvent* key, QWidget* editor = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    bool newRowPending() const;
    void applyColumnWidths();
    void followDataset(int row);
    void refreshListTexts();
    std::optional<SpravPick> runPicker(SpravMode mode);
    void runListPage(MovementListsPage::Kind kind);

    TDM& m_dm;
    UserDialogs& m_dialogs;
    Dataset& m_pacmov;
    MovementList m_movements;
    MovementGridModel* m_model = nullptr;
    MovementGridDelegate* m_delegate = nullptr;
    QMenu* m_menu = nullptr;
    bool m_syncing = false;
    std::function<void()> m_save;
    PickerOpener m_openPicker;
    ListOpener m_openList;
    OncologyOpener m_openOncology;
};

}  // namespace taven
