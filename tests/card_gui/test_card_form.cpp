// The case card opened offscreen on a case of each mode: the right panel
// enabled, the insurer box, the boxes filled from the case, Cancel.

#include "CardFixture.h"

#include "card/gui/NewMapForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QMouseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include "platform/ProgramState.h"
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

using namespace taven;
using namespace taven::test;

namespace {

// Wraps a Latin-1 literal in a QString; object names, field names and ASCII values go through it,
// while Cyrillic text goes through QString::fromUtf8 instead.
QString l(const char* s) { return QString::fromLatin1(s); }

// A box of the card by its object name, as a user finds it by its place.
QWidget* control(const Tnewmapfrm& card, const QString& name) { return card.findChild<QWidget*>(name); }

// Derives from CaseRoutinesDb directly rather than CardOnCaseDb, so these tests get no settings
// folder opened per test; each test builds its card on the fixture's dialogs itself.
class CardFormDb : public CaseRoutinesDb {
protected:
    // Positions the case's datasets for the card; every test calls it before constructing
    // Tnewmapfrm, the same order CardOnCaseDb::cardOn keeps, since setup() reads the case already
    // opened.
    void openOn(int indef) { openCaseForCard(*dm, indef); }
};

// Insurance code 1 is expected to open the card in local mode, codes 3 and 5 in the other mode,
// with the mode-dependent boxes enabled to match.
TEST_F(CardFormDb, OpensInBothModesWithTheRightPages)
{
    struct Case {
        int insur;
        bool ino;
    };
    // Each pass inserts a fresh case, so the three cards never share a row.
    for (const Case& c : {Case{1, false}, Case{3, true}, Case{5, true}}) {
        const int indef = insertCase({{l("NIB"), l("42")}, {l("INSUR_C"), c.insur}, {l("COMPANY"), 1},
                                      {l("SUR_NAME"), QString::fromUtf8("Иванов")}});
        // One movement is stored so that the grid check further down expects exactly one row.
        insertMovement(indef, movement("12", d(1, 3, 2019), d(5, 3, 2019)));
        openOn(indef);
        Tnewmapfrm card(*dm, dialogs);
        // On a failed set-up, the last text the card showed through the dialogs says why it
        // stopped.
        ASSERT_TRUE(card.setup().complete) << dialogs.lastText().toStdString();
        EXPECT_EQ(card.windowTitle(), QString::fromUtf8("Карта пролеченного пациента"));
        // InoMode follows the insurance code alone: 1 gives false, 3 and 5 give true.
        EXPECT_EQ(card.data().InoMode, c.ino) << c.insur;
        EXPECT_TRUE(card.inoPanel()->isVisibleTo(&card));
        // The special-case box and its button are enabled only in the other mode, and the insurer
        // box only in local mode, so exactly one of the two groups is usable on any card.
        EXPECT_EQ(control(card, l("os_sl"))->isEnabled(), c.ino) << c.insur;
        EXPECT_EQ(control(card, l("os_slButton"))->isEnabled(), c.ino) << c.insur;
        EXPECT_EQ(control(card, l("smoedit"))->isEnabled(), !c.ino) << c.insur;
        EXPECT_EQ(qobject_cast<QLineEdit*>(control(card, l("nibedit")))->text(), l("42"));
        EXPECT_EQ(qobject_cast<QLineEdit*>(control(card, l("surnameedit")))->text(), QString::fromUtf8("Иванов"));
        EXPECT_EQ(card.movementGrid()->model()->rowCount(), 1);
        // The birth-weight box is expected to be disabled in every mode tried here.
        EXPECT_FALSE(control(card, l("birthweight"))->isEnabled());
        card.cancel();
        // Cancel must take the patient dataset out of edit, or the next pass's card would open on
        // a dataset still being edited.
        EXPECT_FALSE(dm->sets.qPacient.isEditing());
    }
}

// With openOn(-1) no stored case is positioned; the test appends a row itself so that the card is
// built on a dataset already in Insert state.
TEST_F(CardFormDb, NewCaseOpensEmptyInLocalMode)
{
    openOn(-1);
    dm->sets.qPacient.append();
    dm->sets.qPacient.setValue(l("LPU"), l("001"));
    Tnewmapfrm card(*dm, dialogs);
    ASSERT_TRUE(card.setup().complete);
    EXPECT_FALSE(card.data().InoMode);
    // Building the card must not post or drop the appended row: the dataset is still in Insert
    // afterwards.
    EXPECT_EQ(dm->sets.qPacient.state(), DatasetState::Insert);
    EXPECT_EQ(card.movementGrid()->model()->rowCount(), 0);
    EXPECT_TRUE(control(card, l("smoedit"))->isEnabled());
    card.cancel();
}

}  // namespace

