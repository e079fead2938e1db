#include "textface.h"
#include "textbox.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

const QChar degree(0x00B0);
constexpr qreal proportionalDigit = 13.0 / 19.0; // of an em, as the design font draws them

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

TextFace::TextFace(const QFont &font) : m_font(font), m_degreeFont(font), m_digitFont(font)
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
    face.m_digitFont = spacedFor(m_font, QChar(0xFF10), proportionalDigit);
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

const QFont &TextFace::fontFor(Run run) const
{
    switch (run) {
    case Run::Degree: return m_degreeFont;
    case Run::Digits: return m_digitFont;
    case Run::Plain: break;
    }
    return m_font;
}

// Calls f(run, font) for each stretch of `text` that one font draws, in order.
template<typename F> void TextFace::forEachRun(const QString &text, F &&f) const
{
    auto kind = [this](QChar c) {
        if (m_borrowsDegree && c == degree)
            return Run::Degree;
        if (m_proportionalDigits && isFullWidthDigit(c))
            return Run::Digits;
        return Run::Plain;
    };
    qsizetype start = 0;
    for (qsizetype i = 1; i <= text.size(); ++i) {
        if (i < text.size() && kind(text.at(i)) == kind(text.at(start)))
            continue;
        f(text.mid(start, i - start), fontFor(kind(text.at(start))));
        start = i;
    }
}

qreal TextFace::width(const QString &text) const
{
    qreal w = 0;
    forEachRun(text, [&](const QString &run, const QFont &font) { w += QFontMetricsF(font).horizontalAdvance(run); });
    return w;
}

QRectF TextFace::ink(const QString &text) const
{
    QRectF all;
    qreal x = 0;
    forEachRun(text, [&](const QString &run, const QFont &font) {
        const QFontMetricsF fm(font);
        all |= fm.tightBoundingRect(run).translated(x, 0);
        x += fm.horizontalAdvance(run);
    });
    return all;
}

void TextFace::draw(QPainter &p, const QPointF &origin, const QString &text) const
{
    qreal x = origin.x();
    forEachRun(text, [&](const QString &run, const QFont &font) {
        p.setFont(font);
        p.drawText(QPointF(x, origin.y()), run);
        x += QFontMetricsF(font).horizontalAdvance(run);
    });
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
    for (const QString &name : {ipa, QStringLiteral("DejaVu Sans")})
        if (installed(name))
            faces << TextFace(family(name, points));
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
