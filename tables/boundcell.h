// A read-only value cell: shows one column of its navigator's current row as plain text, and
// its caption (the dimension's symbol) while there is no row or no such column.
#pragma once

#include <QLabel>

class TableNavigator;

class BoundCell : public QLabel
{
    Q_OBJECT
public:
    explicit BoundCell(const QString &caption, QWidget *parent = nullptr);

    QString caption() const { return m_caption; }
    QString columnName() const { return m_column; }
    TableNavigator *navigator() const { return m_navigator; }

    // Shows another column of the same row at once; the navigator does not move.
    void BindColumn(const QString &column);

    void showCaption() { setText(m_caption); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    friend class TableNavigator;
    QString m_caption;
    QString m_column;
    TableNavigator *m_navigator = nullptr;
};
