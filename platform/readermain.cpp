// pipe-mdb-reader: reads the named tables of one Access file and hands them to the window on
// standard output (readerprotocol.h), which runs this as a child under time and memory limits.
// A crash or a hang inside libmdb on a damaged file thus ends this process, never the window;
// and since each table is handed over as soon as it is read, it costs only the table it hit.
// Before libmdb sees a byte, the process is shut in (confinement.h): a fault that libmdb turns
// into running code finds nothing to reach but the file and the pipe.
//
//   pipe-mdb-reader FILE TABLE...     (FILE percent-encoded)

#include "accessfile.h"
#include "confinement.h"
#include "readerprotocol.h"

#include <QByteArray>
#include <QString>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#ifdef PIPE_READER_PROBE
#include "readerprobe.h"
#endif

namespace {

bool writeOut(const char *data, qsizetype size)
{
    while (size > 0) {
        const ssize_t n = ::write(STDOUT_FILENO, data, std::size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

struct MappedFile {
    void *bytes = nullptr;
    qint64 size = 0;
};

// Opens and maps the file while files can still be opened. libmdb then reads it from memory:
// the pages come in as it touches them, with no call that the confinement would have to allow.
ReadError mapFile(const QByteArray &path, MappedFile *out)
{
    const ReadError pathError = checkDatabasePath(path);
    if (pathError != ReadError::None)
        return pathError;
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return errno == ENOENT ? ReadError::FileNotFound : ReadError::NotReadable;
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
    out->bytes = bytes;
    out->size = st.st_size;
    return ReadError::None;
}

} // namespace

int main(int argc, char **argv)
{
    // Stored numbers are formatted by us, but libmdb's own text must not follow a locale.
    std::setlocale(LC_ALL, "C");
    int arg = 1;
#ifdef PIPE_READER_PROBE
    readerprobe::Probe probe(argc, argv, &arg);
#endif
    if (arg >= argc) {
        std::fputs("usage: pipe-mdb-reader FILE TABLE...   (FILE percent-encoded)\n", stderr);
        return 2;
    }

    const QByteArray path = readerprotocol::decodePath(argv[arg++]);
    MappedFile mapped;
    ReadError error = mapFile(path, &mapped);
    if (::chdir("/") != 0)
        std::fputs("pipe-mdb-reader: cannot leave the working folder\n", stderr);
#ifdef PIPE_READER_PROBE
    probe.prepare();
#endif
    confinement::setHardLimits();
    confinement::preloadConverters();
#ifdef PIPE_READER_PROBE
    if (probe.confined())
#endif
        confinement::confine();
#ifdef PIPE_READER_PROBE
    return probe.run();
#endif

    std::unique_ptr<AccessFile> file;
    if (error == ReadError::None)
        file = AccessFile::openBuffer(mapped.bytes, std::size_t(mapped.size), &error);
    if (!readerprotocol::writeStatus(writeOut, error, file ? mapped.size : 0))
        return 1;
    if (!file)
        return 0;

    for (quint32 index = 0; arg < argc; ++arg, ++index) {
        CompactTable table;
        const ReadError tableError = file->readTable(QString::fromUtf8(argv[arg]), &table);
        if (!readerprotocol::writeTable(writeOut, index, tableError, table))
            return 1;
    }
    return 0;
}
