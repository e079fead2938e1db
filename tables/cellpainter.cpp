#include "cellpainter.h"
#include "devicepixels.h"
#include "textbox.h"

#include <QPainter>

namespace CellPainter {

namespace {

// The room for ink inside the frame: one device pixel kept clear of the line, one more for the
// antialiased edge of a glyph.
constexpr int clearance = 2;

QRectF room(const QPainter &p, const QRect &rect)
{
    const DevicePixels::Box box = DevicePixels::box(p, rect);
    const QRect inside = box.inner().adjusted(clearance, clearance, -clearance, -clearance);
    return p.deviceTransform().inverted().mapRect(QRectF(inside));
}

} // namespace

void paint(QPainter &p, const QRect &rect, const QString &text, const QFont &font)
{
    const DevicePixels::Box box = DevicePixels::box(p, rect);
    p.save();
    DevicePixels::toDevice(p);
    p.fillRect(box.rect, Qt::white);
    DevicePixels::frame(p, box.rect, box.line, ink);
    p.restore();
    if (text.isEmpty())
        return;

    const QRectF inside = room(p, rect);
    QRectF glyphs;
    const QFont f = TextBox::fitted(text, font, inside.size(), &glyphs);
    // The ink is centred across; the em box down, moved inside where a glyph reaches out of it.
    const qreal x = inside.center().x() - glyphs.center().x();
    const qreal base = TextBox::baselineWithin(inside, glyphs, TextBox::centredBaseline(inside, f));
    p.save();
    p.setFont(f);
    p.setPen(ink);
    p.drawText(QPointF(x, base), text);
    p.restore();
}

} // namespace CellPainter
