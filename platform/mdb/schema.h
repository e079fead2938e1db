// What the program reads from pipe.mdb: the five tables in navigator order and, for each, every
// column that a page binds. No widgets here: pipe-db checks files against these tables, and the
// pages can be checked against them too.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace schema {

enum class Kind {
    NominalSize, // Ａ, Ｂ: shown as written ("1 1/2", "20x15"), so text
    Number,      // a dimension or a weight
};

struct Column {
    QString name;
    Kind kind;
};

struct Table {
    QString name;
    QList<Column> columns;

    const Column *column(const QString &name) const;
};

// One pipe kind's wall schedules: its columns are prefix + number + "_Da", "_t" and "_w".
struct ScheduleSeries {
    QString prefix;
    QStringList numbers; // as written in the column names ("05", "160")
};

// パイプ, レジューサ, エルボ, 同径チー, 異径チー, in that order.
const QList<Table> &tables();
QStringList tableNames();
// The table of that exact name, or null.
const Table *table(const QString &name);
// The schedule columns of パイプ, per selector: SUS304TPS, STPG38S, STS38S.
const QList<ScheduleSeries> &pipeSchedules();

} // namespace schema
