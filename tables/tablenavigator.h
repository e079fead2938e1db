// A record navigator over one table of the dimension database: four buttons that step through
// the rows, a caption between them, and the cells bound to it. The table is read whole when the
// navigator opens; stepping never touches the file again.
#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

class BoundCell;
class DatabaseReader;
class DimensionTableModel;
class QDataWidgetMapper;
class QLabel;
class QToolButton;

class TableNavigator : public QWidget
{
    Q_OBJECT
public:
    TableNavigator(const QString &tableName, const QString &caption, DatabaseReader *reader,
                   QWidget *parent = nullptr);

    QString tableName() const { return m_table; }
    QString caption() const;
    QByteArray databasePath() const { return m_path; }

    // Given by the window's load step; starts reading the file in the background.
    void setDatabasePath(const QByteArray &nativePath);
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
    // Text of `column` in the current row; null when there is no row or no such column.
    QString currentValue(const QString &column) const;

    const QList<BoundCell *> &cells() const { return m_cells; }
    void addCell(BoundCell *cell, const QString &column);

signals:
    void rowChanged(int row);

private:
    friend class BoundCell;
    void remapCell(BoundCell *cell);

    QString m_table;
    QByteArray m_path;
    bool m_open = false;
    DatabaseReader *m_reader;
    DimensionTableModel *m_model;
    QDataWidgetMapper *m_mapper;
    QLabel *m_caption;
    QList<BoundCell *> m_cells;
};
