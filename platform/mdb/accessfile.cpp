#include "accessfile.h"
#include "jettypes.h"
#include "valuetext.h"

// libmdb 1.0's header includes glib inside its extern "C" block; glib must come first. The
// Windows build of libmdb has no glib and its header brings what it needs.
#ifndef _WIN32
#include <glib.h>
#endif
#include <mdbtools.h>

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <vector>

#ifdef _WIN32
#include "nativepath.h"
#include <io.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace {

MdbHandle *handle(void *p) { return static_cast<MdbHandle *>(p); }

#ifdef _WIN32
void setenv(const char *name, const char *value, int)
{
    ::_putenv_s(name, value);
}

void unsetenv(const char *name)
{
    ::_putenv_s(name, ""); // an empty value removes the variable
}
#endif

// libmdb takes its text decoding and its search path from the environment. None of that may
// change what the program reads, so clear it before every open.
void neutraliseEnvironment()
{
    unsetenv("MDBICONV");
    unsetenv("MDBPATH");
    unsetenv("MDB_JET3_CHARSET");
    unsetenv("MDBOPTS");
}

// Japanese Access 97 files store text in code page 932. libmdb maps that code page to glibc's
// "SHIFT-JIS", which reads the backslash as a yen sign, the wave dash as U+301C and loses the NEC
// row-13 characters; "CP932" is what Windows wrote.
void useWindowsCodePage(MdbHandle *mdb)
{
    if (mdb->f->jet_version != MDB_VER_JET3 || mdb->f->code_page != 932)
        return;
    mdb_iconv_close(mdb);
    setenv("MDB_JET3_CHARSET", "CP932", 1);
    mdb_iconv_init(mdb);
    unsetenv("MDB_JET3_CHARSET");
}

// Where libmdb found the current value of a column. On a damaged row it can point outside the
// page (a 16-bit offset taken as negative); libmdb then formats whatever memory lies there, and
// that text must never reach a cell as a stored value.
bool valueInPage(const MdbHandle *mdb, const MdbColumn *col)
{
    const int start = col->cur_value_start;
    const int len = col->cur_value_len;
    const std::size_t page = std::min<std::size_t>(std::size_t(mdb->fmt->pg_size), sizeof mdb->pg_buf);
    return start >= 0 && len >= 0 && std::size_t(start) + std::size_t(len) <= page;
}

// Values libmdb would format through printf: read from the page instead, which is both the exact
// stored value and much cheaper. Columns of these types are left unbound.
bool readFromPage(int type)
{
    return type == MDB_DOUBLE || type == MDB_FLOAT || type == MDB_DATETIME || type == MDB_MONEY
           || type == jet::TypeLargeNumber;
}

// Appends the cell's text to the table; false when the row is damaged (a value outside its page,
// or a fixed-size value of the wrong size), whose text must never reach a cell as a stored value.
bool appendCell(CompactTableBuilder &out, MdbHandle *mdb, const MdbColumn *col, const char *bound, int boundLength)
{
    const int start = col->cur_value_start;
    const int len = col->cur_value_len;
    const unsigned char *pg = mdb->pg_buf;
    if (col->col_type == MDB_BOOL) {
        // A yes/no value lives in the null mask and is never NULL.
        out.append(valuetext::fromBool(std::strcmp(bound, "0") != 0 && bound[0] != '\0'));
        return true;
    }
    if (len == 0) {
        out.appendNull();
        return true;
    }
    if (!valueInPage(mdb, col))
        return false;

    char text[valuetext::textRoom];
    switch (col->col_type) {
    case MDB_DOUBLE:
        if (len != 8)
            return false;
        out.append(text, valuetext::writeDouble(mdb_get_double(const_cast<unsigned char *>(pg), start), text));
        return true;
    case MDB_FLOAT:
        if (len != 4)
            return false;
        out.append(text, valuetext::writeSingle(mdb_get_single(const_cast<unsigned char *>(pg), start), text));
        return true;
    case MDB_DATETIME:
        if (len != 8)
            return false;
        out.append(valuetext::fromDate(mdb_get_double(const_cast<unsigned char *>(pg), start)));
        return true;
    case MDB_MONEY: {
        if (len != 8)
            return false;
        std::int64_t v;
        std::memcpy(&v, pg + start, 8); // little-endian on every platform we build for
        out.append(valuetext::fromCurrency(v));
        return true;
    }
    case jet::TypeLargeNumber: {
        // libmdb 1.0 knows no 64-bit integers and gives an empty text for them.
        if (len != 8)
            return false;
        std::int64_t v;
        std::memcpy(&v, pg + start, 8);
        const QByteArray digits = QByteArray::number(qlonglong(v));
        out.append(digits.constData(), digits.size());
        return true;
    }
    case MDB_OLE:
    case MDB_BINARY:
        out.appendNull(); // pictures and raw bytes have no text
        return true;
    default: // whole numbers, text, memo: libmdb's text is the stored value
        if (boundLength <= 0)
            out.appendNull();
        else
            out.append(bound, boundLength);
        return true;
    }
}

