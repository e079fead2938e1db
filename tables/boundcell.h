// A read-only value cell: a passive label that shows what its navigator gives it, and its
// caption (the dimension's symbol) while there is no row or no such column. Which column it shows
// is the navigator's business.
#pragma once

#include <QLabel>

class BoundCell : public QLabel
{
    Q_OBJECT
public:
    explicit BoundCell(const QString &caption, QWidget *parent = nullptr);

    QString caption() const { return m_caption; }
    void showCaption() { setText(m_caption); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_caption;
};
