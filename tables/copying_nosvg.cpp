#include "copying.h"

namespace copying {

// Without an SVG writer the picture goes as a bitmap alone. An SVG put together by hand from
// the drawing and the values would lose the titles, labels and frames that the bitmap shows,
// and the office programs that read an SVG from the clipboard take it before the bitmap.
QByteArray svg(const PageParts &)
{
    return {};
}

} // namespace copying
