#include "app/mainwindow/mdiMain.h"

#include <QMdiArea>
#include <QMenuBar>
#include <QStatusBar>

mdiMain::mdiMain(QWidget *parent) : QMainWindow(parent), m_mdiArea(new QMdiArea(this))
{
    setObjectName(QStringLiteral("mdiMain"));
    setWindowTitle(QStringLiteral("KOVRA"));
    m_mdiArea->setObjectName(QStringLiteral("mdiArea"));
    setCentralWidget(m_mdiArea);
    menuBar()->addMenu(QStringLiteral("&File"))->addAction(QStringLiteral("E&xit"), this, &QWidget::close);
    statusBar()->showMessage(QStringLiteral("Ready"));
    resize(1024, 720);
}
