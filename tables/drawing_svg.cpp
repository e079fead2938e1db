/*
 * Draws a page drawing through QSvgRenderer at the SVG's default size; an asset that fails to load
 * paints nothing.
 */
#include "drawing.h"

#include <QPainter>
#include <QSvgRenderer>

struct Drawing::Data {
    QSvgRenderer renderer;
};

Drawing::Drawing(const QString &asset) : d(std::make_unique<Data>())
{
    d->renderer.load(asset);
}

Drawing::~Drawing() = default;

void Drawing::paint(QPainter &p) const
{
    if (d->renderer.isValid())
        d->renderer.render(&p, QRectF(QPointF(0, 0), d->renderer.defaultSize()));
}
