// The work behind the pipe-db command: a folder of CSV files to an Access file and back, and a
// check of either against what the program reads. Paths are the system's bytes (files.h).
#pragma once

#include "check.h"
#include "jetwriter.h"
#include "types.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdio>

namespace pipedb {

class Diagnostics;

// One CSV file read as a table: the text for checking, the typed values for the writer.
struct CsvTable {
    SourceTable source;
    jet::Table table;          // its rows only when asked for
    QList<TypeSpec> types;     // of each column
    bool rowsRead = false; // `source` is whole, even if some cells could not be converted
};

// Reads one CSV file (`path` as shown in messages) as the table `tableName`: the first record
// names the columns, an empty field is NULL, trailing empty rows are dropped. Each column takes
// its type from `types`, or else: nominal sizes are Text, a column the pages read as a number
// or one whose non-empty cells are mostly numbers is Double (every cell that is not a number is
// an error), any other Text. Reports to `d`; false when anything is in error. Without
// `keepValues` the cells are checked but `table` gets no rows.
bool tableFromCsv(const QString &tableName, const QString &path, const QByteArray &data, const jet::WriteOptions &options,
                  const ColumnTypes &types, CsvTable *out, Diagnostics *d, bool keepValues = true);

// The same for a file on disk (`path` as the system names it), read a piece at a time and again
// on each pass, so that memory does not grow with the file; its rows are left in the file
// (`out->source.openRows`), and `out->table` gets no rows.
bool tableFromCsvFile(const QString &tableName, const QByteArray &path, const jet::WriteOptions &options,
                      const ColumnTypes &types, CsvTable *out, Diagnostics *d);

struct BuildOptions {
    jet::WriteOptions write;
    bool all = false; // every CSV file, not only the five tables
};
// pipe-db build: the CSV files of `dir` into a new file at `output`, replaced only when all went well.
bool build(const QByteArray &dir, const QByteArray &output, const BuildOptions &options, Diagnostics *d);

struct ExportOptions {
    bool force = false; // write into a folder that already holds CSV files
    bool bom = false;   // begin each file with a byte order mark, for spreadsheets that need one
};
// pipe-db export: every user table of `database` (Access's own MSys tables aside) to
// `dir`/TABLE.csv, and the column types to `dir`/types.csv; a table that build --all would
// refuse is named and left out. Tables are read in parts through the reader process and written
// as they come.
bool exportCsv(const QByteArray &database, const QByteArray &dir, const ExportOptions &options, Diagnostics *d);

// pipe-db check: a database file or a CSV folder. False when it could not be read at all; the
// findings are counted in `d`.
bool check(const QByteArray &path, const jet::WriteOptions &options, Diagnostics *d);

// The whole command line (arguments without the program name, as the system gave them); returns
// the exit status.
int run(const QList<QByteArray> &arguments, std::FILE *out, std::FILE *err);

} // namespace pipedb
