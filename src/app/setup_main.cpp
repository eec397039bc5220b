// taven-setup <program folder>: prepares the folder the program runs from
// (kv.ini, the database created with its starter reference lists when
// missing, temp/reports/Backup) and says what is still to be set.

#include "data/ProgramFolder.h"
#include "exchange/RegionCode.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2) {
        err << "usage: taven-setup <program folder>\n";
        return 2;
    }
    const taven::ProgramFolderResult result = taven::prepareProgramFolder(args.at(1));
    for (const QString& line : result.done)
        out << line << '\n';
    if (!result.ok) {
        err << result.error << '\n';
        return 1;
    }
    if (result.done.isEmpty())
        out << "Папка программы уже готова\n";
    if (result.regionCodeMissing)
        out << taven::regionCodeMissingText() << '\n';
    return 0;
}
