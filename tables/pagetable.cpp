/*
 * Holds the window's pages as one constant table, one row per tab in tab order. Each row pairs the
 * tab caption, the drawing box's name, the drawing resource, the builder that fills the page and
 * the hover regions over that drawing; pageTable hands the rows out as a span.
 */
#include "pagetable.h"
#include "fittingpages.h"
#include "pipepage.h"

namespace {

// On the elbow page the 45° and 180° regions lie behind every cell and text, the 90° one in
// front of all but the texts and cells beside its FL/FS pairs.
const HintRegionDef pipeRegions[] = {
    {"Image1", 60, 60, 3255, 2895, 1, "配管用炭素鋼鋼管 SGP [JIS G 3452(1988)]"},
    {"Image2", 3360, 60, 3255, 2895, 1, "配管用ｽﾃﾝﾚｽ鋼鋼管 SUS304Sch5～160 [JIS B 3459(1988)]"},
    {"Image3", 60, 3000, 3255, 2895, 1, "圧力配管用炭素鋼鋼管 STPG38Sch10～80 [JIS G 3454(1988)]"},
    {"Image4", 3360, 3000, 3255, 2895, 1, "高圧力配管用炭素鋼鋼管 STS38Sch40～160 [JIS B 3455(1988)]"},
};
// At 15 twips per pixel these four regions are 217 by 193 pixels, at x 4 or 224 and y 4 or 200,
// one per quarter of the drawing; z 1 lifts them above every control left at 0.
const HintRegionDef reducerRegions[] = {
    {"Image5", 60, 60, 3255, 2895, 1, "レジューサ 同心１形 [JIS B 2311(1991)]"},
    {"Image6", 3360, 60, 3255, 2895, 1, "レジューサ 同心２形 [JIS B 2311(1991)]"},
    {"Image7", 60, 3000, 3255, 2895, 1, "レジューサ 偏芯１形 [JIS B 2311(1991)]"},
    {"Image8", 3360, 3000, 3255, 2895, 1, "レジューサ 偏芯２形 [JIS B 2311(1991)]"},
};
const HintRegionDef elbowRegions[] = {
    {"Image9", 60, 60, 3255, 3075, -1, "４５°エルボ [JIS B 2311(1991)]"},
    {"Image10", 3360, 60, 3255, 3075, 1, "９０°エルボ [JIS B 2311(1991)]"},
    {"Image11", 60, 3180, 6555, 2715, -1, "１８０°エルボ [JIS B 2311(1991)]"},
};
const HintRegionDef teeRegions[] = {
    {"Image12", 60, 60, 6555, 2895, 1, "同径チー [JIS B 2311(1991)]"},
    {"Image13", 60, 3000, 6555, 3315, 1, "異径チー [JIS B 2311(1991)]"},
};

// The builder is a plain function pointer, so one page's builder is a class's static factory
// (createPipePage) and the others are free functions.
const PageDef pages[] = {
    {"パイプ", "Picture1", ":/assets/pipe.svg", createPipePage, pipeRegions},
    {"レジューサ", "Picture2", ":/assets/reducers.svg", createReducerPage, reducerRegions},
    {"エルボ", "Picture3", ":/assets/elbows.svg", createElbowPage, elbowRegions},
    {"チー・異径チー", "Picture4", ":/assets/tees.svg", createTeePage, teeRegions},
};

} // namespace

std::span<const PageDef> pageTable()
{
    // The span views a static array, so it stays valid for the whole run.
    return pages;
}
