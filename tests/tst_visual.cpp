// How the window looks, read off its pixels: cells, selectors, unit rows, tabs, menus and texts
// at the screen scale and with the fonts that CTest gives each run (QT_SCALE_FACTOR, and a
// fontconfig file that leaves one Japanese family or both), under a light and a dark palette.
#include "boundcell.h"
#include "drawingbox.h"
#include "fixtures.h"
#include "form1.h"
#include "pagetable.h"
#include "form2.h"
#include "pipepage.h"
#include "schedulebox.h"
#include "statictext.h"
#include "tabcontrol.h"
#include "tablenavigator.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFontDatabase>
#include <QLabel>
#include <QMenu>
#include <QGlyphRun>
#include <QPainter>
#include <QTextLayout>
#include <QTabBar>
#include <QTest>

#include <cmath>
#include <memory>

using namespace fixtures;

namespace {

// The Japanese families this run has: "ipa", "noto", "both", or the one family of a run without
// either ("vlgothic", "takao", "ipaex").
QString fontSet()
{
    const QStringList families = QFontDatabase::families();
    const bool ipa = families.contains(QStringLiteral("IPAPGothic"));
    const bool noto = families.contains(QStringLiteral("Noto Sans CJK JP"));
    if (ipa || noto)
        return ipa && noto ? QStringLiteral("both") : ipa ? QStringLiteral("ipa") : QStringLiteral("noto");
    const struct { const char *family, *set; } others[] = {
        {"VL Gothic", "vlgothic"}, {"TakaoGothic", "takao"}, {"IPAexGothic", "ipaex"}};
    for (const auto &o : others)
        if (families.contains(QLatin1String(o.family)))
            return QLatin1String(o.set);
    return QStringLiteral("none");
}

// Pixels of `img` that a glyph covers at least half.
QList<QPoint> strongInk(const QImage &img)
{
    QList<QPoint> points;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(img.pixel(x, y)) >= 128)
                points << QPoint(x, y);
    return points;
}

