#include "app/sync/SyncImages.h"

#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>

QColor fromWindowsColour(quint32 value)
{
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

QIcon StepImage(SyncStepImage image)
{
    // A line without an image keeps a blank one, so that lines keep their height when images come.
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    if (image == SyncStepImage::None)
        return QIcon(pixmap);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor green(0, 150, 40);
    if (image == SyncStepImage::Running) {
        p.setPen(Qt::NoPen);
        p.setBrush(green);
        p.drawPolygon(QPolygonF({QPointF(4, 2), QPointF(13, 8), QPointF(4, 14)}));
    } else {
        p.setPen(QPen(QColor(90, 90, 90), 1));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(1.5, 1.5, 13, 13));
        p.setPen(QPen(green, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({QPointF(4, 8), QPointF(7, 11), QPointF(12, 4)}));
    }
    return QIcon(pixmap);
}

void DrawArrowImage(QPainter &painter, const QRect &rect, const QString &key)
{
    const QStringList parts = key.split(QLatin1Char(':'));
    const QString action = parts.value(0);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect).adjusted(2, 0, -2, 0);
    const double midY = r.center().y();
    if (action == QLatin1String("NRM")) {
        painter.setPen(QPen(QColor(120, 120, 140), 1.5));
        painter.drawLine(QPointF(r.center().x() - 6, midY), QPointF(r.center().x() + 6, midY));
        painter.restore();
        return;
    }
    const bool towardsSQL = parts.value(1) == QLatin1String("L");
    // Changes on the SQL Server side are drawn red, on the store side green.
    const QColor colour = towardsSQL ? QColor(200, 30, 30) : QColor(0, 150, 40);

    const QString piece = parts.size() >= 4 ? parts.value(3) : QString();
    if (!piece.isEmpty()) {
        QPen frame(colour.lighter(140), 1.5);
        painter.setPen(frame);
        const double left = r.left() + 1, right = r.right() - 1;
        const double top = piece == QLatin1String("LTR") ? r.top() + 2 : r.top() - 1;
        const double bottom = piece == QLatin1String("LBR") ? r.bottom() - 2 : r.bottom() + 1;
        QPainterPath path;
        if (piece == QLatin1String("LTR")) {
            path.moveTo(left, bottom);
            path.lineTo(left, top + 4);
            path.quadTo(left, top, left + 4, top);
            path.lineTo(right - 4, top);
            path.quadTo(right, top, right, top + 4);
            path.lineTo(right, bottom);
        } else if (piece == QLatin1String("LBR")) {
            path.moveTo(left, top);
            path.lineTo(left, bottom - 4);
            path.quadTo(left, bottom, left + 4, bottom);
            path.lineTo(right - 4, bottom);
            path.quadTo(right, bottom, right, bottom - 4);
            path.lineTo(right, top);
        } else {
            path.moveTo(left, top);
            path.lineTo(left, bottom);
            path.moveTo(right, top);
            path.lineTo(right, bottom);
        }
        painter.drawPath(path);
    }

    // The arrow: a shaft across the middle, the head at the side that changes.
    const double x0 = r.left() + 8, x1 = r.right() - 8;
    const double head = towardsSQL ? x0 : x1;
    const double dir = towardsSQL ? 1 : -1;
    painter.setPen(QPen(colour, 2.5, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(x0 + (towardsSQL ? 6 : 0), midY), QPointF(x1 - (towardsSQL ? 0 : 6), midY));
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawPolygon(
        QPolygonF({QPointF(head, midY), QPointF(head + dir * 8, midY - 5), QPointF(head + dir * 8, midY + 5)}));

    // The sign of the action in a small disc in the middle.
    const QPointF c(r.center().x(), midY);
    painter.setBrush(Qt::white);
    painter.setPen(QPen(colour, 1.5));
    painter.drawEllipse(c, 6.5, 6.5);
    painter.setPen(QPen(colour, 2, Qt::SolidLine, Qt::RoundCap));
    if (action == QLatin1String("ADD")) {
        painter.drawLine(c + QPointF(-3.5, 0), c + QPointF(3.5, 0));
        painter.drawLine(c + QPointF(0, -3.5), c + QPointF(0, 3.5));
    } else if (action == QLatin1String("DEL")) {
        painter.drawLine(c + QPointF(-3, -3), c + QPointF(3, 3));
        painter.drawLine(c + QPointF(-3, 3), c + QPointF(3, -3));
    } else {
        QPainterPath wave;
        wave.moveTo(c + QPointF(-4, 1));
        wave.cubicTo(c + QPointF(-2, -3), c + QPointF(0, -1), c + QPointF(0, 0));
        wave.cubicTo(c + QPointF(0, 1), c + QPointF(2, 3), c + QPointF(4, -1));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(wave);
    }
    painter.restore();
}
