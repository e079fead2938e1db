// What can keep a table from opening, the words the user reads about it, and tables as the tools
// (pipe-db, the tests) hold them: column names and one text per cell.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

enum class ReadError {
    None,
    FileNotFound,   // nothing at the path
    IsDirectory,    // the path names a folder
    NotReadable,    // exists, but may not be read (permissions)
    NotDatabase,    // not an Access file, or damaged beyond reading
    TableMissing,   // the file is fine but lacks the table
    TableDamaged,   // the table is listed but its pages cannot be read
    Hung,           // opening the file ran past the reader's time limit
    ReaderMissing,  // the reader program could not be started
    TableHung,      // reading the table ran past the reader's time limit
    NewerFormat,    // Access 2007 or later (ACE), in a form libmdb cannot read
    UnknownVersion, // an Access file whose format version nothing here knows
    FolderGone,     // the working folder no longer exists, so there is no path to read
    OverMemory,     // opening the file ran past the reader's memory limit
    TableOverMemory,// reading the table ran past the reader's memory limit
    Stopped,        // the reader was stopped from outside before the file opened
    TableStopped,   // the reader was stopped from outside while reading the table
};
constexpr int lastReadError = int(ReadError::TableStopped);

struct TableData {
    QStringList columns;
    // One text per cell, in column order; a null QString stands for a NULL value.
    QList<QStringList> rows;

    int columnIndex(const QString &name) const { return int(columns.indexOf(name)); }
};

// The user-facing text for a failed open, in Japanese, naming the file and the table. The path
// is shown as nativepath::display() writes it.
QString readErrorMessage(ReadError error, const QByteArray &nativePath, const QString &table);
// For callers that hold the path as text already.
QString readErrorMessage(ReadError error, const QString &path, const QString &table);
