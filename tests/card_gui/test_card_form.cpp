// The case card opened offscreen on a case of each mode: the right panel
// enabled, the insurer box, the boxes filled from the case, Cancel.

#include "../card_routines/CaseFixture.h"

#include "card/gui/NewMapForm.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include "platform/ProgramState.h"
#include <QGroupBox>
#include <QLineEdit>
#include <QTableView>

using namespace taven;
using namespace taven::test;

namespace {

QString l(const char* s) { return QString::fromLatin1(s); }

class CardFormDb : public CaseRoutinesDb {
protected:
    void openOn(int indef)
    {
        Dataset& p = dm->sets.qPacient;
        p.close();
        p.setSql(l("select * from PACIENT where INDEF = :indef"));
        p.setParam(l("indef"), indef);
        p.open();
    }
};

TEST_F(CardFormDb, OpensInBothModesWithTheRightPages)
{
    struct Case {
        int insur;
        bool ino;
    };
    for (const Case& c : {Case{1, false}, Case{3, true}, Case{5, false}}) {
        const int indef = insertCase({{l("NIB"), l("42")}, {l("INSUR_C"), c.insur}, {l("COMPANY"), 1},
                                      {l("SUR_NAME"), QString::fromUtf8("Иванов")}});
        insertMovement(indef, movement("12", d(1, 3, 2019), d(5, 3, 2019)));
        openOn(indef);
        Tnewmapfrm card(*dm, dialogs);
        ASSERT_TRUE(card.setup().complete) << dialogs.lastText().toStdString();
        EXPECT_EQ(card.windowTitle(), QString::fromUtf8("Карта пролеченного пациента"));
        EXPECT_EQ(card.data().InoMode, c.ino) << c.insur;
        EXPECT_TRUE(card.inoPanel()->isVisibleTo(&card));
        EXPECT_EQ(card.control(l("os_sl"))->isEnabled(), c.ino) << c.insur;
        EXPECT_EQ(card.control(l("smoedit"))->isEnabled(), !c.ino) << c.insur;
        EXPECT_EQ(qobject_cast<QLineEdit*>(card.control(l("nibedit")))->text(), l("42"));
        EXPECT_EQ(qobject_cast<QLineEdit*>(card.control(l("surnameedit")))->text(), QString::fromUtf8("Иванов"));
        EXPECT_EQ(card.movementGrid()->model()->rowCount(), 1);
        EXPECT_FALSE(card.control(l("birthweight"))->isEnabled());
        card.cancelbtnClick();
        EXPECT_FALSE(dm->sets.qPacient.isEditing());
    }
}

TEST_F(CardFormDb, NewCaseOpensEmptyInLocalMode)
{
    openOn(-1);
    dm->sets.qPacient.append();
    dm->sets.qPacient.setValue(l("LPU"), l("001"));
    Tnewmapfrm card(*dm, dialogs);
    ASSERT_TRUE(card.setup().complete);
    EXPECT_FALSE(card.data().InoMode);
    EXPECT_EQ(dm->sets.qPacient.state(), DatasetState::Insert);
    EXPECT_EQ(card.movementGrid()->model()->rowCount(), 0);
    EXPECT_TRUE(card.control(l("smoedit"))->isEnabled());
    card.cancelbtnClick();
}

}  // namespace

// ---- pickers, person pages and the Enter order --------------------------------------------

namespace {

void press(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = QString())
{
    QKeyEvent ev(QEvent::KeyPress, key, mods, text);
    QCoreApplication::sendEvent(w, &ev);
}

}  // namespace

TEST_F(CardFormDb, F1InOrganisationBoxesPicksWithTheRightModeAndKeepsTheBoxOnCancel)
{
    struct Case {
        const char* box;
        const char* field;
        int mode;
        QString picked;
        QString stored;  // expected field value afterwards
    };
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
        state().ActionCode = 777;
        state().PickedCode = l("stale");
        card.setPickerOpener([&](QWidget*) {
            seenMode = state().ActionCode;
            EXPECT_TRUE(state().PickedCode.isEmpty()) << "a stale choice would be taken";
            state().PickedCode = c.picked;
        });
        press(card.control(l(c.box)), Qt::Key_F1);
        EXPECT_EQ(seenMode, c.mode) << c.box;
        EXPECT_EQ(state().ActionCode, 777) << c.box;
        EXPECT_EQ(dm->sets.qPacient.text(l(c.field)), c.stored) << c.box;
        EXPECT_EQ(qobject_cast<QLineEdit*>(card.control(l(c.box)))->text(), c.stored) << c.box;
        card.cancelbtnClick();
    }
}

