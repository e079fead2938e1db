// A navigator's whole table as the table window shows it: one column for each column that the
// page's cells bind, headed by what those cells mean, over the rows the navigator already holds.
#pragma once

#include "layout.h"

#include <QAbstractTableModel>
#include <QHash>

#include <functional>

class DimensionTableModel;

// The columns of `navigator`'s cells on `page`, each once, in the page's order of its cells. A
// column that several cells show is headed by what their names share: the D of all four pipe
// kinds is "外径 D". A cell in the page's `sheetColumns` stands for the columns given there; a
// cell without a column stands for none.
QList<SheetColumn> boundColumns(const PageParts &page, const TableNavigator *navigator);

class TableSheetModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    // Follows the navigator's rows as they are: nothing is copied, and a table that arrives
    // later (or again) shows at once.
    TableSheetModel(const TableNavigator *navigator, QList<SheetColumn> columns, QObject *parent = nullptr);

    const TableNavigator *navigator() const { return m_navigator; }
    const SheetColumn &sheetColumn(int section) const { return m_columns[section]; }
    // Ａ and Ｂ are written sizes ("1 1/2", "20x15"); everything else is a number.
    bool isNumber(int section) const { return m_numbers[section]; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // The cells of `rows` and `columns` (each in ascending order) for a spreadsheet, as the cell
    // menu copies a size: a heading line ("SGP 外径 D (Ｄ)"), then a line per row; a cell that
    // is not in `selected` (when given) stays empty.
    QString text(const QList<int> &rows, const QList<int> &columns,
                 const std::function<bool(int row, int column)> &selected = {}) const;

private:
    void mapColumns();

    const TableNavigator *m_navigator;
    const DimensionTableModel *m_source;
    QList<SheetColumn> m_columns;
    QList<int> m_sourceColumns; // -1 where the file lacks the column
    QList<bool> m_numbers;
};
