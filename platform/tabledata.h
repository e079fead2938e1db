// Tables as the program holds them once read: column names and one text per cell.
#pragma once

#include <QHash>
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
    Hung,           // the reader ran past its time or memory limit, or died
    ReaderMissing,  // the reader program could not be started
};

struct TableData {
    QStringList columns;
    // One text per cell, in column order; a null QString stands for a NULL value.
    QList<QStringList> rows;

    int columnIndex(const QString &name) const { return columns.indexOf(name); }
};

struct TableResult {
    ReadError error = ReadError::None;
    TableData data;
};

struct DatabaseResult {
    ReadError fileError = ReadError::None;
    QHash<QString, TableResult> tables;

    // The error that keeps a navigator over `table` from opening, or None.
    ReadError errorFor(const QString &table) const;
};

// The user-facing text for a failed open, in Japanese, naming the path and the cause.
QString readErrorMessage(ReadError error, const QString &path, const QString &table);

// The form in which the reader process hands its tables to the window.
class QDataStream;
QDataStream &operator<<(QDataStream &out, const DatabaseResult &result);
QDataStream &operator>>(QDataStream &in, DatabaseResult &result);
