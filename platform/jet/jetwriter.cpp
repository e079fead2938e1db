/*
 * Builds a Jet 3 or Jet 4 database file page by page from tables whose rows arrive one at a time.
 * Writer::write checks options and names, builds the MSysObjects catalog with placeholder ids to
 * size it, plans the fixed pages and blanks them, then streams each user table's rows into data
 * pages, each written as it fills. Once every page number is known, it goes back and writes the
 * catalog with real tdef page numbers, then the header, the global and per-table usage maps and
 * the table definitions. Format holds the offsets that differ between the versions. Each page goes
 * to an Output at its byte offset, either in memory or in a QSaveFile that is committed only on
 * success.
 */
#include "jetwriter.h"
#include "jettext.h"

#include <QFileInfo>
#include <QSaveFile>
#include <QSet>

#include <array>
#include <cmath>
#include <cstring>

namespace jet {
namespace {

// Offsets and sizes that differ between the two versions of the format.
struct Format {
    bool jet4;
    int pageSize;
    int dataRowCountAt;  // data page: row count, then the row offsets
    int colEntrySize;    // tdef column entry
    int colsStart;       // tdef: first column entry (no indexes)
    int mapBitmapBytes;  // inline usage-map bitmap, the size Access uses
    int headerMaskBytes; // masked part of page 0, from 0x18

    // The row count is 16 bits wide, so the header ends two bytes after it: 14 bytes in Jet 4 and
    // 10 in Jet 3, with the row offsets following.
    int dataHeaderSize() const { return dataRowCountAt + 2; }
    // An inline map row is a type byte, a four-byte start page and the bitmap: 69 bytes in Jet 4,
    // 133 in Jet 3.
    int mapRowSize() const { return 1 + 4 + mapBitmapBytes; }
    // A bitmap page spends four bytes on its header and the rest on bits: (4096-4)*8 = 32736 pages
    // in Jet 4, 16352 in Jet 3.
    int pagesPerReferencePage() const { return (pageSize - 4) * 8; }
    // The four-byte page numbers that fit in a map row after its type byte: 17 in Jet 4, 33 in Jet
    // 3.
    int referenceSlots() const { return (mapRowSize() - 1) / 4; }
    // The largest row an empty page can take once its two-byte offset slot is counted: 4096-14-2 =
    // 4080 bytes in Jet 4, 2036 in Jet 3.
    int maxRowBytes() const { return pageSize - dataHeaderSize() - 2; }
};

constexpr Format jet4Format{true, 4096, 12, 25, 63, 64, 128};
constexpr Format jet3Format{false, 2048, 8, 18, 43, 128, 126};

// An inline long value: u32 length with this flag, u32 page-row pointer, u32 0, then the bytes.
constexpr quint32 inlineLongValue = 0x80000000u;
constexpr int longValueHeader = 12;
enum : quint8 { PageData = 0x01, PageTdef = 0x02, PageUsageBitmap = 0x05 };
enum : quint32 { SystemObjectFlag = 0x80000000u };

// MSysObjects ids of the containers that the engine creates in every database.
constexpr qint32 containerRoot = 0x0F000000;
constexpr qint32 tablesContainer = 0x0F000001;
constexpr int catalogTdefPage = 2; // hard-wired in every reader
constexpr int globalMapPage = 1;
// A cap on rows per data page whatever their size; fits() enforces it.
constexpr int maxRowsPerPage = 255;
// Unused in every column entry and table definition that Access itself writes.
constexpr quint32 accessMagic = 1625;
constexpr quint16 generalSortOrder = 0x0409;

// Little-endian helpers: the put forms overwrite at an offset in a buffer already sized, the add
// forms append.
void put8(QByteArray &b, qsizetype at, quint8 v) { b[at] = char(v); }
void put16(QByteArray &b, qsizetype at, quint16 v)
{
    b[at] = char(v & 0xFF);
    b[at + 1] = char(v >> 8);
}
void put32(QByteArray &b, qsizetype at, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = char((v >> (8 * i)) & 0xFF);
}
void add8(QByteArray &b, quint8 v) { b.append(char(v)); }
void add16(QByteArray &b, quint16 v)
{
    b.append(char(v & 0xFF));
    b.append(char(v >> 8));
}
void add32(QByteArray &b, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        b.append(char((v >> (8 * i)) & 0xFF));
}
// A row pointer is the page number shifted past an 8-bit row index: page 3, row 5 is 0x305.
quint32 pageRow(int page, int row) { return (quint32(page) << 8) | quint32(row); }

// The key stream that masks page 0 from 0x18: RC4 with the fixed key C7 DA 39 6B.
QByteArray headerMask(int length)
{
    // The key schedule is rebuilt on every call, so each call yields the stream from its first
    // byte; headerPage XORs it over the page.
    const std::array<quint8, 4> key{0xC7, 0xDA, 0x39, 0x6B};
    std::array<quint8, 256> s;
    for (int i = 0; i < 256; ++i)
        s[i] = quint8(i);
    for (int i = 0, j = 0; i < 256; ++i) {
        j = (j + s[i] + key[i % 4]) & 0xFF;
        std::swap(s[i], s[j]);
    }
    QByteArray out(length, '\0');
    for (int n = 0, i = 0, j = 0; n < length; ++n) {
        i = (i + 1) & 0xFF;
        j = (j + s[i]) & 0xFF;
        std::swap(s[i], s[j]);
        out[n] = char(s[(s[i] + s[j]) & 0xFF]);
    }
    return out;
}

// A column as laid out in rows: number is its bit in the null mask and its place in the tdef. A
// fixed column has an offset into the fixed part; any other has a varIndex into the offset table.
struct ColumnDef {
    QString name;
    TypeCode type = TypeText;
    int number = 0;
    bool fixed = false;
    int varIndex = 0;
    int fixedOffset = 0;
    int length = 0; // bytes; 0 for OLE
    int textLength = 0; // characters (Jet 4) or bytes (Jet 3) for Text
    // Set only for Jet 4 Text, and then only when the options ask for it; it permits the one-byte
    // form.
    bool compressed = false;
};

// All the writer knows about one table, from its columns to the pages it was given.
struct TableDef {
    QString name;
    bool system = false;
    QList<ColumnDef> columns;
    int fixedSize = 0;
    int varCount = 0;
    QList<QByteArray> rows; // the catalog's, all on one page; other tables' go straight to theirs

