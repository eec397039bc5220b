/*
 * Runs the selection dialog. Double-clicking a field opens the shared value editor, and the answer
 * becomes a criterion item that keeps its field name under FieldRole. The two criterion lists,
 * three options and the sort field make up a SelectionRequest. On OK, confirm checks that the
 * criteria fit their columns and the settings file, stores them as the last selection, and hands
 * the built SQL to the browser. The numbered set buttons preview saved sets; Save writes the lists
 * under the pressed button and Load replaces the lists with that set.
 */
#include "batch/gui/Tqueryfrm.h"

#include "accounts/gui/Treestrfrm.h"
#include "batch/gui/Tstatfrm.h"
#include "data/DM.h"
#include "data/Sql.h"
#include "platform/SettingsIni.h"
#include "platform/UserDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace taven {

namespace {

// The role is shared by every list here, so field items and criterion items both carry the field
// name the same way.
constexpr int FieldRole = Qt::UserRole + 1;

QListWidget* fieldListWidget(const QList<SelectionField>& fields, QWidget* parent)
{
    auto* list = new QListWidget(parent);
    for (const SelectionField& f : fields) {
        auto* item = new QListWidgetItem(f.caption, list);
        item->setData(FieldRole, f.name);
    }
    return list;
}

// Each criterion is rebuilt from the shown text and the stored field name; an item without a
// stored name gives an empty field.
QList<Criterion> criteriaOf(const QListWidget* list)
{
    QList<Criterion> out;
    for (int i = 0; i < list->count(); ++i)
        out.append({list->item(i)->text(), list->item(i)->data(FieldRole).toString()});
    return out;
}

QStringList textsOf(const QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// A comma is read as the decimal mark, so "0,75" gives 0.75. A missing or unparsable value falls
// back to 0.8, the 80% named in the first check box.
double shortStayShare()
{
    QString text = settingsIni().read(kv::ConstantsPdl);
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double share = text.toDouble(&ok);
    return ok ? share : 0.8;
}

} // namespace

Tqueryfrm::Tqueryfrm(TDM& dm, UserDialogs& dialogs, Tstatfrm& browser, QWidget* parent)
    : QDialog(parent), m_dm(dm), m_dialogs(dialogs), m_browser(browser),
      m_caseFieldDefs(selectionFields(false)), m_movementFieldDefs(selectionFields(true))
{
    setObjectName(QStringLiteral("queryfrm"));
    setWindowTitle(QStringLiteral("Произвольные выборки"));
    auto* grid = new QGridLayout(this);

    auto* caseGroup = new QGroupBox(QStringLiteral("Общая информация "), this);
    auto* caseLayout = new QVBoxLayout(caseGroup);
    m_caseFields = fieldListWidget(m_caseFieldDefs, caseGroup);
    m_caseFields->setObjectName(QStringLiteral("PacientListBox"));
    caseLayout->addWidget(m_caseFields);
    caseLayout->addWidget(new QLabel(QStringLiteral("Значение параметра выборки:"), caseGroup));
    m_caseCriteria = new QListWidget(caseGroup);
    m_caseCriteria->setObjectName(QStringLiteral("ListBox1"));
    caseLayout->addWidget(m_caseCriteria);

    auto* movGroup = new QGroupBox(QStringLiteral("Информация о движении пациента"), this);
    auto* movLayout = new QVBoxLayout(movGroup);
    m_movementFields = fieldListWidget(m_movementFieldDefs, movGroup);
    m_movementFields->setObjectName(QStringLiteral("PacmovListBox"));
    movLayout->addWidget(m_movementFields);
    movLayout->addWidget(new QLabel(QStringLiteral("Значение параметра выборки:"), movGroup));
    m_movementCriteria = new QListWidget(movGroup);
    m_movementCriteria->setObjectName(QStringLiteral("ListBox2"));
    movLayout->addWidget(m_movementCriteria);
    grid->addWidget(caseGroup, 0, 0);
    grid->addWidget(movGroup, 0, 1);

    auto* options = new QVBoxLayout;
    const char* boxNames[] = {"cb1", "cb2", "cb3"};
    const QString boxCaptions[] = {QStringLiteral("С длительностью лечения < 80% от стандарта"),
                                   QStringLiteral("С превышением стандарта длительности"),
                                   QStringLiteral("Проведена операция")};
    for (int i = 0; i < 3; ++i) {
        m_boxes[i] = new QCheckBox(boxCaptions[i], this);
        m_boxes[i]->setObjectName(QLatin1String(boxNames[i]));
        options->addWidget(m_boxes[i]);
    }
    // The first two boxes exclude each other: ticking one unticks the other, and both may be left
    // unticked.
    connect(m_boxes[0], &QCheckBox::toggled, this, [this](bool on) { if (on) m_boxes[1]->setChecked(false); });
    connect(m_boxes[1], &QCheckBox::toggled, this, [this](bool on) { if (on) m_boxes[0]->setChecked(false); });
    options->addWidget(new QLabel(QStringLiteral("Сортировать по:"), this));
    m_sort = new QComboBox(this);
    m_sort->setObjectName(QStringLiteral("SortComboBox"));
    // The empty first entry has no data, so request() passes an empty sort field when it is
    // chosen.
    m_sort->addItem(QString());
    for (const SelectionField& f : sortFields())
        m_sort->addItem(f.caption, f.name);
    options->addWidget(m_sort);
    grid->addLayout(options, 1, 0);

    auto* sets = new QVBoxLayout;
    auto* setRow = new QHBoxLayout;
    for (int n = 1; n <= SavedSetCount; ++n) {
        auto* b = new QToolButton(this);
        b->setText(QString::number(n));
        b->setCheckable(true);
        // The buttons act as a radio group that can also be all up. A click releases the others,
        // and only a press previews the set. Clicking the pressed button releases it, leaving
        // currentSet() at 0 and the old preview on screen.
        connect(b, &QToolButton::clicked, this, [this, n](bool down) {
            for (int i = 0; i < SavedSetCount; ++i)
                if (i != n - 1)
                    m_setButtons[i]->setChecked(false);
            if (down)
                showSet(QString::fromLatin1(SavedSetsSection), n);
        });
        m_setButtons[n - 1] = b;
        setRow->addWidget(b);
    }
    sets->addLayout(setRow);
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("edName"));
    sets->addWidget(m_name);
    m_preview1 = new QListWidget(this);
    m_preview1->setObjectName(QStringLiteral("lbSave1"));
    m_preview2 = new QListWidget(this);
    m_preview2->setObjectName(QStringLiteral("lbSave2"));
    sets->addWidget(m_preview1);
    sets->addWidget(m_preview2);
    auto* setButtons = new QHBoxLayout;
    auto* save = new QPushButton(QStringLiteral("Сохранить набор"), this);
    save->setObjectName(QStringLiteral("btSave"));
    auto* load = new QPushButton(QStringLiteral("Загрузить набор"), this);
    load->setObjectName(QStringLiteral("btLoad"));
    connect(save, &QPushButton::clicked, this, [this] { saveSet(); });
    connect(load, &QPushButton::clicked, this, [this] { loadSet(); });
    setButtons->addWidget(save);
    setButtons->addWidget(load);
    sets->addLayout(setButtons);
    grid->addLayout(sets, 1, 1);

