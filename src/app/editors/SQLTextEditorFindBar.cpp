#include "app/editors/SQLTextEditorFindBar.h"

#include "app/editors/SQLTextEditor.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

SQLTextEditorFindBar::SQLTextEditorFindBar(SQLTextEditor *editor)
    : QWidget(editor), m_editor(editor), m_txtFind(new QLineEdit(this)), m_txtReplace(new QLineEdit(this)),
      m_chkMatchCase(new QCheckBox(QStringLiteral("Match &case"), this)),
      m_chkWholeWord(new QCheckBox(QStringLiteral("&Whole word"), this)),
      m_cmdFindNext(new QPushButton(QStringLiteral("Find &Next"), this)),
      m_cmdFindPrevious(new QPushButton(QStringLiteral("Find &Previous"), this)),
      m_cmdReplace(new QPushButton(QStringLiteral("&Replace"), this)),
      m_cmdReplaceAll(new QPushButton(QStringLiteral("Replace &All"), this)), m_cmdClose(new QToolButton(this)),
      m_lblReplace(new QLabel(QStringLiteral("Replace wit&h:"), this)), m_lblMessage(new QLabel(this)),
      m_replaceRow(new QWidget(this))
{
    setObjectName(QStringLiteral("fraFind"));
    m_txtFind->setObjectName(QStringLiteral("txtFind"));
    m_txtReplace->setObjectName(QStringLiteral("txtReplace"));
    m_chkMatchCase->setObjectName(QStringLiteral("chkMatchCase"));
    m_chkWholeWord->setObjectName(QStringLiteral("chkWholeWord"));
    m_cmdFindNext->setObjectName(QStringLiteral("cmdFindNext"));
    m_cmdFindPrevious->setObjectName(QStringLiteral("cmdFindPrevious"));
    m_cmdReplace->setObjectName(QStringLiteral("cmdReplace"));
    m_cmdReplaceAll->setObjectName(QStringLiteral("cmdReplaceAll"));
    m_cmdClose->setObjectName(QStringLiteral("cmdCloseFind"));
    m_lblMessage->setObjectName(QStringLiteral("lblFindMessage"));

    m_cmdFindNext->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    m_cmdFindPrevious->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
    m_cmdReplace->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    m_cmdReplaceAll->setIcon(style()->standardIcon(QStyle::SP_DialogApplyButton));
    m_cmdClose->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    m_cmdClose->setAutoRaise(true);
    m_cmdClose->setToolTip(QStringLiteral("Close the find bar (Esc)"));
    for (QPushButton *b : {m_cmdFindNext, m_cmdFindPrevious, m_cmdReplace, m_cmdReplaceAll})
        b->setAutoDefault(false);

    auto *lblFind = new QLabel(QStringLiteral("F&ind:"), this);
    lblFind->setBuddy(m_txtFind);
    m_lblReplace->setBuddy(m_txtReplace);
    m_lblMessage->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("Text not found")) + 8);

    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(4, 2, 4, 2);
    grid->setVerticalSpacing(2);
    grid->addWidget(lblFind, 0, 0);
    grid->addWidget(m_txtFind, 0, 1);
    grid->addWidget(m_cmdFindNext, 0, 2);
    grid->addWidget(m_cmdFindPrevious, 0, 3);
    grid->addWidget(m_chkMatchCase, 0, 4);
    grid->addWidget(m_chkWholeWord, 0, 5);
    grid->addWidget(m_lblMessage, 0, 6);
    grid->addWidget(m_cmdClose, 0, 7);
    auto *row = new QHBoxLayout(m_replaceRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_cmdReplace);
    row->addWidget(m_cmdReplaceAll);
    row->addStretch();
    grid->addWidget(m_lblReplace, 1, 0);
    grid->addWidget(m_txtReplace, 1, 1);
    grid->addWidget(m_replaceRow, 1, 2, 1, 4);
    grid->setColumnStretch(1, 1);

    m_txtFind->installEventFilter(this);
    m_txtReplace->installEventFilter(this);
    connect(m_cmdFindNext, &QPushButton::clicked, this, [this] { findAgain(true); });
    connect(m_cmdFindPrevious, &QPushButton::clicked, this, [this] { findAgain(false); });
    connect(m_cmdReplace, &QPushButton::clicked, this, &SQLTextEditorFindBar::replaceOne);
    connect(m_cmdReplaceAll, &QPushButton::clicked, this, &SQLTextEditorFindBar::replaceAll);
    connect(m_cmdClose, &QToolButton::clicked, this, &SQLTextEditorFindBar::closeBar);
    connect(m_txtFind, &QLineEdit::textChanged, this, [this] { setMessage(QString()); });
    hide();
}

void SQLTextEditorFindBar::open(bool replaceMode, const QString &initialText)
{
    if (!initialText.isEmpty() && !initialText.contains(QLatin1Char('\n')))
        m_txtFind->setText(initialText);
    m_lblReplace->setVisible(replaceMode);
    m_txtReplace->setVisible(replaceMode);
    m_replaceRow->setVisible(replaceMode);
    const bool writable = !m_editor->Locked();
    m_txtReplace->setEnabled(writable);
    m_cmdReplace->setEnabled(writable);
    m_cmdReplaceAll->setEnabled(writable);
    setMessage(QString());
    show();
    m_txtFind->setFocus();
    m_txtFind->selectAll();
}

QString SQLTextEditorFindBar::searchText() const
{
    return m_txtFind->text();
}
bool SQLTextEditorFindBar::matchCase() const
{
    return m_chkMatchCase->isChecked();
}
bool SQLTextEditorFindBar::wholeWord() const
{
    return m_chkWholeWord->isChecked();
}

bool SQLTextEditorFindBar::findAgain(bool forward)
{
    if (m_txtFind->text().isEmpty())
        return false;
    const bool found =
        m_editor->FindText(m_txtFind->text(), {.matchCase = matchCase(), .wholeWord = wholeWord(), .forward = forward});
    setMessage(found ? QString() : QStringLiteral("Text not found"));
    return found;
}

void SQLTextEditorFindBar::replaceOne()
{
    if (m_txtFind->text().isEmpty())
        return;
    // The first press only finds when the selection is not a match yet; later presses replace the
    // match and move on to the next one.
    if (m_editor->SelectionMatches(m_txtFind->text(), matchCase()))
        m_editor->Paste(m_txtReplace->text());
    findAgain(true);
}

void SQLTextEditorFindBar::replaceAll()
{
    if (m_txtFind->text().isEmpty())
        return;
    const int count = m_editor->ReplaceAll(m_txtFind->text(), m_txtReplace->text(),
                                           {.matchCase = matchCase(), .wholeWord = wholeWord()});
    setMessage(count == 0 ? QStringLiteral("Text not found") : QString::number(count) + QStringLiteral(" replaced"));
}

void SQLTextEditorFindBar::setMessage(const QString &text)
{
    m_lblMessage->setText(text);
}

void SQLTextEditorFindBar::closeBar()
{
    hide();
    m_editor->setFocus();
}

bool SQLTextEditorFindBar::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Escape) {
            closeBar();
            return true;
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (watched == m_txtReplace)
                replaceOne();
            else
                findAgain(!(key->modifiers() & Qt::ShiftModifier));
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