// What the first page says of the format, before libmdb sees the file: 00 01 00 00, then
// "Standard Jet DB" or "Standard ACE DB", then at 0x14 the version as libmdb reads it, one byte:
// 0 Jet 3, 1 Jet 4, 2 to 6 Access 2007 to 2019 (ACE). Access 2010 and later write more into the
// bytes after it (03 01 00 00), which libmdb ignores and so must we.
enum class Format { Unrecognised, Jet, Ace, NewerAce, UnknownJet };

Format sniff(QByteArrayView head)
{
    if (head.size() < 0x18 || !head.startsWith(QByteArrayView("\0\x01\0\0", 4)))
        return Format::Unrecognised;
    const QByteArrayView magic = head.sliced(4, 16);
    const bool jet = magic == QByteArrayView("Standard Jet DB\0", 16);
    const bool ace = magic == QByteArrayView("Standard ACE DB\0", 16);
    if (!jet && !ace)
        return Format::Unrecognised;
    const quint8 version = quint8(head[0x14]);
    if (version <= 1)
        return Format::Jet;
    if (version <= 6)
        return Format::Ace;
    return ace ? Format::NewerAce : Format::UnknownJet;
}

// Access writes whole pages: 2 KiB in Jet 3, 4 KiB from Jet 4 on (the version byte at 0x14).
// libmdb reads the bytes missing from a file cut short as zeros, so tables vanish or lose rows
// without a word, and on Jet 3 reading the catalogue can loop for ever.
bool endsInsidePage(QByteArrayView head, qint64 size)
{
    if (head.size() <= 0x14)
        return false; // too short to be anything; libmdb refuses it
    const qint64 page = head[0x14] == 0 ? 2048 : 4096;
    return size % page != 0;
}

// What is wrong with the file before libmdb reads it: a version nothing here knows, or a file cut
// short.
ReadError formatError(Format format, QByteArrayView head, qint64 size)
{
    if (format == Format::NewerAce)
        return ReadError::NewerFormat;
    if (format == Format::UnknownJet)
        return ReadError::UnknownVersion;
    return endsInsidePage(head, size) ? ReadError::NotDatabase : ReadError::None;
}

// A file cut at a page boundary can still have lost part of its catalogue, and libmdb then lists
// fewer tables (or none) without complaint. The catalogue lists itself in every Access file, and
// its row count tells whether all of its rows were read.
bool catalogueCutShort(const AccessFile &file)
{
    CompactTable scratch;
    return file.readTable(QStringLiteral("MSysObjects"), &scratch) != ReadError::None;
}

} // namespace

#ifdef _WIN32
ReadError checkDatabasePath(const QByteArray &native)
{
    const std::wstring name = nativepath::wide(native);
    struct _stat64 st;
    if (::_wstat64(name.c_str(), &st) != 0)
        return errno == EACCES ? ReadError::NotReadable : ReadError::FileNotFound;
    if ((st.st_mode & _S_IFMT) == _S_IFDIR)
        return ReadError::IsDirectory;
    if ((st.st_mode & _S_IFMT) != _S_IFREG)
        return ReadError::NotDatabase;
    return ReadError::None;
}
#else
ReadError checkDatabasePath(const QByteArray &native)
{
    struct stat st;
    if (::stat(native.constData(), &st) != 0)
        return errno == EACCES ? ReadError::NotReadable : ReadError::FileNotFound;
    if (S_ISDIR(st.st_mode))
        return ReadError::IsDirectory;
    // A FIFO or a device would block the open itself, and is no database either way.
    if (!S_ISREG(st.st_mode))
        return ReadError::NotDatabase;
    return ReadError::None;
}
#endif