QImage transparentImage(const QSize &logical, qreal ratio)
{
    QImage img((QSizeF(logical) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(ratio);
    img.fill(Qt::transparent);
    return img;
}

// WCAG relative luminance and contrast ratio.
qreal luminance(QRgb c)
{
    auto channel = [](int v) {
        const qreal s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}

qreal contrast(QRgb a, QRgb b)
{
    const qreal la = luminance(a), lb = luminance(b);
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

// The strongest contrast any pixel of `area` has with `background`: the core of the glyphs.
qreal textContrast(const QImage &img, const QRect &area, QRgb background)
{
    qreal best = 1;
    const QRect r = area & img.rect();
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            best = qMax(best, contrast(img.pixel(x, y), background));
    return best;
}

// qt6ct's "darker" colour scheme.
QPalette darkPalette()
{
    QPalette p;
    const struct { QPalette::ColorRole role; QRgb rgb; } colours[] = {
        {QPalette::WindowText, 0xffffff}, {QPalette::Button, 0x424245}, {QPalette::Light, 0x979797},
        {QPalette::Midlight, 0x5e5c5b}, {QPalette::Dark, 0x302f2e}, {QPalette::Mid, 0x4a4947},
        {QPalette::Text, 0xffffff}, {QPalette::BrightText, 0xffffff}, {QPalette::ButtonText, 0xffffff},
        {QPalette::Base, 0x3d3d3d}, {QPalette::Window, 0x222020}, {QPalette::Shadow, 0xe7e4e0},
        {QPalette::Highlight, 0x12608a}, {QPalette::HighlightedText, 0xf9f9f9}, {QPalette::Link, 0x0986d3},
        {QPalette::LinkVisited, 0xa70b06}, {QPalette::AlternateBase, 0x5c5b5a},
    };
    for (const auto &c : colours)
        p.setColor(c.role, QColor::fromRgb(c.rgb));
    return p;
}

QRect deviceRect(const QRect &logical, qreal ratio)
{
    const QRectF r(QPointF(logical.topLeft()) * ratio, QSizeF(logical.size()) * ratio);
    return r.toAlignedRect();
}

// The widget's rectangle in the coordinates of `origin`.
QRect rectIn(const QWidget *w, const QWidget *origin)
{
    return QRect(w->mapTo(origin, QPoint(0, 0)), w->size());
}

bool isBlack(QRgb p) { return (p & 0xffffff) == 0; }
bool isWhite(QRgb p) { return (p & 0xffffff) == 0xffffff; }

// Checks one value cell in `img` (device pixels) whose logical rectangle in the image is
// `logical`: four frame edges of one even width, a white ring inside them that no glyph
// touches, no white fringe outside, and some ink inside when `text` is not empty. Returns what
// is wrong, or nothing.
QString checkCell(const QImage &img, const QRect &logical, const QString &text)
{
    const qreal d = img.devicePixelRatio();
    const QRectF e(QPointF(logical.topLeft()) * d, QSizeF(logical.size()) * d);
    const int x0 = int(std::ceil(e.left())) + 3, x1 = int(std::floor(e.right())) - 4;
    const int y0 = int(std::ceil(e.top())) + 3, y1 = int(std::floor(e.bottom())) - 4;
    auto blackRow = [&](int y) {
        for (int x = x0; x <= x1; ++x)
            if (!isBlack(img.pixel(x, y)))
                return false;
        return true;
    };
    auto blackColumn = [&](int x) {
        for (int y = y0; y <= y1; ++y)
            if (!isBlack(img.pixel(x, y)))
                return false;
        return true;
    };
    // The outermost black line near each expected edge, and how many lines it is thick.
    auto find = [](auto black, int from, int to, int step, int &edge, int &width) {
        edge = -1;
        width = 0;
        for (int v = from; step > 0 ? v <= to : v >= to; v += step) {
            if (black(v)) {
                edge = v;
                break;
            }
        }
        for (int v = edge; edge >= 0 && width < 8 && black(v); v += step)
            ++width;
        return edge >= 0;
    };
    int top, bottom, left, right, tTop, tBottom, tLeft, tRight;
    const int eTop = int(std::floor(e.top())), eBottom = int(std::ceil(e.bottom())) - 1;
    const int eLeft = int(std::floor(e.left())), eRight = int(std::ceil(e.right())) - 1;
    if (!find(blackRow, eTop - 1, eTop + 2, 1, top, tTop) || !find(blackRow, eBottom + 1, eBottom - 2, -1, bottom, tBottom)
        || !find(blackColumn, eLeft - 1, eLeft + 2, 1, left, tLeft) || !find(blackColumn, eRight + 1, eRight - 2, -1, right, tRight))
        return QStringLiteral("no frame line found near an edge");
    if (tTop != tBottom || tTop != tLeft || tTop != tRight || tTop > int(std::ceil(d)))
        return QStringLiteral("uneven frame: top %1, bottom %2, left %3, right %4 px").arg(tTop).arg(tBottom).arg(tLeft).arg(tRight);
    if (qAbs(top - e.top()) > 1 || qAbs(left - e.left()) > 1 || qAbs(bottom + 1 - e.bottom()) > 1 || qAbs(right + 1 - e.right()) > 1)
        return QStringLiteral("frame %1,%2..%3,%4 away from the cell's place").arg(left).arg(top).arg(right).arg(bottom);
    const QRect inner(QPoint(left + tLeft, top + tTop), QPoint(right - tRight, bottom - tBottom));
    for (int x = inner.left(); x <= inner.right(); ++x)
        for (int y : {inner.top(), inner.bottom()})
            if (!isWhite(img.pixel(x, y)))
                return QStringLiteral("ink touches the frame at %1,%2").arg(x).arg(y);
    for (int y = inner.top(); y <= inner.bottom(); ++y)
        for (int x : {inner.left(), inner.right()})
            if (!isWhite(img.pixel(x, y)))
                return QStringLiteral("ink touches the frame at %1,%2").arg(x).arg(y);
    for (int x = left; x <= right; ++x)
        for (int y : {top - 1, bottom + 1})
            if (img.rect().contains(x, y) && isWhite(img.pixel(x, y)))
                return QStringLiteral("white fringe outside the frame at %1,%2").arg(x).arg(y);
    for (int y = top; y <= bottom; ++y)
        for (int x : {left - 1, right + 1})
            if (img.rect().contains(x, y) && isWhite(img.pixel(x, y)))
                return QStringLiteral("white fringe outside the frame at %1,%2").arg(x).arg(y);
    if (!text.isEmpty()) {
        bool ink = false;
        for (int y = inner.top() + 1; y < inner.bottom() && !ink; ++y)
            for (int x = inner.left() + 1; x < inner.right() && !ink; ++x)
                ink = !isWhite(img.pixel(x, y));
        if (!ink)
            return QStringLiteral("no text to be seen");
    }
    return {};
}

// Every cell of one page, checked in a grab of that page.
QString checkPage(Form1 &form, int page)
{
    form.tabs()->setCurrentIndex(page);
    QWidget *w = form.tabs()->page(page);
    const QImage img = w->grab().toImage();
    for (BoundCell *cell : w->findChildren<BoundCell *>()) {
        const QString problem = checkCell(img, rectIn(cell, w), cell->text());
        if (!problem.isEmpty())
            return QStringLiteral("%1 showing \"%2\" at scale %3: %4")
                .arg(cell->objectName(), cell->text()).arg(img.devicePixelRatio()).arg(problem);
    }
    return {};
}

// Columns of `img` within `band` that hold any pixel differing from `blank`, as runs.
QList<QPair<int, int>> inkRuns(const QImage &img, const QImage &blank, const QRect &band)
{
    QList<QPair<int, int>> runs;
    for (int x = band.left(); x <= band.right(); ++x) {
        bool ink = false;
        for (int y = band.top(); y <= band.bottom() && !ink; ++y)
            ink = img.pixel(x, y) != blank.pixel(x, y);
        if (ink && !runs.isEmpty() && runs.last().second == x - 1)
            runs.last().second = x;
        else if (ink)
            runs << qMakePair(x, x);
    }
    return runs;
}

QRect inkBounds(const QImage &img, const QImage &blank)
{
    QRect r;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, y) != blank.pixel(x, y))
                r |= QRect(x, y, 1, 1);
    return r;
}

// One row per page, its number in `column`.
void pageRows(const char *column)
{
    QTest::addColumn<int>(column);
    for (size_t i = 0; i < pageTable().size(); ++i)
        QTest::newRow(pageTable()[i].picture) << int(i);
}

// The window on the JIS sample database of this build, in a scratch working folder.
struct SampleWindow {
    SampleWindow()
    {
        copied = QFile::copy(QStringLiteral(PIPE_BIN_DIR "/../pipe.mdb"), dir.file(QStringLiteral("pipe.mdb")));
        form = std::make_unique<Form1>();
        form->show();
        ready = waitReady(*form);
    }
    WorkDir dir;
    bool copied = false;
    bool ready = false;
    std::unique_ptr<Form1> form;
};

} // namespace

class TestVisual : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void everyValueInsideItsFrame_data();
    void everyValueInsideItsFrame();
    void longValuesShrinkWhole_data();
    void longValuesShrinkWhole();
    void selectorEntriesWhole();
    void unitRowGaps();
    void tabStrip_data();
    void tabStrip();
    void statusPanels();
    void checkMarkOnlyOnCheckedItem();
    void staticTextSizes_data();
    void staticTextSizes();
    void aboutTitlesOnCentreLine();
    void darkPaletteContrast_data();
    void darkPaletteContrast();
    void darkAboutBox();
    void textsHaveEveryGlyph();
    void staticTextInkApart_data();
    void staticTextInkApart();
};

