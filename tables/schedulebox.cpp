/*
 * Draws the closed list box itself in three passes. Box, field, arrow strip edge and frame are
 * filled in device pixels; the arrow is filled antialiased in widget coordinates; the current
 * entry is set in a font fitted to the field. textRect is the one measure that splits the field
 * from the arrow strip, both for painting and for callers.
 */
#include "schedulebox.h"
#include "devicepixels.h"
#include "textbox.h"

#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int arrowWidth = 13; // logical pixels, the frame line included
constexpr int padding = 2;     // between the frame and the entry's first glyph
}

ScheduleBox::ScheduleBox(QWidget *parent) : QComboBox(parent)
{
    setEditable(false);
}

QRect ScheduleBox::textRect() const
{
    // A 68 by 21 pixel box (1020 by 315 twips) gives a field at x 1, y 1, 54 wide and 19 high,
    // leaving columns 55 to 67, which is 13 pixels, for the strip.
    return rect().adjusted(1, 1, -arrowWidth, -1);
}

void ScheduleBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QPalette &pal = palette();
    const bool focused = hasFocus();
    const DevicePixels::Box box = DevicePixels::box(p, rect());
    const DevicePixels::Box field = DevicePixels::box(p, textRect());

    // toDevice changes the painter's transform, so it is undone before the arrow and text, which
    // are drawn in widget coordinates.
    p.save();
    DevicePixels::toDevice(p);
    p.fillRect(box.rect, pal.color(QPalette::Button));
    p.fillRect(field.rect, pal.color(focused ? QPalette::Highlight : QPalette::Base));
    // The arrow strip's left edge, then the box's frame over all.
    p.fillRect(QRect(field.rect.right() + 1, box.rect.top(), box.line, box.rect.height()), pal.color(QPalette::Dark));
    DevicePixels::frame(p, box.rect, box.line, pal.color(QPalette::Dark));
    p.restore();

    // The arrow: a small triangle pointing down, centred in its strip.
    const QRectF strip(textRect().right() + 1, 0, width() - textRect().right() - 1, height());
    const QPointF c = strip.center() + QPointF(0.5, 0.5);
    QPainterPath arrow;
    arrow.moveTo(c.x() - 3.5, c.y() - 2);
    arrow.lineTo(c.x() + 3.5, c.y() - 2);
    arrow.lineTo(c.x(), c.y() + 2);
    arrow.closeSubpath();
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(arrow, pal.color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    p.setRenderHint(QPainter::Antialiasing, false);

    // With no entry, or no current index, only the box and arrow are drawn.
    const QString entry = currentText();
    if (entry.isEmpty())
        return;
    const QRectF room = QRectF(textRect()).adjusted(padding, 1, -1, -1);
    QRectF ink;
    const QFont f = TextBox::fitted(entry, font(), room.size(), &ink);
    const qreal base = TextBox::baselineWithin(room, ink, TextBox::centredBaseline(room, f));
    p.setFont(f);
    p.setPen(pal.color(focused ? QPalette::HighlightedText : QPalette::Text));
    // Subtracting the ink's left offset puts the first glyph's ink, not its origin, at the
    // padding.
    p.drawText(QPointF(room.left() - ink.left(), base), entry);
}