ReadError openFailure(int errnum)
{
    // Gone since it was looked at, or not to be read by this user.
    return errnum == ENOENT ? ReadError::FileNotFound : ReadError::NotReadable;
}

AccessFile::~AccessFile()
{
    mdb_close(handle(m_mdb));
}

std::unique_ptr<AccessFile> AccessFile::adopt(void *h, bool newerFormat, ReadError *error)
{
    // libmdb reads the Access 2007 formats as far as they keep Jet 4's layout; what it cannot
    // read there is most likely a newer feature (encryption above all), not damage.
    const ReadError unreadable = newerFormat ? ReadError::NewerFormat : ReadError::NotDatabase;
    MdbHandle *mdb = handle(h);
    if (!mdb) {
        *error = unreadable;
        return nullptr;
    }
    std::unique_ptr<AccessFile> file(new AccessFile(mdb));
    useWindowsCodePage(mdb);
    if (!mdb_read_catalog(mdb, MDB_TABLE) || catalogueCutShort(*file)) {
        *error = unreadable;
        return nullptr;
    }
    *error = ReadError::None;
    return file;
}

#ifdef _WIN32
std::unique_ptr<AccessFile> AccessFile::open(const QByteArray &native, ReadError *error)
{
    const ReadError pathError = checkDatabasePath(native);
    if (pathError != ReadError::None) {
        *error = pathError;
        return nullptr;
    }
    // libmdb's own open takes an ANSI name, which a Japanese folder does not survive everywhere.
    std::FILE *stream = ::_wfopen(nativepath::wide(native).c_str(), L"rb");
    if (!stream) {
        *error = openFailure(errno);
        return nullptr;
    }
    return openStream(stream, error);
}

std::unique_ptr<AccessFile> AccessFile::openStream(std::FILE *stream, ReadError *error)
{
    char head[0x18];
    const std::size_t got = std::fread(head, 1, sizeof head, stream);
    struct _stat64 st;
    const qint64 size = ::_fstat64(::_fileno(stream), &st) == 0 ? qint64(st.st_size) : 0;
    const QByteArrayView headView(head, qsizetype(got));
    const Format format = sniff(headView);
    ReadError e = formatError(format, headView, size);
    if (e == ReadError::None && std::fseek(stream, 0, SEEK_SET) != 0)
        e = ReadError::NotReadable;
    if (e != ReadError::None) {
        std::fclose(stream);
        *error = e;
        return nullptr;
    }
    neutraliseEnvironment();
    // libmdb owns the stream from here, and closes it also when it refuses the file.
    return adopt(mdb_open_stream(stream, MDB_NOFLAGS), format == Format::Ace, error);
}
#else
std::unique_ptr<AccessFile> AccessFile::open(const QByteArray &native, ReadError *error)
{
    const ReadError pathError = checkDatabasePath(native);
    if (pathError != ReadError::None) {
        *error = pathError;
        return nullptr;
    }
    // Opened by bytes: QFile would need the name as text, which not every name survives.
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *error = openFailure(errno);
        return nullptr;
    }
    QByteArray head;
    qint64 size = 0;
    QFile in;
    if (in.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        head = in.read(0x18);
        size = in.size();
    } else {
        ::close(fd);
    }
    const Format format = sniff(head);
    if (const ReadError e = formatError(format, head, size); e != ReadError::None) {
        *error = e;
        return nullptr;
    }
    neutraliseEnvironment();
    return adopt(mdb_open(native.constData(), MDB_NOFLAGS), format == Format::Ace, error);
}
#endif

std::unique_ptr<AccessFile> AccessFile::open(const QString &path, ReadError *error)
{
#ifdef _WIN32
    return open(path.toUtf8(), error);
#else
    return open(QFile::encodeName(path), error);
#endif
}

