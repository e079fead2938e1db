// A schedule selector: a drop-down list that draws its closed box itself. The styles' arrow
// buttons and paddings take half of the narrow box and cut "Sch160" to "Sch16"; here the arrow
// takes a strip at the right and the rest is the entry's. Colours follow the desktop palette.
#pragma once

#include <QComboBox>

class ScheduleBox : public QComboBox
{
    Q_OBJECT
public:
    explicit ScheduleBox(QWidget *parent = nullptr);

    // The part of the box that shows the current entry, in widget coordinates.
    QRect textRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;
};
