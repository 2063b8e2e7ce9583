#include "app/mainwindow/TreeProgressListener.h"

#include "core/mainwindow/TreeTexts.h"

#include <QCoreApplication>
#include <QKeyEvent>

namespace {
// How often a long load lets the window repaint and hear Esc.
constexpr qint64 kEventSliceMs = 100;
} // namespace

TreeProgressListener::TreeProgressListener(StatusSink sink, QObject *parent) : QObject(parent), m_sink(std::move(sink))
{}

TreeProgressListener::~TreeProgressListener() = default;

void TreeProgressListener::RetrieveStatusChange(const QString &, const QString &ObjectDisplayName,
                                                qint32 CurrentItemNumber, qint32 TotalItems, bool &Cancel)
{
    if (const auto text = ProgressText(ProgressPhase::Retrieve, ObjectDisplayName, CurrentItemNumber, TotalItems))
        progress(*text, Cancel);
}

void TreeProgressListener::AddingStatusChange(const QString &, const QString &ObjectDisplayName,
                                              qint32 CurrentItemNumber, qint32 TotalItems, bool &Cancel)
{
    if (const auto text = ProgressText(ProgressPhase::Adding, ObjectDisplayName, CurrentItemNumber, TotalItems))
        progress(*text, Cancel);
}

void TreeProgressListener::CompletedCurrentStatus(const QString &, const QString &)
{
    m_sink(QString());
}

void TreeProgressListener::progress(const QString &text, bool &cancel)
{
    m_sink(text);
    if (m_inEvents || (m_sinceEvents.isValid() && m_sinceEvents.elapsed() < kEventSliceMs))
        return;
    m_inEvents = true;
    m_escape = false;
    QCoreApplication::instance()->installEventFilter(this);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::instance()->removeEventFilter(this);
    m_inEvents = false;
    m_sinceEvents.start();
    if (m_escape) {
        cancel = true;
        m_cancelled = true;
    }
}

bool TreeProgressListener::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape)
            m_escape = true;
        return true;
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::Close:
    case QEvent::DragEnter:
    case QEvent::Drop:
        return true;
    case QEvent::Paint:
    case QEvent::UpdateRequest:
    case QEvent::UpdateLater:
    case QEvent::LayoutRequest:
    case QEvent::Timer: {
        // The view of the level being loaded may be in the middle of its own layout: it is neither
        // painted nor laid out again (its timers fire again later; the load's insertions repaint it).
        auto *widget = qobject_cast<QWidget *>(watched);
        if (m_filled && widget && (widget == m_filled || m_filled->isAncestorOf(widget)))
            return true;
        return QObject::eventFilter(watched, event);
    }
    default:
        return QObject::eventFilter(watched, event);
    }
}
