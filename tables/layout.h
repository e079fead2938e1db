// Placement in twips (15 twips = 1 device-independent pixel) and the controls that the pages
// are built from: each page declares its controls as tables of these, one control per line.
#pragma once

#include <QFont>
#include <QHash>
#include <QList>
#include <QRect>
#include <QString>

class QWidget;
class BoundCell;
class DatabaseReader;
class DrawingArea;
class StaticText;
class TableNavigator;

constexpr int twipsPerPixel = 15;
constexpr int px(int twips) { return twips / twipsPerPixel; }
inline QRect twipRect(int x, int y, int w, int h) { return QRect(px(x), px(y), px(w), px(h)); }

// "ＭＳ Ｐゴシック" where it is installed, else the nearest Japanese proportional Gothic, so that
// no Japanese text shows as boxes on a machine with any Japanese font.
QFont pageFont(qreal pointSize);

// The desktop's own font for menus, tabs, navigators and the status bar when it has Japanese
// glyphs; otherwise the page family at the desktop's size, so that Japanese text does not come
// from a fallback font picked glyph by glyph (which also costs a fontconfig search per font).
QFont interfaceFont(const QFont &desktopFont);

// Font sizes the pages use.
constexpr qreal cellPt = 11.25;
constexpr qreal titlePt = 14.25;
constexpr qreal markPt = 12.0;
constexpr qreal selectorPt = 9.75;

// Stacking inside a drawing area: a control with a higher z lies in front. Everything defaults to
// 0; the hover regions stand at 1 (some at -1), and the few controls that must stay in front of
// them at 2 or 3.
constexpr int inFront = 2;

struct CellDef {
    const char *name;      // "Label10(1)"
    const char *caption;   // shown while there is no row or no column
    const char *column;    // "" for a cell whose column is chosen at run time
    const char *view;      // the product the cell belongs to; "" for a page's one nominal size
    const char *dimension; // what it measures; with the view and the caption, what a cell means
    int x, y, w, h;        // twips, in the parent's coordinates
    qreal points;
    int z = 0;
};

struct TextDef {
    const char *name;
    const char *text;
    int x, y;            // twips; the label sizes itself to its text
    int w, h;            // twips: its size at the design font
    qreal points;
    int z = 0;
};

struct NavigatorDef {
    const char *name;
    const char *table;
    const char *caption; // leading blanks place the words
    int x, y;            // twips
    int z = 0;
};

// A control of a drawing area and its place in the stacking order.
struct Layered {
    QWidget *widget;
    int z;
};

// A column of a navigator's whole table, as its table window shows it.
struct SheetColumn {
    QString column;  // in the database table: "SGP_Da"
    QString heading; // what it means: "SGP 内径 Da"
};

// What a page builder made: the page, its drawing area, its navigators in order, its cells in the
// order a copied size lists them, and the drawing area's controls with their stacking, for the
// window to lay its hover regions among.
struct PageParts {
    QWidget *page = nullptr;
    DrawingArea *area = nullptr;
    QList<TableNavigator *> navigators;
    QList<BoundCell *> cells;
    QList<Layered> layers;
    // Cells whose columns are chosen on the page stand in its whole table for every column they
    // can show (a schedule cell for all its schedules).
    QHash<const BoundCell *, QList<SheetColumn>> sheetColumns;
};

// A cell's accessible name is what it means, which a copied size also heads its column with:
// "SGP 外径 D", "エルボ 90° ロング 中心から端面 FL", "呼び径 A".
BoundCell *addCell(QWidget *parent, TableNavigator *navigator, const CellDef &def);
StaticText *addText(QWidget *parent, const TextDef &def);
TableNavigator *addNavigator(QWidget *parent, DatabaseReader *reader, const NavigatorDef &def);

// Puts the controls in the stacking order their z values give; equal values keep their order.
void restack(QList<Layered> layers);
