// Fuzz target: bytes as the reader process's output, taken apart by the window's FrameDecoder in
// pieces as a pipe would deliver them, and as table storage handed to CompactTable::fromStorage.
// The first byte chooses the piece size (1 to 256 bytes) and the decoder's frame limit. Every
// frame that comes out must be whole and consistent, read back the same when written again, and
// stay within what the window shows; a table the storage check accepts must answer every cell.
#include "compacttable.h"
#include "readerprotocol.h"
#include "tabledata.h"

#include <QByteArray>

#include <cstdint>
#include <cstring>

namespace {

void require(bool ok)
{
    if (!ok)
        __builtin_trap();
}

void checkTable(const CompactTable &t)
{
    require(t.rowCount() >= 0 && t.rowCount() <= CompactTable::maxRows);
    require(t.rowCount() == 0 || t.columnCount() > 0);
    require(qint64(t.cellEnds().size()) == qint64(t.rowCount()) * t.columnCount());
    // Every cell of a small table, the corners of a large one.
    const qint64 cells = qint64(t.rowCount()) * t.columnCount();
    for (int r = 0; r < t.rowCount(); ++r) {
        for (int c = 0; c < t.columnCount(); ++c) {
            if (cells > 4096 && r != 0 && r != t.rowCount() - 1)
                continue;
            (void)t.text(r, c);
        }
    }
    require(t.text(-1, 0).isNull() && t.text(t.rowCount(), 0).isNull() && t.text(0, t.columnCount()).isNull());
}

void checkFrame(const readerprotocol::Frame &f)
{
    require(int(f.error) >= 0 && int(f.error) <= lastReadError);
    require(f.kind == readerprotocol::FrameKind::Status || f.kind == readerprotocol::FrameKind::Table);
    checkTable(f.data);
    if (f.kind != readerprotocol::FrameKind::Table)
        return;
    // What the window took in reads back the same after another trip.
    QByteArray again;
    require(readerprotocol::writeTable([&again](const char *d, qsizetype n) { again.append(d, n); return true; },
                                       f.table, f.error, f.data));
    readerprotocol::FrameDecoder decoder;
    decoder.setMaxFrameBytes(again.size());
    int frames = 0;
    require(decoder.feed(again, [&](readerprotocol::Frame &&back) {
        require(back.table == f.table && back.error == f.error && back.data == f.data);
        ++frames;
    }));
    require(frames == 1);
}

void decodeStream(const std::uint8_t *data, std::size_t size, qsizetype piece, qint64 maxFrame)
{
    readerprotocol::FrameDecoder decoder;
    decoder.setMaxFrameBytes(maxFrame);
    std::size_t at = 0;
    while (at < size && !decoder.hasFailed()) {
        const qsizetype room = decoder.spaceSize();
        require(room > 0);
        const qsizetype n = qMin(qMin(piece, room), qsizetype(size - at));
        std::memcpy(decoder.space(), data + at, std::size_t(n));
        at += std::size_t(n);
        if (!decoder.advance(n))
            break;
        if (std::optional<readerprotocol::Frame> f = decoder.takeFrame())
            checkFrame(*f);
    }
}

// The same bytes as storage: a column count, a row count, that many cell ends, then the pool.
void fromStorage(const std::uint8_t *data, std::size_t size)
{
    if (size < 3)
        return;
    const int columnCount = data[0] % 8;
    const qsizetype rows = data[1] | (data[2] << 8);
    data += 3;
    size -= 3;
    QStringList columns;
    for (int i = 0; i < columnCount; ++i)
        columns << QString::number(i);
    const qsizetype endCount = qMin(qsizetype(size / 4), qsizetype(rows) * qMax(1, columnCount));
    QList<quint32> ends(endCount);
    if (endCount > 0)
        std::memcpy(ends.data(), data, std::size_t(endCount) * 4);
    const QByteArray pool(reinterpret_cast<const char *>(data) + endCount * 4, qsizetype(size) - endCount * 4);
    if (std::optional<CompactTable> t = CompactTable::fromStorage(columns, rows, ends, pool))
        checkTable(*t);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const qsizetype piece = qsizetype(data[0] & 0x3f) * 4 + 1;
    // The window's limit for a small file, or one so tight that most tables are refused.
    const qint64 maxFrame = (data[0] & 0x40) ? qint64(4096) : readerprotocol::Limits().residentFor(1 << 20);
    decodeStream(data + 1, size - 1, piece, maxFrame);
    fromStorage(data + 1, size - 1);
    return 0;
}
