#include "app/widgets/ExplorerBarStyle.h"

#include <QPalette>
#include <QWidget>

ExplorerBarColours ExplorerBarColoursFor(bool special)
{
    if (special)
        return {QColor(200, 225, 255), QColor(148, 197, 255), QColor(255, 255, 255), QColor(0, 33, 87),
                QColor(127, 127, 127), QColor(0, 49, 82),     QColor(65, 179, 255)};
    return {QColor(207, 207, 207), QColor(159, 159, 159), QColor(223, 223, 223), QColor(255, 255, 255),
            QColor(200, 225, 255), QColor(0, 25, 42),     QColor(55, 152, 217)};
}

void InitEBARStyle(QWidget *cebCtrl)
{
    QPalette palette = cebCtrl->palette();
    palette.setColor(QPalette::Window, QColor(100, 137, 162));
    // A scrolling control paints its area from Base.
    palette.setColor(QPalette::Base, QColor(100, 137, 162));
    palette.setColor(QPalette::Dark, QColor(50, 69, 81));
    cebCtrl->setPalette(palette);
    cebCtrl->setAutoFillBackground(true);
}

void ApplyEBARStyle(QWidget *cebBar, bool special)
{
    const ExplorerBarColours c = ExplorerBarColoursFor(special);
    QPalette palette = cebBar->palette();
    palette.setColor(QPalette::Button, c.titleStart);
    palette.setColor(QPalette::Light, c.titleEnd);
    palette.setColor(QPalette::Window, c.body);
    palette.setColor(QPalette::Base, c.body);
    palette.setColor(QPalette::ButtonText, c.titleText);
    palette.setColor(QPalette::BrightText, c.titleTextHot);
    palette.setColor(QPalette::Text, c.itemText);
    palette.setColor(QPalette::WindowText, c.itemText);
    palette.setColor(QPalette::Link, c.itemTextHot);
    cebBar->setPalette(palette);
    cebBar->setAutoFillBackground(true);
}

void ApplyEBARTitleStyle(QWidget *title, bool special)
{
    const ExplorerBarColours c = ExplorerBarColoursFor(special);
    title->setStyleSheet(QStringLiteral("background: qlineargradient(x1: 0, y1: 0, x2: 1, y2: 0, stop: 0 %1, "
                                        "stop: 1 %2); color: %3; font-weight: bold; padding: 3px; border: none;")
                             .arg(c.titleStart.name(), c.titleEnd.name(), c.titleText.name()));
}