void TestVisual::initTestCase()
{
    qInfo("scale %s, Japanese fonts: %s", qgetenv("QT_SCALE_FACTOR").constData(), qPrintable(fontSet()));
}

void TestVisual::init()
{
    Form1::setMessagePresenter([](QWidget *, const QString &) {});
}

void TestVisual::cleanup()
{
    QApplication::setPalette(QPalette());
}

void TestVisual::everyValueInsideItsFrame_data()
{
    pageRows("page");
}

// Every row of the sample tables on its page (every schedule on the pipe page): each value at
// the cell's size or shrunk, never over or outside the frame.
void TestVisual::everyValueInsideItsFrame()
{
    QFETCH(int, page);
    SampleWindow window;
    QVERIFY(window.copied);
    QVERIFY(window.ready);
    Form1 &form = *window.form;
    QList<TableNavigator *> navigators;
    for (int n = 1; n <= 5; ++n)
        if (form.tabs()->page(page)->isAncestorOf(form.navigator(n)))
            navigators << form.navigator(n);
    int rows = 0;
    for (TableNavigator *nav : navigators) {
        QVERIFY(nav->rowCount() > 0);
        rows = qMax(rows, nav->rowCount());
        nav->MoveFirst();
    }
    const int schedules = page == 0 ? 7 : 1;
    const QString first = checkPage(form, page);
    QVERIFY2(first.isEmpty(), qPrintable(first));
    for (int row = 0; row < rows; ++row) {
        for (int s = 0; s < schedules; ++s) {
            for (int i = 1; page == 0 && i <= 3; ++i) {
                QComboBox *combo = form.pipePage()->selector(i);
                combo->setCurrentIndex(qMin(s, combo->count() - 1));
            }
            const QString problem = checkPage(form, page);
            QVERIFY2(problem.isEmpty(), qPrintable(QStringLiteral("row %1: %2").arg(row + 1).arg(problem)));
        }
        for (TableNavigator *nav : navigators)
            nav->MoveNext();
    }
}

void TestVisual::longValuesShrinkWhole_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("glyphs");
    // The widest value in the JIS tables, and two that no cell holds at its own size.
    QTest::newRow("1219.2") << "1219.2" << 6;
    QTest::newRow("12345678.9") << "12345678.9" << 10;
    QTest::newRow("spaced eights") << "8  8  8  8" << 4;
}

// A value too wide for any cell is drawn smaller, whole: every glyph there, inside the frame.
void TestVisual::longValuesShrinkWhole()
{
    QFETCH(QString, value);
    QFETCH(int, glyphs);
    WorkDir dir;
    Form1 form;
    form.show();
    QVERIFY(waitReady(form));
    for (int page = 0; page < int(pageTable().size()); ++page) {
        form.tabs()->setCurrentIndex(page);
        QWidget *w = form.tabs()->page(page);
        const QList<BoundCell *> cells = w->findChildren<BoundCell *>();
        for (BoundCell *cell : cells)
            cell->setText(QString());
        const QImage blank = w->grab().toImage();
        for (BoundCell *cell : cells)
            cell->setText(value);
        const QImage img = w->grab().toImage();
        const qreal d = img.devicePixelRatio();
        for (BoundCell *cell : cells) {
            const QRect r = rectIn(cell, w);
            const QString problem = checkCell(img, r, value);
            QVERIFY2(problem.isEmpty(), qPrintable(cell->objectName() + QStringLiteral(": ") + problem));
            if (value.contains(QLatin1Char(' '))) {
                // Glyphs apart from each other: a cut-off end would leave fewer of them.
                const auto runs = inkRuns(img, blank, deviceRect(r, d).adjusted(2, 2, -2, -2));
                QVERIFY2(runs.size() == glyphs, qPrintable(QStringLiteral("%1: %2 glyphs of %3 seen")
                                                                .arg(cell->objectName()).arg(runs.size()).arg(glyphs)));
            }
        }
    }
}

