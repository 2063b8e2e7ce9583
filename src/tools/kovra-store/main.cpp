#include "StoreCommands.h"
#include "platform/base/ProcessMemory.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    keepFreedMemoryForReuse();
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    StoreCommands commands(out, err);
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    const int code = commands.run(args);
    out.flush();
    err.flush();
    return code;
}
