#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class SQLTextEditor;

// The non-modal find and replace bar below the text of an SQLTextEditor. Enter in the search text
// finds the next match, Shift+Enter the previous one, Esc hides the bar and gives the focus back to
// the text. The replace row shows only in replace mode; replacing is refused while the text is
// read-only.
class SQLTextEditorFindBar : public QWidget
{
    Q_OBJECT
public:
    explicit SQLTextEditorFindBar(SQLTextEditor *editor);

    // Shows the bar with the search text selected; replace mode adds the replace row.
    void open(bool replaceMode, const QString &initialText);
    // Runs the search in the bar again; false when nothing matches (the bar then says so).
    bool findAgain(bool forward);

    QString searchText() const;
    bool matchCase() const;
    bool wholeWord() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void replaceOne();
    void replaceAll();
    void setMessage(const QString &text);
    void closeBar();

    SQLTextEditor *m_editor;
    QLineEdit *m_txtFind;
    QLineEdit *m_txtReplace;
    QCheckBox *m_chkMatchCase;
    QCheckBox *m_chkWholeWord;
    QPushButton *m_cmdFindNext;
    QPushButton *m_cmdFindPrevious;
    QPushButton *m_cmdReplace;
    QPushButton *m_cmdReplaceAll;
    QToolButton *m_cmdClose;
    QLabel *m_lblReplace;
    QLabel *m_lblMessage;
    QWidget *m_replaceRow;
};