// Each entry of each selector shows whole in the closed box, at the selectors' font size, with
// no glyph outside or touching the edge of the part of the box that shows it.
void TestVisual::selectorEntriesWhole()
{
    WorkDir dir;
    Form1 form;
    form.show();
    QVERIFY(waitReady(form));
    for (int i = 1; i <= 3; ++i) {
        auto *box = qobject_cast<ScheduleBox *>(form.pipePage()->selector(i));
        QVERIFY(box);
        QCOMPARE(box->size(), QSize(68, 21));
        box->setCurrentIndex(-1);
        const QImage blank = box->grab().toImage();
        const qreal d = blank.devicePixelRatio();
        const QRect area = deviceRect(box->textRect(), d).adjusted(1, 1, -1, -1);
        for (int k = 0; k < box->count(); ++k) {
            const QString entry = box->itemText(k);
            box->setCurrentIndex(k);
            const QImage img = box->grab().toImage();
            const QRect ink = inkBounds(img, blank);
            QVERIFY2(area.contains(ink), qPrintable(QStringLiteral("%1 \"%2\": glyphs at %3,%4..%5,%6 outside %7,%8..%9,%10")
                                                        .arg(box->objectName(), entry).arg(ink.left()).arg(ink.top()).arg(ink.right())
                                                        .arg(ink.bottom()).arg(area.left()).arg(area.top()).arg(area.right()).arg(area.bottom())));
            // As wide as the entry drawn alone at the selectors' size: nothing cut, not shrunk.
            QImage alone(img.size(), QImage::Format_ARGB32_Premultiplied);
            alone.setDevicePixelRatio(d);
            alone.fill(Qt::transparent);
            QPainter p(&alone);
            p.setFont(box->font());
            p.setPen(Qt::black);
            p.drawText(QPointF(4, box->height() - 4), entry);
            p.end();
            QImage empty(alone.size(), alone.format());
            empty.fill(Qt::transparent);
            const QRect full = inkBounds(alone, empty);
            QVERIFY2(ink.width() >= full.width() - qCeil(d),
                     qPrintable(QStringLiteral("%1 \"%2\" shows %3 of %4 device pixels").arg(box->objectName(), entry)
                                    .arg(ink.width()).arg(full.width())));
        }
    }
}

// "W=", the w cell and "kgf/m" stand apart: at least a pixel of background on each side of the
// cell, measured on the glyphs as drawn.
void TestVisual::unitRowGaps()
{
    WorkDir dir;
    Form1 form;
    form.show();
    QVERIFY(waitReady(form));
    const struct { const char *row; const char *cell; } rows[] = {
        {"Label0(4)", "Label9(3)"}, {"Label0(5)", "Label10(3)"}, {"Label0(6)", "Label11(3)"}, {"Label0(7)", "Label12(3)"}};
    for (const auto &r : rows) {
        auto *row = form.findChild<StaticText *>(QLatin1String(r.row));
        auto *cell = form.findChild<BoundCell *>(QLatin1String(r.cell));
        QVERIFY(row && cell);
        QCOMPARE(row->text(), QStringLiteral("W=          kgf/m"));
        QVERIFY2(row->parentWidget()->children().indexOf(cell) > row->parentWidget()->children().indexOf(row),
                 "the cell does not stand in front of its row");
        const QImage img = row->grab().toImage();
        QImage blank(img.size(), img.format());
        blank.fill(Qt::transparent);
        const qreal d = img.devicePixelRatio();
        // The cell's frame in the row's device pixels.
        const QRect c = deviceRect(QRect(cell->x() - row->x(), 0, cell->width(), row->height()), d);
        const auto runs = inkRuns(img, blank, img.rect());
        QVERIFY(!runs.isEmpty());
        const int gap = qMax(1, qRound(d));
        int before = 0, after = 0;
        for (const auto &run : runs) {
            QVERIFY2(run.second < c.left() - gap || run.first > c.right() + gap,
                     qPrintable(QStringLiteral("%1: glyphs at %2..%3 against the cell at %4..%5")
                                    .arg(QLatin1String(r.row)).arg(run.first).arg(run.second).arg(c.left()).arg(c.right())));
            (run.second < c.left() ? before : after) += 1;
        }
        QVERIFY2(before > 0 && after > 0, qPrintable(QStringLiteral("%1: %2 glyphs before, %3 after").arg(QLatin1String(r.row)).arg(before).arg(after)));
    }
}

void TestVisual::tabStrip_data()
{
    pageRows("current");
}