// ---- pickers, person pages and the Enter order --------------------------------------------

namespace {

// Delivers a single key press synchronously with sendEvent, with no release; the text argument is
// needed only where the receiver uses the typed character, as the date box below does.
void press(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = QString())
{
    QKeyEvent ev(QEvent::KeyPress, key, mods, text);
    QCoreApplication::sendEvent(w, &ev);
}

}  // namespace

// F1 in an organisation box opens the picker with that box's mode; the trimmed pick replaces the
// field, and a null or all-blank pick leaves the stored value.
TEST_F(CardFormDb, F1InOrganisationBoxesPicksWithTheRightModeAndKeepsTheBoxOnCancel)
{
    struct Case {
        const char* box;
        const char* field;
        int mode;
        QString picked;
        QString stored;  // expected field value afterwards
    };
    // Worked cases: " 012 " is stored trimmed as "012"; a null pick (closed) keeps "005"; "   "
    // trims to empty and keeps "460099" just as a closed picker would.
    const Case cases[] = {
        {"lpuhome", "LPU_HOME", 41, l(" 012 "), l("012")},
        {"lpudirect", "LPU_DIRECT", 2122020, l("460001"), l("460001")},
        {"lpuhome", "LPU_HOME", 41, QString(), l("005")},       // closed without a choice
        {"lpudirect", "LPU_DIRECT", 2122020, l("   "), l("460099")},
    };
    for (const Case& c : cases) {
        const int indef = insertCase({{l("NIB"), l("7")}, {l("INSUR_C"), 1}, {l("COMPANY"), 1},
                                      {l("LPU_HOME"), l("005")}, {l("LPU_DIRECT"), l("460099")}});
        openOn(indef);
        Tnewmapfrm card(*dm, dialogs);
        ASSERT_TRUE(card.setup().complete);
        int seenMode = -1;
        // The card calls this opener instead of its own picker; it records the mode it was given
        // so that the box-to-mode mapping can be checked.
        card.setPickerOpener([&](SpravMode mode, QWidget*) -> std::optional<SpravPick> {
            seenMode = int(mode);
            if (c.picked.isNull())
                return std::nullopt;  // closed without a choice
            return SpravPick{c.picked, {}, {}};
        });
        press(control(card, l(c.box)), Qt::Key_F1);
        EXPECT_EQ(seenMode, c.mode) << c.box;
        // The field and the box's text are both checked, so a pick written to the dataset but not
        // shown again in the box would fail.
        EXPECT_EQ(dm->sets.qPacient.text(l(c.field)), c.stored) << c.box;
        EXPECT_EQ(qobject_cast<QLineEdit*>(control(card, l(c.box)))->text(), c.stored) << c.box;
        card.cancel();
    }
}

// Each person box reaches its selection page by F1, by Down, by Ctrl+A, or by the button beside
// it, with a mode that depends on both the box and the insurance code.
TEST_F(CardFormDb, PersonBoxesOpenTheirPageByModeAndShowItsResult)
{
    struct Case {
        int insur;
        const char* box;
        int key;
        int mode;
    };
    // The address box gets mode 1100 for codes 1 and 5 and 1110 for codes 3 and 4; the document
    // box gets 1101 for code 1 and 1111 for code 3; the special-case box gets 1112 for both codes
    // tried.
    const Case cases[] = {
        {1, "addressedit", Qt::Key_F1, 1100},   {5, "addressedit", Qt::Key_Down, 1100},
        {3, "addressedit", Qt::Key_F1, 1110},   {4, "addressedit", Qt::Key_A, 1110},
        {1, "doctypeedit", Qt::Key_F1, 1101},   {3, "doctypeedit", Qt::Key_Down, 1111},
        {3, "os_sl", Qt::Key_F1, 1112},         {4, "os_sl", Qt::Key_Down, 1112},
        // 0: the button beside the box
        {1, "addressedit", 0, 1100},            {3, "doctypeedit", 0, 1111},
        {3, "os_sl", 0, 1112},
    };
    for (const Case& c : cases) {
        const int indef = insertCase({{l("NIB"), l("8")}, {l("INSUR_C"), c.insur}, {l("COMPANY"), 1}});
        openOn(indef);
        Tnewmapfrm card(*dm, dialogs);
        ASSERT_TRUE(card.setup().complete);
        int seenMode = -1;
        // The opener writes STREET and NUMBER into the patient row and returns an empty string, so
        // the checks below pass only if the card refreshes both boxes from the dataset after the
        // page closes, not from the returned text.
        card.setSelectionOpener([&](SelectionMode mode, QWidget*) -> std::optional<QString> {
            seenMode = int(mode);
            // the page writes its own fields
            Dataset& p = dm->sets.qPacient;
            // The row is put into edit only if it is not already, since the card may already hold
            // it in edit.
            if (!p.isEditing())
                p.edit();
            p.setText(l("STREET"), QString::fromUtf8("Ленина"));
            p.setText(l("NUMBER"), l("555777"));
            return QString();
        });
        // Key 0 marks a button case: the button's object name is the box's name with "Button"
        // appended, and it must be enabled to be clicked.
        if (c.key == 0) {
            auto* button = qobject_cast<QPushButton*>(control(card, l(c.box) + l("Button")));
            ASSERT_NE(button, nullptr) << c.box;
            ASSERT_TRUE(button->isEnabled()) << c.box;
            button->click();
        } else {
            // Key_A is sent with Control held, so that case tests Ctrl+A; every other key is sent
            // bare.
            press(control(card, l(c.box)), c.key, c.key == Qt::Key_A ? Qt::ControlModifier : Qt::NoModifier);
        }
        EXPECT_EQ(seenMode, c.mode) << c.box << " " << c.insur;
        // After any page, both the address box and the document box are expected to show the
        // dataset's current texts.
        EXPECT_EQ(qobject_cast<QLineEdit*>(control(card, l("addressedit")))->text(), dm->sets.AddressText());
        EXPECT_EQ(qobject_cast<QLineEdit*>(control(card, l("doctypeedit")))->text(), dm->sets.PolisText());
        card.cancel();
    }
}

