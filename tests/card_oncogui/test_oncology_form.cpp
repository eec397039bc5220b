// The oncology case editor driven through its widgets: an oncology case
// entered, kept by the card's OK and opened again field by field; the card's
// Cancel leaving the database as it was; the picker and referral dialogs.

#include "../card_opergui/SpravSteps.h"
#include "../card_routines/CaseFixture.h"

#include "card/gui/OncologyForms.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>

#include <deque>
#include <functional>

using namespace taven;
using namespace taven::test;

namespace {

// Drives the oncology case form and the dialogs it opens through their widgets. The fixture's
// modal runner hands each opened dialog to the next callback queued in script, in order, and uses
// the callback's return value as the dialog's result. Tests open the form inside a CardTransaction
// kept in hold, so the form's writes wait for the test to commit or roll back, the way the card's
// OK and Cancel would. Results are checked in database rows and by reopening the form on the same
// pacmov and reading its widgets back.
QString u(const char* s) { return QString::fromUtf8(s); }
QString l(const char* s) { return QString::fromLatin1(s); }

class OncologyFormDb : public CaseRoutinesDb {
protected:
    void TearDown() override
    {
        // A step still queued means a dialog the test expected never opened.
        EXPECT_TRUE(script.empty()) << script.size() << " dialog(s) never shown";
        // The card transaction is released here, before the base fixture's own teardown runs.
        hold.reset();
        CaseRoutinesDb::TearDown();
    }

    Dataset& movementOf(const char* mkb, int* indefOut = nullptr)
    {
        const int indef = insertCase({});
        insertMovement(indef, movement("12", d(5, 3, 2023), d(20, 3, 2023), {{l("MKB"), l(mkb)}}));
        // The case and movement are committed before any card transaction starts. A later rollback
        // therefore keeps them, and everything() can treat them as the starting state.
        m_db->connection().commitRestart();
        if (indefOut)
            *indefOut = indef;
        return openCard(indef).pacmov;
    }

    std::unique_ptr<OncologyCaseForm> form(Dataset& pacmov)
    {
        auto f = std::make_unique<OncologyCaseForm>(*dm, pacmov, dialogs);
        // Replaces the modal execution of every dialog the form opens with the scripted steps, so
        // no test waits on a real event loop.
        f->setModalRunner([this](QDialog& dialog) {
            if (script.empty()) {
                ADD_FAILURE() << "unexpected dialog " << dialog.windowTitle().toStdString();
                // An unexpected dialog fails the test and is rejected, so the form goes on instead
                // of blocking.
                return int(QDialog::Rejected);
            }
            // The step is taken off the queue before it runs. A step may then queue steps of its
            // own for dialogs it opens, and they run next.
            auto step = std::move(script.front());
            script.pop_front();
            return step(dialog);
        });
        return f;
    }

    static int count(const char* sql, const QVariantList& values = {})
    {
        // Also used for single values such as STAD or ONK_SL_LIST, not only counts.
        return m_db->scalar(QString::fromLatin1(sql), values).toInt();
    }

    // Every oncology row of the database, for comparing before and after.
    static QStringList everything()
    {
        QStringList out;
        for (const char* table : {"ONK_SL", "DIAG_RSLT_MOV", "DIAG_CODE_MOV", "PROT_MOV", "CONS_MOV", "ZNO_PODOZRENIE",
                                  "ZNO_LECHENIE", "ZNO_LEK_PR"})
            out << QStringLiteral("%1:%2").arg(l(table)).arg(
                m_db->scalar(QStringLiteral("select count(*) from %1").arg(l(table))).toInt());
        // The list aggregate joins every movement's ONK_SL_LIST, with null shown as -1. A movement
        // gaining or losing its link therefore changes the result.
        out << m_db->scalar(QStringLiteral("select list(coalesce(ONK_SL_LIST, -1)) from PACMOV")).toString();
        return out;
    }

