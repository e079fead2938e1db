// Boxes and frame lines in whole device pixels. At a fractional screen scale a one-pixel line
// drawn in widget coordinates lands between device pixels and comes out uneven: thick on one
// side, missing on another, with a fringe of fill beside it. These helpers place a widget's box
// on whole device pixels and draw each edge as one line of the same width.
#pragma once

#include <QColor>
#include <QRect>
#include <QTransform>

class QPainter;

namespace DevicePixels {

// A widget area in device pixels, and the width of a one-pixel line at the painter's scale.
struct Box {
    QRect rect;     // device pixels
    int line = 1;   // device pixels
    qreal ratio = 1;
    // The area inside the frame line, in device pixels.
    QRect inner() const { return rect.adjusted(line, line, -line, -line); }
};

// The whole device pixels of `logical` (painter coordinates), each edge rounded to the nearest
// pixel boundary as Qt's own fills round.
Box box(const QPainter &p, const QRectF &logical);

// Switches the painter to device-pixel coordinates until the matching restore(); returns the
// transform back to the painter's own coordinates.
QTransform toDevice(QPainter &p);

// One edge line each side, `line` device pixels wide: the top and left edges in `topLeft`, the
// bottom and right edges in `bottomRight`. The painter must be in device coordinates.
void frame(QPainter &p, const QRect &rect, int line, const QColor &topLeft, const QColor &bottomRight);
inline void frame(QPainter &p, const QRect &rect, int line, const QColor &color)
{
    frame(p, rect, line, color, color);
}

} // namespace DevicePixels
