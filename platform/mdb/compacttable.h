// A table's cell texts held compactly: the texts of all cells back to back in one UTF-8 pool and,
// per cell, where its text ends. A table of a million cells is two arrays, not a million strings,
// and the reader process hands those arrays to the window as they are.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class CompactTable
{
public:
    CompactTable() = default;

    int rowCount() const { return m_rows; }
    int columnCount() const { return int(m_columns.size()); }
    const QStringList &columns() const { return m_columns; }
    // Exact match, case and width included; -1 when there is no such column.
    int columnIndex(const QString &name) const { return int(m_columns.indexOf(name)); }
    // The cell's text; a null QString for NULL and outside the table.
    QString text(int row, int column) const;

    // The storage as it travels between processes. Per cell, row by row, the end of its text in
    // the pool, with `nullCell` set for a NULL (whose text is empty); a cell's text starts where
    // the one before it ends.
    static constexpr quint32 nullCell = 0x80000000u;
    static constexpr qsizetype maxPoolBytes = 0x7fffffff;
    // Far beyond any dimension table, and small enough that a pass over every row (a size
    // search as the user types) stays quick on the window's thread.
    static constexpr int maxRows = 1 << 20;
    const QList<quint32> &cellEnds() const { return m_ends; }
    const QByteArray &pool() const { return m_pool; }
    // Takes storage that came from outside; nothing when it does not make a consistent table
    // (sizes that disagree, rows without columns or past maxRows, ends out of order or past the
    // pool, text that is not UTF-8).
    static std::optional<CompactTable> fromStorage(QStringList columns, qsizetype rows, QList<quint32> ends,
                                                   QByteArray pool);

    friend bool operator==(const CompactTable &a, const CompactTable &b)
    {
        return a.m_rows == b.m_rows && a.m_columns == b.m_columns && a.m_ends == b.m_ends && a.m_pool == b.m_pool;
    }
    friend bool operator!=(const CompactTable &a, const CompactTable &b) { return !(a == b); }

private:
    friend class CompactTableBuilder;

    QStringList m_columns;
    QList<quint32> m_ends;
    QByteArray m_pool;
    int m_rows = 0;
};

// Builds a table cell by cell, row by row.
class CompactTableBuilder
{
public:
    explicit CompactTableBuilder(const QStringList &columns, qsizetype expectedRows = 0);

    void appendNull();
    // Text that is not valid UTF-8 is kept with its bad bytes replaced, as QString would.
    void append(const char *utf8, qsizetype size);
    void append(const QString &text);
    // False once the texts outgrow what the table can address, or the rows maxRows.
    bool isValid() const { return !m_overflow; }
    // The table built so far, its last row dropped if it is not whole.
    CompactTable take();

private:
    void end(bool isNull);

    CompactTable m_table;
    bool m_overflow = false;
};