// enterTarget tells where Enter leads from a widget, and the order differs by mode: from
// doctypeedit it goes to smoedit in local mode but to pr_m in the other, and from pr_m to lpuhome
// or lpudirect.
TEST_F(CardFormDb, EnterFollowsTheOrderOfTheCardByMode)
{
    struct Case {
        int insur;
        const char* from;
        const char* to;  // "" stays
    };
    const Case cases[] = {
        {1, "insuredit", "nibedit"},     {1, "birthweight", "surnameedit"}, {1, "doctypeedit", "smoedit"},
        {3, "doctypeedit", "pr_m"},      {1, "pr_m", "lpuhome"},           {3, "pr_m", "lpudirect"},
        {1, "lpuhome", "lpudirect"},     {1, "hospitcb", "rezobr"},        {1, "rezobr", ""},
        {1, "directedcb", "DBDateEdit1"}, {1, "os_sl", "pmgrid"},          {1, "DBEdit2", "os_sl"},
    };
    for (const Case& c : cases) {
        const int indef = insertCase({{l("NIB"), l("9")}, {l("INSUR_C"), c.insur}, {l("COMPANY"), 1}});
        openOn(indef);
        Tnewmapfrm card(*dm, dialogs);
        ASSERT_TRUE(card.setup().complete);
        QWidget* from = control(card, l(c.from));
        ASSERT_NE(from, nullptr) << c.from;
        const std::optional<QWidget*> to = card.enterTarget(from);
        // enterTarget's three outcomes map to names here: no value prints "<tab>", which no case
        // expects; a null widget prints "", meaning the focus stays, as rezobr expects; otherwise
        // the target's object name.
        const QString toName = !to ? l("<tab>") : *to ? (*to)->objectName() : QString();
        EXPECT_EQ(toName, l(c.to)) << c.from << " " << c.insur;
        card.cancel();
    }
}

// Enter moves the focus only to a target that is enabled; a disabled target leaves the focus where
// it was.
TEST_F(CardFormDb, EnterSkipsATargetThatCannotTakeTheFocus)
{
    const int indef = insertCase({{l("NIB"), l("10")}, {l("INSUR_C"), 1}, {l("COMPANY"), 1}});
    openOn(indef);
    Tnewmapfrm card(*dm, dialogs);
    ASSERT_TRUE(card.setup().complete);
    // The card is shown and its window activated so that setFocus and focusWidget act on a real
    // active window.
    card.show();
    QApplication::setActiveWindow(&card);
    // local mode: the special-case box is disabled, so DBEdit2 keeps the focus
    QWidget* fio = control(card, l("DBEdit2"));
    fio->setFocus();
    // Pending events are processed so that the focus change has taken effect before it is checked.
    QCoreApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), fio);
    // In local mode DBEdit2 leads to os_sl, per the order checked above, and os_sl is disabled
    // there, so Return leaves the focus on DBEdit2.
    press(fio, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), fio);
    // an enabled target takes it
    QWidget* home = control(card, l("lpuhome"));
    home->setFocus();
    press(home, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), control(card, l("lpudirect")));
    card.cancel();
}

