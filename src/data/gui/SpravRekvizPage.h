#pragma once
// Page "rekviz" of the reference-book form: the bank details of the working
// organisation (with its full and short name and level) or of a payer.

#include "data/SpravPages.h"

#include <QHash>
#include <QWidget>

class QComboBox;
class QGridLayout;
class QLineEdit;
class QPushButton;

namespace taven {

class SpravRekvizPage : public QWidget {
    Q_OBJECT
public:
    SpravRekvizPage(TDM& dm, UserDialogs& dialogs, QWidget* parent = nullptr);

    // Fills the boxes from the current row of rekviz; throws when a read fails.
    void setUp();
    SpravRekviz& logic() { return m_logic; }
    const SpravRekviz& logic() const { return m_logic; }

    // The box bound to a field of rekviz (null for an unknown field).
    QLineEdit* box(const QString& field) const { return m_boxes.value(field.toUpper()); }
    QLineEdit* fullNameBox() const { return m_fullName; }    // "Полное", fullnameedit
    QLineEdit* shortNameBox() const { return m_shortName; }  // "Краткое в справочнике", Edit7
    QComboBox* levelBox() const { return m_level; }          // "Уровень", levelcb
    QWidget* namesPanel() const { return m_namesPanel; }
    QPushButton* okButton() const { return m_ok; }

    // "Ок": the boxes go into the row, then the page's rules; true when saved.
    bool accept();
    // "Отмена": the row's editing or insertion is cancelled.
    void cancel();

signals:
    void closeRequested(bool saved);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* addBox(QGridLayout* grid, int row, const char* label, const char* field, int maxLength = 0);

    TDM& m_dm;
    UserDialogs& m_dialogs;
    SpravRekviz m_logic;
    QHash<QString, QLineEdit*> m_boxes;  // by upper-case field name
    QHash<QString, QWidget*> m_labels;
    QHash<QObject*, QWidget*> m_enterNext;  // where Enter in a box leads
    QWidget* m_namesPanel = nullptr;
    QLineEdit* m_fullName = nullptr;
    QLineEdit* m_shortName = nullptr;
    QComboBox* m_level = nullptr;
    QWidget* m_levelLabel = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};

}  // namespace taven