    // Layout, filled in as the pages are written.
    QList<int> tdefPages;
    int firstDataPage = 0;
    // The number of data pages, which are consecutive from firstDataPage; it is also the count of
    // bits set in an inline owned map.
    int dataCount = 0;
    // Incremented as each row is read, so while a row is encoded it is that row's 1-based number.
    qsizetype rowCount = 0;
    QList<int> referencePages; // 0x05 pages of a large table's owned-pages map
};

// One cell ready for the row: its bytes and whether it is present.
struct Cell {
    // For a Boolean column this holds the value itself: true only for Yes.
    bool present = false;
    QByteArray bytes;
};

// Writes one file. m_pages is never reset, and writeDatabase makes a new Writer for every file.
class Writer
{
public:
    Writer(const WriteOptions &options) : m_options(options), m_fmt(options.version == Version::Jet4 ? jet4Format : jet3Format) {}

    bool write(const QList<TableSource> &tables, Output *out, WriteError *error);

private:
    // The steps of write(), in the order it takes them.
    bool checkOptions(WriteError *error) const;
    bool defineTables(const QList<TableSource> &tables, QList<TableDef> *defs, WriteError *error) const;
    bool defineCatalog(const QList<TableSource> &tables, const QList<int> &tdefPages, TableDef *def,
                       WriteError *error) const;
    bool planPages(QList<TableDef> *defs, WriteError *error);
    bool writeTable(const TableSource &source, TableDef *def, WriteError *error);
    bool writeReferencePages(TableDef *def, WriteError *error);
    bool writeCatalog(const QList<TableSource> &tables, const QList<TableDef> &defs, WriteError *error);
    bool writeGlobalMap(WriteError *error);
    bool writeUsageMaps(const QList<TableDef> &defs, WriteError *error);
    bool writeTableDefinitions(const QList<TableDef> &defs, WriteError *error);

    ColumnDef columnDef(const Column &in, int number) const;
    bool defineTable(const TableSource &table, TableDef *def, WriteError *error) const;
    bool encodeValues(const TableDef &def, const QList<QVariant> &values, QList<Cell> *cells, QByteArray *row,
                      WriteError *error) const;
    QByteArray nameBytes(const QString &name) const;
    bool encodeText(const ColumnDef &col, const QString &text, QByteArray *out, QString *error) const;
    bool encodeCell(const ColumnDef &col, const QVariant &value, Cell *cell, QString *error) const;
    bool encodeRow(const TableDef &def, const QList<Cell> &cells, QByteArray *row, QString *error) const;
    QByteArray tdefStream(const TableDef &def, quint32 ownedMap, quint32 freeMap, int rowCount) const;
    int tdefPageCount(const TableDef &def) const;
    bool fits(int used, qsizetype rows, qsizetype bytes) const;
    QByteArray dataPage(int ownerTdef, const QList<QByteArray> &rows) const;
    QByteArray headerPage() const;
    QByteArray blankPage() const { return QByteArray(m_fmt.pageSize, '\0'); }
    // Pages an inline map can cover: 512 in Jet 4, 1024 in Jet 3.
    int inlineMapPages() const { return m_fmt.mapBitmapBytes * 8; }
    // Pages whose byte offsets stay within a signed 32-bit count: 524287 for 4096-byte pages,
    // 1048575 for 2048-byte ones.
    int maxPages() const { return int(qint64(INT32_MAX) / m_fmt.pageSize); }
    bool tooLarge(WriteError *error) const;
    bool put(int number, const QByteArray &page, WriteError *error);

