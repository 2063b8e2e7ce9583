#include "app/editors/DialogHelpKey.h"

#include "app/common/modDialogs.h"

#include <QDialog>
#include <QEvent>
#include <QKeyEvent>

namespace {
class HelpKeyFilter : public QObject
{
public:
    HelpKeyFilter(QObject *parent, int contextId) : QObject(parent), m_contextId(contextId) {}

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Taken where it arrives first, so that the release does not travel on to the parents and
        // open the topic twice.
        if (event->type() == QEvent::KeyRelease) {
            auto *key = static_cast<QKeyEvent *>(event);
            if (key->key() == Qt::Key_F1 && key->modifiers() == Qt::NoModifier && !key->isAutoRepeat()) {
                ShowHelpOnF1(key, m_contextId);
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    int m_contextId;
};
} // namespace

void ShowHelpOnF1InDialog(QDialog *dialog, int contextId)
{
    auto *filter = new HelpKeyFilter(dialog, contextId);
    dialog->installEventFilter(filter);
    for (QWidget *w : dialog->findChildren<QWidget *>())
        w->installEventFilter(filter);
}
