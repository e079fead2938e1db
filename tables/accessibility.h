// What screen readers are told: a value cell is named by what it means and the value it shows;
// steps of a navigator and other changes nobody has the focus on are announced once; controls
// that nobody sees are kept out of what is announced.
#pragma once

#include <QString>

#include <functional>

class BoundCell;
class QTabBar;
class QWidget;
class TableNavigator;
struct PageParts;

namespace accessibility {

// Names `cell` by what it means ("SGP 外径 D"); a screen reader hears that and the value it shows.
void describeCell(BoundCell *cell, const QString &meaning);

// What a screen reader hears of `cell`: "SGP 外径 D 60.5", or its meaning alone while it shows
// no value.
QString spokenCell(const BoundCell *cell);

// The size `navigator` stands on, as its A and B columns read: "50A 2B"; empty without a row.
QString spokenSize(const TableNavigator *navigator);

// Speaks `text` once, wherever the focus is: a notification of `window` is shown with it.
void announce(QWidget *window, const QString &text);

// While one lives, an announcement waits until `ms` have passed without another: a screen reader
// echoes each typed key, which would cut short what the key before had moved to.
class Settling
{
public:
    explicit Settling(int ms);
    ~Settling();
    Settling(const Settling &) = delete;
    Settling &operator=(const Settling &) = delete;

private:
    int m_previous;
};

// A page that tells its steps: each move of one of its navigators is announced with the new size
// (with the table's name where the page has two), followed by the focused cell's new value; and
// its tab at `index` carries the sizes shown, so that turning to the page says them.
void speakSteps(QTabBar *tabs, int index, const PageParts &page);

// Makes `label` a link for screen readers: named by its text, opened by `open`.
void describeLink(QWidget *label, std::function<void()> open);

// Keeps `widget` out of what screen readers announce: it still works, it is never shown.
void silence(QWidget *widget);

} // namespace accessibility
