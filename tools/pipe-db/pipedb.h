// The work behind the pipe-db command: a folder of CSV files to an Access file and back.
#pragma once

#include "jetwriter.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

class QTextStream;

namespace pipedb {

// Where an input went wrong. line 0 means the file as a whole (its name, or it is empty).
struct Problem {
    QString file;
    int line = 0;
    QString message;

    QString text() const;
};

// Columns that hold nominal sizes ("15", "1/2", "20x15"): text even when every value looks
// like a number.
bool isAlwaysText(const QString &column);
// A decimal number as pipe-db accepts it in a numeric column: "12", "-0.5", ".5", "1E-08".
bool parseNumber(const QString &text, double *value);

// Turns one CSV file into a table: header row = column names, an empty field = NULL, a column
// whose every non-empty field is a number becomes Double, the others Text. `lines` receives the
// line of each row, for error messages.
bool tableFromCsv(const QString &fileName, const QByteArray &data, const jet::WriteOptions &options,
                  jet::Table *table, QList<int> *lines, Problem *problem);

using Progress = std::function<void(const QString &)>;

// pipe-db build: every *.csv in `dir`, in file-name order, into a new file at `output`.
bool build(const QString &dir, const QString &output, const jet::WriteOptions &options, Problem *problem,
           const Progress &progress = {});
// pipe-db export: every user table of `database`, in catalogue order, to `dir`/NAME.csv.
bool exportCsv(const QString &database, const QString &dir, Problem *problem, const Progress &progress = {});

// The whole command line (arguments without the program name); returns the exit status.
int run(const QStringList &arguments, QTextStream &out, QTextStream &err);

} // namespace pipedb
