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
#include "fdwrite.h"
#include "readerfile.h"
#include "nativepath.h"
#include "readerprotocol.h"

#include <QByteArray>
#include <QString>

#include <clocale>
#include <cstdio>

#ifdef PIPE_READER_PROBE
#include "readerprobe.h"
#endif

namespace {

// False when the window has stopped listening.
bool writeOut(const char *data, qsizetype size)
{
    return fdwrite::all(1, data, size);
}

} // namespace

int main(int argc, char **argv)
{
    // Stored numbers are formatted by us, but libmdb's own text must not follow a locale.
    std::setlocale(LC_ALL, "C");
    readerfile::prepareProcess();
    int arg = 1;
#ifdef PIPE_READER_PROBE
    readerprobe::Probe probe(argc, argv, &arg);
#endif
    if (arg >= argc) {
        std::fputs("usage: pipe-mdb-reader FILE TABLE...   (FILE percent-encoded)\n", stderr);
        return 2;
    }

    const QList<QByteArray> arguments = nativepath::arguments(argc, argv);
    const QByteArray path = readerprotocol::decodePath(arguments.value(arg++));
    readerfile::File input;
    ReadError error = input.open(path);
    readerfile::leaveWorkingFolder();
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
        file = input.read(&error);
    if (!readerprotocol::writeStatus(writeOut, error, file ? input.size() : 0))
        return 1;
    if (!file)
        return 0;

    for (quint32 index = 0; arg < arguments.size(); ++arg, ++index) {
        CompactTable table;
        const ReadError tableError = file->readTable(QString::fromUtf8(arguments[arg]), &table);
        if (!readerprotocol::writeTable(writeOut, index, tableError, table))
            return 1;
    }
    return 0;
}
