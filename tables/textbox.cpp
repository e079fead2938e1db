/*
 * Places text by the em box rather than by font metrics, and shrinks a font in quarter points
 * until a text's ink fits.
 */
#include "textbox.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QScreen>
#include <QtMath>

namespace TextBox {

namespace {
constexpr qreal emAscent = 0.88;
constexpr qreal emDescent = 0.12;
constexpr qreal smallestPoints = 1.0;
}

qreal emPixels(const QFont &font)
{
    // A pixel-sized font gives its pixel size. Points are converted at the primary screen's
    // logical DPI, or at 96 without a screen: 9 pt gives 12 px.
    if (font.pixelSize() > 0)
        return font.pixelSize();
    const QScreen *screen = QGuiApplication::primaryScreen();
    const qreal dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
    return font.pointSizeF() * dpi / 72.0;
}

qreal centredBaseline(const QRectF &box, const QFont &font)
{
    // Lowers the baseline 0.38 em below the box centre: 12 px and centre 10 give 14.56.
    return box.center().y() + (emAscent - emDescent) / 2 * emPixels(font);
}

QRectF ink(const QString &text, const QFont &font)
{
    return QFontMetricsF(font).tightBoundingRect(text);
}

QFont fitted(const QString &text, const QFont &font, const QSizeF &room, QRectF *inkAtFit)
{
    QRectF last;
    auto fits = [&](const QFont &f) {
        last = ink(text, f);
        return last.width() <= room.width() && last.height() <= room.height();
    };
    auto done = [&](const QFont &f) {
        if (inkAtFit)
            *inkAtFit = last;
        return f;
    };
    if (text.isEmpty() || font.pointSizeF() <= 0) {
        last = text.isEmpty() ? QRectF() : ink(text, font);
        return done(font);
    }
    if (fits(font))
        return done(font);
    // Start near the size that the width asks for, then step down until the ink fits.
    const QRectF full = last;
    qreal scale = 1.0;
    if (full.width() > 0)
        scale = qMin(scale, room.width() / full.width());
    if (full.height() > 0)
        scale = qMin(scale, room.height() / full.height());
    QFont f = font;
    // Starts one quarter above the floored estimate, because the loop steps down first. A 10 pt
    // font whose 200-wide ink must fit 150 gets scale 0.75, so the loop tries 7.5 first. The loop
    // stops at 1 pt even if the ink still does not fit.
    qreal points = qFloor(font.pointSizeF() * scale * 4) / 4.0 + 0.25;
    do {
        points = qMax(smallestPoints, points - 0.25);
        f.setPointSizeF(points);
    } while (!fits(f) && points > smallestPoints);
    return done(f);
}

qreal baselineWithin(const QRectF &box, const QRectF &ink, qreal preferred)
{
    qreal base = preferred;
    // The bottom is checked first and the top second, so a text taller than the box keeps its top
    // inside.
    if (base + ink.bottom() > box.bottom())
        base = box.bottom() - ink.bottom();
    if (base + ink.top() < box.top())
        base = box.top() - ink.top();
    return base;
}

} // namespace TextBox
