/*
 * A dialog that gathers a recode choice (two dates, one of three validity options and an accounts
 * tick) and passes it to recodePrvs when "Выполнить" is pressed. The dates start from a default
 * RecodeChoice. choice() reads the widgets back into a fresh RecodeChoice at each call. run() does
 * nothing unless setMode(1) was called first, and it never closes the dialog itself.
 */
#include "app/gui/PrvsRecodeForm.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QPushButton>
#include <QRadioButton>

namespace taven {

namespace {
QString l(const char* s) { return QString::fromUtf8(s); }
} // namespace

PrvsRecodeForm::PrvsRecodeForm(TDM& dm, UserDialogs& dialogs, QWidget* parent)
    : QDialog(parent), m_dm(dm), m_dialogs(dialogs)
{
    setObjectName(QStringLiteral("Form6"));
    auto* layout = new QGridLayout(this);
    const RecodeChoice initial;
    // Both editors start from the dates a default-built RecodeChoice holds, so a new dialog and
    // choice() agree before any edit.
    m_first = new QDateEdit(initial.first);
    m_last = new QDateEdit(initial.last);
    for (QDateEdit* d : {m_first, m_last}) {
        d->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        d->setCalendarPopup(true);
    }
    layout->addWidget(m_first, 0, 0);
    layout->addWidget(m_last, 0, 1);
    m_validity = new QButtonGroup(this);
    m_validity->setExclusive(true);
    const std::pair<RecodeChoice::Validity, const char*> choices[] = {
        {RecodeChoice::Validity::Correct, "1 Правильные"},
        {RecodeChoice::Validity::Faulty, "2 Ошибочные"},
        {RecodeChoice::Validity::All, "3 Все"}};
    int row = 1;
    for (const auto& [v, caption] : choices) {
        auto* b = new QRadioButton(l(caption));
        // Each button's id is the enum's own value, so checkedId() in choice() casts straight back
        // to Validity.
        m_validity->addButton(b, int(v));
        layout->addWidget(b, row++, 0, 1, 2);
    }
    m_accounts = new QCheckBox(l("Данные не в счетах"));
    // The caption follows the tick: ticked reads as all data, even cases in accounts; unticked
    // reads as data without accounts. The caption set at construction is replaced on the first
    // toggle.
    connect(m_accounts, &QCheckBox::toggled, this, [this](bool on) {
        m_accounts->setText(on ? l("Все данные (даже в счетах!)") : l("Данные без счетов"));
    });
    layout->addWidget(m_accounts, row++, 0, 1, 2);
    auto* go = new QPushButton(l("Выполнить"));
    auto* cancel = new QPushButton(l("Отмена"));
    connect(go, &QPushButton::clicked, this, &PrvsRecodeForm::run);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(go, row, 0);
    layout->addWidget(cancel, row, 1);
}

QRadioButton* PrvsRecodeForm::validityButton(RecodeChoice::Validity v) const
{
    return qobject_cast<QRadioButton*>(m_validity->button(int(v)));
}

RecodeChoice PrvsRecodeForm::choice() const
{
    RecodeChoice c;
    c.first = m_first->date();
    c.last = m_last->date();
    const int checked = m_validity->checkedId();
    // With no button checked the group reports -1, which becomes Validity::None instead of being
    // cast.
    c.validity = checked < 0 ? RecodeChoice::Validity::None : RecodeChoice::Validity(checked);
    c.inAccountsToo = m_accounts->isChecked();
    return c;
}

void PrvsRecodeForm::run()
{
    // Any other mode ignores the click; in mode 1 the dialog still stays open after the recode.
    if (m_mode == 1)
        recodePrvs(m_dm, m_dialogs, choice());
}

} // namespace taven
