#include "DemoSetup.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    if (app.arguments().size() > 1) {
        out << "Usage: kovra-demo [--help]\n"
               "Sets up the demo project \"KOVRA Demo\" for the current user: an embedded database with\n"
               "sample rows, a version store holding its objects, a working folder and the project list\n"
               "entry.\n"
               "Steps already done are skipped.\n";
        return app.arguments().at(1) == QLatin1String("--help") ? 0 : 2;
    }
    DemoSetup setup(out);
    return setup.run(err);
}
