#pragma once

#include "core/sync/SyncStepSink.h"

#include <QColor>
#include <QIcon>
#include <QPainter>
#include <QRect>
#include <QString>

// Windows colour values (0x00BBGGRR) as Qt colours.
QColor fromWindowsColour(quint32 value);

// The step list's images: a green triangle for the running step, a box with a green tick for a
// completed one.
QIcon StepImage(SyncStepImage image);

// Draws the arrow-strip image of a key ("NRM", "ADD:R", "CNG:L:R:LTR", ...) into rect: the action
// as an arrow pointing at the side that changes, with a sign for add, change or delete; the
// colour part (":R" red, ":G" green) and the block piece (":LTR" first, ":LR" inner, ":LBR" last
// row) as a frame that joins the rows of a block.
void DrawArrowImage(QPainter &painter, const QRect &rect, const QString &key);
