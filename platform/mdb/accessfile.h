// Reading Access files (Jet 3, Jet 4, and Access 2007 and later as far as libmdb can) through
// mdbtools' libmdb, in this process.
// Nothing calls this on a user's file but pipe-mdb-reader: libmdb can crash, hang or run out of
// memory on damaged files, so the window and pipe-db read through that guarded child process
// (databasereader.h). The fuzz targets use it directly.
#pragma once

#include "compacttable.h"
#include "tabledata.h"

#include <cstddef>
#include <cstdio>
#include <memory>

class AccessFile
{
public:
    ~AccessFile();
    AccessFile(const AccessFile &) = delete;
    AccessFile &operator=(const AccessFile &) = delete;

    // Opens the file read-only. On failure returns null and sets `error`. The path is taken as
    // the system's bytes (nativepath.h); the text form is for callers that only have text.
    static std::unique_ptr<AccessFile> open(const QByteArray &nativePath, ReadError *error);
    static std::unique_ptr<AccessFile> open(const QString &path, ReadError *error);
    // Opens a file held in memory; the bytes must outlive the object.
    static std::unique_ptr<AccessFile> openBuffer(void *data, std::size_t size, ReadError *error);
#ifdef _WIN32
    // Opens the file behind a stream opened for binary reading, at its start; takes the stream.
    static std::unique_ptr<AccessFile> openStream(std::FILE *stream, ReadError *error);
#endif

    int jetVersion() const; // 3, or 4 for Jet 4 and the Access 2007 formats built on it
    int codePage() const;
    // The user tables, in catalogue order.
    QStringList tableNames() const;
    // Reads a whole table; the name must match exactly.
    ReadError readTable(const QString &name, CompactTable *out) const;
    ReadError readTable(const QString &name, TableData *out) const;

    // How each column of a table is stored, in column order (what `pipe-db export` records so
    // that a round trip keeps the types).
    struct ColumnInfo {
        QString name;
        int type = 0; // Jet's type code (jet::TypeCode), as stored, known to us or not
        int size = 0; // bytes in the row; for Text, the column's length in bytes
    };
    ReadError readColumns(const QString &name, QList<ColumnInfo> *out, qint64 *rowCount = nullptr) const;

    // What readTable answers besides tables, for callers that reach the file only through
    // pipe-mdb-reader. Jet allows no control characters in names, so no table is called so.
    // The catalogue: per user table its name and the Jet version (3 or 4). A table's columns:
    // per column its name, type code and size, as ColumnInfo holds them, and the table's row
    // count. A table's rows from `first`, `count` of them (all the rest when negative), so that
    // a large table can be taken in parts.
    static const QString catalogueRequest;
    static QString columnsRequest(const QString &table);
    static QString rowsRequest(const QString &table, qint64 first, qint64 count);

private:
    explicit AccessFile(void *handle) : m_mdb(handle) {}
    ReadError readRows(const QString &name, qint64 first, qint64 count, CompactTable *out) const;
    static std::unique_ptr<AccessFile> adopt(void *handle, bool newerFormat, ReadError *error);
    // Lets go of the pages of a mapped file read so far: they come back from the page cache when
    // touched again, and a long table does not keep the whole file resident.
    void releasePages() const;
    void *m_mdb; // MdbHandle, kept out of this header (libmdb's header needs glib first)
    void *m_buffer = nullptr; // the mapped file, where it was opened from one
    std::size_t m_bufferSize = 0;
};

// Names what is wrong with a path before it is opened: missing, a folder, no file at all (a FIFO
// or a device, which opening could block on or set going). Whether it can be read, the one open
// that follows tells (openFailure).
ReadError checkDatabasePath(const QByteArray &nativePath);
// What an open that failed with this errno means to the user.
ReadError openFailure(int errnum);