// Tabs 20 pixels high, drawn whole: the others closed by an edge along their foot, the current
// one open to its page and set apart by its colour; captions centred up and down.
void TestVisual::tabStrip()
{
    QFETCH(int, current);
    WorkDir dir;
    Form1 form;
    form.show();
    QVERIFY(waitReady(form));
    TabControl *tabs = form.tabs();
    tabs->setCurrentIndex(current);
    QTabBar *bar = tabs->tabBar();
    QCOMPARE(bar->height(), 20);
    QCOMPARE(bar->width(), tabs->width());
    const QImage img = bar->grab().toImage();
    const qreal d = img.devicePixelRatio();
    const int foot = img.height() - 1;
    QRgb currentFill = 0;
    QList<QRgb> otherFills;
    for (int i = 0; i < bar->count(); ++i) {
        const QRect t = bar->tabRect(i);
        QCOMPARE(t.height(), 20);
        const QRect dt = deviceRect(t, d);
        const int x0 = dt.left() + 2 * qCeil(d), x1 = dt.right() - 2 * qCeil(d);
        const QRgb fill = img.pixel(x0, foot - 2 * qCeil(d));
        if (i == current)
            currentFill = fill;
        else
            otherFills << fill;
        // The foot: one even edge line under the others, the tab's own colour under the current.
        const QRgb edge = img.pixel(x0, foot);
        for (int x = x0; x <= x1; ++x)
            QCOMPARE(img.pixel(x, foot), i == current ? fill : edge);
        if (i != current)
            QVERIFY2(edge != fill, qPrintable(QStringLiteral("tab %1 has no edge at its foot").arg(i)));
        // The caption's glyphs: their middle on the middle of the tab's face, between the bar
        // or edge along its top and the edge along its foot.
        const qreal faceTop = (i == current ? 2 : 3) * d, faceBottom = 19 * d;
        int top = -1, bottom = -1;
        for (int y = qCeil(faceTop); y < qFloor(faceBottom); ++y) {
            for (int x = x0; x <= x1; ++x) {
                if (contrast(img.pixel(x, y), fill) > 3.0) {
                    if (top < 0)
                        top = y;
                    bottom = y;
                }
            }
        }
        QVERIFY2(top >= 0, qPrintable(QStringLiteral("tab %1 shows no caption").arg(i)));
        const qreal off = (top + bottom + 1) / 2.0 - (faceTop + faceBottom) / 2.0;
        QVERIFY2(qAbs(off) <= 1.5 * d, qPrintable(QStringLiteral("tab %1: caption %2 px off the middle").arg(i).arg(off)));
    }
    for (QRgb other : otherFills)
        QVERIFY2(contrast(currentFill, other) >= 1.1 || qAbs(qGray(currentFill) - qGray(other)) >= 12,
                 "the current tab is not told apart from the others");
}

// Both panels inside the bar, the first at its left end, 375 and 80 pixels: each a frame of
// four even edges.
void TestVisual::statusPanels()
{
    WorkDir dir;
    Form1 form;
    form.show();
    QVERIFY(waitReady(form));
    auto *bar = form.findChild<QWidget *>(QStringLiteral("StatusBar1"));
    const QImage img = bar->grab().toImage();
    const qreal d = img.devicePixelRatio();
    int x = 0;
    for (const char *name : {"Panel1", "Panel2"}) {
        auto *panel = bar->findChild<QWidget *>(QLatin1String(name));
        QVERIFY(panel);
        const QRect r = rectIn(panel, bar);
        QCOMPARE(r.left(), x);
        QVERIFY(r.right() < bar->width());
        x = r.right() + 1;
        // Each edge: a line of one width and one colour along its whole length.
        const QRect dr = deviceRect(r, d);
        const int inset = 2 * qCeil(d);
        auto uniform = [&](QPoint from, QPoint step, int count) {
            const QRgb c = img.pixel(from);
            for (int k = 0; k < count; ++k)
                if (img.pixel(from + step * k) != c)
                    return false;
            return true;
        };
        const int w = qMax(1, qRound(d));
        for (int k = 0; k < w; ++k) {
            QVERIFY2(uniform(QPoint(dr.left() + inset, dr.top() + k), QPoint(1, 0), dr.width() - 2 * inset), name);
            QVERIFY2(uniform(QPoint(dr.left() + inset, dr.bottom() - k), QPoint(1, 0), dr.width() - 2 * inset), name);
            QVERIFY2(uniform(QPoint(dr.left() + k, dr.top() + inset), QPoint(0, 1), dr.height() - 2 * inset), name);
            QVERIFY2(uniform(QPoint(dr.right() - k, dr.top() + inset), QPoint(0, 1), dr.height() - 2 * inset), name);
        }
        QVERIFY2(img.pixel(dr.left() + inset, dr.top() + w) != img.pixel(dr.left() + inset, dr.top()), name);
    }
    QCOMPARE(x, 375 + 80);
}

// 常に手前表示 › ON / OFF: a mark beside the checked item only; an unchecked item looks as
// an item that cannot be checked, in the same column.
void TestVisual::checkMarkOnlyOnCheckedItem()
{
    WorkDir dir;
    Form1 form;
    form.show();
    QVERIFY(waitReady(form));
    auto *menu = form.findChild<QMenu *>(QStringLiteral("FrontTop"));
    auto *on = form.findChild<QAction *>(QStringLiteral("FormTop_ON"));
    auto *off = form.findChild<QAction *>(QStringLiteral("FormTop_OFF"));
    QVERIFY(menu && on && off);
    auto itemImage = [&](QAction *a) {
        menu->ensurePolished();
        menu->adjustSize();
        const QImage img = menu->grab().toImage();
        return img.copy(deviceRect(menu->actionGeometry(a), img.devicePixelRatio()));
    };
    const QImage uncheckedOn = itemImage(on);
    on->setCheckable(false);
    const QImage plainOn = itemImage(on);
    on->setCheckable(true);
    QCOMPARE(uncheckedOn, plainOn);
    off->trigger(); // FormTop_OFF_Click: OFF checked, ON unchecked
    QVERIFY(off->isChecked());
    QCOMPARE(itemImage(on), plainOn);
    const QImage checkedOff = itemImage(off);
    off->setCheckable(false);
    QVERIFY2(itemImage(off) != checkedOff, "the checked item shows no mark");
    off->setCheckable(true);
}