    WriteOptions m_options;
    Format m_fmt;
    Output *m_out = nullptr;
    // Where the usage-map rows go, and the first page not yet taken.
    struct {
        // Usage-map rows per map page, at most maxRowsPerPage.
        int mapsPerPage = 0;
        int mapPageCount = 0;
        int firstMapPage = 0;
        // The first page number not yet taken; each page placed for a table advances it.
        int next = 0;
    } m_pages;
};

// Places the columns: the fixed ones one after another in the row's fixed part, the others
// numbered in order.
void layoutColumns(TableDef *def)
{
    def->fixedSize = 0;
    def->varCount = 0;
    // Fixed columns take offsets in column order: fixed columns of lengths 4 and 8 get offsets 0
    // and 4 and a fixedSize of 12.
    for (ColumnDef &col : def->columns) {
        if (col.fixed) {
            col.fixedOffset = def->fixedSize;
            def->fixedSize += col.length;
        } else {
            col.varIndex = def->varCount++;
        }
    }
}

bool Writer::checkOptions(WriteError *error) const
{
    // Outside Jet 3 the code page is not used, so only a Jet 3 request is checked.
    if (m_options.version == Version::Jet3 && m_options.codePage != 932 && m_options.codePage != 1252) {
        error->message = QStringLiteral("コードページ %1 の Jet 3 ファイルは作れません（932 か 1252）").arg(m_options.codePage);
        return false;
    }
    return true;
}

QByteArray Writer::nameBytes(const QString &name) const
{
    // Jet 4 names are raw UTF-16LE, one unit per character; nameProblem has already refused
    // surrogates.
    if (m_fmt.jet4) {
        QByteArray out;
        for (QChar c : name)
            add16(out, c.unicode());
        return out;
    }
    QByteArray out;
    encodeCodePage(name, m_options.codePage, &out); // checked by nameProblem beforehand
    return out;
}

bool Writer::encodeText(const ColumnDef &col, const QString &text, QByteArray *out, QString *error) const
{
    const QString problem = textProblem(text, col.type == TypeMemo ? maxMemoLength : col.textLength, m_options);
    if (!problem.isEmpty()) {
        *error = problem;
        return false;
    }
    if (!m_fmt.jet4)
        return encodeCodePage(text, m_options.codePage, out);

    out->clear();
    // The one-byte form is used only for values longer than two characters whose every character
    // is at most U+00FF: "abc" becomes FF FE 61 62 63, five bytes instead of six.
    bool oneByte = col.compressed && text.size() > 2;
    for (QChar c : text)
        oneByte = oneByte && c.unicode() <= 0xFF;
    if (oneByte) {
        // Compressed form: FF FE, then one byte per character while in one-byte mode.
        out->reserve(text.size() + 2);
        add8(*out, 0xFF);
        add8(*out, 0xFE);
        for (QChar c : text)
            add8(*out, quint8(c.unicode()));
        return true;
    }
    out->reserve(text.size() * 2 + 3);
    // A leading U+FEFF, whose bytes are the compression marker, is refused by textProblem.
    for (QChar c : text)
        add16(*out, c.unicode());
    return true;
}

bool Writer::encodeCell(const ColumnDef &col, const QVariant &value, Cell *cell, QString *error) const
{
    cell->bytes.clear();
    // An invalid or null QVariant stands for NULL.
    cell->present = value.isValid() && !value.isNull();
    if (col.type == TypeBoolean) {
        // A Yes/No value is its bit in the null mask: set for Yes.
        if (cell->present && value.typeId() != QMetaType::Bool) {
            *error = QStringLiteral("Yes/No の列に %1 の値があります").arg(QString::fromLatin1(value.typeName()));
            return false;
        }
        // A Boolean cell gets no bytes: its value lives only in the null-mask bit that encodeRow
        // sets.
        cell->present = cell->present && value.toBool();
        return true;
    }
    if (!cell->present) {
        if (col.fixed)
            cell->bytes = QByteArray(col.length, '\0'); // a NULL fixed column keeps its place
        return true;
    }
    const int typeId = value.metaType().id();
    // Floating columns accept any of these numeric types; a Date takes the double exactly as
    // given.
    const bool number = typeId == QMetaType::Double || typeId == QMetaType::Float || typeId == QMetaType::Int
                        || typeId == QMetaType::LongLong || typeId == QMetaType::UInt;
    const bool whole = typeId == QMetaType::Int || typeId == QMetaType::LongLong || typeId == QMetaType::UInt;
    switch (col.type) {
    case TypeDouble:
    case TypeDate:
    case TypeSingle: {
        if (!number) {
            *error = QStringLiteral("数値の列に %1 の値があります").arg(QString::fromLatin1(value.typeName()));
            return false;
        }
        const double d = value.toDouble();
        if (col.type == TypeSingle) {
            const float f = float(d);
            // A finite double beyond float range would turn into infinity and is refused;
            // infinities and NaN themselves pass through.
            if (std::isfinite(d) && !std::isfinite(f)) {
                *error = QStringLiteral("値 %1 は単精度の範囲を超えています").arg(d);
                return false;
            }
            quint32 bits;
            std::memcpy(&bits, &f, 4);
            add32(cell->bytes, bits);
            return true;
        }
        // The IEEE bit pattern, eight bytes, least significant first.
        quint64 bits;
        std::memcpy(&bits, &d, 8);
        for (int i = 0; i < 8; ++i)
            add8(cell->bytes, quint8(bits >> (8 * i)));
        return true;
    }
    case TypeLong:
    case TypeInteger:
    case TypeByte:
    case TypeCurrency: {
        if (!whole) {
            *error = QStringLiteral("整数の列に %1 の値があります").arg(QString::fromLatin1(value.typeName()));
            return false;
        }
        const qint64 v = value.toLongLong();
        // Currency stores the 64-bit integer as given, low byte first, with no range check.
        if (col.type == TypeCurrency) {
            for (int i = 0; i < 8; ++i)
                add8(cell->bytes, quint8(quint64(v) >> (8 * i)));
            return true;
        }
        const qint64 lo = col.type == TypeLong ? INT32_MIN : col.type == TypeInteger ? INT16_MIN : 0;
        // Long accepts -2^31 through 2^32-1, so a flag such as 0x80000000 fits with its bit
        // pattern kept; Integer accepts -32768 to 32767 and Byte 0 to 255.
        const qint64 hi = col.type == TypeLong ? qint64(UINT32_MAX) : col.type == TypeInteger ? INT16_MAX : 255; // flags are unsigned
        if (v < lo || v > hi) {
            *error = QStringLiteral("値 %1 はこの列の範囲（%2 から %3）を超えています").arg(v).arg(lo).arg(col.type == TypeLong ? INT32_MAX : hi);
            return false;
        }
        if (col.type == TypeLong)
            add32(cell->bytes, quint32(v));
        else if (col.type == TypeInteger)
            add16(cell->bytes, quint16(v));
        else
            add8(cell->bytes, quint8(v));
        return true;
    }
    case TypeText:
    case TypeMemo: {
        if (typeId != QMetaType::QString) {
            *error = QStringLiteral("テキストの列に %1 の値があります").arg(QString::fromLatin1(value.typeName()));
            return false;
        }
        // Text goes into the row as encoded; Memo is wrapped as an inline long value.
        if (col.type == TypeText)
            return encodeText(col, value.toString(), &cell->bytes, error);
        QByteArray text;
        if (!encodeText(col, value.toString(), &text, error))
            return false;
        // The Memo header is the length with the inline flag, then a zero pointer and a zero word:
        // 10 bytes of text give 0x8000000A.
        add32(cell->bytes, quint32(text.size()) | inlineLongValue);
        add32(cell->bytes, 0);
        add32(cell->bytes, 0);
        cell->bytes.append(text);
        return true;
    }
    // Reached by an OLE column, the catalog's LvProp among them, only when it is given a non-NULL
    // value.
    default:
        *error = QStringLiteral("OLE オブジェクトの値は書けません");
        return false;
    }
}

// Lays out a row as: column count, fixed part, variable data, then the offsets last first, the Jet
// 3 jump table, the variable count and the null mask. A reader therefore finds the mask at the
// row's end and works backwards.
bool Writer::encodeRow(const TableDef &def, const QList<Cell> &cells, QByteArray *row, QString *error) const
{
    const int count = int(def.columns.size());
    QByteArray &r = *row;
    r.clear();
    if (m_fmt.jet4)
        add16(r, quint16(count));
    else
        add8(r, quint8(count));
    const int countSize = int(r.size());
    r.append(QByteArray(def.fixedSize, '\0'));
    for (int c = 0; c < count; ++c) {
        const ColumnDef &col = def.columns[c];
        // Each fixed cell is copied to its offset, counted from just past the column count.
        if (col.fixed)
            std::memcpy(r.data() + countSize + col.fixedOffset, cells[c].bytes.constData(), size_t(col.length));
    }

    // One bit per column, set when the cell is present: 5 columns need 1 byte, 9 need 2.
    QByteArray nullMask((count + 7) / 8, '\0');
    for (int c = 0; c < count; ++c)
        if (cells[c].present)
            nullMask[def.columns[c].number / 8] = char(nullMask[def.columns[c].number / 8] | (1 << (def.columns[c].number % 8)));

    if (def.varCount == 0) {
        r.append(nullMask);
    } else {
        QList<int> offsets(def.varCount + 1); // offsets[varCount] is the end of the data
        QList<const Cell *> byVar(def.varCount);
        for (int c = 0; c < count; ++c)
            if (!def.columns[c].fixed)
                byVar[def.columns[c].varIndex] = &cells[c];
        // Variable data goes in varIndex order, which is column order among the variable columns.
        for (int v = 0; v < def.varCount; ++v) {
            offsets[v] = int(r.size());
            r.append(byVar[v]->bytes);
        }
        const int eod = int(r.size());
        offsets[def.varCount] = eod;

        if (m_fmt.jet4) {
            // Written last first, so the end-of-data offset leads and offsets[0] sits next to the
            // variable count.
            for (int v = def.varCount; v >= 0; --v)
                add16(r, quint16(offsets[v]));
            add16(r, quint16(def.varCount));
        } else {
            for (int v = def.varCount; v >= 0; --v)
                add8(r, quint8(offsets[v] & 0xFF));
            // Readers derive the number of jump entries from the row length, which includes
            // them: settle the count, then fill in the entries that eod needs and pad with a
            // dummy the readers know to skip.
            const int tail = int(r.size()) - eod + 1 + int(nullMask.size()); // offsets, n, mask
            int jumps = 0;
            // The jump count must cover the row length, jumps included. With eod 300 and tail 5, 0
            // jumps give 304/256 = 1, while 1 jump gives 305/256 = 1, so 1. With eod 250 and tail
            // 10, 1 jump is needed but the data needs none, so a 0xFF dummy fills it.
            while ((eod + tail + jumps - 1) / 256 != jumps)
                ++jumps;
            const int realJumps = eod / 256;
            if (jumps - realJumps > 1) {
                *error = QStringLiteral("行の構成が Jet 3 ファイルには大きすぎます");
                return false;
            }
            QByteArray table(jumps, char(0xFF)); // entry 0 last, next to the count
            for (int k = 0; k < realJumps; ++k) {
                // Entry k is the index of the first offset that reaches 256*(k+1): offsets 10,
                // 200, 280 give entry 0 = 2.
                int first = 0;
                while (offsets[first] < 256 * (k + 1))
                    ++first;
                table[jumps - 1 - k] = char(first);
            }
            r.append(table);
            add8(r, quint8(def.varCount));
        }
        r.append(nullMask);
    }
    // The limit is what an empty page takes for one row, so any row that passes fits a fresh page.
    if (r.size() > m_fmt.maxRowBytes()) {
        *error = QStringLiteral("行が %1 バイトになります（1 ページに %2 バイトまで）").arg(r.size()).arg(m_fmt.maxRowBytes());
        return false;
    }
    return true;
}

// Text is sized from textLength: Jet 4 stores two bytes per character, so a 50-character column is
// 100 bytes, while Jet 3 takes the byte count as given.
ColumnDef Writer::columnDef(const Column &in, int number) const
{
    const TypeLayout &layout = layoutOf(in.type);
    ColumnDef col;
    col.name = in.name;
    col.number = number;
    col.type = layout.code;
    col.fixed = layout.fixed;
    col.length = layout.fixedLength;
    if (in.type == ColumnType::Text) {
        col.textLength = in.textLength;
        col.length = m_fmt.jet4 ? 2 * in.textLength : in.textLength;
        col.compressed = m_fmt.jet4 && m_options.compressText;
    }
    return col;
}

bool Writer::defineTable(const TableSource &table, TableDef *def, WriteError *error) const
{
    // The table name is set before any check so that each early return reports it; success clears
    // the error.
    def->name = table.name;
    *error = WriteError{table.name, 0, QString(), QString()};
    if (table.columns.isEmpty()) {
        error->message = QStringLiteral("列がありません");
        return false;
    }
    if (table.columns.size() > maxColumns) {
        error->message = QStringLiteral("列が %1 個あります（%2 個まで）").arg(table.columns.size()).arg(maxColumns);
        return false;
    }
    QSet<QString> seen;
    for (int i = 0; i < table.columns.size(); ++i) {
        const Column &in = table.columns[i];
        error->column = in.name;
        const QString problem = nameProblem(in.name, m_options);
        if (!problem.isEmpty()) {
            error->message = problem;
            return false;
        }
        // Jet compares names without regard to case.
        if (seen.contains(in.name.toCaseFolded())) {
            error->message = QStringLiteral("同じ名前の列が二つあります（大文字と小文字は区別されません）");
            return false;
        }
        seen.insert(in.name.toCaseFolded());
        if (in.type == ColumnType::Text && (in.textLength < 1 || in.textLength > maxTextLength)) {
            error->message = QStringLiteral("テキストの長さ %1 が 1 から %2 の外です").arg(in.textLength).arg(maxTextLength);
            return false;
        }
        // The column's index becomes its number, so numbers run from 0 in source order.
        def->columns << columnDef(in, i);
    }
    layoutColumns(def);
    *error = WriteError();
    return true;
}

bool Writer::encodeValues(const TableDef &def, const QList<QVariant> &values, QList<Cell> *cells, QByteArray *row,
                          WriteError *error) const
{
    if (values.size() != def.columns.size()) {
        error->message = QStringLiteral("値が %1 個あります（列は %2 個）").arg(values.size()).arg(def.columns.size());
        return false;
    }
    cells->resize(def.columns.size());
    for (int c = 0; c < def.columns.size(); ++c) {
        // The cell writes its message straight into the error; the column name is added only on
        // failure.
        if (!encodeCell(def.columns[c], values[c], &(*cells)[c], &error->message)) {
            error->column = def.columns[c].name;
            return false;
        }
    }
    return encodeRow(def, *cells, row, &error->message);
}

// Header, one entry per column, the names in the same order, then an empty map list; the total
// length is patched in at offset 8. The length does not depend on the map pointers or row count,
// which lets tdefPageCount size it with zeros.
QByteArray Writer::tdefStream(const TableDef &def, quint32 ownedMap, quint32 freeMap, int rowCount) const
{
    QByteArray t;
    const int cols = int(def.columns.size());
    if (m_fmt.jet4) {
        t = QByteArray(m_fmt.colsStart, '\0');
        put8(t, 0, PageTdef);
        put8(t, 1, 0x01);
        put32(t, 12, accessMagic);
        put32(t, 16, quint32(rowCount));
        put8(t, 24, 1);
        put8(t, 40, def.system ? 0x53 : 0x4E);
        put16(t, 41, quint16(cols));
        put16(t, 43, quint16(def.varCount));
        put16(t, 45, quint16(cols));
        put32(t, 55, ownedMap);
        put32(t, 59, freeMap);
        for (const ColumnDef &col : def.columns) {
            QByteArray e(m_fmt.colEntrySize, '\0');
            put8(e, 0, col.type);
            put32(e, 1, accessMagic);
            put16(e, 5, quint16(col.number));
            put16(e, 7, quint16(col.fixed ? 0 : col.varIndex));
            put16(e, 9, quint16(col.number));
            if (col.type == TypeText || col.type == TypeMemo)
                put16(e, 11, generalSortOrder);
            // Bit 0x01 marks a fixed column and 0x10 a column of a system table; 0x02 is set on
            // every column.
            put8(e, 15, quint8((col.fixed ? 0x01 : 0x00) | 0x02 | (def.system ? 0x10 : 0x00)));
            put8(e, 16, col.compressed ? 0x01 : 0x00);
            put16(e, 21, quint16(col.fixed ? col.fixedOffset : 0));
            put16(e, 23, quint16(col.length));
            t.append(e);
        }
        for (const ColumnDef &col : def.columns) {
            // Jet 4 names carry a 16-bit byte length: "Id" becomes 04 00 49 00 64 00.
            const QByteArray name = nameBytes(col.name);
            add16(t, quint16(name.size()));
            t.append(name);
        }
    } else {
        t = QByteArray(m_fmt.colsStart, '\0');
        put8(t, 0, PageTdef);
        put8(t, 1, 0x01);
        put8(t, 2, 'V');
        put8(t, 3, 'C');
        put32(t, 12, quint32(rowCount));
        put8(t, 20, def.system ? 0x53 : 0x4E);
        put16(t, 21, quint16(cols));
        put16(t, 23, quint16(def.varCount));
        put16(t, 25, quint16(cols));
        put32(t, 35, ownedMap);
        put32(t, 39, freeMap);
        for (const ColumnDef &col : def.columns) {
            QByteArray e(m_fmt.colEntrySize, '\0');
            put8(e, 0, col.type);
            put16(e, 1, quint16(col.number));
            put16(e, 3, quint16(col.fixed ? 0 : col.varIndex));
            put16(e, 7, 1);
            if (col.type == TypeText || col.type == TypeMemo) {
                put16(e, 9, generalSortOrder);
                put16(e, 11, quint16(m_options.codePage));
            }
            put8(e, 13, quint8((col.fixed ? 0x01 : 0x00) | 0x02 | (def.system ? 0x10 : 0x00)));
            put16(e, 14, quint16(col.fixed ? col.fixedOffset : 0));
            put16(e, 16, quint16(col.length));
            t.append(e);
        }
        for (const ColumnDef &col : def.columns) {
            const QByteArray name = nameBytes(col.name);
            // Jet 3 lengths are one byte; a 64-character name in code page 932 is at most 128
            // bytes.
            add8(t, quint8(name.size()));
            t.append(name);
        }
    }
    add16(t, 0xFFFF); // end of the per-column usage maps: there are none
    // Patched last, once every part has been appended.
    put32(t, 8, quint32(t.size()));
    return t;
}

// Whether a row of `bytes` still goes on a data page that holds `rows` rows in `used` bytes
// (their offsets included).
bool Writer::fits(int used, qsizetype rows, qsizetype bytes) const
{
    // Each row also costs a two-byte offset slot: on an empty Jet 4 page a 4080-byte row fits
    // (4080+2 <= 4082), a 4081-byte row does not.
    return used + bytes + 2 <= m_fmt.pageSize - m_fmt.dataHeaderSize() && rows < maxRowsPerPage;
}

// Rows are packed from the page's end toward the header, the first row highest. With Jet 4 rows of
// 100 and 50 bytes, they start at 3996 and 3946, and the free space at offset 2 is 3946-(14+4) =
// 3928.
QByteArray Writer::dataPage(int ownerTdef, const QList<QByteArray> &rows) const
{
    QByteArray page(m_fmt.pageSize, '\0');
    put8(page, 0, PageData);
    put8(page, 1, 0x01);
    put32(page, 4, quint32(ownerTdef));
    put16(page, m_fmt.dataRowCountAt, quint16(rows.size()));
    int end = m_fmt.pageSize;
    for (int i = 0; i < rows.size(); ++i) {
        const int start = end - int(rows[i].size());
        std::memcpy(page.data() + start, rows[i].constData(), size_t(rows[i].size()));
        put16(page, m_fmt.dataHeaderSize() + 2 * i, quint16(start));
        end = start;
    }
    put16(page, 2, quint16(end - (m_fmt.dataHeaderSize() + 2 * int(rows.size()))));
    return page;
}

QByteArray Writer::headerPage() const
{
    QByteArray page(m_fmt.pageSize, '\0');
    put32(page, 0x00, 0x00000100);
    const char magic[] = "Standard Jet DB";
    // sizeof counts the terminating NUL, so 16 bytes are copied.
    std::memcpy(page.data() + 0x04, magic, sizeof magic);
    put8(page, 0x14, m_fmt.jet4 ? 0x01 : 0x00);

    // In clear first; the constants 0x18..0x2F are those every engine-made file carries.
    const quint8 constants[] = {0x00, 0x01, 0x00, 0x00, 0x01, 0x01, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00,
                                0x03, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00};
    std::memcpy(page.data() + 0x18, constants, sizeof constants);
    if (m_fmt.jet4) {
        put16(page, 0x3C, 1252);
        put16(page, 0x6E, generalSortOrder);
    } else {
        put16(page, 0x3A, generalSortOrder);
        put16(page, 0x3C, quint16(m_options.codePage));
    }
    // 0x3E page encryption key, the password and the creation date stay zero.
    const QByteArray mask = headerMask(m_fmt.headerMaskBytes);
    // Masking comes after every clear field is placed, since the masked range from 0x18 covers the
    // code page and sort-order fields too.
    for (int i = 0; i < m_fmt.headerMaskBytes; ++i)
        page[0x18 + i] = char(page[0x18 + i] ^ mask[i]);
    if (m_fmt.jet4) {
        // Follows the masked region in Access 2000 files.
        const quint8 trailer[] = {0x54, 0x06, 0x00, 0x00, '4', '.', '0', 0x00};
        std::memcpy(page.data() + 0x18 + m_fmt.headerMaskBytes, trailer, sizeof trailer);
    }
    return page;
}

bool Writer::put(int number, const QByteArray &page, WriteError *error)
{
    QString outputError;
    // A page's offset is its number times the page size, widened first so that large page numbers
    // do not overflow int. On failure, output=true marks the error as the destination's, which the
    // path-taking writeDatabase prefixes with the path.
    if (m_out->write(qint64(number) * m_fmt.pageSize, page, &outputError))
        return true;
    *error = WriteError{QString(), 0, QString(), outputError, true};
    return false;
}

// Every name is checked before any row is read.
bool Writer::defineTables(const QList<TableSource> &tables, QList<TableDef> *defs, WriteError *error) const
{
    QSet<QString> tableNames;
    for (const TableSource &table : tables) {
        error->table = table.name;
        error->message = nameProblem(table.name, m_options);
        if (!error->message.isEmpty())
            return false;
        // This also keeps a user table from taking the catalog's own name.
        if (table.name.startsWith(QLatin1String("MSys"), Qt::CaseInsensitive)) {
            error->message = QStringLiteral("MSys で始まる名前はシステム テーブル用です");
            return false;
        }
        if (tableNames.contains(table.name.toCaseFolded())) {
            error->message = QStringLiteral("同じ名前のテーブルが二つあります（大文字と小文字は区別されません）");
            return false;
        }
        tableNames.insert(table.name.toCaseFolded());
        // defs already holds the catalog at index 0, so table t lands at index t+1.
        defs->append(TableDef());
        if (!defineTable(table, &defs->last(), error))
            return false;
    }
    return true;
}

// MSysObjects: the containers every engine-made file has, itself, and a row per table pointing at
// its definition page (`tdefPages`, in the order of `tables`).
bool Writer::defineCatalog(const QList<TableSource> &tables, const QList<int> &tdefPages, TableDef *def,
                           WriteError *error) const
{
    *def = TableDef();
    def->name = QStringLiteral("MSysObjects");
    def->system = true;
    // Name is a 255-long Text column, so any table name that passes nameProblem fits it.
    const QList<Column> columns = {{QStringLiteral("Id"), ColumnType::Long, 0},
                                   {QStringLiteral("ParentId"), ColumnType::Long, 0},
                                   {QStringLiteral("Name"), ColumnType::Text, 255},
                                   {QStringLiteral("Type"), ColumnType::Integer, 0},
                                   {QStringLiteral("Flags"), ColumnType::Long, 0}};
    for (int c = 0; c < columns.size(); ++c)
        def->columns << columnDef(columns[c], c);
    // Properties, a long binary value that Column cannot state; NULL in every row written here.
    ColumnDef properties;
    properties.name = QStringLiteral("LvProp");
    properties.type = TypeOle;
    // LvProp is added by hand after the five listed columns, as number 5.
    properties.number = int(def->columns.size());
    def->columns << properties;
    layoutColumns(def);

    // The flag becomes an int with the same 32-bit pattern, which the Long range check accepts and
    // stores unchanged.
    const QVariant system = int(SystemObjectFlag);
    QList<QList<QVariant>> rows;
    rows << QList<QVariant>{containerRoot + 1, containerRoot, QStringLiteral("Tables"), 3, system, QVariant()};
    rows << QList<QVariant>{containerRoot + 2, containerRoot, QStringLiteral("Databases"), 3, system, QVariant()};
    rows << QList<QVariant>{containerRoot + 3, containerRoot, QStringLiteral("Relationships"), 3, system, QVariant()};
    // The catalog's own row takes its tdef page, 2, as its id, as each user table's row below
    // takes its own.
    rows << QList<QVariant>{catalogTdefPage, tablesContainer, def->name, 1, system, QVariant()};
    const int systemRows = int(rows.size());
    // With tdefPages empty, value(t) gives 0: the placeholder pass that only sizes the catalog.
    for (int t = 0; t < tables.size(); ++t)
        rows << QList<QVariant>{tdefPages.value(t), tablesContainer, tables[t].name, 1, 0, QVariant()};
    QList<Cell> cells;
    QByteArray row;
    for (int r = 0; r < rows.size(); ++r) {
        if (!encodeValues(*def, rows[r], &cells, &row, error)) {
            // A name is stored as a Text value, and nameProblem lets through a few names that no
            // value may hold (one that starts with U+FEFF): the table so named is at fault.
            const QString table = r < systemRows ? def->name : tables[r - systemRows].name;
            *error = WriteError{table, 0, QString(), error->message};
            return false;
        }
        def->rows << row;
    }
    def->rowCount = def->rows.size();
    return true;
}

int Writer::tdefPageCount(const TableDef &def) const
{
    const int length = int(tdefStream(def, 0, 0, 0).size());
    // The first page takes pageSize bytes and each continuation pageSize-8: a 5000-byte Jet 4
    // stream needs 1 + (904+4087)/4088 = 2 pages.
    return length <= m_fmt.pageSize ? 1 : 1 + (length - m_fmt.pageSize + m_fmt.pageSize - 9) / (m_fmt.pageSize - 8);
}

// Page plan: header, global map, catalog tdef, usage-map pages, catalog data, then each table's
// definition, data and (for large tables) reference-map pages. Pages whose contents wait for later
// ones are written blank first and again at the end.
bool Writer::planPages(QList<TableDef> *defs, WriteError *error)
{
    // Two map rows per table, and since defs[0] is the catalog, it gets its pair too.
    const int mapRows = 2 * int(defs->size()); // each table's owned and free pages
    // Each map row costs its bytes plus a two-byte slot: (4096-14)/71 = 57 rows per Jet 4 page,
    // (2048-10)/135 = 15 per Jet 3 page.
    m_pages.mapsPerPage = std::min(maxRowsPerPage, (m_fmt.pageSize - m_fmt.dataHeaderSize()) / (m_fmt.mapRowSize() + 2));
    // Ceiling division: 40 tables plus the catalog make 82 rows, which need two Jet 4 map pages.
    m_pages.mapPageCount = (mapRows + m_pages.mapsPerPage - 1) / m_pages.mapsPerPage;
    m_pages.firstMapPage = catalogTdefPage + 1;
    int next = m_pages.firstMapPage + m_pages.mapPageCount;
    TableDef &catalog = (*defs)[0];
    // The catalog gets exactly one tdef page, the hard-wired page 2.
    if (tdefPageCount(catalog) != 1) {
        error->message = QStringLiteral("内部エラー: カタログの定義が 1 ページに収まりません");
        return false;
    }
    int used = 0;
    // The placeholder rows are as long as the real ones will be, so if they fit one data page
    // here, the real catalog fits it too.
    for (qsizetype r = 0; r < catalog.rows.size(); ++r) {
        if (!fits(used, r, catalog.rows[r].size())) {
            error->message = QStringLiteral("テーブルが多すぎてカタログが 1 ページに収まりません");
            return false;
        }
        used += int(catalog.rows[r].size()) + 2;
    }
    catalog.tdefPages = {catalogTdefPage};
    catalog.firstDataPage = next;
    catalog.dataCount = 1;
    // Everything up to and including the catalog's data page is reserved; user tables start after
    // it.
    m_pages.next = next + 1;
    return true;
}

bool Writer::tooLarge(WriteError *error) const
{
    *error = WriteError{QString(), 0, QString(), QStringLiteral("データベースが 2 GB を超えてしまいます")};
    return false;
}

// A user table: its definition pages (blank until the end), its rows, page by page, each page
// written as soon as it is full, and for a table of many pages the bitmap pages of its owned map.
bool Writer::writeTable(const TableSource &source, TableDef *def, WriteError *error)
{
    int &next = m_pages.next;
    // Tdef pages come first and stay blank until writeTableDefinitions, which needs the row count
    // and map pointers.
    for (int i = tdefPageCount(*def); i > 0; --i) {
        def->tdefPages << next;
        if (!put(next++, blankPage(), error))
            return false;
    }
    def->firstDataPage = next;

    QList<QByteArray> pageRows;
    int used = 0;
    auto flush = [&] {
        if (pageRows.isEmpty())
            return true;
        ++def->dataCount;
        // Past an inline map, each slot up to the current page needs a reference entry: in Jet 3,
        // page 540000 needs slot 33, but only 33 slots (0 to 32) exist.
        if (def->dataCount > inlineMapPages() && next / m_fmt.pagesPerReferencePage() + 1 > m_fmt.referenceSlots()) {
            *error = WriteError{def->name, 0, QString(), QStringLiteral("テーブルが大きすぎて 1 つのファイルに収まりません")};
            return false;
        }
        // The page about to be written must stay within maxPages.
        if (next + 1 > maxPages())
            return tooLarge(error);
        // Each data page names the table's first tdef page as its owner.
        if (!put(next++, dataPage(def->tdefPages.first(), pageRows), error))
            return false;
        pageRows.clear();
        return true;
    };
    QList<Cell> cells;
    QList<QVariant> values;
    QByteArray row;
    while (source.nextRow && source.nextRow(&values)) {
        // The error names this row before encoding starts, so any failure within the row reports
        // it; the number is clamped to int.
        ++def->rowCount;
        *error = WriteError{def->name, int(std::min<qsizetype>(def->rowCount, INT32_MAX)), QString(), QString()};
        if (!encodeValues(*def, values, &cells, &row, error))
            return false;
        // A row that does not fit starts a new page; encodeRow has already made sure it fits an
        // empty one.
        if (!fits(used, pageRows.size(), row.size())) {
            if (!flush())
                return false;
            used = 0;
        }
        pageRows << row;
        used += int(row.size()) + 2;
    }
    *error = WriteError();
    // The error was cleared first, so a failure while writing the last page is not charged to the
    // last row.
    if (!flush())
        return false;
    // Up to inlineMapPages data pages fit an inline owned map; beyond that, the reference pages
    // follow the data directly.
    return def->dataCount <= inlineMapPages() || writeReferencePages(def, error);
}

// Bitmap pages for an owned map too large to be inline: each covers pagesPerReferencePage pages.
bool Writer::writeReferencePages(TableDef *def, WriteError *error)
{
    int &next = m_pages.next;
    const int per = m_fmt.pagesPerReferencePage();
    const int lastData = next - 1;
    // One bitmap page per slot, from the slot holding the first data page to the one holding the
    // last: Jet 4 data pages 1000 to 40000 span slots 0 and 1.
    const int slotCount = lastData / per + 1;
    for (int s = def->firstDataPage / per; s < slotCount; ++s) {
        const int base = s * per;
        QByteArray page(m_fmt.pageSize, '\0');
        put8(page, 0, PageUsageBitmap);
        put8(page, 1, 0x01);
        for (int i = 0; i < def->dataCount; ++i) {
            // Page firstDataPage+i is bit (page - base) of this slot's bitmap, which starts after
            // the 4-byte header.
            const int bit = def->firstDataPage + i - base;
            if (bit >= 0 && bit < per)
                page[4 + bit / 8] = char(page[4 + bit / 8] | (1 << (bit % 8)));
        }
        if (next + 1 > maxPages())
            return tooLarge(error);
        def->referencePages << next;
        if (!put(next++, page, error))
            return false;
    }
    return true;
}

// Now that every tdef page is known, the catalog rows get their real ids.
bool Writer::writeCatalog(const QList<TableSource> &tables, const QList<TableDef> &defs, WriteError *error)
{
    QList<int> tdefPages;
    // User table t sits at defs[t] and tables[t-1], in the order defineCatalog expects.
    for (int t = 1; t < defs.size(); ++t)
        tdefPages << defs[t].tdefPages.first();
    TableDef real;
    if (!defineCatalog(tables, tdefPages, &real, error))
        return false;
    // Ids are fixed-width: the rows fill the page as the placeholders' did.
    return put(defs[0].firstDataPage, dataPage(catalogTdefPage, real.rows), error);
}

// Global usage map: in engine-made files its set bits are the pages not yet in the file.
bool Writer::writeGlobalMap(WriteError *error)
{
    QByteArray map;
    add8(map, 0x00);
    add32(map, 0);
    // Bits from the first unwritten page up to the map's capacity are set: a Jet 4 file of 20
    // pages sets bits 20 to 511. A file larger than the bitmap sets none.
    QByteArray bits(m_fmt.mapBitmapBytes, '\0');
    for (int p = m_pages.next; p < m_fmt.mapBitmapBytes * 8; ++p)
        bits[p / 8] = char(bits[p / 8] | (1 << (p % 8)));
    map.append(bits);
    // A data page with one row and owner 0.
    return put(globalMapPage, dataPage(0, {map}), error);
}

// Each table's two usage-map rows, owned pages then free pages, table after table.
bool Writer::writeUsageMaps(const QList<TableDef> &defs, WriteError *error)
{
    const int per = m_fmt.pagesPerReferencePage();
    QList<QByteArray> maps;
    for (const TableDef &def : defs) {
        QByteArray owned;
        if (def.referencePages.isEmpty()) {
            // Inline: bit i stands for page start + i. An empty table starts its map at its tdef.
            const int start = def.dataCount ? def.firstDataPage : def.tdefPages.first();
            add8(owned, 0x00);
            add32(owned, quint32(start));
            QByteArray bits(m_fmt.mapBitmapBytes, '\0');
            // The data pages run on from start, so bits 0 to dataCount-1 are set.
            for (int i = 0; i < def.dataCount; ++i)
                bits[i / 8] = char(bits[i / 8] | (1 << (i % 8)));
            owned.append(bits);
        } else {
            // Reference: slot s names a bitmap page covering pages s*per .. (s+1)*per - 1.
            const int firstSlot = def.firstDataPage / per;
            add8(owned, 0x01);
            // Every slot is written; slots outside the table's span stay 0.
            for (int s = 0; s < m_fmt.referenceSlots(); ++s) {
                const int index = s - firstSlot;
                add32(owned, index >= 0 && index < def.referencePages.size() ? quint32(def.referencePages[index]) : 0);
            }
        }
        QByteArray freeMap;
        add8(freeMap, 0x00);
        // The free map starts where the owned map does and lists no page.
        add32(freeMap, quint32(def.dataCount ? def.firstDataPage : def.tdefPages.first()));
        freeMap.append(QByteArray(m_fmt.mapBitmapBytes, '\0'));
        maps << owned << freeMap;
    }
    // Rows are dealt out in order, so row k lands on page firstMapPage + k/mapsPerPage at index k
    // % mapsPerPage, which is what mapPointer computes.
    for (int p = 0; p < m_pages.mapPageCount; ++p)
        if (!put(m_pages.firstMapPage + p, dataPage(0, maps.mid(p * m_pages.mapsPerPage, m_pages.mapsPerPage)), error))
            return false;
    return true;
}

bool Writer::writeTableDefinitions(const QList<TableDef> &defs, WriteError *error)
{
    // With 57 rows per page and maps starting at page 3, row 60 becomes page 4, row 3, which is
    // 0x403.
    auto mapPointer = [&](int row) {
        return pageRow(m_pages.firstMapPage + row / m_pages.mapsPerPage, row % m_pages.mapsPerPage);
    };
    for (int t = 0; t < defs.size(); ++t) {
        const TableDef &def = defs[t];
        // A table of more rows than the count holds is refused by its page count long before.
        const QByteArray stream = tdefStream(def, mapPointer(2 * t), mapPointer(2 * t + 1), int(def.rowCount));
        // The first page holds the stream's start; each continuation page repeats the 8-byte
        // header and carries on at byte 8.
        qsizetype at = 0;
        for (int i = 0; i < def.tdefPages.size(); ++i) {
            QByteArray page(m_fmt.pageSize, '\0');
            const qsizetype begin = i == 0 ? 0 : 8;
            // Continuation pages carry up to pageSize-8 bytes of the stream.
            const qsizetype take = std::min<qsizetype>(m_fmt.pageSize - begin, stream.size() - at);
            std::memcpy(page.data() + begin, stream.constData() + at, size_t(take));
            at += take;
            put8(page, 0, PageTdef);
            put8(page, 1, 0x01);
            if (m_fmt.jet4) {
                // The first page's figure counts the whole stream plus 8 and stops at 0; a
                // continuation page gives its own unused tail.
                put16(page, 2, quint16(i == 0 ? std::max<qsizetype>(0, m_fmt.pageSize - stream.size() - 8)
                                              : m_fmt.pageSize - begin - take));
            } else {
                put8(page, 2, 'V');
                put8(page, 3, 'C');
            }
            // Each page links to the next tdef page; the last links to 0.
            put32(page, 4, i + 1 < def.tdefPages.size() ? quint32(def.tdefPages[i + 1]) : 0);
            if (i == 0)
                put32(page, 8, quint32(stream.size()));
            if (!put(def.tdefPages[i], page, error))
                return false;
        }
    }
    return true;
}

bool Writer::write(const QList<TableSource> &tables, Output *out, WriteError *error)
{
    *error = WriteError();
    m_out = out;
    // Index 0 is a default TableDef that defineCatalog fills in.
    QList<TableDef> defs(1); // the catalog, then the tables in order
    if (!checkOptions(error) || !defineTables(tables, &defs, error))
        return false;
    // Sized with placeholder ids first: ids are fixed-width, so the page count does not change when
    // the real ones go in.
    if (!defineCatalog(tables, {}, &defs[0], error) || !planPages(&defs, error))
        return false;
    // The reserved pages are written blank now, so that table pages append after them in order.
    for (int p = 0; p < m_pages.next; ++p)
        if (!put(p, blankPage(), error))
            return false;
    for (int t = 1; t < defs.size(); ++t)
        if (!writeTable(tables[t - 1], &defs[t], error))
            return false;
    if (m_pages.next > maxPages())
        return tooLarge(error);
    // The pages blanked earlier are now overwritten in place: catalog data, header, global map,
    // usage maps, then every tdef.
    return writeCatalog(tables, defs, error) && put(0, headerPage(), error) && writeGlobalMap(error)
           && writeUsageMaps(defs, error) && writeTableDefinitions(defs, error);
}

// The rows of a table that is whole in memory, one at a time.
TableSource sourceOf(const Table &table)
{
    // The callback keeps a reference to table, so the Table must outlive the source; r counts the
    // rows handed out.
    return TableSource{table.name, table.columns, [&table, r = qsizetype(0)](QList<QVariant> *row) mutable {
                           if (r >= table.rows.size())
                               return false;
                           *row = table.rows[r++];
                           return true;
                       }};
}

QList<TableSource> sourcesOf(const QList<Table> &tables)
{
    QList<TableSource> sources;
    for (const Table &t : tables)
        sources << sourceOf(t);
    return sources;
}

class MemoryOutput : public Output
{
public:
    explicit MemoryOutput(QByteArray *bytes) : m_bytes(bytes) {}
    bool write(qint64 offset, const QByteArray &bytes, QString *) override
    {
        // Grows the buffer when a page reaches past its end.
        if (offset + bytes.size() > m_bytes->size())
            m_bytes->resize(offset + bytes.size());
        std::memcpy(m_bytes->data() + offset, bytes.constData(), size_t(bytes.size()));
        return true;
    }

private:
    QByteArray *m_bytes;
};

class SaveFileOutput : public Output
{
public:
    explicit SaveFileOutput(QSaveFile *file) : m_file(file) {}
    bool write(qint64 offset, const QByteArray &bytes, QString *error) override
    {
        // A write at the current end needs no seek. A write elsewhere seeks there, then back to
        // the larger of the old end and its own end, so later appends continue at the file's end.
        const qint64 end = m_file->pos();
        if ((offset != end && !m_file->seek(offset)) || m_file->write(bytes) != bytes.size()
            || (offset != end && !m_file->seek(std::max(end, offset + bytes.size())))) {
            *error = m_file->errorString();
            return false;
        }
        return true;
    }

private:
    QSaveFile *m_file;
};

} // namespace

// Joins whichever of table, row and column are set into a Japanese prefix before the message; with
// none set, the message stands alone, and trimmed drops a leading space.
QString WriteError::text() const
{
    QString where;
    if (!table.isEmpty())
        where = QStringLiteral("テーブル「%1」").arg(table);
    if (row > 0)
        where += QStringLiteral(" %1 行目").arg(row);
    if (!column.isEmpty())
        where += QStringLiteral(" 列「%1」").arg(column);
    return where.isEmpty() ? message : where.trimmed() + QStringLiteral(": ") + message;
}

bool writeDatabase(const QList<TableSource> &tables, const WriteOptions &options, Output *out, WriteError *error)
{
    Writer writer(options);
    return writer.write(tables, out, error);
}

bool buildDatabase(const QList<Table> &tables, const WriteOptions &options, QByteArray *file, WriteError *error)
{
    QByteArray bytes;
    MemoryOutput out(&bytes);
    // The bytes are copied out only on success, so a failed build leaves *file as it was.
    if (!writeDatabase(sourcesOf(tables), options, &out, error))
        return false;
    *file = bytes;
    return true;
}

bool writeDatabase(const QString &path, const QList<Table> &tables, const WriteOptions &options, QString *error)
{
    QSaveFile file(path);
    // With no direct-write fallback, a path where no temporary file can be made fails to open, so
    // an existing file is replaced only by commit.
    file.setDirectWriteFallback(false);
    WriteError problem;
    if (!file.open(QIODevice::WriteOnly)) {
        problem = WriteError{QString(), 0, QString(), file.errorString(), true};
    } else {
        SaveFileOutput out(&file);
        if (writeDatabase(sourcesOf(tables), options, &out, &problem) && file.commit())
            return true;
        // A failed commit leaves no message from the writer, so the file's own error is used.
        if (problem.message.isEmpty())
            problem = WriteError{QString(), 0, QString(), file.errorString(), true};
    }
    // Output errors are prefixed with the path; data errors carry their table, row and column
    // instead.
    if (error)
        *error = problem.output ? QStringLiteral("%1: %2").arg(QFileInfo(path).filePath(), problem.message) : problem.text();
    file.cancelWriting();
    return false;
}

} // namespace jet
