// The page drawings as recorded pictures, for builds without QtSvg, against the SVGs themselves:
// pixel for pixel at 1x, 1.5x and 2x screen scale, over the drawing area's grey.
#include "drawing.h"

#include <QPainter>
#include <QSvgRenderer>
#include <QTest>

namespace {

const QColor background(0xC0, 0xC0, 0xC0);

QImage canvas(QSize size, qreal scale)
{
    QImage image(size * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(background);
    return image;
}

struct Difference {
    int maxChannel = 0;
    qsizetype touched = 0;   // pixels off at all
    qsizetype differing = 0; // pixels off by more than the antialiasing allowance
    qsizetype inked = 0;     // pixels of the reference that are not background
};

Difference compare(const QImage &a, const QImage &b, int allowance)
{
    Difference d;
    for (int y = 0; y < a.height(); ++y) {
        const auto *pa = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const auto *pb = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            const int diff = qMax(qMax(qAbs(qRed(pa[x]) - qRed(pb[x])), qAbs(qGreen(pa[x]) - qGreen(pb[x]))),
                                  qMax(qAbs(qBlue(pa[x]) - qBlue(pb[x])), qAbs(qAlpha(pa[x]) - qAlpha(pb[x]))));
            d.maxChannel = qMax(d.maxChannel, diff);
            if (diff > 0)
                ++d.touched;
            if (diff > allowance)
                ++d.differing;
            if (pa[x] != background.rgba())
                ++d.inked;
        }
    }
    return d;
}

} // namespace

class TestDrawings : public QObject
{
    Q_OBJECT
private slots:
    void sameAsSvg_data();
    void sameAsSvg();
};

void TestDrawings::sameAsSvg_data()
{
    QTest::addColumn<QString>("asset");
    QTest::addColumn<qreal>("scale");
    for (const char *name : {"pipe", "reducers", "elbows", "tees"}) {
        for (qreal scale : {1.0, 1.5, 2.0})
            QTest::addRow("%s@%gx", name, scale) << QStringLiteral("assets/%1.svg").arg(QLatin1String(name)) << scale;
    }
}

void TestDrawings::sameAsSvg()
{
    QFETCH(QString, asset);
    QFETCH(qreal, scale);
    QSvgRenderer svg(QStringLiteral(PIPE_SOURCE_DIR "/") + asset);
    QVERIFY(svg.isValid());
    const QSize size = svg.defaultSize();

    QImage expected = canvas(size, scale);
    {
        QPainter p(&expected);
        svg.render(&p, QRectF(QPointF(0, 0), size));
    }
    QImage actual = canvas(size, scale);
    {
        QPainter p(&actual);
        Drawing(QStringLiteral(":/") + asset).paint(p);
    }

    // A channel off by up to 8 of 255 is antialiasing that rounds another way; more is a line
    // moved, thickened or lost.
    const Difference d = compare(expected, actual, 8);
    const qsizetype pixels = qsizetype(expected.width()) * expected.height();
    qInfo("%s at %gx: max channel difference %d; of %lld pixels %lld differ, %lld by more than 8",
          qPrintable(asset), scale, d.maxChannel, qlonglong(pixels), qlonglong(d.touched),
          qlonglong(d.differing));
    QVERIFY2(d.inked > pixels / 50, "the reference drawing is nearly empty");
    QVERIFY2(d.differing <= pixels / 1000, "more than 0.1% of the pixels differ");

    // The same comparison sees a drawing one pixel out of place.
    QImage shifted = canvas(size, scale);
    {
        QPainter p(&shifted);
        p.translate(1, 0);
        Drawing(QStringLiteral(":/") + asset).paint(p);
    }
    QVERIFY(compare(expected, shifted, 8).differing > pixels / 1000);
}

QTEST_MAIN(TestDrawings)
#include "tst_drawings.moc"