void TestVisual::staticTextSizes_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("page"); // -1: the About box
    QTest::addColumn<QSize>("design"); // twips
    QTest::addColumn<QString>("wider"); // font sets where no face comes within a tenth
    const struct { const char *name; const char *text; int page; int w, h; const char *wider; } texts[] = {
        {"Label0(0)", "SGP", 0, 540, 285, ""},
        {"Label0(1)", "SUS-TP", 0, 1005, 285, ""},
        {"Label0(2)", "STPG", 0, 705, 285, ""},
        {"Label0(3)", "STS", 0, 495, 285, ""},
        {"Label0(4)", "W=          kgf/m", 0, 1605, 225, ""},
        {"Label0(8)", "同心１形", 1, 1050, 285, ""},
        {"Label0(9)", "同心２形", 1, 1050, 285, ""},
        {"Label0(10)", "偏芯２形", 1, 1050, 285, ""},
        {"Label0(11)", "偏芯１形", 1, 1050, 285, ""},
        {"Label0(12)", "45°", 2, 480, 240, "ipaex"},
        {"Label0(13)", "４５°", 2, 675, 285, ""},
        {"Label0(14)", "エルボ", 2, 810, 285, ""},
        {"Label0(15)", "９０°", 2, 675, 285, ""},
        {"Label0(17)", "１８０°", 2, 870, 285, ""},
        {"Label0(21)", "S=", 2, 270, 240, "ipa vlgothic takao ipaex"},
        {"Label0(23)", "L=", 2, 255, 240, "ipaex"},
        {"Label0(19)", "同径チー", 3, 1080, 285, ""},
        {"Label0(20)", "異径チー", 3, 1080, 285, ""},
        {"Label3", "Orvantoシリーズ", -1, 2280, 240, "ipa noto both vlgothic takao ipaex"},
        {"Label4", "Vre 4.20", -1, 840, 240, "ipa vlgothic takao ipaex"},
    };
    for (const auto &t : texts)
        QTest::newRow(t.text) << QString::fromLatin1(t.name) << QString::fromUtf8(t.text) << t.page << QSize(t.w, t.h)
                              << QString::fromLatin1(t.wider);
}

// Each static text comes within a tenth of its design size, where an installed face can draw it
// so. The design width of "Orvantoシリーズ" is beyond any face: its Latin letters would have to
// be half as wide again as any font draws them.
void TestVisual::staticTextSizes()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(int, page);
    QFETCH(QSize, design);
    QFETCH(QString, wider);
    WorkDir dir;
    Form1 form;
    form.show();
    QVERIFY(waitReady(form));
    std::unique_ptr<Form2> about;
    QWidget *owner = &form;
    if (page < 0) {
        about = std::make_unique<Form2>(&form);
        about->show();
        owner = about.get();
    } else {
        form.tabs()->setCurrentIndex(page);
    }
    auto *label = owner->findChild<StaticText *>(name);
    QVERIFY(label);
    QCOMPARE(label->text(), text);
    const qreal w = label->width() / (design.width() / 15.0) - 1;
    const qreal h = label->height() / (design.height() / 15.0) - 1;
    qInfo("%-18s %-34s %4d x %2d  %+5.1f %% x %+5.1f %%", qPrintable(text), qPrintable(label->face().name()),
          label->width(), label->height(), w * 100, h * 100);
    QVERIFY2(qAbs(h) <= 0.1, qPrintable(QStringLiteral("height %1").arg(label->height())));
    if (wider.split(QLatin1Char(' ')).contains(fontSet()))
        QEXPECT_FAIL("", "no installed face draws this text within a tenth of its design width", Continue);
    QVERIFY2(qAbs(w) <= 0.1, qPrintable(QStringLiteral("width %1 in %2").arg(label->width()).arg(label->face().name())));
}

// The About box's two titles that take the size of their text stand on the box's centre line,
// as they did at the design font.
void TestVisual::aboutTitlesOnCentreLine()
{
    WorkDir dir;
    Form1 form;
    Form2 about(&form);
    about.show();
    for (const char *name : {"Label3", "Label4"}) {
        auto *label = about.findChild<StaticText *>(QLatin1String(name));
        QVERIFY(label);
        const qreal centre = label->x() + label->width() / 2.0;
        const qreal design = QString::fromLatin1(name) == QLatin1String("Label3") ? (1260 + 2280 / 2) / 15.0 : (2040 + 840 / 2) / 15.0;
        QVERIFY2(qAbs(centre - design) <= 1, qPrintable(QStringLiteral("%1 centred at %2, not %3").arg(QLatin1String(name)).arg(centre).arg(design)));
    }
}

void TestVisual::darkPaletteContrast_data()
{
    pageRows("page");
}

