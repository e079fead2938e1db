// The cells of a page for a keyboard user and the small menu of a cell: a right click, the Menu
// key or Shift+F10 on a cell opens it, to copy the cell's value, the whole size it belongs to, or
// the drawing with its values. Down on the tab strip stands on the page's first cell; the arrows
// go from cell to cell in the order a copied size lists them, Home and End to the first and last.
#pragma once

#include "layout.h"

// Opens the menu for any cell of the page, also one that a hover region lies over.
void installCellMenu(const PageParts &page);

// Gives the focus to the page's first cell; false when the page has none.
bool enterCells(const PageParts &page);
