// One table of the dimension database as a read-only Qt model: a row per nominal size.
#pragma once

#include "compacttable.h"

#include <QAbstractTableModel>

class DimensionTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    void setTable(const CompactTable &table);
    const CompactTable &table() const { return m_table; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    CompactTable m_table;
};
