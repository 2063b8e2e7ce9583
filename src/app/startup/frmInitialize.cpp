#include "app/startup/frmInitialize.h"

#include "core/common/Guard.h"
#include "core/common/UserInterface.h"
#include "core/connections/KOVRASQL.h"
#include "core/connections/KOVRAVSS.h"
#include "core/database/KOVRADatabase.h"
#include "kovra_build_config.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

frmInitialize::frmInitialize(Steps steps, QWidget *parent)
    : QWidget(parent, Qt::Window), m_steps(std::move(steps)), m_lblStatus(new QLabel(this)),
      m_lblVersion(new QLabel(QStringLiteral("Version:"), this)), m_tmr(new QTimer(this))
{
    setObjectName(QStringLiteral("frmInitialize"));
    setWindowTitle(QStringLiteral("KOVRA - Initializing"));
    setAttribute(Qt::WA_DeleteOnClose);

    auto *title = new QLabel(QStringLiteral(KOVRA_PRODUCT_NAME), this);
    title->setObjectName(QStringLiteral("lblTitle"));
    QFont big(QStringLiteral("Verdana"), 28, QFont::Bold);
    title->setFont(big);
    title->setAlignment(Qt::AlignCenter);
    m_lblStatus->setObjectName(QStringLiteral("lblStatus"));
    m_lblVersion->setObjectName(QStringLiteral("lblVersion"));
    for (QLabel *l : {m_lblStatus, m_lblVersion})
        l->setFont(QFont(QStringLiteral("Verdana"), 9));

    auto *layout = new QVBoxLayout(this);
    layout->addStretch();
    layout->addWidget(title);
    layout->addStretch();
    layout->addWidget(m_lblStatus);
    layout->addWidget(m_lblVersion);
    setFixedSize(420, 220);

    m_tmr->setObjectName(QStringLiteral("tmr"));
    m_tmr->setInterval(100);
    m_tmr->setSingleShot(true);
    connect(m_tmr, &QTimer::timeout, this, [this] {
        // An error in a step is reported here; the steps after it do not run and the window goes.
        if (!Guard([this] { tmrTimer(); }))
            close();
    });
}

void frmInitialize::StartKOVRA()
{
    m_tmr->start();
    m_lblStatus->clear();
    m_lblVersion->setText(QStringLiteral("Version: %1.%2").arg(KOVRA_VERSION_MAJOR).arg(KOVRA_VERSION_MINOR));
    show();
}

void frmInitialize::SetStatus(const QString &text)
{
    emit statusShown(text);
    m_lblStatus->setText(text + QStringLiteral(" ..."));
    m_lblStatus->repaint();
    // The pause lets the text be read; the timer cannot fire again meanwhile.
    if (m_steps.pauseMs > 0)
        QThread::msleep(m_steps.pauseMs);
}

void frmInitialize::tmrTimer()
{
    m_tmr->stop();
    const QString product = QStringLiteral(KOVRA_PRODUCT_NAME);

    SetStatus(QStringLiteral("Initializing %1 Database").arg(product));
    m_database = m_steps.createDatabase();
    SetStatus(QStringLiteral("Initializing %1 Projects").arg(product));

    SetStatus(QStringLiteral("Checking System Requirements"));
    if (!m_steps.systemRequirementsOK()) {
        close();
        return;
    }

    SetStatus(QStringLiteral("Finding Most Recent %1 Project").arg(product));
    if (std::shared_ptr<KOVRAProject> project = m_database->GetDefaultProject()) {
        SetStatus(QStringLiteral("Opening Most Recent Project - Connecting to SQL"));
        bool connected =
            project->SQL()->ConnectionOpen() ||
            project->SQL()
                ->OpenConnection(QString(), QString(), QString(), QString(), SQLAuthentication::StoredSetting, false)
                .isEmpty();
        if (connected) {
            SetStatus(QStringLiteral("Opening Most Recent Project - Connecting to VSS"));
            connected = project->VSS()->ConnectionOpen() ||
                        project->VSS()
                            ->OpenConnection(QString(), QString(), QString(), QString(), QString(), false, false)
                            .isEmpty();
        }
        if (connected) {
            SetStatus(QStringLiteral("Opening Most Recent Project"));
            if (m_database->OpenProject(project)) {
                close();
                return;
            }
        }
    }

    SetStatus(QStringLiteral("Finding %1 Projects").arg(product));
    SetStatus(QStringLiteral("Initializing Project Browser"));
    m_steps.showProjectBrowser(*m_database);
    close();
}

void frmInitialize::keyReleaseEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier)
        UserInterface::current().ShowHelp(1);
    QWidget::keyReleaseEvent(event);
}
