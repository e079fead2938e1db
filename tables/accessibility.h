// What screen readers are told about the pages: a value cell is named by what it means and reads
// as its value; controls that nobody sees are kept out of what is announced.
#pragma once

#include <QString>

class BoundCell;
class QWidget;

namespace accessibility {

// Names `cell` ("SGP 外径 D"); its value and text are what it shows.
void describeCell(BoundCell *cell, const QString &meaning);

// Keeps `widget` out of what screen readers announce: it still works, it is never shown.
void silence(QWidget *widget);

} // namespace accessibility
