#include "platform/gui/QtUserDialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QMessageBox>
#include <QProgressDialog>
#include <QTimer>
#include <gtest/gtest.h>

using namespace taven;

namespace {

// Answers the next modal message box with `answer` and records its buttons.
void answerNextBox(QMessageBox::StandardButton answer, QMessageBox::StandardButtons* offered, QString* text,
                   QStringList* captions = nullptr)
{
    QTimer::singleShot(0, [=] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        *offered = box->standardButtons();
        *text = box->text();
        if (captions)
            for (QAbstractButton* b : box->buttons())
                captions->append(b->text());
        box->button(answer)->click();
    });
}

QProgressDialog* progressDialog()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* p = qobject_cast<QProgressDialog*>(w); p && p->isVisible())
            return p;
    return nullptr;
}

} // namespace

TEST(QtUserDialogs, QuestionOffersTheRequestedButtonsAndReturnsTheAnswer)
{
    QtUserDialogs dialogs;
    QMessageBox::StandardButtons offered;
    QString text;
    answerNextBox(QMessageBox::No, &offered, &text);
    EXPECT_EQ(dialogs.question(QStringLiteral("Подтвердите команду удаления записи"),
                               DialogButton::Yes | DialogButton::No),
              DialogButton::No);
    EXPECT_EQ(offered, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(text, QStringLiteral("Подтвердите команду удаления записи"));

    answerNextBox(QMessageBox::Retry, &offered, &text);
    EXPECT_EQ(dialogs.question(QStringLiteral("?"), DialogButton::Abort | DialogButton::Retry | DialogButton::Ignore),
              DialogButton::Retry);
    EXPECT_EQ(offered, QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore);
}

TEST(QtUserDialogs, ButtonsSpeakRussian)
{
    QtUserDialogs dialogs;
    QMessageBox::StandardButtons offered;
    QString text;
    QStringList captions;
    answerNextBox(QMessageBox::Yes, &offered, &text, &captions);
    dialogs.question(QStringLiteral("?"), DialogButton::Yes | DialogButton::No | DialogButton::Cancel);
    captions.sort();
    EXPECT_EQ(captions, (QStringList{QStringLiteral("Да"), QStringLiteral("Нет"), QStringLiteral("Отмена")}));

    captions.clear();
    answerNextBox(QMessageBox::Ok, &offered, &text, &captions);
    dialogs.message(QStringLiteral("Неверный код ЛПУ"), MessageKind::Error);
    EXPECT_EQ(captions, QStringList{QStringLiteral("ОК")});
}

TEST(QtUserDialogs, BoxesCarryTheGivenTitleElseTheKindsNeverTheProgramsName)
{
    QtUserDialogs dialogs;
    const struct {
        MessageKind kind;
        QString given;
        QString expected;
        bool question;
    } cases[] = {
        {MessageKind::Information, QStringLiteral("Удаление"), QStringLiteral("Удаление"), true},
        {MessageKind::Error, QStringLiteral("Удаление"), QStringLiteral("Удаление"), false},
        {MessageKind::Confirmation, {}, QStringLiteral("Подтверждение"), true},
        {MessageKind::Warning, {}, QStringLiteral("Предупреждение"), false},
        {MessageKind::Error, {}, QStringLiteral("Ошибка"), false},
        {MessageKind::Information, {}, QStringLiteral("Информация"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        QString title;
        QTimer::singleShot(0, [&title] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            title = box->windowTitle();
            box->buttons().first()->click();
        });
        if (c.question)
            dialogs.question(QStringLiteral("?"), DialogButton::Yes | DialogButton::No, c.kind, c.given);
        else
            dialogs.message(QStringLiteral("!"), c.kind, c.given);
        EXPECT_EQ(title, c.expected);
    }
}

TEST(QtUserDialogs, ProgressShowsStepsAndCloses)
{
    QtUserDialogs dialogs;
    dialogs.progressStart(10, QStringLiteral("Формирование счета"));
    QProgressDialog* p = progressDialog();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->maximum(), 10);
    EXPECT_EQ(p->labelText(), QStringLiteral("Формирование счета"));
    dialogs.progressStep();
    dialogs.progressStep(3);
    EXPECT_EQ(p->value(), 4);
    dialogs.progressStep(100);
    EXPECT_EQ(p->value(), 10);
    dialogs.progressFinish();
    EXPECT_EQ(progressDialog(), nullptr);
}

TEST(QtUserDialogs, MissingDocumentIsNotOpened)
{
    QtUserDialogs dialogs;
    EXPECT_FALSE(dialogs.openDocument(QStringLiteral("/nonexistent/Taven.hlp")));
}

// The file and folder choosers and the standard buttons read in Russian.
TEST(QtRussian, StandardDialogsSpeakRussian)
{
    ASSERT_TRUE(loadQtRussian(*qApp)) << "Qt's translations (qtbase_ru.qm) are not installed";
    EXPECT_TRUE(loadQtRussian(*qApp));  // once is enough
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "&Open"), QStringLiteral("&Открыть"));
    QDialogButtonBox box(QDialogButtonBox::Cancel);
    EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Отмена"));
}
