// A record navigator over one table of the dimension database: four buttons that step through
// the rows, a caption between them, and the cells bound to it. The table is read whole when the
// navigator opens; stepping never touches the file again.
#pragma once

#include <QHash>
#include <QWidget>

class BoundCell;
class DatabaseReader;
class DimensionTableModel;
class QDataWidgetMapper;
class QLabel;

class TableNavigator : public QWidget
{
    Q_OBJECT
public:
    TableNavigator(const QString &tableName, const QString &caption, DatabaseReader *reader,
                   QWidget *parent = nullptr);

    QString tableName() const { return m_table; }
    QString caption() const;
    QByteArray databasePath() const;

    // Once the reader has read the table: opens it and stands on the first row. Returns the
    // message for the user when the file or the table cannot be opened, else an empty text.
    QString Open();
    bool isOpen() const { return m_open; }

    void MoveFirst();
    void MovePrevious();
    void MoveNext();
    void MoveLast();

    int rowCount() const;
    int currentRow() const; // -1 while there is no row
    // Stands on `row` (0-based) and shows it; a row outside the table changes nothing.
    void moveTo(int row);
    // The text of `column` in `row`, as a cell would show it; empty where there is no such column.
    QString text(int row, const QString &column) const;
    bool hasColumn(const QString &column) const;

    // The cells that follow this navigator, and the column each shows. A cell shows the column's
    // value of the current row, or its caption while there is no row or no such column.
    void bind(BoundCell *cell, const QString &column);
    // Shows another column in `cell`, of the same row, at once; the navigator does not move.
    void BindColumn(BoundCell *cell, const QString &column);
    bool binds(const BoundCell *cell) const { return m_columns.contains(cell); }
    QString columnOf(const BoundCell *cell) const { return m_columns.value(cell); }
    // Whether `cell` shows a value of the current row rather than its caption.
    bool showsValue(const BoundCell *cell) const;

    // The rows it steps through, for views of the whole table; it changes only when the
    // navigator opens.
    const DimensionTableModel *model() const { return m_model; }

signals:
    // The current row changed, by opening or by a move.
    void currentRowChanged(int row);
    // A move the user made (a button, a key, a typed size) changed the row.
    void stepped();

private:
    // Maps `cell` to `column` and, with `show`, shows that column of the current row at once.
    void remap(BoundCell *cell, const QString &column, bool show = true);
    // Runs `move` and tells when it changed the row.
    template<typename Move>
    void step(Move move);

    QString m_table;
    bool m_open = false;
    DatabaseReader *m_reader;
    DimensionTableModel *m_model;
    QDataWidgetMapper *m_mapper;
    QLabel *m_caption;
    QHash<const BoundCell *, QString> m_columns;
};
