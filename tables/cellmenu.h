// The small menu that a right click on a value or nominal-size cell opens: copy the cell's value,
// the whole size it belongs to, or the drawing with its values.
#pragma once

#include "layout.h"

// Opens the menu for any cell of the page, also one that a hover region lies over.
void installCellMenu(const PageParts &page);
