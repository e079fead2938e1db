/*
 * Stores every cell's text back to back in one UTF-8 pool, together with a list of per-cell end
 * offsets whose top bit marks NULL, so a cell's text runs from the previous cell's end to its own.
 * CompactTableBuilder fills both arrays as cells arrive row by row, and checks the limits before
 * it records each end. take() then cuts the arrays back to whole rows. fromStorage accepts arrays
 * built elsewhere only after checking that they describe such a table.
 */
#include "compacttable.h"

#include <QByteArrayView>

#include <climits>

QString CompactTable::text(int row, int column) const
{
    const int columns = columnCount();
    if (row < 0 || column < 0 || row >= m_rows || column >= columns)
        return {};
    // Cells are numbered row by row, so row 2, column 1 of a three-column table is cell 7.
    const qsizetype cell = qsizetype(row) * columns + column;
    const quint32 end = m_ends.at(cell);
    if (end & nullCell)
        return {};
    // The previous end is masked because a NULL before this cell still carries the bit. With ends
    // [3, 0x80000003, 5] and pool "abcde", cell 2 reads bytes 3 to 5, which is "de".
    const quint32 start = cell == 0 ? 0 : m_ends.at(cell - 1) & ~nullCell;
    if (start == end)
        return QStringLiteral("");
    return QString::fromUtf8(m_pool.constData() + start, qsizetype(end - start));
}

std::optional<CompactTable> CompactTable::fromStorage(QStringList columns, qsizetype rows, QList<quint32> ends,
                                                      QByteArray pool)
{
    if (rows < 0 || rows > maxRows || (rows > 0 && columns.isEmpty()) || pool.size() > maxPoolBytes)
        return std::nullopt;
    // Computed in 64 bits so that no count can wrap into a plausible one.
    const qint64 cells = qint64(rows) * qint64(columns.size());
    if (cells != ends.size())
        return std::nullopt;
    quint32 previous = 0;
    for (const quint32 entry : std::as_const(ends)) {
        const quint32 end = entry & ~nullCell;
        // Ends may not decrease, and a NULL must add no bytes. After an end of 3, 0x80000003 is
        // accepted and 0x80000004 is not.
        if (end < previous || ((entry & nullCell) && end != previous))
            return std::nullopt;
        previous = end;
    }
    // The last end must account for the whole pool, so no bytes lie unread past it.
    if (previous != quint32(pool.size()) || !QByteArrayView(pool).isValidUtf8())
        return std::nullopt;
    CompactTable table;
    table.m_columns = std::move(columns);
    table.m_ends = std::move(ends);
    table.m_pool = std::move(pool);
    table.m_rows = int(rows);
    return table;
}

CompactTableBuilder::CompactTableBuilder(const QStringList &columns, qsizetype expectedRows)
{
    m_table.m_columns = columns;
    // The row count comes from the file, which may be damaged: reserve no more than a large
    // table needs, and let anything beyond that grow as it arrives.
    constexpr qsizetype mostReserved = 1 << 22;
    // With 1000 expected rows of 5 columns, 5000 ends are reserved; the cap of 1 << 22 ends comes
    // to 16 MiB of quint32.
    if (expectedRows > 0)
        m_table.m_ends.reserve(qMin(mostReserved, expectedRows * qMax<qsizetype>(1, columns.size())));
}

void CompactTableBuilder::end(bool isNull)
{
    const qsizetype columns = qMax<qsizetype>(1, m_table.columnCount());
    // The pool is at most maxPoolBytes when an end is recorded, so the offset fits in 31 bits and
    // never touches the nullCell bit. With 3 columns, the cell after 3 × maxRows ends sets the
    // overflow instead of being recorded.
    if (m_table.m_pool.size() > CompactTable::maxPoolBytes || m_table.m_ends.size() / columns >= CompactTable::maxRows) {
        m_overflow = true;
        return;
    }
    m_table.m_ends.append(quint32(m_table.m_pool.size()) | (isNull ? CompactTable::nullCell : 0));
}

void CompactTableBuilder::appendNull()
{
    if (!m_overflow)
        end(true);
}

void CompactTableBuilder::append(const char *utf8, qsizetype size)
{
    if (m_overflow)
        return;
    if (QByteArrayView(utf8, size).isValidUtf8())
        m_table.m_pool.append(utf8, size);
    else
        m_table.m_pool.append(QString::fromUtf8(utf8, size).toUtf8());
    end(false);
}

void CompactTableBuilder::append(const QString &text)
{
    if (m_overflow)
        return;
    m_table.m_pool.append(text.toUtf8());
    end(false);
}

CompactTable CompactTableBuilder::take()
{
    const int columns = m_table.columnCount();
    if (columns == 0 || m_overflow) {
        m_table.m_ends.clear();
        m_table.m_pool.clear();
        m_table.m_rows = 0;
    } else {
        // Seven ends with three columns make two rows. The ends are cut to six and the pool to the
        // end of cell 5, which drops the partial row's text.
        const qsizetype rows = m_table.m_ends.size() / columns;
        m_table.m_ends.resize(rows * columns);
        m_table.m_pool.truncate(m_table.m_ends.isEmpty() ? 0 : m_table.m_ends.last() & ~CompactTable::nullCell);
        m_table.m_rows = int(rows);
    }
    // Not the ends: QList's squeeze() copies, and capacity never written costs no memory.
    m_table.m_pool.squeeze();
    // The builder is left holding an empty table, columns included.
    return std::exchange(m_table, CompactTable());
}
