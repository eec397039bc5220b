/*
 * Builds the insurance-order page: a profile combo, four boxes bound to fields of the profiles
 * dataset, and one share box per curation group with a read-only total. setUp must run first; it
 * loads the profile list, the plan fields and the shares from the SpravZakaz logic and the
 * profiles dataset. Leaving a share box passes its text through the logic, which may rewrite it,
 * and refreshes the total. accept hands every share to the logic, writes changed plan fields into
 * the dataset, then lets the logic save under the chosen profile's code.
 */
#include "data/gui/SpravZakazPage.h"

#include "data/DM.h"
#include "data/Sprav.h"
#include "platform/UserDialogs.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace taven {

namespace {

struct PlanBox {
    const char* label;
    const char* field;
};
// Each entry pairs a label with the upper-case field name that keys m_boxes, so box("zakaz") finds
// the ZAKAZ box through toUpper.
constexpr PlanBox kPlanBoxes[] = {
    {"Заказ к/д", "ZAKAZ"},
    {"Ф-ция койки", "FK"},
    {"Ср. длит", "SRDL"},
    {"Кол-во коек", "KK"},
};

}  // namespace

SpravZakazPage::SpravZakazPage(TDM& dm, UserDialogs& dialogs, SpravMode mode, QWidget* parent)
    : QWidget(parent), m_dm(dm), m_dialogs(dialogs), m_logic(dm, dialogs, mode)
{
    setObjectName(QStringLiteral("zakaz"));
    auto* layout = new QVBoxLayout(this);
    auto* top = new QGridLayout;
    top->addWidget(new QLabel(QStringLiteral("Профиль"), this), 0, 0);
    m_profile = new QComboBox(this);
    top->addWidget(m_profile, 0, 1);
    int row = 1;
    for (const PlanBox& b : kPlanBoxes) {
        top->addWidget(new QLabel(QString::fromUtf8(b.label), this), row, 0);
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(b.field));
        top->addWidget(e, row++, 1);
        m_boxes.insert(QString::fromLatin1(b.field), e);
    }
    layout->addLayout(top);

    auto* frame = new QGroupBox(QStringLiteral("Структура плана койко-дней по гр. курации"), this);
    auto* shares = new QGridLayout(frame);
    // Texts shown only until setUp replaces them with the logic's shares; the loop reads kDesign[g
    // - 1], so it covers Groups up to five.
    static const char* const kDesign[] = {"100", "0", "0", "0", "0"};
    for (int g = 1; g <= SpravZakaz::Groups; ++g) {
        shares->addWidget(new QLabel(QStringLiteral("%1 группа курации").arg(g), frame), g - 1, 0);
        auto* e = new QLineEdit(QString::fromLatin1(kDesign[g - 1]), frame);
        // Names run from Edit2 for group 1 to Edit6 for group 5.
        e->setObjectName(QStringLiteral("Edit%1").arg(g + 1));
        // The page filters these boxes so their FocusOut reaches leaveShare.
        e->installEventFilter(this);
        shares->addWidget(e, g - 1, 1);
        m_shares[g - 1] = e;
    }
    shares->addWidget(new QLabel(QStringLiteral("Итого по структуре"), frame), SpravZakaz::Groups, 0);
    m_total = new QLineEdit(frame);
    m_total->setObjectName(QStringLiteral("alledit"));
    m_total->setReadOnly(true);
    shares->addWidget(m_total, SpravZakaz::Groups, 1);
    layout->addWidget(frame);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_ok = new QPushButton(QStringLiteral("Ок"), this);
    m_cancel = new QPushButton(QStringLiteral("Отмена"), this);
    // Not auto-default, so Enter in a box of the enclosing dialog does not press Ок.
    m_ok->setAutoDefault(false);
    m_cancel->setAutoDefault(false);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);

    // The page asks to close only when accept reports a save; Отмена always closes after
    // cancelling.
    connect(m_ok, &QPushButton::clicked, this, [this] {
        if (accept())
            emit closeRequested(true);
    });
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        cancel();
        emit closeRequested(false);
    });
}

void SpravZakazPage::setUp()
{
    m_logic.setUp();
    m_profile->clear();
    for (const SpravZakaz::Profile& p : m_logic.profiles())
        m_profile->addItem(p.name, p.code);
    m_profile->setCurrentIndex(m_logic.currentProfile());
    m_profile->setEnabled(m_logic.profileEnabled());
    Dataset& plan = m_dm.sets.profiles;
    // Fields are shown only when the dataset is open and has a current record or one being edited
    // or inserted; otherwise the boxes are cleared.
    const bool row = plan.isActive() && (!plan.isEmpty() || plan.isEditing());
    for (auto it = m_boxes.cbegin(); it != m_boxes.cend(); ++it)
        it.value()->setText(row ? plan.text(it.key()) : QString());
    for (int g = 1; g <= SpravZakaz::Groups; ++g)
        m_shares[g - 1]->setText(m_logic.shares()[g - 1]);
    m_total->setText(m_logic.total());
}

void SpravZakazPage::leaveShare(int group)
{
    // A FocusOut that arrives while a call is still running is ignored.
    if (m_leaving)
        return;
    m_leaving = true;
    QLineEdit* box = m_shares[group - 1];
    QString text = box->text();
    // The logic may change text; the box gets back whatever it leaves, and the total is refreshed
    // either way.
    const bool ok = m_logic.leaveShare(group, text);
    box->setText(text);
    m_total->setText(m_logic.total());
    m_leaving = false;
    // On refusal the focus returns to the box on the next turn of the event loop, after the focus
    // change now in progress has finished.
    if (!ok)
        QTimer::singleShot(0, box, [box] { box->setFocus(); });
}

bool SpravZakazPage::accept()
{
    // The typed shares are read straight from the boxes, so a share still being edited is saved
    // even though its box never lost focus.
    for (int g = 1; g <= SpravZakaz::Groups; ++g)
        m_logic.setShare(g, m_shares[g - 1]->text());
    Dataset& plan = m_dm.sets.profiles;
    try {
        if (plan.isActive() && (!plan.isEmpty() || plan.isEditing())) {
            bool changed = false;
            for (auto it = m_boxes.cbegin(); it != m_boxes.cend(); ++it)
                changed = changed || plan.text(it.key()) != it.value()->text();
            if (changed) {
                // The row enters editing only when some field differs, so an unchanged row is left
                // as it was.
                if (!plan.isEditing())
                    plan.edit();
                for (auto it = m_boxes.cbegin(); it != m_boxes.cend(); ++it)
                    if (plan.text(it.key()) != it.value()->text())
                        plan.setText(it.key(), it.value()->text());
            }
        }
    } catch (const SilentAbort&) {
        // A silent abort ends without a message; in both failure cases the logic's save is never
        // reached.
        return false;
    } catch (const std::exception& e) {
        m_dialogs.message(spravErrorText(e), MessageKind::Error);
        return false;
    }
    // The logic gets the profile code stored as item data in setUp, not the shown name, and its
    // result is the page's result.
    return m_logic.accept(m_profile->currentData().toString());
}

void SpravZakazPage::cancel() { m_logic.cancel(); }

bool SpravZakazPage::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut) {
        // Only the share boxes have this filter, so only their FocusOut is handled here.
        for (int g = 1; g <= SpravZakaz::Groups; ++g)
            if (watched == m_shares[g - 1])
                leaveShare(g);
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace taven
