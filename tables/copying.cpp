/*
 * Builds what the window puts on the clipboard: plain text for one cell or one size, and a picture
 * of a page as a bitmap with an optional SVG. pictureRect and paintPicture serve both the bitmap
 * and the SVG writer, so both show the same area painted in the same back-to-front order. Every
 * copy passes through toClipboard, which asks its factory for fresh mime data for each clipboard
 * mode. It then goes through confirm, which calls whatever setConfirmation stored, or nothing
 * while none is set.
 */
#include "copying.h"
#include "accessibility.h"
#include "boundcell.h"
#include "drawingbox.h"
#include "tablenavigator.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPainter>

#include <functional>

namespace copying {

namespace {

// A stored tab or line break would split the spreadsheet's row.
QString field(QString text)
{
    // Each tab, line feed or carriage return becomes one space, so the field keeps its length:
    // "a\tb" comes out as "a b".
    for (QChar &c : text)
        if (c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            c = QLatin1Char(' ');
    return text;
}

// The drawing area is created inside its DrawingBox, so the area's parent is the framed box that
// stands on the page.
QWidget *boxOf(const PageParts &page)
{
    return page.area->parentWidget();
}

void toClipboard(const std::function<QMimeData *()> &make)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    // The factory is called once per mode because the clipboard takes ownership of the mime data
    // it is given, so one object cannot serve both the clipboard and the selection.
    clipboard->setMimeData(make(), QClipboard::Clipboard);
    if (clipboard->supportsSelection())
        clipboard->setMimeData(make(), QClipboard::Selection);
}

std::function<void(const QString &)> &confirmation()
{
    // Empty until setConfirmation stores a callback; confirm checks for that before calling.
    static std::function<void(const QString &)> confirm;
    return confirm;
}

void confirm(const QString &what)
{
    if (confirmation())
        confirmation()(what);
}

} // namespace

QRect pictureRect(const PageParts &page)
{
    // Starts from the box's geometry in page coordinates. Cells inside the drawing area already
    // lie within the box, so only cells standing directly on the page, such as the nominal size
    // below the box, widen the rectangle.
    QRect r = boxOf(page)->geometry();
    for (const BoundCell *cell : page.cells)
        if (cell->parentWidget() == page.page)
            r |= cell->geometry();
    return r;
}

void paintPicture(const PageParts &page, QPainter &p)
{
    // Every offset below subtracts whole.topLeft(), so the picture's origin is the rectangle's
    // corner: a box at (4, 24) with whole starting there is painted at (0, 0).
    const QRect whole = pictureRect(page);
    // The window colour fills any gap between the box and the cells on the page, so nothing is
    // left unpainted.
    p.fillRect(QRect(QPoint(), whole.size()), page.page->palette().window());
    QWidget *box = boxOf(page);
    const QPoint areaAt = box->pos() + page.area->pos() - whole.topLeft();
    // The frame alone, then the drawing alone, then what stands on it, back to front.
    box->render(&p, box->pos() - whole.topLeft(), QRegion(), {});
    page.area->render(&p, areaAt, QRegion(), {});
    p.save();
    // Children are clipped to the area, as they are on screen, so nothing drawn reaches over the
    // frame.
    p.setClipRect(QRect(areaAt, page.area->size()));
    for (QObject *child : page.area->children()) {
        auto *w = qobject_cast<QWidget *>(child);
        // isHidden, not isVisible, so that a page on a tab not shown still paints its controls.
        // Navigators inside the area, as on the tee page, are left out of the picture.
        if (w && !w->isHidden() && !qobject_cast<TableNavigator *>(w))
            w->render(&p, areaAt + w->pos(), QRegion(), QWidget::DrawChildren);
    }
    p.restore();
    // Cells on the page come last, so they lie over everything painted before them.
    for (BoundCell *cell : page.cells)
        if (cell->parentWidget() == page.page)
            cell->render(&p, cell->pos() - whole.topLeft(), QRegion(), {});
}

void setConfirmation(std::function<void(const QString &what)> confirm)
{
    confirmation() = std::move(confirm);
}

TableNavigator *navigatorOf(const PageParts &page, const BoundCell *cell)
{
    // The first navigator that binds the cell wins; nullptr when none does.
    for (TableNavigator *navigator : page.navigators)
        if (navigator->binds(cell))
            return navigator;
    return nullptr;
}

QString valueText(const PageParts &page, const BoundCell *cell)
{
    const TableNavigator *navigator = navigatorOf(page, cell);
    // Empty while the cell shows its caption, or when no navigator binds it.
    return navigator && navigator->showsValue(cell) ? cell->text() : QString();
}

QString sizeText(const PageParts &page, const TableNavigator *navigator)
{
    // One header and one value for each cell the navigator binds, in page.cells order. A header is
    // the cell's accessible name, followed by the column in parentheses when columnOf gives one.
    // Empty values stay in the list so the two lines keep the same number of fields.
    QStringList heads, values;
    for (const BoundCell *cell : page.cells) {
        if (!navigator->binds(cell))
            continue;
        const QString column = navigator->columnOf(cell);
        heads << field(column.isEmpty() ? cell->accessibleName()
                                        : QStringLiteral("%1 (%2)").arg(cell->accessibleName(), column));
        values << field(valueText(page, cell));
    }
    const QLatin1Char tab('\t'), end('\n');
    // With two cells the result is "h1\th2\nv1\tv2\n".
    return heads.join(tab) + end + values.join(tab) + end;
}

QString tabSeparated(const QList<QStringList> &lines)
{
    QString text;
    for (const QStringList &line : lines) {
        // Tabs only go between fields, but every line ends with '\n'; an empty line gives just
        // "\n".
        for (qsizetype i = 0; i < line.size(); ++i) {
            if (i > 0)
                text += QLatin1Char('\t');
            text += field(line[i]);
        }
        text += QLatin1Char('\n');
    }
    return text;
}

QImage picture(const PageParts &page, qreal scale)
{
    // The size in pixels is scaled while the device pixel ratio keeps painting in page pixels: a
    // 400×300 area at scale 2 gives an 800×600 image.
    QImage image(pictureRect(page).size() * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    QPainter p(&image);
    paintPicture(page, p);
    return image;
}

void copyText(const QString &text)
{
    // Capturing by reference holds because toClipboard calls the factory before it returns.
    toClipboard([&text] {
        auto *data = new QMimeData;
        data->setText(text);
        return data;
    });
}

void copyValue(const PageParts &page, const BoundCell *cell)
{
    const QString value = valueText(page, cell);
    copyText(value);
    // The confirmation is the copied text itself, which is empty when the cell shows its caption.
    confirm(value);
}

void copySize(const PageParts &page, const TableNavigator *navigator)
{
    copyText(sizeText(page, navigator));
    confirm(accessibility::spokenSize(navigator));
}

void copyPicture(const PageParts &page)
{
    // Twice the page's device pixel ratio: at a screen scale of 1.5 the image has three pixels to
    // a page pixel.
    const QImage image = picture(page, 2 * page.page->devicePixelRatioF());
    const QByteArray vector = svg(page);
    toClipboard([&] {
        auto *data = new QMimeData;
        data->setImageData(image);
        // The SVG flavour is added only when svg() produced bytes; without it the bitmap goes
        // alone.
        if (!vector.isEmpty())
            data->setData(QStringLiteral("image/svg+xml"), vector);
        return data;
    });
    confirm(QStringLiteral("図"));
}

} // namespace copying
