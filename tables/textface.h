// The face a static text is drawn in. The pages were designed in "ＭＳ Ｐゴシック", which Debian
// does not have; its stand-ins differ from it and from each other in how wide they draw digits,
// full-width digits and the degree sign. Each static text takes, of the faces installed, one
// that draws it near the size the design font gave it without running into the text beside it.
#pragma once

#include <QFont>
#include <QList>
#include <QRectF>

#include <limits>
#include <utility>

class QPainter;

class TextFace
{
public:
    TextFace() = default;
    explicit TextFace(const QFont &font);

    // The degree sign drawn from `font`: the design font gives it a whole em, IPA P Gothic and
    // Noto Sans CJK JP a narrow one.
    TextFace withDegreeFrom(const QFont &font) const;
    // Full-width digits as narrow as their ink, as the design font's proportional ones are,
    // where a face draws them a whole em wide: the fonts' own proportional forms are beyond what
    // Qt can ask for.
    TextFace withProportionalDigits() const;
    // `font` spaced so that `c` takes `ems` of an em.
    static QFont spacedFor(const QFont &font, QChar c, qreal ems);

    const QFont &font() const { return m_font; }
    // "IPAPGothic", "IPAPGothic + IPAGothic °", "Noto Sans CJK JP, proportional digits, wide °".
    QString name() const;

    // One stretch of a text that is drawn in one go: its characters, its font and where its
    // baseline begins (x, the text's own baseline at y = 0), with the ink it covers there.
    struct Piece {
        QString text;
        QFont font;
        qreal x;
        QRectF ink;
    };
    // How `text` is drawn. Digits and the degree sign stand by their measured ink: never closer
    // to the ink before them than a small gap, whatever the fonts' bearings, so that no glyph
    // runs into its neighbour in any face.
    QList<Piece> pieces(const QString &text) const;

    qreal width(const QString &text) const;
    // The ink of `text` drawn at the origin (baseline at y = 0).
    QRectF ink(const QString &text) const;
    void draw(QPainter &p, const QPointF &origin, const QString &text) const;

    // The face for `text` at `points`, where the design font drew it `designWidth` pixels wide
    // and the text beside it begins `room` pixels from its left edge: the design font itself
    // wherever it is installed; else the first installed face, in order of likeness to it, that
    // comes within a tenth of the design width and keeps clear of the next text; else the
    // nearest in width of those that keep clear. Where none of the faces it knows is installed,
    // the Japanese faces that the system offers stand in for them.
    static TextFace nearest(const QString &text, qreal points, qreal designWidth,
                            qreal room = std::numeric_limits<qreal>::infinity());

private:
    std::pair<QList<Piece>, qreal> layout(const QString &text) const;

    QFont m_font;
    QFont m_degreeFont;
    bool m_borrowsDegree = false;
    bool m_proportionalDigits = false;
};
