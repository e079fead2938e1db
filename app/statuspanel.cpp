#include "statuspanel.h"
#include "devicepixels.h"
#include "textbox.h"

#include <QPainter>

StatusPanel::StatusPanel(QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
}

void StatusPanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const DevicePixels::Box box = DevicePixels::box(p, rect());
    p.save();
    DevicePixels::toDevice(p);
    DevicePixels::frame(p, box.rect, box.line, palette().color(QPalette::Dark), palette().color(QPalette::Light));
    p.restore();
    if (text().isEmpty())
        return;
    // Long hints run on to the panel's edge and are cut there, as the bar's panels always were.
    const QRectF room = QRectF(rect()).adjusted(4, 2, -2, -2);
    p.setClipRect(room);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(QPointF(room.left(), TextBox::centredBaseline(room, font())), text());
}
