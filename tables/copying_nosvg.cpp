#include "copying.h"

namespace copying {

// Without an SVG writer the picture goes as a bitmap alone: an SVG put together by hand from the
// drawing and the values would lack the titles, labels and frames that the bitmap shows, and a
// program that prefers the SVG flavour would paste that poorer picture.
QByteArray svg(const PageParts &)
{
    return {};
}

} // namespace copying
