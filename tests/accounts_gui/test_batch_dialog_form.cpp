// The batch dialog offscreen: the page a mode shows, the batch page's
// switches, and "Ок" handing the page's values to the mode's run and setting
// the page up again for the code the run leaves.

#include "accounts/gui/Tkdcountfrm.h"
#include "platform/gui/DateBox.h"
#include "data/DM.h"
#include "platform/ProgramState.h"
#include "platform/ScriptedUserDialogs.h"
#include "platform/SettingsIni.h"
#include "support/TestDatabase.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QGroupBox>
#include <QButtonGroup>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace taven;

namespace {

class BatchDialogForm : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(db.isValid()) << db.error().toStdString();
        db.exec(QStringLiteral("insert into COMPANY (COMPANY_ID, COMPANY_NAME) values (7, 'СОГАЗ')"));
        db.exec(QStringLiteral("insert into COMPANY (COMPANY_ID, COMPANY_NAME) values (9, 'ЛУНДО')"));
        settings.write(kv::ConstantsSmoplat, QStringLiteral("СОГАЗ"));
    }
    test::TempDatabase db;
    ScriptedUserDialogs dialogs;
    TDM dm{db.connection(), dialogs};
    SettingsFile settings{db.folder() + QStringLiteral("/kv.ini")};
    BatchActions actions;
};

TEST_F(BatchDialogForm, RecountPageSwitches)
{
    Tkdcountfrm form(dm, dialogs, settings, 444, actions);
    form.show();
    const auto& c = form.batchControls();
    EXPECT_EQ(form.page(), BatchPage::Batch);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Пересчёт КСГ за период"));
    EXPECT_FALSE(c.VidOplBox->isVisible());
    EXPECT_TRUE(c.DelAcccb->isVisible());
    EXPECT_EQ(c.DelAcccb->text(), QStringLiteral("Включать данные счетов"));
    EXPECT_FALSE(c.beginDateEdit->isEnabled());
    c.dateCheckBox->setChecked(true);
    EXPECT_TRUE(c.beginDateEdit->isEnabled() && c.EndDateEdit->isEnabled());
    c.DelAcccb->setChecked(true);
    c.payTypes[1]->setChecked(true);
    const BatchFilterControls f = form.filterControls();
    EXPECT_TRUE(f.byDate && f.includeAccounts);
    EXPECT_FALSE(f.byPayType);  // hidden in this mode

    // no run wired for the mode: said so, the dialog stays
    c.Oksb->click();
    EXPECT_EQ(dialogs.texts().size(), 1);
    EXPECT_TRUE(form.isVisible());
}

TEST_F(BatchDialogForm, OkHandsThePageToTheRunAndSetsUpTheCodeItLeaves)
{
    AccountFormInput seen;
    actions[5] = [&](const BatchRunInput& in) {
        seen = in.formation;
        return BatchRunEnd{false, 1003};
    };
    Tkdcountfrm form(dm, dialogs, settings, 5, actions);
    form.show();
    const auto& f = form.formationControls();
    EXPECT_EQ(form.page(), BatchPage::Formation);
    EXPECT_EQ(f.compcombo->currentText(), QStringLiteral("СОГАЗ"));
    EXPECT_EQ(f.typecb->currentIndex(), 0);
    EXPECT_FALSE(f.commentGroup->isVisible());  // up13 reads true
    f.numacc->setText(QStringLiteral("123456"));
    EXPECT_EQ(f.numacc->text(), QStringLiteral("12345"));  // at most 5 characters
    f.typecb->setCurrentIndex(4);
    f.ok->click();
    EXPECT_EQ(seen.number, QStringLiteral("12345"));
    EXPECT_EQ(seen.typeEntry, 4);
    EXPECT_EQ(seen.insurerId, 7);
    // the run left 1003: the page shows the out-of-region refusal with the regional fund
    EXPECT_EQ(form.actionCode(), 1003);
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(f.typecb->currentIndex(), 4);
    EXPECT_EQ(f.compcombo->currentText(), QStringLiteral("ЛУНДО"));
    EXPECT_EQ(f.typecb->itemText(9), QStringLiteral("Застрахованные(ЗНО))"));
}

