#include "readerfile.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace readerfile {

void prepareProcess() {}

void leaveWorkingFolder()
{
    if (::chdir("/") != 0)
        std::fputs("pipe-mdb-reader: cannot leave the working folder\n", stderr);
}

File::~File() = default; // the mapping ends with the process

// Opens and maps the file while files can still be opened. libmdb then reads it from memory:
// the pages come in as it touches them, with no call that the confinement would have to allow.
ReadError File::open(const QByteArray &path)
{
    const ReadError pathError = checkDatabasePath(path);
    if (pathError != ReadError::None)
        return pathError;
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return openFailure(errno);
    struct stat st;
    // The path may have changed since it was looked at: what counts is what was opened.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) {
        ::close(fd);
        return ReadError::NotDatabase;
    }
    void *bytes = ::mmap(nullptr, std::size_t(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    const int mapError = errno;
    ::close(fd); // the mapping keeps the file
    if (bytes == MAP_FAILED)
        return mapError == ENOMEM ? ReadError::OverMemory : ReadError::NotReadable;
    m_handle = bytes;
    m_size = st.st_size;
    return ReadError::None;
}

std::unique_ptr<AccessFile> File::read(ReadError *error)
{
    return AccessFile::openBuffer(m_handle, std::size_t(m_size), error);
}

} // namespace readerfile
