#include "devicepixels.h"

#include <QPainter>
#include <QtMath>

namespace DevicePixels {

Box box(const QPainter &p, const QRectF &logical)
{
    const QTransform t = p.deviceTransform();
    const QPointF a = t.map(logical.topLeft());
    const QPointF b = t.map(logical.bottomRight());
    // Half-way rounds up, as the raster engine does for aliased fills; the epsilon keeps an
    // edge that maps to n + 0.4999999 through floating error on the same side as n + 0.5.
    auto edge = [](qreal v) { return qFloor(v + 0.5 + 1e-6); };
    Box result;
    result.ratio = qAbs(t.m11());
    result.rect = QRect(QPoint(edge(qMin(a.x(), b.x())), edge(qMin(a.y(), b.y()))),
                        QPoint(edge(qMax(a.x(), b.x())) - 1, edge(qMax(a.y(), b.y())) - 1));
    result.line = qMax(1, qRound(result.ratio));
    return result;
}

QTransform toDevice(QPainter &p)
{
    const QTransform world = p.worldTransform();
    const QTransform device = p.deviceTransform();
    // deviceTransform = world * rest; a world transform of rest⁻¹ leaves device pixels.
    p.setWorldTransform(device.inverted() * world);
    return device;
}

void frame(QPainter &p, const QRect &r, int line, const QColor &topLeft, const QColor &bottomRight)
{
    if (r.width() <= 0 || r.height() <= 0)
        return;
    const int w = qMin(line, qMin(r.width(), r.height()));
    p.fillRect(QRect(r.left(), r.top(), r.width(), w), topLeft);
    p.fillRect(QRect(r.left(), r.top(), w, r.height()), topLeft);
    p.fillRect(QRect(r.left(), r.bottom() - w + 1, r.width(), w), bottomRight);
    p.fillRect(QRect(r.right() - w + 1, r.top(), w, r.height()), bottomRight);
}

} // namespace DevicePixels
