#pragma once

#include <QWidget>
#include <functional>

class QLabel;
class QTimer;
class KOVRADatabase;

// The start-up window. One timer tick, 100 ms after it is shown, runs the start-up steps: create
// the current database object, check the system requirements, then open the most recent project
// into the main window or show the project browser. The window then closes itself.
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
        // Pause after each status text, in milliseconds.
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
    void SetStatus(const QString &text);
    void tmrTimer();

    Steps m_steps;
    QLabel *m_lblStatus;
    QLabel *m_lblVersion;
    QTimer *m_tmr;
    std::shared_ptr<KOVRADatabase> m_database;
};