TEST_F(CardFormDb, PersonBoxesOpenTheirPageByModeAndShowItsResult)
{
    struct Case {
        int insur;
        const char* box;
        int key;
        int mode;
    };
    const Case cases[] = {
        {1, "addressedit", Qt::Key_F1, 1100},   {5, "addressedit", Qt::Key_Down, 1100},
        {3, "addressedit", Qt::Key_F1, 1110},   {4, "addressedit", Qt::Key_A, 1110},
        {1, "doctypeedit", Qt::Key_F1, 1101},   {3, "doctypeedit", Qt::Key_Down, 1111},
        {3, "os_sl", Qt::Key_F1, 1112},         {4, "os_sl", Qt::Key_Down, 1112},
    };
    for (const Case& c : cases) {
        const int indef = insertCase({{l("NIB"), l("8")}, {l("INSUR_C"), c.insur}, {l("COMPANY"), 1}});
        openOn(indef);
        Tnewmapfrm card(*dm, dialogs);
        ASSERT_TRUE(card.setup().complete);
        int seenMode = -1;
        int seenAction = -1;
        card.setCasePageOpener([&](int mode, QWidget*) {
            seenMode = mode;
            seenAction = state().ActionCode;
            // the page writes its own fields
            Dataset& p = dm->sets.qPacient;
            if (!p.isEditing())
                p.edit();
            p.setText(l("STREET"), QString::fromUtf8("Ленина"));
            p.setText(l("NUMBER"), l("555777"));
            return true;
        });
        press(card.control(l(c.box)), c.key, c.key == Qt::Key_A ? Qt::ControlModifier : Qt::NoModifier);
        EXPECT_EQ(seenMode, c.mode) << c.box << " " << c.insur;
        EXPECT_EQ(seenAction, c.mode) << c.box;
        EXPECT_EQ(qobject_cast<QLineEdit*>(card.control(l("addressedit")))->text(), dm->sets.AddressText());
        EXPECT_EQ(qobject_cast<QLineEdit*>(card.control(l("doctypeedit")))->text(), dm->sets.PolisText());
        card.cancelbtnClick();
    }
}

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
        EXPECT_EQ(card.enterTarget(l(c.from)).value_or(l("<tab>")), l(c.to)) << c.from << " " << c.insur;
        card.cancelbtnClick();
    }
}

TEST_F(CardFormDb, EnterSkipsATargetThatCannotTakeTheFocus)
{
    const int indef = insertCase({{l("NIB"), l("10")}, {l("INSUR_C"), 1}, {l("COMPANY"), 1}});
    openOn(indef);
    Tnewmapfrm card(*dm, dialogs);
    ASSERT_TRUE(card.setup().complete);
    card.show();
    QApplication::setActiveWindow(&card);
    // local mode: the special-case box is disabled, so DBEdit2 keeps the focus
    QWidget* fio = card.control(l("DBEdit2"));
    fio->setFocus();
    QCoreApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), fio);
    press(fio, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), fio);
    // an enabled target takes it
    QWidget* home = card.control(l("lpuhome"));
    home->setFocus();
    press(home, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), card.control(l("lpudirect")));
    card.cancelbtnClick();
}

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
        state().PickedName = l("stale");
        card.setCasePageOpener([&](int mode, QWidget*) {
            seenMode = mode;
            EXPECT_TRUE(state().PickedName.isEmpty());
            state().PickedName = c.picked;
            return !c.picked.isEmpty();
        });
        card.addName(l(c.box));
        EXPECT_EQ(seenMode, c.mode);
        const QString other = QString::fromLatin1(c.field) == l("FIRST_NAME") ? l("LAST_NAME") : l("FIRST_NAME");
        EXPECT_EQ(dm->sets.qPacient.text(l(c.field)), c.stored) << c.box;
        EXPECT_FALSE(dm->sets.qPacient.text(other).isEmpty());
        card.cancelbtnClick();
    }
}

TEST_F(CardFormDb, RepresentativeNamePartsFilledOnShow)
{
    struct Case {
        const char* fio;
        const char* fam;
        const char* im;
        const char* ot;
    };
    const Case cases[] = {
        {"сидоров пётр", "СИДОРОВ", "ПЁТР", ""},
        {"Ким Ли Сун оглы", "КИМ", "ЛИ", "Сун оглы"},
    };
    for (const Case& c : cases) {
        const int indef = insertCase({{l("NIB"), l("12")}, {l("INSUR_C"), 3}, {l("COMPANY"), 0}});
        insertRow("PACINO", {{l("INDEF"), indef}, {l("LPU"), l("001")}, {l("FIO"), QString::fromUtf8(c.fio)}});
        openOn(indef);
        Tnewmapfrm card(*dm, dialogs);
        ASSERT_TRUE(card.setup().complete);
        card.show();
        Dataset& ino = dm->sets.qpacino;
        EXPECT_EQ(ino.text(l("FAM_P")), QString::fromUtf8(c.fam)) << c.fio;
        EXPECT_EQ(ino.text(l("IM_P")), QString::fromUtf8(c.im)) << c.fio;
        EXPECT_EQ(ino.text(l("OT_P")), QString::fromUtf8(c.ot)) << c.fio;
        card.cancelbtnClick();
    }
}
