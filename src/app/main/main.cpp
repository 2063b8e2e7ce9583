#include "app/common/QtScreenMetrics.h"
#include "app/common/QtUserInterface.h"
#include "app/mainwindow/mdiMain.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KOVRA"));
    QApplication::setOrganizationName(QStringLiteral("kovra"));
    QApplication::setApplicationVersion(QStringLiteral(KOVRA_VERSION));

    UserInterface::install(std::make_unique<QtUserInterface>());
    ScreenMetrics::install(std::make_unique<QtScreenMetrics>());

    mdiMain window;
    window.show();
    return QApplication::exec();
}