std::unique_ptr<AccessFile> AccessFile::openBuffer(void *data, std::size_t size, ReadError *error)
{
    const QByteArrayView head(static_cast<const char *>(data), qsizetype(std::min<std::size_t>(size, 0x18)));
    const Format format = sniff(head);
    if (const ReadError e = formatError(format, head, qint64(size)); e != ReadError::None) {
        *error = e;
        return nullptr;
    }
    neutraliseEnvironment();
    std::unique_ptr<AccessFile> file = adopt(mdb_open_buffer(data, size, MDB_NOFLAGS), format == Format::Ace, error);
    if (file) {
        file->m_buffer = data;
        file->m_bufferSize = size;
    }
    return file;
}

void AccessFile::releasePages() const
{
    // libmdb copies each page it reads out of the buffer, so nothing points into the pages let go.
#ifndef _WIN32
    if (m_buffer)
        ::madvise(m_buffer, m_bufferSize, MADV_DONTNEED);
#endif
}

int AccessFile::jetVersion() const
{
    return handle(m_mdb)->f->jet_version == MDB_VER_JET3 ? 3 : 4;
}

int AccessFile::codePage() const
{
    return handle(m_mdb)->f->code_page;
}

QStringList AccessFile::tableNames() const
{
    MdbHandle *mdb = handle(m_mdb);
    QStringList names;
    for (unsigned i = 0; i < mdb->num_catalog; ++i) {
        auto *entry = static_cast<MdbCatalogEntry *>(g_ptr_array_index(mdb->catalog, i));
        if (entry->object_type == MDB_TABLE && !mdb_is_system_table(entry))
            names << QString::fromUtf8(entry->object_name);
    }
    return names;
}

const QString AccessFile::catalogueRequest = QStringLiteral("\x01tables");

QString AccessFile::columnsRequest(const QString &table)
{
    return QStringLiteral("\x01columns\x01") + table;
}

ReadError AccessFile::readTable(const QString &name, CompactTable *out) const
{
    *out = CompactTable();
    if (name == catalogueRequest) {
        CompactTableBuilder builder({QStringLiteral("table"), QStringLiteral("jet")});
        const QString jet = QString::number(jetVersion());
        for (const QString &table : tableNames()) {
            builder.append(table);
            builder.append(jet);
        }
        *out = builder.take();
        return ReadError::None;
    }
    if (const QString prefix = columnsRequest(QString()); name.startsWith(prefix)) {
        QList<ColumnInfo> columns;
        qint64 rows = 0;
        if (const ReadError e = readColumns(name.mid(prefix.size()), &columns, &rows); e != ReadError::None)
            return e;
        CompactTableBuilder builder({QStringLiteral("column"), QStringLiteral("type"), QStringLiteral("size"), QStringLiteral("rows")});
        for (const ColumnInfo &c : std::as_const(columns)) {
            builder.append(c.name);
            builder.append(QString::number(c.type));
            builder.append(QString::number(c.size));
            builder.append(QString::number(rows));
        }
        *out = builder.take();
        return ReadError::None;
    }
    if (const QString prefix = QStringLiteral("\x01rows\x01"); name.startsWith(prefix)) {
        const QStringList parts = name.mid(prefix.size()).split(QLatin1Char('\x01'));
        bool firstOk = false, countOk = false;
        const qint64 first = parts.value(0).toLongLong(&firstOk);
        const qint64 count = parts.value(1).toLongLong(&countOk);
        if (parts.size() < 3 || !firstOk || !countOk || first < 0)
            return ReadError::TableMissing;
        return readRows(parts.mid(2).join(QLatin1Char('\x01')), first, count, out);
    }
    return readRows(name, 0, -1, out);
}

QString AccessFile::rowsRequest(const QString &table, qint64 first, qint64 count)
{
    return QStringLiteral("\x01rows\x01%1\x01%2\x01").arg(first).arg(count) + table;
}