// Under a dark palette every text stays legible: the texts on the fixed white cells and grey
// drawings in a fixed dark colour, the controls outside them in the palette's own colours.
void TestVisual::darkPaletteContrast()
{
    QFETCH(int, page);
    QApplication::setPalette(darkPalette());
    SampleWindow window;
    QVERIFY(window.copied);
    QVERIFY(window.ready);
    Form1 &form = *window.form;
    form.tabs()->setCurrentIndex(page);
    form.setPanelText(1, QStringLiteral("配管用炭素鋼鋼管 SGP [JIS G 3452(1988)]"));
    form.setPanelText(2, QStringLiteral("FormTop"));
    QWidget *w = form.tabs()->page(page);
    const QImage img = w->grab().toImage();
    const qreal d = img.devicePixelRatio();
    QStringList illegible;
    auto expect = [&](const QString &what, qreal ratio) {
        if (ratio < 4.5)
            illegible << QStringLiteral("%1: contrast %2").arg(what).arg(ratio, 0, 'f', 2);
    };
    for (BoundCell *cell : w->findChildren<BoundCell *>()) {
        if (cell->text().isEmpty())
            continue; // an empty value in the sample tables
        const QRect inner = deviceRect(rectIn(cell, w), d).adjusted(3 * qCeil(d), 3 * qCeil(d), -3 * qCeil(d), -3 * qCeil(d));
        expect(cell->objectName() + QStringLiteral(" \"") + cell->text() + QLatin1Char('"'), textContrast(img, inner, qRgb(255, 255, 255)));
    }
    for (StaticText *text : w->findChildren<StaticText *>()) {
        // Alone on the drawing's fixed grey: its glyphs, composed over it.
        const QImage alone = text->grab().toImage();
        QImage over(alone.size(), QImage::Format_RGB32);
        over.fill(QColor(0xC0, 0xC0, 0xC0));
        QPainter(&over).drawImage(0, 0, alone);
        expect(text->objectName() + QStringLiteral(" \"") + text->text() + QLatin1Char('"'), textContrast(over, over.rect(), qRgb(0xC0, 0xC0, 0xC0)));
    }
    for (QComboBox *combo : w->findChildren<QComboBox *>()) {
        auto *box = qobject_cast<ScheduleBox *>(combo);
        QVERIFY(box);
        const QImage b = box->grab().toImage();
        const QRect area = deviceRect(box->textRect(), b.devicePixelRatio()).adjusted(1, 1, -1, -1);
        expect(box->objectName(), textContrast(b, area, b.pixel(area.topLeft())));
    }
    for (TableNavigator *nav : w->findChildren<TableNavigator *>()) {
        const QImage n = nav->grab().toImage();
        auto *caption = nav->findChild<QWidget *>(QStringLiteral("caption"));
        QVERIFY(caption);
        const QRect area = deviceRect(rectIn(caption, nav), n.devicePixelRatio());
        expect(nav->objectName(), textContrast(n, area, n.pixel(area.topLeft())));
    }
    // The tabs and the status panels, outside the drawings.
    QTabBar *bar = form.tabs()->tabBar();
    const QImage t = bar->grab().toImage();
    for (int i = 0; i < bar->count(); ++i) {
        const QRect r = deviceRect(bar->tabRect(i), t.devicePixelRatio());
        const QRgb fill = t.pixel(r.left() + 3 * qCeil(d), r.bottom() - 3 * qCeil(d));
        expect(QStringLiteral("tab ") + bar->tabText(i), textContrast(t, r.adjusted(4 * qCeil(d), 4 * qCeil(d), -4 * qCeil(d), -2 * qCeil(d)), fill));
    }
    auto *statusBar = form.findChild<QWidget *>(QStringLiteral("StatusBar1"));
    const QImage s = statusBar->grab().toImage();
    for (const char *name : {"Panel1", "Panel2"}) {
        auto *panel = statusBar->findChild<QWidget *>(QLatin1String(name));
        const QRect r = deviceRect(rectIn(panel, statusBar), s.devicePixelRatio()).adjusted(3 * qCeil(d), 3 * qCeil(d), -3 * qCeil(d), -3 * qCeil(d));
        expect(QLatin1String(name), textContrast(s, r, s.pixel(r.topLeft())));
    }
    QVERIFY2(illegible.isEmpty(), qPrintable(illegible.join(QStringLiteral("; "))));
}

// The About box follows the palette; its link keeps to blue, light enough to read on dark.
void TestVisual::darkAboutBox()
{
    QApplication::setPalette(darkPalette());
    WorkDir dir;
    Form1 form;
    Form2 about(&form);
    about.show();
    const QImage img = about.grab().toImage();
    const qreal d = img.devicePixelRatio();
    for (QLabel *label : about.findChildren<QLabel *>()) {
        const QRect r = deviceRect(label->geometry(), d);
        const qreal ratio = textContrast(img, r, img.pixel(r.topLeft()));
        QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("%1 \"%2\": contrast %3").arg(label->objectName(), label->text()).arg(ratio)));
    }
    const QColor link = about.findChild<QLabel *>(QStringLiteral("Label13(7)"))->palette().color(QPalette::WindowText);
    QVERIFY(link.blue() > link.red() && link.blue() > link.green());
}

