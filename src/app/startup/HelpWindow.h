#pragma once

#include <QUrl>
#include <QWidget>

class QTextBrowser;

// The window that shows help pages, with back/forward and a contents button.
class HelpWindow : public QWidget
{
    Q_OBJECT
public:
    explicit HelpWindow(QWidget *parent = nullptr);

    void showPage(const QUrl &url);
    QUrl currentUrl() const;

protected:
    void hideEvent(QHideEvent *event) override;

private:
    QTextBrowser *m_browser;
    bool m_placed = false;
};
