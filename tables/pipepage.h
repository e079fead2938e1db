// The pipe page: four views of a straight pipe (SGP, SUS-TP, STPG, STS) with their value cells,
// and the three schedule selectors that choose which columns the stainless, STPG and STS cells
// read.
#pragma once

#include <QWidget>

class DatabaseReader;
class DrawingBox;
class QComboBox;
class TableNavigator;

class PipePage : public QWidget
{
    Q_OBJECT
public:
    explicit PipePage(DatabaseReader *reader, QWidget *parent = nullptr);

    // Fills the three selectors and makes each first entry current, which binds their cells.
    void fillSelectors();

    TableNavigator *navigator() const { return m_data1; }
    DrawingBox *drawingBox() const { return m_picture1; }
    QComboBox *selector(int number) const; // 1 to 3

    // The entry text of a schedule: "Sch" and the number right-aligned in three characters.
    static QString entryText(int schedule);
    // The column of a schedule for one kind: prefix, at least two digits, ending.
    static QString columnName(const QString &prefix, int schedule, const QString &ending);

private:
    void selectorClick(int number);

    DrawingBox *m_picture1;
    TableNavigator *m_data1;
    QComboBox *m_combos[3];
};
