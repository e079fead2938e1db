// What leaves the window through the clipboard: a cell's value, one size of a page as a header
// line and a line of values for a spreadsheet, and a page's drawing with its values as a picture.
#pragma once

#include "layout.h"

#include <QImage>

#include <functional>

class QPainter;

namespace copying {

// The navigator whose row `cell` shows, among the page's.
TableNavigator *navigatorOf(const PageParts &page, const BoundCell *cell);

// What `cell` shows when that is a value; empty while it shows its caption.
QString valueText(const PageParts &page, const BoundCell *cell);

// The size `navigator` stands on: tab-separated, one header line naming each of its cells
// ("SGP 外径 D (Ｄ)") and one line of their values, empty ones kept.
QString sizeText(const PageParts &page, const TableNavigator *navigator);

// Lines of fields for a spreadsheet: tab-separated, each line ended; a tab or line break inside
// a field becomes a space.
QString tabSeparated(const QList<QStringList> &lines);

// The part of the page that the picture shows, in page coordinates, and the picture painted
// with that part's top-left corner at the origin, at the page's pixels.
QRect pictureRect(const PageParts &page);
void paintPicture(const PageParts &page, QPainter &p);

// The drawing box with every cell of the page, the nominal size below the box included, without
// the navigators; `scale` device pixels to the window's pixel.
QImage picture(const PageParts &page, qreal scale);
// The same as SVG; empty where the build has no SVG writer.
QByteArray svg(const PageParts &page);

// To the clipboard, and to the selection where the system has one.
void copyText(const QString &text);

// The user's copies: each is confirmed with what it copied ("60.5", "50A 2B", "図").
void copyValue(const PageParts &page, const BoundCell *cell);
void copySize(const PageParts &page, const TableNavigator *navigator);
// The picture at twice the screen's scale, with its SVG beside it where there is one.
void copyPicture(const PageParts &page);

// How a copy is confirmed; nothing unless set (the window shows and speaks it).
void setConfirmation(std::function<void(const QString &what)> confirm);

} // namespace copying