    auto* buttons = new QDialogButtonBox(this);
    auto* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("OkButton"));
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("CancelButton"));
    // OK goes to the overridden accept, which closes the dialog only when confirm succeeds.
    connect(buttons, &QDialogButtonBox::accepted, this, &Tqueryfrm::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    grid->addWidget(buttons, 2, 0, 1, 2);

    for (bool movement : {false, true}) {
        QListWidget* fields = fieldList(movement);
        // The double-clicked item's stored field name, not its caption, picks the field
        // definition.
        connect(fields, &QListWidget::itemDoubleClicked, this, [this, movement](QListWidgetItem* item) {
            enterValue(movement, item->data(FieldRole).toString());
        });
        QListWidget* criteria = criteriaList(movement);
        // The filter turns Delete on either criterion list into removing its current item.
        criteria->installEventFilter(this);
        criteria->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(criteria, &QWidget::customContextMenuRequested, this, [this, criteria](const QPoint& at) {
            QMenu menu(this);
            // Clear empties the whole list the menu was opened on.
            menu.addAction(QStringLiteral("Очистить"), criteria, &QListWidget::clear);
            menu.exec(criteria->mapToGlobal(at));
        });
    }

    // One editor is made for the dialog's whole life, and every enterValue refills and reuses it.
    m_valueEditor = new Treestrfrm(dm, dialogs, settingsIni(), RegistryFormMode::Expression, this);
    try {
        // If reading the widths fails, the error is shown and the dialog still opens, with
        // whatever width maps were assigned before the failure.
        m_caseWidths = selectionTextWidths(dm.database(), false);
        m_movementWidths = selectionTextWidths(dm.database(), true);
    } catch (const DataError& e) {
        dialogs.message(e.text(), MessageKind::Error);
    }

    // set "1" down without showing it, then the last selection
    m_setButtons[0]->setChecked(true);
    // The last selection is stored as set 1 of its own section.
    readIntoLists(QString::fromLatin1(LastSelectionSection), 1);
}

