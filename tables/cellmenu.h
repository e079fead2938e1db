// The small menu that a right click on a value or nominal-size cell opens: copy the cell's value,
// the whole size it belongs to, or the drawing with its values.
#pragma once

#include "layout.h"

#include <functional>

// Opens the menu for any cell of the page, also one that a hover region lies over.
void installCellMenu(const PageParts &page);

// What 「一覧表」 in the menu of a cell on one of `window`'s pages does with that page: open its
// whole table. Without one the item is not offered.
using TableOpener = std::function<void(const QWidget *page)>;
void setTableOpener(QWidget *window, TableOpener open);
