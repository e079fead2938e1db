// The pipe page: four views of a straight pipe (SGP, SUS-TP, STPG, STS) with their value cells,
// and the three schedule selectors that choose which columns the stainless, STPG and STS cells
// read.
#pragma once

#include "layout.h"

#include <QObject>

#include <array>

class BoundCell;
class DatabaseReader;
class QComboBox;
class QLabel;
class QWidget;
struct PageDef;

// Builds the page into `page` and keeps its selectors working; it lives as long as the page.
class PipePage : public QObject
{
    Q_OBJECT
public:
    PipePage(QWidget *page, const PageDef &def, DatabaseReader *reader);

    // The one on `page`, or null.
    static PipePage *of(const QWidget *page);

    const PageParts &parts() const { return m_parts; }
    QComboBox *selector(int number) const; // 1 to 3

private:
    void selectorClick(int index);
    // Tells a screen reader the choice the user made in selector `index` (0 to 2) and its values.
    void speakChoice(int index);

    struct Selector {
        QComboBox *combo;
        std::array<BoundCell *, 3> cells; // Da, t, w
        QLabel *label;                    // what a screen reader calls the selector
    };

    TableNavigator *m_data1;
    std::array<Selector, 3> m_selectors;
    PageParts m_parts;
};

PageParts createPipePage(QWidget *page, const PageDef &def, DatabaseReader *reader);
