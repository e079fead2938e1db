#include "drawingbox.h"

#include <QPainter>
#include <QSvgRenderer>

namespace {
const QColor background(0xC0, 0xC0, 0xC0);
constexpr int border = 2; // a fixed, sunken 3D border
}

DrawingArea::DrawingArea(const QString &asset, QWidget *parent) : QWidget(parent), m_asset(asset)
{
    setObjectName(QStringLiteral("drawing"));
}

void DrawingArea::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), background);
    if (!m_renderer)
        m_renderer = new QSvgRenderer(m_asset, this);
    if (m_renderer->isValid())
        m_renderer->render(&p, QRectF(QPointF(0, 0), m_renderer->defaultSize()));
}

DrawingBox::DrawingBox(const QString &name, const QString &asset, const QRect &geometry, QWidget *page)
    : QFrame(page), m_area(new DrawingArea(asset, this))
{
    setObjectName(name);
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(border);
    setGeometry(geometry);
    m_area->setGeometry(contentsRect());
}
