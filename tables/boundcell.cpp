#include "boundcell.h"
#include "cellpainter.h"
#include "tablenavigator.h"

#include <QPainter>

BoundCell::BoundCell(const QString &caption, QWidget *parent)
    : QLabel(caption, parent), m_caption(caption)
{
    // Stored text is shown literally: "<b>x</b>" stays eight characters, never bold.
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignCenter);
    setFocusPolicy(Qt::NoFocus);
    setTextInteractionFlags(Qt::NoTextInteraction);
    setAutoFillBackground(false);
    setWordWrap(false);
}

void BoundCell::BindColumn(const QString &column)
{
    m_column = column;
    if (m_navigator)
        m_navigator->remapCell(this);
}

void BoundCell::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    CellPainter::paint(p, rect(), text(), font());
}
