// What the window and its reader process say to each other. The window starts
//
//     pipe-mdb-reader FILE TABLE...
//
// with FILE percent-encoded, so that a name in any bytes arrives as the system gave it. The reader
// answers on standard output with frames: first the file's status (opened, catalogue read), then
// one frame per table, in the order asked for, each as soon as that table is read. A table frame
// carries the table's storage as it lies in memory (host byte order: both ends run on the same
// machine), so that neither side builds an object per cell.
#pragma once

#include "compacttable.h"
#include "tabledata.h"

#include <QByteArray>
#include <QByteArrayView>

#include <functional>
#include <optional>

namespace readerprotocol {

// The limits a read runs under. Opening the file (and reading its catalogue) has a fixed budget;
// each table gets a budget that grows with the file's size, since a valid file of many rows takes
// longer and needs more memory, while the damaged files that make libmdb loop are small. The size
// is the window's own measure of the file, never a figure the reader reports.
struct Limits {
    int openMs = 5000;
    int tableMs = 5000;             // per table, plus
    int tableMsPerMiB = 250;        // this for each MiB of the file
    qint64 residentBytes = 256ll << 20; // the reader's resident memory; for a table, plus
    int residentPerFileByte = 8;        // this many times the file's size

    // Both saturate rather than wrap, whatever the size and the figures.
    qint64 tableMsFor(qint64 fileSize) const;
    qint64 residentFor(qint64 fileSize) const;
};

QByteArray encodePath(const QByteArray &nativePath);
QByteArray decodePath(QByteArrayView argument);

enum class FrameKind : quint32 { Status = 1, Table = 2 };

struct Frame {
    FrameKind kind = FrameKind::Status;
    ReadError error = ReadError::None;
    quint32 table = 0;    // table frames: the table's place among those asked for
    qint64 fileSize = 0;  // status frames
    CompactTable data;    // table frames without error
};

// Takes bytes on their way out; false when they cannot be written.
using Sink = std::function<bool(const char *data, qsizetype size)>;
bool writeStatus(const Sink &sink, ReadError error, qint64 fileSize);
bool writeTable(const Sink &sink, quint32 table, ReadError error, const CompactTable &data);

// Takes frames apart as their bytes arrive, in pieces of any size, and checks every size and
// offset: whatever the bytes, a frame comes out whole and consistent or the decoder fails.
class FrameDecoder
{
public:
    FrameDecoder();
    // A frame larger than this is refused: the reader could not have built it within its limits.
    void setMaxFrameBytes(qint64 bytes) { m_maxFrameBytes = bytes; }

    // Where the next bytes go, and how many fit there.
    char *space();
    qsizetype spaceSize() const;
    // `n` bytes were written at space(). False once the bytes are not frames, and from then on.
    bool advance(qsizetype n);
    bool hasFailed() const { return m_stage == Stage::Failed; }
    // A frame's head has arrived and the rest of it is on its way.
    bool inFrame() const;
    // The frame that the last advance() completed, once.
    std::optional<Frame> takeFrame();

    // Feeds a whole buffer, handing over each frame; false when the bytes are not whole frames.
    bool feed(QByteArrayView bytes, const std::function<void(Frame &&)> &take);

private:
    enum class Stage { Head, Names, Cells, Pool, Failed };
    bool startFrame();
    bool grow();
    bool nextStage();
    bool finishFrame();
    bool fail();

    qint64 m_maxFrameBytes;
    Stage m_stage = Stage::Head;
    qsizetype m_filled = 0;
    char m_head[40];
    Frame m_frame;
    quint32 m_columns = 0, m_rows = 0;
    QByteArray m_names;
    QList<quint32> m_cells;
    QByteArray m_pool;
    qsizetype m_cellsWanted = 0;
    qsizetype m_poolWanted = 0;
    std::optional<Frame> m_done;
};

} // namespace readerprotocol
