// Placement in twips (15 twips = 1 device-independent pixel) and the controls that the pages
// are built from: each page declares its controls as tables of these, one control per line.
#pragma once

#include <QFont>
#include <QRect>

class QWidget;
class BoundCell;
class StaticText;
class TableNavigator;

constexpr int twipsPerPixel = 15;
constexpr int px(int twips) { return twips / twipsPerPixel; }
inline QRect twipRect(int x, int y, int w, int h) { return QRect(px(x), px(y), px(w), px(h)); }

// "ＭＳ Ｐゴシック" where it is installed, else the nearest Japanese proportional Gothic, so that
// no Japanese text shows as boxes on a machine with any Japanese font.
QFont pageFont(qreal pointSize);

// Font sizes the pages use.
constexpr qreal cellPt = 11.25;
constexpr qreal titlePt = 14.25;
constexpr qreal markPt = 12.0;
constexpr qreal selectorPt = 9.75;

struct CellDef {
    const char *name;    // "Label10(1)"
    const char *caption; // shown while there is no row or no column
    const char *column;  // "" for a cell whose column is chosen at run time
    int x, y, w, h;      // twips, in the parent's coordinates
    qreal points;
};

struct TextDef {
    const char *name;
    const char *text;
    int x, y;            // twips; the label sizes itself to its text
    int w, h;            // twips: its size at the design font
    qreal points;
};

BoundCell *addCell(QWidget *parent, TableNavigator *navigator, const CellDef &def);
StaticText *addText(QWidget *parent, const TextDef &def);