// The account's dates are typed whole: a day is not corrected by the year
// being replaced, and a box left without a date stops "Ок" naming the form.
TEST_F(BatchDialogForm, AccountDatesAreTypedWholeAndABadOneStopsTheRun)
{
    AccountFormInput seen;
    int runs = 0;
    actions[5] = [&](const BatchRunInput& in) {
        seen = in.formation;
        ++runs;
        return BatchRunEnd{false, std::nullopt};
    };
    Tkdcountfrm form(dm, dialogs, settings, 5, actions);
    form.show();
    const auto& f = form.formationControls();
    auto typeDigits = [](QLineEdit* box, const char* digits) {
        box->setFocus();
        box->selectAll();
        QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        QCoreApplication::sendEvent(box, &del);
        box->setCursorPosition(0);
        for (const char* d = digits; *d; ++d) {
            QKeyEvent key(QEvent::KeyPress, Qt::Key_0 + (*d - '0'), Qt::NoModifier, QString(QLatin1Char(*d)));
            QCoreApplication::sendEvent(box, &key);
        }
    };
    f.accdate->setDate(QDate(2023, 1, 1));
    typeDigits(f.accdate, "29022024");
    EXPECT_EQ(f.accdate->text(), QStringLiteral("29.02.2024"));
    f.ok->click();
    ASSERT_EQ(runs, 1) << dialogs.lastText().toStdString();
    EXPECT_EQ(seen.accountDate, QDate(2024, 2, 29));

    typeDigits(f.endDateEdit1, "310220");
    f.ok->click();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("Дата «31.02.20» не прочитана. Дата вводится в виде ДД.ММ.ГГГГ"));
}

TEST_F(BatchDialogForm, ImportPageTakesTheSavedFolderAndAddsAsNewWithoutADuplicateCheck)
{
    settings.write(kv::InputPathForDbfPath, QStringLiteral("/data/in"));
    BatchRunInput seen;
    actions[16] = [&](const BatchRunInput& in) {
        seen = in;
        return BatchRunEnd{false, std::nullopt};
    };
    struct Case {
        int duplicateCheck;
        int mode;
        bool locked;
    };
    for (const Case& c : {Case{1, 0, false}, Case{2, 2, true}}) {
        state().DuplicateCheckMode = std::int16_t(c.duplicateCheck);
        Tkdcountfrm form(dm, dialogs, settings, 16, actions);
        form.show();
        const auto& i = form.importControls();
        EXPECT_EQ(form.page(), BatchPage::Import);
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Прием данных"));
        EXPECT_EQ(i.RecdataFile->text(), QStringLiteral("/data/in"));
        EXPECT_EQ(i.RadioGroup1->isEnabled(), !c.locked);
        // The locked group is explained once, as the page opens.
        EXPECT_EQ(dialogs.shown.size(), c.locked ? 1 : 0);
        if (c.locked) {
            EXPECT_TRUE(dialogs.shown.front().text.startsWith(QStringLiteral(" В связи с  установленным режимом")));
        }
        dialogs.shown.clear();
        i.RecdataFile->setText(QStringLiteral("/data/other"));
        i.Recdatabtn->click();
        EXPECT_EQ(seen.importFolder, QStringLiteral("/data/other"));
        EXPECT_EQ(seen.importMode, c.mode);
    }
    state().DuplicateCheckMode = 1;
}

// The import's progress: the bar and, beside it, its position as a number.
TEST_F(BatchDialogForm, ImportPageShowsTheBarsPositionAsANumber)
{
    actions[16] = [](const BatchRunInput& in) {
        in.dialogs->progressStart(30);
        in.dialogs->progressStep(7);
        in.dialogs->progressStep(5);
        return BatchRunEnd{false, std::nullopt};
    };
    Tkdcountfrm form(dm, dialogs, settings, 16, actions);
    form.show();
    form.importControls().Recdatabtn->click();
    EXPECT_EQ(form.importControls().progress->value(), 12);
    EXPECT_EQ(form.importControls().Label8->text(), QStringLiteral("12"));
}