// addName opens the selection page with mode 1005 for first names and 1006 for patronymics, and
// stores the trimmed pick only in its own field; a cancelled page keeps the stored name.
TEST_F(CardFormDb, AddNameTakesThePickedNameIntoItsField)
{
    struct Case {
        const char* box;
        const char* field;
        int mode;
        QString picked;
        QString stored;
    };
    const Case cases[] = {
        {"firstncb", "FIRST_NAME", 1005, QString::fromUtf8(" Олег "), QString::fromUtf8("Олег")},
        {"lastncb", "LAST_NAME", 1006, QString::fromUtf8("Петрович"), QString::fromUtf8("Петрович")},
        {"lastncb", "LAST_NAME", 1006, QString(), QString::fromUtf8("Иванович")},  // page cancelled
    };
    for (const Case& c : cases) {
        const int indef = insertCase({{l("NIB"), l("11")}, {l("INSUR_C"), 1}, {l("COMPANY"), 1},
                                      {l("FIRST_NAME"), QString::fromUtf8("Иван")},
                                      {l("LAST_NAME"), QString::fromUtf8("Иванович")}});
        openOn(indef);
        Tnewmapfrm card(*dm, dialogs);
        ASSERT_TRUE(card.setup().complete);
        int seenMode = -1;
        card.setSelectionOpener([&](SelectionMode mode, QWidget*) -> std::optional<QString> {
            seenMode = int(mode);
            // isEmpty is true for the null QString of the cancelled case, so that case returns no
            // value.
            if (c.picked.isEmpty())
                return std::nullopt;  // page cancelled
            return c.picked;
        });
        // Only the box name selects the list: "firstncb" means first names, and anything else
        // means patronymics.
        card.addName(QLatin1String(c.box) == QLatin1String("firstncb") ? Tnewmapfrm::NameList::FirstNames
                                                                       : Tnewmapfrm::NameList::Patronymics);
        EXPECT_EQ(seenMode, c.mode);
        // The other name field must keep its stored value, so adding to one list never clears the
        // other.
        const QString other = QString::fromLatin1(c.field) == l("FIRST_NAME") ? l("LAST_NAME") : l("FIRST_NAME");
        EXPECT_EQ(dm->sets.qPacient.text(l(c.field)), c.stored) << c.box;
        EXPECT_FALSE(dm->sets.qPacient.text(other).isEmpty());
        card.cancel();
    }
}

// Showing the card splits the representative's FIO: the first word goes uppercased into FAM_P, the
// second uppercased into IM_P, and the rest unchanged into OT_P.
TEST_F(CardFormDb, RepresentativeNamePartsFilledOnShow)
{
    struct Case {
        const char* fio;
        const char* fam;
        const char* im;
        const char* ot;
    };
    // "Ким Ли Сун оглы" gives КИМ, ЛИ and "Сун оглы", with the remainder kept in its original
    // case; a two-word FIO leaves OT_P empty.
    const Case cases[] = {
        {"сидоров пётр", "СИДОРОВ", "ПЁТР", ""},
        {"Ким Ли Сун оглы", "КИМ", "ЛИ", "Сун оглы"},
    };
    for (const Case& c : cases) {
        const int indef = insertCase({{l("NIB"), l("12")}, {l("INSUR_C"), 3}, {l("COMPANY"), 0}});
        // The representative row is keyed by the case's INDEF, so the card finds it for this case.
        insertRow("PACINO", {{l("INDEF"), indef}, {l("LPU"), l("001")}, {l("FIO"), QString::fromUtf8(c.fio)}});
        openOn(indef);
        Tnewmapfrm card(*dm, dialogs);
        ASSERT_TRUE(card.setup().complete);
        // The split happens on show, not in setup(), so show() must come before the checks.
        card.show();
        Dataset& ino = dm->sets.qpacino;
        EXPECT_EQ(ino.text(l("FAM_P")), QString::fromUtf8(c.fam)) << c.fio;
        EXPECT_EQ(ino.text(l("IM_P")), QString::fromUtf8(c.im)) << c.fio;
        EXPECT_EQ(ino.text(l("OT_P")), QString::fromUtf8(c.ot)) << c.fio;
        card.cancel();
    }
}

// ---- the talon, injury, rehabilitation, outcome and name-list fields ----------------------

