// Fuzz target: bytes as pipe.mdb, read the way pipe-mdb-reader reads it for the window. Open the
// file, read the five tables, turn every value into its cell text, and hand the result through
// the same frames the window receives it by. Anything the window would reject as malformed
// (a table whose storage does not add up, an error code out of range, frames that do not read
// back) is a finding, not just a crash.
#include "accessfile.h"
#include "readerprotocol.h"
#include "tabledata.h"

#include <QByteArray>

#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

const QStringList &pipeTables()
{
    static const QStringList names{QStringLiteral("パイプ"), QStringLiteral("レジューサ"), QStringLiteral("エルボ"),
                                   QStringLiteral("同径チー"), QStringLiteral("異径チー")};
    return names;
}

void require(bool ok)
{
    if (!ok)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    std::setlocale(LC_ALL, "C"); // as the reader does
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // libmdb keeps the buffer and may write into its page cache around it: give it its own copy.
    std::vector<std::uint8_t> bytes(data, data + size);
    ReadError fileError = ReadError::None;
    std::unique_ptr<AccessFile> file = AccessFile::openBuffer(bytes.data(), bytes.size(), &fileError);
    require(bool(file) == (fileError == ReadError::None));

    QByteArray wire;
    const readerprotocol::Sink sink = [&wire](const char *d, qsizetype n) {
        wire.append(d, n);
        return true;
    };
    require(readerprotocol::writeStatus(sink, fileError, qint64(size)));
    QList<ReadError> errors;
    QList<CompactTable> tables;
    if (file) {
        const QStringList names = file->tableNames();
        std::size_t touched = 0;
        for (const QString &n : names)
            touched += std::size_t(n.size());
        for (const QString &table : pipeTables()) {
            CompactTable t;
            const ReadError error = file->readTable(table, &t);
            require(error == ReadError::None || error == ReadError::TableMissing || error == ReadError::TableDamaged);
            if (error != ReadError::None)
                require(t.rowCount() == 0 && t.columnCount() == 0);
            require(qsizetype(t.rowCount()) * t.columnCount() == t.cellEnds().size());
            for (int r = 0; r < t.rowCount(); ++r)
                for (int c = 0; c < t.columnCount(); ++c)
                    touched += std::size_t(t.text(r, c).size()); // every text must be well formed
            require(readerprotocol::writeTable(sink, quint32(tables.size()), error, t));
            errors << error;
            tables << t;
        }
        (void)touched;
    }

    // The frames to the window must carry exactly what was read.
    readerprotocol::FrameDecoder decoder;
    decoder.setMaxFrameBytes(qint64(wire.size()) + 1);
    QList<readerprotocol::Frame> frames;
    require(decoder.feed(wire, [&frames](readerprotocol::Frame &&f) { frames << std::move(f); }));
    require(frames.size() == 1 + tables.size());
    require(frames[0].kind == readerprotocol::FrameKind::Status && frames[0].error == fileError);
    for (qsizetype i = 0; i < tables.size(); ++i) {
        const readerprotocol::Frame &f = frames[i + 1];
        require(f.kind == readerprotocol::FrameKind::Table && f.table == quint32(i) && f.error == errors[i]);
        require(f.data == tables[i]);
        require(f.error == ReadError::None
                || !readErrorMessage(f.error, QByteArray("/x/pipe.mdb"), pipeTables()[i]).isNull());
    }
    return 0;
}
