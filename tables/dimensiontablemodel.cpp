/*
 * Presents a CompactTable through the model interface; setTable swaps it inside a model reset, so
 * every attached view fetches everything again.
 */
#include "dimensiontablemodel.h"

void DimensionTableModel::setTable(const CompactTable &table)
{
    beginResetModel();
    m_table = table;
    endResetModel();
}

int DimensionTableModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: any valid parent has no rows or columns.
    return parent.isValid() ? 0 : m_table.rowCount();
}

int DimensionTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_table.columnCount();
}

QVariant DimensionTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    // NULL shows as an empty cell.
    const QString text = m_table.text(index.row(), index.column());
    // A null text becomes an empty, non-null string, so a view shows an empty cell.
    return text.isNull() ? QString(QLatin1String("")) : text;
}