ReadError AccessFile::readRows(const QString &name, qint64 first, qint64 count, CompactTable *out) const
{
    MdbHandle *mdb = handle(m_mdb);
    const QByteArray wanted = name.toUtf8();
    MdbCatalogEntry *entry = nullptr;
    for (unsigned i = 0; i < mdb->num_catalog && !entry; ++i) {
        auto *e = static_cast<MdbCatalogEntry *>(g_ptr_array_index(mdb->catalog, i));
        if (e->object_type == MDB_TABLE && wanted == e->object_name)
            entry = e;
    }
    if (!entry)
        return ReadError::TableMissing;

    MdbTableDef *table = mdb_read_table(entry);
    if (!table)
        return ReadError::TableDamaged;
    // libmdb 1.0 accepts a table whose page usage map is missing or too short to hold its start
    // page, then reads through a null or short buffer on the first fetch (fixed in 1.0.1). The
    // reader process would survive that, but pipe-db reads in this process.
    const bool usageMapUsable = table->usage_map && table->map_sz > 0
                                && (table->usage_map[0] != 0 || table->map_sz >= 5);
    if (!usageMapUsable || !mdb_read_columns(table)) {
        mdb_free_tabledef(table);
        return ReadError::TableDamaged;
    }

    // Rows before `first` are passed over unbound: libmdb then turns no value into text.
    mdb_rewind_table(table);
    qint64 skipped = 0;
    constexpr qint64 releaseEvery = 8192; // rows
    while (skipped < first && mdb_fetch_row(table))
        if (++skipped % releaseEvery == 0)
            releasePages();

    const unsigned ncols = table->num_cols;
    QStringList columns;
    std::vector<MdbColumn *> cols(ncols);
    std::vector<std::vector<char>> buffers(ncols);
    std::vector<int> lengths(ncols, 0);
    for (unsigned c = 0; c < ncols; ++c) {
        cols[c] = static_cast<MdbColumn *>(g_ptr_array_index(table->columns, c));
        columns << QString::fromUtf8(cols[c]->name);
        if (readFromPage(cols[c]->col_type))
            continue;
        buffers[c].assign(mdb->bind_size + 1, '\0');
        mdb_bind_column(table, int(c) + 1, buffers[c].data(), &lengths[c]);
    }

    const qint64 expected = std::max<qint64>(0, qint64(table->num_rows) - first);
    CompactTableBuilder builder(columns, qsizetype(count < 0 ? expected : std::min(count, expected)));
    bool damagedRow = false;
    qint64 rows = 0;
    while (!damagedRow && (count < 0 || rows < count) && mdb_fetch_row(table)) {
        for (unsigned c = 0; c < ncols && !damagedRow; ++c)
            damagedRow = !appendCell(builder, mdb, cols[c], buffers[c].data(), lengths[c]);
        if (++rows % releaseEvery == 0)
            releasePages();
    }
    // Fewer rows than the table definition counts means pages are missing: a cut-short file
    // would otherwise show some sizes silently absent.
    const bool shortOfRows = skipped < first || (count < 0 ? rows < expected : rows < count);
    mdb_free_tabledef(table);
    if (shortOfRows || damagedRow || !builder.isValid())
        return ReadError::TableDamaged;
    *out = builder.take();
    return ReadError::None;
}

ReadError AccessFile::readTable(const QString &name, TableData *out) const
{
    CompactTable table;
    const ReadError error = readTable(name, &table);
    *out = TableData();
    out->columns = table.columns();
    out->rows.reserve(table.rowCount());
    for (int r = 0; r < table.rowCount(); ++r) {
        QStringList row;
        row.reserve(table.columnCount());
        for (int c = 0; c < table.columnCount(); ++c)
            row << table.text(r, c);
        out->rows << row;
    }
    return error;
}

ReadError AccessFile::readColumns(const QString &name, QList<ColumnInfo> *out, qint64 *rowCount) const
{
    MdbHandle *mdb = handle(m_mdb);
    const QByteArray wanted = name.toUtf8();
    out->clear();
    for (unsigned i = 0; i < mdb->num_catalog; ++i) {
        auto *entry = static_cast<MdbCatalogEntry *>(g_ptr_array_index(mdb->catalog, i));
        if (entry->object_type != MDB_TABLE || wanted != entry->object_name)
            continue;
        MdbTableDef *table = mdb_read_table(entry);
        if (!table || !mdb_read_columns(table)) {
            if (table)
                mdb_free_tabledef(table);
            return ReadError::TableDamaged;
        }
        for (unsigned c = 0; c < table->num_cols; ++c) {
            auto *col = static_cast<MdbColumn *>(g_ptr_array_index(table->columns, c));
            *out << ColumnInfo{QString::fromUtf8(col->name), col->col_type, col->col_size};
        }
        if (rowCount)
            *rowCount = qint64(table->num_rows);
        mdb_free_tabledef(table);
        return ReadError::None;
    }
    return ReadError::TableMissing;
}
