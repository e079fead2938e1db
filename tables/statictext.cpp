/*
 * Paints a label's text itself, in a face chosen on first use from the design size, the design
 * width and the room free on its line to the right. Nothing is laid out until the first show:
 * place() then sets the font and moves and sizes the label from the design rectangle. A text kept
 * clear of a cell is split at its first run of two or more blanks, and its two words are set on
 * either side of that cell. The baseline is measured once per size and dropped on every resize.
 */
#include "statictext.h"
#include "textbox.h"

#include <QPainter>
#include <QRegularExpression>
#include <QtMath>

#include <limits>

namespace {
// Between the unit row's words and the cell in front of its blank, logical pixels.
constexpr int clearGap = 3;
}

StaticText::StaticText(const QString &text, qreal points, const QRect &design, QWidget *parent)
    : QLabel(text, parent), m_points(points), m_design(design)
{
    setTextFormat(Qt::PlainText);
    setAttribute(Qt::WA_TranslucentBackground);
    // Only a first position; place() sets the real geometry when the label is first shown.
    move(design.topLeft());
}

const TextFace &StaticText::face() const
{
    // Chosen when first needed: measuring the faces of the hidden pages' texts would cost a
    // text shaping each before the first frame.
    if (!m_hasFace) {
        m_face = TextFace::nearest(text(), m_points, m_design.width(), room());
        m_hasFace = true;
    }
    return m_face;
}

qreal StaticText::room() const
{
    // A text that grows rightwards must not run into the next text or cell on its line.
    qreal room = std::numeric_limits<qreal>::infinity();
    // Room stays unlimited when the text grows about its centre, when it keeps clear of a cell, or
    // when it has no parent.
    if (m_fromCentre || !m_clear.isNull() || !parentWidget())
        return room;
    const auto siblings = parentWidget()->findChildren<QLabel *>(Qt::FindDirectChildrenOnly);
    for (const QLabel *other : siblings) {
        const auto *text = qobject_cast<const StaticText *>(other);
        // Sibling static texts are measured by their design rectangles, so the room does not
        // depend on whether a sibling has been placed yet.
        const QRect r = text ? text->m_design : other->geometry();
        // Only a sibling that starts further right and overlaps this line vertically limits the
        // room: design left 10 and a sibling at left 120 leave 110.
        if (other != this && r.left() > m_design.left() && r.top() < m_design.bottom() && r.bottom() > m_design.top())
            room = qMin(room, qreal(r.left() - m_design.left()));
    }
    return room;
}

StaticText::Words StaticText::words() const
{
    // Splits at the first run of two or more blanks, so "D  mm" gives "D" and "mm"; a single blank
    // does not split, and no match leaves `after` empty.
    static const QRegularExpression blank(QStringLiteral(" {2,}"));
    const QRegularExpressionMatch m = blank.match(text());
    if (!m.hasMatch())
        return {text(), QString()};
    return {text().left(m.capturedStart()), text().mid(m.capturedEnd())};
}

QSize StaticText::sizeHint() const
{
    const TextFace &f = face();
    const int height = qRound(TextBox::emPixels(f.font()));
    if (m_clear.isNull())
        return QSize(qCeil(f.width(text())), height);
    const Words w = words();
    // Before word, gap, cell, gap, after word: 20.3 rounds up to 21, then 21 + 3 + 40 + 3 + 10 =
    // 77 for a 40-wide cell and a 10-wide after word.
    return QSize(qCeil(f.width(w.before)) + clearGap + m_clear.width() + clearGap + qCeil(f.width(w.after)), height);
}

void StaticText::keepClearOf(const QRect &area)
{
    m_clear = area;
    // Once placed, the geometry must follow the new cell at once; before that, the first show
    // places it.
    if (m_placed)
        place();
}

void StaticText::place()
{
    m_placed = true;
    setFont(face().font());
    const QSize size = sizeHint();
    int x = m_design.x();
    if (!m_clear.isNull())
        x = m_clear.left() - clearGap - qCeil(face().width(words().before));
    else if (m_fromCentre)
        x = m_design.center().x() + 1 - size.width() / 2;
    setGeometry(x, m_design.y(), size.width(), size.height());
}

void StaticText::showEvent(QShowEvent *event)
{
    if (!m_placed)
        place();
    QLabel::showEvent(event);
}

qreal StaticText::baseline() const
{
    // Measured once: the text, its face and its box stay as they are once it is placed.
    if (!m_baseline) {
        const TextFace &f = face();
        const QRectF box = rect();
        auto within = [&](const QString &s) {
            return TextBox::baselineWithin(box, f.ink(s), TextBox::centredBaseline(box, f.font()));
        };
        if (m_clear.isNull()) {
            m_baseline = within(text());
        } else {
            const Words w = words();
            // Both words share one baseline, the higher of the two that each would take alone.
            m_baseline = qMin(within(w.before), within(w.after));
        }
    }
    return *m_baseline;
}

void StaticText::resizeEvent(QResizeEvent *event)
{
    // The baseline depends on the label's rectangle, so a new size has to measure it again.
    m_baseline.reset();
    QLabel::resizeEvent(event);
}

void StaticText::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setPen(palette().color(QPalette::WindowText));
    const TextFace &f = face();
    const qreal base = baseline();
    if (m_clear.isNull()) {
        f.draw(p, QPointF(0, base), text());
        return;
    }
    const Words w = words();
    f.draw(p, QPointF(0, base), w.before);
    // Label coordinates: one past the cell's inclusive right edge, plus the gap, less the label's
    // x. A cell at 100 of width 40 with the label at 76 gives 140 + 3 − 76 = 67, matching
    // sizeHint.
    const qreal after = m_clear.right() + 1 + clearGap - x();
    f.draw(p, QPointF(after, base), w.after);
}