// The static texts of the four pages and of the About box, each page shown so that its texts
// are placed.
struct AllStaticTexts {
    AllStaticTexts() : about(&form)
    {
        form.show();
        form.buildHiddenPages();
        for (int page = 0; page < int(pageTable().size()); ++page) {
            form.tabs()->setCurrentIndex(page);
            texts += form.tabs()->page(page)->findChildren<StaticText *>();
        }
        about.show();
        texts += about.findChildren<StaticText *>();
    }
    WorkDir dir;
    Form1 form;
    Form2 about;
    QList<StaticText *> texts;
};

// Whether every character of `text` in `font` has a glyph in that font or in Qt's fallback for
// it: no box for a missing glyph. Returns what is missing, or nothing.
QString missingGlyph(const QString &text, const QFont &font)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    if (runs.isEmpty() && !text.trimmed().isEmpty())
        return QStringLiteral("nothing laid out");
    for (const QGlyphRun &run : runs) {
        if (!run.rawFont().isValid())
            return QStringLiteral("no font");
        if (run.glyphIndexes().contains(0))
            return QStringLiteral("missing glyph in %1").arg(run.rawFont().familyName());
    }
    return {};
}

// Whatever Japanese family is installed, the static texts, the cells' captions and the tabs'
// captions are drawn in glyphs, not boxes.
void TestVisual::textsHaveEveryGlyph()
{
    AllStaticTexts all;
    QVERIFY(all.texts.size() > 20);
    for (const StaticText *label : std::as_const(all.texts)) {
        for (const TextFace::Piece &piece : label->face().pieces(label->text())) {
            const QString problem = missingGlyph(piece.text, piece.font);
            QVERIFY2(problem.isEmpty(), qPrintable(QStringLiteral("%1 \"%2\" in %3: %4")
                                                       .arg(label->objectName(), piece.text, label->face().name(), problem)));
        }
    }
    const QList<BoundCell *> cells = all.form.findChildren<BoundCell *>();
    QVERIFY(!cells.isEmpty());
    for (const BoundCell *cell : cells) {
        const QString problem = missingGlyph(cell->text(), cell->font());
        QVERIFY2(problem.isEmpty(), qPrintable(QStringLiteral("%1 \"%2\": %3").arg(cell->objectName(), cell->text(), problem)));
    }
    QTabBar *tabs = all.form.tabs()->tabBar();
    for (int i = 0; i < tabs->count(); ++i) {
        const QString problem = missingGlyph(tabs->tabText(i), tabs->font());
        QVERIFY2(problem.isEmpty(), qPrintable(QStringLiteral("tab \"%1\": %2").arg(tabs->tabText(i), problem)));
    }
}

void TestVisual::staticTextInkApart_data()
{
    pageRows("page");
    QTest::newRow("About box") << -1;
}

// No glyph of a static text runs into another, within the text or across two texts that stand
// side by side ("４５°" before "エルボ"), whatever their fonts' bearings.
void TestVisual::staticTextInkApart()
{
    QFETCH(int, page);
    AllStaticTexts all;
    QWidget *owner = page < 0 ? static_cast<QWidget *>(&all.about) : all.form.tabs()->page(page);
    if (page >= 0)
        all.form.tabs()->setCurrentIndex(page);
    const qreal d = qApp->devicePixelRatio();
    const QList<StaticText *> texts = owner->findChildren<StaticText *>();
    QVERIFY(!texts.isEmpty());

    // Within a text: each stretch drawn alone, at the place the text gives it.
    for (const StaticText *label : texts) {
        const QList<TextFace::Piece> pieces = label->face().pieces(label->text());
        QHash<QPoint, int> owners;
        const int ascent = qCeil(label->height() * 1.5);
        for (int i = 0; i < pieces.size(); ++i) {
            QImage img = transparentImage(QSize(qCeil(label->face().width(label->text())) + 8, ascent * 2), d);
            QPainter p(&img);
            p.setFont(pieces[i].font);
            p.drawText(QPointF(4 + pieces[i].x, ascent), pieces[i].text);
            p.end();
            for (const QPoint &pt : strongInk(img)) {
                if (const int other = owners.value(pt, -1); other >= 0)
                    QFAIL(qPrintable(QStringLiteral("%1 \"%2\" in %3: \"%4\" runs into \"%5\"")
                                         .arg(label->objectName(), label->text(), label->face().name(),
                                              pieces[i].text, pieces[other].text)));
                owners.insert(pt, i);
            }
        }
    }

    // Across texts: each one painted alone where it stands.
    QHash<QPoint, const StaticText *> owners;
    for (StaticText *label : texts) {
        if (!label->isVisibleTo(owner))
            continue;
        QImage img = transparentImage(owner->size(), d);
        label->render(&img, label->mapTo(owner, QPoint(0, 0)), QRegion(), QWidget::RenderFlags());
        for (const QPoint &pt : strongInk(img)) {
            if (const StaticText *other = owners.value(pt))
                QFAIL(qPrintable(QStringLiteral("\"%1\" (%2) runs into \"%3\" (%4) at %5,%6")
                                     .arg(label->text(), label->face().name(), other->text(), other->face().name())
                                     .arg(pt.x()).arg(pt.y())));
            owners.insert(pt, label);
        }
    }
}

QTEST_MAIN(TestVisual)
#include "tst_visual.moc"
