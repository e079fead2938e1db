/*
 * Builds the reducer, elbow and tee pages from tables of texts and cells. Each page gets a drawing
 * box, then one navigator per product table. Its texts and cells are added to the drawing area,
 * each with its stacking layer; restack orders those layers, and installCellMenu then hooks up the
 * menu and keys. The order of parts.cells is the order in which the arrow keys move and a copied
 * size lists the cells, so the order of each table below matters.
 */
#include "fittingpages.h"
#include "boundcell.h"
#include "cellmenu.h"
#include "statictext.h"
#include "drawingbox.h"
#include "layout.h"
#include "pagetable.h"
#include "tablenavigator.h"

#include <QLabel>

#include <span>

namespace {

// Reducers: four panels sharing one row of "レジューサ".
const TextDef reducerTexts[] = {
    {"Label0(8)", "同心１形", 1260, 300, 1050, 285, titlePt},
    {"Label0(9)", "同心２形", 4500, 300, 1050, 285, titlePt},
    {"Label0(11)", "偏芯１形", 1260, 3240, 1050, 285, titlePt},
    {"Label0(10)", "偏芯２形", 4500, 3240, 1050, 285, titlePt},
};
// Twelve cells bound to one navigator, three per panel in the same order; the group names tell the
// panels' identical symbols apart.
const CellDef reducerCells[] = {
    {"Label15(0)", "D1", "Ｄ１", "レジューサ 同心1形", "大径側外径", 180, 1980, 675, 285, cellPt},
    {"Label16(0)", "D2", "Ｄ２", "レジューサ 同心1形", "小径側外径", 2580, 1980, 675, 285, cellPt},
    {"Label17(0)", "H", "Ｈ", "レジューサ 同心1形", "端面間の長さ", 1380, 2220, 675, 285, cellPt},
    {"Label15(1)", "D1", "Ｄ１", "レジューサ 同心2形", "大径側外径", 3480, 1980, 675, 285, cellPt},
    {"Label16(1)", "D2", "Ｄ２", "レジューサ 同心2形", "小径側外径", 5880, 1980, 675, 285, cellPt},
    {"Label17(1)", "H", "Ｈ", "レジューサ 同心2形", "端面間の長さ", 4680, 2220, 675, 285, cellPt},
    {"Label15(2)", "D1", "Ｄ１", "レジューサ 偏芯1形", "大径側外径", 180, 4920, 675, 285, cellPt},
    {"Label16(2)", "D2", "Ｄ２", "レジューサ 偏芯1形", "小径側外径", 2580, 4920, 675, 285, cellPt},
    {"Label17(2)", "H", "Ｈ", "レジューサ 偏芯1形", "端面間の長さ", 1380, 5160, 675, 285, cellPt},
    {"Label15(3)", "D1", "Ｄ１", "レジューサ 偏芯2形", "大径側外径", 3480, 4920, 675, 285, cellPt},
    {"Label16(3)", "D2", "Ｄ２", "レジューサ 偏芯2形", "小径側外径", 5880, 4920, 675, 285, cellPt},
    {"Label17(3)", "H", "Ｈ", "レジューサ 偏芯2形", "端面間の長さ", 4680, 5160, 675, 285, cellPt},
};
// The nominal size cells: singleNavigatorPage puts these on the page itself, not in the drawing.
const CellDef reducerNominal[] = {
    {"Label3", "A", "Ａ", "", "呼び径", 120, 6420, 1635, 345, titlePt},
    {"Label4", "B", "Ｂ", "", "呼び径", 1800, 6420, 1935, 345, titlePt},
};

// Elbows: 45° (top left), 90° in two series (top right), 180° (bottom).
const TextDef elbowTexts[] = {
    {"Label0(12)", "45°", 2520, 360, 480, 240, markPt},
    {"Label0(13)", "４５°", 240, 240, 675, 285, titlePt},
    {"Label0(14)", "エルボ", 720, 240, 810, 285, titlePt},
    {"Label0(15)", "９０°", 3480, 240, 675, 285, titlePt},
    {"Label0(16)", "エルボ", 3960, 240, 810, 285, titlePt},
    {"Label0(17)", "１８０°", 360, 3360, 870, 285, titlePt, inFront},
    {"Label0(18)", "エルボ", 360, 3660, 810, 285, titlePt, inFront},
    {"Label0(21)", "S=", 3510, 1095, 270, 240, markPt, inFront},
    {"Label0(22)", "S=", 5010, 555, 270, 240, markPt, inFront},
    {"Label0(23)", "L=", 3510, 735, 255, 240, markPt, inFront},
    {"Label0(24)", "L=", 5010, 210, 255, 240, markPt, inFront},
};
// Elbow by elbow; the 90° elbow's two series are products of their own.
const CellDef elbowCells[] = {
    {"Label18(0)", "D", "Ｄ", "エルボ 45°", "外径", 780, 2700, 735, 285, cellPt},
    {"Label18(2)", "H", "Ｈ", "エルボ 45°", "中心から端面", 360, 1980, 735, 285, cellPt},
    {"Label18(3)", "H", "Ｈ", "エルボ 45°", "中心から端面", 780, 780, 735, 285, cellPt},
    {"Label18(1)", "D", "Ｄ", "エルボ 90°", "外径", 5520, 3105, 735, 285, cellPt},
    {"Label18(11)", "FL", "ＦＬ", "エルボ 90° ロング", "中心から端面", 5340, 180, 735, 285, cellPt, inFront},
    {"Label18(10)", "FL", "ＦＬ", "エルボ 90° ロング", "中心から端面", 3840, 720, 735, 285, cellPt, inFront},
    {"Label18(5)", "FS", "ＦＳ", "エルボ 90° ショート", "中心から端面", 5340, 540, 735, 285, cellPt},
    {"Label18(4)", "FS", "ＦＳ", "エルボ 90° ショート", "中心から端面", 3840, 1080, 735, 285, cellPt},
    {"Label18(9)", "D", "Ｄ", "エルボ 180°", "外径", 3240, 3720, 735, 285, cellPt, inFront},
    {"Label18(6)", "K", "Ｋ", "エルボ 180°", "端面から背まで", 720, 4140, 735, 285, cellPt},
    {"Label18(7)", "P", "Ｐ", "エルボ 180°", "中心間距離", 3240, 5280, 735, 285, cellPt},
    {"Label18(8)", "U", "Ｕ", "エルボ 180°", "端面の段差", 5400, 4320, 735, 285, cellPt},
};
// As for reducers: on the page beside the navigator, not in the drawing.
const CellDef elbowNominal[] = {
    {"Label5", "A", "Ａ", "", "呼び径", 120, 6420, 975, 345, titlePt},
    {"Label6", "B", "Ｂ", "", "呼び径", 1140, 6420, 1095, 345, titlePt},
};

// Tees: the equal tee above, the reducing tee below, each with its own navigator in the box.
const TextDef teeTexts[] = {
    {"Label0(19)", "同径チー", 4560, 420, 1080, 285, titlePt, inFront},
    {"Label0(20)", "異径チー", 4560, 3480, 1080, 285, titlePt, inFront},
};
// Each tee's nominal size first, then its cells in the order of the table's columns.
const CellDef equalTeeCells[] = {
    {"Label7", "A", "Ａ", "同径チー", "呼び径", 4440, 1680, 1095, 345, titlePt},
    {"Label8", "B", "Ｂ", "同径チー", "呼び径", 4440, 2040, 1095, 345, titlePt},
    {"Label19(0)", "C", "Ｃ", "同径チー", "中心から端面", 1200, 2160, 735, 285, cellPt, inFront},
    {"Label19(1)", "C", "Ｃ", "同径チー", "中心から端面", 2160, 2160, 735, 285, cellPt, inFront},
    {"Label19(2)", "D", "Ｄ", "同径チー", "外径", 300, 480, 735, 285, cellPt, inFront},
    {"Label19(3)", "M", "Ｍ", "同径チー", "中心から枝端面", 3600, 780, 735, 285, cellPt, inFront},
};
// Unlike the single-navigator pages, the tees' nominal cells stand in the drawing area with the
// rest, so they take part in stacking.
const CellDef reducingTeeCells[] = {
    {"Label14", "A", "Ａ", "異径チー", "呼び径", 3600, 5100, 2775, 345, titlePt},
    {"Label13", "B", "Ｂ", "異径チー", "呼び径", 3600, 5460, 2775, 345, titlePt},
    {"Label19(8)", "C", "Ｃ", "異径チー", "中心から端面", 1200, 5580, 735, 285, cellPt, inFront},
    {"Label19(9)", "C", "Ｃ", "異径チー", "中心から端面", 2160, 5580, 735, 285, cellPt, inFront},
    {"Label19(5)", "D1", "Ｄ１", "異径チー", "主管外径", 300, 3960, 735, 285, cellPt, inFront},
    {"Label19(4)", "D2", "Ｄ２", "異径チー", "枝管外径", 1680, 3060, 735, 285, cellPt, inFront},
    {"Label19(6)", "M", "Ｍ", "異径チー", "中心から枝端面", 3600, 4200, 735, 285, cellPt, inFront},
};

// Places the box with its top-left and width fixed and only its height given; the returned parts
// hold the page and the box's area, with every other member empty.
PageParts fittingPage(QWidget *page, const PageDef &def, int height)
{
    auto *box = new DrawingBox(QString::fromLatin1(def.picture), QString::fromLatin1(def.drawing),
                               twipRect(60, 360, 6735, height), page);
    return {page, box->area(), {}, {}, {}, {}};
}

void addTexts(PageParts &parts, std::span<const TextDef> texts)
{
    // Each text's widget joins the layers with its own layer value, so restack can order it later.
    for (const TextDef &t : texts)
        parts.layers.append(Layered{addText(parts.area, t), t.z});
}

// Each cell goes both to cells, which sets the keyboard and copy order, and to layers for
// stacking.
void addCells(PageParts &parts, TableNavigator *nav, std::span<const CellDef> cells)
{
    for (const CellDef &c : cells) {
        BoundCell *cell = addCell(parts.area, nav, c);
        parts.cells.append(cell);
        parts.layers.append(Layered{cell, c.z});
    }
}

// A page with one navigator below its drawing: texts and cells in the drawing, the nominal size
// beside the navigator.
PageParts singleNavigatorPage(QWidget *page, const PageDef &def, DatabaseReader *reader,
                              const NavigatorDef &navigator, std::span<const TextDef> texts,
                              std::span<const CellDef> cells, std::span<const CellDef> nominal)
{
    PageParts parts = fittingPage(page, def, 6015);
    // The navigator is a child of the page, below the box rather than in the drawing, so it is not
    // stacked and paintPicture never meets it.
    TableNavigator *nav = addNavigator(parts.page, reader, navigator);
    parts.navigators = {nav};
    // Appended before the drawing's cells, so the first nominal cell is the page's first cell, the
    // one enterCells and Home stand on.
    for (const CellDef &c : nominal)
        parts.cells.append(addCell(parts.page, nav, c));
    addTexts(parts, texts);
    addCells(parts, nav, cells);
    // Runs only once every layered widget exists, so that all of them are ordered together.
    restack(parts.layers);
    // Last, because the menu keeps its own copy of the parts and installs its filters on the cells
    // present at this moment; a cell added afterwards would get neither.
    installCellMenu(parts);
    return parts;
}

} // namespace

