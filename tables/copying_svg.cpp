/*
 * Paints the page picture into an in-memory SVG whose size and viewBox both equal the picture
 * rectangle, so one SVG unit is one page pixel.
 */
#include "copying.h"

#include <QBuffer>
#include <QPainter>
#include <QSvgGenerator>

namespace copying {

QByteArray svg(const PageParts &page)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator generator;
    const QSize size = pictureRect(page).size();
    generator.setOutputDevice(&buffer);
    generator.setSize(size);
    generator.setViewBox(QRect(QPoint(), size));
    generator.setResolution(96);
    {
        // The painter is ended when this block closes, so the generator has written everything
        // before the buffer is read.
        QPainter p(&generator);
        paintPicture(page, p);
    }
    return buffer.data();
}

} // namespace copying
