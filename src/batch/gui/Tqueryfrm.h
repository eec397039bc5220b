#pragma once
// The selection dialog of the statistics browser: criteria on case and
// movement fields, three check boxes and a sort field; on OK the browser
// shows the selection with its totals. Nine named criteria sets and the last
// selection live in kv.ini.

#include "batch/SavedSelections.h"
#include "batch/Selection.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QToolButton;

namespace taven {

class TDM;
class Treestrfrm;
class Tstatfrm;
class UserDialogs;

class Tqueryfrm : public QDialog {
    Q_OBJECT
public:
    Tqueryfrm(TDM& dm, UserDialogs& dialogs, Tstatfrm& browser, QWidget* parent = nullptr);

    // Criteria of the lists, as shown.
    QList<Criterion> caseCriteria() const;
    QList<Criterion> movementCriteria() const;
    // Adds a criterion on the listed field (by name) as the editor would.
    void addCriterion(const QString& field, bool movement, const QString& op, const QString& value);
    void addCriterionText(const Criterion& criterion, bool movement);
    SelectionRequest request() const;

    // The set button that is down, 0 when none.
    int currentSet() const;
    void pressSetButton(int n);  // a button that is down is released
    void saveSet();
    void loadSet();
    QStringList previewCase() const;
    QStringList previewMovement() const;
    QLineEdit* nameEdit() const { return m_name; }
    QCheckBox* checkBox(int i) const { return m_boxes[i]; }
    QComboBox* sortBox() const { return m_sort; }
    QListWidget* criteriaList(bool movement) const { return movement ? m_movementCriteria : m_caseCriteria; }
    QListWidget* fieldList(bool movement) const { return movement ? m_movementFields : m_caseFields; }
    // The registry form in its expression mode, the editor of every value
    // while the dialog lives.
    Treestrfrm* valueEditor() const { return m_valueEditor; }

    // OK: stores the last selection, builds and shows it; false (the dialog
    // stays) when the selection is refused.
    bool confirm();

public slots:
    void accept() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void enterValue(bool movement, const QString& field);
    void showSet(const QString& section, int n);
    void readIntoLists(const QString& section, int n);
    void removeSelected(QListWidget* list);
    // The refusal of the first criterion too long for its column; empty when none.
    QString criterionTooLong() const;
    // Tells why the criteria or the set's name cannot be kept in kv.ini (a
    // value too long for its column, a character the file cannot hold);
    // true when they can.
    bool criteriaCanBeKept() const;

    TDM& m_dm;
    UserDialogs& m_dialogs;
    Tstatfrm& m_browser;
    QList<SelectionField> m_caseFieldDefs;
    QList<SelectionField> m_movementFieldDefs;
    QListWidget* m_caseFields;
    QListWidget* m_movementFields;
    QListWidget* m_caseCriteria;
    QListWidget* m_movementCriteria;
    QCheckBox* m_boxes[3];
    QComboBox* m_sort;
    QLineEdit* m_name;
    QListWidget* m_preview1;
    QListWidget* m_preview2;
    QToolButton* m_setButtons[SavedSetCount];
    Treestrfrm* m_valueEditor = nullptr;
    QHash<QString, int> m_caseWidths, m_movementWidths;  // of the text columns
};

} // namespace taven
