/*
 * A page that edits the rekviz row. Its line edits are built from the box tables, one per field,
 * and are found by field name. setUp fills them from the current row and from m_logic. accept
 * writes back only the changed texts, then passes the names and the level to m_logic. The event
 * filter turns Enter into a move to the next box along kEnterSteps.
 */
#include "data/gui/SpravRekvizPage.h"

#include "data/DM.h"
#include "data/Sprav.h"
#include "platform/UserDialogs.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace taven {

namespace {

// One labelled line edit of the page, bound to a rekviz field.
struct BoxDef {
    const char* label;
    const char* field;
    // Passed to boxLength as its fallback; a result of 0 leaves the edit without a length limit.
    int maxLength;
};

// In the order of the page, top to bottom.
constexpr BoxDef kBankBoxes[] = {
    {"Краткое (в реквизитах)", "NAME", 80},
    {"ИНН", "INN", 12},
    {"КПП", "KPP", 15},
    {"Код по ОКПО", "OKPO", 8},
    {"Код по ОКОНХ", "OKONH", 5},
    {"БИК", "BIK", 9},
    {"Банк", "BANK", 72},
    {"№ р. счета", "N_SCHET", 20},
    {"№ корр. счета", "N_KSCHET", 20},
    {"Ф.И.О. руководителя", "GLAV_VRACH", 30},
    {"Ф.И.О. главного бухгалтера", "GLAV_BUH", 30},
    {"БИК фед счёт", "BIK_FED", 9},
    {"Банк фед. счёт", "BANK_FED", 45},
    {"№ р. счета  фед. счёт", "N_SCHET_FED", 20},
    {"№ лиц. счета  фед. счёт", "N_KSCHET_FED", 100},
    {"№ лиц. счета", "N_L_SCHET", 20},
    {"ЕКС", "EKC", 20},
    {"Адрес", "ADDRESS", 80},
};
// Shown for the own organisation only, without labels of their own.
constexpr BoxDef kLicenseBoxes[] = {
    {"", "LICENSE", 32},
    {"", "LICENSE_DATEBEGIN", 10},
    {"", "LICENSE_DATEEND", 10},
};

// Enter in a box moves to the next one; a null target is the button "Ок".
// Enter in "Полное" moves to NAME.
constexpr const char* kEnterSteps[][2] = {
    {"NAME", "INN"},
    {"INN", "KPP"},             {"KPP", "OKPO"},
    {"OKPO", "OKONH"},          {"OKONH", "BIK"},
    {"BIK", "BANK_FED"},        {"BIK_FED", "BANK_FED"},
    {"BANK", "N_SCHET_FED"},    {"BANK_FED", "N_SCHET_FED"},
    {"N_SCHET", "N_KSCHET_FED"}, {"N_SCHET_FED", "N_KSCHET_FED"},
    {"N_KSCHET", "ADDRESS"},    {"N_KSCHET_FED", "ADDRESS"},
    {"N_L_SCHET", "ADDRESS"},   {"GLAV_VRACH", "GLAV_BUH"},
    {"GLAV_BUH", "BIK_FED"},    {"ADDRESS", "LICENSE"},
    {"LICENSE", "LICENSE_DATEBEGIN"}, {"LICENSE_DATEBEGIN", "LICENSE_DATEEND"},
    {"LICENSE_DATEEND", nullptr},
};

}  // namespace

SpravRekvizPage::SpravRekvizPage(TDM& dm, UserDialogs& dialogs, QWidget* parent)
    : QWidget(parent), m_dm(dm), m_dialogs(dialogs), m_logic(dm, dialogs)
{
    setObjectName(QStringLiteral("rekviz"));
    auto* layout = new QVBoxLayout(this);

    m_namesPanel = new QWidget(this);
    auto* names = new QGridLayout(m_namesPanel);
    names->setContentsMargins(0, 0, 0, 0);
    names->addWidget(new QLabel(QStringLiteral("Полное"), m_namesPanel), 0, 0);
    m_fullName = new QLineEdit(m_namesPanel);
    m_fullName->setObjectName(QStringLiteral("fullnameedit"));
    names->addWidget(m_fullName, 0, 1);
    names->addWidget(new QLabel(QStringLiteral("Краткое в справочнике"), m_namesPanel), 1, 0);
    m_shortName = new QLineEdit(m_namesPanel);
    m_shortName->setObjectName(QStringLiteral("Edit7"));
    names->addWidget(m_shortName, 1, 1);
    layout->addWidget(m_namesPanel);

    auto* bank = new QGroupBox(this);
    auto* grid = new QGridLayout(bank);
    int row = 0;
    for (const BoxDef& b : kBankBoxes)
        addBox(grid, row++, b.label, b.field, b.maxLength);
    m_levelLabel = new QLabel(QStringLiteral("Уровень"), bank);
    grid->addWidget(m_levelLabel, row, 0);
    m_level = new QComboBox(bank);
    m_level->setObjectName(QStringLiteral("levelcb"));
    m_level->setEditable(true);  // offers the stored levels, takes typed text too
    grid->addWidget(m_level, row++, 1);
    for (const BoxDef& b : kLicenseBoxes)
        addBox(grid, row++, b.label, b.field, b.maxLength);
    layout->addWidget(bank);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_ok = new QPushButton(QStringLiteral("Ок"), this);
    m_ok->setObjectName(QStringLiteral("okbtn"));
    m_cancel = new QPushButton(QStringLiteral("Отмена"), this);
    // No button becomes the default and fires on Enter; the event filter handles Enter instead.
    m_ok->setAutoDefault(false);
    m_cancel->setAutoDefault(false);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);
    layout->addStretch();

    // The page closes only when accept succeeds.
    connect(m_ok, &QPushButton::clicked, this, [this] {
        if (accept())
            emit closeRequested(true);
    });
    // Cancel always closes, after m_logic has dropped the changes.
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        cancel();
        emit closeRequested(false);
    });
    m_fullName->installEventFilter(this);
    // m_boxes is already filled by addBox here; a field name it lacks maps to nullptr.
    m_enterNext.insert(m_fullName, m_boxes.value(QStringLiteral("NAME")));
    // A step whose source or target is not in m_boxes stores a null widget. A step with no target
    // field leads to the "Ок" button.
    for (const auto& step : kEnterSteps)
        m_enterNext.insert(m_boxes.value(QString::fromLatin1(step[0])),
                           step[1] ? static_cast<QWidget*>(m_boxes.value(QString::fromLatin1(step[1]))) : m_ok);
}

