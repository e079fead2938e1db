// Writes new Microsoft Access (Jet 3 and Jet 4) database files holding plain tables of text and
// numbers: what the pipe-db tool builds the sample database with and what tests make fixtures with.
// Reading stays with libmdb (see platform/accessfile.h).
#pragma once

#include "jettypes.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

#include <functional>

namespace jet {

enum class Version { Jet3, Jet4 };

struct Column {
    QString name;
    ColumnType type = ColumnType::Text;
    int textLength = 255; // Text only: characters (Jet 4) or bytes (Jet 3)
};

struct Table {
    QString name;
    QList<Column> columns;
    // QVariant() = NULL. Text and Memo cells hold QString; Double, Single and Date hold double
    // (a date as days since 1899-12-30, the fraction being the time of day); Long, Integer and
    // Byte hold int or qlonglong; Currency holds qlonglong ten-thousandths; Boolean holds bool,
    // and a NULL Boolean is stored as false (Access keeps no NULL there).
    QList<QList<QVariant>> rows;
};

struct WriteOptions {
    Version version = Version::Jet4;
    bool compressText = true;
    int codePage = 932; /* Jet 3 text code page: 932 or 1252 */
};

// What went wrong, and where: row counts from 1, 0 when the whole table (or file) is meant.
struct WriteError {
    QString table;
    int row = 0;
    QString column;
    QString message; // Japanese, without the place
    bool output = false; // the output failed, not the tables

    QString text() const;
};

// A table handed over row by row, so that no table has to be whole in memory.
struct TableSource {
    QString name;
    QList<Column> columns;
    // Fills `row` with the next row's values (as in Table::rows) and returns true; false after the last.
    std::function<bool(QList<QVariant> *row)> nextRow;
};

// Where a file goes as it is written. `offset` never lies past the end of what was written.
class Output
{
public:
    virtual ~Output() = default;
    virtual bool write(qint64 offset, const QByteArray &bytes, QString *error) = 0;
};

// Writes each page out as it fills, so memory stays that of a few pages whatever the size of
// the tables. On false the output holds a partial file, for the caller to throw away.
bool writeDatabase(const QList<TableSource> &tables, const WriteOptions &options, Output *out, WriteError *error);

// The whole file in memory. Returns false and fills `error` on bad input.
bool buildDatabase(const QList<Table> &tables, const WriteOptions &options, QByteArray *file, WriteError *error);

// Writes a new file (temp file beside the target, then rename). Returns false with a message on
// error; never leaves a partial file.
bool writeDatabase(const QString &path, const QList<Table> &tables, const WriteOptions &options, QString *error);

} // namespace jet
