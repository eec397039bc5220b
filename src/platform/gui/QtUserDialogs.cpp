/*
 * Puts the dialog interface on Qt widgets. Every dialog takes its parent from parentWidget(),
 * which is the given window while it lives and otherwise the active window. Message boxes get
 * Russian captions through one table that maps the program's buttons to Qt's standard buttons. The
 * progress dialog lives from progressStart to progressFinish and is reused by a repeated start.
 * The notice box is shared by the whole program. Documents are opened by running the configured
 * opener process and reading its outcome.
 */
#include "platform/gui/QtUserDialogs.h"

#include "platform/ProcessRunner.h"
#include "platform/gui/RunButtons.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QFileInfo>
#include <QMessageBox>
#include <QProgressDialog>

#include <utility>

namespace taven {
namespace {

// One row of the mapping: the program's button, Qt's standard button and the caption shown on it.
struct ButtonOf {
    DialogButton ours;
    QMessageBox::StandardButton theirs;
    const char16_t* caption;  // the clerk's language, whatever the desktop's
};

// Read in this order by question() both to map an answer back and to pick the default button.
constexpr ButtonOf buttonMap[] = {
    {DialogButton::Ok, QMessageBox::Ok, u"ОК"},          {DialogButton::Cancel, QMessageBox::Cancel, u"Отмена"},
    {DialogButton::Yes, QMessageBox::Yes, u"Да"},        {DialogButton::No, QMessageBox::No, u"Нет"},
    {DialogButton::Abort, QMessageBox::Abort, u"Прервать"}, {DialogButton::Retry, QMessageBox::Retry, u"Повторить"},
    {DialogButton::Ignore, QMessageBox::Ignore, u"Пропустить"},
};

// Only the buttons the box actually has are renamed; box.button() returns null for the rest.
void captionButtons(QMessageBox& box)
{
    for (const ButtonOf& b : buttonMap)
        if (QAbstractButton* button = box.button(b.theirs))
            button->setText(QString::fromUtf16(b.caption));
}

// Information, and any other kind, gets the information icon.
QMessageBox::Icon iconOf(MessageKind kind)
{
    switch (kind) {
    case MessageKind::Warning:
        return QMessageBox::Warning;
    case MessageKind::Error:
        return QMessageBox::Critical;
    case MessageKind::Confirmation:
        return QMessageBox::Question;
    case MessageKind::Information:
        break;
    }
    return QMessageBox::Information;
}

// A box without a title of its own is captioned by its kind, never by the
// program file's name.
QString titleOf(const QString& title, MessageKind kind)
{
    if (!title.isEmpty())
        return title;
    switch (kind) {
    case MessageKind::Warning:
        return QStringLiteral("Предупреждение");
    case MessageKind::Error:
        return QStringLiteral("Ошибка");
    case MessageKind::Confirmation:
        return QStringLiteral("Подтверждение");
    case MessageKind::Information:
        break;
    }
    return QStringLiteral("Информация");
}

} // namespace

QtUserDialogs::QtUserDialogs(QWidget* parent) : m_parent(parent) {}

QtUserDialogs::~QtUserDialogs()
{
    // A run still open at destruction takes its dialog with it; after progressFinish the pointer
    // is already null.
    delete m_progress.data();
}

QWidget* QtUserDialogs::parentWidget() const
{
    // QPointer turns null when the given parent is destroyed, and dialogs then fall back to the
    // active window.
    return m_parent ? m_parent.data() : QApplication::activeWindow();
}

void QtUserDialogs::message(const QString& text, MessageKind kind, const QString& title)
{
    QMessageBox box(iconOf(kind), titleOf(title, kind), text, QMessageBox::Ok, parentWidget());
    captionButtons(box);
    box.exec();
}

void QtUserDialogs::notice(const QString& text, MessageKind kind, const QString& title)
{
    // one for the program: the notices of every form's dialogs share it
    static QPointer<QMessageBox> shown;
    // not on a progress window, which goes with the run while the notice may stay
    QWidget* parent = parentWidget();
    // Climbs past progress dialogs, possibly several, to the first window that is not one.
    while (qobject_cast<QProgressDialog*>(parent))
        parent = parent->parentWidget();
    // over the window that asks now, not one that may be hidden by then
    if (shown && shown->parentWidget() != parent) {
        shown->close();
        shown = nullptr;
    }
    if (!shown) {
        // WA_DeleteOnClose deletes the box once the clerk closes it, and the QPointer then reads
        // null, so the next notice builds a new one.
        shown = new QMessageBox(parent);
        shown->setAttribute(Qt::WA_DeleteOnClose);
        shown->setWindowModality(Qt::NonModal);
        shown->setStandardButtons(QMessageBox::Ok);
        captionButtons(*shown);
    }
    shown->setIcon(iconOf(kind));
    shown->setWindowTitle(titleOf(title, kind));
    shown->setText(text);
    shown->show();
    shown->raise();
}

DialogButton QtUserDialogs::question(const QString& text, DialogButtons buttons, MessageKind kind,
                                     const QString& title, DialogButton defaultButton)
{
    // Builds Qt's button set from the flags. For example, Yes|No becomes
    // QMessageBox::Yes|QMessageBox::No.
    QMessageBox::StandardButtons standard;
    for (const ButtonOf& b : buttonMap)
        if (buttons & static_cast<unsigned>(b.ours))
            standard |= b.theirs;
    // A question with no known button still gets an OK, so it can be dismissed.
    if (standard == QMessageBox::NoButton)
        standard = QMessageBox::Ok;
    QMessageBox box(iconOf(kind), titleOf(title, kind), text, standard, parentWidget());
    captionButtons(box);
    // The default is set only when that button was asked for, so a default outside the set is
    // ignored.
    for (const ButtonOf& b : buttonMap)
        if (b.ours == defaultButton && (buttons & static_cast<unsigned>(b.ours)))
            box.setDefaultButton(b.theirs);
    // exec() returns the standard button pressed, which the table maps back to the program's
    // button.
    const int answer = box.exec();
    for (const ButtonOf& b : buttonMap)
        if (answer == b.theirs)
            return b.ours;
    // Closed without a button (Escape with no escape button).
    for (DialogButton b : {DialogButton::Cancel, DialogButton::No, DialogButton::Abort})
        if (buttons & static_cast<unsigned>(b))
            return b;
    return DialogButton::None;
}

void QtUserDialogs::progressStart(int maximum, const QString& caption)
{
    // A second start while the dialog exists reuses it and only resets the label, range and value.
    if (!m_progress) {
        m_progress = new QProgressDialog(parentWidget());
        // Without a cancel button the run cannot be stopped from this dialog. Disabling auto close
        // and reset keeps it open at its maximum until progressFinish.
        m_progress->setCancelButton(nullptr);
        m_progress->setWindowModality(Qt::ApplicationModal);
        m_progress->setMinimumDuration(0);
        m_progress->setAutoClose(false);
        m_progress->setAutoReset(false);
    }
    m_progress->setWindowTitle(QApplication::applicationDisplayName());
    m_progress->setLabelText(caption);
    // A negative maximum becomes 0.
    m_progress->setRange(0, qMax(0, maximum));
    m_progress->setValue(0);
    m_progress->show();
    letEventsThrough();
}

void QtUserDialogs::progressStep(int by)
{
    if (!m_progress)
        return;
    // Steps past the maximum stop at it. For example, value 9 of 10 with by 5 gives 10.
    m_progress->setValue(qMin(m_progress->maximum(), m_progress->value() + by));
    // The long runs work on the UI thread; let the window repaint.
    letEventsThrough();
}

void QtUserDialogs::progressFinish()
{
    if (!m_progress)
        return;
    m_progress->hide();
    // deleteLater rather than delete, so the dialog is not destroyed while events may still be
    // delivered to it. Clearing the pointer makes later steps do nothing.
    m_progress->deleteLater();
    m_progress = nullptr;
}

QString QtUserDialogs::chooseFile(const QString& caption, const QString& folder, const QString& filter,
                                  bool forSaving)
{
    if (forSaving)
        return QFileDialog::getSaveFileName(parentWidget(), caption, folder, filter);
    return QFileDialog::getOpenFileName(parentWidget(), caption, folder, filter);
}

QStringList QtUserDialogs::chooseFiles(const QString& caption, const QString& folder, const QString& filter)
{
    return QFileDialog::getOpenFileNames(parentWidget(), caption, folder, filter);
}

QString QtUserDialogs::chooseFolder(const QString& caption, const QString& folder)
{
    return QFileDialog::getExistingDirectory(parentWidget(), caption, folder);
}

bool QtUserDialogs::openDocument(const QString& path)
{
    // A missing file is reported as not opened without starting the opener.
    if (!QFileInfo::exists(path))
        return false;
    // The opener's own outcome decides: the desktop's service reports
    // success as soon as it has started the opener, also when no
    // application takes the file.
    ProcessRequest request;
    request.program = m_opener.program;
    request.arguments = m_opener.arguments;
    // The absolute path goes last, after the opener's own arguments.
    request.arguments << QFileInfo(path).absoluteFilePath();
    request.timeoutMs = m_opener.settleMs;
    request.leaveRunning = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const ProcessResult r = runProcess(request);
    QApplication::restoreOverrideCursor();
    // True when the opener is still running at the end of settleMs, or when it ended and
    // ProcessResult reports success.
    return r.stillRunning || r.succeeded();
}

bool loadQtRussian(QCoreApplication& app)
{
    // installed for the whole run
    static QTranslator* translator = nullptr;
    // Once one translator is installed, later calls return true without loading again.
    if (translator)
        return true;
    auto* loaded = new QTranslator(&app);
    // Looks in Qt's translations folder for the "qtbase" catalogue of the Russian locale, with "_"
    // between name and language. The app becomes the translator's parent.
    if (!loaded->load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"), QStringLiteral("_"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete loaded;
        return false;
    }
    app.installTranslator(loaded);
    translator = loaded;
    return true;
}

} // namespace taven
