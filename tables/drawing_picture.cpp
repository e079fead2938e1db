#include "drawing.h"

#include <QPainter>
#include <QPicture>

struct Drawing::Data {
    QPicture picture;
};

Drawing::Drawing(const QString &asset) : d(std::make_unique<Data>())
{
    // Recorded by svg2picture at its natural size, viewBox already mapped. QPicture refuses a
    // stream newer than its own Qt; the tool and the program are built with the same Qt (6.4.2),
    // and a page without its drawing would look fine while hiding the dimension lines.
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
