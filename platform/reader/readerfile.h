// What pipe-mdb-reader needs of the system it runs on: its standard output, and
// the file it reads, opened while files can still be opened.
#pragma once

#include "accessfile.h"

#include <QByteArray>
#include <QList>

#include <memory>

namespace readerfile {

// Before anything else: the answer goes out byte for byte, and a fault never waits on a dialog.
void prepareProcess();

// So that the reader holds no folder of the user's.
void leaveWorkingFolder();

class File
{
public:
    File() = default;
    ~File();
    File(const File &) = delete;
    File &operator=(const File &) = delete;

    // Opens the file, which from then on is what the reader reads whatever the path becomes.
    ReadError open(const QByteArray &path);
    // Hands the file opened to libmdb; once only.
    std::unique_ptr<AccessFile> read(ReadError *error);
    qint64 size() const { return m_size; }

private:
    void *m_handle = nullptr; // the mapped bytes, or the stream
    qint64 m_size = 0;
};

} // namespace readerfile