    std::deque<std::function<int(QDialog&)>> script;
    std::unique_ptr<CardTransaction> hold;
};

TEST_F(OncologyFormDb, AnEnteredCaseIsKeptByTheCardsOkAndOpensAgainAsEntered)
{
    // The only stage row, id 41, is for C50, so the stage picker for C50.1 lists exactly one row.
    exec("insert into SPR_N002 (ID_ST, DS_ST, KOD_ST) values (41, 'C50', 'IIA')");
    Dataset& pacmov = movementOf("C50.1");
    // The hold opens before the form, so everything the form writes falls under it.
    hold = std::make_unique<CardTransaction>(*dm);
    auto f = form(pacmov);
    EXPECT_EQ(f->windowTitle(), u("Cведений о случае лечения онкологических заболеваний"));
    EXPECT_EQ(f->pages()->currentIndex(), 0);
    EXPECT_EQ(f->diagnosisLabel()->text(), l("C50.1"));
    // The case id is taken when the form opens, before anything is entered.
    const qint64 id = f->editor().id();
    ASSERT_GT(id, 0);

    // the header: reason typed, stage picked (saved at once, under the card's hold)
    f->headerGrid()->setItem(0, 0, new QTableWidgetItem(l("1")));
    // The comma decimal "2,5" is read as 2.5, as the expected header shows later.
    f->headerGrid()->setItem(0, 6, new QTableWidgetItem(l("2,5")));
    script.push_back([](QDialog& d) {
        auto& picker = static_cast<OncoPickerDialog&>(d);
        EXPECT_EQ(picker.grid()->rowCount(), 1);
        picker.chooseRow(0);
        return int(QDialog::Accepted);
    });
    f->headerHelp(onco::HeaderColumn::Stage);
    // After the pick the column caption shows the picked code IIA, and ONK_SL already holds the
    // stage id 41 without any OK.
    EXPECT_EQ(f->headerGrid()->horizontalHeaderItem(1)->text(), u("Стадия - IIA"));
    EXPECT_EQ(count("select STAD from ONK_SL where ID = ?", {id}), 41);

    // histology: sign 4 result with its date; markers: marker 8 "Да" with a date
    f->signDateBox(4)->click();
    f->signDateEdit(4)->setDate(d(1, 3, 2023));
    f->signResultBox(10)->click();
    // Ticking the date box of sign 4 enables its date edit. The edit is checked after an unrelated
    // result box, to show that box leaves it enabled.
    EXPECT_TRUE(f->signDateEdit(4)->isEnabled());
    f->markerResultBox(17)->click();
    f->markerDateBox(8)->click();
    f->markerDateEdit(8)->setDate(d(2, 3, 2023));
    EXPECT_TRUE(f->markerResultBox(3)->isHidden());  // kept, never shown
    f->contraindicationBox(5)->click();
    f->contraindicationDate(5)->setDate(d(3, 3, 2023));
    f->purposeBox(2)->click();
    f->consiliumDateBox()->setText(l("04.03.2023"));

    // a referral on suspicion of cancer
    f->suspicionBox()->click();
    // Ticking the suspicion box changes the box's own caption.
    EXPECT_EQ(f->suspicionBox()->text(), u("ЕСТЬ  Подозрение  ЗНО"));
    script.push_back([](QDialog& d) {
        auto& r = static_cast<ReferralDialog&>(d);
        r.kindBox(3)->click();
        // Method box 2 only becomes visible once referral kind 3 is ticked.
        EXPECT_TRUE(r.methodBox(2)->isVisibleTo(&r));
        r.methodBox(2)->click();
        r.dateBox()->setText(l("06.03.2023"));
        r.organisationBox()->setText(l("330001"));
        r.addClick();
        // The referral dialog's own add sets its result, and the step passes that result on to the
        // form.
        return r.result();
    });
    f->addReferralClick();
    EXPECT_EQ(f->referralGrid()->rowCount(), 1);

    f->okClick();
    EXPECT_EQ(f->result(), int(QDialog::Accepted));
    // An OK that raised a validation message would leave text in dialogs.shown.
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.lastText().toStdString();
    // A copy of the entered data is taken before the form is destroyed, to compare with the
    // reopened form.
    const onco::OncoCase entered = f->editor().data();
    f.reset();

    // the card's OK: the movement with its id, then the one commit
    pacmov.post();
    hold->commit();
    hold.reset();
    m_db->connection().rollbackRestart();  // nothing left to take back

    // Used as a value: ONK_SL_LIST equals the case id.
    EXPECT_EQ(count("select ONK_SL_LIST from PACMOV where ONK_SL_LIST = ?", {id}), id);
    auto again = form(pacmov);
    EXPECT_EQ(again->editor().id(), id);
    EXPECT_EQ(again->editor().data(), entered);
    // Reason 1, stage 41, four unset values, and 2.5 parsed from "2,5".
    const onco::Header expected{1, 41, std::nullopt, std::nullopt, std::nullopt, std::nullopt, 2.5};
    EXPECT_EQ(again->editor().data().header, expected);
    // The grid cell holds the stage id 41, while the column caption holds its code.
    EXPECT_EQ(again->headerGrid()->item(0, 1)->text(), l("41"));
    EXPECT_TRUE(again->signResultBox(10)->isChecked());
    EXPECT_EQ(again->signDateEdit(4)->date(), d(1, 3, 2023));
    EXPECT_EQ(again->signHintLabel(4)->text(), u("Результат получен"));
    EXPECT_TRUE(again->markerResultBox(17)->isChecked());
    EXPECT_EQ(again->markerDateEdit(8)->date(), d(2, 3, 2023));
    EXPECT_TRUE(again->contraindicationBox(5)->isChecked());
    EXPECT_EQ(again->contraindicationDate(5)->date(), d(3, 3, 2023));
    EXPECT_TRUE(again->purposeBox(2)->isChecked());
    EXPECT_EQ(maskedDateText(*again->consiliumDateBox()), l("04.03.2023"));
    EXPECT_TRUE(again->suspicionBox()->isChecked());
    ASSERT_EQ(again->referralGrid()->rowCount(), 1);
    // Referral grid columns: 2 is the date, 3 the kind, 4 the method and 6 the organisation.
    EXPECT_EQ(again->referralGrid()->item(0, 2)->text(), l("06.03.2023"));
    EXPECT_EQ(again->referralGrid()->item(0, 3)->text(), l("3"));
    EXPECT_EQ(again->referralGrid()->item(0, 4)->text(), l("2"));
    EXPECT_EQ(again->referralGrid()->item(0, 6)->text(), l("330001"));
}

TEST_F(OncologyFormDb, TheCardsCancelLeavesTheDatabaseAsBefore)
{
    Dataset& pacmov = movementOf("C34.1");
    // Taken after the committed case and movement, so it is the state a card Cancel must bring
    // back.
    const QStringList before = everything();
    hold = std::make_unique<CardTransaction>(*dm);
    {
        auto f = form(pacmov);
        f->signResultBox(9)->click();
        f->purposeBox(1)->click();
        f->okClick();
        EXPECT_EQ(f->result(), int(QDialog::Accepted));
    }
    {
        // The second opening adds a referral with only a date and OKs again, so two rounds of
        // writes sit under the one hold.
        auto f = form(pacmov);  // opened again: a referral and another OK
        script.push_back([](QDialog& d) {
            auto& r = static_cast<ReferralDialog&>(d);
            r.dateBox()->setText(l("06.03.2023"));
            r.addClick();
            return r.result();
        });
        f->addReferralClick();
        f->okClick();
    }
    // The uncommitted writes are visible here because the same connection reads them.
    EXPECT_NE(everything(), before);
    // As on the card's Cancel, the transaction is rolled back and the movement dataset's changes
    // are cancelled. After both, every count and link matches the snapshot.
    hold->rollback();
    pacmov.cancel();
    EXPECT_EQ(everything(), before);
}

TEST_F(OncologyFormDb, ABadConsiliumDateKeepsTheEditorOpen)
{
    Dataset& pacmov = movementOf("C34.1");
    hold = std::make_unique<CardTransaction>(*dm);
    auto f = form(pacmov);
    f->purposeBox(3)->click();
    // "3" is not a full date, so OK shows the consilium message and the form stays open.
    f->consiliumDateBox()->setText(l("3"));
    f->okClick();
    EXPECT_EQ(dialogs.lastText(), u("Неправильная дата проведения консилиума"));
    EXPECT_NE(f->result(), int(QDialog::Accepted));
    // purposes 0 and 4 hide the date
    EXPECT_FALSE(f->consiliumDateBox()->isHidden());
    // Purpose 4 hides the date box; purpose 3 had left it shown.
    f->purposeBox(4)->click();
    EXPECT_TRUE(f->consiliumDateBox()->isHidden());
}

TEST_F(OncologyFormDb, APickSurvivesASaveRefusedForTheConsiliumDate)
{
    exec("insert into SPR_N002 (ID_ST, DS_ST, KOD_ST) values (41, 'C50', 'IIA')");
    Dataset& pacmov = movementOf("C50.1");
    hold = std::make_unique<CardTransaction>(*dm);
    auto f = form(pacmov);
    const qint64 id = f->editor().id();
    // The stage typed before the pick is 40. After the refused save the grid must show the picked
    // 41, not 40.
    f->headerGrid()->setItem(0, 1, new QTableWidgetItem(l("40")));  // the stage before the pick
    f->purposeBox(2)->click();
    // A half-typed consilium date makes the save that the pick starts fail.
    f->consiliumDateBox()->setText(l("05.0"));
    script.push_back([](QDialog& d) {
        static_cast<OncoPickerDialog&>(d).chooseRow(0);
        return int(QDialog::Accepted);
    });
    f->headerHelp(onco::HeaderColumn::Stage);
    // Exactly one message appears, the consilium date one, and the pick itself shows none.
    EXPECT_EQ(dialogs.texts(), QStringList{u("Неправильная дата проведения консилиума")});
    // The refused save wrote no ONK_SL row.
    EXPECT_EQ(count("select count(*) from ONK_SL where ID = ?", {id}), 0);
    EXPECT_EQ(f->headerGrid()->item(0, 1)->text(), l("41"));

    f->consiliumDateBox()->setText(l("05.03.2023"));
    f->okClick();
    EXPECT_EQ(f->result(), int(QDialog::Accepted));
    // With the date fixed, OK writes the stage that was picked earlier.
    EXPECT_EQ(count("select STAD from ONK_SL where ID = ?", {id}), 41);
}

TEST_F(OncologyFormDb, TreatmentButtonsAndHelpTexts)
{
    Dataset& pacmov = movementOf("U07.1");
    hold = std::make_unique<CardTransaction>(*dm);
    auto f = form(pacmov);
    // The infection diagnosis opens the form on its treatment page, not on page 0.
    EXPECT_EQ(f->pages()->currentIndex(), int(onco::Page::Treatment));
    std::vector<std::pair<bool, QVariant>> opened;
    // Opening a treatment is recorded rather than run, with the edit flag and the service id the
    // form passes.
    f->setTreatmentOpener([&](bool edit, const QVariant& id) { opened.emplace_back(edit, id); });
    f->editTreatmentClick();
    // Edit with no treatment row selected shows a message and never calls the opener.
    EXPECT_EQ(dialogs.lastText(), u("Выберите добавить лечение"));
    EXPECT_TRUE(opened.empty());
    f->addTreatmentClick();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_FALSE(opened[0].first);
    // A new treatment on an empty case gets service id 1.
    EXPECT_EQ(opened[0].second.toInt(), 1);

    f->headerHelp(onco::HeaderColumn::Mtstz);
    EXPECT_EQ(dialogs.lastText(),
              u("Признак выявления отдалённых метастазов Заполняется \"1\" при выявлении отдалённых метастазов"));
    f->headerHelp(onco::HeaderColumn::Ds1t);
    // The Ds1t help text runs to seven lines.
    EXPECT_EQ(dialogs.lastText().split(QLatin1Char('\n')).size(), 7);
    const qsizetype shown = dialogs.shown.size();
    f->headerHelp(onco::HeaderColumn::Sod);
    // Sod has no help text, so no dialog is added.
    EXPECT_EQ(dialogs.shown.size(), shown);
}

TEST_F(OncologyFormDb, ATreatmentIsAddedThroughItsFormAndListed)
{
    // The only drug in the reference list, so the drug picker's row 0 is LP-7.
    exec("insert into SPR_V011 (REGNUM, MNN) values ('LP-7', 'Доцетаксел')");
    Dataset& pacmov = movementOf("C50.1");
    hold = std::make_unique<CardTransaction>(*dm);
    auto f = form(pacmov);
    script.push_back([this](QDialog& d) {
        auto& t = static_cast<TreatmentForm&>(d);
        EXPECT_EQ(t.windowTitle(), u("Лечение"));
        // Line boxes stay hidden until kind 2 is ticked. Fractions stay hidden under kind 2, as
        // shownFor gives.
        EXPECT_FALSE(t.lineBox(1)->isVisibleTo(&t));
        t.kindBox(2)->click();
        EXPECT_TRUE(t.lineBox(1)->isVisibleTo(&t));
        EXPECT_FALSE(t.fractionsBox()->isVisibleTo(&t));
        t.lineBox(3)->click();
        t.cycleBox(2)->click();
        // a drug picked and injected on two days
        script.push_back([](QDialog& p) {
            static_cast<OncoPickerDialog&>(p).chooseRow(0);
            return int(QDialog::Accepted);
        });
        t.drugSearchClick();
        EXPECT_EQ(t.drugBox()->text(), l("LP-7"));
        t.injectionDateBox()->setText(l("10.03.2023"));
        t.untilBox()->setText(l("11.03.2023"));
        t.doseBox()->setText(l("75"));
        // 10.03 to 11.03 counts both days, so one add gives two injection rows with dose 75 each.
        // The drug box is then cleared for the next entry.
        t.addInjectionClick();
        EXPECT_EQ(t.injectionGrid()->rowCount(), 2);
        EXPECT_TRUE(t.drugBox()->text().isEmpty());
        t.saveClick();
        return t.result();
    });
    f->addTreatmentClick();
    ASSERT_EQ(f->treatmentGrid()->rowCount(), 1);
    // The treatment list shows kind 2 in column 2, line box 3 as 3 in column 4 and cycle box 2 as
    // 2 in column 5.
    EXPECT_EQ(f->treatmentGrid()->item(0, 2)->text(), l("2"));
    EXPECT_EQ(f->treatmentGrid()->item(0, 4)->text(), l("3"));
    EXPECT_EQ(f->treatmentGrid()->item(0, 5)->text(), l("2"));
    // Both injection rows were written under service 1 of this case.
    EXPECT_EQ(count("select count(*) from ZNO_LEK_PR where ID_POLY = ? and ID_ONK_USL = 1 and DOSE_INJ = 75",
                    {f->editor().id()}),
              2);
}

TEST_F(OncologyFormDb, TheUnitAndRouteButtonsPickFromTheirReferenceLists)
{
    // The unit code is stored with spaces around it. The picked value must come back trimmed as
    // "7".
    exec("insert into SPR_ED_IZM (ID, NAME) values (' 7 ', 'мл')");
    exec("insert into SPR_ED_IZM (ID, NAME) values ('111', 'мг')");
    exec("insert into SPR_METHOD_INJ (ID, NAME) values ('2', 'Внутривенно')");
    Dataset& pacmov = movementOf("C50.1");
    hold = std::make_unique<CardTransaction>(*dm);
    auto f = form(pacmov);
    const auto list = [](const char* caption, const char* code) {
        // Checks the reference form's title, width, mode, column headers and widths. It then picks
        // the row with the given code, or closes without a choice when the code is null.
        // dynamic_cast throws std::bad_cast if the dialog is some other type.
        return [caption, code](QDialog& d) {
            auto& form = dynamic_cast<Tspravfrm&>(d);
            EXPECT_EQ(form.windowTitle(), u(caption));
            EXPECT_EQ(form.width(), 680);
            EXPECT_EQ(form.book().mode(), SpravMode::CallerList);
            QAbstractItemModel* model = form.grid()->model();
            EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), u("№"));
            EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), u("Наименование"));
            EXPECT_EQ(form.grid()->columnWidth(0), 50);
            EXPECT_EQ(form.grid()->columnWidth(1), 200);
            return code ? chooseSpravRow(d, u(code)) : closeSpravWithoutChoice(d);
        };
    };
    // Captures by reference so the step can use list, f and the fixture's count.
    script.push_back([&](QDialog& d) {
        auto& t = static_cast<TreatmentForm&>(d);
        QLabel* fractionsCaption = nullptr;
        // The fractions caption has no accessor, so it is found by its text.
        for (QLabel* label : t.findChildren<QLabel*>())
            if (label->text() == u("Количество Фракций"))
                fractionsCaption = label;
        if (!fractionsCaption) {
            ADD_FAILURE() << "no fractions caption";
            return int(QDialog::Rejected);
        }
        // no kind hides the drug panel; a measure's caption goes and comes with its box
        for (int kind : {3, 5, 6, 2}) {
            t.kindBox(kind)->click();
            EXPECT_TRUE(t.drugPanel()->isVisibleTo(&t)) << kind;
            EXPECT_EQ(fractionsCaption->isVisibleTo(&t), kind == 3) << kind;
            EXPECT_EQ(t.fractionsBox()->isVisibleTo(&t), kind == 3) << kind;
        }
        EXPECT_TRUE(t.unitButton()->isVisibleTo(&t));
        EXPECT_EQ(t.unitButton()->text(), l("..."));
        script.push_back(list("Единица измерения", "7"));
        t.unitButton()->click();
        EXPECT_EQ(t.unitBox()->text(), l("7"));  // trimmed
        script.push_back(list("Единица измерения", nullptr));
        t.unitButton()->click();
        // Closing the list without a choice leaves the earlier unit in place.
        EXPECT_EQ(t.unitBox()->text(), l("7"));  // closed without a choice: kept
        script.push_back(list("Путь введения ЛП", "2"));
        t.routeButton()->click();
        EXPECT_EQ(t.routeBox()->text(), l("2"));
        EXPECT_EQ(t.unitBox()->text(), l("7"));
        t.injectionDateBox()->setText(l("10.03.2023"));
        t.addInjectionClick();
        EXPECT_EQ(t.injectionGrid()->rowCount(), 1);
        // Adding an injection clears the panel, the unit box included.
        EXPECT_TRUE(t.unitBox()->text().isEmpty());
        // "Отобразить Лекарственный препарат" brings the injection back into the panel
        t.showInjectionClick();
        EXPECT_EQ(t.unitBox()->text(), l("7"));
        EXPECT_EQ(t.routeBox()->text(), l("2"));
        EXPECT_EQ(t.injectionDateBox()->text(), l("10.03.2023"));
        // The row is already in the database while the form is open, with the trimmed unit '7' and
        // route '2'.
        EXPECT_EQ(count("select count(*) from ZNO_LEK_PR where ID_POLY = ? and ED_IZM = '7' and METHOD_INJ = '2'",
                        {f->editor().id()}),
                  1);
        // Rejecting the treatment form cancels the new service.
        return int(QDialog::Rejected);
    });
    f->addTreatmentClick();
    // the new service was never saved: its injection went with it
    EXPECT_EQ(count("select count(*) from ZNO_LEK_PR where ID_POLY = ?", {f->editor().id()}), 0);
}

}  // namespace
