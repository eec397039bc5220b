/*
 * Starts the GUI program and enters its event loop only when start reports Running: a user's end
 * exits with 0, any other outcome with 1.
 */
#include "app/gui/ProgramStart.h"
#include "platform/gui/QtUserDialogs.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    taven::loadQtRussian(app);
    taven::Program program;
    switch (program.start()) {
    case taven::StartOutcome::Running:
        break;
    case taven::StartOutcome::EndedByUser:
        return 0;
    default:
        return 1;
    }
    return program.exec();
}