TEST_F(BatchDialogForm, ImportPageWithoutASavedFolderShowsNoPlaceholder)
{
    // A first import: the setting's "error" (none saved) is not a folder.
    state().DuplicateCheckMode = 2;
    Tkdcountfrm form(dm, dialogs, settings, 16, actions);
    form.show();
    EXPECT_EQ(form.importControls().RecdataFile->text(), QString());
    EXPECT_TRUE(form.importControls().RadioGroup1->isEnabled());
    EXPECT_TRUE(dialogs.shown.isEmpty());
    state().DuplicateCheckMode = 1;
}

} // namespace

namespace {

// The package page lists the working organisation's accounts (no emergency
// ones) in the stored date order, hands the ticked ones and the folder to the
// run, and keeps its list and ticks for another run.
TEST_F(BatchDialogForm, PackagePageHandsTheTickedAccountsInListOrder)
{
    db.exec(QStringLiteral("insert into LPU_ALL (LPU, LPU_RANG, SHORTNAME) values ('001', 1, 'Больница')"));
    dm.sets.LPUWork.setParam(QStringLiteral("Lpu"), QStringLiteral("001"));
    dm.sets.LPUWork.open();
    const char* insert = "insert into ACCOUNT (ACCOUNT, AC_DATE, LPU, WORK_STATUS, COMM1) values (?, ?, ?, ?, ?)";
    db.exec(QString::fromLatin1(insert), {11, QDate(2025, 1, 10), QStringLiteral("001"), 5, QStringLiteral("первый")});
    db.exec(QString::fromLatin1(insert), {12, QDate(2025, 3, 10), QStringLiteral("001"), 3, QString()});
    db.exec(QString::fromLatin1(insert), {13, QDate(2025, 2, 10), QStringLiteral("001"), 4, QString()});
    db.exec(QString::fromLatin1(insert), {14, QDate(2025, 2, 10), QStringLiteral("002"), 5, QString()});
    settings.write(kv::ConstansOrderpac, 1);
    settings.write(kv::PathAccPath, QStringLiteral("/tmp/pac"));
    settings.write(kv::PathAccSort, 1);

    std::vector<BatchRunInput> runs;
    actions[18] = [&](const BatchRunInput& in) {
        runs.push_back(in);
        return BatchRunEnd{false, std::nullopt};
    };
    Tkdcountfrm form(dm, dialogs, settings, 18, actions);
    form.show();
    const auto& c = form.packageControls();
    EXPECT_EQ(form.page(), BatchPage::Package);
    EXPECT_EQ(c.DE->text(), QStringLiteral("/tmp/pac"));
    EXPECT_EQ(c.ComboBox1->currentIndex(), 1);
    ASSERT_EQ(c.ListView->topLevelItemCount(), 2);  // descending, no emergency account, no other organisation
    EXPECT_EQ(c.ListView->topLevelItem(0)->text(0), QStringLiteral("12"));
    EXPECT_EQ(c.ListView->topLevelItem(0)->text(2), QStringLiteral("Иногородние(осн.)"));
    EXPECT_EQ(c.ListView->topLevelItem(1)->text(1), QStringLiteral("10.01.2025"));
    EXPECT_EQ(c.ListView->topLevelItem(1)->text(3), QStringLiteral("первый"));
    EXPECT_TRUE(c.Okbtn1->isEnabled());

    c.ListView->topLevelItem(1)->setCheckState(0, Qt::Checked);
    c.DE->setText(QStringLiteral("/tmp/other"));
    c.Okbtn1->click();
    ASSERT_EQ(runs.size(), 1u);
    ASSERT_EQ(runs[0].packageAccounts.size(), 1u);
    EXPECT_EQ(runs[0].packageAccounts[0].key.number, 11);
    EXPECT_EQ(runs[0].packageAccounts[0].workStatus, 5);
    EXPECT_EQ(runs[0].packageFolder, QStringLiteral("/tmp/other"));
    // The page is not set up again: the ticks stay for the next run.
    EXPECT_EQ(c.ListView->topLevelItem(1)->checkState(0), Qt::Checked);
    EXPECT_EQ(c.DE->text(), QStringLiteral("/tmp/other"));

    // After the order is changed ("Упорядочить") the same rows come in the new order.
    settings.write(kv::ConstansOrderpac, 0);
    form.fillPackageAccountList();
    ASSERT_EQ(c.ListView->topLevelItemCount(), 2);
    EXPECT_EQ(c.ListView->topLevelItem(0)->text(0), QStringLiteral("11"));
    EXPECT_EQ(c.ListView->topLevelItem(0)->text(3), QStringLiteral("первый"));
    EXPECT_EQ(c.ListView->topLevelItem(1)->text(0), QStringLiteral("12"));
}

// A run whose DBF set logged field errors marks the page's status in red,
// for the rest of the run.
TEST_F(BatchDialogForm, PackageStatusKeepsTheFieldErrorMarkerInRed)
{
    db.exec(QStringLiteral("insert into LPU_ALL (LPU, LPU_RANG, SHORTNAME) values ('001', 1, 'Больница')"));
    dm.sets.LPUWork.setParam(QStringLiteral("Lpu"), QStringLiteral("001"));
    dm.sets.LPUWork.open();
    db.exec(QStringLiteral("insert into ACCOUNT (ACCOUNT, AC_DATE, LPU, WORK_STATUS) values (11, '2025-01-10', '001', 5)"));
    actions[18] = [](const BatchRunInput& in) {
        in.status(QStringLiteral("Формируется пакет по счету №11 от 10.01.2025"));
        in.statusMarker(QStringLiteral(" Ошибки-kv.log"));
        in.status(QStringLiteral("Формируется пакет по счету №12 от 10.01.2025"));
        return BatchRunEnd{false, std::nullopt};
    };
    Tkdcountfrm form(dm, dialogs, settings, 18, actions);
    form.show();
    const auto& c = form.packageControls();
    c.Okbtn1->click();
    EXPECT_EQ(c.status->text(), QStringLiteral("Формируется пакет по счету №12 от 10.01.2025 Ошибки-kv.log"));
    EXPECT_TRUE(c.status->styleSheet().contains(QStringLiteral("red")));
    // The next run starts unmarked.
    actions[18] = [](const BatchRunInput& in) {
        in.status(QStringLiteral("Формируется пакет по счету №11 от 10.01.2025"));
        return BatchRunEnd{false, std::nullopt};
    };
    Tkdcountfrm again(dm, dialogs, settings, 18, actions);
    again.show();
    again.packageControls().Okbtn1->click();
    EXPECT_EQ(again.packageControls().status->text(), QStringLiteral("Формируется пакет по счету №11 от 10.01.2025"));
    EXPECT_TRUE(again.packageControls().status->styleSheet().isEmpty());
}

TEST_F(BatchDialogForm, PackagePageWithoutAccountsDisablesOk)
{
    actions[18] = [](const BatchRunInput&) { return BatchRunEnd{false, std::nullopt}; };
    Tkdcountfrm form(dm, dialogs, settings, 18, actions);
    form.show();
    EXPECT_EQ(form.packageControls().ListView->topLevelItemCount(), 0);
    EXPECT_FALSE(form.packageControls().Okbtn1->isEnabled());
}

// The folder boxes of the import and package pages stand under their
// captions with a folder dialog beside them; the import mode stays as the
// user left it from one run to the next.
TEST_F(BatchDialogForm, FolderBoxesHaveTheirCaptionAndAFolderDialog)
{
    actions[16] = [](const BatchRunInput&) { return BatchRunEnd{false, std::nullopt}; };
    actions[18] = [](const BatchRunInput&) { return BatchRunEnd{false, std::nullopt}; };
    const struct {
        int mode;
        const char* caption;
    } pages[] = {{16, "Папка с данными для приема:"}, {18, "Папка для пакетов:"}};
    for (const auto& p : pages) {
        Tkdcountfrm form(dm, dialogs, settings, p.mode, actions);
        form.show();
        QLineEdit* box = p.mode == 16 ? form.importControls().RecdataFile : form.packageControls().DE;
        QPushButton* choose = p.mode == 16 ? form.importControls().chooseFolder : form.packageControls().chooseFolder;
        QLabel* caption = nullptr;
        for (QLabel* l : form.findChildren<QLabel*>())
            if (l->buddy() == box)
                caption = l;
        ASSERT_NE(caption, nullptr) << p.mode;
        EXPECT_EQ(caption->text(), QString::fromUtf8(p.caption));
        EXPECT_TRUE(caption->isVisible() && choose->isVisible()) << p.mode;
        dialogs.files.enqueue(QStringLiteral("/data/chosen"));
        choose->click();
        EXPECT_EQ(box->text(), QStringLiteral("/data/chosen"));
        dialogs.files.enqueue(QString());  // the dialog cancelled: the box keeps its folder
        choose->click();
        EXPECT_EQ(box->text(), QStringLiteral("/data/chosen"));
    }

    settings.write(kv::InputPathForDbfPath, QStringLiteral("/data/in"));
    state().DuplicateCheckMode = 1;
    Tkdcountfrm form(dm, dialogs, settings, 16, actions);
    form.show();
    const auto& i = form.importControls();
    EXPECT_EQ(i.modes->checkedId(), 0);
    i.modes->button(1)->setChecked(true);
    i.Recdatabtn->click();  // the run leaves the dialog open and the page is set up again
    EXPECT_EQ(i.modes->checkedId(), 1);
}

// A settings file marked read-only: opening the package page and changing
// its registry order each tell the failure with the file's name; the page
// works on. A run that meets it is told too, and the dialog stays.
TEST_F(BatchDialogForm, AReadOnlySettingsFileIsToldAndThePageWorksOn)
{
    const char* insert = "insert into ACCOUNT (ACCOUNT, AC_DATE, LPU, WORK_STATUS) values (?, ?, '001', 5)";
    db.exec(QString::fromLatin1(insert), {11, QDate(2025, 1, 10)});
    db.exec(QStringLiteral("insert into LPU_ALL (LPU, LPU_RANG, SHORTNAME) values ('001', 1, 'Больница')"));
    dm.sets.LPUWork.setParam(QStringLiteral("Lpu"), QStringLiteral("001"));
    dm.sets.LPUWork.open();
    ASSERT_TRUE(QFile::setPermissions(settings.path(), QFileDevice::ReadOwner));
    const QString failure =
        QStringLiteral("Не удается записать файл настроек ") + settings.path() + QStringLiteral(": файл только для чтения");
    actions[18] = [&](const BatchRunInput&) -> BatchRunEnd {
        settings.write(kv::PathAccPath, QStringLiteral("/tmp/pac"));
        return BatchRunEnd{false, std::nullopt};
    };

    Tkdcountfrm form(dm, dialogs, settings, 18, actions);
    EXPECT_NO_THROW(form.show());
    const auto& c = form.packageControls();
    EXPECT_EQ(dialogs.texts(), QStringList{failure});
    EXPECT_EQ(c.ListView->topLevelItemCount(), 1);
    dialogs.clear();
    EXPECT_NO_THROW(c.ComboBox1->setCurrentIndex(1));
    EXPECT_EQ(dialogs.texts(), QStringList{failure});
    dialogs.clear();
    c.ListView->topLevelItem(0)->setCheckState(0, Qt::Checked);
    EXPECT_NO_THROW(c.Okbtn1->click());
    EXPECT_EQ(dialogs.texts(), QStringList{failure});
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(settings.read(kv::PathAccSort), 0);
}

} // namespace
