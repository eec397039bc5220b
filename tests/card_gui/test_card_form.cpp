// The case card opened offscreen on a case of each mode: the right panel
// enabled, the insurer box, the boxes filled from the case, Cancel.

#include "../card_routines/CaseFixture.h"

#include "card/gui/NewMapForm.h"

#include <QComboBox>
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