QList<Criterion> Tqueryfrm::caseCriteria() const { return criteriaOf(m_caseCriteria); }
QList<Criterion> Tqueryfrm::movementCriteria() const { return criteriaOf(m_movementCriteria); }
QStringList Tqueryfrm::previewCase() const { return textsOf(m_preview1); }
QStringList Tqueryfrm::previewMovement() const { return textsOf(m_preview2); }

// The text is added as given, without matching it to a field, so the stored field may be empty.
void Tqueryfrm::addCriterionText(const Criterion& criterion, bool movement)
{
    auto* item = new QListWidgetItem(criterion.text, criteriaList(movement));
    item->setData(FieldRole, criterion.field);
}

void Tqueryfrm::addCriterion(const QString& field, bool movement, const QString& op, const QString& value)
{
    // A field name unknown for this kind of list is ignored without a message.
    const SelectionField* f = findSelectionField(movement ? m_movementFieldDefs : m_caseFieldDefs, field);
    if (!f)
        return;
    addCriterionText({criterionText(*f, op, value), f->name}, movement);
}

// Prepares the editor for the field, runs it until an answer is usable or the user cancels, then
// adds the criterion.
void Tqueryfrm::enterValue(bool movement, const QString& field)
{
    const SelectionField* f = findSelectionField(movement ? m_movementFieldDefs : m_caseFieldDefs, field);
    if (!f)
        return;
    QStringList names;
    QList<int> codes;
    // For a field with a value table, column 0 of each row is read as the code and column 1 as the
    // shown name. A read failure is reported and no criterion is added.
    if (const FieldValueTable* list = valueTableFor(f->name)) {
        try {
            QSqlQuery q = sql::run(m_dm.database(), valueTableSql(*list));
            while (q.next()) {
                codes << sql::intOf(q.value(0));
                names << sql::textOf(q.value(1));
            }
        } catch (const DataError& e) {
            m_dialogs.message(e.text(), MessageKind::Error);
            return;
        }
    }
    // The editor keeps the operator and the value out of a value list until
    // a value is chosen or it is cancelled.
    Treestrfrm& editor = *m_valueEditor;
    Treestrfrm::ExpressionPage& page = editor.expression;
    page.Edit1->setText(f->caption);
    page.ComboBox1->setCurrentIndex(0);
    page.Edit2->clear();
    page.cbValues->clear();
    page.cbValues->addItems(names);
    // No value is preselected, so accepting without picking one finds no match below and adds
    // nothing.
    page.cbValues->setCurrentIndex(-1);
    // The editor offers its value list only when the table gave at least one row.
    editor.setHasValueList(!names.isEmpty());
    QString op, value;
    // Each pass shows the editor as it was left; only a typed value too long for its column goes
    // round again.
    for (;;) {
        if (editor.exec() != QDialog::Accepted)
            return;
        op = page.ComboBox1->currentText();
        // The null test needs no value, so value stays empty.
        if (op == QLatin1String(NullTest))
            break;
        if (!names.isEmpty()) {
            // Names and codes were filled in step, so a name's position gives its code. A
            // duplicated name takes the first code.
            const qsizetype at = names.indexOf(page.cbValues->currentText());
            if (at < 0)
                return;
            value = codedCriterionValue(*f, codes[at]);
            break;
        }
        // A typed value is converted for the field's type before its length is checked.
        value = typedCriterionValue(*f, page.Edit2->text());
        // a value its column cannot hold is refused here, the editor kept as typed
        const QString tooLong = valueTooLong(*f, value, movement ? m_movementWidths : m_caseWidths);
        if (tooLong.isEmpty())
            break;
        m_dialogs.message(tooLong, MessageKind::Warning);
    }
    addCriterion(f->name, movement, op, value);
}