namespace {

// Decodes a UTF-8 literal, for the Cyrillic names and reference texts in the tests below.
QString u8(const char* s) { return QString::fromUtf8(s); }

// Selects the item whose data equals key and emits activated by hand, because
// QComboBox::setCurrentIndex does not emit activated and the card's box handlers are expected to
// react to it.
void choose(QComboBox* box, const QVariant& key)
{
    const int index = box->findData(key);
    // A failed ASSERT here returns only from this helper; the calling test goes on and then fails
    // at its own checks.
    ASSERT_GE(index, 0) << box->objectName().toStdString() << " " << key.toString().toStdString();
    box->setCurrentIndex(index);
    emit box->activated(index);
}

// Mimics a user's typing: QLineEdit::setText resets the modified flag, so the flag is set again
// afterwards, and editingFinished is emitted by hand so that the card stores the text.
void type(QLineEdit* edit, const QString& text)
{
    edit->setFocus();
    edit->setText(text);
    edit->setModified(true);
    emit edit->editingFinished();
}

}  // namespace

// The talon box carries kTalonMask; a box with nothing stored shows only the mask's dots, fourteen
// typed digits are stored with the dots in place, and a box left with its bare mask stores
// nothing.
TEST_F(CardFormDb, TalonBoxKeepsItsMaskAndStoresOnlyATypedNumber)
{
    struct Case {
        QVariant stored;   // before
        QString shown;     // the box's text on opening
        QString typed;     // null: nothing typed
        QVariant after;    // TAL_NUM afterwards
    };
    const Case cases[] = {
        {QVariant(), l("..."), QString(), QVariant()},
        {QVariant(), l("..."), l("12345678901234"), l("12.3456.78901.234")},
        {QVariant(), l("..."), l("..."), QVariant()},  // the empty mask stores nothing
        {l("12.3456.78901.234"), l("12.3456.78901.234"), QString(), l("12.3456.78901.234")},
    };
    for (const Case& c : cases) {
        // TAL_NUM is inserted only when the case has a stored value, so the other cases start with
        // the column null.
        QVariantMap fields{{l("NIB"), l("13")}, {l("INSUR_C"), 1}, {l("COMPANY"), 1}};
        if (!c.stored.isNull())
            fields.insert(l("TAL_NUM"), c.stored);
        openOn(insertCase(fields));
        Tnewmapfrm card(*dm, dialogs);
        ASSERT_TRUE(card.setup().complete);
        auto* talon = qobject_cast<QLineEdit*>(control(card, l("talon")));
        ASSERT_TRUE(talon);
        EXPECT_EQ(talon->inputMask(), l(kTalonMask));
        EXPECT_EQ(talon->text(), c.shown);
        if (!c.typed.isNull())
            type(talon, c.typed);
        const QVariant v = dm->sets.qPacient.value(l("TAL_NUM"));
        // Null or empty both count as nothing stored, since either could follow the bare mask.
        EXPECT_EQ(v.isNull() || v.toString().isEmpty(), c.after.isNull()) << c.typed.toStdString();
        if (!c.after.isNull()) {
            EXPECT_EQ(v.toString(), c.after.toString());
        }
        card.cancel();
    }
}

// The reference rows for injury code 3 and profile 97 are inserted first, so that choose() finds
// them in the boxes' lists.
TEST_F(CardFormDb, InjuryRehabilitationAndRepresentativeFieldsStoreTheirValues)
{
    exec("insert into SPR_TRAVMA (COD, NAME_T) values (3, ?)", {u8("бытовая")});
    exec("insert into V002_PROFMP (ID_PROFMP, PROFMP_NAME) values (97, ?)", {u8("терапия")});
    const int indef = insertCase({{l("NIB"), l("14")}, {l("INSUR_C"), 3}, {l("COMPANY"), 0}});
    insertRow("PACINO", {{l("INDEF"), indef}, {l("LPU"), l("001")}});
    openOn(indef);
    Tnewmapfrm card(*dm, dialogs);
    ASSERT_TRUE(card.setup().complete);
    Dataset& p = dm->sets.qPacient;
    Dataset& ino = dm->sets.qpacino;

    choose(qobject_cast<QComboBox*>(control(card, l("travmacb"))), 3);
    EXPECT_EQ(p.value(l("VID_TR")).toInt(), 3);

    // the scale is chosen only with rehabilitation checked
    auto* shrm = qobject_cast<QComboBox*>(control(card, l("cbSHRM")));
    auto* reab = qobject_cast<QCheckBox*>(control(card, l("DBCheckBox3")));
    EXPECT_FALSE(shrm->isEnabled());
    reab->setChecked(true);
    EXPECT_EQ(p.value(l("REAB")).toInt(), 1);
    EXPECT_TRUE(shrm->isEnabled());
    shrm->setCurrentIndex(shrm->findText(l("shrm3")));
    emit shrm->activated(shrm->currentIndex());
    EXPECT_EQ(p.value(l("SHRM")).toString(), l("shrm3"));
    reab->setChecked(false);
    EXPECT_FALSE(shrm->isEnabled());

    // Each of these three check boxes writes 1 into its own patient field when checked.
    for (const auto& [name, field] : {std::pair{"post", "POST"}, std::pair{"DBCheckBox4", "CRIT_SOP"},
                                      std::pair{"DBCheckBox2", "GERIA"}}) {
        qobject_cast<QCheckBox*>(control(card, l(name)))->setChecked(true);
        EXPECT_EQ(p.value(l(field)).toInt(), 1) << name;
    }
    // Date boxes take the text as dd.MM.yyyy: "02.03.2024" is stored as 2 March 2024.
    type(qobject_cast<QLineEdit*>(control(card, l("DBDateEdit3"))), l("02.03.2024"));
    EXPECT_EQ(p.value(l("TAL_D")).toDate(), d(2, 3, 2024));
    // SNILS is stored in the representative row exactly as typed, separators included.
    type(qobject_cast<QLineEdit*>(control(card, l("SNILS"))), l("123-456-789 01"));
    EXPECT_EQ(ino.value(l("SNILS")).toString(), l("123-456-789 01"));
    type(qobject_cast<QLineEdit*>(control(card, l("DR_P"))), l("15.04.1970"));
    EXPECT_EQ(ino.value(l("DR_P")).toDate(), d(15, 4, 1970));
    choose(qobject_cast<QComboBox*>(control(card, l("W_P"))), 2);
    EXPECT_EQ(ino.value(l("W_P")).toInt(), 2);
    // the federal profile: from the list, and the typed code shows in its box
    choose(qobject_cast<QComboBox*>(control(card, l("PROFIL"))), 97);
    EXPECT_EQ(ino.value(l("PROFIL")).toInt(), 97);
    EXPECT_EQ(qobject_cast<QLineEdit*>(control(card, l("PROFIL_code")))->text(), l("97"));
    card.cancel();
}

