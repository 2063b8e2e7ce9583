#include "app/common/QtScreenMetrics.h"
#include "app/common/QtUserInterface.h"
#include "app/connections/frmSQLPassword.h"
#include "app/connections/frmVSSPassword.h"
#include "app/mainwindow/mdiMain.h"
#include "app/startup/HelpIntegration.h"
#include "kovra_build_config.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral(KOVRA_PRODUCT_NAME));
    QApplication::setOrganizationName(QStringLiteral("kovra"));
    QApplication::setApplicationVersion(
        QStringLiteral("%1.%2.%3").arg(KOVRA_VERSION_MAJOR).arg(KOVRA_VERSION_MINOR).arg(KOVRA_VERSION_PATCH));

    // The help service comes first and goes last.
    HelpIntegration gHelp;

    auto ui = std::make_unique<QtUserInterface>();
    ui->setHelpHandler([&gHelp](int context) { gHelp.ShowHelp(nullptr, context); });
    ui->setSQLLoginPrompt([](const QString &server, const QString &database, QString &user, QString &password) {
        frmSQLPassword prompt;
        return prompt.GetUserNameAndPassword(server, database, user, password);
    });
    ui->setVSSLoginPrompt([](const QString &iniFile, const QString &, QString &user, QString &password) {
        frmVSSPassword prompt;
        return prompt.GetUserNameAndPassword(iniFile, user, password);
    });
    UserInterface::install(std::move(ui));
    ScreenMetrics::install(std::make_unique<QtScreenMetrics>());

    mdiMain window;
    window.show();
    const int rc = QApplication::exec();
    UserInterface::install(nullptr);
    return rc;
}
