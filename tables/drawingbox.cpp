/*
 * Builds a sunken, fixed-width frame and a drawing area that fills its contents rectangle. On
 * every paint the area fills itself grey and then draws its Drawing over that, creating the
 * Drawing on the first paint.
 */
#include "drawingbox.h"
#include "drawing.h"

#include <QPainter>

namespace {
const QColor background(0xC0, 0xC0, 0xC0);
constexpr int border = 2; // a fixed, sunken 3D border
}

DrawingArea::DrawingArea(const QString &asset, QWidget *parent) : QWidget(parent), m_asset(asset)
{
    setObjectName(QStringLiteral("drawing"));
}

DrawingArea::~DrawingArea() = default;

void DrawingArea::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), background);
    if (!m_drawing)
        m_drawing = std::make_unique<Drawing>(m_asset);
    m_drawing->paint(p);
}

DrawingBox::DrawingBox(const QString &name, const QString &asset, const QRect &geometry, QWidget *page)
    : QFrame(page), m_area(new DrawingArea(asset, this))
{
    setObjectName(name);
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(border);
    setGeometry(geometry);
    // The area takes the contents rectangle inside the border, so a control placed in the area
    // uses drawing coordinates.
    m_area->setGeometry(contentsRect());
}