// The outcome boxes stay hidden until the representative panel is double-clicked; choosing outcome
// 2 sets RESULT to 5 in local mode and leaves the stored 1 in the other mode.
TEST_F(CardFormDb, OutcomeBoxesShowOnADoubleClickAndOutcome2GivesResult5Locally)
{
    for (const int insur : {1, 3}) {
        SCOPED_TRACE(insur);
        // Cancel rolls back: the reference rows come anew for each card
        exec("insert into EFFECT (EFFECT_ID, EFFECT_NAME, COD_S, COD_O) values (2, ?, 2, 2)", {u8("улучшение")});
        exec("insert into RESULT (RESULTID, RESULTNAME, COD_INO) values (5, ?, 0)", {u8("выписан")});
        const int indef = insertCase({{l("NIB"), l("15")}, {l("INSUR_C"), insur}, {l("COMPANY"), 1},
                                      {l("RESULT"), 1}});
        openOn(indef);
        Tnewmapfrm card(*dm, dialogs);
        ASSERT_TRUE(card.setup().complete);
        auto* effect = qobject_cast<QComboBox*>(control(card, l("effectcb")));
        EXPECT_FALSE(effect->isVisibleTo(&card));
        EXPECT_FALSE(control(card, l("resultcb"))->isVisibleTo(&card));
        // A double click at (5,5) is sent straight to the panel, without showing the card.
        QMouseEvent click(QEvent::MouseButtonDblClick, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(card.representativePanel(), &click);
        EXPECT_TRUE(effect->isVisibleTo(&card));
        EXPECT_TRUE(control(card, l("resultcb"))->isVisibleTo(&card));
        choose(effect, 2);
        EXPECT_EQ(dm->sets.qPacient.value(l("EFFECT")).toInt(), 2);
        // Code 1 expects RESULT 5; code 3 expects the stored 1 to be kept.
        EXPECT_EQ(dm->sets.qPacient.value(l("RESULT")).toInt(), insur == 1 ? 5 : 1) << insur;
        card.cancel();
    }
}

// Choosing a KSG from KSGLook stores it and sets UserKsgEdited; deleteName asks for confirmation
// and, on Yes, removes the name from the FIRSTN table.
TEST_F(CardFormDb, KsgChoiceMarksTheKsgAsTypedAndANameLeavesItsListOnDelete)
{
    exec("insert into FIRSTN (FIRSTNAME, SEX) values (?, ?)", {u8("Ефим"), u8("М")});
    const int indef = insertCase({{l("NIB"), l("16")}, {l("INSUR_C"), 1}, {l("COMPANY"), 1},
                                  {l("FIRST_NAME"), u8("Ефим")}});
    openOn(indef);
    Tnewmapfrm card(*dm, dialogs);
    ASSERT_TRUE(card.setup().complete);
    auto* look = qobject_cast<QComboBox*>(control(card, l("KSGLook")));
    ASSERT_TRUE(look);
    EXPECT_FALSE(look->isVisibleTo(&card));
    EXPECT_FALSE(card.data().UserKsgEdited);
    choose(look, l("st12.001"));
    EXPECT_EQ(dm->sets.qPacient.value(l("KSG")).toString(), l("st12.001"));
    EXPECT_TRUE(card.data().UserKsgEdited);

    // The answer is queued before the call, because the question is answered from this queue when
    // it is asked.
    dialogs.answers.enqueue(DialogButton::Yes);
    card.deleteName(Tnewmapfrm::NameList::FirstNames);
    // The first message shown must be the delete confirmation, so no other message may come before
    // it.
    EXPECT_EQ(dialogs.shown.first().text, u8("Подтвердите команду удаления записи"));
    EXPECT_EQ(scalar("select count(*) from FIRSTN where FIRSTNAME = ?", {u8("Ефим")}).toInt(), 0);
    card.cancel();
}

// A name typed into an editable list box and confirmed with Return is stored even when the list
// lacks it, and the focus moves on; a first name from the list also sets the case's sex.
TEST_F(CardFormDb, NamesTypedIntoTheNameListsGoToTheCase)
{
    exec("insert into FIRSTN (FIRSTNAME, SEX) values (?, ?)", {u8("Мария"), u8("Ж")});
    exec("insert into LASTN (LASTNAME, SEX) values (?, ?)", {u8("Ивановна"), u8("Ж")});
    const int indef = insertCase({{l("NIB"), l("17")}, {l("INSUR_C"), 1}, {l("COMPANY"), 1}, {l("SEX"), 1}});
    openOn(indef);
    Tnewmapfrm card(*dm, dialogs);
    ASSERT_TRUE(card.setup().complete);
    card.show();
    QApplication::setActiveWindow(&card);
    Dataset& p = dm->sets.qPacient;
    struct Case {
        const char* box;
        const char* typed;
        const char* field;
        const char* next;  // where Enter leads
    };
    const Case cases[] = {
        {"firstncb", "Мария", "FIRST_NAME", "lastncb"},
        {"lastncb", "Ивановна", "LAST_NAME", "bdateedit"},
        {"lastncb", "Оглы", "LAST_NAME", "bdateedit"},  // not in the list
    };
    // The cases share one card, so each pass starts from the state the previous one left.
    for (const Case& c : cases) {
        auto* box = qobject_cast<QComboBox*>(control(card, l(c.box)));
        box->setFocus();
        QCoreApplication::processEvents();
        // setEditText changes only the box's edit text; Return must carry it into the field.
        box->setEditText(u8(c.typed));
        press(box, Qt::Key_Return);
        EXPECT_EQ(p.value(l(c.field)).toString(), u8(c.typed)) << c.typed;
        EXPECT_EQ(QApplication::focusWidget(), control(card, l(c.next))) << c.typed;
    }
    // the first name gave the sex
    EXPECT_EQ(p.value(l("SEX")).toInt(), 2);
    // leaving the box without Enter keeps the typed name as well
    auto* last = qobject_cast<QComboBox*>(control(card, l("lastncb")));
    // Moving the focus away without Return must still store the edit text.
    last->setFocus();
    QCoreApplication::processEvents();
    last->setEditText(u8("Петровна"));
    control(card, l("bdateedit"))->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(p.value(l("LAST_NAME")).toString(), u8("Петровна"));
    card.cancel();
}

// The status list is read again each time the box receives focus, so a row added after setup() is
// offered with its id as item data.
TEST_F(CardFormDb, RepresentativeStatusListIsReadAgainOnEntering)
{
    const int indef = insertCase({{l("NIB"), l("9")}, {l("INSUR_C"), 3}, {l("COMPANY"), 0}});
    openOn(indef);
    Tnewmapfrm card(*dm, dialogs);
    ASSERT_TRUE(card.setup().complete);
    auto* box = qobject_cast<QComboBox*>(control(card, l("statuspcb")));
    ASSERT_TRUE(box);
    const QString added = QString::fromUtf8("Опекун");
    EXPECT_EQ(box->findText(added), -1);
    // The row is written straight through the database after the card's set-up, so only a reread
    // can show it.
    m_db->exec(l("INSERT INTO SPR_PRED (ID, NAMEPRED) VALUES (77, ?)"), {added});

    // A bare FocusIn event sent to the box is enough to trigger the reread.
    QFocusEvent in(QEvent::FocusIn);
    QCoreApplication::sendEvent(box, &in);
    const int row = box->findText(added);
    ASSERT_GE(row, 0) << "a status added elsewhere is offered";
    EXPECT_EQ(box->itemData(row).toInt(), 77);
    card.cancel();
}

// Each box's maximum length follows its column, except the history number, which the card caps at
// 30; a birth date that cannot exist is refused with a message naming the field.
TEST_F(CardFormDb, BoxesTakeNoMoreThanTheirColumnsAndABadDateNamesItsBox)
{
    openOn(insertCase({{l("NIB"), l("14")}, {l("INSUR_C"), 1}, {l("COMPANY"), 1}}));
    Tnewmapfrm card(*dm, dialogs);
    ASSERT_TRUE(card.setup().complete);
    const CardControls& c = card.controls();
    // the columns' widths: NIB 50, SUR_NAME 60, NDOG 12, LPU_HOME 3
    EXPECT_EQ(c.historyNumber->maxLength(), 30) << "the card's own, narrower limit";
    EXPECT_EQ(c.surname->maxLength(), 60);
    EXPECT_EQ(c.contractNumber->maxLength(), 12);
    EXPECT_EQ(c.homeLpu->maxLength(), 3);

    // 31.02.1990 has the right form but no such day, so the expected message quotes it as typed.
    type(c.birthDate, l("31.02.1990"));
    EXPECT_EQ(dialogs.lastText(), QString::fromUtf8("'31.02.1990' не является допустимым значением поля «Дата "
                                                    "рождения»: введите дату в виде ДД.ММ.ГГГГ"));
    card.cancel();
}

// The birth date box takes the digits alone: its mask puts the dots.
TEST_F(CardFormDb, DateBoxTakesDigitsUnderItsMask)
{
    // The cases share one card and run in order: the incomplete "1203" leaves the date stored by
    // the first case, 12 March 1960.
    openOn(insertCase({{l("NIB"), l("15")}, {l("INSUR_C"), 1}, {l("COMPANY"), 1}}));
    Tnewmapfrm card(*dm, dialogs);
    ASSERT_TRUE(card.setup().complete);
    QLineEdit* box = card.controls().birthDate;
    const struct {
        const char* keys;
        QDate stored;
        const char* message;  // the last one shown; empty: none
    } cases[] = {
        {"12031960", QDate(1960, 3, 12), ""},
        {"1203", QDate(1960, 3, 12), "'12.03.' не является допустимым значением поля «Дата рождения»: введите дату в "
                                     "виде ДД.ММ.ГГГГ"},
        {"", QDate(), ""},
    };
    for (const auto& c : cases) {
        // The shown list is cleared so that lastText reflects only this case; an empty text means
        // no message.
        dialogs.shown.clear();
        box->setFocus();
        // Select-all followed by Delete empties the box under its mask before the digits are
        // typed.
        box->selectAll();
        press(box, Qt::Key_Delete);
        for (const char* k = c.keys; *k; ++k)
            press(box, Qt::Key_0 + (*k - '0'), Qt::NoModifier, QString(QLatin1Char(*k)));
        // After the key events the modified flag is set and editingFinished emitted, as a user
        // leaving the box would trigger.
        box->setModified(true);
        emit box->editingFinished();
        EXPECT_EQ(dm->sets.qPacient.value(l("BDATE")).toDate(), c.stored) << c.keys;
        EXPECT_EQ(dialogs.lastText(), u8(c.message)) << c.keys;
    }
    card.cancel();
}

// The inpatient and day-hospital entries of one name are told apart by code.
TEST_F(CardFormDb, ResultAndOutcomeListsShowTheCodeBesideTheName)
{
    // Both tables get ids 101 and 201 with the same caption and a validity range wide enough to
    // cover any case date.
    for (const char* table : {"SPR_V009_REZOBR", "SPR_V012_ISHOD"})
        for (int id : {101, 201})
            exec(QStringLiteral("insert into %1 (ID, CAPTION, FILTER_OTKAZ, DATE_BEGIN, DATE_END) "
                                "values (?, ?, 0, '2011-01-01', '3000-12-31')")
                     .arg(QLatin1String(table)),
                 {id, u8("Выздоровление")});
    const int indef = insertCase({{l("NIB"), l("9")}, {l("INSUR_C"), 1}, {l("COMPANY"), 1}, {l("REZOBR"), 201}});
    openOn(indef);
    Tnewmapfrm card(*dm, dialogs);
    ASSERT_TRUE(card.setup().complete);
    for (const char* name : {"rezobr", "ishod"}) {
        auto* box = qobject_cast<QComboBox*>(control(card, l(name)));
        ASSERT_TRUE(box);
        EXPECT_GE(box->findText(u8("101 Выздоровление")), 0) << name;
        EXPECT_GE(box->findText(u8("201 Выздоровление")), 0) << name;
    }
    EXPECT_EQ(qobject_cast<QComboBox*>(control(card, l("rezobr")))->currentText(), u8("201 Выздоровление"));
    card.cancel();
}
