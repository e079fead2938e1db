// Tables as the tools (pipe-db, the tests) hold them: column names and one text per cell.
#pragma once

#include "readerror.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

struct TableData {
    QStringList columns;
    // One text per cell, in column order; a null QString stands for a NULL value.
    QList<QStringList> rows;

    int columnIndex(const QString &name) const { return int(columns.indexOf(name)); }
};
