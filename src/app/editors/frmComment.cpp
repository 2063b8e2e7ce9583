#include "app/editors/frmComment.h"

#include "app/common/modDialogs.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

frmComment::frmComment(QWidget *parent) : QDialog(parent), m_txtComment(new QPlainTextEdit(this))
{
    setObjectName(QStringLiteral("frmComment"));
    setWindowTitle(QStringLiteral("Comment"));
    setModal(true);
    m_txtComment->setObjectName(QStringLiteral("txtComment"));
    m_txtComment->setTabChangesFocus(true);
    m_txtComment->installEventFilter(this);
    QDialogButtonBox *buttons = AddOKCancelButtons(this, [this] {
        m_comment = m_txtComment->toPlainText();
        m_cancelled = false;
        accept();
    });
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(m_txtComment, 1);
    layout->addWidget(buttons);
    resize(312, 213);
}

bool frmComment::GetComment(QString &strComment)
{
    frmComment dialog(QApplication::activeWindow());
    dialog.m_txtComment->setFocus();
    dialog.exec();
    strComment = dialog.m_cancelled ? QString() : dialog.m_comment;
    return !dialog.m_cancelled;
}

bool frmComment::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_txtComment && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (enter && !(key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier))) {
            findChild<QPushButton *>(QStringLiteral("cmdOK"))->click();
            return true;
        }
        if (enter) {
            m_txtComment->insertPlainText(QStringLiteral("\n"));
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