// The share is read from the settings on each call, so a change there applies at the next OK.
SelectionRequest Tqueryfrm::request() const
{
    SelectionRequest r;
    r.caseCriteria = caseCriteria();
    r.movementCriteria = movementCriteria();
    r.shortStays = m_boxes[0]->isChecked();
    r.longStays = m_boxes[1]->isChecked();
    r.withOperation = m_boxes[2]->isChecked();
    r.sortField = m_sort->currentData().toString();
    r.shortStayShare = shortStayShare();
    return r;
}

// Buttons are numbered from 1, and the click handler keeps at most one of them down.
int Tqueryfrm::currentSet() const
{
    for (int i = 0; i < SavedSetCount; ++i)
        if (m_setButtons[i]->isChecked())
            return i + 1;
    return 0;
}

// click() runs the same handler as a user's click, so the others are released and the set is
// previewed; n must be 1..SavedSetCount.
void Tqueryfrm::pressSetButton(int n)
{
    m_setButtons[n - 1]->click();
}

// The preview is cleared first, so a set missing from the section leaves the name and both
// previews empty.
void Tqueryfrm::showSet(const QString& section, int n)
{
    m_preview1->clear();
    m_preview2->clear();
    m_name->clear();
    const std::optional<SavedSet> set = readSavedSet(settingsIni(), section, n);
    if (!set)
        return;
    m_name->setText(set->caption);
    for (const Criterion& c : set->caseCriteria)
        m_preview1->addItem(c.text);
    for (const Criterion& c : set->movementCriteria)
        m_preview2->addItem(c.text);
}

// Replaces both criterion lists with the stored set; a missing set leaves them empty.
void Tqueryfrm::readIntoLists(const QString& section, int n)
{
    m_caseCriteria->clear();
    m_movementCriteria->clear();
    const std::optional<SavedSet> set = readSavedSet(settingsIni(), section, n);
    if (!set)
        return;
    for (bool movement : {false, true}) {
        const QList<SelectionField>& fields = movement ? m_movementFieldDefs : m_caseFieldDefs;
        for (Criterion c : movement ? set->movementCriteria : set->caseCriteria) {
            // A stored field that is no longer defined keeps its text but loses its field name.
            // criterionTooLong then skips it, and criteriaCanBeKept checks it under its own text.
            const SelectionField* f = findSelectionField(fields, c.field);
            c.field = f ? f->name : QString();
            addCriterionText(c, movement);
        }
    }
}

// Nothing is written when no set button is down or the criteria cannot be kept.
void Tqueryfrm::saveSet()
{
    const int n = currentSet();
    if (n == 0 || !criteriaCanBeKept())
        return;
    // A set the settings file cannot take is told; the lists and the name
    // stay as typed.
    if (settingsWritten(m_dialogs, [&] {
            writeSavedSet(settingsIni(), QString::fromLatin1(SavedSetsSection), n,
                          {m_name->text(), caseCriteria(), movementCriteria()});
        }))
        showSet(QString::fromLatin1(SavedSetsSection), n);
}

