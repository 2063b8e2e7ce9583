#pragma once

#include <QString>
#include <QWidget>

class QsciScintilla;
class QsciLexerSQL;

// The control in which every SQL text of the program is edited: the object text editor, the query
// window and the Options dialog's default texts. It wraps a QScintilla editor with T-SQL colouring,
// line numbers, the current line highlighted, brace matching and the desktop's fixed-width font,
// and relays the editor's events to the host window.
//
// The modified state is false after the program sets Text, after LoadFile and after SaveFile, and
// true once the user changes the text. Line breaks are kept as they were loaded.
class SQLTextEditor : public QWidget
{
    Q_OBJECT
public:
    explicit SQLTextEditor(QWidget *parent = nullptr);

    bool HasFocus() const;
    bool HasSelection() const;
    bool IsModified() const;
    bool CanUndo() const;
    bool CanRedo() const;

    QString Text() const;
    void SetText(const QString &text);
    // "" without a selection.
    QString SelectedText() const;

    // Read-only: the user cannot change the text; Paste inserts nothing.
    bool Locked() const;
    void SetLocked(bool locked);

    // Loads the whole file (UTF-8) and makes it the current file; false with the reason in
    // *error when it cannot be read. Raises bcCaretMove afterwards, even when the caret stayed.
    bool LoadFile(const QString &fileName, QString *error = nullptr);
    // Saves atomically to fileName, or to the current file when fileName is ""; the file becomes
    // the current one. False with the reason in *error.
    bool SaveFile(const QString &fileName = QString(), QString *error = nullptr);
    QString CurrentFile() const { return m_currentFile; }

    void Undo();
    void Redo();
    // Inserts the text at the selection unless the editor is read-only.
    void Paste(const QString &textToPaste);
    void bcCut();
    void bcCopy();
    void bcPaste();
    void QueryCaret();

    // Zero-based caret line and column.
    int CaretLine() const;
    int CaretColumn() const;

    // The wrapped editor, for hosts that need more of it (find, markers).
    QsciScintilla *editor() const { return m_editor; }

    // True while the clipboard holds text.
    static bool ClipboardHasText();

signals:
    // line and column are zero-based.
    void bcCaretMove(int line, int column);
    void bcClick();
    void bcDblClick();
    void bcGotFocus();
    void bcLostFocus();
    void bcSelectionChange();
    void bcTextChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QsciScintilla *m_editor;
    QsciLexerSQL *m_lexer;
    QString m_currentFile;
};
