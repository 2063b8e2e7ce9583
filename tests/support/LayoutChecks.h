#pragma once

#include <QComboBox>
#include <QDir>
#include <QApplication>
#include <QLabel>
#include <QMdiSubWindow>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QStringList>
#include <QWidget>
#include <QtGlobal>

// The visible widgets of window that are smaller than they need to be to show their content whole
// (a word-wrapped label counts its height for its width), each as "objectName or class: actual <
// needed".
inline QStringList clippedWidgets(QWidget *window)
{
    QStringList clipped;
    for (QWidget *w : window->findChildren<QWidget *>()) {
        // The parts inside a combo box are its own affair.
        if (!w->isVisible() || w->isWindow() || qobject_cast<QComboBox *>(w->parentWidget()))
            continue;
        QSize needed = w->minimumSizeHint();
        auto *label = qobject_cast<QLabel *>(w);
        if (label && label->wordWrap())
            needed = QSize(0, label->heightForWidth(label->width()));
        if (w->width() < needed.width() || w->height() < needed.height()) {
            const QString name =
                w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
            clipped << QStringLiteral("%1: %2x%3 < %4x%5")
                           .arg(name)
                           .arg(w->width())
                           .arg(w->height())
                           .arg(needed.width())
                           .arg(needed.height());
        }
    }
    return clipped;
}

// Saves a picture of window as <name>.png into the folder named by KOVRA_SCREENSHOT_DIR, when that
// variable is set; returns whether a picture was written.
// How much wider sub's caption is than the room its title bar gives it (in the title font, bold as
// some styles draw the active window's); 0 or less when it shows whole.
inline int captionOverflow(QMdiSubWindow &sub)
{
    QStyleOptionTitleBar option;
    option.initFrom(&sub);
    option.text = sub.windowTitle();
    option.icon = sub.windowIcon();
    option.titleBarFlags = sub.windowFlags();
    option.titleBarState = int(sub.windowState());
    option.subControls = QStyle::SC_All;
    option.rect = QRect(0, 0, sub.width(), sub.style()->pixelMetric(QStyle::PM_TitleBarHeight, &option, &sub));
    const QRect label = sub.style()->subControlRect(QStyle::CC_TitleBar, &option, QStyle::SC_TitleBarLabel, &sub);
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    return QFontMetrics(font).horizontalAdvance(sub.windowTitle()) - label.width();
}

inline bool saveScreenshot(QWidget *window, const QString &name)
{
    const QString folder = qEnvironmentVariable("KOVRA_SCREENSHOT_DIR");
    if (folder.isEmpty())
        return false;
    QDir().mkpath(folder);
    return window->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}
