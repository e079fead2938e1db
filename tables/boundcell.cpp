#include "boundcell.h"
#include "cellpainter.h"

#include <QPainter>

BoundCell::BoundCell(const QString &caption, QWidget *parent)
    : QLabel(caption, parent), m_caption(caption)
{
    // Stored text is shown literally: "<b>x</b>" stays eight characters, never bold.
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignCenter);
    // Neither Tab nor a click stands on a cell; the page's arrow keys do (cellmenu.h).
    setFocusPolicy(Qt::NoFocus);
    setTextInteractionFlags(Qt::NoTextInteraction);
    setAutoFillBackground(false);
    // The cell paints every pixel of its box, so a new value never repaints the drawing beneath.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setWordWrap(false);
}

void BoundCell::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    CellPainter::paint(p, rect(), text(), font());
    if (hasFocus()) {
        // Where a keyboard user stands: the frame drawn over, two pixels wide, in the
        // desktop's highlight.
        p.setPen(QPen(palette().color(QPalette::Active, QPalette::Highlight), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
}
