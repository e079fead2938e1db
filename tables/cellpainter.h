// How a value cell looks: a white box with one even black frame line and its text centred in a
// fixed dark colour. The white and the drawings around the cells do not follow the desktop's
// palette, so neither does the text on them. A text wider than the box is drawn at a smaller
// size until it fits inside the frame: never cut, never over the frame.
#pragma once

#include <QColor>
#include <QFont>
#include <QRect>

class QPainter;

namespace CellPainter {

// The colour of every text that stands on a drawing or in a cell.
inline const QColor ink{0, 0, 0};

// Paints a cell into `rect` (painter coordinates).
void paint(QPainter &p, const QRect &rect, const QString &text, const QFont &font);

} // namespace CellPainter
