#include "textface.h"
#include "systemfaces.h"
#include "textbox.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

const QChar degree(0x00B0);

bool isFullWidthDigit(QChar c)
{
    return c.unicode() >= 0xFF10 && c.unicode() <= 0xFF19;
}

bool installed(const QString &family)
{
    static const QStringList families = QFontDatabase::families();
    return families.contains(family, Qt::CaseInsensitive);
}

QFont family(const QString &name, qreal points)
{
    QFont f(name);
    f.setStyleHint(QFont::SansSerif);
    f.setPointSizeF(points);
    return f;
}

} // namespace

TextFace::TextFace(const QFont &font) : m_font(font), m_degreeFont(font)
{
}

TextFace TextFace::withDegreeFrom(const QFont &font) const
{
    TextFace face = *this;
    face.m_degreeFont = font;
    face.m_borrowsDegree = true;
    return face;
}

TextFace TextFace::withProportionalDigits() const
{
    TextFace face = *this;
    face.m_proportionalDigits = true;
    return face;
}

QFont TextFace::spacedFor(const QFont &font, QChar c, qreal ems)
{
    QFont spaced = font;
    const qreal advance = QFontMetricsF(font).horizontalAdvance(c);
    spaced.setLetterSpacing(QFont::AbsoluteSpacing, ems * TextBox::emPixels(font) - advance);
    return spaced;
}

QString TextFace::name() const
{
    QString n = m_font.family();
    if (m_proportionalDigits)
        n += QStringLiteral(", proportional digits");
    if (m_borrowsDegree && m_degreeFont.family() == m_font.family())
        n += QStringLiteral(", wide °");
    else if (m_borrowsDegree)
        n += QStringLiteral(" + ") + m_degreeFont.family() + QStringLiteral(" °");
    return n;
}

QList<TextFace::Piece> TextFace::pieces(const QString &text) const
{
    return layout(text).first;
}

std::pair<QList<TextFace::Piece>, qreal> TextFace::layout(const QString &text) const
{
    // Between a digit or degree sign and the ink before it: a pixel at the titles' size.
    const qreal gap = TextBox::emPixels(m_font) / 19.0;
    QList<Piece> out;
    qreal pen = 0;
    std::optional<qreal> inkEnd; // right edge of the ink so far
    bool afterPlaced = false;     // the previous piece stood by its ink
    bool afterCell = false;       // ... and was a proportional digit
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text.at(i);
        const bool isDegree = c == degree;
        const bool isDigit = isFullWidthDigit(c) || c.isDigit();
        qsizetype end = i + 1;
        if (!isDegree && !isDigit)
            while (end < text.size() && text.at(end) != degree && !text.at(end).isDigit() && !isFullWidthDigit(text.at(end)))
                ++end;
        Piece piece{text.mid(i, end - i), isDegree && m_borrowsDegree ? m_degreeFont : m_font, pen, {}};
        const QFontMetricsF fm(piece.font);
        const QRectF ink = fm.tightBoundingRect(piece.text);
        const qreal advance = fm.horizontalAdvance(piece.text);
        if (isDigit && isFullWidthDigit(c) && m_proportionalDigits) {
            // The design font's 13/19 em, or the ink and a gap where that is wider.
            const qreal cell = TextBox::emPixels(m_font) * 13.0 / 19.0;
            qreal left = pen + (cell - ink.width()) / 2;
            if (inkEnd)
                left = qMax(left, *inkEnd + gap);
            piece.x = left - ink.left();
            pen = qMax(pen + cell, left + ink.width() + gap);
        } else if (isDegree && afterCell && inkEnd) {
            // Right after the digit it qualifies, whatever the bearings of the two fonts.
            piece.x = *inkEnd + gap - ink.left();
            pen = piece.x + advance;
        } else {
            if ((isDigit || isDegree || afterPlaced) && inkEnd && !ink.isEmpty())
                piece.x += qMax(0.0, *inkEnd + gap - (pen + ink.left()));
            pen = piece.x + advance;
        }
        piece.ink = ink.translated(piece.x, 0);
        if (!ink.isEmpty())
            inkEnd = inkEnd ? qMax(*inkEnd, piece.ink.right()) : piece.ink.right();
        afterPlaced = isDegree || isDigit;
        afterCell = isFullWidthDigit(c) && m_proportionalDigits;
        out << piece;
        i = end;
    }
    return {out, pen};
}

