#pragma once

#include "app/startup/HelpWindow.h"

#include <QPointer>
#include <QString>

class QWidget;

// The help service: opens the topic of a context number in the program's help window. One
// instance per process; every window's F1 calls it with its own context number.
class HelpIntegration
{
public:
    HelpIntegration() = default;
    ~HelpIntegration();
    HelpIntegration(const HelpIntegration &) = delete;
    HelpIntegration &operator=(const HelpIntegration &) = delete;

    // Context 0 opens the help's default topic. The window argument is accepted for the callers'
    // sake; the help window has no owner and stays open when the asking window closes.
    void ShowHelp(QWidget *hWnd, int lngContextID = 0);

    // The help window, while one is open (tests look at it).
    HelpWindow *window() const { return m_window; }

private:
    static QString TopicForContextID(int contextId);
    static QString HelpFilePath();
    static bool HelpFileExists(const QString &path);
    void ShowTopic(const QString &topic);
    void ShowDefaultTopic();

    QPointer<HelpWindow> m_window;
};
