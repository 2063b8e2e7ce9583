#pragma once

#include "support/LayoutChecks.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QSize>
#include <QStringList>
#include <QTextEdit>
#include <QWidget>

#include <vector>

// The screen every window must fit.
inline constexpr QSize kSmallScreen(1280, 800);

inline QString widgetName(const QWidget *w)
{
    return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
}

// Whether w is content that its window scrolls or hosts in windows of its own (the rows of a scroll
// area, the editor windows inside the client area): such content may lie outside the window.
inline bool isScrolledOrHosted(const QWidget *w, const QWidget *window)
{
    for (const QWidget *p = w->parentWidget(); p && p != window; p = p->parentWidget()) {
        if (qobject_cast<const QMdiArea *>(p))
            return true;
        if (auto *area = qobject_cast<const QAbstractScrollArea *>(p))
            if (area->viewport()->isAncestorOf(w))
                return true;
    }
    return false;
}

inline QRect rectInWindow(const QWidget *w, const QWidget *window)
{
    return QRect(w->mapTo(window, QPoint(0, 0)), w->size());
}

// The controls a user reads or operates; two of them never share pixels.
inline bool isControl(const QWidget *w)
{
    return qobject_cast<const QAbstractButton *>(w) || qobject_cast<const QLabel *>(w) ||
           qobject_cast<const QLineEdit *>(w) || qobject_cast<const QComboBox *>(w) ||
           qobject_cast<const QAbstractSpinBox *>(w) || qobject_cast<const QAbstractItemView *>(w) ||
           qobject_cast<const QPlainTextEdit *>(w) || qobject_cast<const QTextEdit *>(w) ||
           qobject_cast<const QGroupBox *>(w) || qobject_cast<const QProgressBar *>(w);
}

// The visible widgets of window that the window does not show whole, each with its fault: the
// window larger than the small screen, a widget reaching outside the window, two controls on top of
// each other, a button's or label's text cut, a widget smaller than its minimum. The widgets named
// in exempt are drawn smaller or clipped on purpose.
inline QStringList layoutFaults(QWidget *window, const QStringList &exempt = {})
{
    QStringList faults;
    if (window->width() > kSmallScreen.width() || window->height() > kSmallScreen.height())
        faults << QStringLiteral("window %1x%2 larger than the screen").arg(window->width()).arg(window->height());
    // A header view reports a square minimum that no list honours; a scroll area scrolls what does
    // not fit.
    for (const QString &entry : clippedWidgets(window)) {
        auto *w = window->findChild<QWidget *>(entry.section(QLatin1Char(':'), 0, 0));
        if (!entry.startsWith(QLatin1String("QHeaderView:")) && !qobject_cast<QAbstractScrollArea *>(w) &&
            !(w && exempt.contains(w->objectName())))
            faults << entry;
    }

    std::vector<QWidget *> controls;
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (!w->isVisible() || w->isWindow() || isScrolledOrHosted(w, window) ||
            qobject_cast<QComboBox *>(w->parentWidget()) || exempt.contains(w->objectName()))
            continue;
        const QRect r = rectInWindow(w, window);
        if (!window->rect().contains(r))
            faults << QStringLiteral("%1 outside the window").arg(widgetName(w));
        QString text;
        if (auto *button = qobject_cast<QAbstractButton *>(w))
            text = button->text();
        auto *label = qobject_cast<QLabel *>(w);
        if (label && !label->wordWrap())
            text = label->text();
        if (!text.isEmpty() && w->width() < w->sizeHint().width())
            faults
                << QStringLiteral("%1 text cut: %2 < %3").arg(widgetName(w)).arg(w->width()).arg(w->sizeHint().width());
        if (isControl(w))
            controls.push_back(w);
    }
    for (size_t i = 0; i < controls.size(); ++i)
        for (size_t j = i + 1; j < controls.size(); ++j) {
            QWidget *a = controls[i];
            QWidget *b = controls[j];
            // A control may lie inside another (a button in a group box), never across one.
            if (a->isAncestorOf(b) || b->isAncestorOf(a))
                continue;
            if (rectInWindow(a, window).intersects(rectInWindow(b, window)))
                faults << QStringLiteral("%1 overlaps %2").arg(widgetName(a), widgetName(b));
        }
    return faults;
}

// The steps of window's tab chain that go back against the reading order: to a control on the
// same line further left, or to one above that is not in a column further right. The chain is a
// ring: one step back, from the last control to the first, closes it and is no fault.
inline QStringList tabOrderFaults(QWidget *window)
{
    std::vector<QWidget *> chain;
    for (QWidget *w = window->nextInFocusChain(); w && w != window; w = w->nextInFocusChain()) {
        if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && !isScrolledOrHosted(w, window) &&
            !w->focusProxy() && !qobject_cast<QHeaderView *>(w))
            chain.push_back(w);
    }
    QStringList faults;
    for (size_t i = 0; i < chain.size() && chain.size() > 2; ++i) {
        QWidget *from = chain[i];
        QWidget *to = chain[(i + 1) % chain.size()];
        const QRect a = rectInWindow(from, window);
        const QRect b = rectInWindow(to, window);
        const bool sameLine = b.top() <= a.bottom() && a.top() <= b.bottom();
        const bool back = sameLine ? b.right() < a.left() : b.bottom() < a.top() && b.left() <= a.right();
        if (back)
            faults << QStringLiteral("%1 -> %2").arg(widgetName(from), widgetName(to));
    }
    if (faults.size() == 1)
        faults.clear();
    return faults;
}
