// The window's pages, in the order of their tabs: everything the window, its table windows and
// the tests need to know of a page, so that a page is one row here (with its schema tables and
// its drawing).
#pragma once

#include "layout.h"

#include <span>

class DatabaseReader;
class QWidget;
struct PageDef;

// Fills `page`, an empty widget of the tab control, with the page's drawing box, texts, cells and
// navigators.
using PageBuilder = PageParts (*)(QWidget *page, const PageDef &def, DatabaseReader *reader);

// A region over one drawing that names the product it shows in the status bar when the pointer
// rests on it.
struct HintRegionDef {
    const char *name;
    int x, y, w, h; // twips within the page's drawing area
    int z;          // stacking among the area's controls
    const char *hint;
};

struct PageDef {
    const char *caption; // the tab's, and the title of the page's table window
    const char *picture; // the drawing box
    const char *drawing; // in the resources; the build's PIPE_DRAWINGS lists the same files
    PageBuilder build;
    std::span<const HintRegionDef> regions;
};

std::span<const PageDef> pageTable();
