/*
 * Prints a table model across pages. It measures each column against its heading lines and a
 * sample of rows, groups the columns into bands as wide as the page that each repeat the leading
 * text columns, and splits the rows into chunks that fit a page. It prints every chunk of the
 * first band, then of the next, each under the title, standards, file and date and over a page
 * number. It returns the number of pages, or 0 when the painter could not start.
 */
#include "sheetprint.h"
#include "layout.h"
#include "tablesheet.h"

#include <QFontMetricsF>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>

#include <algorithm>

namespace {

// Every row on a short table; the ends of a long one, which hold its widest sizes.
QList<int> sampleRows(int rows)
{
    // For 2500 rows r runs 0 to 999, jumps at 1000 to 1500 and runs to 2499, giving 2000 rows;
    // with 2000 rows or fewer every row is sampled.
    QList<int> sample;
    constexpr int ends = 1000;
    for (int r = 0; r < rows; ++r) {
        if (r == ends && rows > 2 * ends)
            r = rows - ends;
        sample << r;
    }
    return sample;
}

struct Band {
    QList<int> columns;
};

} // namespace

int printSheet(QPagedPaintDevice *device, const TableSheetModel &model, const SheetPrintHeading &heading)
{
    QPainter p(device);
    if (!p.isActive())
        return 0;
    // Only the printable rectangle's size is used; drawing positions start at the painter's
    // origin.
    const QRectF area(QPointF(), QSizeF(device->pageLayout().paintRectPixels(device->logicalDpiX()).size()));
    const QFont titleFont = pageFont(12), font = pageFont(8);
    const QFontMetricsF titleMetrics(titleFont, device), fm(font, device);
    const qreal pad = fm.height() * 0.3, line = fm.lineSpacing();
    const qreal rowHeight = line + pad;

    // Column widths: the widest value or line of the heading as the window breaks it, never
    // narrower than four digits.
    const int columns = model.columnCount(), rows = model.rowCount();
    const QList<int> sample = sampleRows(rows);
    QList<qreal> widths;
    for (int c = 0; c < columns; ++c) {
        qreal w = fm.horizontalAdvance(QStringLiteral("0000"));
        for (const QString &headingLine : model.headerData(c, Qt::Horizontal).toString().split(QLatin1Char('\n')))
            w = std::max(w, fm.horizontalAdvance(headingLine));
        for (int r : sample)
            w = std::max(w, fm.horizontalAdvance(model.data(model.index(r, c)).toString()));
        widths << w + 2 * pad;
    }
    // Ａ and Ｂ begin every band; the other columns fill bands as wide as the page.
    int fixed = 0;
    // At most two leading text columns are fixed; the first number column ends the run, so a table
    // that starts with a number has none.
    while (fixed < columns && fixed < 2 && !model.isNumber(fixed))
        ++fixed;
    QList<Band> bands;
    qreal fixedWidth = 0;
    for (int c = 0; c < fixed; ++c)
        fixedWidth += widths[c];
    qreal used = 0;
    for (int c = fixed; c < columns; ++c) {
        // A band takes a new column while it fits the page width. A band with no column of its own
        // yet takes one regardless, so a column wider than the page still gets a band and the loop
        // never stalls.
        if (bands.isEmpty() || (bands.last().columns.size() > fixed && used + widths[c] > area.width())) {
            Band band;
            for (int k = 0; k < fixed; ++k)
                band.columns << k;
            bands << band;
            used = fixedWidth;
        }
        bands.last().columns << c;
        used += widths[c];
    }
    // Reached when every column is fixed or there are none; one band then holds them all.
    if (bands.isEmpty()) {
        Band band;
        for (int k = 0; k < columns; ++k)
            band.columns << k;
        bands << band;
    }

    qreal headHeight = 0;
    for (int c = 0; c < columns; ++c)
        headHeight = std::max(headHeight, (model.headerData(c, Qt::Horizontal).toString().count(QLatin1Char('\n')) + 1) * line);
    headHeight += 2 * pad;

    const QString standards = heading.standards.join(QStringLiteral("　"));
    const QString fileAndDate = heading.file + QStringLiteral("　　") + heading.date.toString(Qt::ISODate);
    const qreal top = titleMetrics.lineSpacing() + 2 * line + pad;
    const qreal bottom = line + pad;
    // perPage is at least 1 and chunks is at least 1, so an empty table still prints one page per
    // band with its headings. For 95 rows at 40 per page there are 3 chunks, and with 2 bands 6
    // pages.
    const int perPage = std::max(1, int((area.height() - top - headHeight - bottom) / rowHeight));
    const int chunks = std::max(1, (rows + perPage - 1) / perPage);
    const int pages = int(bands.size()) * chunks;

    // Grid lines are about one 300th of an inch, never thinner than one device pixel: 2 pixels at
    // 600 dpi.
    const QPen grid(Qt::black, std::max<qreal>(1, device->logicalDpiX() / 300.0));
    int page = 0;
    for (const Band &band : std::as_const(bands)) {
        for (int chunk = 0; chunk < chunks; ++chunk) {
            // The painter already stands on the first page, so only later pages need newPage.
            if (page > 0)
                device->newPage();
            ++page;
            p.setPen(Qt::black);
            p.setFont(titleFont);
            p.drawText(QRectF(0, 0, area.width(), titleMetrics.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter,
                       heading.title);
            p.setFont(font);
            p.drawText(QRectF(0, titleMetrics.lineSpacing(), area.width(), line), Qt::AlignLeft | Qt::AlignVCenter,
                       standards);
            p.drawText(QRectF(0, titleMetrics.lineSpacing() + line, area.width(), line),
                       Qt::AlignLeft | Qt::AlignVCenter, fileAndDate);
            p.drawText(QRectF(0, area.height() - line, area.width(), line), Qt::AlignRight | Qt::AlignVCenter,
                       QStringLiteral("%1 / %2").arg(page).arg(pages));

            // The last chunk stops at the final row: with 95 rows and 40 per page, chunk 2 prints
            // rows 80 to 94.
            const int first = chunk * perPage, last = std::min(rows, first + perPage);
            qreal x = 0;
            for (int c : band.columns) {
                const qreal w = widths[c];
                const QRectF head(x, top, w, headHeight);
                p.fillRect(head, QColor(0xe8, 0xe8, 0xe8));
                p.setPen(grid);
                p.drawRect(head);
                p.setPen(Qt::black);
                p.drawText(head.adjusted(pad, pad, -pad, -pad), Qt::AlignCenter, model.headerData(c, Qt::Horizontal).toString());
                // Number columns align right so their digits line up; text columns align left.
                const Qt::Alignment align = Qt::AlignVCenter | (model.isNumber(c) ? Qt::AlignRight : Qt::AlignLeft);
                for (int r = first; r < last; ++r) {
                    const QRectF cell(x, top + headHeight + (r - first) * rowHeight, w, rowHeight);
                    p.setPen(grid);
                    p.drawRect(cell);
                    p.setPen(Qt::black);
                    p.drawText(cell.adjusted(pad, 0, -pad, 0), align, model.data(model.index(r, c)).toString());
                }
                x += w;
            }
        }
    }
    return pages;
}
