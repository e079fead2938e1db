#include "dimensiontablemodel.h"

void DimensionTableModel::setTable(const TableData &table)
{
    beginResetModel();
    m_table = table;
    endResetModel();
}

int DimensionTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_table.rows.size());
}

int DimensionTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_table.columns.size());
}

QVariant DimensionTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    // NULL shows as an empty cell.
    const QString &text = m_table.rows.at(index.row()).at(index.column());
    return text.isNull() ? QString(QLatin1String("")) : text;
}
