#pragma once

#include <QDialog>

class QPlainTextEdit;

// Asks for the comment of a check-in. Enter confirms (Shift+Enter or Ctrl+Enter starts a new line);
// an empty comment is accepted.
class frmComment : public QDialog
{
    Q_OBJECT
public:
    // Shows the dialog modally over the active window. True when the user confirmed, with the text
    // typed in strComment; false (strComment "") when cancelled or closed.
    static bool GetComment(QString &strComment);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit frmComment(QWidget *parent);

    QPlainTextEdit *m_txtComment;
    QString m_comment;
    bool m_cancelled = true;
};
