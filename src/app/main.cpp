/*
 * Enters the event loop only when start reports Running; any other outcome, a user's end included,
 * exits with 1.
 */
#include "app/gui/ProgramStart.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    taven::Program program;
    if (program.start() != taven::StartOutcome::Running)
        return 1;
    return program.exec();
}
