// A static text: transparent, borderless and sized to its text, drawn in the face that comes
// nearest to the design font's size for it (TextFace). Its height is the em box of its font, as
// the design font's line is; Noto Sans CJK's taller line spacing would make every text half as
// tall again.
#pragma once

#include "textface.h"

#include <QLabel>

#include <optional>

class StaticText : public QLabel
{
    Q_OBJECT
public:
    // `design` is the text's place and size in its parent at the design font (logical pixels).
    StaticText(const QString &text, qreal points, const QRect &design, QWidget *parent);

    // Where the text grows when it is wider or narrower than the design: to the right of the
    // design's left edge, or evenly about its centre.
    void setGrowsFromCentre(bool centre) { m_fromCentre = centre; }

    // Keeps the words on either side of the text's blank middle clear of `area`, a cell that
    // stands in front of the blank (parent coordinates): the first word ends, and the last
    // begins, a small gap away from it, measured in the face the text is drawn in.
    void keepClearOf(const QRect &area);

    const TextFace &face() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Words {
        QString before, after;
    };
    Words words() const;
    qreal room() const;
    qreal baseline() const;
    void place();

    qreal m_points;
    QRect m_design;
    QRect m_clear;
    bool m_fromCentre = false;
    bool m_placed = false;
    mutable bool m_hasFace = false;
    mutable TextFace m_face;
    mutable std::optional<qreal> m_baseline;
};
