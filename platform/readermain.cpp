// pipe-mdb-reader: reads the named tables of one Access file and hands them to the window on
// standard output (readerprotocol.h), which runs this as a child under time and memory limits.
// A crash or a hang inside libmdb on a damaged file thus ends this process, never the window;
// and since each table is handed over as soon as it is read, it costs only the table it hit.
//
//   pipe-mdb-reader [--limits=LIMITS] FILE TABLE...     (FILE percent-encoded)

#include "accessfile.h"
#include "readerprotocol.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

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

qint64 fileSize(const QByteArray &path)
{
    struct stat st;
    return ::stat(path.constData(), &st) == 0 ? qint64(st.st_size) : 0;
}

// The window stops this process when a table runs past its limits; these are the same limits
// kept by the process itself, should the window not be there to watch. Only the soft limits
// move, within the hard ones the window set.
void limitNextTable(const readerprotocol::Limits &limits, qint64 size)
{
    struct rusage used;
    struct rlimit cpu;
    if (::getrusage(RUSAGE_SELF, &used) == 0 && ::getrlimit(RLIMIT_CPU, &cpu) == 0) {
        const rlim_t want = rlim_t(used.ru_utime.tv_sec + used.ru_stime.tv_sec) + rlim_t(limits.tableMsFor(size) / 1000) + 2;
        cpu.rlim_cur = cpu.rlim_max == RLIM_INFINITY ? want : std::min(want, cpu.rlim_max);
        ::setrlimit(RLIMIT_CPU, &cpu);
    }
#ifndef PIPE_SANITIZED
    // Address space, not resident memory: libraries and glib's arenas reserve far more than
    // they touch, so this only stops a runaway before it takes the machine.
    struct rlimit as;
    if (::getrlimit(RLIMIT_AS, &as) == 0) {
        const rlim_t want = std::max(rlim_t(2048) << 20, rlim_t(2 * limits.residentFor(size)));
        const rlim_t grown = std::max<rlim_t>(as.rlim_cur, want);
        as.rlim_cur = as.rlim_max == RLIM_INFINITY ? grown : std::min(grown, as.rlim_max);
        ::setrlimit(RLIMIT_AS, &as);
    }
#endif
}

} // namespace

int main(int argc, char **argv)
{
    // Stored numbers are formatted by us, but libmdb's own text must not follow a locale.
    std::setlocale(LC_ALL, "C");
    int arg = 1;
    readerprotocol::Limits limits;
    if (arg < argc && QByteArrayView(argv[arg]).startsWith("--")) {
        const auto given = readerprotocol::Limits::fromArgument(argv[arg]);
        if (!given) {
            std::fputs("pipe-mdb-reader: bad --limits\n", stderr);
            return 2;
        }
        limits = *given;
        ++arg;
    }
    if (arg >= argc) {
        std::fputs("usage: pipe-mdb-reader [--limits=LIMITS] FILE TABLE...   (FILE percent-encoded)\n", stderr);
        return 2;
    }

    const QByteArray path = readerprotocol::decodePath(argv[arg++]);
    ReadError error = ReadError::None;
    std::unique_ptr<AccessFile> file = AccessFile::open(path, &error);
    const qint64 size = file ? fileSize(path) : 0;
    if (!readerprotocol::writeStatus(writeOut, error, size))
        return 1;
    if (!file)
        return 0;

    for (quint32 index = 0; arg < argc; ++arg, ++index) {
        limitNextTable(limits, size);
        CompactTable table;
        const ReadError tableError = file->readTable(QString::fromUtf8(argv[arg]), &table);
        if (!readerprotocol::writeTable(writeOut, index, tableError, table))
            return 1;
    }
    return 0;
}
