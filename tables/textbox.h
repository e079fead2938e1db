// Where text stands in a box: the vertical place of a font's em box, the ink a text covers, and
// the size a font steps down to so that a text fits a box. Japanese fonts differ wildly in their
// line spacing (IPA fonts one em, Noto Sans CJK nearly one and a half), so boxes are laid out by
// the em box, which every Japanese face shares, not by the font's ascent and descent.
#pragma once

#include <QFont>
#include <QRectF>

namespace TextBox {

// The font's nominal size in logical pixels.
qreal emPixels(const QFont &font);

// The baseline that centres the em box (0.88 em above the baseline, 0.12 em below) in `box`.
qreal centredBaseline(const QRectF &box, const QFont &font);

// The ink of `text` drawn at the origin: the union of its glyphs' outlines.
QRectF ink(const QString &text, const QFont &font);

// `font`, or `font` stepped down by quarter points until the ink of `text` fits `room`; the ink
// at the font returned goes to `inkAtFit` when given (measuring it is most of the work).
QFont fitted(const QString &text, const QFont &font, const QSizeF &room, QRectF *inkAtFit = nullptr);

// A baseline near `preferred` that keeps `ink` (relative to the baseline) within `box`
// vertically, where it can.
qreal baselineWithin(const QRectF &box, const QRectF &ink, qreal preferred);

} // namespace TextBox