// Loading with no button down does nothing; otherwise both lists are replaced, possibly with
// nothing.
void Tqueryfrm::loadSet()
{
    const int n = currentSet();
    if (n == 0)
        return;
    readIntoLists(QString::fromLatin1(SavedSetsSection), n);
}

// Only the text is stored, so each criterion's value is parsed back out of it. Unknown fields,
// unparsable texts and null tests are skipped. Case criteria are checked before movement criteria,
// and the first refusal is returned.
QString Tqueryfrm::criterionTooLong() const
{
    for (bool movement : {false, true})
        for (const Criterion& c : movement ? movementCriteria() : caseCriteria()) {
            const SelectionField* f = findSelectionField(movement ? m_movementFieldDefs : m_caseFieldDefs, c.field);
            const std::optional<ParsedCriterion> parsed = parseCriterion(c.text);
            if (!f || !parsed || parsed->nullTest)
                continue;
            const QString tooLong = valueTooLong(*f, parsed->value, movement ? m_movementWidths : m_caseWidths);
            if (!tooLong.isEmpty())
                return tooLong;
        }
    return {};
}

bool Tqueryfrm::criteriaCanBeKept() const
{
    // a criterion read back from the settings may be too long as well
    if (const QString tooLong = criterionTooLong(); !tooLong.isEmpty()) {
        m_dialogs.message(tooLong, MessageKind::Warning);
        return false;
    }
    // The set's name is checked under its label, and each criterion under its field's caption, so
    // a refusal names what the user must change.
    QList<SettingsText> texts{{QStringLiteral("Название набора"), m_name->text()}};
    for (bool movement : {false, true})
        for (const Criterion& c : movement ? movementCriteria() : caseCriteria()) {
            const SelectionField* f = findSelectionField(movement ? m_movementFieldDefs : m_caseFieldDefs, c.field);
            texts.append({f ? f->caption : c.text, c.text});
        }
    return settingsTextsFit(m_dialogs, texts);
}

bool Tqueryfrm::confirm()
{
    // A criterion that cannot be kept or run is refused before anything is
    // written; the dialog stays with everything as typed.
    if (!criteriaCanBeKept())
        return false;
    // The last selection is kept for the next time; when the settings file
    // cannot keep it the user is told and the selection is shown all the same.
    if (settingsWritten(m_dialogs, [&] {
            writeSavedSet(settingsIni(), QString::fromLatin1(LastSelectionSection), 1,
                          {m_name->text(), caseCriteria(), movementCriteria()});
        }))
        showSet(QString::fromLatin1(LastSelectionSection), 1);
    // A refused selection and a failed read show the same text and keep the dialog open. By then
    // the last selection has already been written.
    try {
        // The browser's working organisation goes into the SQL with the request.
        m_browser.showSelection(buildSelectionSql(request(), m_browser.workingLpu()));
    } catch (const SelectionError&) {
        m_dialogs.message(QString::fromUtf8(BadSelectionText), MessageKind::Error);
        return false;
    } catch (const DataError&) {
        m_dialogs.message(QString::fromUtf8(BadSelectionText), MessageKind::Error);
        return false;
    }
    return true;
}

void Tqueryfrm::accept()
{
    if (confirm())
        QDialog::accept();
}

// After a removal the same row index stays current, or the new last row when the removed one was
// last. For example, removing row 2 of 3 makes row 1 current.
void Tqueryfrm::removeSelected(QListWidget* list)
{
    const int row = list->currentRow();
    if (row < 0)
        return;
    delete list->takeItem(row);
    if (list->count() > 0)
        list->setCurrentRow(std::min(row, list->count() - 1));
}

// Delete on either criterion list is consumed here and never reaches the list; all other events
// pass on.
bool Tqueryfrm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete
        && (watched == m_caseCriteria || watched == m_movementCriteria)) {
        removeSelected(static_cast<QListWidget*>(watched));
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace taven
