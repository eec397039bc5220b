#pragma once
// Page "zakaz" of the reference-book form: the insurance order of one
// profile and the structure of its bed-day plan by curation group.

#include "data/SpravPages.h"

#include <QHash>
#include <QWidget>

#include <array>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace taven {

class SpravZakazPage : public QWidget {
    Q_OBJECT
public:
    SpravZakazPage(TDM& dm, UserDialogs& dialogs, SpravMode mode, QWidget* parent = nullptr);

    // Fills the profile box, the plan's boxes and the shares; throws when a
    // read fails.
    void setUp();
    SpravZakaz& logic() { return m_logic; }

    QComboBox* profileBox() const { return m_profile; }
    // Share box of a group 1..5 (Edit2 .. Edit6).
    QLineEdit* shareBox(int group) const { return m_shares[group - 1]; }
    QLineEdit* totalBox() const { return m_total; }  // "Итого по структуре", alledit
    QLineEdit* box(const QString& field) const { return m_boxes.value(field.toUpper()); }
    QPushButton* okButton() const { return m_ok; }

    // Leaving a share box (also called when its focus goes elsewhere).
    void leaveShare(int group);
    bool accept();
    void cancel();

signals:
    void closeRequested(bool saved);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TDM& m_dm;
    UserDialogs& m_dialogs;
    SpravZakaz m_logic;
    QComboBox* m_profile = nullptr;
    QHash<QString, QLineEdit*> m_boxes;
    std::array<QLineEdit*, SpravZakaz::Groups> m_shares{};
    QLineEdit* m_total = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    bool m_leaving = false;
};

}  // namespace taven
