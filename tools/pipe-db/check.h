// Checks tables, read from CSV files or from an Access file, against what the program's pages
// read (schema.h): the five tables, their columns by exact name, numbers where numbers belong,
// no empty rows, nominal sizes present, in a nominal size's shape and ascending. A finding is a
// warning, as the data can still be built though the window would show a symbol or a gap where
// a value belongs; only a nominal size a spreadsheet has changed is more, where build asks.
#pragma once

#include "diagnostics.h"
#include "schema.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace pipedb {

class Diagnostics;

// The rows of a table read again from their file, one at a time.
class RowCursor
{
public:
    virtual ~RowCursor() = default;
    // False at the end, or when the file no longer gives what it gave before: failed().
    virtual bool next(QStringList *fields) = 0;
    virtual bool failed() const = 0;
};

struct SourceTable {
    enum class Origin { Csv, Database };
    Origin origin = Origin::Csv;
    QString file; // the CSV file or the database, as shown in messages
    QString name;
    QStringList columns;
    QList<QStringList> rows; // a null string for an empty cell
    // For a file too large to hold: its rows, read again on each pass, and how many there are.
    std::function<std::unique_ptr<RowCursor>()> openRows;
    qsizetype fileRows = 0;
    int headerLine = 1;
    QList<int> lines;         // CSV: the line of each row
    QSet<int> numbersChecked; // columns whose cells were already checked as numbers

    qsizetype rowCount() const { return openRows ? fileRows : rows.size(); }
    // Each row in order; false when the file could not be read through again.
    bool forEachRow(const std::function<void(qsizetype, const QStringList &)> &visit) const;

    // Places for messages: "file:line" for CSV, "file: table.column row N" for a database.
    QString whereTable() const;
    QString whereHeader() const;
    QString whereRow(qsizetype row) const;
    QString whereCell(qsizetype row, qsizetype column) const;
    // What a cell message begins with: the column's name for CSV (the place names only the line).
    QString cellSubject(qsizetype column) const;
};

// For a file that no longer reads as it did a moment before.
QString changedWhileRead();

// A name that differs from `wanted` only in ways a person does not see or does not mean (blanks
// at either end, decomposed Unicode, full-width against half-width, letter case): the first such
// name among `candidates`, with what differs in `how`. Empty when there is none.
QString nearMiss(const QString &wanted, const QStringList &candidates, QString *how);

// Reports each of the five tables missing from `found`, with a near miss if there is one.
// `where` is the folder or the database; `suffix` is ".csv" for a folder.
void checkTableNames(const QStringList &found, const QString &where, const QString &suffix, Diagnostics *d);

// Reports what the pages would miss in one table. A nominal size that a spreadsheet has
// changed (a date, a decimal for a fraction, padding) is reported as `sizeDamage`: build
// refuses it, check warns.
void checkTable(const SourceTable &table, const schema::Table &expected, Diagnostics *d,
                Severity sizeDamage = Severity::Warning);

// Why a nominal size (Ａ or Ｂ) does not have a nominal size's shape: numbers, n/m or n n/m,
// joined by x or ×, half- or full-width; with the likely cause and what to do. Empty when it
// has. `fullWidthStrays`: the column is otherwise half-width. `damage`: a spreadsheet's doing
// (a date, a decimal, padding, a stray full-width digit) rather than the data's own form.
QString nominalSizeProblem(const QString &text, bool fullWidthStrays, bool *damage);

// The order key of a row's nominal size: the leading number of Ａ ("20x15" -> 20), else the
// leading inch value of Ｂ ("1 1/2" -> 1.5, "3/4x1/2" -> 0.75). False when neither has one.
bool sizeKey(const QString &a, const QString &b, double *key);

} // namespace pipedb
