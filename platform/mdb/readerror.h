// What can keep a table from opening, and the words each reader of it is told: the window's
// message box names the file in a whole sentence, pipe-db puts the path before its text.
#pragma once

#include <QByteArray>
#include <QString>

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

// The window's text for a failed open, in Japanese, naming the file and the table. The path is
// shown as nativepath::display() writes it.
QString readErrorMessage(ReadError error, const QByteArray &nativePath, const QString &table);
// For callers that hold the path as text already.
QString readErrorMessage(ReadError error, const QString &path, const QString &table);

// pipe-db's text for the same error, to follow "path: エラー: ".
QString readErrorToolText(ReadError error, const QString &table);
