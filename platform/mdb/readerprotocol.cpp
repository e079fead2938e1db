/*
 * Encodes the reader's answers as frames and decodes them again on the window's side. Each frame
 * is a fixed 40-byte head followed by the column names, the cell ends and the pool. FrameDecoder
 * steps through the stages Head, Names, Cells and Pool: the caller copies bytes to space() and
 * reports them with advance(), and each completed stage moves on to the next, skipping stages that
 * have nothing to read. startFrame checks the head and sizes the stages, grow enlarges the cell
 * and pool buffers as they fill, and finishFrame builds a CompactTable through fromStorage and
 * leaves the frame for takeFrame. Any failed check puts the decoder in Failed for good.
 */
#include "readerprotocol.h"

#include <QList>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

namespace readerprotocol {
namespace {

constexpr quint32 frameMagic = 0x50495045; // "PIPE"
// Jet allows 255 columns to a table; anything near this is not a table libmdb read.
constexpr quint32 maxColumns = 4096;
// Bounds the names as a whole, at this many bytes per column on average.
constexpr quint32 maxNameBytes = 1024;

// The 32-bit fields sit at offsets 0, 4, 8 and 12, fileSize at 16, and the rest at 24 to 36, so
// the 40 bytes hold no padding.
struct FrameHead {
    quint32 magic;
    quint32 kind;
    qint32 error;
    quint32 table;
    qint64 fileSize;
    quint32 columns;
    quint32 rows;
    quint32 namesBytes; // every column name followed by a NUL
    quint32 poolBytes;
};
static_assert(sizeof(FrameHead) == 40, "the frame head is read and written as it lies in memory");

bool validError(qint32 e)
{
    return e >= 0 && e <= lastReadError;
}

// The next size of a buffer that fills up: doubling, from 64 Ki entries, up to what is wanted.
qsizetype grownSize(qsizetype have, qsizetype wanted)
{
    // Growing from nothing toward 100000 entries gives 65536 and then 100000; growing toward 10
    // gives 10 at once.
    return std::min(wanted, std::max<qsizetype>(2 * have, 1 << 16));
}

qint64 saturatedMul(qint64 a, qint64 b)
{
    qint64 r;
    // On overflow, the result is pinned to the limit that has the product's sign.
    return __builtin_mul_overflow(a, b, &r) ? (((a < 0) != (b < 0)) ? INT64_MIN : INT64_MAX) : r;
}

qint64 saturatedAdd(qint64 a, qint64 b)
{
    qint64 r;
    return __builtin_add_overflow(a, b, &r) ? (b < 0 ? INT64_MIN : INT64_MAX) : r;
}

} // namespace

qint64 Limits::tableMsFor(qint64 fileSize) const
{
    // Only whole MiB count, and a negative size counts as 0: a 10.5 MiB file gives 5000 + 10 × 250
    // = 7500 ms.
    return saturatedAdd(tableMs, saturatedMul(qMax<qint64>(0, fileSize) >> 20, tableMsPerMiB));
}

qint64 Limits::residentFor(qint64 fileSize) const
{
    // A 1 MiB file gives 256 MiB + 8 MiB of resident memory.
    return saturatedAdd(residentBytes, saturatedMul(qMax<qint64>(0, fileSize), residentPerFileByte));
}

QByteArray encodePath(const QByteArray &nativePath)
{
    // Every byte except the unreserved characters and '/' becomes %HH, so the argument holds only
    // ASCII.
    return nativePath.toPercentEncoding("/");
}

QByteArray decodePath(QByteArrayView argument)
{
    return QByteArray::fromPercentEncoding(argument.toByteArray());
}

bool writeStatus(const Sink &sink, ReadError error, qint64 fileSize)
{
    FrameHead head{};
    head.magic = frameMagic;
    head.kind = quint32(FrameKind::Status);
    head.error = qint32(error);
    head.fileSize = fileSize;
    return sink(reinterpret_cast<const char *>(&head), sizeof head);
}

bool writeTable(const Sink &sink, quint32 table, ReadError error, const CompactTable &data)
{
    QByteArray names;
    // A failed table's head keeps its counts at zero and nothing follows it, as startFrame
    // requires of an error frame.
    if (error == ReadError::None) {
        for (const QString &c : data.columns())
            names += c.toUtf8() + '\0';
    }
    FrameHead head{};
    head.magic = frameMagic;
    head.kind = quint32(FrameKind::Table);
    head.error = qint32(error);
    head.table = table;
    if (error == ReadError::None) {
        head.columns = quint32(data.columnCount());
        head.rows = quint32(data.rowCount());
        head.namesBytes = quint32(names.size());
        head.poolBytes = quint32(data.pool().size());
    }
    if (!sink(reinterpret_cast<const char *>(&head), sizeof head))
        return false;
    if (error != ReadError::None)
        return true;
    const QList<quint32> &ends = data.cellEnds();
    // The parts follow in the decoder's stage order, and the ends go out as raw quint32s.
    return sink(names.constData(), names.size())
           && sink(reinterpret_cast<const char *>(ends.constData()), ends.size() * qsizetype(sizeof(quint32)))
           && sink(data.pool().constData(), data.pool().size());
}

FrameDecoder::FrameDecoder() : m_maxFrameBytes(Limits().residentBytes) {}

char *FrameDecoder::space()
{
    switch (m_stage) {
    case Stage::Head:
        return m_head + m_filled;
    case Stage::Names:
        return m_names.data() + m_filled;
    case Stage::Cells:
        return reinterpret_cast<char *>(m_cells.data()) + m_filled;
    case Stage::Pool:
        return m_pool.data() + m_filled;
    case Stage::Failed:
        break;
    }
    return nullptr;
}

qsizetype FrameDecoder::spaceSize() const
{
    switch (m_stage) {
    case Stage::Head:
        return qsizetype(sizeof m_head) - m_filled;
    case Stage::Names:
        return m_names.size() - m_filled;
    case Stage::Cells:
        return m_cells.size() * qsizetype(sizeof(quint32)) - m_filled;
    case Stage::Pool:
        return m_pool.size() - m_filled;
    case Stage::Failed:
        break;
    }
    return 0;
}

bool FrameDecoder::inFrame() const
{
    return m_stage == Stage::Names || m_stage == Stage::Cells || m_stage == Stage::Pool;
}

// Once the current stage has no room left and cannot grow, it is complete: a finished head goes to
// startFrame, and any other stage goes to nextStage.
bool FrameDecoder::advance(qsizetype n)
{
    if (m_stage == Stage::Failed || n < 0 || n > spaceSize())
        return fail();
    m_filled += n;
    if (spaceSize() > 0 || grow())
        return true;
    if (m_stage == Stage::Head)
        return startFrame();
    return nextStage();
}

bool FrameDecoder::fail()
{
    // Failed gives no space and refuses every advance, so the failure lasts. A frame that has not
    // been taken yet is dropped as well.
    m_stage = Stage::Failed;
    m_names.clear();
    m_cells.clear();
    m_pool.clear();
    m_done.reset();
    return false;
}

bool FrameDecoder::startFrame()
{
    FrameHead head;
    // The head is copied out rather than cast, since the char buffer need not be aligned for the
    // struct.
    std::memcpy(&head, m_head, sizeof head);
    if (head.magic != frameMagic || !validError(head.error))
        return fail();
    m_frame = Frame();
    m_frame.error = ReadError(head.error);
    m_frame.table = head.table;
    const bool empty = head.columns == 0 && head.rows == 0 && head.namesBytes == 0 && head.poolBytes == 0;
    if (head.kind == quint32(FrameKind::Status)) {
        if (!empty || head.fileSize < 0)
            return fail();
        m_frame.kind = FrameKind::Status;
        m_frame.fileSize = head.fileSize;
    } else if (head.kind == quint32(FrameKind::Table)) {
        m_frame.kind = FrameKind::Table;
        if (m_frame.error != ReadError::None && !empty)
            return fail();
    } else {
        return fail();
    }
    // Every count is bounded before any is multiplied: 4096 columns of a million rows is 2^32
    // cells, and the sum of the parts stays far inside 64 bits.
    if (head.columns > maxColumns || head.rows > quint32(CompactTable::maxRows) || (head.columns == 0 && head.rows > 0)
        || head.namesBytes > head.columns * maxNameBytes || qint64(head.poolBytes) > CompactTable::maxPoolBytes)
        return fail();
    // The checks above run left to right, so columns × maxNameBytes is at most 4096 × 1024 when it
    // is computed and cannot wrap in 32 bits.
    const qint64 cells = qint64(head.columns) * head.rows;
    // With 10 columns, 1000 rows, 50 name bytes and 20000 pool bytes, this is 40 + 50 + 40000 +
    // 20000 = 60090 bytes.
    const qint64 bytes = qint64(sizeof head) + head.namesBytes + cells * qint64(sizeof(quint32)) + head.poolBytes;
    if (bytes > m_maxFrameBytes)
        return fail();
    m_columns = head.columns;
    m_rows = head.rows;
    // The bytes go straight where the table keeps them, in buffers that grow as they arrive
    // rather than to what the head claims: a head of garbage must not make the window set
    // aside that memory.
    m_names = QByteArray(head.namesBytes, Qt::Uninitialized);
    m_cells.clear();
    m_pool.clear();
    m_cellsWanted = qsizetype(cells);
    m_poolWanted = head.poolBytes;
    // The stage goes back to Head so that nextStage steps to Names, skipping any stage whose size
    // is zero.
    m_stage = Stage::Head;
    return nextStage();
}

bool FrameDecoder::grow()
{
    // grow() caps each size at what the head asked for, so a finished Cells or Pool stage holds
    // exactly that many entries or bytes.
    if (m_stage == Stage::Cells && m_cells.size() < m_cellsWanted) {
        m_cells.resize(grownSize(m_cells.size(), m_cellsWanted));
        return true;
    }
    if (m_stage == Stage::Pool && m_pool.size() < m_poolWanted) {
        m_pool.resize(grownSize(m_pool.size(), m_poolWanted));
        return true;
    }
    return false;
}

bool FrameDecoder::nextStage()
{
    // A status frame has every size zero, so it runs through all the stages here and finishes as
    // soon as its head is in.
    m_filled = 0;
    for (;;) {
        switch (m_stage) {
        case Stage::Head:
            m_stage = Stage::Names;
            break;
        case Stage::Names:
            m_stage = Stage::Cells;
            break;
        case Stage::Cells:
            m_stage = Stage::Pool;
            break;
        case Stage::Pool:
            m_stage = Stage::Head;
            // Head is set first so that the decoder waits for the next frame; a failing
            // finishFrame turns the stage to Failed.
            return finishFrame();
        case Stage::Failed:
            return false;
        }
        if (spaceSize() > 0 || grow())
            return true;
    }
}

bool FrameDecoder::finishFrame()
{
    if (m_frame.kind == FrameKind::Table && m_frame.error == ReadError::None) {
        QStringList columns;
        columns.reserve(m_columns);
        qsizetype from = 0;
        while (from < m_names.size()) {
            const qsizetype nul = m_names.indexOf('\0', from);
            if (nul < 0)
                return fail();
            const QByteArrayView name(m_names.constData() + from, nul - from);
            if (!name.isValidUtf8())
                return fail();
            columns << QString::fromUtf8(name);
            from = nul + 1;
        }
        // An extra NUL in the names makes one column too many, and the frame fails here.
        if (columns.size() != qsizetype(m_columns))
            return fail();
        // Whatever capacity the last growth left is untouched, so it costs no memory; QList's
        // squeeze() would copy the whole array to give it back.
        m_pool.squeeze();
        // fromStorage checks what the head could not: the order of the ends, that the last end
        // matches the pool, and that the pool is valid UTF-8.
        std::optional<CompactTable> table = CompactTable::fromStorage(std::move(columns), m_rows, std::move(m_cells),
                                                                      std::move(m_pool));
        if (!table)
            return fail();
        m_frame.data = std::move(*table);
    }
    m_names.clear();
    m_cells = QList<quint32>();
    m_pool.clear();
    // A frame that is not taken before the next one completes is replaced.
    m_done = std::move(m_frame);
    m_frame = Frame();
    return true;
}

std::optional<Frame> FrameDecoder::takeFrame()
{
    return std::exchange(m_done, std::nullopt);
}

bool FrameDecoder::feed(QByteArrayView bytes, const std::function<void(Frame &&)> &take)
{
    qsizetype at = 0;
    while (at < bytes.size()) {
        const qsizetype n = qMin(spaceSize(), bytes.size() - at);
        // spaceSize() is zero only in Failed, so this catches bytes fed after a failure.
        if (n <= 0)
            return fail();
        std::memcpy(space(), bytes.data() + at, std::size_t(n));
        at += n;
        if (!advance(n))
            return false;
        if (std::optional<Frame> frame = takeFrame())
            take(std::move(*frame));
    }
    // The result is true only on a frame boundary. For example, 50 bytes holding a 40-byte status
    // frame and part of the next head return false, even though the status frame was already
    // handed over.
    return !hasFailed() && m_stage == Stage::Head && m_filled == 0;
}

} // namespace readerprotocol
