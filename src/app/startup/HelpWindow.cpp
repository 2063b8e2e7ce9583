#include "app/startup/HelpWindow.h"

#include "app/common/CommandIcons.h"
#include "app/common/WindowPlacement.h"
#include "platform/help/HelpFiles.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QShortcut>
#include <QTextBrowser>
#include <QVBoxLayout>

HelpWindow::HelpWindow(QWidget *parent) : QWidget(parent, Qt::Window), m_browser(new QTextBrowser(this))
{
    setObjectName(QStringLiteral("frmHelp"));
    setWindowTitle(QStringLiteral("KOVRA Help"));
    setAttribute(Qt::WA_DeleteOnClose);
    m_browser->setObjectName(QStringLiteral("txtHelp"));
    // Links to other pages stay in the window; web and mail links go to the desktop.
    m_browser->setOpenLinks(true);
    m_browser->setOpenExternalLinks(true);

    auto *back = new QPushButton(QStringLiteral("&Back"), this);
    back->setObjectName(QStringLiteral("cmdBack"));
    auto *forward = new QPushButton(QStringLiteral("&Forward"), this);
    forward->setObjectName(QStringLiteral("cmdForward"));
    auto *contents = new QPushButton(QStringLiteral("&Contents"), this);
    contents->setObjectName(QStringLiteral("cmdContents"));
    back->setIcon(CommandIcon(DialogCommand::Back));
    forward->setIcon(CommandIcon(DialogCommand::Forward));
    contents->setIcon(CommandIcon(DialogCommand::Help));
    connect(back, &QPushButton::clicked, m_browser, &QTextBrowser::backward);
    connect(forward, &QPushButton::clicked, m_browser, &QTextBrowser::forward);
    connect(contents, &QPushButton::clicked, this,
            [this] { m_browser->setSource(QUrl::fromLocalFile(HelpFiles::helpFilePath())); });
    connect(m_browser, &QTextBrowser::backwardAvailable, back, &QWidget::setEnabled);
    connect(m_browser, &QTextBrowser::forwardAvailable, forward, &QWidget::setEnabled);
    back->setEnabled(false);
    forward->setEnabled(false);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(contents);
    buttons->addWidget(back);
    buttons->addWidget(forward);
    buttons->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(m_browser);
    resize(720, 560);
    // Esc closes the window, wherever in it the focus is.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this, this, &QWidget::close);
    escape->setContext(Qt::WindowShortcut);
}

void HelpWindow::showPage(const QUrl &url)
{
    m_browser->setSource(url);
    if (!m_placed) {
        RestoreWindowPlacement(this, QStringLiteral("Help"));
        m_placed = true;
    }
    show();
    raise();
    activateWindow();
}

void HelpWindow::hideEvent(QHideEvent *event)
{
    SaveWindowPlacement(this, QStringLiteral("Help"));
    QWidget::hideEvent(event);
}

QUrl HelpWindow::currentUrl() const
{
    return m_browser->source();
}
