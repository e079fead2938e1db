// The pipe page: four views of a straight pipe (SGP, SUS-TP, STPG, STS) with their value cells,
// and the three schedule selectors that choose which columns the stainless, STPG and STS cells
// read.
#pragma once

#include "layout.h"
#include "tablesheet.h"

#include <QWidget>

#include <array>

class BoundCell;
class DatabaseReader;
class DrawingBox;
class QComboBox;
class QLabel;

class PipePage : public QWidget
{
    Q_OBJECT
public:
    explicit PipePage(DatabaseReader *reader, QWidget *parent = nullptr);

    // Fills the three selectors and makes each first entry current, which binds their cells.
    void fillSelectors();

    const PageParts &parts() const { return m_parts; }
    DrawingBox *drawingBox() const { return m_picture1; }
    QComboBox *selector(int number) const; // 1 to 3
    // The columns of the whole table: each pipe kind's, with every schedule of the kinds that
    // have a selector ("SUS-TP Sch 40 厚さ t"), whichever schedule is chosen.
    QList<SheetColumn> sheetColumns() const;

    // The entry text of a schedule: "Sch" and the number right-aligned in three characters.
    static QString entryText(int schedule);
    // The column of a schedule for one kind: prefix, at least two digits, ending.
    static QString columnName(const QString &prefix, int schedule, const QString &ending);

private:
    void selectorClick(int number);
    // Tells a screen reader the choice the user made in selector `index` (0 to 2) and its values.
    void speakChoice(int index);

    struct Selector {
        QComboBox *combo;
        std::array<BoundCell *, 3> cells; // Da, t, w
        QLabel *label;                    // what a screen reader calls the selector
    };

    DrawingBox *m_picture1;
    TableNavigator *m_data1;
    std::array<Selector, 3> m_selectors;
    PageParts m_parts;
};
