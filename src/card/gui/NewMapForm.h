#pragma once
// The case card form: the header's controls bound to qPacient and qpacino,
// the movement grid on qpacmov, OK and Cancel. The rules live in
// CaseCardData; this form only moves values and focus.

#include "card/CaseSave.h"

#include <QDialog>
#include <QHash>
#include <QPointer>

class QComboBox;
class QCheckBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;
class QTableView;

namespace taven {

class DatasetModel;

class Tnewmapfrm : public QDialog {
    Q_OBJECT
public:
    Tnewmapfrm(TDM& dm, UserDialogs& dialogs, QWidget* parent = nullptr);
    ~Tnewmapfrm() override;

    CaseCardData& data() { return m_data; }
    const CardSetup& setup() const { return m_setup; }
    bool saved() const { return m_saved; }
    void setReadOnly(bool readOnly);
    void setRefusal(bool on);

    // Controls by their names, for the tests.
    QWidget* control(const QString& name) const { return m_controls.value(name); }
    QGroupBox* inoPanel() const { return m_panel4; }
    QTableView* movementGrid() const { return m_grid; }

    void okbtnClick();
    void cancelbtnClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

private:
    QLineEdit* addText(const QString& name, const QString& field, bool pacino = false, int maxLength = 0);
    QComboBox* addLookup(const QString& name, const QString& field, Dataset& lookup, const QString& key,
                         const QString& display, bool pacino = false);
    QLabel* caption(const QString& name, const QString& text);
    void place(int row, int col, QLabel* label, QWidget* editor, int span = 1);
    void refreshControls();
    void fillLookup(QComboBox* box, Dataset& lookup, const QString& key, const QString& display);
    void applyMode();
    void focusFor(CardFocus focus);

    TDM& m_dm;
    UserDialogs& m_dialogs;
    CaseCardData m_data;
    CardSetup m_setup;
    bool m_saved = false;
    bool m_closing = false;

    struct Binding {
        QString field;
        bool pacino = false;
        Dataset* lookup = nullptr;
        QString key;
        QString display;
    };
    QHash<QWidget*, Binding> m_bindings;
    QHash<QString, QWidget*> m_controls;
    QHash<QWidget*, QLabel*> m_captions;
    QWidget* m_header = nullptr;
    QGridLayout* m_grid_layout = nullptr;
    QGroupBox* m_panel4 = nullptr;
    QGridLayout* m_inoLayout = nullptr;
    QTableView* m_grid = nullptr;
    DatasetModel* m_gridModel = nullptr;
    QLineEdit* m_address = nullptr;
    QLineEdit* m_documents = nullptr;
    QLineEdit* m_secondKsg = nullptr;
    QCheckBox* m_refusal = nullptr;
    QPushButton* m_ok = nullptr;
    QStatusBar* m_status = nullptr;
};

}  // namespace taven
