#pragma once

#include <QWidget>
#include <functional>
#include <memory>

class QLabel;
class QTimer;
class KOVRADatabase;
class KOVRAProject;

// The start-up window. One timer tick, 100 ms after it is shown, starts the start-up steps: create
// the current database object, check the system requirements, then open the most recent project
// into the main window or show the project browser. The window then closes itself. Each step
// follows the last after a pause that lets its text be read, and the project's connections are
// opened as jobs: the window keeps turning throughout.
class frmInitialize : public QWidget
{
    Q_OBJECT
public:
    // The steps the window runs, replaceable for tests.
    struct Steps
    {
        std::function<std::shared_ptr<KOVRADatabase>()> createDatabase;
        std::function<bool()> systemRequirementsOK;
        // Shows the project browser with the list (modeless).
        std::function<void(KOVRADatabase &)> showProjectBrowser;
        // Pause after each status text, in milliseconds (a timer: nothing sleeps).
        int pauseMs = 100;
    };

    explicit frmInitialize(Steps steps, QWidget *parent = nullptr);

    void StartKOVRA();

    const std::shared_ptr<KOVRADatabase> &database() const { return m_database; }

signals:
    // Each step's text as it is shown.
    void statusShown(const QString &text);

protected:
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    // Shows a step's text and runs next after the pause.
    void SetStatus(const QString &text, std::function<void()> next);
    void runStep(const std::function<void()> &step);
    void tmrTimer();
    void openMostRecent(const std::shared_ptr<KOVRAProject> &project);
    void showProjectBrowser();

    Steps m_steps;
    QLabel *m_lblStatus;
    QLabel *m_lblVersion;
    QTimer *m_tmr;
    std::shared_ptr<KOVRADatabase> m_database;
};
