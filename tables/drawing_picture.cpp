#include "drawing.h"

#include <QPainter>
#include <QPicture>

struct Drawing::Data {
    QPicture picture;
};

Drawing::Drawing(const QString &asset) : d(std::make_unique<Data>())
{
    // Recorded by svg2picture at the drawing's natural size, its viewBox already mapped, with the
    // same Qt version as this program's (6.4.2): QPicture refuses a stream newer than its own.
    // Stop rather than show the values standing on an empty grey box.
    QString picture = asset;
    if (picture.endsWith(QLatin1String(".svg")))
        picture.replace(picture.size() - 4, 4, QStringLiteral(".pic"));
    if (!d->picture.load(picture))
        qFatal("The drawing %s cannot be read: was it recorded by another Qt version than %s?",
               qPrintable(picture), qVersion());
}

Drawing::~Drawing() = default;

void Drawing::paint(QPainter &p) const
{
    p.drawPicture(0, 0, d->picture);
}