qreal TextFace::width(const QString &text) const
{
    return layout(text).second;
}

QRectF TextFace::ink(const QString &text) const
{
    QRectF all;
    for (const Piece &piece : pieces(text))
        all |= piece.ink;
    return all;
}

void TextFace::draw(QPainter &p, const QPointF &origin, const QString &text) const
{
    for (const Piece &piece : pieces(text)) {
        p.setFont(piece.font);
        p.drawText(origin + QPointF(piece.x, 0), piece.text);
    }
}
TextFace TextFace::nearest(const QString &text, qreal points, qreal designWidth, qreal room)
{
    for (const char *design : {"ＭＳ Ｐゴシック", "MS PGothic"}) {
        const QString name = QString::fromUtf8(design);
        if (installed(name))
            return TextFace(family(name, points));
    }
    // In order of likeness to the design font: IPA P Gothic for kana, kanji and Latin, with
    // IPA Gothic's full-width degree sign; Noto Sans CJK JP, spaced as the design font spaces
    // full-width digits and the degree sign; IPA Gothic, whose Latin is half an em; DejaVu
    // Sans, the widest Latin.
    const QString ipaP = QStringLiteral("IPAPGothic");
    const QString ipa = QStringLiteral("IPAGothic");
    const QString noto = QStringLiteral("Noto Sans CJK JP");
    const bool hasDegree = text.contains(degree);
    const bool hasDigits = std::any_of(text.cbegin(), text.cend(), isFullWidthDigit);
    QList<TextFace> faces;
    if (installed(ipaP)) {
        faces << TextFace(family(ipaP, points));
        if (installed(ipa) && hasDegree)
            faces << TextFace(family(ipaP, points)).withDegreeFrom(family(ipa, points));
    }
    if (installed(noto)) {
        const QFont n = family(noto, points);
        TextFace spaced(n);
        if (hasDigits)
            spaced = spaced.withProportionalDigits();
        if (hasDegree)
            spaced = spaced.withDegreeFrom(spacedFor(n, degree, 1.0));
        if (hasDigits || hasDegree)
            faces << spaced;
        faces << TextFace(n);
    }
    if (installed(ipa))
        faces << TextFace(family(ipa, points));
    // None of those: the system's Japanese faces (fontconfig's VL Gothic, Takao, IPAex, ...;
    // Windows' own Gothics), each with digits and the degree sign spaced as in Noto Sans CJK JP,
    // then as it stands.
    if (faces.isEmpty()) {
        for (const QString &name : systemJapaneseFamilies()) {
            const QFont j = family(name, points);
            TextFace spaced(j);
            if (hasDigits)
                spaced = spaced.withProportionalDigits();
            if (hasDegree)
                spaced = spaced.withDegreeFrom(spacedFor(j, degree, 1.0));
            if (hasDigits || hasDegree)
                faces << spaced;
            faces << TextFace(j);
        }
    }
    if (installed(QStringLiteral("DejaVu Sans")))
        faces << TextFace(family(QStringLiteral("DejaVu Sans"), points));
    if (faces.isEmpty())
        return TextFace(family(QString(), points));

    const TextFace *nearest = nullptr;
    const TextFace *leastOver = nullptr;
    qreal nearestMiss = 0, least = 0;
    for (const TextFace &face : faces) {
        // The label is whole pixels wide: its text's width rounded up.
        const qreal miss = qAbs(std::ceil(face.width(text)) - designWidth);
        const qreal over = std::isinf(room) ? -1 : face.ink(text).right() - room; // nothing beside it
        if (over <= 0 && miss <= designWidth / 10)
            return face;
        if (over <= 0 && (!nearest || miss < nearestMiss)) {
            nearest = &face;
            nearestMiss = miss;
        }
        if (!leastOver || over < least) {
            leastOver = &face;
            least = over;
        }
    }
    return nearest ? *nearest : *leastOver;
}
