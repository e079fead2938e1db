// The cells of a page for a keyboard user and the small menu of a cell: a right click, the Menu
// key or Shift+F10 on a cell opens it, to copy the cell's value, the whole size it belongs to, or
// the drawing with its values. Down on the tab strip stands on the page's first cell; the arrows
// go from cell to cell in the order a copied size lists them, Home and End to the first and last.
#pragma once

#include "layout.h"

#include <functional>

// Opens the menu for any cell of the page, also one that a hover region lies over.
void installCellMenu(const PageParts &page);

// What 「一覧表」 in the menu of a cell on one of `window`'s pages does with that page: open its
// whole table. Without one the item is not offered.
using TableOpener = std::function<void(const QWidget *page)>;
void setTableOpener(QWidget *window, TableOpener open);

// Gives the focus to the page's first cell; false when the page has none.
bool enterCells(const PageParts &page);
