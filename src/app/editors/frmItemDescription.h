#pragma once

#include <QDialog>

#include <functional>

class JobContext;
class JobRunner;
class QPlainTextEdit;
class QPushButton;

// Edits an object's description. While the text has the focus, Enter and Esc belong to the text
// (new line; nothing), not to the buttons. A description of only blanks needs the user's
// confirmation; the text is kept exactly as typed.
class frmItemDescription : public QDialog
{
    Q_OBJECT
public:
    // Shows the dialog modally with CurrentDescription. True when the user saved, with the text in
    // NewDescription; false (NewDescription "") when cancelled or closed.
    static bool GetDescription(const QString &CurrentDescription, QString &NewDescription);
    // The same, with the current description read by readCurrent as a job while the dialog shows:
    // the text and Save wait until it has been read, Cancel drops the read. A read that fails is
    // told and the dialog closes (false).
    static bool GetDescription(std::function<QString(JobContext &)> readCurrent, QString &NewDescription);

    // Whether the current description is being read.
    bool isLoading() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    explicit frmItemDescription(QWidget *parent);
    void cmdOKClick();
    void showCurrent(const QString &CurrentDescription);
    bool run(QString &NewDescription);

    QPlainTextEdit *m_txtDescription;
    QPushButton *m_cmdOK;
    QPushButton *m_cmdCancel;
    QString m_description;
    bool m_cancelled = true;
    JobRunner *m_loader;
};
