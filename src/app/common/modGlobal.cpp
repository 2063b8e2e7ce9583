#include "app/common/modGlobal.h"

#include <QEvent>
#include <QLineEdit>
#include <QTimer>

namespace {
class SelectAllFilter : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::FocusIn) {
            auto *edit = qobject_cast<QLineEdit *>(watched);
            // A mouse click that gave the focus would clear a selection made now; select after it.
            QTimer::singleShot(0, edit, [edit] { SelectAllText(edit); });
        }
        return false;
    }
};
} // namespace

void SelectAllText(QLineEdit *txt)
{
    if (!txt)
        return;
    txt->setSelection(0, txt->text().size());
}

void SelectAllOnFocus(QLineEdit *txt)
{
    if (txt)
        txt->installEventFilter(new SelectAllFilter(txt));
}