PageParts createReducerPage(QWidget *page, const PageDef &def, DatabaseReader *reader)
{
    return singleNavigatorPage(page, def, reader,
                               {"Data2", "レジューサ", "       レジューサ", 3780, 6420},
                               reducerTexts, reducerCells, reducerNominal);
}

PageParts createElbowPage(QWidget *page, const PageDef &def, DatabaseReader *reader)
{
    return singleNavigatorPage(page, def, reader,
                               {"Data3", "エルボ", "         エ ル ボ", 3780, 6420},
                               elbowTexts, elbowCells, elbowNominal);
}

PageParts createTeePage(QWidget *page, const PageDef &def, DatabaseReader *reader)
{
    PageParts parts = fittingPage(page, def, 6435);
    // Both navigators stand in the drawing area among the cells, so they join the layers; index 0
    // is the equal tee and index 1 the reducing tee, as used below.
    for (const NavigatorDef &def : {NavigatorDef{"Data4", "同径チー", "       同 径 チ ー", 3480, 2400, inFront},
                                    NavigatorDef{"Data5", "異径チー", "       異 径 チ ー", 3480, 5820, inFront}}) {
        TableNavigator *nav = addNavigator(parts.area, reader, def);
        parts.navigators.append(nav);
        parts.layers.append(Layered{nav, def.z});
    }
    addTexts(parts, teeTexts);
    // Each list starts with its two nominal cells, so on this page the arrows go from a tee's
    // nominal size to its dimensions before they reach the next tee.
    addCells(parts, parts.navigators[0], equalTeeCells);
    addCells(parts, parts.navigators[1], reducingTeeCells);
    restack(parts.layers);
    // As on the single-navigator pages, this comes after every cell has been added.
    installCellMenu(parts);
    return parts;
}