// The label and the edit go in columns 0 and 1 of the given row and are parented to the grid's
// widget. Each box is registered under its field name in m_boxes and m_labels, and the event
// filter is installed for Enter.
QLineEdit* SpravRekvizPage::addBox(QGridLayout* grid, int row, const char* label, const char* field, int maxLength)
{
    QWidget* parent = grid->parentWidget();
    auto* l = new QLabel(QString::fromUtf8(label), parent);
    grid->addWidget(l, row, 0);
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(field));
    if (const int length = m_dm.sets.rekviz.boxLength(QString::fromLatin1(field), maxLength))
        e->setMaxLength(length);
    grid->addWidget(e, row, 1);
    e->installEventFilter(this);
    m_boxes.insert(QString::fromLatin1(field), e);
    m_labels.insert(QString::fromLatin1(field), l);
    return e;
}

void SpravRekvizPage::setUp()
{
    m_logic.setUp();
    Dataset& r = m_dm.sets.rekviz;
    // There is a row to show when rekviz has a current record or one being edited or inserted.
    const bool row = r.isActive() && (!r.isEmpty() || r.isEditing());
    for (auto it = m_boxes.cbegin(); it != m_boxes.cend(); ++it)
        it.value()->setText(row && r.hasField(it.key()) ? r.text(it.key()) : QString());
    // The names panel and the level combo with its label are shown together, following showNames.
    m_namesPanel->setVisible(m_logic.showNames());
    m_level->setVisible(m_logic.showNames());
    m_levelLabel->setVisible(m_logic.showNames());
    for (const BoxDef& b : kLicenseBoxes) {
        m_boxes.value(QString::fromLatin1(b.field))->setVisible(m_logic.showLicense());
        m_labels.value(QString::fromLatin1(b.field))->setVisible(m_logic.showLicense());
    }
    // The combo is editable, so the current level is kept as text even when it is not among the
    // offered items.
    m_level->clear();
    m_level->addItems(m_logic.levels());
    m_level->setCurrentText(m_logic.level());
    m_fullName->setText(m_logic.fullName());
    m_shortName->setText(m_logic.shortName());
}

bool SpravRekvizPage::accept()
{
    Dataset& r = m_dm.sets.rekviz;
    // With no row there is nothing to write, and the page may close.
    if (!r.isActive() || (r.isEmpty() && !r.isEditing()))
        return true;
    try {
        if (!r.isEditing())
            r.edit();
        // Only boxes whose text differs from the field's are written, so set-text rules run only
        // for real changes.
        for (auto it = m_boxes.cbegin(); it != m_boxes.cend(); ++it)
            if (r.hasField(it.key()) && r.text(it.key()) != it.value()->text())
                r.setText(it.key(), it.value()->text());
    } catch (const SilentAbort&) {
        // A SilentAbort keeps the page open without a message; any other std::exception is shown
        // first.
        return false;
    } catch (const std::exception& e) {
        m_dialogs.message(spravErrorText(e), MessageKind::Error);
        return false;
    }
    return m_logic.accept(m_fullName->text(), m_shortName->text(), m_level->currentText());
}

void SpravRekvizPage::cancel() { m_logic.cancel(); }

// Return and Enter are always consumed, even with no target, so they never reach the buttons;
// other events go to the base class.
bool SpravRekvizPage::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // a hidden target is not entered; Enter never closes the page
            if (QWidget* target = m_enterNext.value(watched); target && target->isVisible())
                target->setFocus();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace taven
