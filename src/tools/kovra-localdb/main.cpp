#include "LocalDbTool.h"
#include "platform/base/ProcessMemory.h"
#include "platform/localdb/LocalDb.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char *argv[])
{
    keepFreedMemoryForReuse();
    localdb::tuneSqliteForScripts(); // before any database is opened
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    LocalDbTool tool(out, err);
    const int code = tool.run(app.arguments().mid(1));
    out.flush();
    err.flush();
    return code;
}
